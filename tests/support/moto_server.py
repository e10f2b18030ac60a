"""moto as a real HTTP server on 127.0.0.1 (ThreadedMotoServer), so that every
boto3 client of a test (the App's and the test Worker Node's) shares the same
buckets over real HTTP. Clients find it through AWS_ENDPOINT_URL_S3.

    with MotoServer() as server:
        ... server.url ...; server.reset()
"""
import urllib.request

import pytest

WAIT = 30  # seconds


class MotoServer:
    def __init__(self):
        from moto.server import ThreadedMotoServer

        self._server = ThreadedMotoServer(ip_address="127.0.0.1", port=0, verbose=False)
        self._server.start()
        host, self.port = self._server.get_host_and_port()
        self.url = f"http://127.0.0.1:{self.port}"

    def reset(self):
        """Every bucket and object gone (moto's own reset call)."""
        req = urllib.request.Request(self.url + "/moto-api/reset", method="POST")
        with urllib.request.urlopen(req, timeout=WAIT):
            pass

    def close(self):
        self._server.stop()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


@pytest.fixture(scope="session")
def moto_server():
    with MotoServer() as server:
        yield server


@pytest.fixture
def s3_endpoint(moto_server, monkeypatch):
    """The server's URL, set as AWS_ENDPOINT_URL_S3 for the test; empty afterwards."""
    monkeypatch.setenv("AWS_ENDPOINT_URL_S3", moto_server.url)
    yield moto_server.url
    moto_server.reset()
