"""Save step: local CSV written beside the target and renamed into place, in-memory copies."""
import os

import pandas as pd
import pytest

from moravelcore import wrangle
from moravelcore.req_base import DiskFileConnConf, InMemoryConnConf, S3ConnConf

from tests.wrangle.wrangle_helpers import mk, wc  # noqa: F401


def save_to(path):
    return mk("SAVE", CONN_CONF=DiskFileConnConf(file_path=str(path)))


def leftovers(folder, keep):
    return sorted(set(os.listdir(folder)) - set(keep))


def test_saving_twice_keeps_only_the_second_frame(wc, tmp_path):
    target = tmp_path / "out.txt"  # written as CSV whatever the extension
    first = pd.DataFrame({"a": [1, 2, 3], "b": ["x", "y", "z"]}, index=[7, 8, 9])
    assert wc.run_step(first, save_to(target)) is first
    assert target.read_text(encoding="utf-8") == "a,b\n1,x\n2,y\n3,z\n"
    second = pd.DataFrame({"é": ["ü"]})
    wc.run_step(second, save_to(target))
    assert target.read_bytes() == "é\nü\n".encode("utf-8")
    assert leftovers(tmp_path, ["out.txt"]) == []


def test_empty_frame_gives_header_only(wc, tmp_path):
    target = tmp_path / "e.csv"
    wc.run_step(pd.DataFrame({"a": [], "b": []}), save_to(target))
    assert target.read_text() == "a,b\n"


def test_step_read_from_a_dictionary_and_a_conf_file(wc, tmp_path):
    target = tmp_path / "d.csv"
    df = pd.DataFrame({"a": [1]})
    wc.run_step(df, mk("SAVE", CONN_CONF={"conn_type": "DISK_FILE", "file_path": str(target)}))
    assert target.read_text() == "a\n1\n"
    conf = tmp_path / "c.json"
    conf.write_text('{"conn_type": "DISK_FILE", "file_path": "%s"}' % (tmp_path / "f.csv"))
    wc.run_step(df, mk("SAVE", CONN_CONF_FILE=str(conf)))
    assert (tmp_path / "f.csv").read_text() == "a\n1\n"


def test_failed_write_keeps_the_old_file(wc, tmp_path):
    target = tmp_path / "keep.csv"
    target.write_text("old\n")

    class FailingWriterDataFrame(pd.DataFrame):
        """Stand-in for a frame whose CSV writer breaks half-way (disk full)."""

        def to_csv(self, path, **kw):
            with open(path, "w") as f:
                f.write("partial")
            raise OSError(28, "No space left on device")

    FailingWriterDataFrame.__module__ = "pandas.standin"
    with pytest.raises(OSError, match="No space left"):
        wc.run_step(FailingWriterDataFrame({"a": [1]}), save_to(target))
    assert target.read_text() == "old\n"
    assert leftovers(tmp_path, ["keep.csv"]) == []


def test_missing_folder_and_folder_at_path(wc, tmp_path):
    with pytest.raises(FileNotFoundError):
        wc.run_step(pd.DataFrame({"a": [1]}), save_to(tmp_path / "no" / "x.csv"))
    assert not (tmp_path / "no").exists()
    (tmp_path / "d").mkdir()
    with pytest.raises(IsADirectoryError):
        wc.run_step(pd.DataFrame({"a": [1]}), save_to(tmp_path / "d"))
    assert leftovers(tmp_path, ["d"]) == []


def test_existing_file_mode_is_kept(wc, tmp_path):
    target = tmp_path / "m.csv"
    target.write_text("old\n")
    os.chmod(target, 0o640)
    wc.run_step(pd.DataFrame({"a": [1]}), save_to(target))
    assert (os.stat(target).st_mode & 0o777) == 0o640


def test_in_memory_holder_gets_a_copy(wc):
    holder = InMemoryConnConf(df=None)
    df = pd.DataFrame({"a": [1, 2]})
    assert wc.run_step(df, mk("SAVE", CONN_CONF=holder)) is df
    assert holder.df is not df
    df.loc[0, "a"] = 99
    assert holder.df["a"].tolist() == [1, 2]


def test_other_destinations_need_a_worker_node(wc):
    df = pd.DataFrame({"a": [1]})
    before = df.copy()
    with pytest.raises(SystemError, match="^Saving to S3 can only happen on Worker Node$"):
        wc.run_step(df, mk("SAVE", CONN_CONF=S3ConnConf(s3_bucket="b", s3_key="k")))
    pd.testing.assert_frame_equal(df, before)


def test_save_operation_returns_nothing(tmp_path):
    assert wrangle.WrangleC._step_save(pd.DataFrame({"a": [1]}), save_to(tmp_path / "x.csv")) is None


@pytest.mark.parametrize("name", ["n" * 251 + ".csv", "long.csv"])
def test_the_file_is_synced_before_it_takes_the_name(wc, tmp_path, monkeypatch, name):
    # A name near the file system's limit still leaves room for the temporary one.
    synced, real_fsync = [], os.fsync
    monkeypatch.setattr(os, "fsync", lambda fd: synced.append(os.fstat(fd).st_ino) or real_fsync(fd))
    target = tmp_path / name
    wc.run_step(pd.DataFrame({"a": [1]}), save_to(target))
    assert target.read_text() == "a\n1\n" and synced == [os.stat(target).st_ino]
    assert leftovers(tmp_path, [name]) == []
