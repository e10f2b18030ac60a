"""A node's logs, and files moved over a temporary worker of their own."""
import binascii
import os

import pytest

from tests.support.node_fixtures import sky_of
from moravelcore import req_def
from moravelcore.gateway_manager import GatewayManager
from moravelcore.sock_client import WebSocketClient
from tests.support.node_workers import join_gateway_threads
from tests.support.worker_node import Result

NO_CLIENT = "If no sock_client is provided Worker Node and worker_id must be provided"


def test_view_logs_non_ascii(channel, workers, node, sky):
    workers.logs = ("démarré ✓\nligne 2\n", "audit: Zoë → 日本")
    client = WebSocketClient(sky, 2)
    main, audit, r = channel.view_logs(False, True, 0, sock_client=client)
    assert (main, audit, r.success) == ("démarré ✓\nligne 2\n", "audit: Zoë → 日本", True)
    req = node.connections[0].requests[0]
    assert (req.view_moravel_log, req.view_moravel_audit_log, req.log_size_mb) == (False, True, 0)
    assert node.connections[0].path == "/w2" and node.connections[0].closed.wait(10)  # closed after the reply
    channel.view_logs(log_size_mb=-3, node=sky, worker_id=0)
    req = node.connections[1].requests[0]
    assert (req.view_moravel_log, req.view_moravel_audit_log, req.log_size_mb) == (True, True, -3)


def test_view_logs_error_and_empty(channel, workers, sky):
    workers.logs = ("kept back", "kept back")
    workers.logs_reply = Result("error", "no log access")
    main, audit, r = channel.view_logs(node=sky, worker_id=0)
    assert (main, audit, r.status, r.msg) == (None, None, "error", "no log access")
    workers.logs, workers.logs_reply = ("", ""), None
    assert channel.view_logs(node=sky, worker_id=0)[:2] == ("", "")


@pytest.mark.parametrize("main,error", [("YW!Jj!Y", binascii.Error), ("//79", UnicodeDecodeError)],
                         ids=["not whole groups", "not UTF-8"])
def test_view_logs_undecodable(channel, node, sky, main, error):
    node.answer("ViewLogsRequest", lambda req, conn: req_def.ViewLogsResponse(moravel_log=main, moravel_audit_log=""))
    with pytest.raises(error):
        channel.view_logs(node=sky, worker_id=0)


def test_view_logs_needs_a_client_or_worker(channel, node, sky):
    with pytest.raises(AssertionError, match=f"^{NO_CLIENT}$"):
        channel.view_logs(node=sky)
    assert node.connections == []


def test_clone_logs(workers, node, sky):
    assert GatewayManager.clone_logs(node=sky, worker_id=0) is None
    workers.clone_reply = Result("error", "disk full", "details stay back")
    assert GatewayManager.clone_logs(WebSocketClient(sky, 4), sky_of(node), 1) == "disk full"
    assert [c.path for c in node.connections] == ["/w0", "/w4"]
    assert all(c.closed.wait(10) for c in node.connections)
    for kw in (dict(), dict(node=sky), dict(worker_id=0)):
        with pytest.raises(AssertionError, match=f"^{NO_CLIENT}$"):
            GatewayManager.clone_logs(**kw)
    assert len(node.connections) == 2


# ---- transfers ---------------------------------------------------------------

@pytest.fixture
def local(tmp_path):
    src = tmp_path / "src"
    (src / "d").mkdir(parents=True)
    (src / "a.txt").write_text("alpha")
    (src / "d" / "b.bin").write_bytes(os.urandom(3000))
    return src


def temp_workers(workers, held):
    return [w for w in workers.created if w not in held]


def test_upload_over_a_worker_of_its_own(gateway, workers, node, sky, local):
    mine, mine_id, _ = gateway.create_worker(sky, pool=False)
    assert gateway.ping(sock_client=mine, auto_shutdown=False)[1].success  # an open connection of the caller
    other = sky_of(node)
    assert gateway.upload_files([str(local)], "/home/up", str(local), True, node=other, sock_client=mine) is None
    up = node.connections_with("UploadFilesRequest")
    assert len(up) == 1 and up[0].path != f"/w{mine_id}"
    assert up[0].wait_upload_end() and up[0].footers[-1].get("STOP_MULTI_PART_APP_TO_NODE") is True
    assert (node.folder / "home/up/a.txt").read_text() == "alpha"
    assert (node.folder / "home/up/d/b.bin").read_bytes() == (local / "d" / "b.bin").read_bytes()
    assert join_gateway_threads() == []
    temp = temp_workers(workers, [mine_id])
    assert temp and set(temp) & set(workers.killed) and mine_id in workers.live  # on the client's node
    assert other.worker_id_list == []
    mine_conn = [c for c in node.connections if c.path == f"/w{mine_id}"]
    assert len(mine_conn) == 1 and not mine_conn[0].closed.is_set()  # the caller's client stays open
    mine.disconnect()


def test_upload_of_unchanged_files_still_ends_the_stream(gateway, workers, node, sky, local):
    gateway.upload_files([str(local / "a.txt")], "/n", str(local), node=sky)
    assert node.connections_with("UploadFilesRequest")[0].wait_upload_end()  # stored before the second listing
    gateway.upload_files([str(local / "a.txt")], "/n", str(local), node=sky)
    up = node.connections_with("UploadFilesRequest")
    assert len(up) == 2 and up[1].wait_upload_end() and len(up[1].chunks) == 0  # nothing sent the second time
    assert up[1].footers[-1].get("STOP_MULTI_PART_APP_TO_NODE") is True
    assert join_gateway_threads() == [] and len(workers.killed) == 2


def test_download(gateway, workers, node, sky, tmp_path):
    (node.folder / "out").mkdir()
    (node.folder / "out" / "r.csv").write_text("a,b\n1,2\n")
    dest = tmp_path / "dest"
    dest.mkdir()
    assert gateway.download_files(["/out"], str(dest), "/out", True, node=sky) is None
    assert (dest / "r.csv").read_text() == "a,b\n1,2\n"
    gateway.download_files(["/out"], str(dest), "/out", True, node=sky)  # nothing to fetch: still ended
    assert join_gateway_threads() == [] and len(workers.killed) == 2


def test_transfer_needs_a_node(gateway, workers, sky):
    for op in ("upload_files", "download_files"):
        with pytest.raises(AssertionError, match="^If no sock_client is provided Worker Node must be provided$"):
            getattr(gateway, op)(["/x"], "/y")
    assert workers.created == []


@pytest.mark.parametrize("op,word", [("upload_files", "upload"), ("download_files", "download")])
def test_failed_creation(gateway, workers, node, sky, op, word):
    workers.create_reply = Result("error", "no room")
    with pytest.raises(RuntimeError) as ei:
        getattr(gateway, op)(["/x"], "/y", node=sky)
    assert str(ei.value) == f"Could not create worker for {word} operation"
    assert join_gateway_threads() == [] and workers.kill_requests == []


@pytest.mark.parametrize("op,param", [("upload_files", "node_path"), ("download_files", "client_dir_path")])
def test_path_must_be_text(gateway, workers, sky, op, param):
    with pytest.raises(TypeError, match=param):
        getattr(gateway, op)(["/x"], 5, node=sky)
    assert workers.created == []


def test_raising_transfers_still_end_their_worker(gateway, workers, node, sky, local, tmp_path):
    node.answer("UploadFilesRequest", lambda req, conn: Result("error", "read-only disk"))
    with pytest.raises(AssertionError):
        gateway.upload_files([str(local)], "/n", node=sky, recursive=True, skip_unmodified_files=False)
    node.answer("DownloadFilesRequest", lambda req, conn: Result("error", "no such folder"))
    (node.folder / "out").mkdir()
    (node.folder / "out" / "r.csv").write_text("x")
    with pytest.raises(SystemError, match="^Cloud not download files. no such folder"):
        gateway.download_files(["/out"], str(tmp_path), node=sky)
    assert join_gateway_threads() == []
    assert len(workers.killed) == 2 and set(workers.killed) <= set(workers.created)
    up = node.connections_with("UploadFilesRequest")
    assert not any(f and f.get("STOP_MULTI_PART_APP_TO_NODE") for f in up[0].footers)
