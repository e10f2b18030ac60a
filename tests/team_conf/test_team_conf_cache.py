"""The local cache of the organisation configuration: paths, the writer, the reader, its hash and clean-up."""
import hashlib
import os
import stat
from pathlib import Path

import pytest

from moravelcore.setup_def import ConfType, MVLEnvironment
from moravelcore.team_conf import TeamConfReader, TeamConfReaderWriter, TeamConfWriter

DEV, PROD = MVLEnvironment.DEV, MVLEnvironment.PROD
APP, CORE, NODE = ConfType.APP, ConfType.CORE, ConfType.NODE
INDEX = "[dev]\napp_conf_1 = s3://b/a\n"


def sha(text):
    return hashlib.sha256(text.encode("utf-8")).hexdigest()


@pytest.fixture
def root(tmp_path):
    return str(tmp_path / "cfg")


def put(path, text, newline=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline=newline) as f:
        f.write(text)


def env_dir(root, env="dev"):
    return os.path.join(root, "team_conf_files", env)


def test_paths_and_when_folders_are_made(tmp_path, root):
    os.makedirs(root)
    rw = TeamConfReaderWriter(DEV, root)
    assert rw._team_config_path == os.path.join(root, "team.conf")
    assert rw._get_config_directory_full_path() == env_dir(root)
    assert not os.path.exists(os.path.join(root, "team_conf_files"))
    assert rw._get_config_path(APP, 1) == os.path.join(env_dir(root), "app_1.conf")
    assert os.path.isdir(env_dir(root))
    assert rw._get_config_path(NODE, 10) == os.path.join(env_dir(root), "node_10.conf")
    other = TeamConfReaderWriter(PROD, root)
    assert other._team_config_path == rw._team_config_path
    assert other._get_config_path(CORE, 2) == os.path.join(env_dir(root, "prod"), "core_2.conf")
    # A plain file where the folder belongs is left alone.
    blocked = str(tmp_path / "blocked")
    put(os.path.join(blocked, "team_conf_files", "dev"), "not a folder")
    assert TeamConfReaderWriter(DEV, blocked)._get_config_path(APP, 1).endswith(os.path.join("dev", "app_1.conf"))


def test_writer_replaces_whole_files_privately(root):
    os.makedirs(root)
    w = TeamConfWriter(DEV, root)
    put(w._team_config_path, "x" * 10000)
    w.write_team_config("[dev]\n")
    assert Path(w._team_config_path).read_text(encoding="utf-8") == "[dev]\n"
    w.write(APP, [])
    assert not os.path.exists(os.path.join(root, "team_conf_files"))
    w.write(APP, ["one", "twó", "three"])
    names = sorted(os.listdir(env_dir(root)))
    assert names == ["app_1.conf", "app_2.conf", "app_3.conf"]
    for n, text in zip(names, ["one", "twó", "three"]):
        p = os.path.join(env_dir(root), n)
        assert Path(p).read_text(encoding="utf-8") == text
        assert stat.S_IMODE(os.stat(p).st_mode) == 0o600
    assert stat.S_IMODE(os.stat(w._team_config_path).st_mode) == 0o600


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


def test_cache_folders_are_the_users_alone(root):
    old = os.umask(0o022)
    try:
        os.makedirs(root, mode=0o755)
        TeamConfReaderWriter(DEV, root)._get_config_path(APP, 1)  # made owner-only
        assert mode(os.path.join(root, "team_conf_files")) == 0o700 and mode(env_dir(root)) == 0o700
        assert mode(root) == 0o755  # asking for paths closes nothing
        for d in (root, os.path.join(root, "team_conf_files"), env_dir(root)):
            os.chmod(d, 0o755)
        w = TeamConfWriter(DEV, root)
        w.write(APP, ["a"])  # the organisation's texts go in: their folders are closed
        assert mode(os.path.join(root, "team_conf_files")) == 0o700 and mode(env_dir(root)) == 0o700
        assert mode(root) == 0o755
        w.write_team_config("[dev]\n")  # the index lies in the per-user folder itself
        assert mode(root) == 0o700
    finally:
        os.umask(old)


def test_writer_keeps_exactly_the_new_texts_of_a_kind(root):
    os.makedirs(root)
    w = TeamConfWriter(DEV, root)
    w.write(APP, ["a", "b", "c"])
    w.write(NODE, ["n"])
    put(os.path.join(env_dir(root), "app_7.conf"), "stray beyond a gap")
    put(os.path.join(env_dir(root), "app_notes.conf"), "not numbered")
    w.write(APP, ["A"])
    assert sorted(os.listdir(env_dir(root))) == ["app_1.conf", "app_notes.conf", "node_1.conf"]
    w.write(NODE, [])
    assert sorted(os.listdir(env_dir(root))) == ["app_1.conf", "app_notes.conf"]


def test_failed_write_leaves_the_old_file(root):
    os.makedirs(root)
    w = TeamConfWriter(DEV, root)
    w.write_team_config("old")
    with pytest.raises(UnicodeEncodeError):
        w.write_team_config("new \ud800 text")  # a lone surrogate cannot be written as UTF-8
    assert Path(w._team_config_path).read_text(encoding="utf-8") == "old"
    assert os.listdir(root) == ["team.conf"]
    with pytest.raises(TypeError):
        w.write(APP, ["ok", 5])
    assert os.listdir(env_dir(root)) == ["app_1.conf"]  # written before the failure, no temporary left
    with pytest.raises(TypeError, match="Argument 'team_config_text' has incorrect type"):
        w.write_team_config(5)


def test_new_reader_and_missing_index(root):
    r = TeamConfReader(DEV, root)
    assert (r.team_config, r._ready, r._config_dict) == (None, False, {})
    for k in (APP, CORE, NODE):
        assert r.get_config_text_list(k) is None
    r.read_all()
    assert r._ready and r.team_config is None and r._config_dict == {}
    assert not os.path.exists(root)  # nothing made without an index
    assert r.generate_hash(1700000000) == sha("1700000000.0")
    os.makedirs(root)
    put(os.path.join(root, "team.conf"), "")
    r2 = TeamConfReader(DEV, root)
    r2.read_all()
    assert r2.team_config is None and r2.generate_hash(2.5) == sha("2.5")


@pytest.mark.parametrize("stamp, text", [(1700000000.25, "1700000000.25"), (1e16, "1e+16"), (0.0001, "0.0001"),
                                         (0.00001, "1e-05"), (-3.0, "-3.0")])
def test_hash_time_stamp_text(root, stamp, text):
    assert TeamConfReader(DEV, root).generate_hash(stamp) == sha(text)


def test_reader_reads_numbered_files_in_kind_order(root):
    put(os.path.join(root, "team.conf"), INDEX)
    d = env_dir(root)
    put(os.path.join(d, "node_1.conf"), "N1")
    put(os.path.join(d, "app_1.conf"), "")
    put(os.path.join(d, "app_2.conf"), "A2\r\nline", newline="")
    put(os.path.join(d, "app_4.conf"), "never read")
    r = TeamConfReader(DEV, root)
    r.read_all()
    assert r.team_config.team_conf_text == INDEX
    assert r.get_config_text_list(APP) == ["", "A2\nline"]
    assert r.get_config_text_list(CORE) is None
    assert r.get_config_text_list(NODE) == ["N1"]
    assert list(r._config_dict) == ["app", "node"]
    assert r.generate_hash(5) == sha("5.0" + INDEX + "" + "A2\nline" + "N1")
    # The same reader hashes what it read, whatever changes on disk; a new reader sees the change.
    put(os.path.join(d, "node_1.conf"), "changed")
    assert r.generate_hash(5) == sha("5.0" + INDEX + "A2\nline" + "N1")
    r2 = TeamConfReader(DEV, root)
    assert r2.generate_hash(5) == sha("5.0" + INDEX + "A2\nline" + "changed")


def test_index_without_files_creates_the_empty_folder(root):
    put(os.path.join(root, "team.conf"), INDEX)
    r = TeamConfReader(DEV, root)
    r.read_all()
    assert os.listdir(env_dir(root)) == [] and r._config_dict == {}
    assert r.generate_hash(1) == sha("1.0" + INDEX)


def test_second_read_keeps_places_and_drops_emptied_kinds(root):
    put(os.path.join(root, "team.conf"), INDEX)
    d = env_dir(root)
    put(os.path.join(d, "core_1.conf"), "C1")
    put(os.path.join(d, "node_1.conf"), "N1")
    r = TeamConfReader(DEV, root)
    r.read_all()
    put(os.path.join(d, "app_1.conf"), "A1")
    put(os.path.join(d, "core_1.conf"), "C1b")
    os.remove(os.path.join(d, "node_1.conf"))
    r.read_all()
    assert list(r._config_dict.items()) == [("core", ["C1b"]), ("app", ["A1"])]
    assert r.get_config_text_list(NODE) is None


def test_unreadable_files_raise_and_keep_state(root):
    put(os.path.join(root, "team.conf"), INDEX)
    d = env_dir(root)
    put(os.path.join(d, "app_1.conf"), "A1")
    r = TeamConfReader(DEV, root)
    r.read_all()
    with open(os.path.join(d, "app_1.conf"), "wb") as f:
        f.write(b"\xff\xfe bad")
    with pytest.raises(UnicodeDecodeError):
        TeamConfReader(DEV, root).read_all()
    put(os.path.join(root, "team.conf"), "not an index")
    with pytest.raises(Exception) as e:
        r.read_team_config()
    assert type(e.value).__name__ == "MissingSectionHeaderError"
    assert r.team_config.team_conf_text == INDEX


def test_clean_up_removes_this_environment_only(root):
    put(os.path.join(root, "team.conf"), INDEX)
    put(os.path.join(env_dir(root), "app_1.conf"), "A1")
    put(os.path.join(env_dir(root), "stray.txt"), "stray")
    put(os.path.join(env_dir(root, "prod"), "app_1.conf"), "P1")
    r = TeamConfReader(DEV, root)
    r.read_all()
    r.clean_up()
    assert (r.team_config, r._ready, r._config_dict) == (None, False, {})
    assert not os.path.exists(os.path.join(root, "team.conf")) and not os.path.exists(env_dir(root))
    assert os.listdir(env_dir(root, "prod")) == ["app_1.conf"]
    assert r.get_config_text_list(APP) is None and r.generate_hash(3) == sha("3.0")
    r.clean_up()  # nothing left: nothing happens


@pytest.mark.parametrize("bad", ["1700000000", None])
def test_hash_needs_a_number(root, bad):
    with pytest.raises(TypeError):
        TeamConfReader(DEV, root).generate_hash(bad)
