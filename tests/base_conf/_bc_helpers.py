"""Shared fixtures of the base_conf tests: a private home folder per test, a
capture of the package log, and user/default settings files made to order."""
import configparser
import logging
import os
import shutil

import pytest

import moravelcore.base_conf as bc

SHIPPED = os.path.join(os.path.dirname(bc.__file__), "base.conf")


class Records(logging.Handler):
    """Every record of the package loggers, formatted as the file shows it."""

    def __init__(self):
        super().__init__(logging.DEBUG)
        self.records = []

    def emit(self, record):
        self.records.append(record)

    def messages(self, level=None):
        return [r.getMessage() for r in self.records if level is None or r.levelname == level]

    def text(self):
        out = []
        for r in self.records:
            out.append(r.getMessage())
            if r.exc_info:
                out.append(logging.Formatter().formatException(r.exc_info))
        return "\n".join(out)

    def clear(self):
        self.records.clear()


@pytest.fixture
def home(tmp_path, monkeypatch):
    h = tmp_path / "home"
    h.mkdir()
    monkeypatch.setenv("HOME", str(h))
    monkeypatch.setenv("USERPROFILE", str(h))
    return h


@pytest.fixture
def logs():
    rec = Records()
    loggers = [logging.getLogger(n) for n in ("moravel", "moravelAudit")]
    for lg in loggers:
        lg.addHandler(rec)
    yield rec
    for lg in loggers:
        lg.removeHandler(rec)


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


def file_text(home):
    with open(user_path(home), encoding="utf-8") as f:
        return f.read()


def file_conf(home):
    cp = configparser.ConfigParser(interpolation=None)
    cp.read(user_path(home), encoding="utf-8")
    return cp


def conf_with_default(tmp_path, default_text):
    """A settings object whose shipped default is `default_text`."""
    d = tmp_path / "shipped"
    d.mkdir(exist_ok=True)
    (d / "base.conf").write_text(default_text, encoding="utf-8")

    class TestConf(bc.BaseConf):
        def get_default_config_dir(self):
            return str(d)

    return TestConf()


def shipped_text():
    with open(SHIPPED, encoding="utf-8") as f:
        return f.read()


def shipped_without(section, key):
    cp = configparser.ConfigParser(interpolation=None)
    cp.read(SHIPPED, encoding="utf-8")
    cp.remove_option(section, key)
    import io

    buf = io.StringIO()
    cp.write(buf)
    return buf.getvalue()


@pytest.fixture
def make_conf(home):
    """make_conf(edits) -> a new BaseConf over a user file with the edits."""

    def make(edits=None, **kw):
        write_user_conf(home, edits, **kw)
        return bc.BaseConf()

    return make


__all__ = ["bc", "SHIPPED", "home", "logs", "make_conf", "user_path", "write_user_conf", "file_text",
           "file_conf", "conf_with_default", "shipped_text", "shipped_without"]
