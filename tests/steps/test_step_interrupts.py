"""Where a step's description or configuration read passes over a failure,
it does so for ordinary errors only: KeyboardInterrupt, SystemExit and
MemoryError raised beneath reach the caller unchanged."""
import builtins

import pytest

from moravelcore.steps import Step, StepType
from tests.support.raising import MESSAGE, raiser, this_thread_only

PASSING = [KeyboardInterrupt, SystemExit, MemoryError]


def truth_raising(exc):
    return type("Flag", (), {"__bool__": raiser(exc)})()


def sort_flag(exc, monkeypatch, tmp_path):
    step = Step(StepType.SORT, {"COLUMN_LIST": ["a"], "ASCENDING_LIST": [truth_raising(exc)]})
    return step.get_friendly_name


class Name(str):
    """A column name whose prefix test answers with a value whose truth raises."""

    exc = None

    def startswith(self, prefix):
        return truth_raising(self.exc)


def spark_name(exc, monkeypatch, tmp_path):
    name = Name("Unnamed: 0")
    name.exc = exc
    return lambda: Step.rename_col_for_spark(name)


def conf_file_close(exc, monkeypatch, tmp_path):
    """The file cannot be read, and closing it fails too."""
    path = tmp_path / "conn.json"
    path.write_text("{}", encoding="utf-8")

    class Unreadable:
        read = raiser(OSError)
        close = raiser(exc)

    monkeypatch.setattr(builtins, "open", this_thread_only(builtins.open, lambda *a, **k: Unreadable()))
    return Step(StepType.LOAD, {"CONN_CONF_FILE": str(path)}).get_conn_conf


# (site, arrange(exc, monkeypatch, tmp_path) -> call, what an ordinary error
# (ValueError) gives there: a value, or the error type raised)
ROWS = [
    ("friendly name of a sort", sort_flag, "SORT"),
    ("column name for spark", spark_name, ValueError),
    ("closing a step configuration file", conf_file_close, OSError),
]
IDS = [r[0] for r in ROWS]


@pytest.mark.parametrize("exc", PASSING, ids=lambda e: e.__name__)
@pytest.mark.parametrize("site,arrange,ordinary", ROWS, ids=IDS)
def test_interrupts_and_exits_pass(monkeypatch, tmp_path, site, arrange, ordinary, exc):
    call = arrange(exc, monkeypatch, tmp_path)
    with pytest.raises(BaseException) as e:
        call()
    assert type(e.value) is exc, (site, repr(e.value))
    assert e.value.args == (MESSAGE,)


@pytest.mark.parametrize("site,arrange,ordinary", ROWS, ids=IDS)
def test_ordinary_errors_keep_their_handling(monkeypatch, tmp_path, capsys, site, arrange, ordinary):
    call = arrange(ValueError, monkeypatch, tmp_path)
    if isinstance(ordinary, type) and issubclass(ordinary, BaseException):
        with pytest.raises(ordinary):
            call()
    else:
        assert call() == ordinary
