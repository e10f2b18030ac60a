"""Fixtures of the transfer handler tests: settings made to order, the test Worker Node serving the file and
S3 requests, moto's server, a client of worker 1, and every record of the process."""
import pytest

import moravelcore.base_conf as bc
from tests.support.home import write_user_conf
from tests.support.log_stream import all_records as all_logs  # noqa: F401
from tests.support.moto_server import moto_server, s3_endpoint  # noqa: F401
from tests.support.node_files import files_node as node  # noqa: F401
from tests.support.node_fixtures import client_fixture, node_tls  # noqa: F401

client = client_fixture(worker_id=1, timeout=30)


@pytest.fixture
def make_settings(tmp_path, monkeypatch):
    """make_settings(cloud={"upload_chunk_mb": "10"}, network={...}) -> a BaseConf over a user file with
    those settings, installed as the process-wide settings object for the test."""

    def make(**sections):
        home = tmp_path / "settings-home"
        write_user_conf(home, sections)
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
