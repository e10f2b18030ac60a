"""The toolkit's whole-file write and read, owner-only folders, the lock
between processes, a transfer's source folder read as its files name it, and
the node address and account name checks, shown on the probe module."""
import builtins
import os
import re
import socket
import stat
import subprocess
import sys
import threading

import pytest

sys.path.insert(0, os.path.dirname(__file__))
import _mvl_probe as p  # noqa: E402
from tests.support.raising import this_thread_only  # noqa: E402


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


@pytest.fixture
def umask022():
    old = os.umask(0o022)
    yield
    os.umask(old)


def leftovers(folder, *keep):
    return sorted(set(os.listdir(folder)) - set(keep))


def writer_tag(pid=None):
    """The host and pid part of a temporary name written by `pid` (this process by default)."""
    host = re.sub(r"[^A-Za-z0-9-]", "", socket.gethostname())[:32] or "host"
    return f"{host}-{os.getpid() if pid is None else pid}"


# ---- write_private ----

@pytest.mark.parametrize("data,kw,content,want_mode", [
    (b"k\r\n\x00", {}, b"k\r\n\x00", 0o600),
    (bytearray(b"ba"), {}, b"ba", 0o600),
    (memoryview(b"mv"), {}, b"mv", 0o600),
    ("é\n", {"encoding": "utf-8"}, "é\n".encode("utf-8"), 0o600),
    ("cert\n", {"mode": 0o644}, b"cert\n", 0o644),
    (b"KEY", {"final_mode": 0o400}, b"KEY", 0o400),
])
def test_write_private_replaces_the_file_whole(tmp_path, umask022, data, kw, content, want_mode):
    target = tmp_path / "f.pem"
    target.write_bytes(b"old content")
    os.chmod(target, 0o644)
    p.write_private(str(target), data, **kw)
    assert target.read_bytes() == content and mode(target) == want_mode
    assert leftovers(tmp_path, "f.pem") == []


def test_write_private_creates_with_its_mode_and_syncs(tmp_path, monkeypatch):
    opened, synced = [], []
    real_open, real_fsync = os.open, os.fsync
    monkeypatch.setattr(os, "open", lambda path, flags, m=0o777: opened.append((path, flags, m)) or
                        real_open(path, flags, m))
    monkeypatch.setattr(os, "fsync", lambda fd: synced.append(fd) or real_fsync(fd))
    p.write_private(str(tmp_path / "secret"), b"s")
    [(path, flags, m)] = opened
    # a new name beside the target, never an existing file or link, owner-only from the start
    assert os.path.dirname(path) == str(tmp_path) and path != str(tmp_path / "secret")
    assert flags & os.O_EXCL and flags & os.O_CREAT and m == 0o600
    assert len(synced) == 1


def test_write_private_takes_paths_as_the_host_does(tmp_path):
    p.write_private(tmp_path / "a", b"1")
    p.write_private(os.fsencode(tmp_path / "b"), b"2")
    assert (tmp_path / "a").read_bytes() == b"1" and (tmp_path / "b").read_bytes() == b"2"
    with pytest.raises(TypeError):
        p.write_private(str(tmp_path / "c"), 5)
    with pytest.raises(ValueError):
        p.write_private(str(tmp_path / "c\x00"), b"x")
    assert leftovers(tmp_path, "a", "b") == []


def _raise(exc):
    def f(*a, **k):
        raise exc
    return f


@pytest.mark.parametrize("where,exc", [
    ("fsync", OSError(5, "I/O error")),
    ("replace", PermissionError(13, "Permission denied")),
    ("fsync", KeyboardInterrupt()),
    ("replace", SystemExit(3)),
])
def test_failed_write_keeps_the_old_file(tmp_path, monkeypatch, where, exc):
    target = tmp_path / "base.conf"
    target.write_bytes(b"old")
    monkeypatch.setattr(os, where, _raise(exc))
    with pytest.raises(type(exc)):
        p.write_private(str(target), b"new")
    assert target.read_bytes() == b"old" and leftovers(tmp_path, "base.conf") == []


def test_failed_encoding_keeps_the_old_file(tmp_path):
    target = tmp_path / "t"
    target.write_text("old")
    with pytest.raises(UnicodeEncodeError):
        p.write_private(str(target), "é", encoding="ascii")
    assert target.read_text() == "old" and leftovers(tmp_path, "t") == []


def test_a_clean_up_interrupt_is_not_swallowed(tmp_path, monkeypatch):
    monkeypatch.setattr(os, "fsync", _raise(OSError(5, "I/O error")))
    monkeypatch.setattr(os, "unlink", _raise(KeyboardInterrupt()))
    with pytest.raises(KeyboardInterrupt):
        p.write_private(str(tmp_path / "x"), b"1")


def test_write_without_replace_never_overwrites(tmp_path):
    target = tmp_path / "k.pem"
    p.write_private(str(target), b"first", replace=False)
    assert target.read_bytes() == b"first" and mode(target) == 0o600
    with pytest.raises(FileExistsError):
        p.write_private(str(target), b"second", replace=False)
    os.symlink(tmp_path / "elsewhere", tmp_path / "link.pem")  # a dangling link counts as existing
    with pytest.raises(FileExistsError):
        p.write_private(str(tmp_path / "link.pem"), b"x", replace=False)
    assert target.read_bytes() == b"first" and not (tmp_path / "elsewhere").exists()
    assert leftovers(tmp_path, "k.pem", "link.pem") == []


# ---- FreshFile: a new file beside a target, for writers of a path or a descriptor ----

def _by_path(path):
    with open(path, "w") as f:  # as a frame's to_csv or a workbook's save opens it
        f.write("new")


def _by_file(f):
    f.write(b"new")


def _by_fd(fd):
    os.write(fd, b"new")


WRITERS = [("path", _by_path), ("file", _by_file), ("fd", _by_fd)]


@pytest.mark.parametrize("via,writer", WRITERS)
def test_fresh_file_commit_renames_into_place_synced(tmp_path, monkeypatch, umask022, via, writer):
    target = tmp_path / "t.csv"
    target.write_text("old")
    synced = []
    real_fsync = os.fsync
    monkeypatch.setattr(os, "fsync", lambda fd: synced.append(os.fstat(fd).st_ino) or real_fsync(fd))
    tmp = p.fresh_write(str(target), writer, via)
    assert os.path.dirname(tmp) == str(tmp_path) and os.path.basename(tmp).startswith(".t.csv.")
    assert target.read_text() == "new" and mode(target) == 0o644
    # the file that was synced is the one now standing at the target
    assert synced == [os.stat(target).st_ino]
    assert leftovers(tmp_path, "t.csv") == []


# A replaced file's mode is never widened, and the temporary file has it from
# its creation (the owner keeps read and write, as writers reopening the path
# need them).
@pytest.mark.parametrize("before,kw,want_tmp,want_mode", [
    (0o640, {}, 0o640, 0o640),
    (0o640, {"keep_mode": True}, 0o640, 0o640),
    (0o666, {"keep_mode": True}, 0o644, 0o666),
    (0o600, {}, 0o600, 0o600),
    (0o444, {}, 0o644, 0o644),
    (0o444, {"keep_mode": True}, 0o644, 0o444),
    (0o640, {"final_mode": 0o400}, 0o640, 0o400),
    (0o640, {"sync": False}, 0o640, 0o640),
])
def test_fresh_file_modes(tmp_path, umask022, before, kw, want_tmp, want_mode):
    target = tmp_path / "t"
    target.write_text("old")
    os.chmod(target, before)
    seen = []
    p.fresh_write(str(target), lambda path: seen.append(mode(path)) or _by_path(path), **kw)
    assert seen == [want_tmp]
    assert target.read_text() == "new" and mode(target) == want_mode and leftovers(tmp_path, "t") == []


def test_fresh_file_keeps_the_mode_of_a_linked_file_only_when_regular(tmp_path, umask022):
    real = tmp_path / "real"
    real.write_text("x")
    os.chmod(real, 0o600)
    (tmp_path / "link").symlink_to(real)
    p.fresh_write(str(tmp_path / "link"), _by_path, keep_mode=True)
    # the link is replaced, never written through; the new file has its mode
    assert not (tmp_path / "link").is_symlink() and mode(tmp_path / "link") == 0o600
    assert real.read_text() == "x"
    (tmp_path / "dangling").symlink_to(tmp_path / "gone")
    p.fresh_write(str(tmp_path / "dangling"), _by_path, keep_mode=True)
    assert mode(tmp_path / "dangling") == 0o644 and not (tmp_path / "gone").exists()


def test_fresh_file_is_created_exclusively_never_through_a_name_or_link_that_stands(tmp_path, monkeypatch):
    victim = tmp_path / "victim"
    victim.write_text("keep me")
    me = writer_tag()
    taken = tmp_path / f".t.{me}-000000000000.tmp"
    os.symlink(victim, taken)
    (tmp_path / f".t.{me}-010101010101.tmp").write_text("someone else's")
    draws = iter([b"\0" * 6, b"\1" * 6, b"\2" * 6])
    monkeypatch.setattr(os, "urandom", lambda n: next(draws))
    opened = []
    real_open = os.open
    monkeypatch.setattr(os, "open", lambda path, flags, m=0o777: opened.append(flags) or real_open(path, flags, m))
    tmp = p.fresh_write(str(tmp_path / "t"), _by_path)
    assert tmp == str(tmp_path / f".t.{me}-020202020202.tmp")
    assert all(f & os.O_EXCL and f & os.O_CREAT and f & os.O_NOFOLLOW and f & os.O_CLOEXEC for f in opened)
    assert victim.read_text() == "keep me" and os.readlink(taken) == str(victim)
    assert (tmp_path / f".t.{me}-010101010101.tmp").read_text() == "someone else's"
    assert (tmp_path / "t").read_text() == "new"


def test_fresh_file_gives_up_when_no_name_is_free(tmp_path, monkeypatch):
    taken = f".t.{writer_tag()}-000000000000.tmp"
    (tmp_path / taken).write_text("")
    monkeypatch.setattr(os, "urandom", lambda n: b"\0" * n)
    with pytest.raises(FileExistsError, match="No usable temporary file name found"):
        p.fresh_write(str(tmp_path / "t"), _by_path)
    assert leftovers(tmp_path, taken) == []


class HostError(Exception):
    pass


def _half_then(exc):
    def writer(path):
        with open(path, "w") as f:
            f.write("half")
        raise exc
    return writer


@pytest.mark.parametrize("exc", [HostError("writer failed"), OSError(28, "No space left on device"),
                                 KeyboardInterrupt(), SystemExit(2)])
def test_fresh_file_is_removed_when_the_writer_fails(tmp_path, exc):
    target = tmp_path / "t"
    target.write_text("old")
    with pytest.raises(type(exc)) as e:
        p.fresh_write(str(target), _half_then(exc))
    assert e.value is exc
    assert target.read_text() == "old" and leftovers(tmp_path, "t") == []


@pytest.mark.parametrize("where", ["fsync", "replace", "chmod"])
def test_fresh_file_is_removed_when_the_commit_fails(tmp_path, monkeypatch, where):
    target = tmp_path / "t"
    target.write_text("old")
    real = getattr(os, where)
    calls = []

    def failing(*a, **k):
        calls.append(a)
        if len(calls) == 1:  # the commit's call; the clean-up's own chmod goes through
            raise OSError(5, "I/O error")
        return real(*a, **k)
    monkeypatch.setattr(os, where, failing)
    with pytest.raises(OSError, match="I/O error"):
        p.fresh_write(str(target), _by_fd, "fd", final_mode=0o400)
    assert target.read_text() == "old" and leftovers(tmp_path, "t") == []


def test_a_failed_clean_up_in_the_guard_keeps_the_writer_error(tmp_path, monkeypatch):
    seen = []
    monkeypatch.setattr(sys, "unraisablehook", seen.append)
    monkeypatch.setattr(os, "unlink", _raise(KeyboardInterrupt()))
    with pytest.raises(HostError):
        p.fresh_write(str(tmp_path / "t"), _half_then(HostError("writer failed")))
    assert [type(u.exc_value) for u in seen] == [KeyboardInterrupt]


def test_fresh_file_without_replace_never_overwrites(tmp_path):
    target = tmp_path / "t"
    target.write_text("first")
    with pytest.raises(FileExistsError):
        p.fresh_write(str(target), _by_path, replace=False)
    assert target.read_text() == "first" and leftovers(tmp_path, "t") == []
    p.fresh_write(str(tmp_path / "u"), _by_path, replace=False)
    assert (tmp_path / "u").read_text() == "new" and leftovers(tmp_path, "t", "u") == []


@pytest.mark.parametrize("name", ["n" * 255, "é" * 127, "a" * 200 + ".csv"])
@pytest.mark.parametrize("write", [lambda t: p.fresh_write(t, _by_path), lambda t: p.write_private(t, b"new")])
def test_a_target_with_a_long_name_can_be_written(tmp_path, name, write):
    target = tmp_path / name
    write(str(target))
    assert target.read_bytes() == b"new" and leftovers(tmp_path, name) == []


def test_fresh_file_takes_paths_as_the_host_does(tmp_path):
    p.fresh_write(tmp_path / "a", _by_path)
    p.fresh_write(os.fsencode(tmp_path / "b"), _by_path)
    assert (tmp_path / "a").read_text() == "new" and (tmp_path / "b").read_text() == "new"
    with pytest.raises(TypeError):
        p.fresh_write(None, _by_path)
    with pytest.raises(FileNotFoundError):
        p.fresh_write(str(tmp_path / "no" / "c"), _by_path)
    assert leftovers(tmp_path, "a", "b") == []


# ---- left-overs of earlier writes: removed when their writer is gone, never while it runs ----

# Above every pid_max a Linux kernel allows: never a live process.
NO_PROCESS = 999999999


def test_a_write_removes_what_dead_writers_of_the_same_target_left(tmp_path):
    gone = writer_tag(NO_PROCESS)
    names = {
        f".t.{gone}-0a1b2c3d4e5f.tmp": False,           # a dead writer of t on this host: removed
        f".t.{gone}-ffffffffffff.tmp": False,
        f".t.{writer_tag()}-0a1b2c3d4e5f.tmp": True,    # this process (another thread's write)
        f".t.{writer_tag(1)}-0a1b2c3d4e5f.tmp": True,   # a live process of another user
        f".t.otherhost-{NO_PROCESS}-0a1b2c3d4e5f.tmp": True,  # another machine's: cannot be told
        f".t.csv.{gone}-0a1b2c3d4e5f.tmp": True,        # the temporary file of t.csv, not of t
        ".t.0a1b2c3d4e5f.tmp": True,                    # a name that is not one of ours
        f".t.{gone}-0a1b2c3d4e5f.tmp.keep": True,
        f".t.{gone}-xyz.tmp": True,
        f"t.{gone}-0a1b2c3d4e5f.tmp": True,
    }
    for name in names:
        (tmp_path / name).write_text("left")
    # a dead writer's folder of parts goes with what it holds; a link in it is not followed
    (tmp_path / f".t.{gone}-abcdef.tmp" / "csv").mkdir(parents=True)
    (tmp_path / f".t.{gone}-abcdef.tmp" / "csv" / "part-0").write_text("rows")
    (tmp_path / "outside").mkdir()
    (tmp_path / "outside" / "keep").write_text("keep")
    (tmp_path / f".t.{gone}-abcdef.tmp" / "link").symlink_to(tmp_path / "outside")
    (tmp_path / f".t.{writer_tag()}-abcdef.tmp").mkdir()  # a live writer's: kept
    p.fresh_write(str(tmp_path / "t"), _by_path)
    kept = {n for n, keep in names.items() if keep} | {f".t.{writer_tag()}-abcdef.tmp", "outside"}
    assert leftovers(tmp_path, "t") == sorted(kept)
    assert (tmp_path / "outside" / "keep").read_text() == "keep"


def test_a_fresh_folder_beside_the_target(tmp_path, umask022):
    target = tmp_path / "out.csv"
    made = p.fresh_dir(str(target))
    name = os.path.basename(made)
    assert os.path.dirname(made) == str(tmp_path) and os.path.isdir(made) and mode(made) == 0o700
    assert re.fullmatch(rf"\.out\.csv\.{re.escape(writer_tag())}-[0-9a-f]{{12}}\.tmp", name)
    # what a killed writer's folder looks like, and a file of another dead writer
    dead = made.replace(f"-{os.getpid()}-", f"-{NO_PROCESS}-")
    os.rename(made, dead)
    (tmp_path / os.path.basename(dead) / "part-0").write_text("rows")
    (tmp_path / f".out.csv.{writer_tag(NO_PROCESS)}-0a1b2c3d4e5f.tmp").write_text("rows")
    again = p.fresh_dir(str(target))
    assert leftovers(tmp_path) == [os.path.basename(again)]
    os.rmdir(again)


def test_a_fresh_folder_beside_a_target_in_no_folder_names_that_folder(tmp_path):
    with pytest.raises(FileNotFoundError) as e:
        p.fresh_dir(str(tmp_path / "no" / "out.csv"))
    assert str(e.value) == f"[Errno 2] No such folder to write out.csv into: '{tmp_path / 'no'}'"
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("write", [lambda t: p.fresh_write(t, _by_path), lambda t: p.write_private(t, b"new")])
def test_left_overs_of_a_target_with_a_long_name_are_found(tmp_path, write):
    name = "é" * 127
    first = tmp_path / name
    write(str(first))
    (tmp_path / name).unlink()
    # what a killed writer would have left: our own name, with a dead pid
    tmp = write_and_keep(str(first))
    dead = tmp.replace(f"-{os.getpid()}-", f"-{NO_PROCESS}-")
    os.rename(tmp, dead)
    write(str(first))
    assert leftovers(tmp_path, name) == []


def write_and_keep(target):
    """The temporary path of a write that is left running (its guard never commits)."""
    kept = []

    def writer(path):
        kept.append(path)
        os.link(path, path + ".hold")
        raise HostError("stop")
    with pytest.raises(HostError):
        p.fresh_write(target, writer)
    os.rename(kept[0] + ".hold", kept[0])
    return kept[0]


def test_a_live_write_of_another_process_or_thread_is_never_touched(tmp_path):
    target = tmp_path / "t"
    go, started = threading.Event(), threading.Event()
    seen = []

    def slow(path):
        seen.append(path)
        started.set()
        assert go.wait(10)
        _by_path(path)

    th = threading.Thread(target=lambda: p.fresh_write(str(target), slow))
    th.start()
    # another process of this host, alive while its temporary file stands
    child = subprocess.Popen([sys.executable, "-c", "import sys; sys.stdin.read()"], stdin=subprocess.PIPE)
    try:
        theirs = tmp_path / f".t.{writer_tag(child.pid)}-0a1b2c3d4e5f.tmp"
        theirs.write_text("running")
        assert started.wait(10)
        p.write_private(str(target), b"mine")
        assert target.read_bytes() == b"mine" and os.path.exists(seen[0]) and theirs.exists()
        go.set()
        th.join(10)
        assert target.read_text() == "new"
    finally:
        go.set()
        child.stdin.close()
        child.wait(10)
    # its writer gone, the next write removes it
    p.write_private(str(target), b"last")
    assert leftovers(tmp_path, "t") == []


# ---- read_file ----

def test_read_file(tmp_path):
    f = tmp_path / "r"
    f.write_bytes(b"a\r\nb\xc3\xa9")
    assert p.read_file(str(f)) == b"a\r\nb\xc3\xa9"
    assert p.read_file(str(f), "r", "utf-8") == "a\nbé"
    with pytest.raises(UnicodeDecodeError):
        p.read_file(str(f), "r", "ascii")
    with pytest.raises(FileNotFoundError):
        p.read_file(str(tmp_path / "none"))
    assert p.read_file_if_exists(str(tmp_path / "none")) is None
    os.symlink(tmp_path / "gone", tmp_path / "dangling")
    assert p.read_file_if_exists(str(tmp_path / "dangling"), "r", "utf-8") is None
    with pytest.raises(IsADirectoryError):
        p.read_file_if_exists(str(tmp_path))


class _File:
    """A file whose read and close do what the test says."""

    def __init__(self, read_exc=None, close_exc=None):
        self.read_exc, self.close_exc, self.closed = read_exc, close_exc, 0

    def read(self):
        if self.read_exc:
            raise self.read_exc
        return "text"

    def close(self):
        self.closed += 1
        if self.close_exc:
            raise self.close_exc


@pytest.mark.parametrize("read_exc,close_exc,raised", [
    (ValueError("read"), None, ValueError),
    (ValueError("read"), OSError("close"), ValueError),        # the read's error is the one to see
    (ValueError("read"), KeyboardInterrupt(), KeyboardInterrupt),
    (KeyboardInterrupt(), OSError("close"), KeyboardInterrupt),
    (None, OSError("close"), OSError),                          # a good read whose close fails
])
@pytest.mark.parametrize("reader", [p.read_file, p.read_file_if_exists])
def test_read_closes_on_every_path(monkeypatch, reader, read_exc, close_exc, raised):
    f = _File(read_exc, close_exc)
    monkeypatch.setattr(builtins, "open", this_thread_only(builtins.open, lambda *a, **k: f))
    with pytest.raises(raised):
        reader("any", "r", "utf-8")
    assert f.closed == 1


# ---- private folders ----

def test_make_private_dir(tmp_path, umask022):
    deep = tmp_path / "a" / "b" / "c"
    p.make_private_dir(str(deep) + os.sep)
    assert [mode(d) for d in (tmp_path / "a", tmp_path / "a" / "b", deep)] == [0o700] * 3
    open_one = tmp_path / "open"
    open_one.mkdir(mode=0o755)
    p.make_private_dir(str(open_one))  # made by the user: left as it is
    assert mode(open_one) == 0o755
    (tmp_path / "file").write_text("")
    with pytest.raises(FileExistsError):
        p.make_private_dir(str(tmp_path / "file"))
    with pytest.raises((FileExistsError, NotADirectoryError)):
        p.make_private_dir(str(tmp_path / "file" / "sub"))


def test_make_dir_keeps_a_folder_made_first(tmp_path, umask022):
    p.make_dir(str(tmp_path / "new"))
    assert mode(tmp_path / "new") == 0o755
    p.make_dir(str(tmp_path / "new"))  # made meanwhile by another process: kept
    (tmp_path / "file").write_text("")
    os.symlink(tmp_path / "gone", tmp_path / "dangling")
    for taken in ("file", "dangling"):
        with pytest.raises(FileExistsError):
            p.make_dir(str(tmp_path / taken))
    with pytest.raises(FileNotFoundError):  # the last level only
        p.make_dir(str(tmp_path / "a" / "b"))


@pytest.mark.parametrize("before,after", [(0o755, 0o700), (0o750, 0o700), (0o701, 0o700), (0o700, 0o700),
                                          (0o500, 0o500)])
def test_private_dir_tightens_an_open_folder(tmp_path, before, after):
    d = tmp_path / "d"
    d.mkdir()
    os.chmod(d, before)
    p.private_dir(str(d))
    assert mode(d) == after
    os.chmod(d, 0o700)
    p.private_dir(str(tmp_path / "new" / "one"))
    assert mode(tmp_path / "new") == 0o700 and mode(tmp_path / "new" / "one") == 0o700


# ---- a lock between processes ----

def _free(path):
    """Whether another holder could take the lock now (a lock of its own open file)."""
    import fcntl

    fd = os.open(path, os.O_RDWR)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except BlockingIOError:
        return False
    finally:
        os.close(fd)


def test_file_lock_is_held_until_released(tmp_path, umask022):
    lock = tmp_path / "x.lock"
    assert p.hold_lock(str(lock), 5.0, "x", lambda: _free(lock)) is False
    assert _free(lock) and mode(lock) == 0o600

    def fails():
        raise KeyError("inside")

    with pytest.raises(KeyError, match="inside"):
        p.hold_lock(str(lock), 5.0, "x", fails)
    assert _free(lock)  # given up with its descriptor


def test_file_lock_waits_for_another_holder_within_its_bound(tmp_path):
    import fcntl
    import threading

    lock = tmp_path / "x.lock"
    lock.touch()
    fd = os.open(lock, os.O_RDWR)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX)
        with pytest.raises(TimeoutError, match="^Timed out after 0.2 seconds waiting for another process doing x$"):
            p.hold_lock(str(lock), 0.2, "doing x", lambda: None)
        timer = threading.Timer(0.2, fcntl.flock, (fd, fcntl.LOCK_UN))
        timer.start()
        try:
            assert p.hold_lock(str(lock), 30.0, "doing x", lambda: "mine") == "mine"
        finally:
            timer.cancel()
            timer.join(10)
    finally:
        os.close(fd)


def test_file_lock_never_opens_through_a_link(tmp_path):
    (tmp_path / "elsewhere").touch()
    os.symlink(tmp_path / "elsewhere", tmp_path / "x.lock")
    with pytest.raises(OSError):
        p.hold_lock(str(tmp_path / "x.lock"), 1.0, "x", lambda: None)


# ---- a source folder and its cut ----

@pytest.mark.parametrize("source,cut,want", [
    ("/data/in", "/data/in/", "/data/in/"),           # the one form whose folder misses its files' separator
    ("/data/in/", "/data/in/", "/data/in/"),
    ("/data/in", "/data/in", "/data/in"),
    ("/data/in/", "/data/in", "/data/in/"),
    ("C:\\d\\in", "C:\\d\\in\\", "C:\\d\\in\\"),
    ("/data/in", "in/", "/data/in/"),                 # a cut ending the folder's path
    ("/data/in", "/data/", "/data/in"),               # the parent: already in the path
    ("/data/inx", "/data/in/", "/data/inx"),          # another folder
    ("/data", "/data/in/", "/data"),
    ("/data/in", "", "/data/in"),
    ("/data/in", None, "/data/in"),
    ("/data/in", b"/data/in/", "/data/in"),
    (None, "/data/in/", None),
    ("é/ü", "é/ü/", "é/ü/"),
])
def test_folder_as_cut(source, cut, want):
    assert p.folder_as_cut(source, cut) == want


# ---- node addresses and account names ----

GOOD_ADDRESSES = ["node.example", "ec2-3-1-2-4.eu-west-1.compute.amazonaws.com", "localhost", "h.", "x",
                  "10.0.0.1", "::1", "2001:db8::7", "fe80::1%eth0", "a" * 63 + ".b"]
BAD_ADDRESSES = ["-oProxyCommand=touch x", "h;touch x", "$(touch x)h", "`id`", "a b", "", "a..b", "-h", "h-",
                 "a" * 64, "a\nb", "ubuntu@h", "h\x00", "fe80::1%$(touch x)", "fe80::1%", "%h", "h/x",
                 ".".join(["a" * 60] * 5), "1.2.3.4 "]


@pytest.mark.parametrize("address", GOOD_ADDRESSES)
def test_node_address_accepted(address):
    assert p.check_node_address(address) is None


@pytest.mark.parametrize("address", BAD_ADDRESSES)
def test_node_address_refused(address):
    with pytest.raises(ValueError) as ei:
        p.check_node_address(address)
    assert str(ei.value) == f"Invalid node address {address!r}: expected a host name or an IP address"


@pytest.mark.parametrize("user,ok", [
    ("ubuntu", True), ("ec2-user", True), ("a.b", True), ("_svc", True), ("u" * 32, True),
    ("", False), ("-oProxyCommand=x", False), ("a b", False), ("root;id", False), ("$(id)", False),
    ("u" * 33, False), (".x", False), ("a@b", False), ("é", False),
])
def test_account_name(user, ok):
    if ok:
        p.check_account_name(user)
        return
    with pytest.raises(ValueError) as ei:
        p.check_account_name(user)
    assert str(ei.value) == f"Invalid user name {user!r}: expected a plain account name"
