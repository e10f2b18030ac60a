"""The per-user Worker Node settings text: built without touching the disk, read
at each call, "" while the file is missing."""
import os

import pytest

from moravelcore.member_node_conf import MemberNodeConf
from tests.support.fresh import run_fresh


def test_import_touches_no_disk(tmp_path):
    home = tmp_path / "home"
    home.mkdir()
    code = ("import moravelcore.member_node_conf as m, os; "
            "assert type(m.member_node_conf_glbl) is m.MemberNodeConf; "
            "assert m.member_node_conf_glbl.conf_path is None; "
            "print(sorted(os.listdir(os.environ['HOME'])))")
    # Only the module itself is loaded: no settings module, so nothing creates the per-user folder.
    r = run_fresh(code + "; import sys; print('moravelcore.base_conf' in sys.modules)", home=str(home))
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == ["[]", "False"]


def test_text_read_at_each_call(tmp_path, monkeypatch):
    home = tmp_path / "home"
    monkeypatch.setenv("HOME", str(home))
    monkeypatch.setenv("USERPROFILE", str(home))
    conf = MemberNodeConf()
    assert conf.get_conf_text() == ""  # no file yet
    (home / ".moravel").mkdir(parents=True, exist_ok=True)
    path = home / ".moravel" / "member_node.conf"
    path.write_text("[node]\nname = Zoë\n", encoding="utf-8")
    assert conf.get_conf_text() == "[node]\nname = Zoë\n"
    path.write_text("[node]\nname = other\n", encoding="utf-8")
    assert conf.get_conf_text() == "[node]\nname = other\n"
    path.unlink()
    assert conf.get_conf_text() == ""


def test_given_path_and_read_errors(tmp_path):
    p = tmp_path / "mine.conf"
    conf = MemberNodeConf(str(p))
    assert conf.conf_path == str(p) and conf.get_conf_text() == ""
    p.write_bytes("a = ü".encode("utf-8"))
    assert MemberNodeConf(conf_path=str(p)).get_conf_text() == "a = ü"
    p.write_bytes(b"\xff\xfe not utf-8")
    with pytest.raises(UnicodeDecodeError):
        conf.get_conf_text()
    os.remove(p)
    os.mkdir(p)  # a folder where the file should be: not a missing file
    with pytest.raises(IsADirectoryError):
        conf.get_conf_text()


@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit])
def test_interrupts_and_exits_reach_the_caller(exc):
    # Only a missing file reads as "": a path that is interrupted on the way is not one.
    class Path:
        def __fspath__(self):
            raise exc()

    with pytest.raises(exc):
        MemberNodeConf(Path()).get_conf_text()
