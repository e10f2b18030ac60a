"""CSV and JSON exports of the working table: read back, the temporary file
beside the target (created anew, removed after a failure), a replaced
target, failures as results with the start entry kept."""
import json
import os

import pandas as pd
import pytest

from moravelcore.wbk import ActivityState
from moravelcore.wbkm import WorksheetManager

KINDS = [("csv", "export_to_csv"), ("json", "export_to_json")]


@pytest.fixture
def mgr():
    m = WorksheetManager()
    m.load_df(pd.DataFrame({"a": [1, 2, 3], "b": ["=1+1", "x,y", None], "c": [0.5, None, 2.0]},
                           index=[10, 20, 30]))
    return m


def last_entry(m):
    e = m.wbk.activity_log_list[-1]
    return e.activity_state, e.activity_text


def test_csv_read_back_without_row_labels(mgr, tmp_path):
    target = tmp_path / "out.csv"
    r = mgr.export_to_csv(str(target))
    assert (r.status, r.msg, r.details) == ("success", "Completed saving to csv", None)
    back = pd.read_csv(target)
    assert back.to_csv(index=False) == mgr.wbk.df.to_csv(index=False)
    assert target.read_text() == mgr.wbk.df.to_csv(index=False)
    assert back["b"][0] == "=1+1"  # values are written unchanged
    assert os.listdir(tmp_path) == ["out.csv"]
    assert last_entry(mgr) == (ActivityState.SUCCESSFUL, f"Saving csv to {target}")


def test_json_read_back_with_row_labels(mgr, tmp_path):
    target = tmp_path / "out.json"
    r = mgr.export_to_json(str(target))
    assert (r.status, r.msg) == ("success", "Completed saving to json")
    data = json.loads(target.read_text())
    assert list(data["a"]) == ["10", "20", "30"]
    assert data["b"]["10"] == "=1+1"
    assert target.read_text() == mgr.wbk.df.to_json()
    assert os.listdir(tmp_path) == ["out.json"]


def test_json_dates_and_durations_are_epoch_milliseconds_on_every_pandas(tmp_path):
    """pandas 2's writer form (whole milliseconds, cut toward zero, in UTC),
    also where pandas 3 deprecates it, without its warning: a file reads the
    same on both."""
    import warnings

    m = WorksheetManager()
    m.load_df(pd.DataFrame({
        "d": pd.to_datetime(["1969-12-31 23:59:59.9995", "2021-01-01 00:00:00.0015", None]),
        "z": pd.to_datetime(["2021-01-01 10:00", "2021-06-01 10:00", None]).tz_localize("Europe/Paris"),
        "dur": pd.to_timedelta(["-1.5ms", "2s", None]),
        "n": [1, 2, 3],
    }))
    target = tmp_path / "out.json"
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert m.export_to_json(str(target)).success
    assert json.loads(target.read_text()) == {
        "d": {"0": 0, "1": 1609459200001, "2": None},
        "z": {"0": 1609491600000, "1": 1622534400000, "2": None},
        "dur": {"0": -1, "1": 2000, "2": None},
        "n": {"0": 1, "1": 2, "2": 3},
    }
    assert m.wbk.df["d"].dtype.kind == "M"  # the table keeps its dates


@pytest.mark.parametrize("kind, op", KINDS)
def test_existing_target_replaced(mgr, tmp_path, kind, op):
    target = tmp_path / f"out.{kind}"
    target.write_text("old content that is longer than the new one" * 100)
    assert getattr(mgr, op)(str(target)).success
    assert "old content" not in target.read_text()
    assert os.listdir(tmp_path) == [target.name]


@pytest.mark.parametrize("kind, op", KINDS)
def test_link_at_tmp_name_not_followed(mgr, tmp_path, kind, op):
    target = tmp_path / f"out.{kind}"
    victim = tmp_path / "victim.txt"
    victim.write_text("keep me")
    link = tmp_path / f"out.{kind}.tmp"
    link.symlink_to(victim)
    assert getattr(mgr, op)(str(target)).success
    assert victim.read_text() == "keep me"
    assert link.is_symlink() and os.readlink(link) == str(victim)
    assert not target.is_symlink() and target.stat().st_size > 0


FOLDER_PATHS = [
    ("folder", lambda t: str(t / "d"), "A folder stands at the path to export to; name a file in it"),
    ("folder/", lambda t: str(t / "d") + os.sep, "A folder stands at the path to export to; name a file in it"),
    ("missing/", lambda t: str(t / "no") + os.sep,
     "The path to export to ends with a separator, so it names a folder; name a file"),
]


@pytest.mark.parametrize("kind, op", KINDS + [("xlsx", "export_to_xl")])
@pytest.mark.parametrize("name, target, said", FOLDER_PATHS, ids=[p[0] for p in FOLDER_PATHS])
def test_a_folder_path_is_named_as_given(mgr, tmp_path, kind, op, name, target, said):
    (tmp_path / "d").mkdir()
    (tmp_path / "d" / "keep").write_text("mine")
    path = target(tmp_path)
    r = getattr(mgr, op)(path)
    assert r.status == "error"
    # The path the user gave, not the temporary file nobody asked for.
    assert f"[Errno 21] {said}: '{path}'" in r.msg and ".tmp" not in r.msg + r.details
    assert sorted(os.listdir(tmp_path)) == ["d"] and os.listdir(tmp_path / "d") == ["keep"]
    assert (tmp_path / "d" / "keep").read_text() == "mine"


@pytest.mark.parametrize("kind, op", KINDS)
def test_missing_folder_and_none_path_are_failures(mgr, tmp_path, kind, op):
    target = tmp_path / "no" / f"out.{kind}"
    r = getattr(mgr, op)(str(target))
    assert r.status == "error"
    assert r.msg.startswith(f"Could not save to {kind}\n\nFileNotFoundError occurred: ")
    assert "FileNotFoundError" in r.details
    # The folder that is not there is named, not the temporary file nobody asked for.
    said = f"[Errno 2] No such folder to write out.{kind} into: '{tmp_path / 'no'}'"
    assert said in r.msg and ".tmp" not in r.msg
    assert last_entry(mgr) == (ActivityState.SUCCESSFUL, f"Saving {kind} to {target}")
    assert not (tmp_path / "no").exists()

    r = getattr(mgr, op)(None)
    assert r.status == "error" and "TypeError occurred: " in r.msg
    assert last_entry(mgr) == (ActivityState.SUCCESSFUL, f"Saving {kind} to None")


@pytest.mark.parametrize("kind, op", KINDS)
def test_wrong_path_type_raises_before_anything(mgr, kind, op):
    n = len(mgr.wbk.activity_log_list)
    with pytest.raises(TypeError, match="file_path"):
        getattr(mgr, op)(5)
    assert len(mgr.wbk.activity_log_list) == n


class HalfWritten(pd.DataFrame):
    def _fail(self, path, *args, **kwargs):
        with open(path, "w") as f:
            f.write("partial")
        raise OSError("disk full")

    to_csv = to_json = _fail


@pytest.mark.parametrize("kind, op", KINDS)
def test_failed_write_leaves_no_temporary_file_and_keeps_target(mgr, tmp_path, kind, op, caplog):
    target = tmp_path / f"out.{kind}"
    target.write_text("previous")
    mgr.wbk.df = HalfWritten({"a": [1]})
    r = getattr(mgr, op)(str(target))
    assert r.status == "error" and r.msg == f"Could not save to {kind}\n\nOSError occurred: disk full"
    assert os.listdir(tmp_path) == [target.name]
    assert target.read_text() == "previous"
    assert any(rec.levelname == "ERROR" and rec.getMessage() == f"Could not save to {kind}"
               and rec.exc_info for rec in caplog.records)


@pytest.mark.parametrize("kind, op", KINDS)
def test_a_target_with_a_long_name_is_exported(mgr, tmp_path, kind, op):
    # the temporary name beside it must still fit the file system's limit
    target = tmp_path / ("n" * 250 + "." + kind)
    r = getattr(mgr, op)(str(target))
    assert r.status == "success" and os.listdir(tmp_path) == [target.name]
