"""KeyboardInterrupt, SystemExit and MemoryError raised while an export runs reach the
caller, and the temporary file is gone and the target untouched all the same;
an ordinary error at the same place is still an error result."""
import os

import openpyxl
import pandas as pd
import pytest

from moravelcore.wbkm import WorksheetManager
from tests.support.raising import MESSAGE, PASSING, raiser


class HalfWritten(pd.DataFrame):
    """Writes part of the file, then fails with the class's `exc`."""
    exc = None

    def _fail(self, path, *args, **kwargs):
        with open(path, "w") as f:
            f.write("partial")
        raise type(self).exc(MESSAGE)

    to_csv = to_json = _fail


def half_written(exc):
    return type("HalfWrittenBy" + exc.__name__, (HalfWritten,), {"exc": exc})({"a": [1]})


def sampling_word(exc):
    """A sampling word whose upper() fails (a setting from outside)."""
    return type("Word", (), {"upper": raiser(exc)})()


def written_then_failing_save(exc, monkeypatch):
    real = openpyxl.Workbook.save

    def save(wb, path):
        real(wb, path)
        raise exc(MESSAGE)
    monkeypatch.setattr(openpyxl.Workbook, "save", save)
    return pd.DataFrame({"a": [1, 2]})


def plain(e, mp):
    return pd.DataFrame({"a": [1, 2]})


# (target name, the table given the exc and monkeypatch, the export given the
# manager, the target and the exc)
SITES = [
    ("csv: the table's writer", "out.csv", lambda e, mp: half_written(e), lambda m, p, e: m.export_to_csv(p)),
    ("json: the table's writer", "out.json", lambda e, mp: half_written(e), lambda m, p, e: m.export_to_json(p)),
    ("xlsx: the sampling word", "out.xlsx", plain,
     lambda m, p, e: m.export_to_xl(p, sampling_method=sampling_word(e))),
    ("xlsx: the workbook's save", "out.xlsx", written_then_failing_save, lambda m, p, e: m.export_to_xl(p)),
]


@pytest.mark.parametrize("exc", PASSING + [ValueError])
@pytest.mark.parametrize("name, table, export", [s[1:] for s in SITES], ids=[s[0] for s in SITES])
def test_interrupts_and_exits_reach_the_caller_and_leave_nothing(tmp_path, monkeypatch, name, table, export, exc):
    target = tmp_path / name
    target.write_text("previous")
    m = WorksheetManager()
    m.update_df(table(exc, monkeypatch))
    if exc is ValueError:
        assert export(m, str(target), exc).error
    else:
        with pytest.raises(exc, match=f"^{MESSAGE}$"):
            export(m, str(target), exc)
    assert os.listdir(tmp_path) == [name]
    assert target.read_text() == "previous"
