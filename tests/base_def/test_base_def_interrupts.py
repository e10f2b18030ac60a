"""Where base_def turns a failure into a fallback text, a log line or a
printed message, it does so for ordinary errors only: KeyboardInterrupt,
SystemExit and MemoryError raised beneath reach the caller unchanged."""
import sys
import traceback
import types

import pytest

from moravelcore.base_def import Err, MVLEng, MvlDeserializer

PASSING = [KeyboardInterrupt, SystemExit, MemoryError]


def raising(exc):
    def boom(*args, **kwargs):
        raise exc("raised beneath")

    return boom


def with_text_failing(exc):
    return type("Unprintable", (), {"__str__": raising(exc)})()


def ex_details(exc, monkeypatch):
    return lambda: Err.get_ex_details(with_text_failing(exc))


def trace_text(exc, monkeypatch):
    monkeypatch.setattr(traceback, "format_exc", raising(exc))
    return Err.get_err_traceback


def error_print(exc, monkeypatch):
    monkeypatch.setattr(sys, "stderr", types.SimpleNamespace(write=raising(exc), flush=lambda: None))
    return lambda: Err.print_err("m")


def record_field(exc, monkeypatch):
    child = type("Child", (), {"create_from_dict": staticmethod(raising(exc))})
    holder = types.SimpleNamespace(p=None)
    return lambda: MvlDeserializer.deserialize(holder, {"p": {"a": 1}}, "p", child_class=child)


def field_lookup(exc, monkeypatch):
    holder = type("Holder", (), {"p": property(raising(exc))})()
    return lambda: MvlDeserializer.deserialize(holder, {"p": 1}, "p")


def record_class_check(exc, monkeypatch):
    """A child class lacking the factory, whose every missing name raises."""
    child = type("NoFactory", (), {"__getattr__": raising(exc)})()
    holder = types.SimpleNamespace(p=None)
    return lambda: MvlDeserializer.deserialize(holder, {"p": {"a": 1}}, "p", child_class=child)


def frame_engine(exc, monkeypatch):
    meta = type("Meta", (type,), {"__module__": property(raising(exc))})
    frame = meta("DataFrame", (), {})()
    return lambda: MVLEng.get_eng(frame)


def report(exc, monkeypatch):
    conf = types.ModuleType("moravelcore.base_conf")
    conf.log_manager_glbl = types.SimpleNamespace(get_logger=raising(exc))
    monkeypatch.setitem(sys.modules, "moravelcore.base_conf", conf)
    return lambda: MvlDeserializer.report_error("m")


# (site, arrange(exc, monkeypatch) -> call, what an ordinary error (ValueError)
# gives there: a value, or the error type raised)
ROWS = [
    ("details of an unprintable exception", ex_details, "Could not receive error details. raised beneath"),
    ("trace text", trace_text, "Could not receive error details. raised beneath"),
    ("error print", error_print, None),
    ("deserialized record field", record_field, None),
    ("deserialized field lookup", field_lookup, None),
    ("deserialized record class check", record_class_check, None),
    ("deserializer report", report, None),
    ("engine of a frame", frame_engine, AttributeError),
]
IDS = [r[0] for r in ROWS]


@pytest.mark.parametrize("exc", PASSING, ids=lambda e: e.__name__)
@pytest.mark.parametrize("site,arrange,ordinary", ROWS, ids=IDS)
def test_interrupts_and_exits_pass(monkeypatch, site, arrange, ordinary, exc):
    call = arrange(exc, monkeypatch)
    with pytest.raises(BaseException) as e:
        call()
    assert type(e.value) is exc, (site, repr(e.value))
    assert e.value.args == ("raised beneath",)


@pytest.mark.parametrize("site,arrange,ordinary", ROWS, ids=IDS)
def test_ordinary_errors_keep_their_handling(monkeypatch, capsys, site, arrange, ordinary):
    call = arrange(ValueError, monkeypatch)
    if isinstance(ordinary, type) and issubclass(ordinary, BaseException):
        with pytest.raises(ordinary):
            call()
    else:
        assert call() == ordinary
