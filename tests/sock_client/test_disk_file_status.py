"""DiskFile.get_file_status: the local listing the transfers compare against."""
import os

from moravelcore.disk_file import DiskFile


def tree(root):
    (root / "sub" / "deep").mkdir(parents=True)
    for rel, data in [("b.txt", b"bb"), ("a.txt", b"a"), ("sub/c", b"ccc"), ("sub/deep/d", b"")]:
        (root / rel).write_bytes(data)
    os.utime(root / "a.txt", ns=(1_000_250_000_000, 1_000_250_000_000))


def listing(path, recursive=False):
    return [(s.file_path, s.file_size, s.file_epoch) for s in DiskFile.get_file_status(path, recursive=recursive)]


def test_folder_and_file(tmp_path):
    tree(tmp_path)
    root = str(tmp_path)
    assert [p for p, _, _ in listing(root)] == [root + "/a.txt", root + "/b.txt"]
    assert listing(root + "/", True) == [(root + "/a.txt", 1, 1000.25), (root + "/b.txt", 2, os.stat(root + "/b.txt").st_mtime),
                                         (root + "/sub/c", 3, os.stat(root + "/sub/c").st_mtime),
                                         (root + "/sub/deep/d", 0, os.stat(root + "/sub/deep/d").st_mtime)]
    assert listing(root + "/a.txt") == [(root + "/a.txt", 1, 1000.25)]
    assert listing(root + "/missing", True) == []


def test_home_spelling_is_kept(tmp_path, monkeypatch):
    monkeypatch.setenv("HOME", str(tmp_path))
    tree(tmp_path)
    assert [p for p, _, _ in listing("~/sub", True)] == ["~/sub/c", "~/sub/deep/d"]


def test_links_to_folders_are_not_followed(tmp_path):
    tree(tmp_path / "real")
    (tmp_path / "top").mkdir()
    os.symlink(tmp_path / "real", tmp_path / "top" / "link")
    os.symlink(tmp_path / "nowhere", tmp_path / "top" / "dangling")
    assert listing(str(tmp_path / "top"), True) == []
