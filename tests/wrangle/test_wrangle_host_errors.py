"""Interrupts, exits and memory errors raised by an outside value or by a
callee reach the caller unchanged through the step sites that turn ordinary
errors into a message, a fallback or a default."""
import inspect
import os

import pandas as pd
import pytest

from moravelcore import steps
from moravelcore.base_def import BaseDef
from moravelcore.wrangle import WrangleC
from tests.wrangle.wrangle_helpers import mk
from tests.support.raising import raiser, this_thread_only, value_raising

ERRORS = [KeyboardInterrupt, SystemExit, MemoryError]


class NoReset(pd.DataFrame):
    """A frame whose index reset fails (custom code may return anything)."""

    exc = None

    def reset_index(self, *args, **kwargs):
        raise self.exc("raised by reset_index")


def fill_value(exc, mp, tmp_path):
    frame = pd.DataFrame({"t": ["a", None]})
    step = mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["t"],
              HANDLE_MISSING_CUSTOM_VALUE=value_raising(exc, "__float__"))
    WrangleC().run_step(frame, step)


def code_result(exc, mp, tmp_path):
    NoReset.exc = exc
    mp.setattr("moravelcore.wrangle.NoReset", NoReset, raising=False)
    code = "def f(df):\n    return NoReset(df)\n"
    WrangleC().run_step(pd.DataFrame({"a": [1]}), mk("RUN_CODE", CODE_BLOCK=code, CODE_BLOCK_IS_ENCODED=False))


def custom_code_source(exc, mp, tmp_path):
    mp.setattr(inspect, "getsource", raiser(exc))
    WrangleC._get_custom_function_code(len)


def row_value(exc, mp, tmp_path):
    row = type("Row", (), {"__getitem__": raiser(exc)})()
    WrangleC._FormulaRowEvaluator("_mvl_row['a']", "")(row)


def udf_metadata(exc, mp, tmp_path):
    path = tmp_path / "udf_a.py"
    path.write_text("def udf_a(x):\n    return x\n")
    mp.setattr(steps.Step, "get_method_name_in_code", staticmethod(raiser(exc)))
    WrangleC._get_udf_function_metadata(str(path))


def udf_cleanup(exc, mp, tmp_path):
    # The write fails with an OSError, then the cleanup is interrupted.
    mp.setattr(BaseDef, "WORKING_DIR", str(tmp_path))
    mp.setattr(os, "replace", this_thread_only(os.replace, raiser(OSError)))
    mp.setattr(os, "unlink", this_thread_only(os.unlink, raiser(exc)))
    WrangleC.save_udf("udf_a", "def udf_a(x):\n    return x\n")


def udf_listing(exc, mp, tmp_path):
    mp.setattr(BaseDef, "WORKING_DIR", str(tmp_path))
    (tmp_path / BaseDef.UDF_PATH).mkdir(parents=True)
    mp.setattr(os, "listdir", this_thread_only(os.listdir, raiser(exc)))
    WrangleC._get_udf_lists()


SITES = [fill_value, code_result, custom_code_source, row_value, udf_metadata, udf_cleanup, udf_listing]


@pytest.mark.parametrize("exc", ERRORS, ids=lambda e: e.__name__)
@pytest.mark.parametrize("site", SITES, ids=lambda f: f.__name__)
def test_interrupts_reach_the_caller(site, exc, monkeypatch, tmp_path, capsys):
    with pytest.raises(exc):
        site(exc, monkeypatch, tmp_path)
    out = capsys.readouterr()
    assert "Could not" not in out.out + out.err and "not valid" not in out.out


def test_a_close_that_fails_leaves_the_former_udf(monkeypatch, tmp_path):
    """A file whose close fails was not written: the save fails, the old text stays."""
    monkeypatch.setattr(BaseDef, "WORKING_DIR", str(tmp_path))
    WrangleC.save_udf("udf_a", "def udf_a(x):\n    return 1\n")
    real_fdopen = os.fdopen

    class FullDisk:
        def __init__(self, f):
            self.f = f

        def __enter__(self):
            return self

        def __exit__(self, *exc_info):
            self.close()

        def close(self):
            self.f.close()
            raise OSError(28, "No space left on device")

        def write(self, text):
            return self.f.write(text)

        def flush(self):
            self.f.flush()

        def fileno(self):
            return self.f.fileno()

    monkeypatch.setattr(os, "fdopen", lambda fd, mode: FullDisk(real_fdopen(fd, mode)))
    with pytest.raises(OSError, match="No space left"):
        WrangleC.save_udf("udf_a", "def udf_a(x):\n    return 2\n")
    monkeypatch.undo()
    monkeypatch.setattr(BaseDef, "WORKING_DIR", str(tmp_path))
    assert WrangleC.get_udf_code("udf_a") == "def udf_a(x):\n    return 1\n"
    assert sorted(os.listdir(tmp_path / BaseDef.UDF_PATH)) == ["udf_a.py"]


def test_ordinary_errors_are_still_handled(monkeypatch, tmp_path, capsys):
    """The same sites keep turning an ordinary error into their fallback."""
    NoReset.exc = ValueError
    monkeypatch.setattr("moravelcore.wrangle.NoReset", NoReset, raising=False)
    code = "def f(df):\n    return NoReset(df)\n"
    got = WrangleC().run_step(pd.DataFrame({"a": [1]}), mk("RUN_CODE", CODE_BLOCK=code, CODE_BLOCK_IS_ENCODED=False))
    assert isinstance(got, NoReset) and "Could not reset index. raised by reset_index" in capsys.readouterr().err
    ev = WrangleC._FormulaRowEvaluator("_mvl_row['a'] if 1 else 0", "")
    with pytest.raises(KeyError):
        ev({})
    monkeypatch.setattr(inspect, "getsource", raiser(OSError))
    assert WrangleC._get_custom_function_code(len) == ""
