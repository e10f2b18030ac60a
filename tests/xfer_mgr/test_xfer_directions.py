"""The transfer manager end to end in all eight directions, against the test
Worker Node over TLS on 127.0.0.1, through a real GatewayManager and
CloudManager (pool refill included) and moto's server for the S3 sides."""
import os
from pathlib import Path

import boto3
import pytest

import moravelcore.req_base as rb
import moravelcore.xfer_mgr as xm
from tests.support.node_workers import join_gateway_threads
from tests.xfer_handler._xh_helpers import Progress, s3conf
from tests.xfer_mgr._xm_helpers import bucket, put, worker_requests

DATA = {"a.csv": b"a,b\n1,2\n", "sub/b.bin": os.urandom(5000)}


def local_tree(base):
    for rel, data in DATA.items():
        put(base / rel, data)
    return base


def node_tree(node):
    for rel, data in DATA.items():
        put(node.folder / "home/ubuntu/d" / rel, data)


def s3_tree(name):
    bucket(name, [("raw/" + k, v) for k, v in DATA.items()])


def s3_objects(name, prefix):
    s3 = boto3.client("s3", region_name="us-east-1")
    out = {}
    for o in s3.list_objects_v2(Bucket=name, Prefix=prefix).get("Contents", []):
        out[o["Key"][len(prefix):]] = s3.get_object(Bucket=name, Key=o["Key"])["Body"].read()
    return out


def local_files(base):
    out = {}
    for top, _, names in os.walk(base):
        for n in names:
            p = os.path.join(top, n)
            out[os.path.relpath(p, base)] = Path(p).read_bytes()
    return out


# direction -> (source conf, target conf, set-up, source paths, target dir, cut, arrived, progress paths)
def cases(tmp, node):
    src_local = tmp / "src"
    node_src = ["/home/ubuntu/d"]
    return {
        "LOCAL_TO_LOCAL": (rb.DiskFileConnConf(), rb.DiskFileConnConf(), lambda: local_tree(src_local),
                           [str(src_local)], str(tmp / "dst") + "/", str(src_local) + "/",
                           lambda: local_files(tmp / "dst"), lambda: [str(src_local / k) for k in DATA]),
        "LOCAL_TO_NODE": (rb.DiskFileConnConf(), rb.NodeFileConnConf(), lambda: local_tree(src_local),
                          [str(src_local)], "/home/ubuntu/in/", str(src_local) + "/",
                          lambda: local_files(node.folder / "home/ubuntu/in"),
                          lambda: [str(src_local / k) for k in DATA]),
        "NODE_TO_LOCAL": (rb.NodeFileConnConf(), rb.DiskFileConnConf(), lambda: node_tree(node), node_src,
                          str(tmp / "dl"), "/home/ubuntu/d/", lambda: local_files(tmp / "dl"),
                          lambda: ["/home/ubuntu/d/" + k for k in DATA]),
        "LOCAL_TO_CLOUD": (rb.DiskFileConnConf(), s3conf("dst-bucket"), lambda: local_tree(src_local),
                           [str(src_local)], "in/", str(src_local) + "/", lambda: s3_objects("dst-bucket", "in/"),
                           lambda: [str(src_local / k) for k in DATA]),
        "CLOUD_TO_CLOUD": (s3conf("src-bucket"), s3conf("dst-bucket"), lambda: s3_tree("src-bucket"), ["raw/"],
                           "archive/", "raw/", lambda: s3_objects("dst-bucket", "archive/"),
                           lambda: ["raw/" + k for k in DATA]),
        "CLOUD_TO_LOCAL": (s3conf("src-bucket"), rb.DiskFileConnConf(), lambda: s3_tree("src-bucket"), ["raw/"],
                           str(tmp / "dl"), "raw/", lambda: local_files(tmp / "dl"),
                           lambda: ["raw/" + k for k in DATA]),
        "NODE_TO_SAME_NODE": (rb.NodeFileConnConf(), rb.NodeFileConnConf(), lambda: node_tree(node), node_src,
                              "/home/ubuntu/copy", "/home/ubuntu/d/",
                              lambda: local_files(node.folder / "home/ubuntu/copy"),
                              lambda: ["/home/ubuntu/d/" + k for k in DATA]),
        "NODE_TO_CLOUD": (rb.NodeFileConnConf(), s3conf("dst-bucket"), lambda: node_tree(node), node_src, "in/",
                          "/home/ubuntu/d/", lambda: s3_objects("dst-bucket", "in/"),
                          lambda: ["/home/ubuntu/d/" + k for k in DATA]),
    }


@pytest.mark.parametrize("direction", [m.name for m in xm.FileTransferType])
def test_direction_end_to_end(direction, gateway, workers, node, sky, tmp_path, s3_endpoint):
    src, dst, setup, paths, target, cut, arrived, progress_paths = cases(tmp_path, node)[direction]
    bucket("dst-bucket")
    setup()
    got = Progress()
    d = xm.FileTransferDef(src, sky, dst, sky, paths, target, cut)
    assert d.file_transfer_type.name == direction
    m = xm.FileTransferManager(gateway, d, got)
    m.transfer()
    assert m.status is xm.FileTransferStatus.FINISHED
    if direction == "LOCAL_TO_CLOUD":
        up = [c for c in node.connections if any(type(q).__name__ == "UploadFilesToCloudRequest"
                                                 for q in c.requests)]
        assert up and up[0].closed.wait(30)  # the node puts the last object after the stop message
    if direction == "LOCAL_TO_NODE":
        assert node.connections_with("UploadFilesRequest")[0].wait_upload_end()
    assert arrived() == DATA
    reported = progress_paths()
    assert sorted({p for p, _ in got.calls}) == sorted(reported)
    for p, key in zip(reported, DATA):
        assert got.total(p) == len(DATA[key])
    assert join_gateway_threads() == []
    if direction == "LOCAL_TO_LOCAL":
        assert workers.created == [] and node.connections == []
        return
    # One worker of its own, created on a pool miss and ended when the transfer ended;
    # the pool's refill created the others, which stay for the next caller.
    used = workers.created[0]
    kills = [(wid, req.worker_id) for wid, req in workers.kill_requests]
    assert kills == [(used, used)] and workers.killed == [used]
    assert len(worker_requests(node, "CreateWorkerRequest")) == len(workers.created)
