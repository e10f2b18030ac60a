"""Interrupts, exits and memory errors raised by an outside value or by a
patched callee reach the caller of the pipeline unchanged, where ordinary
errors are turned into a log line or another error."""
import inspect
import logging
import types

import pandas as pd
import pytest

from moravelcore.runflow import DataPipelineInternal
from tests.support.raising import MESSAGE, raiser

ERRORS = [KeyboardInterrupt, SystemExit, MemoryError]


def bound_worker(pipe, kill):
    pipe.wbkm = types.SimpleNamespace(gateway_manager=types.SimpleNamespace(kill_worker=kill), node="node",
                                      sock_client=types.SimpleNamespace(worker_id="w1"))


def kill_worker(exc, mp):
    pipe = DataPipelineInternal(pd.DataFrame())
    bound_worker(pipe, raiser(exc))
    pipe.kill_worker()


def custom_function_code(exc, mp):
    mp.setattr(inspect, "getsource", raiser(exc))
    DataPipelineInternal._get_custom_function_code(len)


def wait_timeout(exc, mp):
    pipe = DataPipelineInternal(pd.DataFrame())
    pipe.using_node = True
    pipe.wait_until_wbk_is_free(type("Minutes", (), {"__float__": raiser(exc)})())


@pytest.mark.parametrize("exc", ERRORS, ids=lambda e: e.__name__)
@pytest.mark.parametrize("site", [kill_worker, custom_function_code, wait_timeout], ids=lambda f: f.__name__)
def test_interrupts_reach_the_caller(site, exc, monkeypatch, caplog):
    caplog.set_level(logging.DEBUG)
    with pytest.raises(exc, match=MESSAGE):
        site(exc, monkeypatch)
    assert not [r for r in caplog.records if "Could not kill" in r.getMessage()]


def test_ordinary_errors_keep_their_handling(monkeypatch, caplog):
    caplog.set_level(logging.DEBUG)
    pipe = DataPipelineInternal(pd.DataFrame())
    bound_worker(pipe, raiser(ConnectionError))
    pipe.kill_worker()
    rec = [r for r in caplog.records if r.getMessage() == "Could not kill worker process!"][-1]
    assert rec.exc_info[0] is ConnectionError
    monkeypatch.setattr(inspect, "getsource", raiser(OSError))
    with pytest.raises(AttributeError, match="Could not capture custom code") as got:
        DataPipelineInternal._get_custom_function_code(len)
    assert isinstance(got.value.__cause__, OSError)
    pipe.using_node = True
    with pytest.raises(TypeError):
        pipe.wait_until_wbk_is_free("ten")
