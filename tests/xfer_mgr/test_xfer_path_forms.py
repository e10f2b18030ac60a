"""A source folder given with or without its trailing separator, with the cut
text (the folder itself, or the folder holding it) given with or without one:
every direction lists the folder its files went to, and a second transfer
after one file changed sends that file alone where the front can tell a whole
file (the target keeps the source's times). The test Worker Node over TLS on
127.0.0.1 and moto's server, through a real GatewayManager."""
import boto3
import pytest

import moravelcore.req_base as rb
import moravelcore.xfer_mgr as xm
from tests.support.node_workers import join_gateway_threads
from tests.xfer_handler._xh_helpers import Progress, s3conf
from tests.xfer_mgr._xm_helpers import bucket, put

DATA = {"a.csv": b"a,b\n1,2\n", "sub/b.bin": bytes(range(256)) * 20, "c.txt": b"first"}
CHANGED = "c.txt"

# (folder as given, cut as given, where the files go below the target folder),
# from the folder's own path without its separator: the cut names the folder
# itself, or the folder that holds it.
def _parent(p):
    return p.rsplit("/", 1)[0]


def _name(p):
    return p.rsplit("/", 1)[1] + "/"


FORMS = {
    "folder-cut/": lambda p: (p, p + "/", ""),
    "folder/-cut/": lambda p: (p + "/", p + "/", ""),
    "folder-cut": lambda p: (p, p, ""),
    "folder/-cut": lambda p: (p + "/", p, ""),
    "folder-parent/": lambda p: (p, _parent(p) + "/", _name(p)),
    "folder/-parent": lambda p: (p + "/", _parent(p), _name(p)),
    "folder-parent": lambda p: (p, _parent(p), _name(p)),
}


def s3_put(name, key, data):
    boto3.client("s3", region_name="us-east-1").put_object(Bucket=name, Key=key, Body=data)


def s3_read(name, prefix):
    s3 = boto3.client("s3", region_name="us-east-1")
    return {o["Key"][len(prefix):]: s3.get_object(Bucket=name, Key=o["Key"])["Body"].read()
            for o in s3.list_objects_v2(Bucket=name, Prefix=prefix).get("Contents", [])}


def read_tree(base):
    return {str(p.relative_to(base)): p.read_bytes() for p in sorted(base.rglob("*")) if p.is_file()}


class Side:
    """One side of a transfer: its connection settings, the folder's path as the
    transfer names it, how a file is written there and read back, and the
    spelling of a file's path in listings and progress reports."""

    def __init__(self, conf, folder, write, read, spell):
        self.conf, self.folder, self.write, self.read, self.spell = conf, folder, write, read, spell


def local_side(base):
    return Side(rb.DiskFileConnConf(), str(base), lambda rel, data, t: put(base / rel, data, t),
                lambda: read_tree(base), lambda rel: str(base / rel))


def node_side(node, path):
    disk = node.folder / path.lstrip("/")
    return Side(rb.NodeFileConnConf(), path, lambda rel, data, t: put(disk / rel, data, t),
                lambda: read_tree(disk), lambda rel: f"{path}/{rel}")


def s3_side(name, prefix):
    return Side(s3conf(name), prefix, lambda rel, data, t: s3_put(name, f"{prefix}/{rel}", data),
                lambda: s3_read(name, prefix + "/"), lambda rel: f"{prefix}/{rel}")


# direction -> (source, target); the target folder is given with its separator
# where the direction's rule appends file paths to it as texts.
def sides(tmp, node):
    return {
        "LOCAL_TO_NODE": (local_side(tmp / "src"), node_side(node, "/home/ubuntu/x")),
        "NODE_TO_LOCAL": (node_side(node, "/home/ubuntu/d"), local_side(tmp / "dl")),
        "LOCAL_TO_LOCAL": (local_side(tmp / "src"), local_side(tmp / "dst")),
        "LOCAL_TO_CLOUD": (local_side(tmp / "src"), s3_side("dst-bucket", "in")),
        "CLOUD_TO_CLOUD": (s3_side("src-bucket", "data/raw"), s3_side("dst-bucket", "archive")),
        "NODE_TO_SAME_NODE": (node_side(node, "/home/ubuntu/d"), node_side(node, "/home/ubuntu/copy")),
        "NODE_TO_CLOUD": (node_side(node, "/home/ubuntu/d"), s3_side("dst-bucket", "in")),
    }


# What the second transfer sends: the changed file alone where the target
# keeps the source's times; everything into a bucket (S3 keeps the time an
# object was put); a copy between buckets compares the two puts' times, whose
# second may or may not be the same, and the node decides for its own copies:
# only their listings are held.
SECOND = {"LOCAL_TO_NODE": "changed", "NODE_TO_LOCAL": "changed", "LOCAL_TO_LOCAL": "changed",
          "LOCAL_TO_CLOUD": "all", "CLOUD_TO_CLOUD": None, "NODE_TO_SAME_NODE": None, "NODE_TO_CLOUD": None}


def run(gateway, node, source, target, form, sky):
    """One transfer of the folder in the form; its handler and the paths it reported."""
    folder, cut, _ = FORMS[form](source.folder)
    got = Progress()
    d = xm.FileTransferDef(source.conf, sky, target.conf, sky, [folder], target.folder + "/", cut)
    m = xm.FileTransferManager(gateway, d, got)
    m.transfer()
    assert m.status is xm.FileTransferStatus.FINISHED
    # The node stores what a stream sent once its end arrived, and puts the
    # last object into a bucket after it.
    for c in node.connections_with("UploadFilesRequest"):
        assert c.wait_upload_end()
    for c in node.connections_with("UploadFilesToCloudRequest"):
        assert c.closed.wait(30)
    assert join_gateway_threads() == []
    return m.handler, {p for p, _ in got.calls}


@pytest.mark.parametrize("form", list(FORMS))
@pytest.mark.parametrize("direction", list(SECOND))
def test_folder_and_cut_forms_list_and_skip_alike(direction, form, gateway, workers, node, sky, tmp_path,
                                                  s3_endpoint):
    source, target = sides(tmp_path, node)[direction]
    bucket("src-bucket")
    bucket("dst-bucket")
    for rel, data in DATA.items():
        source.write(rel, data, 1700000000.5)
    under = FORMS[form](source.folder)[2]
    run(gateway, node, source, target, form, sky)
    assert target.read() == {under + rel: data for rel, data in DATA.items()}

    source.write(CHANGED, b"second, longer", 1700000100.5)
    handler, sent = run(gateway, node, source, target, form, sky)
    assert target.read() == {under + rel: data for rel, data in {**DATA, CHANGED: b"second, longer"}.items()}
    # the folder the files went to was listed, whatever the form
    assert sorted(r.file_path for r in handler.target_file_status_list) == sorted(target.spell(under + rel)
                                                                                  for rel in DATA)
    if SECOND[direction] == "changed":
        assert sent == {source.spell(CHANGED)}
    elif SECOND[direction] == "all":
        assert sent == set(map(source.spell, DATA))
