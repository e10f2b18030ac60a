"""A home folder of the test's own (HOME and USERPROFILE point at it) and the settings read from it.

`home`: tmp_path/home; `home_fixture(name, siblings)` makes the same fixture for another folder name;
`conf`: a BaseConf of that home; `make_conf(edits)`: a new BaseConf over a user file with the edits
(`write_user_conf`), the process-wide settings object left untouched."""
import configparser
import os

import pytest

import moravelcore.base_conf as bc

SHIPPED = os.path.join(os.path.dirname(bc.__file__), "base.conf")


def home_fixture(name="home", siblings=()):
    """A fixture: the folder tmp_path/<name>, made and set as HOME and USERPROFILE for the test, with empty
    folders of the `siblings` names beside it."""

    @pytest.fixture
    def home(tmp_path, monkeypatch):
        h = tmp_path / name
        h.mkdir()
        for s in siblings:
            (tmp_path / s).mkdir()
        monkeypatch.setenv("HOME", str(h))
        monkeypatch.setenv("USERPROFILE", str(h))
        return h

    return home


home = home_fixture()


@pytest.fixture
def conf(home):
    """Settings of the private home (the process-wide object stays untouched)."""
    return bc.BaseConf()


def user_path(home):
    return os.path.join(str(home), ".moravel", "base.conf")


def write_user_conf(home, edits=None, drop_sections=(), text=None):
    """The user's base.conf: the shipped file with edits ({section: {key:
    value, or None to remove}}), or `text` as given."""
    folder = os.path.join(str(home), ".moravel")
    os.makedirs(folder, exist_ok=True)
    path = user_path(home)
    if text is not None:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path
    cp = configparser.ConfigParser(interpolation=None)
    cp.read(SHIPPED, encoding="utf-8")
    for s in drop_sections:
        cp.remove_section(s)
    for section, keys in (edits or {}).items():
        if not cp.has_section(section):
            cp.add_section(section)
        for k, v in keys.items():
            if v is None:
                cp.remove_option(section, k)
            else:
                cp.set(section, k, v)
    with open(path, "w", encoding="utf-8") as f:
        cp.write(f)
    return path


@pytest.fixture
def make_conf(home):
    """make_conf(edits) -> a new BaseConf over a user file with the edits."""

    def make(edits=None, **kw):
        write_user_conf(home, edits, **kw)
        return bc.BaseConf()

    return make
