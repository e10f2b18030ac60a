"""The TLS package by real handshakes on 127.0.0.1."""
import os
import socket
import ssl
import stat
import threading

import pytest

from moravelcore.tls_cache_mgr import SSLSessionManager


def write(folder, name, text):
    p = folder / name
    p.write_text(text)
    return str(p)


def serve_once(tmp_path, pkg):
    """A TLS server with items 1-2 that requires a client certificate signed by item 3."""
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(write(tmp_path, "srv.crt", pkg[0]), write(tmp_path, "srv.key", pkg[1]))
    ctx.load_verify_locations(cafile=write(tmp_path, "app_ca.crt", pkg[2]))
    ctx.verify_mode = ssl.CERT_REQUIRED
    lsock = socket.create_server(("127.0.0.1", 0))
    lsock.settimeout(30)
    outcome = {}

    def run():
        try:
            conn, _ = lsock.accept()
            conn.settimeout(30)
            with ctx.wrap_socket(conn, server_side=True) as s:
                outcome["peer"] = s.getpeercert()
                s.sendall(b"ok")
        except (ssl.SSLError, OSError) as e:
            outcome["error"] = e
        finally:
            lsock.close()

    t = threading.Thread(target=run)
    t.start()
    return lsock.getsockname()[1], t, outcome


def connect(tmp_path, port, root_pem, user_pem):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    ctx.check_hostname = False
    ctx.load_verify_locations(cafile=write(tmp_path, "root.pem", root_pem))
    ctx.load_cert_chain(write(tmp_path, "user.pem", user_pem))
    with socket.create_connection(("127.0.0.1", port), timeout=30) as raw:
        with ctx.wrap_socket(raw) as s:
            return s.recv(2)


def test_package_handshakes(tmp_path):
    mgr = SSLSessionManager(cache_dir=str(tmp_path / "cache"))
    pkg = mgr.get_final_package()
    assert len(pkg) == 5 and all(isinstance(p, str) for p in pkg)
    assert "PRIVATE KEY" in pkg[1] and pkg[4].index("CERTIFICATE") < pkg[4].index("PRIVATE KEY")
    port, t, outcome = serve_once(tmp_path, pkg)
    assert connect(tmp_path, port, pkg[3], pkg[4]) == b"ok"
    t.join(30)
    assert dict(x[0] for x in outcome["peer"]["subject"])["commonName"] == "moravel-app-user"
    # another call: same App CA and user certificate, a new root; the old root does not trust the new node
    other = SSLSessionManager(cache_dir=str(tmp_path / "cache")).get_final_package()
    assert other[2] == pkg[2] and other[4] == pkg[4] and other[3] != pkg[3] and other[0] != pkg[0]
    port, t, outcome = serve_once(tmp_path, other)
    with pytest.raises(ssl.SSLError):
        connect(tmp_path, port, pkg[3], pkg[4])
    t.join(30)
    cache = tmp_path / "cache"
    assert stat.S_IMODE(os.stat(cache).st_mode) == 0o700
    for f in ("app_ca.key", "app_ca.crt", "app_user.pem", ".app_identity.lock"):
        assert stat.S_IMODE(os.stat(cache / f).st_mode) == 0o600


def test_an_open_cache_folder_is_closed(tmp_path):
    cache = tmp_path / "open"
    cache.mkdir(mode=0o755)
    os.chmod(cache, 0o755)
    SSLSessionManager(str(cache)).get_final_package()
    assert stat.S_IMODE(os.stat(cache).st_mode) == 0o700


def test_broken_cache_made_anew(tmp_path):
    cache = tmp_path / "c"
    first = SSLSessionManager(str(cache)).get_final_package()
    (cache / "app_ca.key").write_text("garbage")
    second = SSLSessionManager(str(cache)).get_final_package()
    assert second[2] != first[2] and second[4] != first[4]
    (cache / "app_user.pem").unlink()
    third = SSLSessionManager(str(cache)).get_final_package()
    assert third[2] != second[2]
    assert SSLSessionManager(str(cache)).get_final_package()[2] == third[2]


@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit, MemoryError])
def test_interrupted_cache_read_is_not_a_broken_cache(tmp_path, monkeypatch, exc):
    # A cache that fails to load is made anew; an interrupt, an exit or a memory error
    # while loading it reaches the caller and leaves the cache as it was.
    import cryptography.x509

    cache = tmp_path / "c"
    SSLSessionManager(str(cache)).get_final_package()
    before = {f: (cache / f).read_bytes() for f in ("app_ca.key", "app_ca.crt", "app_user.pem")}

    def load(data, *args, **kwargs):
        raise exc()

    monkeypatch.setattr(cryptography.x509, "load_pem_x509_certificate", load)
    with pytest.raises(exc):
        SSLSessionManager(str(cache)).get_final_package()
    assert {f: (cache / f).read_bytes() for f in before} == before


# The first launches of two scripts on a new home may ask for the App's
# identity at the same moment: one process makes it, the others take that one.
PACKAGE_SETUP = "import json\nfrom moravelcore.tls_cache_mgr import SSLSessionManager\nm = SSLSessionManager()"
PACKAGE_AT_ONCE = "print(json.dumps(m.get_final_package()))"


def test_first_packages_at_once_share_one_app_identity(tmp_path):
    import json

    from tests.support.fresh import run_fresh_at_once

    (tmp_path / "home").mkdir()
    results = run_fresh_at_once(PACKAGE_AT_ONCE, 12, tmp_path / "home", setup=PACKAGE_SETUP)
    for code, _, err in results:
        assert code == 0, err
    packages = [json.loads(out) for _, out, _ in results]
    assert len({(p[2], p[4]) for p in packages}) == 1
    cache = tmp_path / "home" / ".moravel" / "tls_cache"
    assert (cache / "app_ca.crt").read_text() == packages[0][2]
    assert (cache / "app_user.pem").read_text() == packages[0][4]
    # the cached user certificate is the one its CA signed, and a node of any of the processes takes it
    port, t, outcome = serve_once(tmp_path, packages[5])
    assert connect(tmp_path, port, packages[5][3], (cache / "app_user.pem").read_text()) == b"ok"
    t.join(30)
    assert "peer" in outcome


@pytest.fixture
def held(tmp_path):
    """The cache's identity lock, held as another process holding it would (a lock of its own open file)."""
    import fcntl

    cache = tmp_path / "c"
    first = SSLSessionManager(str(cache)).get_final_package()
    fd = os.open(cache / ".app_identity.lock", os.O_RDWR)
    fcntl.flock(fd, fcntl.LOCK_EX)
    try:
        yield cache, first, fd
    finally:
        os.close(fd)


def test_a_held_identity_is_waited_for(held, monkeypatch):
    import fcntl

    cache, first, fd = held
    monkeypatch.setattr(SSLSessionManager, "_IDENTITY_LOCK_WAIT_SEC", 30.0)
    timer = threading.Timer(0.3, fcntl.flock, (fd, fcntl.LOCK_UN))
    timer.start()
    try:
        assert SSLSessionManager(str(cache)).get_final_package()[2] == first[2]
    finally:
        timer.cancel()
        timer.join(10)


def test_a_holder_that_never_lets_go_fails_in_time(held, monkeypatch):
    cache, first, _ = held
    before = {f: (cache / f).read_bytes() for f in ("app_ca.key", "app_ca.crt", "app_user.pem")}
    (cache / "app_user.pem").unlink()  # made anew, were the lock taken
    monkeypatch.setattr(SSLSessionManager, "_IDENTITY_LOCK_WAIT_SEC", 0.2)
    with pytest.raises(TimeoutError, match="^Timed out after 0.2 seconds waiting for another process making "
                                           "the App's TLS identity in "):
        SSLSessionManager(str(cache)).get_final_package()
    assert not (cache / "app_user.pem").exists()
    assert {f: (cache / f).read_bytes() for f in ("app_ca.key", "app_ca.crt")} == {
        f: before[f] for f in ("app_ca.key", "app_ca.crt")}
