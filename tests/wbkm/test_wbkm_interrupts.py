"""KeyboardInterrupt, SystemExit and MemoryError reach the caller through every place where
the manager turns a failure into a result, a log line or None, and through the
conversions of outside values; an ordinary error at the same place is still
turned into what it was before."""
from types import SimpleNamespace

import numpy as np
import pytest

from tests.wbkm._wbkm_helpers import SP, ST, sort_step
from moravelcore import wbkm
from moravelcore.req_base import DiskFileConnConf, S3ConnConf
from moravelcore.steps import Step
from tests.support.raising import MESSAGE, PASSING, raiser, value_raising


def failing_steps(exc):
    raise exc(MESSAGE)
    yield


def failed_result(text):
    def check(r):
        assert r.error and text in r.msg, r.msg
        return True
    return check


def csv_conf(tmp_path, **kw):
    p = tmp_path / "in.csv"
    p.write_text("a,b\n1,x\n2,y\n3,z\n")
    return DiskFileConnConf(file_path=str(p), **kw)


class SamplingWord(str):
    """A sampling word given as a str subclass whose __str__ fails."""
    exc = None

    def __str__(self):
        raise self.exc(MESSAGE)


def sampling_word(exc):
    w = SamplingWord("TOP")
    w.exc = exc
    return w


# (site, call(mgr, exc, monkeypatch, tmp_path), check of the outcome of an
# ordinary error there; None: the ordinary error passes as itself)
SITES = [
    ("run_step: the step's run",
     lambda m, e, mp, t: m.run_step(sort_step("a"), dpc=SimpleNamespace(run_step=raiser(e))),
     failed_result(f" failed ({MESSAGE})")),
    ("run_step_list: the step list",
     lambda m, e, mp, t: m.run_step_list(failing_steps(e)),
     lambda rs: failed_result("Could not run steps")(rs[-1])),
    ("get_steps_from_dict: a step's dictionary",
     lambda m, e, mp, t: (mp.setattr(Step, "create_from_dict", staticmethod(raiser(e))),
                          m.get_steps_from_dict([{"step_type": "SORT"}]))[1],
     lambda steps: steps == []),
    ("get_col_stats: the histogram",
     lambda m, e, mp, t: (mp.setattr(np, "histogram", raiser(e)), m.get_col_stats("a"))[1],
     lambda r: r is None),
    ("load from a file: the sampling word's __str__ (a setting)",
     lambda m, e, mp, t: m.load(csv_conf(t, sampling_method=sampling_word(e), sample_size=2)),
     failed_result("Error while loading file")),
    ("load from a file: the sample size's __index__ and __int__ (a setting)",
     lambda m, e, mp, t: m.load(csv_conf(t, sampling_method="TOP",
                                         sample_size=value_raising(e, "__index__", "__int__"))),
     failed_result("Error while loading file")),
    ("load from a node: the worker's creation",
     lambda m, e, mp, t: (setattr(m, "gateway_manager", SimpleNamespace(create_worker=raiser(e))),
                          m._load_from_node(Step(ST.LOAD, step_params={SP.CONN_CONF: S3ConnConf()})))[1],
     failed_result("Error while loading from Worker Node.")),
    ("save_wbk: a step type's __eq__",
     lambda m, e, mp, t: (m.update_steps([SimpleNamespace(step_type=value_raising(e, "__eq__"))]),
                          m.save_wbk(DiskFileConnConf(file_path=str(t / "w.mvl"))))[1],
     failed_result("Could not save Worksheet")),
    ("save_wbk: the file's writer",
     lambda m, e, mp, t: (mp.setattr(wbkm, "WbkFile", SimpleNamespace(save_wbk_file=raiser(e))),
                          m.save_wbk(DiskFileConnConf(file_path=str(t / "w.mvl"))))[1],
     failed_result("Could not save Worksheet")),
    ("load_wbk: the file's reader",
     lambda m, e, mp, t: (mp.setattr(wbkm, "WbkFile", SimpleNamespace(read_wbk_file=raiser(e))),
                          m.load_wbk(DiskFileConnConf(file_path=str(t / "w.mvl"))))[1],
     failed_result("Could not load Worksheet")),
    ("latency entry: the ping reading's __float__",
     lambda m, e, mp, t: m._append_latency_activity_log(
         SimpleNamespace(ping_last_result_sec=value_raising(e, "__float__"), node=None)),
     None),
]


@pytest.mark.parametrize("exc", PASSING + [ValueError])
@pytest.mark.parametrize("call, ordinary", [s[1:] for s in SITES], ids=[s[0] for s in SITES])
def test_interrupts_and_exits_reach_the_caller(loaded, monkeypatch, tmp_path, call, ordinary, exc):
    wbk = loaded.wbk
    if exc is ValueError and ordinary is not None:
        assert ordinary(call(loaded, exc, monkeypatch, tmp_path))
    else:
        with pytest.raises(exc, match=f"^{MESSAGE}$"):
            call(loaded, exc, monkeypatch, tmp_path)
    assert loaded.wbk is wbk  # the worksheet in place stays
