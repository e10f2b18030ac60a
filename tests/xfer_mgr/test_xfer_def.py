"""FileTransferDef: the classification in rule order, the rejection, same node
by instance id, the location texts, and the two enumerations."""
import enum

import pytest

import moravelcore.req_base as rb
import moravelcore.sky_def as sd
import moravelcore.xfer_mgr as xm

T = xm.FileTransferType


class MyDisk(rb.DiskFileConnConf):
    pass


def sky(instance_id="i-1", dns="node-a.example"):
    n = sd.LocalTestSkyNode(uuid="u-" + str(instance_id), name="n", dns_address=dns)
    n.instance_id, n.dns_address = instance_id, dns
    return n


DISK, NODE, S3 = rb.DiskFileConnConf, rb.NodeFileConnConf, rb.S3ConnConf


@pytest.mark.parametrize("src,dst,want", [
    (DISK, DISK, T.LOCAL_TO_LOCAL),
    (MyDisk, DISK, T.LOCAL_TO_LOCAL),  # a derived class matches its base
    (DISK, NODE, T.LOCAL_TO_NODE),
    (NODE, DISK, T.NODE_TO_LOCAL),
    (DISK, S3, T.LOCAL_TO_CLOUD),
    (S3, S3, T.CLOUD_TO_CLOUD),
    (S3, MyDisk, T.CLOUD_TO_LOCAL),
    (NODE, NODE, T.NODE_TO_SAME_NODE),
    (NODE, S3, T.NODE_TO_CLOUD),
])
def test_classification(src, dst, want):
    a = sky()
    d = xm.FileTransferDef(src(), a, dst(), a, ["/x"], "/y")
    assert d.file_transfer_type is want


class DiskAndNode(rb.NodeFileConnConf, rb.DiskFileConnConf):
    """Matches two rules: the first one decides."""


def test_rule_order_first_match_decides():
    d = xm.FileTransferDef(DiskAndNode(), None, DiskAndNode(), None, [], "/y")
    assert d.file_transfer_type is T.LOCAL_TO_LOCAL
    d = xm.FileTransferDef(DiskAndNode(), None, rb.NodeFileConnConf(), None, [], "/y")
    assert d.file_transfer_type is T.LOCAL_TO_NODE


class Other(rb.ConnConf):
    pass


@pytest.mark.parametrize("src,dst,text", [
    (S3(), NODE(), "Transfer from S3 to NODE_FILE is not supported"),
    (Other(), DISK(), None),
    (DISK(), Other(), None),
])
def test_rejection(src, dst, text):
    with pytest.raises(SystemError) as ei:
        xm.FileTransferDef(src, None, dst, None, ["/x"], "/y")
    want = text or f"Transfer from {src.conn_type} to {dst.conn_type} is not supported"
    assert str(ei.value) == want


def test_same_node_by_instance_id():
    same = xm.FileTransferDef(NODE(), sky("i-7", "a"), NODE(), sky("i-7", "b"), [], "/y")
    assert same.file_transfer_type is T.NODE_TO_SAME_NODE
    assert xm.FileTransferDef(NODE(), None, NODE(), None, [], "/y").file_transfer_type is T.NODE_TO_SAME_NODE
    for a, b in ((sky("i-1"), sky("i-2")), (sky("i-1"), None), (None, sky("i-1")), (sky("i-1"), "i-1")):
        with pytest.raises(SystemError, match="^Transfer from NODE_FILE to NODE_FILE is not supported$"):
            xm.FileTransferDef(NODE(), a, NODE(), b, [], "/y")
    # The nodes take no part in the other rules.
    assert xm.FileTransferDef(NODE(), sky("i-1"), DISK(), sky("i-2"), [], "/y").file_transfer_type is T.NODE_TO_LOCAL


def test_fields_hold_the_callers_objects():
    paths, s, t, a = ["/a"], DISK(), NODE(), sky()
    d = xm.FileTransferDef(source_conn_conf=s, source_node=None, target_conn_conf=t, target_node=a,
                           source_path_list=paths, target_dir_path="/t")
    assert list(vars(d)) == ["source_conn_conf", "source_node", "target_conn_conf", "target_node",
                             "source_path_list", "target_dir_path", "source_path_to_cut", "skip_unmodified_files",
                             "file_transfer_type"]
    assert d.source_path_list is paths and d.source_conn_conf is s and d.target_node is a
    assert (d.source_path_to_cut, d.skip_unmodified_files) == (None, True)
    with pytest.raises(TypeError):
        xm.FileTransferDef(s, None, t, a, paths)


@pytest.mark.parametrize("src,dst,source_text,target_text", [
    (NODE, DISK, "src.dns : /cut", "Local : /t"),
    (DISK, NODE, "Local : /cut", "dst.dns : /t"),
    (DISK, DISK, "Local : /cut", "Local : /t"),
    (DISK, S3, "Local : /cut", "Cloud : /t"),
    (S3, S3, "Cloud : /cut", "Cloud : /t"),
    (S3, DISK, "src.dns : /cut", "Local : /t"),
    (NODE, NODE, "src.dns : /cut", "Local : /t"),
    (NODE, S3, "src.dns : /cut", "Cloud : /t"),
])
def test_location_texts(src, dst, source_text, target_text):
    a, b = sky("i-1", "src.dns"), sky("i-1", "dst.dns")
    # a bucket side shows "Cloud", never its bucket's name
    side = lambda kind: kind(s3_bucket="sales") if kind is S3 else kind()  # noqa: E731
    d = xm.FileTransferDef(side(src), a, side(dst), b, ["/x"], "/t", "/cut")
    assert (d.source_text, d.target_text) == (source_text, target_text)
    d.source_path_to_cut, d.target_dir_path = None, None  # computed on every read
    assert d.source_text.endswith(" : None") and d.target_text.endswith(" : None")


def test_location_of_an_absent_node_and_read_only_texts():
    d = xm.FileTransferDef(DISK(), None, NODE(), None, ["/x"], "/t")
    assert (d.source_text, d.target_text) == ("Local : None", "None : /t")
    with pytest.raises(AttributeError):
        d.source_text = "x"


def test_enumerations():
    assert [(m.name, m.value) for m in T] == [
        ("NODE_TO_LOCAL", 1), ("LOCAL_TO_NODE", 2), ("LOCAL_TO_LOCAL", 3), ("LOCAL_TO_CLOUD", 4),
        ("CLOUD_TO_CLOUD", 5), ("CLOUD_TO_LOCAL", 6), ("NODE_TO_SAME_NODE", 7), ("NODE_TO_CLOUD", 8)]
    S = xm.FileTransferStatus
    assert [(m.name, m.value) for m in S] == [("INITIAL", 1), ("READY", 2), ("IN_PROGRESS", 3), ("FINISHED", 4)]
    assert type(T) is enum.EnumMeta and not issubclass(T, int) and T(8) is T.NODE_TO_CLOUD
    assert str(T.NODE_TO_CLOUD) == "FileTransferType.NODE_TO_CLOUD" and T.__module__ == "moravelcore.xfer_mgr"


class _Raising:
    """Raises `exc` from __eq__ and __str__."""

    def __init__(self, exc):
        self.exc = exc

    def __eq__(self, other):
        raise self.exc

    __hash__ = object.__hash__

    def __str__(self):
        raise self.exc


def _conf_raising(exc):
    class Conf(rb.ConnConf):
        @property
        def conn_type(self):
            raise exc

        @conn_type.setter
        def conn_type(self, value):
            pass
    return Conf()


def _conf_typed(value):
    c = Other()
    c.conn_type = value
    return c


@pytest.mark.parametrize("make", [
    lambda exc: xm.FileTransferDef(_conf_raising(exc), None, DISK(), None, [], "/y"),
    lambda exc: xm.FileTransferDef(_conf_typed(_Raising(exc)), None, DISK(), None, [], "/y"),
    lambda exc: xm.FileTransferDef(NODE(), _Raising(exc), NODE(), sky(), [], "/y"),
], ids=["conn_type", "conn_type_str", "node_eq"])
@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit])
def test_interrupts_and_exits_reach_the_caller(make, exc):
    with pytest.raises(exc):
        make(exc())


def test_a_conf_without_conn_type_is_named_none():
    with pytest.raises(SystemError, match="^Transfer from None to DISK_FILE is not supported$"):
        xm.FileTransferDef(_conf_raising(AttributeError("no")), None, DISK(), None, [], "/y")
