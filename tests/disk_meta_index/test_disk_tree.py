"""DiskMetaIndex on temporary trees: order, depth, links, records, roots."""
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
from pathlib import Path
from unittest import mock

import pytest
from dateutil import tz

from moravelcore.base_def import BaseDef
from moravelcore.disk_meta_index import DiskMetaIndex
from moravelcore.req_def import ObjectStorageMeta, StorageMetaChildrenLoadStatus
from moravelcore.util import OSHelper
from tests.support.fresh import run_fresh
from tests.support.raising import this_thread_only

LOADED = StorageMetaChildrenLoadStatus.LOADED
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def make(tree, base):
    """tree: {name: None (empty file) | bytes | dict (folder)}."""
    for name, v in tree.items():
        p = base / name
        if isinstance(v, dict):
            p.mkdir()
            make(v, p)
        else:
            p.write_bytes(v or b"")


def depth(records):
    """Deepest level of expanded children below these records."""
    best = 0
    for r in records:
        if r.is_folder and r.children_loaded == LOADED:
            best = max(best, 1 + depth(r.children))
    return best


@pytest.fixture
def tree(tmp_path):
    make({"b.csv": b"1,2\n", "Alpha": {"x.txt": b"xx", "sub": {"deep": {"d.txt": None}}, ".h": None},
          ".cache": {"c": None}, "alpha.txt": b"abc"}, tmp_path)
    return tmp_path


def test_order_hidden_and_records(tree):
    recs = DiskMetaIndex().get_tree(str(tree))
    assert [r.name for r in recs] == ["Alpha", "alpha.txt", "b.csv"]
    alpha, atxt, bcsv = recs
    assert vars(alpha)["is_folder"] is True and alpha.key == str(tree / "Alpha")
    assert alpha.prefix == str(tree) and alpha.level == 0 and alpha.children_loaded == LOADED
    assert alpha.size is None and alpha.last_modified is None
    assert [(c.name, c.level, c.prefix) for c in alpha.children] == [
        ("sub", 1, str(tree / "Alpha")), ("x.txt", 1, str(tree / "Alpha"))]
    sub = alpha.children[0]
    assert sub.children == [] and sub.children_loaded == StorageMetaChildrenLoadStatus.NOT_LOADED
    assert (atxt.size, bcsv.size, atxt.is_folder) == (3, 4, False)
    assert atxt.key == str(tree / "alpha.txt") and type(atxt) is ObjectStorageMeta


def test_host_lower_case_order(tmp_path):
    # "İ".lower() is two code points (i + U+0307): a one-character mapping
    # would put "İa" before "i\u0300".
    names = ["j", "İa", "i\u0300", "ib", "B", "a", "A"]
    for n in names:
        (tmp_path / n).write_text("")
    got = [r.name for r in DiskMetaIndex().get_tree(tmp_path)]
    listed = os.listdir(tmp_path)
    assert got == sorted(listed, key=str.lower)
    assert got.index("ib") < got.index("i\u0300") < got.index("İa") < got.index("j")
    assert got.index("B") > max(got.index("a"), got.index("A"))


@pytest.mark.parametrize("max_level,want", [(0, 0), (1, 1), (2, 2), (5, 3), (-1, 0)])
def test_max_level(tree, max_level, want):
    recs = DiskMetaIndex(max_level).get_tree(str(tree))
    assert depth(recs) == want


def test_levels_count_from_the_prefix(tree):
    recs = DiskMetaIndex().get_tree(str(tree / "Alpha" / "sub"))
    assert [(r.name, r.level) for r in recs] == [("deep", 0)]
    assert [(c.name, c.level) for c in recs[0].children] == [("d.txt", 1)]
    # A hidden folder named directly is listed; its hidden entries are not.
    assert [r.name for r in DiskMetaIndex().get_tree(str(tree / ".cache"))] == ["c"]
    assert [r.name for r in DiskMetaIndex().get_tree(tree / "Alpha")] == ["sub", "x.txt"]


def test_links(tmp_path):
    make({"real": {"f.txt": b"12345"}, "afile": b"z"}, tmp_path)
    os.symlink(tmp_path / "real", tmp_path / "to_real")
    os.symlink(tmp_path / "missing", tmp_path / "dangling")
    os.symlink(tmp_path / "afile", tmp_path / "to_file")
    os.symlink(tmp_path, tmp_path / "real" / "loop")
    recs = {r.name: r for r in DiskMetaIndex(3).get_tree(tmp_path)}
    assert sorted(recs) == ["afile", "real", "to_file", "to_real"]
    assert recs["to_real"].is_folder and [c.name for c in recs["to_real"].children] == ["f.txt", "loop"]
    assert recs["to_real"].children[0].size == 5
    assert recs["to_file"].size == 1 and not recs["to_file"].is_folder
    # The cycle stops at the depth bound.
    loop = recs["real"].children[1]
    assert loop.key == str(tmp_path / "real" / "loop") and loop.level == 1
    assert depth([recs["real"]]) == 3


def test_missing_path_file_path_and_empty_prefix(tmp_path):
    assert DiskMetaIndex().get_tree(str(tmp_path / "nope")) == []
    (tmp_path / "f").write_text("x")
    with pytest.raises(NotADirectoryError):
        DiskMetaIndex().get_tree(str(tmp_path / "f"))
    empty = tmp_path / "e"
    empty.mkdir()
    (tmp_path / "d").mkdir()
    recs = DiskMetaIndex().get_tree(tmp_path)
    assert [(r.name, r.children) for r in recs if r.is_folder] == [("d", []), ("e", [])]
    assert all(r.children_loaded == LOADED for r in recs if r.is_folder)
    # An empty prefix is no prefix: the root listing starts with the home record.
    home = DiskMetaIndex().get_tree("")
    assert home[0].key == str(Path.home())


def test_file_system_root_keys():
    recs = DiskMetaIndex(0).get_tree("/")
    keys = {r.key for r in recs}
    assert "/etc" in keys and not any(k.startswith("//") for k in keys)
    assert {r.prefix for r in recs} == {"/"}


@pytest.mark.parametrize("utc", [True, False, 0, None])
def test_dates_to_the_microsecond(tmp_path, utc):
    f = tmp_path / "f.txt"
    f.write_text("x")
    os.utime(f, ns=(1_700_000_000_123_456_789, 1_700_000_000_123_456_789))
    idx = DiskMetaIndex(get_dates_in_utc=utc)
    zone = tz.tzutc() if utc else tz.gettz()
    got = idx.get_tree(tmp_path)[0].last_modified
    assert got == datetime.datetime.fromtimestamp(os.stat(f).st_mtime, zone)
    assert got.microsecond == 123457 and got.tzinfo == zone
    assert idx._get_last_modified(str(f)) == got
    assert idx._get_last_modified(str(tmp_path / "none")) is None
    assert DiskMetaIndex._get_size(str(tmp_path / "none")) is None


def test_local_zone_in_a_subprocess(tmp_path):
    f = tmp_path / "f"
    f.write_text("x")
    os.utime(f, (1_700_000_000.5, 1_700_000_000.5))
    r = run_fresh(f"from moravelcore.disk_meta_index import DiskMetaIndex as D; "
                  f"print(D(get_dates_in_utc=False).get_tree({str(tmp_path)!r})[0].last_modified.isoformat())",
                  env={"TZ": "Asia/Kolkata"})
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == "2023-11-15T03:43:20.500000+05:30"


def test_probe_overrides_are_called(tmp_path):
    (tmp_path / "f.txt").write_text("abc")
    with mock.patch.object(DiskMetaIndex, "_get_size", staticmethod(lambda p: None)):
        rec = DiskMetaIndex().get_tree(tmp_path)[0]
    assert rec.size is None and rec.last_modified is not None
    seen = []
    with mock.patch.object(DiskMetaIndex, "_get_last_modified", lambda self, p: seen.append(p)):
        rec = DiskMetaIndex().get_tree(tmp_path)[0]
    assert rec.size == 3 and rec.last_modified is None and seen == [str(tmp_path / "f.txt")]


def test_record_builders():
    f = DiskMetaIndex._create_folder_meta("data", "/home/u", 2)
    assert vars(f) | {} == vars(ObjectStorageMeta(key="/home/u/data", name="data", prefix="/home/u",
                                                  is_folder=True, level=2))
    when = datetime.datetime(2024, 1, 2, tzinfo=tz.tzutc())
    g = DiskMetaIndex._create_file_meta("a.csv", "/", 0, 7, when)
    assert (g.key, g.size, g.last_modified, g.is_folder) == ("/a.csv", 7, when, False)
    assert DiskMetaIndex._create_folder_meta("x", "", 0).key == "x"
    assert DiskMetaIndex._create_folder_meta("/home/u", "/home/u", 0).key == "/home/u"
    assert DiskMetaIndex._is_hidden(Path("/a/.b")) and not DiskMetaIndex._is_hidden("/a/.b/c")
    assert DiskMetaIndex._is_hidden(".x/") is True


def test_home_record_and_unix_roots(tree):
    with mock.patch.dict(os.environ, {"HOME": str(tree)}):
        idx = DiskMetaIndex()
        home = idx._get_home_folder_tree()
        roots = idx.get_tree()
    assert (home.name, home.prefix, home.key, home.level) == (str(tree), str(tree), str(tree), 0)
    assert home.children_loaded == LOADED and [c.name for c in home.children] == ["Alpha", "alpha.txt", "b.csv"]
    assert home.children[0].children_loaded == LOADED
    assert vars(roots[0]) == vars(home) or [c.key for c in roots[0].children] == [c.key for c in home.children]
    if not os.path.exists("/Volumes"):
        assert len(roots) == 1
    with mock.patch.dict(os.environ, {"HOME": str(tree / "missing")}):
        alone = DiskMetaIndex()._get_home_folder_tree()
    assert alone.children == [] and alone.children_loaded == LOADED


def test_windows_roots_and_keys(tree):
    real_exists = os.path.exists
    drives = {"C:\\", "D:\\"}

    def exists(p):
        return p in drives or (not str(p).endswith(":\\") and real_exists(p))

    with mock.patch.object(OSHelper, "is_windows", staticmethod(lambda: True)), \
            mock.patch("os.path.exists", exists), mock.patch.dict(os.environ, {"HOME": str(tree)}):
        roots = DiskMetaIndex().get_tree()
        assert DiskMetaIndex._create_folder_meta("Users", "C:\\", 0).key == "C:\\Users"
        assert DiskMetaIndex._create_file_meta("x.txt", "C:\\Users", 1, 1, None).key == "C:\\Users\\x.txt"
        assert DiskMetaIndex._create_folder_meta("Users", "C:", 0).key == "C:Users"
        assert DiskMetaIndex._create_folder_meta("Users", "C:/", 0).key == "C:/Users"
        assert DiskMetaIndex._create_folder_meta("\\abs", "C:\\x", 0).key == "C:\\abs"
        listed = DiskMetaIndex().get_tree(tree)
    assert [r.key for r in roots] == [str(tree), "C:\\", "D:\\"]
    assert [(r.name, r.prefix, r.children, r.children_loaded) for r in roots[1:]] == [
        ("C:\\", "", [], LOADED), ("D:\\", "", [], LOADED)]
    assert listed[1].key == str(tree) + "\\alpha.txt" and listed[1].prefix == str(tree)


def test_worker_node_lists_home_ubuntu_or_prefix(tree):
    with mock.patch.object(BaseDef, "IS_SKY_NODE", True):
        assert [r.name for r in DiskMetaIndex().get_tree(str(tree))] == ["Alpha", "alpha.txt", "b.csv"]
        if not os.path.exists("/home/ubuntu"):
            assert DiskMetaIndex().get_tree() == []


# Subprocess scenarios. Tests run as root, where access never fails, and the
# machine has no /home/ubuntu to list.

def _world_tree():
    base = Path(tempfile.mkdtemp(prefix="mvl-dmi-"))
    os.chmod(base, 0o755)
    return base


# Root without the two capabilities that bypass file permissions: the
# interpreter under /root stays reachable, the test tree's modes apply.
UNPRIVILEGED = ("setpriv", "--bounding-set", "-dac_override,-dac_read_search")


def _run_as(code, prefix=()):
    home = _world_tree()
    os.chmod(home, 0o777)
    env = dict(os.environ, HOME=str(home), PYTHONPATH=ROOT)
    try:
        return subprocess.run(list(prefix) + [sys.executable, "-c", textwrap.dedent(code)], env=env,
                              capture_output=True, text=True, timeout=120, cwd=str(home))
    finally:
        shutil.rmtree(home, ignore_errors=True)


def test_permission_branches_as_unprivileged_user():
    if shutil.which("setpriv") is None:
        pytest.skip("setpriv is not installed")
    base = _world_tree()
    try:
        make({"ok.txt": b"1", "secret.txt": b"2", "shut": {"in.txt": None}, "noexec": {"n.txt": None},
              "open": {"o.txt": None}, "closed": {"c.txt": None}}, base)
        os.chmod(base / "secret.txt", 0o000)
        os.chmod(base / "shut", 0o000)
        os.chmod(base / "noexec", 0o644)  # readable, not searchable
        os.chmod(base / "closed", 0o000)
        r = _run_as(f"""
            import json
            from moravelcore.disk_meta_index import DiskMetaIndex
            d = DiskMetaIndex()
            out = {{}}
            for r in d.get_tree({str(base)!r}):
                out[r.name] = [c.name for c in r.children] if r.is_folder else r.size
                if r.is_folder: out[r.name + "/loaded"] = r.children_loaded.value
            out["closed_top"] = [r.name for r in d.get_tree({str(base / 'closed')!r})]
            print(json.dumps(out))
            """, prefix=UNPRIVILEGED)
        assert r.returncode == 0, r.stderr
        got = json.loads(r.stdout)
        assert got == {"noexec": [], "noexec/loaded": "LOADED", "ok.txt": 1, "open": ["o.txt"],
                       "open/loaded": "LOADED", "closed_top": []}
    finally:
        for p in base.iterdir():
            os.chmod(p, 0o755)
        shutil.rmtree(base, ignore_errors=True)


def test_worker_node_home_in_private_mount_namespace():
    code = """
        import json, os, subprocess
        subprocess.run(["mount", "-t", "tmpfs", "tmpfs", "/home"], check=True)
        os.makedirs("/home/ubuntu/Sub")
        for p in ("/home/ubuntu/a.txt", "/home/ubuntu/.hidden", "/home/ubuntu/Sub/s.txt"):
            open(p, "w").close()
        from unittest import mock
        from moravelcore.base_def import BaseDef
        from moravelcore.disk_meta_index import DiskMetaIndex
        with mock.patch.object(BaseDef, "IS_SKY_NODE", True):
            recs = DiskMetaIndex().get_tree()
        print(json.dumps([[r.key, r.level, [c.key for c in r.children]] for r in recs]))
        """
    probe = subprocess.run(["unshare", "--mount", "true"], capture_output=True, timeout=30)
    if probe.returncode != 0:
        pytest.skip("no private mount namespace here")
    r = _run_as(code, prefix=["unshare", "--mount"])
    assert r.returncode == 0, r.stderr
    assert json.loads(r.stdout) == [["/home/ubuntu/a.txt", 0, []],
                                    ["/home/ubuntu/Sub", 0, ["/home/ubuntu/Sub/s.txt"]]]


VOLUMES_SCRIPT = """
set -e
mount -t tmpfs tmpfs "$OV"
mkdir -p "$OV/u" "$OV/w" "$OV/m"
mount -t overlay overlay -o lowerdir=/,upperdir="$OV/u",workdir="$OV/w" "$OV/m"
mkdir -p "$OV/m/Volumes/Disk B/inner" "$OV/m/Volumes/.hidden" "$OV/m/Volumes/alpha" "$OV/m/mvl-home/h1"
touch "$OV/m/Volumes/Disk B/inner/f.txt" "$OV/m/Volumes/Disk B/g.txt" "$OV/m/mvl-home/h.txt"
mount --rbind /proc "$OV/m/proc"
HOME=/mvl-home chroot "$OV/m" "$PY" -c "$CODE"
"""


def test_unix_roots_with_volumes_in_a_private_mount_namespace():
    """/Volumes made in an overlay of the root file system, seen only inside the namespace."""
    code = textwrap.dedent("""
        import json
        from moravelcore.disk_meta_index import DiskMetaIndex
        out = []
        for r in DiskMetaIndex().get_tree():
            out.append([r.key, r.prefix, r.level, [[c.key, c.level, [g.key for g in c.children]] for c in r.children]])
        print(json.dumps(out))
        """)
    probe = subprocess.run(["unshare", "--mount", "true"], capture_output=True, timeout=30)
    if probe.returncode != 0 or not os.path.isdir("/dev/shm"):
        pytest.skip("no private mount namespace here")
    ov = tempfile.mkdtemp(prefix="mvl-dmi-ov-", dir="/dev/shm")
    try:
        env = dict(os.environ, OV=ov, PY=sys.executable, CODE=code, PYTHONPATH=ROOT)
        r = subprocess.run(["unshare", "--mount", "sh", "-c", VOLUMES_SCRIPT], env=env, capture_output=True,
                           text=True, timeout=120, cwd="/")
    finally:
        os.rmdir(ov)
    if r.returncode != 0 and "overlay" in r.stderr:
        pytest.skip("no overlay mounts here: " + r.stderr.strip())
    assert r.returncode == 0, r.stderr
    assert json.loads(r.stdout) == [
        ["/mvl-home", "/mvl-home", 0, [["/mvl-home/h.txt", 0, []], ["/mvl-home/h1", 0, []]]],
        ["/Volumes/alpha", "/Volumes", 0, []],
        ["/Volumes/Disk B", "/Volumes", 0, [["/Volumes/Disk B/g.txt", 1, []], ["/Volumes/Disk B/inner", 1, []]]],
    ]


class _Zone(datetime.tzinfo):
    """A time zone whose conversion raises `exc`."""

    def __init__(self, exc):
        self.exc = exc

    def utcoffset(self, dt):
        raise self.exc

    dst = tzname = utcoffset

    def fromutc(self, dt):
        raise self.exc


class _Index:
    def __init__(self, exc):
        self.exc = exc

    def __index__(self):
        raise self.exc


def _walk_with_zone(path, exc):
    idx = DiskMetaIndex()
    idx.time_zone = _Zone(exc)
    return idx.get_tree(path)


def _stat_raising(exc):
    def stat(*a, **k):
        raise exc
    return mock.patch("os.stat", this_thread_only(os.stat, stat))


def _last_modified(path, exc):
    with _stat_raising(exc):
        return DiskMetaIndex()._get_last_modified(str(path / "f.txt"))


def _size(path, exc):
    with _stat_raising(exc):
        return DiskMetaIndex._get_size(str(path / "f.txt"))


@pytest.mark.parametrize("call", [
    _walk_with_zone,
    lambda p, exc: DiskMetaIndex(max_level=_Index(exc)).get_tree(p),
    lambda p, exc: DiskMetaIndex()._get_tree_internal(p, _Index(exc)),
    _last_modified,
    _size,
], ids=["zone", "max_level", "level", "last_modified", "size"])
@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit])
def test_interrupts_and_exits_reach_the_caller(tmp_path, call, exc):
    (tmp_path / "f.txt").write_text("x")
    with pytest.raises(exc):
        call(tmp_path, exc())


def test_a_failing_zone_or_stat_gives_no_date(tmp_path):
    (tmp_path / "f.txt").write_text("x")
    assert _walk_with_zone(tmp_path, ValueError("zone"))[0].last_modified is None
    assert _last_modified(tmp_path, OSError("gone")) is None
    assert _size(tmp_path, PermissionError("denied")) is None
