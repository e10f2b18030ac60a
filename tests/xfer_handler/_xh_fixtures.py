"""Shared pieces of the transfer handler tests: settings made to order, status
records, S3 connection settings with a sentinel secret."""
import configparser
import os

import pytest

import moravelcore.base_conf as bc
import moravelcore.req_base as rb
import moravelcore.req_def as rd
import moravelcore.xfer_handler as xh
from tests.support.moto_server import moto_server, s3_endpoint  # noqa: F401
from tests.support.node_files import files_node as node  # noqa: F401
from tests.support.node_fixtures import client_fixture, node_tls  # noqa: F401

SECRET = "SENTINEL-S3-SECRET-7f3a"
SHIPPED = os.path.join(os.path.dirname(bc.__file__), "base.conf")


def fs(path, size=10, epoch=1700000000.25):
    return rd.FileStatus(file_path=path, file_size=size, file_epoch=epoch)


def s3conf(bucket="src-bucket", region="us-east-1", key_id="AKIATESTSOURCE", secret=SECRET):
    return rb.S3ConnConf(aws_region=region, aws_access_key_id=key_id, aws_secret_access_key=secret, s3_bucket=bucket)


@pytest.fixture
def make_settings(tmp_path, monkeypatch):
    """make_settings(cloud={"upload_chunk_mb": "10"}, network={...}) -> a BaseConf over a user file with
    those settings, installed as the process-wide settings object for the test."""

    def make(**sections):
        home = tmp_path / "settings-home"
        folder = home / ".moravel"
        folder.mkdir(parents=True, exist_ok=True)
        cp = configparser.ConfigParser(interpolation=None)
        cp.read(SHIPPED, encoding="utf-8")
        for section, keys in sections.items():
            if not cp.has_section(section):
                cp.add_section(section)
            for k, v in keys.items():
                cp.set(section, k, v)
        with open(folder / "base.conf", "w", encoding="utf-8") as f:
            cp.write(f)
        monkeypatch.setenv("HOME", str(home))
        monkeypatch.setenv("USERPROFILE", str(home))
        conf = bc.BaseConf()
        monkeypatch.setattr(bc, "base_conf_glbl", conf)
        return conf

    return make


@pytest.fixture
def windows(monkeypatch):
    """The App machine reports Windows."""
    import moravelcore.util as util

    monkeypatch.setattr(util.OSHelper, "is_windows", staticmethod(lambda: True))


class Progress:
    """A progress callback that keeps every report; safe from several threads."""

    def __init__(self):
        import threading

        self.calls = []
        self.threads = set()
        self._lock = threading.Lock()

    def __call__(self, path, length):
        import threading

        with self._lock:
            self.calls.append((path, length))
            self.threads.add(threading.get_ident())

    def total(self, path):
        return sum(n for p, n in self.calls if p == path)


client = client_fixture(worker_id=1, timeout=30)


@pytest.fixture
def all_logs():
    """Every log record of the process (any logger, debug level included)."""
    import logging

    got = []

    class Keep(logging.Handler):
        def emit(self, record):
            got.append(record)

    root = logging.getLogger()
    h = Keep(logging.DEBUG)
    old = root.level
    root.addHandler(h)
    root.setLevel(logging.DEBUG)
    moravel = logging.getLogger("moravel")
    old_m = moravel.level
    moravel.setLevel(logging.DEBUG)
    moravel.addHandler(h)
    yield got
    root.removeHandler(h)
    moravel.removeHandler(h)
    root.setLevel(old)
    moravel.setLevel(old_m)


def log_text(records):
    import logging

    f = logging.Formatter()
    return "\n".join(f.format(r) for r in records)


def messages(records, level=None):
    return [r.getMessage() for r in records if level is None or r.levelname == level]


__all__ = ["xh", "rd", "rb", "bc", "SECRET", "fs", "s3conf", "make_settings", "windows", "Progress", "messages",
           "node_tls", "node", "client", "all_logs", "log_text", "moto_server", "s3_endpoint"]
