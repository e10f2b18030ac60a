"""Fixtures of the runtime_helper tests: a private home with its own settings object (tests/support/home.py),
a helper bound to it, and the fake container engine on PATH."""
import os

import pytest

from moravelcore.runtime_helper import RuntimeHelper
from tests.support.fake_engine import FakeEngine
from tests.support.home import conf, home  # noqa: F401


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
