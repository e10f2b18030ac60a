"""The Worker Node directions against the test Worker Node over TLS on 127.0.0.1:
node and S3 listings, the upload stream (to the node's disk and into S3), the
download stream with scripted bad peers, and the transfers the node performs."""
import os
import pathlib
import shutil

import boto3
import pytest

import moravelcore.req_base as rb
import moravelcore.xfer_handler as xh
from tests.xfer_handler._xh_helpers import fs, is_temporary, leftovers, Progress, s3conf, SECRET
from tests.support.log_stream import log_text, messages
from tests.support.node_fixtures import upload_chunk_mb
from tests.support.worker_node import DROP, Message, Result

MIB = 1024 * 1024
NO_BODY = ")NO_BODY("
STREAM_KEYS = ("COMPRESSION", "IS_STR_BEFORE_COMPRESSION")


chunk_mb = upload_chunk_mb(10)


def put(path, data, mtime=1700000000.5):
    path = pathlib.Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    os.utime(path, (mtime, mtime))
    return str(path)


def node_file(node, node_path, data, mtime=1700000000.5):
    return put(node.folder / node_path.lstrip("/"), data, mtime)


def run(h):
    h.load_source_file_status()
    h.load_target_file_status()
    h.transfer()


def chunk_footers(conn):
    """Footers of the chunk messages, without the client's compression keys."""
    out = []
    for f in conn.footers:
        if f and ("NODE_PATH" in f or "CLOUD_PATH" in f):
            out.append({k: v for k, v in f.items() if k not in STREAM_KEYS})
    return out


def closed(client):
    return client.webs is None or not client.webs.connected


# -- listings ---------------------------------------------------------------

def test_node_listing_one_request_recursive_connection_left_open(node, client):
    node_file(node, "/home/ubuntu/d/a.csv", b"a")
    node_file(node, "/home/ubuntu/d/s/b.csv", b"bb")
    out = xh.NodeFileStatusLoader(client).load(["/home/ubuntu/d", "/home/ubuntu/d/a.csv"])
    assert [(r.file_path, r.file_size) for r in out] == [("/home/ubuntu/d/a.csv", 1), ("/home/ubuntu/d/s/b.csv", 2),
                                                        ("/home/ubuntu/d/a.csv", 1)]
    (req,) = node.connections[-1].requests
    assert (req.node_path_list, req.recursive) == (["/home/ubuntu/d", "/home/ubuntu/d/a.csv"], True)
    assert client.webs is not None


@pytest.mark.parametrize("reply,want", [(Result("error", "no such folder"), None), (Result("warning", "w"), None),
                                         (Result(), []), (DROP, None)])
def test_node_listing_failures(node, client, reply, want):
    node.answer("GetFileStatusRequest", lambda req, conn: reply)
    assert xh.NodeFileStatusLoader(client).load(["/x"]) == want


def test_cloud_listing_success_without_body_lists_nothing(node, client):
    node.answer("GetObjectStorageMetaRequest", lambda req, conn: Result())
    assert xh.CloudFileStatusLoader(client, s3conf()).load(["raw/"]) == []


def test_cloud_listing_per_prefix_in_order_failed_prefix_dropped(node, client, s3_endpoint):
    s3 = boto3.client("s3", region_name="us-east-1")
    s3.create_bucket(Bucket="src-bucket")
    for k in ("raw/a/1.csv", "raw/a/2/3.csv", "raw/b.csv", "other/x.csv"):
        s3.put_object(Bucket="src-bucket", Key=k, Body=b"12345")
    real = node.answers["GetObjectStorageMetaRequest"]
    node.answer("GetObjectStorageMetaRequest",
                lambda req, conn: Result("error", "denied") if req.prefix == "other/" else real(req, conn))
    out = xh.CloudFileStatusLoader(client, s3conf()).load(["raw/b.csv", "other/", "raw/", "raw/a/"])
    assert [r.file_path for r in out] == ["raw/b.csv", "raw/a/1.csv", "raw/a/2/3.csv", "raw/b.csv",
                                          "raw/a/1.csv", "raw/a/2/3.csv"]
    assert all(r.file_size == 5 and isinstance(r.file_epoch, float) for r in out)
    assert [r.prefix for c in node.connections for r in c.requests] == ["raw/b.csv", "other/", "raw/", "raw/a/"]
    assert all(r.conn_conf.aws_secret_access_key == SECRET for c in node.connections for r in c.requests)


@pytest.mark.parametrize("name,lead,source_sides", [
    ("NodeToLocalXferHandler", [], ("node", "disk")),
    ("LocalToNodeXferHandler", [], ("disk", "node")),
    ("NodeToSameNodeXferHandler", ["NODECONF"], ("node", "node")),
])
def test_each_side_lists_with_its_loader_and_replaces_the_field(node, client, tmp_path, name, lead, source_sides):
    node_file(node, "/n/a.csv", b"node")
    local = put(tmp_path / "l" / "a.csv", b"local!")
    srcs = {"node": "/n/a.csv", "disk": local}
    h = getattr(xh, name)(client, *lead, [srcs[source_sides[0]]], "/n" if source_sides[1] == "node" else str(tmp_path / "l"))
    h.load_source_file_status()
    first = h.source_file_status_list
    assert [r.file_size for r in first] == [4 if source_sides[0] == "node" else 6]
    h.load_source_file_status()
    assert h.source_file_status_list is not first and h.source_file_status_list == first
    h.load_target_file_status()
    assert isinstance(h.target_file_status_list, list)


# -- upload -----------------------------------------------------------------

def test_upload_chunks_footers_progress_and_files(node, client, tmp_path, chunk_mb, moravel_records):
    data = os.urandom(25 * MIB)
    big = put(tmp_path / "up" / "big.bin", data, 1700000000.75)
    exact = put(tmp_path / "up" / "exact.bin", b"e" * (20 * MIB))
    empty = put(tmp_path / "up" / "empty.bin", b"")
    got = Progress()
    h = xh.LocalToNodeXferHandler(client, [str(tmp_path / "up")], "/home/ubuntu/in/", got, str(tmp_path / "up"))
    run(h)
    conn = node.connections[-1]
    assert conn.closed.wait(30)  # the node has stored every chunk
    # The stream reuses the connection the target listing left open.
    assert [type(r).__name__ for r in conn.requests] == ["GetFileStatusRequest", "UploadFilesRequest"]
    assert conn.footers[1].get("START_MULTI_PART_APP_TO_NODE") is True
    assert chunk_footers(conn) == [
        {"NODE_PATH": "/home/ubuntu/in/big.bin", "FILE_MODIFIED_EPOCH": 1700000000.75},
        {"NODE_PATH": "/home/ubuntu/in/big.bin", "FILE_CHUNK": True, "FILE_MODIFIED_EPOCH": 1700000000.75},
        {"NODE_PATH": "/home/ubuntu/in/big.bin", "FILE_CHUNK": True, "FILE_MODIFIED_EPOCH": 1700000000.75},
        {"NODE_PATH": "/home/ubuntu/in/exact.bin", "FILE_MODIFIED_EPOCH": 1700000000.5},
        {"NODE_PATH": "/home/ubuntu/in/exact.bin", "FILE_CHUNK": True, "FILE_MODIFIED_EPOCH": 1700000000.5}]
    assert [list(f)[0] for f in chunk_footers(conn)] == ["NODE_PATH"] * 5
    assert conn.footers[-1].get("STOP_MULTI_PART_APP_TO_NODE") is True and conn.bodies[-1] is None
    assert [n for p, n in got.calls if p == big] == [10 * MIB, 10 * MIB, 5 * MIB]
    assert [n for p, n in got.calls if p == exact] == [10 * MIB, 10 * MIB]
    assert (node.folder / "home/ubuntu/in/big.bin").read_bytes() == data
    assert os.stat(node.folder / "home/ubuntu/in/big.bin").st_mtime == 1700000000.75
    assert not (node.folder / "home/ubuntu/in/empty.bin").exists()
    assert "Empty file not sent: " + empty in messages(moravel_records, "WARNING")
    assert {"Sent file: " + big, "Sent file: " + exact} <= set(messages(moravel_records, "DEBUG"))
    assert "Sending file " + big + " " in messages(moravel_records) and \
        "Sending file " + big + "  additional chunk" in messages(moravel_records)
    assert closed(client) and client.multi_part_app_to_node is False
    # Again: the node's listing now holds both files unchanged.
    got.calls.clear()
    h2 = xh.LocalToNodeXferHandler(client, [str(tmp_path / "up")], "/home/ubuntu/in/", got, str(tmp_path / "up"))
    assert h2.target_path_list == ["/home/ubuntu/in/"]
    run(h2)
    assert got.calls == [] and chunk_footers(node.connections[-1]) == []
    assert "File not changed, will not be sent. " + big in messages(moravel_records)


def test_chunk_size_is_read_before_every_chunk_and_home_is_expanded(node, client, chunk_mb):
    test_home = str(pathlib.Path.home())  # the session's home, where the client keeps its TLS files
    folder = "xfer-up-" + os.urandom(4).hex()
    data = os.urandom(3 * MIB + 5)
    put(pathlib.Path(test_home) / folder / "a~b.bin", data, 0)
    got = Progress()
    chunk_mb["mb"] = 1

    def report(path, n):
        got(path, n)
        chunk_mb["mb"] = 2

    h = xh.LocalToNodeXferHandler(client, [], "/in/", report)
    h.source_file_status_list = [fs("~/" + folder + "/a~b.bin", len(data), 0.0)]
    h.target_file_status_list = None
    h.transfer()
    expanded = os.path.join(test_home, folder, "a~b.bin")
    assert got.calls == [(expanded, MIB), (expanded, 2 * MIB), (expanded, 5)]
    assert node.connections[-1].wait_upload_end()
    footers = chunk_footers(node.connections[-1])
    assert footers[0] == {"NODE_PATH": "/in/~/" + folder + "/a~b.bin"}  # epoch 0: no time in any footer
    assert (node.folder / ("in/~/" + folder + "/a~b.bin")).read_bytes() == data
    shutil.rmtree(os.path.join(test_home, folder))


UNCHANGED = 1700000000.25


@pytest.mark.parametrize("targets,skip,sent", [
    ([(4, UNCHANGED + 0.00005)], True, False),
    ([(4, UNCHANGED + 0.00011)], True, True),
    ([(5, UNCHANGED)], True, True),
    ([(4, UNCHANGED)], False, True),
    ([(5, UNCHANGED), (4, UNCHANGED)], True, True),
    ([(4, UNCHANGED), (5, UNCHANGED)], True, False),
    (None, True, True),
])
def test_upload_skip_rule(node, client, tmp_path, chunk_mb, targets, skip, sent):
    src = put(tmp_path / "a.csv", b"abcd", UNCHANGED)
    h = xh.LocalToNodeXferHandler(client, [src], "/in/", None, str(tmp_path) + "/", skip)
    h.source_file_status_list = [fs(src, 4, UNCHANGED)]
    h.target_file_status_list = None if targets is None else [fs("/in/a.csv", n, e) for n, e in targets]
    h.transfer()
    assert node.connections[-1].wait_upload_end()  # the stream ends either way
    assert (node.folder / "in/a.csv").exists() == sent


def test_refused_upload_start(node, client, tmp_path):
    src = put(tmp_path / "a.csv", b"abcd")
    node.answer("UploadFilesRequest", lambda req, conn: Result("error", "Node disk full"))
    h = xh.LocalToNodeXferHandler(client, [src], "/in/", None, str(tmp_path) + "/")
    h.source_file_status_list, h.target_file_status_list = [fs(src, 4)], []
    with pytest.raises(SystemError, match="^Node disk full$"):
        h.transfer()
    conn = node.connections[-1]
    conn.closed.wait(30)
    assert conn.closed.is_set() and not any(f and f.get("STOP_MULTI_PART_APP_TO_NODE") for f in conn.footers)
    assert closed(client) and client.multi_part_app_to_node is False


def test_refused_upload_start_also_under_optimize():
    from tests.support.fresh import run_fresh

    code = (
        "import moravelcore.xfer_handler as x, moravelcore.base_def as bd\n"
        "class Sock:\n"
        "    calls = []\n"
        "    def api_start_multipart_app_to_node(self, r, reconnect=True): return bd.OPResult(error=True, msg='no')\n"
        "    def __getattr__(self, n): return lambda *a, **k: Sock.calls.append(n)\n"
        "h = x.LocalToNodeXferHandler(Sock(), [], '/in/')\n"
        "h.source_file_status_list = []\n"
        "try:\n    h.transfer()\nexcept SystemError as e:\n    print(repr(e), Sock.calls)\n")
    r = run_fresh(code, optimize=True)
    assert r.stdout.strip() == "SystemError('no') ['reset_multi_part_state', 'disconnect']", r.stderr


def test_connection_lost_mid_upload(node, client, tmp_path, chunk_mb):
    chunk_mb["mb"] = 1
    src = put(tmp_path / "a.bin", os.urandom(40 * MIB))

    def sink(request, conn):
        def store(footer, body):
            raise ConnectionAbortedError("node gone")
        return store

    node.sink("UploadFilesRequest", sink)
    h = xh.LocalToNodeXferHandler(client, [src], "/in/", None, str(tmp_path) + "/")
    h.source_file_status_list, h.target_file_status_list = [fs(src, 40 * MIB)], []
    with pytest.raises(Exception):
        h.transfer()
    conn = node.connections[-1]
    assert not any(f and f.get("STOP_MULTI_PART_APP_TO_NODE") for f in conn.footers)
    assert closed(client) and client.multi_part_app_to_node is False


def test_footer_key_must_be_text(node, client, tmp_path):
    class Odd(xh.LocalToNodeXferHandler):
        def _get_footer_key_for_target_path(self):
            return 7

    src = put(tmp_path / "a.csv", b"abcd")
    h = Odd(client, [src], "/in/")
    h.source_file_status_list, h.target_file_status_list = [fs(src, 4)], []
    with pytest.raises(TypeError, match="must return str"):
        h.transfer()


def test_upload_to_s3_through_the_node(node, client, tmp_path, s3_endpoint, chunk_mb, all_logs):
    chunk_mb["mb"] = 4
    boto3.client("s3", region_name="us-east-1").create_bucket(Bucket="dst-bucket")
    big = os.urandom(9 * MIB)
    put(tmp_path / "up" / "my data" / "big.bin", big)
    put(tmp_path / "up" / "a.csv", b"a,b\n")
    conf = s3conf("dst-bucket")
    h = xh.LocalToCloudXferHandler(client, conf, [str(tmp_path / "up")], "in/", None, str(tmp_path / "up") + "/")
    run(h)
    conn = node.connections[-1]
    assert conn.closed.wait(30)  # the node puts the last object after the stop message
    assert conn.requests[-1].conn_conf.aws_secret_access_key == SECRET
    assert {f["CLOUD_PATH"] for f in chunk_footers(conn)} == {"in/a.csv", "in/my_data/big.bin"}
    s3 = boto3.client("s3", region_name="us-east-1")
    assert s3.get_object(Bucket="dst-bucket", Key="in/my_data/big.bin")["Body"].read() == big
    assert sorted(node.cloud_uploads) == [("in/a.csv", 4), ("in/my_data/big.bin", 9 * MIB)]
    assert SECRET not in log_text(all_logs)


# -- download ---------------------------------------------------------------

@pytest.fixture
def node_tree(node):
    node.chunk_size = MIB
    files = {"/home/ubuntu/d/big.bin": os.urandom(2 * MIB + 7), "/home/ubuntu/d/s/a.csv": b"x,y\n"}
    for p, data in files.items():
        node_file(node, p, data, 1600000000.5)
    return files


def test_download_writes_chunks_sets_times_and_reports(node, client, tmp_path, node_tree, moravel_records):
    got = Progress()
    dl = tmp_path / "dl"
    h = xh.NodeToLocalXferHandler(client, ["/home/ubuntu/d"], str(dl), got, "/home/ubuntu/")
    run(h)
    for p, data in node_tree.items():
        local = dl / p[len("/home/ubuntu/"):]
        assert local.read_bytes() == data and os.stat(local).st_mtime == 1600000000.5
        assert got.total(p) == len(data)
    assert [n for p, n in got.calls if p.endswith("big.bin")] == [MIB, MIB, 7]
    local_big = str(dl / "d" / "big.bin")
    assert [m for m in messages(moravel_records) if m.startswith("Saved file " + local_big)] == \
        [f"Saved file {local_big} file op: {m}" for m in ("wb", "ab", "ab")]
    (req,) = [r for r in node.connections[-1].requests if type(r).__name__ == "DownloadFilesRequest"]
    assert (sorted(req.node_path_list), req.recursive) == (sorted(node_tree), True)
    assert leftovers(dl) == []
    # Again: every file is unchanged, nothing is asked for.
    before = len(node.connections)
    h2 = xh.NodeToLocalXferHandler(client, ["/home/ubuntu/d"], str(dl), got, "/home/ubuntu/")
    h2.load_source_file_status()
    h2.load_target_file_status()
    n = len(node.connections)
    h2.transfer()
    assert len(node.connections) == n >= before and "Have no files to download" in messages(moravel_records)
    assert client.multi_part_node_to_app_receive_handler is None


@pytest.mark.parametrize("targets,asked", [
    ([(4, UNCHANGED + 0.00005)], False),
    ([(4, UNCHANGED + 0.00011)], True),
    ([(5, UNCHANGED)], True),
    ([(5, UNCHANGED), (4, UNCHANGED)], True),     # the first record decides
    ([(4, UNCHANGED), (5, UNCHANGED)], False),
    (None, True),                                  # a failed local listing counts as empty
])
def test_download_skip_rule(node, client, tmp_path, moravel_records, targets, asked):
    h = xh.NodeToLocalXferHandler(client, ["/n"], str(tmp_path / "dl"), None, "/n/")
    h.source_file_status_list = [fs("/n/a.csv", 4, UNCHANGED), fs("/n/b.csv", 9, UNCHANGED)]
    local = str(tmp_path / "dl" / "a.csv")
    h.target_file_status_list = None if targets is None else [fs(local, n, e) for n, e in targets]
    h.transfer()
    (req,) = node.connections[-1].requests
    assert req.node_path_list == (["/n/a.csv", "/n/b.csv"] if asked else ["/n/b.csv"])


def test_download_without_skipping_asks_for_the_chosen_paths(node, client, tmp_path, node_tree):
    h = xh.NodeToLocalXferHandler(client, ["/home/ubuntu/d", "/home/ubuntu/d/s/a.csv"], str(tmp_path), None, None,
                                  False)
    h.transfer()  # no listing needed
    (req,) = node.connections[-1].requests
    assert req.node_path_list == ["/home/ubuntu/d", "/home/ubuntu/d/s/a.csv"]


def test_failed_source_listing_asks_for_the_chosen_paths(node, client, tmp_path, node_tree):
    node.answer("GetFileStatusRequest", lambda req, conn: Result("error", "listing failed"))
    h = xh.NodeToLocalXferHandler(client, ["/home/ubuntu/d"], str(tmp_path / "dl"), None, "/home/ubuntu/")
    run(h)
    assert h.source_file_status_list is None
    assert (tmp_path / "dl" / "d" / "s" / "a.csv").read_bytes() == b"x,y\n"


def stream(*messages_, ok=True, msg=None):
    end = {"STOP_MULTI_PART_NODE_TO_APP": True, "OP_RESULT": "success" if ok else "error"}
    if msg is not None:
        end["OP_RESULT_MSG"] = msg
    return list(messages_) + [Message(NO_BODY, end)]


def download_with(node, client, tmp_path, reply, listed=("/n/a.csv",)):
    node.answer("DownloadFilesRequest", lambda req, conn: reply)
    h = xh.NodeToLocalXferHandler(client, list(listed), str(tmp_path / "dl"), None, "/n/", False)
    h.transfer()
    return h


@pytest.mark.parametrize("footer", [
    {"NODE_PATH": "/n/../../escape.csv"},
    {"NODE_PATH": "/n/sub/../../../escape.csv"},
    {"NODE_PATH": "REPLACED-BY-ABSOLUTE"},
])
def test_hostile_node_paths_are_refused(node, client, tmp_path, footer):
    if footer["NODE_PATH"] == "REPLACED-BY-ABSOLUTE":
        footer = {"NODE_PATH": "/n//" + str(tmp_path / "escape.csv")}
    with pytest.raises(ValueError, match="outside the target folder"):
        download_with(node, client, tmp_path, stream(Message(b"bad", footer)))
    assert not (tmp_path / "escape.csv").exists() and not (tmp_path / "dl").exists()


def test_a_link_inside_the_target_pointing_out_is_refused(node, client, tmp_path):
    (tmp_path / "dl").mkdir()
    (tmp_path / "outside").mkdir()
    os.symlink(tmp_path / "outside", tmp_path / "dl" / "link")
    with pytest.raises(ValueError, match="outside the target folder"):
        download_with(node, client, tmp_path, stream(Message(b"bad", {"NODE_PATH": "/n/link/x.csv"})))
    assert os.listdir(tmp_path / "outside") == []


@pytest.mark.parametrize("refused", ["/n/../../escape.csv", "/n/link/x.csv"])
def test_a_file_received_whole_stays_when_the_next_path_is_refused(node, client, tmp_path, refused):
    (tmp_path / "dl").mkdir()
    (tmp_path / "outside").mkdir()
    os.symlink("../outside", tmp_path / "dl" / "link")
    msgs = stream(Message(b"who", {"NODE_PATH": "/n/ok.txt"}), Message(b"le", {"NODE_PATH": "/n/ok.txt",
                                                                             "FILE_CHUNK": True}),
                  Message(b"bad", {"NODE_PATH": refused}))
    with pytest.raises(ValueError, match="outside the target folder"):
        download_with(node, client, tmp_path, msgs)
    assert (tmp_path / "dl" / "ok.txt").read_bytes() == b"whole" and leftovers(tmp_path / "dl") == []
    assert os.listdir(tmp_path / "outside") == [] and not (tmp_path / "escape.csv").exists()


@pytest.mark.parametrize("append", [False, True])
def test_a_file_link_in_the_target_is_replaced_not_written_through(node, client, tmp_path, append):
    (tmp_path / "dl").mkdir()
    (tmp_path / "outside").mkdir()
    (tmp_path / "outside" / "victim.csv").write_bytes(b"outside file")
    os.symlink("../outside/victim.csv", tmp_path / "dl" / "victim.csv")
    footer = {"NODE_PATH": "/n/victim.csv", **({"FILE_CHUNK": True} if append else {})}
    download_with(node, client, tmp_path, stream(Message(b"new", footer)))
    assert (tmp_path / "outside" / "victim.csv").read_bytes() == b"outside file"
    victim = tmp_path / "dl" / "victim.csv"
    assert not os.path.islink(victim) and victim.read_bytes() == b"new"


def test_missing_footer_path_is_an_assertion(node, client, tmp_path):
    with pytest.raises(AssertionError):
        download_with(node, client, tmp_path, stream(Message(b"data", {"FILE_CHUNK": True})))
    assert not (tmp_path / "dl").exists()


def test_file_chunk_only_for_true_and_times_only_above_zero(node, client, tmp_path):
    msgs = stream(Message(b"one", {"NODE_PATH": "/n/a.csv", "FILE_MODIFIED_EPOCH": 0}),
                  Message(b"two", {"NODE_PATH": "/n/a.csv", "FILE_CHUNK": 1}),
                  Message(b"three", {"NODE_PATH": "/n/a.csv", "FILE_CHUNK": True, "FILE_MODIFIED_EPOCH": 1500000000}),
                  Message(b"new", {"NODE_PATH": "/n/b.csv", "FILE_CHUNK": True}),
                  Message(b"neg", {"NODE_PATH": "/n/c.csv", "FILE_MODIFIED_EPOCH": -5}))
    download_with(node, client, tmp_path, msgs)
    dl = tmp_path / "dl"
    assert (dl / "a.csv").read_bytes() == b"twothree" and os.stat(dl / "a.csv").st_mtime == 1500000000
    assert (dl / "b.csv").read_bytes() == b"new"
    assert abs(os.stat(dl / "c.csv").st_mtime - __import__("time").time()) < 300
    assert leftovers(dl) == []


def test_receive_handler_called_on_its_own(tmp_path):
    got = Progress()
    h = xh.NodeToLocalXferHandler(None, [], str(tmp_path / "dl"), got, "/n/")
    recv = h._api_download_files_request_handler
    recv(b"ab", None, {"NODE_PATH": "/n/x/a.csv", "FILE_CHUNK": True})       # missing file: created
    recv(b"cd", None, {"NODE_PATH": "/n/x/a.csv", "FILE_CHUNK": True, "FILE_MODIFIED_EPOCH": 1400000000.5})
    target = tmp_path / "dl" / "x" / "a.csv"
    assert target.read_bytes() == b"abcd" and os.stat(target).st_mtime == 1400000000.5
    recv(file_data=b"new", _=None, footer_dict={"NODE_PATH": "/n/x/a.csv"})
    assert target.read_bytes() == b"new"
    with pytest.raises(TypeError):  # a time that is not a number
        recv(b"zz", None, {"NODE_PATH": "/n/x/a.csv", "FILE_MODIFIED_EPOCH": "soon"})
    assert target.read_bytes() == b"new" and leftovers(tmp_path / "dl") == []
    assert got.calls == [("/n/x/a.csv", 2), ("/n/x/a.csv", 2), ("/n/x/a.csv", 3)]
    with pytest.raises(AssertionError):
        recv(b"x", None, None)


@pytest.mark.parametrize("msg,text", [("Node folder missing", "Cloud not download files. Node folder missing"),
                                      (None, "Cloud not download files. None")])
def test_failed_stream_result(node, client, tmp_path, msg, text):
    msgs = stream(Message(b"whole", {"NODE_PATH": "/n/a.csv"}), Message(b"part", {"NODE_PATH": "/n/b.csv"}),
                  ok=False, msg=msg)
    with pytest.raises(SystemError) as e:
        download_with(node, client, tmp_path, msgs)
    assert str(e.value) == text
    dl = tmp_path / "dl"
    assert os.listdir(dl) == ["a.csv"]  # the file in progress never takes its name


def test_a_cut_stream_leaves_no_partial_file_and_a_rerun_moves_the_rest(node, client, tmp_path):
    node.chunk_size = MIB
    files = {"/home/ubuntu/d/a.csv": b"x,y\n", "/home/ubuntu/d/z/big.bin": os.urandom(2 * MIB + 7)}
    for p, data in files.items():
        node_file(node, p, data)
    dl = tmp_path / "dl"
    (dl / "d" / "z").mkdir(parents=True)
    (dl / "d" / "z" / "big.bin").write_bytes(b"older copy")
    node.drop_after_chunks = 2  # a.csv whole, then the first chunk of big.bin, then the cut
    h = xh.NodeToLocalXferHandler(client, ["/home/ubuntu/d"], str(dl), None, "/home/ubuntu/")
    h.load_source_file_status()
    h.load_target_file_status()
    with pytest.raises(Exception):
        h.transfer()
    assert (dl / "d" / "a.csv").read_bytes() == b"x,y\n"
    assert (dl / "d" / "z" / "big.bin").read_bytes() == b"older copy" and leftovers(dl) == []
    node.drop_after_chunks = None
    got = Progress()
    run(xh.NodeToLocalXferHandler(client, ["/home/ubuntu/d"], str(dl), got, "/home/ubuntu/"))
    for p, data in files.items():
        assert (dl / p[len("/home/ubuntu/"):]).read_bytes() == data
    reqs = [r for c in node.connections for r in c.requests if type(r).__name__ == "DownloadFilesRequest"]
    assert reqs[-1].node_path_list == ["/home/ubuntu/d/z/big.bin"]
    assert {p for p, _ in got.calls} == {"/home/ubuntu/d/z/big.bin"}


# -- transfers the node performs ---------------------------------------------

def test_node_copy_reports_each_listed_file_after_success(node, client, node_tree):
    got = Progress()
    h = xh.NodeToSameNodeXferHandler(client, rb.NodeFileConnConf(), ["/home/ubuntu/d"], "/home/ubuntu/copy",
                                     got, "/home/ubuntu/")
    run(h)
    (req,) = node.connections[-1].requests
    assert type(req).__name__ == "CopyFilesRequest"
    assert (req.source_path_list, req.target_dir_path, req.source_path_to_cut) == \
        (["/home/ubuntu/d"], "/home/ubuntu/copy", "/home/ubuntu/")
    assert got.calls == [(r.file_path, r.file_size) for r in h.source_file_status_list] and len(got.calls) == 2
    assert (node.folder / "home/ubuntu/copy/d/s/a.csv").read_bytes() == b"x,y\n"
    h.transfer()
    assert len(got.calls) == 4


@pytest.mark.parametrize("reply", [Result("error", "copy failed on node"), Result("warning", "copy failed on node")])
def test_node_copy_failure_raises_with_the_node_message(node, client, node_tree, moravel_records, reply):
    node.answer("CopyFilesRequest", lambda req, conn: reply)
    got = Progress()
    h = xh.NodeToSameNodeXferHandler(client, None, ["/home/ubuntu/d"], "/c", got)
    h.load_source_file_status()
    with pytest.raises(SystemError, match="^copy failed on node$"):
        h.transfer()
    assert got.calls == [] and "Success : False \n Msg : copy failed on node" in messages(moravel_records)


def test_node_copy_with_a_failed_listing_still_sends_and_reports_nothing(node, client):
    got = Progress()
    h = xh.NodeToSameNodeXferHandler(client, None, ["/x"], "/c", got)
    h.transfer()
    assert got.calls == [] and type(node.connections[-1].requests[0]).__name__ == "CopyFilesRequest"


def test_node_to_s3(node, client, node_tree, s3_endpoint, all_logs):
    boto3.client("s3", region_name="us-east-1").create_bucket(Bucket="dst-bucket")
    got = Progress()
    conf = s3conf("dst-bucket")
    h = xh.NodeToCloudXferHandler(client, conf, ["/home/ubuntu/d"], "in/", got, "/home/ubuntu/")
    run(h)
    req = node.connections[-1].requests[-1]
    assert type(req).__name__ == "UploadNodeFilesToCloudRequest" and req.conn_conf.s3_bucket == "dst-bucket"
    assert list(vars(req)) == ["conn_conf", "source_path_list", "target_dir_path", "source_path_to_cut"]
    s3 = boto3.client("s3", region_name="us-east-1")
    assert s3.get_object(Bucket="dst-bucket", Key="in/d/s/a.csv")["Body"].read() == b"x,y\n"
    assert sorted(p for p, _ in got.calls) == sorted(node_tree)
    assert SECRET not in log_text(all_logs)


@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit])
def test_an_interrupt_while_dropping_a_restarted_file_reaches_the_caller(node, client, tmp_path, monkeypatch, exc):
    import threading

    real = os.unlink

    def unlink(path, *a, **k):
        # Only the handler's own temporary files, in the test's thread (the
        # node runs in another).
        if threading.current_thread() is threading.main_thread() and is_temporary(path):
            raise exc()
        return real(path, *a, **k)

    monkeypatch.setattr(os, "unlink", unlink)
    # The second message names the same file without FILE_CHUNK: the first
    # copy is dropped and the file starts anew.
    msgs = stream(Message(b"one", {"NODE_PATH": "/n/a.csv"}), Message(b"two", {"NODE_PATH": "/n/a.csv"}))
    with pytest.raises(exc):
        download_with(node, client, tmp_path, msgs)
    assert not (tmp_path / "dl" / "a.csv").exists()
