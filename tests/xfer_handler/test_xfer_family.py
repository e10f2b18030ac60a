"""The transfer handler family: the fourteen classes, their bases, abstract
members, constructors and fields, progress reports and the loader records."""
import datetime
import inspect

import pytest

import moravelcore.base_conf as bc
import moravelcore.req_def as rd
import moravelcore.xfer_handler as xh
from tests.xfer_handler._xh_helpers import Progress, s3conf
from tests.support.abstract import missing_abstract_methods
from tests.support.fresh import run_fresh

CLASSES = ["FileStatusLoader", "DiskFileStatusLoader", "NodeFileStatusLoader", "CloudFileStatusLoader",
           "XferHandler", "UploadXferHandler", "NodeToLocalXferHandler", "LocalToLocalXferHandler",
           "LocalToNodeXferHandler", "LocalToCloudXferHandler", "CloudToCloudXferHandler",
           "CloudToLocalXferHandler", "NodeToSameNodeXferHandler", "NodeToCloudXferHandler"]
BASE = ["logger", "base_conf", "source_path_list", "target_dir_path", "on_file_package_transferred",
        "source_path_to_cut", "skip_unmodified_files", "source_file_status_list", "target_file_status_list",
        "target_path_list"]
FIVE = ["source_path_list", "target_dir_path", "on_file_package_transferred", "source_path_to_cut",
        "skip_unmodified_files"]
SOCK = object()

# class, arguments before the base five, fields the class adds (in order)
CTORS = [
    ("LocalToLocalXferHandler", [], []),
    ("NodeToLocalXferHandler", [SOCK], ["sock_client"]),
    ("LocalToNodeXferHandler", [SOCK], ["sock_client"]),
    ("LocalToCloudXferHandler", [SOCK, "TCONF"], ["sock_client", "target_conn_conf"]),
    ("NodeToCloudXferHandler", [SOCK, "TCONF"], ["sock_client", "target_conn_conf"]),
    ("NodeToSameNodeXferHandler", [SOCK, "SCONF"], ["sock_client", "source_conn_conf"]),
    ("CloudToCloudXferHandler", [SOCK, "S3", "TCONF"],
     ["sock_client", "source_conn_conf", "target_conn_conf", "s3_client", "current_source_key"]),
    ("CloudToLocalXferHandler", [SOCK, "S3", "TCONF"],
     ["sock_client", "source_conn_conf", "target_conn_conf", "s3_client", "current_source_key"]),
]


def lead_args(lead):
    return [s3conf() if a == "S3" else a for a in lead]


def test_module_holds_the_fourteen_classes_in_order():
    assert [n for n in vars(xh) if not n.startswith("__")] == CLASSES
    assert xh.FileStatusLoader.__bases__ == (__import__("abc").ABC,)
    assert xh.XferHandler.__bases__ == (__import__("abc").ABC,)
    assert xh.UploadXferHandler.__bases__ == (xh.XferHandler, __import__("abc").ABC)
    assert xh.LocalToCloudXferHandler.__bases__ == (xh.UploadXferHandler,)
    assert xh.NodeToCloudXferHandler.__bases__ == (xh.XferHandler,)
    assert all(getattr(xh, n).__module__ == "moravelcore.xfer_handler" for n in CLASSES)


def test_fresh_import_makes_only_classes_and_starts_nothing():
    r = run_fresh("import threading, socket\n"
                  "n = threading.active_count()\n"
                  "import moravelcore.xfer_handler as x\n"
                  "assert threading.active_count() == n\n"
                  "print(sorted(k for k, v in vars(x).items() if not k.startswith('__') and not isinstance(v, type)))")
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == "[]"


@pytest.mark.parametrize("name", ["FileStatusLoader", "XferHandler", "UploadXferHandler"])
def test_abstract_roots_refuse_instances(name):
    with pytest.raises(TypeError, match="Can't instantiate abstract class"):
        getattr(xh, name)(*([SOCK] if name == "UploadXferHandler" else []), *([["a"], "/t"] if name != "FileStatusLoader" else []))


def test_subclass_missing_an_operation_stays_abstract():
    class Half(xh.XferHandler):
        def convert_source_paths_to_target_paths(self):
            return []

        def load_source_file_status(self):
            pass

    with pytest.raises(TypeError) as ei:
        Half([], "/t")
    assert missing_abstract_methods(ei.value, "Half") == ["load_target_file_status", "transfer"]


@pytest.mark.parametrize("name,member,args", [
    ("FileStatusLoader", "load", (["a"],)),
    ("XferHandler", "convert_source_paths_to_target_paths", ()),
    ("XferHandler", "load_source_file_status", ()),
    ("XferHandler", "load_target_file_status", ()),
    ("XferHandler", "transfer", ()),
    ("UploadXferHandler", "create_api_request", ()),
    ("UploadXferHandler", "_get_footer_key_for_target_path", ()),
])
def test_abstract_members_do_nothing_when_reached_through_super(name, member, args):
    f = getattr(getattr(xh, name), member)
    assert f.__isabstractmethod__ is True
    assert f(object(), *args) is None


@pytest.mark.parametrize("name,lead,own", CTORS)
def test_constructor_fields_in_order_with_defaults(name, lead, own):
    h = getattr(xh, name)(*lead_args(lead), ["/a/x.csv"], "/t")
    assert list(vars(h)) == BASE + own
    assert (h.on_file_package_transferred, h.source_path_to_cut, h.skip_unmodified_files) == (None, None, True)
    assert h.source_file_status_list is None and h.target_file_status_list is None
    assert len(h.target_path_list) == 1
    if "sock_client" in own:
        assert h.sock_client is SOCK
    if "current_source_key" in own:
        assert h.current_source_key is None
        assert type(h.s3_client).__name__ == "S3"
    assert h.base_conf is bc.base_conf_glbl


@pytest.mark.parametrize("name,lead,own", CTORS)
def test_constructor_by_name_none_folder_and_bad_arguments(name, lead, own):
    cls = getattr(xh, name)
    params = list(inspect.signature(cls.__init__).parameters)[1:]
    assert params[-5:] == FIVE and len(params) == len(lead) + 5
    kw = dict(zip(params, lead_args(lead) + [[], None, print, "/x", False]))
    h = cls(**kw)
    assert (h.target_dir_path, h.on_file_package_transferred, h.skip_unmodified_files, h.target_path_list) == \
        (None, print, False, [])
    with pytest.raises(TypeError, match="Argument 'target_dir_path' has incorrect type"):
        cls(*lead_args(lead), ["/a"], 5)
    with pytest.raises(TypeError, match=r"__init__\(\)"):
        cls(*lead_args(lead), ["/a"], "/t", None, None, True, "extra")
    with pytest.raises(TypeError, match=r"__init__\(\) got an unexpected keyword argument 'bogus'"):
        cls(**kw, bogus=1)


def test_local_to_node_takes_exactly_the_upload_constructor():
    assert "__init__" not in vars(xh.LocalToNodeXferHandler)
    assert inspect.signature(xh.LocalToNodeXferHandler.__init__) == inspect.signature(xh.UploadXferHandler.__init__)


def test_base_constructor_calls_the_actual_class_converter_before_subclass_fields():
    seen = {}

    class Mine(xh.NodeToCloudXferHandler):
        def convert_source_paths_to_target_paths(self):
            seen.update(vars(self))
            return ["mapped"]

    h = Mine(SOCK, "TCONF", ["/a"], "/t")
    assert list(seen) == BASE[:-1] and h.target_path_list == ["mapped"]


def test_target_paths_do_not_depend_on_connection_or_settings():
    a = xh.CloudToCloudXferHandler("s1", s3conf("a"), s3conf("b"), ["raw/x", "raw/y"], "arch/", None, "raw/")
    b = xh.CloudToCloudXferHandler("s2", s3conf("c", "eu-west-1"), s3conf("d"), ["raw/x", "raw/y"], "arch/", None,
                                   "raw/")
    assert a.target_path_list == b.target_path_list == ["arch/x", "arch/y"]


def test_progress_report_contract():
    h = xh.LocalToLocalXferHandler([], "/t")
    assert h._send_file_transfer_info("/a", 3) is None  # no callback: nothing
    with pytest.raises(TypeError, match="Argument 'file_path' has incorrect type"):
        h._send_file_transfer_info(b"/a", 3)
    got = Progress()
    h = xh.LocalToLocalXferHandler([], "/t", got)
    h._send_file_transfer_info(file_path="/a", transferred_length=7)
    h._send_file_transfer_info(None, 1)
    assert got.calls == [("/a", 7), (None, 1)]

    def boom(path, length):
        raise RuntimeError("host callback failed")

    with pytest.raises(RuntimeError, match="host callback failed"):
        xh.LocalToLocalXferHandler([], "/t", boom)._send_file_transfer_info("/a", 1)


@pytest.mark.parametrize("cls", ["CloudToCloudXferHandler", "CloudToLocalXferHandler"])
def test_cloud_progress_needs_a_current_key(cls):
    got = Progress()
    h = getattr(xh, cls)(SOCK, s3conf(), "T", [], "/t", got)
    h._on_cloud_transfer(100)
    h.current_source_key = ""
    h._on_cloud_transfer(100)
    h.current_source_key = "raw/a.csv"
    h._on_cloud_transfer(100)
    h._on_cloud_transfer(28)
    assert got.calls == [("raw/a.csv", 100), ("raw/a.csv", 28)]


def test_upload_requests_and_footer_keys():
    conf = s3conf("target")
    node = xh.LocalToNodeXferHandler(SOCK, [], "/home/ubuntu/in")
    cloud = xh.LocalToCloudXferHandler(SOCK, conf, [], "pre/")
    r1, r2 = node.create_api_request(), node.create_api_request()
    assert type(r1).__name__ == "UploadFilesRequest" and r1 is not r2 and vars(r1) == {}
    c = cloud.create_api_request()
    assert type(c).__name__ == "UploadFilesToCloudRequest" and c.conn_conf is conf
    assert cloud.create_api_request() is not c
    assert (node._get_footer_key_for_target_path(), cloud._get_footer_key_for_target_path()) == \
        ("NODE_PATH", "CLOUD_PATH")
    none_conf = xh.LocalToCloudXferHandler(SOCK, None, [], "pre/").create_api_request()
    assert none_conf.conn_conf is None


def test_loaders_keep_their_arguments_only():
    assert vars(xh.DiskFileStatusLoader()) == {}
    assert vars(xh.NodeFileStatusLoader(SOCK)) == {"sock_client": SOCK}
    assert vars(xh.CloudFileStatusLoader(sock_client=SOCK, conn_conf="C")) == {"sock_client": SOCK, "conn_conf": "C"}
    # An empty path list sends nothing: the client here cannot send.
    assert xh.CloudFileStatusLoader(object(), "C").load([]) == []


UTC = datetime.timezone.utc


def meta(key, size=5, folder=False, children=None, when=datetime.datetime(2024, 3, 1, 12, 0, 0, 500000, tzinfo=UTC)):
    m = rd.ObjectStorageMeta(key=key, is_folder=folder, size=None if folder else size,
                             last_modified=None if folder else when)
    if folder:
        m.children = children if children is not None else []
    return m


def test_listing_tree_flattens_depth_first():
    tree = [meta("A/", folder=True, children=[meta("A/a1"), meta("A/B/", folder=True, children=[meta("A/B/b1")]),
                                              meta("A/a2")]),
            meta("E/", folder=True, children=[meta("E/F/", folder=True)]),
            meta("c")]
    out = xh.CloudFileStatusLoader(SOCK, "C")._convert_recursive(tree)
    assert [r.file_path for r in out] == ["A/a1", "A/B/b1", "A/a2", "c"]
    assert all(isinstance(r, rd.FileStatus) and r.file_size == 5 for r in out)
    assert str(out[0].file_epoch).endswith(".5")


def test_entry_conversion_is_static_and_positional():
    r = xh.CloudFileStatusLoader._convert_to_file_status(meta("raw/2024/x.csv", 42))
    assert vars(r) == {"file_path": "raw/2024/x.csv", "file_size": 42,
                       "file_epoch": datetime.datetime(2024, 3, 1, 12, 0, 0, 500000, tzinfo=UTC).timestamp()}
    with pytest.raises(TypeError):
        xh.CloudFileStatusLoader._convert_to_file_status(meta=meta("k"))


def test_broken_listing_entries_fail():
    loader = xh.CloudFileStatusLoader(SOCK, "C")
    bad_folder = meta("A/", folder=True)
    bad_folder.children = None
    with pytest.raises(TypeError):
        loader._convert_recursive([bad_folder])
    with pytest.raises(AttributeError):
        loader._convert_recursive([rd.ObjectStorageMeta(key="k", size=1)])


def test_a_very_deep_listing_tree_does_not_exhaust_the_stack():
    leaf = meta("deep/leaf")
    node = leaf
    for i in range(200000):
        node = meta(f"d{i}/", folder=True, children=[node])
    assert [r.file_path for r in xh.CloudFileStatusLoader(SOCK, "C")._convert_recursive([node])] == ["deep/leaf"]
