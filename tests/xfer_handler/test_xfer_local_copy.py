"""The local copy: content, permission bits and times, the skip rule, progress,
and files that take their name only when whole."""
import os
from unittest import mock
from pathlib import Path

import pytest

from moravelcore.base_def import OPResult

import moravelcore.xfer_handler as xh
from tests.xfer_handler._xh_helpers import fs, leftovers, Progress
from tests.support.log_stream import messages


def make_file(path, data=b"x" * 100, mtime=1700000000.5, mode=0o640):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)
    os.utime(path, (mtime, mtime))
    return path


def record(path):
    st = os.stat(path)
    return fs(path, st.st_size, st.st_mtime)


@pytest.fixture
def tree(tmp_path):
    src = tmp_path / "data" / "in"
    files = [make_file(str(src / "a.csv"), b"a" * 10), make_file(str(src / "sub" / "deep" / "b.csv"), b"b" * 2000,
                                                              mtime=1600000000.123456, mode=0o600)]
    return tmp_path, files


def test_copies_content_mode_and_times_and_reports(tree, moravel_records):
    root, files = tree
    got = Progress()
    target = str(root / "backup")
    h = xh.LocalToLocalXferHandler([str(root / "data" / "in")], target, got, str(root / "data") + "/")
    h.source_file_status_list = [record(p) for p in files]
    h.target_file_status_list = []
    h.transfer()
    copies = [os.path.join(target, "in", "a.csv"), os.path.join(target, "in", "sub", "deep", "b.csv")]
    for src, dst in zip(files, copies):
        s, d = os.stat(src), os.stat(dst)
        assert Path(dst).read_bytes() == Path(src).read_bytes()
        assert (d.st_mode & 0o777, d.st_mtime_ns, d.st_atime_ns) == (s.st_mode & 0o777, s.st_mtime_ns, s.st_mtime_ns)
    assert got.calls == [(files[0], 10), (files[1], 2000)]
    assert messages(moravel_records) == ["Saved file " + c for c in copies]
    assert leftovers(target) == []


UNCHANGED = 1700000000.25


@pytest.mark.parametrize("targets,skip,copied", [
    ([(10, UNCHANGED + 0.00005)], True, False),
    ([(10, UNCHANGED - 0.00005)], True, False),
    ([(10, UNCHANGED + 0.00011)], True, True),
    ([(10, 0.0001)], True, True),                         # exactly 0.0001 from a source time of 0.0
    ([(11, UNCHANGED)], True, True),
    ([(10, UNCHANGED)], False, True),
    ([(11, UNCHANGED), (10, UNCHANGED)], True, True),    # the first record decides
    ([(10, UNCHANGED), (11, UNCHANGED)], True, False),
    ([], True, True),
    (None, True, True),                                   # a listing that holds nothing counts as empty
])
def test_skip_rule(tmp_path, moravel_records, targets, skip, copied):
    src = make_file(str(tmp_path / "s" / "a.csv"), b"0123456789", mtime=UNCHANGED)
    target = str(tmp_path / "t")
    got = Progress()
    h = xh.LocalToLocalXferHandler([src], target, got, str(tmp_path / "s"), skip)
    h.source_file_status_list = [fs(src, 10, 0.0 if targets and targets[0][1] == 0.0001 else UNCHANGED)]
    dst = os.path.join(target, "a.csv")
    h.target_file_status_list = None if targets is None else [fs(dst, n, e) for n, e in targets] + [fs("/other", 10, 0.0)]
    h.transfer()
    assert os.path.exists(dst) == copied
    assert got.calls == ([(src, 10)] if copied else [])
    assert messages(moravel_records) == (["Saved file " + dst] if copied else
                                         ["File not changed, will not be copied. " + src])
    assert os.path.exists(target) == copied  # a skipped file makes no folder


def test_empty_source_list_does_nothing(tmp_path, moravel_records):
    got = Progress()
    h = xh.LocalToLocalXferHandler([], str(tmp_path / "t"), got)
    h.source_file_status_list, h.target_file_status_list = [], []
    h.transfer()
    assert (got.calls, moravel_records, os.path.exists(tmp_path / "t")) == ([], [], False)


def test_failure_keeps_earlier_copies_and_the_older_target(tmp_path):
    src = tmp_path / "s"
    a = make_file(str(src / "a.csv"), b"new a")
    b = make_file(str(src / "b.csv"), b"new b")
    target = tmp_path / "t"
    old_b = make_file(str(target / "b.csv"), b"old b")
    h = xh.LocalToLocalXferHandler([str(src)], str(target), None, str(src))
    h.source_file_status_list = [record(a), fs(str(src / "gone.csv")), record(b)]
    h.target_file_status_list = []
    with pytest.raises(FileNotFoundError):
        h.transfer()
    assert Path(target / "a.csv").read_bytes() == b"new a"
    assert Path(old_b).read_bytes() == b"old b"
    assert leftovers(str(target)) == []


def test_a_copy_clears_each_target_folder_of_dead_writers_left_overs(tmp_path):
    import re
    import socket

    host = re.sub(r"[^A-Za-z0-9-]", "", socket.gethostname())[:32] or "host"
    src = tmp_path / "s"
    make_file(str(src / "a.csv"), b"new a")
    make_file(str(src / "sub" / "b.csv"), b"new b")
    target = tmp_path / "t"
    (target / "sub").mkdir(parents=True)
    dead = f"{host}-999999999-0a1b2c3d4e5f"  # above every pid_max: no such process
    live = f"{host}-{os.getpid()}-0a1b2c3d4e5f"
    names = [f".a.csv.{dead}.tmp", f".other.txt.{dead}.tmp", f"sub/.b.csv.{dead}.tmp", f"sub/.x.{dead}.tmp"]
    kept = [f".a.csv.{live}.tmp", f".other.txt.otherhost-999999999-0a1b2c3d4e5f.tmp", f"sub/.{dead}.tmp"]
    for n in names + kept:
        (target / n).write_bytes(b"left")
    h = xh.LocalToLocalXferHandler([str(src)], str(target), None, str(src), False)
    h.load_source_file_status()
    h.load_target_file_status()
    h.transfer()
    assert (target / "a.csv").read_bytes() == b"new a" and (target / "sub" / "b.csv").read_bytes() == b"new b"
    on_disk = sorted(str(p.relative_to(target)) for p in target.rglob("*") if p.is_file())
    assert on_disk == sorted(["a.csv", "sub/b.csv"] + kept)


@pytest.mark.parametrize("rel", ["sub/x.txt", "sub/deeper/x.txt"])
def test_a_folder_link_in_the_target_is_refused(tmp_path, rel):
    src, target, outside = tmp_path / "src", tmp_path / "t", tmp_path / "outside"
    first = make_file(str(src / "a.csv"), b"first")
    x = make_file(str(src / rel), b"x")
    outside.mkdir()
    target.mkdir()
    os.symlink("../outside", target / "sub")
    h = xh.LocalToLocalXferHandler([str(src)], str(target), None, str(src))
    h.source_file_status_list, h.target_file_status_list = [record(first), record(x)], []
    with pytest.raises(ValueError, match="outside the target folder") as e:
        h.transfer()
    assert repr(x) in str(e.value)
    assert os.listdir(outside) == [] and Path(target / "a.csv").read_bytes() == b"first"


def test_a_source_path_climbing_out_of_the_target_is_refused(tmp_path):
    src = make_file(str(tmp_path / "s" / "a.csv"))
    h = xh.LocalToLocalXferHandler([], str(tmp_path / "t"), None, str(tmp_path / "s" / "a.csv"))
    h.source_file_status_list, h.target_file_status_list = [fs(src.replace("a.csv", "a.csv/../../../x.csv"))], []
    with pytest.raises(ValueError, match="outside the target folder"):
        h.transfer()
    assert not (tmp_path / "t").exists() and not (tmp_path / "x.csv").exists()


def test_a_file_link_in_the_target_is_replaced_not_written_through(tmp_path):
    src = make_file(str(tmp_path / "s" / "a.csv"), b"new")
    target, outside = tmp_path / "t", tmp_path / "outside"
    make_file(str(outside / "a.csv"), b"outside file")
    target.mkdir()
    os.symlink("../outside/a.csv", target / "a.csv")
    h = xh.LocalToLocalXferHandler([], str(target), None, str(tmp_path / "s"))
    h.source_file_status_list, h.target_file_status_list = [record(src)], []
    h.transfer()
    assert Path(outside / "a.csv").read_bytes() == b"outside file"
    assert not os.path.islink(target / "a.csv") and Path(target / "a.csv").read_bytes() == b"new"


def test_a_file_that_cannot_be_written_leaves_no_partial_copy(tmp_path):
    src = make_file(str(tmp_path / "s" / "a.csv"), b"data")
    target = tmp_path / "t"
    make_file(str(target / "a.csv"), b"old")
    os.makedirs(target / "a.csv.d")
    h = xh.LocalToLocalXferHandler([src], str(target), None, str(tmp_path / "s"))
    # The copy is built beside its target, then renamed onto a folder: refused.
    h.source_file_status_list = [record(src), fs(str(tmp_path / "s" / "a.csv.d"), 4, 0.0)]
    h.target_file_status_list = []
    os.makedirs(tmp_path / "s" / "a.csv.d", exist_ok=True)
    with pytest.raises(OSError):
        h.transfer()
    assert Path(target / "a.csv").read_bytes() == b"data"
    assert leftovers(str(target)) == []


def test_a_copy_failing_half_way_keeps_the_older_target_whole(tmp_path):
    # A folder opens for reading but fails at the first read: the temporary
    # file beside the target exists by then.
    src = tmp_path / "s" / "a.csv"
    src.mkdir(parents=True)
    target = tmp_path / "t"
    old = make_file(str(target / "a.csv"), b"old copy")
    h = xh.LocalToLocalXferHandler([], str(target), None, str(tmp_path / "s"))
    h.source_file_status_list, h.target_file_status_list = [fs(str(src), 8, 0.0)], []
    with pytest.raises(IsADirectoryError) as e:
        h.transfer()
    assert e.value.filename == str(src)
    assert Path(old).read_bytes() == b"old copy" and os.listdir(target) == ["a.csv"]


def test_a_callback_error_stops_the_copy(tmp_path):
    a = make_file(str(tmp_path / "s" / "a.csv"))
    b = make_file(str(tmp_path / "s" / "b.csv"))

    def boom(path, n):
        raise RuntimeError("stop")

    h = xh.LocalToLocalXferHandler([], str(tmp_path / "t"), boom, str(tmp_path / "s"))
    h.source_file_status_list, h.target_file_status_list = [record(a), record(b)], []
    with pytest.raises(RuntimeError, match="stop"):
        h.transfer()
    assert sorted(os.listdir(tmp_path / "t")) == ["a.csv"]


def test_disk_listing_keeps_order_and_duplicates(tree):
    root, files = tree
    folder = str(root / "data" / "in")
    out = xh.DiskFileStatusLoader().load([folder, files[0], str(root / "missing")])
    assert [r.file_path for r in out] == [files[0], files[1], files[0]]
    assert xh.DiskFileStatusLoader().load([]) == []


def test_end_to_end_with_listings_then_unchanged(tree, moravel_records):
    root, files = tree
    target = str(root / "backup")
    src = str(root / "data" / "in")
    got = Progress()
    for _ in range(2):
        h = xh.LocalToLocalXferHandler([src], target, got, str(root / "data") + "/")
        h.load_source_file_status()
        h.load_target_file_status()
        h.transfer()
    assert h.target_path_list == [os.path.join(target, "in")]
    assert [p for p, _ in got.calls] == files  # the second run copies nothing
    assert messages(moravel_records)[-2:] == ["File not changed, will not be copied. " + f for f in files]


def _receive_with_failing_rename(tmp_path, exc):
    h = xh.NodeToLocalXferHandler(None, [], str(tmp_path / "dl"), None, "/n/")

    def replace(*a, **k):
        raise exc
    with mock.patch.object(os, "replace", replace):
        h._api_download_files_request_handler(b"ab", None, {"NODE_PATH": "/n/a.csv"})


class _RefusingSock:
    """Refuses the upload; dropping the connection raises `exc`."""

    def __init__(self, exc):
        self.exc = exc

    def api_start_multipart_app_to_node(self, request, reconnect=True):
        return OPResult(error=True, msg="no")

    def reset_multi_part_state(self):
        pass

    def disconnect(self):
        raise self.exc


def _upload_with_failing_close(tmp_path, exc):
    h = xh.LocalToNodeXferHandler(_RefusingSock(exc), [], "/in/")
    h.source_file_status_list = []
    h.transfer()


@pytest.mark.parametrize("run", [_receive_with_failing_rename, _upload_with_failing_close], ids=["rename", "close"])
@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit, GeneratorExit])
def test_interrupts_and_exits_reach_the_caller(tmp_path, run, exc):
    with pytest.raises(exc):
        run(tmp_path, exc())
    assert leftovers(str(tmp_path)) == []


def test_a_failing_close_keeps_the_refusal(tmp_path):
    seen, err = [], OSError("reset")
    with mock.patch("sys.unraisablehook", seen.append), pytest.raises(SystemError, match="^no$"):
        _upload_with_failing_close(tmp_path, err)
    assert [u.exc_value for u in seen] == [err]
