"""File upload and download over the test Worker Node, with 1-MiB chunks:
chunk messages, the unchanged-file rule, stream state, hostile node paths."""
import os
from pathlib import Path

import pytest
import websocket

from moravelcore import req_def
from tests.support.worker_node import Message, Result, free_port

from tests.sock_client._sock_helpers import client_of
from tests.support.own_sleep import patch_sleep

MIB = 1024 * 1024
UP = "/home/ubuntu/up"
T0 = 1024  # whole seconds and binary fractions: the time differences below are exact
NEAR, FAR = 2 ** -14, 2 ** -13  # 0.000061 and 0.000122 seconds: either side of the 0.0001 limit


def write(path, size, mtime=T0):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(os.urandom(size))
    os.utime(path, (mtime, mtime))
    return str(path)


def upload(node, client, paths, **kw):
    client.api_upload_files(paths, UP, **kw)
    client.api_stop_multipart_app_to_node()
    conn = node.connections[-1]
    assert conn.closed.wait(20)
    return conn


@pytest.mark.parametrize("size,chunks", [(0, 0), (MIB, 1), (MIB + 1, 2), (3 * MIB + MIB // 2, 4)])
def test_upload_chunks(node, client, chunk_mb, tmp_path, debug_lines, size, chunks):
    src = write(tmp_path / "src" / "f.bin", size, mtime=1234.5)
    conn = upload(node, client, [src], client_path_to_cut=str(tmp_path / "src"))
    assert [type(r).__name__ for r in conn.requests] == ["GetFileStatusRequest", "UploadFilesRequest"]
    assert conn.footers[1] == {"START_MULTI_PART_APP_TO_NODE": True}
    assert [f.get("FILE_CHUNK") for f, _ in conn.chunks] == ([None] + [True] * (chunks - 1) if chunks else [])
    assert {f["NODE_PATH"] for f, _ in conn.chunks} <= {UP + "/f.bin"}
    assert {f["FILE_MODIFIED_EPOCH"] for f, _ in conn.chunks} <= {1234.5}
    assert sum(n for _, n in conn.chunks) == size
    assert conn.footers[-1] == {"STOP_MULTI_PART_APP_TO_NODE": True}
    stored = node.folder / UP.lstrip("/") / "f.bin"
    lines = [m for _, m in debug_lines]
    if size == 0:
        assert not stored.exists() and ("WARNING", "Empty file not sent: " + src) in debug_lines
        assert "Sent file: " + src not in lines
    else:
        assert stored.read_bytes() == Path(src).read_bytes() and os.path.getmtime(stored) == 1234.5
        assert "Sent file: " + src in lines and "Sending file " + src + " " in lines
        assert lines.count("Sending file " + src + "  additional chunk") == chunks - 1
    assert client.multi_part_app_to_node is False and client.webs.connected is False


def test_upload_folder_skips_unchanged_files(node, client, chunk_mb, tmp_path, debug_lines):
    src = tmp_path / "src"
    a, b = write(src / "a.csv", 10), write(src / "sub" / "b.csv", 20)
    upload(node, client, [str(src)], client_path_to_cut=str(src), recursive=True)
    assert sorted(os.listdir(node.folder / "home/ubuntu/up")) == ["a.csv", "sub"]
    conn = upload(node, client_of(node), [str(src)], client_path_to_cut=str(src), recursive=True)
    assert conn.chunks == []
    assert ("DEBUG", "File not changed, will not be sent. " + a) in debug_lines
    conn = upload(node, client_of(node), [str(src)], client_path_to_cut=str(src), recursive=True,
                  skip_unmodified_files=False)
    assert [type(r).__name__ for r in conn.requests] == ["UploadFilesRequest"] and len(conn.chunks) == 2


@pytest.mark.parametrize("records,sent", [
    ([(10, T0 + NEAR)], False),
    ([(10, T0 - NEAR)], False),
    ([(10, T0 + FAR)], True),
    ([(10, T0 - FAR)], True),
    ([(11, T0)], True),
    ([(11, T0), (10, T0)], True),   # only the first record of the path decides
    ([(10, T0), (11, T0)], False),
    ([], True),
])
def test_upload_skip_rule(node, client, tmp_path, records, sent):
    src = write(tmp_path / "a.csv", 10)
    target = UP + "/a.csv"
    node.answer("GetFileStatusRequest", lambda req, conn: req_def.GetFileStatusResponse(file_status_list=[
        req_def.FileStatus(file_path=target, file_size=s, file_epoch=e) for s, e in records]))
    conn = upload(node, client, [src], client_path_to_cut=str(tmp_path))
    assert conn.requests[0].node_path_list == [target]
    assert bool(conn.chunks) is sent


def test_upload_twice_listed_and_empty_list(node, client, tmp_path):
    src = write(tmp_path / "a.csv", 10)
    conn = upload(node, client, [src, src], client_path_to_cut=str(tmp_path))
    assert len(conn.chunks) == 2
    conn = upload(node, client_of(node), [])
    assert [type(r).__name__ for r in conn.requests] == ["GetFileStatusRequest", "UploadFilesRequest"]
    assert conn.requests[0].node_path_list == [] and conn.chunks == []


def test_failed_status_request_sends_everything(node, client, tmp_path):
    src = write(tmp_path / "a.csv", 10)
    upload(node, client, [src], client_path_to_cut=str(tmp_path))
    node.answer("GetFileStatusRequest", lambda req, conn: Result("error", "cannot list"))
    assert len(upload(node, client_of(node), [src], client_path_to_cut=str(tmp_path)).chunks) == 1


def test_refused_upload_stream(node, client, tmp_path):
    src = write(tmp_path / "a.csv", 10)
    node.answer("UploadFilesRequest", lambda req, conn: Result("error", "no space"))
    with pytest.raises(AssertionError):
        client.api_upload_files([src], UP)
    assert node.connections[-1].chunks == [] and client.multi_part_app_to_node is False
    with pytest.raises(TypeError, match="'node_dir_path'"):
        client.api_upload_files([src], None)


def test_upload_of_a_vanished_file(node, client, tmp_path, monkeypatch):
    src = write(tmp_path / "a.csv", 10)
    monkeypatch.setattr(client, "_send_file_in_chunks", lambda *a: (_ for _ in ()).throw(FileNotFoundError(a[0])))
    with pytest.raises(FileNotFoundError):
        client.api_upload_files([src], UP)
    assert client.multi_part_app_to_node is False


def requests(node):
    return [r for c in node.connections for r in c.requests]


def names(node):
    return [type(r).__name__ for r in requests(node)]


def node_file(node, rel, size, mtime=T0):
    return write(node.folder / UP.lstrip("/") / rel, size, mtime)


@pytest.mark.parametrize("size,chunks", [(0, 0), (MIB + 1, 2), (3 * MIB + MIB // 2, 4)])
def test_download_chunks(node, client, tmp_path, size, chunks):
    node.chunk_size = MIB
    original = node_file(node, "data/f.bin", size, mtime=4321.25)
    dl = tmp_path / "dl"
    client.api_download_files([UP], str(dl), UP, True)
    assert names(node) == ["GetFileStatusRequest", "DownloadFilesRequest"]
    assert requests(node)[1].node_path_list == [UP + "/data/f.bin"] and requests(node)[1].recursive is True
    local = dl / "data" / "f.bin"
    # an empty file travels as no chunk at all, so nothing is written for it
    assert (local.read_bytes() == Path(original).read_bytes()) if size else not local.exists()
    if size:
        assert os.path.getmtime(local) == 4321.25
    assert (client.multi_part_node_to_app, client._local_dir_to_download_files) == (False, None)
    assert client.webs.connected  # the caller closes it


def test_download_skip_rule(node, client, tmp_path, debug_lines):
    dl = tmp_path / "dl"
    node_file(node, "same.csv", 10)
    node_file(node, "newer_here.csv", 10)
    node_file(node, "other_size.csv", 10)
    node_file(node, "missing_here.csv", 10)
    write(dl / "same.csv", 10, T0)
    write(dl / "newer_here.csv", 10, T0 + 5)
    write(dl / "other_size.csv", 11, T0)
    client.api_download_files([UP], str(dl), UP, True)
    asked = requests(node)[1].node_path_list
    assert asked == [UP + "/missing_here.csv", UP + "/newer_here.csv", UP + "/other_size.csv"]
    assert os.path.getmtime(dl / "newer_here.csv") == T0 and os.path.getsize(dl / "other_size.csv") == 10
    c = client_of(node)
    c.api_download_files([UP], str(dl), UP, True)
    assert ("DEBUG", "Have no files to download") in debug_lines
    assert names(node)[2:] == ["GetFileStatusRequest"]
    c.api_download_files([], str(dl), UP, True)
    assert names(node)[3:] == ["GetFileStatusRequest"] and requests(node)[3].node_path_list == []
    assert c._local_dir_to_download_files == str(dl)  # kept after an early return


def test_download_without_skipping(node, client, tmp_path):
    node_file(node, "a.csv", 10)
    before = len(node.connections)
    client.api_download_files([], str(tmp_path), UP, False, False)
    assert len(node.connections) == before
    client.api_download_files([UP], str(tmp_path / "dl"), UP, True, False)
    conn = node.connections[-1]
    assert [type(r).__name__ for r in conn.requests] == ["DownloadFilesRequest"]
    assert (conn.requests[0].node_path_list, conn.requests[0].recursive) == ([UP], True)


def test_failed_status_reply_downloads_the_callers_list(node, client, tmp_path):
    node_file(node, "a.csv", 10)
    write(tmp_path / "dl" / "a.csv", 10, T0)  # unchanged, yet nothing can be judged without the node's list
    node.answer("GetFileStatusRequest", lambda req, conn: Result("error", "cannot list"))
    client.api_download_files([UP], str(tmp_path / "dl"), UP, True)
    assert requests(node)[1].node_path_list == [UP]


def test_unreachable_node_fails_the_download(monkeypatch, node, tmp_path):
    patch_sleep(monkeypatch)
    c = client_of(node, port=free_port())
    with pytest.raises(ConnectionRefusedError):
        c.api_download_files([UP], str(tmp_path), UP, True)


def test_stream_ending_in_error(node, client, tmp_path):
    node.answer("DownloadFilesRequest", lambda req, conn: Message(")NO_BODY(", {
        "STOP_MULTI_PART_NODE_TO_APP": True, "OP_RESULT": "error", "OP_RESULT_MSG": "disk gone"}))
    with pytest.raises(SystemError, match=r"^Cloud not download files\. disk gone$"):
        client.api_download_files([UP], str(tmp_path), UP, True, False)


@pytest.mark.parametrize("sent_path", [
    UP + "/../../../../escaped.txt",
    "//escaped.txt",
    UP + "//escaped.txt",
    UP + "/sub/../../escaped.txt",
])
def test_hostile_node_paths_are_refused(node, client, tmp_path, sent_path):
    node_file(node, "a.csv", 10)
    node.answer("DownloadFilesRequest", lambda req, conn: node.download_messages(
        req.node_path_list, req.recursive, path_for=lambda p: sent_path) + [Message(")NO_BODY(", {
            "STOP_MULTI_PART_NODE_TO_APP": True, "OP_RESULT": "success"})])
    dl = tmp_path / "a" / "b" / "dl"
    with pytest.raises(ValueError, match="outside the download folder"):
        client.api_download_files([UP], str(dl), UP, True, False)
    assert not (tmp_path / "a").exists() and not list(tmp_path.rglob("escaped.txt"))
    assert client.multi_part_node_to_app is False and client.webs.connected is False


def stream_of(node, *messages):
    node.answer("DownloadFilesRequest", lambda req, conn: list(messages) + [Message(")NO_BODY(", {
        "STOP_MULTI_PART_NODE_TO_APP": True, "OP_RESULT": "success"})])


def test_a_folder_link_in_the_download_folder_is_refused(node, client, tmp_path):
    dl, outside = tmp_path / "dl", tmp_path / "outside"
    dl.mkdir()
    outside.mkdir()
    os.symlink("../outside", dl / "link")
    for sent in ("/link/evil.txt", "/link/deeper/evil.txt"):
        stream_of(node, Message(b"evil", {"NODE_PATH": sent}))
        with pytest.raises(ValueError, match="outside the download folder"):
            client.api_download_files(["/x"], str(dl), None, False, False)
        assert os.listdir(outside) == []


@pytest.mark.parametrize("footers,content", [
    ([{"NODE_PATH": "/victim.txt"}], b"new"),
    ([{"NODE_PATH": "/victim.txt", "FILE_CHUNK": True}], b"new"),
    ([{"NODE_PATH": "/victim.txt"}, {"NODE_PATH": "/victim.txt", "FILE_CHUNK": True}], b"newnew"),
])
def test_a_file_link_in_the_download_folder_is_replaced_not_written_through(node, client, tmp_path, footers,
                                                                            content):
    dl, outside = tmp_path / "dl", tmp_path / "outside"
    dl.mkdir()
    outside.mkdir()
    (outside / "victim.txt").write_bytes(b"outside file")
    os.symlink("../outside/victim.txt", dl / "victim.txt")
    stream_of(node, *[Message(b"new", f) for f in footers])
    client.api_download_files(["/victim.txt"], str(dl), None, False, False)
    assert (outside / "victim.txt").read_bytes() == b"outside file"
    assert not os.path.islink(dl / "victim.txt") and (dl / "victim.txt").read_bytes() == content


def test_connection_dropped_mid_stream(node, client, tmp_path):
    node.chunk_size = 100
    node_file(node, "a.bin", 1000)
    dl = tmp_path / "dl"
    dl.mkdir()
    (dl / "a.bin").write_bytes(b"old")
    node.drop_after_chunks = 3
    with pytest.raises(websocket.WebSocketConnectionClosedException):
        client.api_download_files([UP], str(dl), UP, True)
    # the file cut short never takes the name, nor stays beside it
    assert (dl / "a.bin").read_bytes() == b"old" and os.listdir(dl) == ["a.bin"]
    assert client.multi_part_node_to_app is False and client.multi_part_node_to_app_receive_handler is None
    node.drop_after_chunks = None
    client.api_download_files([UP], str(dl), UP, True)  # fetched again
    assert os.path.getsize(dl / "a.bin") == 1000 and os.listdir(dl) == ["a.bin"]


@pytest.mark.parametrize("flag,epoch,content,mtime", [
    (True, 2000.5, b"oldnew", 2000.5),
    (1, 0, b"new", None),
    (False, -5, b"new", None),
    (None, None, b"new", None),
])
def test_reader_modes(client, tmp_path, flag, epoch, content, mtime):
    (tmp_path / "x").write_bytes(b"old")
    client._local_dir_to_download_files = str(tmp_path)
    footer = {"NODE_PATH": "/x"}
    if flag is not None:
        footer["FILE_CHUNK"] = flag
    if epoch is not None:
        footer["FILE_MODIFIED_EPOCH"] = epoch
    client._api_download_files_request_handler(b"new", None, footer)
    assert (tmp_path / "x").read_bytes() == content
    if mtime:
        assert os.path.getmtime(tmp_path / "x") == mtime
    else:
        assert os.path.getmtime(tmp_path / "x") > 2000.5


@pytest.mark.parametrize("folder,footer", [(None, {"NODE_PATH": "/x"}), ("", {"NODE_PATH": "/x"}),
                                           ("DL", None), ("DL", {}), ("DL", {"FILE_CHUNK": True})])
def test_reader_preconditions(client, tmp_path, folder, footer):
    dl = tmp_path / "dl"
    dl.mkdir()
    client._local_dir_to_download_files = str(dl) if folder == "DL" else folder
    with pytest.raises(AssertionError):
        client._api_download_files_request_handler(b"data", None, footer)
    assert list(dl.iterdir()) == []


def test_download_folder_type(client):
    with pytest.raises(TypeError, match="'client_dir_path'"):
        client.api_download_files([UP], 5)


@pytest.mark.parametrize("epoch,want", [(0, None), (None, None), (1700000000.123456, 1700000000.123456)])
def test_chunk_times(node, client, chunk_mb, tmp_path, epoch, want):
    src = write(tmp_path / "a.bin", MIB + 10)
    assert client.api_start_multipart_app_to_node(req_def.UploadFilesRequest()).success
    client._send_file_in_chunks(src, "/n/a.bin", epoch)
    client.api_stop_multipart_app_to_node()
    conn = node.connections[-1]
    assert conn.closed.wait(20)
    assert [f.get("FILE_MODIFIED_EPOCH") for f, _ in conn.chunks] == [want, want]
    assert client.multi_part_app_to_node is True  # the stop leaves the flags to the caller


def test_stop_on_a_closed_socket(node, client):
    client.api_start_multipart_app_to_node(req_def.UploadFilesRequest())
    client.webs.shutdown()
    with pytest.raises(websocket.WebSocketConnectionClosedException):
        client.api_stop_multipart_app_to_node()
    assert client.multi_part_app_to_node is True and client.webs.connected is False
