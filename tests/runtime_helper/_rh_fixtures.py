"""Shared fixtures of the runtime_helper tests: a private home with its own
settings object, a helper bound to it, and the fake container engine on PATH."""
import logging
import os

import pytest

import moravelcore.base_conf as bc
from moravelcore.runtime_helper import RuntimeHelper
from tests.support.fake_engine import FakeEngine

IMAGE = RuntimeHelper.MVL_CONTAINER_IMAGE_NAME


@pytest.fixture
def home(tmp_path, monkeypatch):
    h = tmp_path / "home"
    h.mkdir()
    monkeypatch.setenv("HOME", str(h))
    monkeypatch.setenv("USERPROFILE", str(h))
    return h


@pytest.fixture
def conf(home):
    """Settings of the private home (the process-wide object stays untouched)."""
    return bc.BaseConf()


@pytest.fixture
def helper(conf):
    h = RuntimeHelper()
    h.base_conf = conf
    return h


@pytest.fixture
def engine(tmp_path, monkeypatch, conf):
    eng = FakeEngine(tmp_path / "engine")
    monkeypatch.setenv("PATH", eng.dir + os.pathsep + os.environ["PATH"])
    conf.cnt_eng = "docker"
    return eng


def messages(records, level=None):
    return [r.getMessage() for r in records if level is None or r.levelname == level]


def log_text(records):
    """Messages and attached traces, as the log file would show them."""
    out = []
    for r in records:
        out.append(r.getMessage())
        if r.exc_info:
            out.append(logging.Formatter().formatException(r.exc_info))
    return "\n".join(out)
