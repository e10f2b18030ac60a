"""FileTransferManager: the state machine, worker connections (obtained on the
right node, ended once unused), the handler of each direction with its
arguments, the checks before and after the connection, and the assertion-off
branches under python -O."""
import os

import pytest

import moravelcore.req_base as rb
import moravelcore.xfer_mgr as xm
from tests.support.node_fixtures import sky_of
from tests.support.node_workers import join_gateway_threads
from tests.support.worker_node import Result
from tests.xfer_handler._xh_helpers import Progress, s3conf
from tests.xfer_mgr._xm_helpers import put, worker_requests
from tests.support.fresh import run_fresh
import moravelcore.xfer_handler as xh

S = xm.FileTransferStatus


def upload_def(sky, tmp_path, **kw):
    src = tmp_path / "src"
    put(src / "a.txt", b"alpha")
    return xm.FileTransferDef(rb.DiskFileConnConf(), None, rb.NodeFileConnConf(), sky, [str(src)],
                              "/home/ubuntu/in/", str(src) + "/", **kw)


def ended(workers):
    assert join_gateway_threads() == []
    return list(workers.killed)


def test_states_of_a_transfer_and_its_repeat(gateway, workers, node, sky, tmp_path):
    m = xm.FileTransferManager(gateway, upload_def(sky, tmp_path, skip_unmodified_files=False))
    assert list(vars(m))[:5] == ["gateway_manager", "file_transfer_def", "on_file_package_transferred", "status",
                                 "handler"]
    assert (m.status, m.handler, m.on_file_package_transferred) == (S.INITIAL, None, None)
    m.transfer()
    assert m.status is S.FINISHED and node.connections_with("UploadFilesRequest")[0].wait_upload_end()
    assert (node.folder / "home/ubuntu/in/a.txt").read_bytes() == b"alpha"
    first = m.handler
    with pytest.raises(SystemError, match="^Couldn't start transfer$"):
        m.transfer()
    assert m.status is S.FINISHED and m.handler is first
    m.get_ready()
    assert m.status is S.READY and m.handler is not first
    assert first.sock_client is not m.handler.sock_client  # a new worker connection
    m.transfer()
    assert m.status is S.FINISHED
    assert len(worker_requests(node, "UploadFilesRequest")) == 2
    killed = ended(workers)
    assert len(killed) == 2 and len(set(killed)) == 2  # each transfer's worker ended once


def test_get_ready_twice_ends_the_replaced_worker(gateway, workers, node, sky, tmp_path):
    m = xm.FileTransferManager(gateway, upload_def(sky, tmp_path))
    m.get_ready()
    first_id = m.handler.sock_client.worker_id
    assert ended(workers) == []
    m.get_ready()
    assert ended(workers) == [first_id]
    m.transfer()
    assert len(ended(workers)) == 2


def test_a_raising_handler_leaves_in_progress_and_ends_its_worker(gateway, workers, node, sky, tmp_path):
    node.answer("UploadFilesRequest", lambda req, conn: Result("error", "read-only disk"))
    m = xm.FileTransferManager(gateway, upload_def(sky, tmp_path))
    with pytest.raises(SystemError, match="read-only disk"):
        m.transfer()
    assert m.status is S.IN_PROGRESS
    assert len(ended(workers)) == 1
    with pytest.raises(SystemError, match="^Couldn't start transfer$"):
        m.transfer()
    m.handler = None
    m.status = S.READY
    with pytest.raises(SystemError, match="^Couldn't start transfer$"):
        m.transfer()


@pytest.mark.parametrize("reply", [Result("error", "No room on node: 0 workers free"),
                                   Result("warning", "Worker pool is busy")])
def test_create_worker_refusal_passes_its_message(gateway, workers, node, sky, tmp_path, reply):
    workers.create_reply = reply
    m = xm.FileTransferManager(gateway, upload_def(sky, tmp_path))
    for op in (m.get_ready, m.transfer):
        with pytest.raises(SystemError) as ei:
            op()
        assert str(ei.value) == reply.msg
        assert (m.status, m.handler) == (S.INITIAL, None)
    assert ended(workers) == [] and workers.created == []


def test_create_worker_failure_raises_through(workers, sky, tmp_path):
    class Broken:
        def create_worker(self, node):
            raise SystemError("Could not create Node worker")

    m = xm.FileTransferManager(Broken(), upload_def(sky, tmp_path))
    with pytest.raises(SystemError, match="^Could not create Node worker$"):
        m.get_ready()
    assert m.status is S.INITIAL


def test_listing_failure_keeps_the_new_handler_and_status(gateway, workers, node, sky, tmp_path, monkeypatch):
    def fail(self):
        raise RuntimeError("listing failed")

    monkeypatch.setattr(xh.LocalToNodeXferHandler, "load_target_file_status", fail)
    m = xm.FileTransferManager(gateway, upload_def(sky, tmp_path))
    with pytest.raises(RuntimeError, match="^listing failed$"):
        m.get_ready()
    assert m.status is S.INITIAL and m.handler is not None and m.handler.source_file_status_list


def defs(src_sky, dst_sky, tmp_path):
    s3a, s3b, disk, nodec = s3conf("src-bucket"), s3conf("dst-bucket"), rb.DiskFileConnConf(), rb.NodeFileConnConf()
    return {
        # direction: (source conf, target conf, handler class, node that gives the worker, leading arguments)
        "LOCAL_TO_NODE": (disk, nodec, xh.LocalToNodeXferHandler, "target", ()),
        "NODE_TO_LOCAL": (nodec, disk, xh.NodeToLocalXferHandler, "source", ()),
        "LOCAL_TO_CLOUD": (disk, s3b, xh.LocalToCloudXferHandler, "target", ("target_conn_conf",)),
        "CLOUD_TO_CLOUD": (s3a, s3b, xh.CloudToCloudXferHandler, "source", ("source_conn_conf", "target_conn_conf")),
        "CLOUD_TO_LOCAL": (s3a, disk, xh.CloudToLocalXferHandler, "source", ("source_conn_conf", "target_conn_conf")),
        "NODE_TO_CLOUD": (nodec, s3b, xh.NodeToCloudXferHandler, "source", ("target_conn_conf",)),
    }


@pytest.mark.parametrize("direction", ["LOCAL_TO_NODE", "NODE_TO_LOCAL", "LOCAL_TO_CLOUD", "CLOUD_TO_CLOUD",
                                       "CLOUD_TO_LOCAL", "NODE_TO_CLOUD", "NODE_TO_SAME_NODE", "LOCAL_TO_LOCAL"])
def test_selection_node_class_and_arguments(direction, gateway, workers, node, sky, tmp_path):
    a, b = sky, sky_of(node)
    if direction == "NODE_TO_SAME_NODE":
        b = sky_of(node, uuid=a.uuid)
        b.instance_id = a.instance_id = "i-same"
        src, dst, cls, side, lead = rb.NodeFileConnConf(), rb.NodeFileConnConf(), xh.NodeToSameNodeXferHandler, \
            "source", ("source_conn_conf",)
    elif direction == "LOCAL_TO_LOCAL":
        src, dst, cls, side, lead = rb.DiskFileConnConf(), rb.DiskFileConnConf(), xh.LocalToLocalXferHandler, None, ()
    else:
        src, dst, cls, side, lead = defs(a, b, tmp_path)[direction]
    paths = ["/p/x"]
    d = xm.FileTransferDef(src, a, dst, b, paths, "/t/", "/p/", False)
    cb = Progress()
    h = xm.FileTransferManager(gateway, d, cb)._get_handler()
    assert type(h) is cls
    assert (h.source_path_list is paths, h.target_dir_path, h.on_file_package_transferred is cb,
            h.source_path_to_cut, h.skip_unmodified_files) == (True, "/t/", True, "/p/", False)
    for name in lead:
        assert getattr(h, name) is getattr(d, name)
    if side is None:
        assert workers.created == [] and not hasattr(h, "sock_client")
        return
    worker_node, other = (a, b) if side == "source" else (b, a)
    assert h.sock_client.worker_id in worker_node.worker_id_list
    if other.uuid != worker_node.uuid:
        assert other.worker_id_list == []
    assert ended(workers) == []  # the handler's worker lives with it


def test_manager_without_callback_passes_none(gateway, workers, sky, tmp_path):
    m = xm.FileTransferManager(gateway, xm.FileTransferDef(rb.DiskFileConnConf(), sky, rb.DiskFileConnConf(), sky,
                                                           [], str(tmp_path)))
    h = m._get_handler()
    assert h.on_file_package_transferred is None and workers.created == []


def test_check_after_the_connection_ends_that_worker(gateway, workers, node, sky):
    d = xm.FileTransferDef(s3conf("a"), sky, s3conf("b"), sky, ["raw/"], "x/")
    d.target_conn_conf = rb.DiskFileConnConf()
    m = xm.FileTransferManager(gateway, d)
    with pytest.raises(AssertionError) as ei:
        m.get_ready()
    assert str(ei.value) == "" and m.handler is None and m.status is S.INITIAL
    assert len(workers.created) >= 1 and ended(workers) == [workers.created[0]]


@pytest.mark.parametrize("change", ["other_node", "source_conf", "target_conf"])
def test_checks_before_the_connection_obtain_no_worker(gateway, workers, node, sky, change):
    d = xm.FileTransferDef(rb.NodeFileConnConf(), sky, rb.NodeFileConnConf(), sky, ["/a"], "/b")
    if change == "other_node":
        other = sky_of(node)
        other.instance_id = "i-other"
        d.target_node = other
    elif change == "source_conf":
        d.source_conn_conf = rb.DiskFileConnConf()
    else:
        d.target_conn_conf = s3conf()
    with pytest.raises(AssertionError):
        xm.FileTransferManager(gateway, d).get_ready()
    d2 = xm.FileTransferDef(rb.NodeFileConnConf(), sky, s3conf(), sky, ["/a"], "b/")
    d2.source_conn_conf = rb.DiskFileConnConf()
    with pytest.raises(AssertionError):
        xm.FileTransferManager(gateway, d2).get_ready()
    assert workers.created == []


def test_unknown_direction(sky):
    d = xm.FileTransferDef(rb.DiskFileConnConf(), None, rb.DiskFileConnConf(), None, [], "/b")
    for value, text in ((99, "99"), ("LOCAL", "LOCAL"), (None, "None")):
        d.file_transfer_type = value
        with pytest.raises(NotImplementedError) as ei:
            xm.FileTransferManager(object(), d)._get_handler()
        assert str(ei.value) == f"File transfer type: {text} not supported."


def test_constructor_failure_ends_the_worker(gateway, workers, node, sky):
    d = xm.FileTransferDef(rb.DiskFileConnConf(), None, rb.NodeFileConnConf(), sky, ["/a"], 5)
    with pytest.raises(TypeError):
        xm.FileTransferManager(gateway, d).get_ready()
    assert ended(workers) == [workers.created[0]]


ASSERTIONS_OFF = """
import moravelcore.base_def as bd, moravelcore.req_base as rb, moravelcore.sky_def as sd
import moravelcore.xfer_mgr as xm

class Gateway:
    calls = []
    def create_worker(self, node):
        self.calls.append(node.uuid)
        return ("client", 7, bd.OPResult(success=True))
    def kill_worker(self, node, worker_id):
        self.calls.append(("kill", worker_id))

def node(iid):
    n = sd.LocalTestSkyNode(uuid="u-" + iid, name="n", dns_address="127.0.0.1")
    n.instance_id = iid
    return n

s3 = rb.S3ConnConf(aws_region="us-east-1", aws_access_key_id="k", aws_secret_access_key="s", s3_bucket="b")
d = xm.FileTransferDef(s3, node("a"), rb.DiskFileConnConf(), None, ["raw/"], "/tmp/x")
d.target_conn_conf = s3
g = Gateway()
h = xm.FileTransferManager(g, d)._get_handler()
print(type(h).__name__, h.sock_client, h.target_conn_conf is s3)
d = xm.FileTransferDef(rb.NodeFileConnConf(), node("a"), rb.NodeFileConnConf(), node("a"), ["/a"], "/b")
d.target_node, d.target_conn_conf = node("b"), s3
h = xm.FileTransferManager(g, d)._get_handler()
print(type(h).__name__, g.calls)
"""


def test_assertions_off_under_python_O():
    r = run_fresh(ASSERTIONS_OFF, optimize=True)
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == ["CloudToLocalXferHandler client True", "NodeToSameNodeXferHandler ['u-a', 'u-a']"]
    r = run_fresh(ASSERTIONS_OFF)
    assert r.returncode != 0 and "AssertionError" in r.stderr
