"""Target path rules: one table per rule with its examples; Windows cases through
ntpath with OSHelper.is_windows patched."""
import pytest

import moravelcore.xfer_handler as xh
from tests.xfer_handler._xh_helpers import s3conf

local = xh.XferHandler._generate_path_for_local
upload = xh.UploadXferHandler._generate_path_for_target
bucket = xh.CloudToCloudXferHandler._generate_path_for_target
copy = xh.LocalToLocalXferHandler._generate_path_for_target


@pytest.mark.parametrize("node_path,cut,folder,want", [
    ("/home/ubuntu/data/sales.csv", "/home/ubuntu/", "/home/ann/Downloads", "/home/ann/Downloads/data/sales.csv"),
    ("/home/ubuntu/data/sales.csv", None, "/home/ann/Downloads", "/home/ann/Downloads/home/ubuntu/data/sales.csv"),
    ("/home/ubuntu/data/a.csv", "/home/ubuntu", "/Users/me/dl", "/Users/me/dl/data/a.csv"),
    ("/x/home/ubuntu/a.csv", "home/ubuntu/", "/dl", "/dl/x/a.csv"),            # a cut in the middle
    ("/a/a/x.csv", "a/", "/dl", "/dl/a/x.csv"),                                # only the first occurrence
    ("/a.csv", "", "/dl", "/dl/a.csv"),                                        # an empty cut is no cut
    ("//srv/a.csv", None, "/dl", "/srv/a.csv"),                                # still absolute: replaces the folder
    ("../up.csv", None, "/dl", "/dl/../up.csv"),                               # mapped as text, refused on write
])
def test_local_rule(node_path, cut, folder, want):
    assert local(node_path, folder, cut) == want
    assert local(node_path=node_path, client_path=folder, node_path_to_cut=cut) == want


@pytest.mark.parametrize("node_path,cut,folder,want", [
    ("raw/2022/a.csv", "raw/", "C:\\Users\\ann\\dl", "C:\\Users\\ann\\dl\\2022\\a.csv"),
    ("/home/ubuntu/a/b.csv", None, "C:\\dl", "C:\\dl\\home\\ubuntu\\a\\b.csv"),
    ("/home/ubuntu/data/a.csv", "/home/ubuntu", "C:\\dl", "C:\\dl\\data\\a.csv"),
])
def test_local_rule_on_windows(windows, node_path, cut, folder, want):
    assert local(node_path, folder, cut) == want


def test_local_rule_argument_errors():
    with pytest.raises(AttributeError):
        local(None, "/dl")
    with pytest.raises(TypeError, match="Argument 'client_path' has incorrect type"):
        local("/a", 3)
    with pytest.raises(TypeError, match="Argument 'node_path' has incorrect type"):
        local(b"/a", "/dl")


@pytest.mark.parametrize("folder,source,cut,want", [
    ("/home/ubuntu/uploads/", "C:\\Users\\ann\\My Data\\q1.csv", "C:\\Users\\ann\\", "/home/ubuntu/uploads/My_Data/q1.csv"),
    ("/home/ubuntu/uploads/", "C:\\Users\\ann\\My Data\\q1.csv", None, "/home/ubuntu/uploads/C/Users/ann/My_Data/q1.csv"),
    ("data", "/Users/ann/data/a b.csv", None, "data/Users/ann/data/a_b.csv"),
    ("/home/ubuntu/in", "/x/a.csv", "/x/", "/home/ubuntu/ina.csv"),
    ("/home/ubuntu/my files/", "/Users/ann/r.csv", "/Users/ann/", "/home/ubuntu/my_files/r.csv"),
    ("/home/ubuntu/", "/data/in/data/x.csv", "data/", "/home/ubuntu/in/data/x.csv"),
    ("/a/", "///b", None, "/a//b"),                                             # one pass over pairs
    ("/a/", "/b.csv", "", "/a/b.csv"),
])
def test_upload_rule(folder, source, cut, want):
    assert upload(folder, source, cut) == want
    assert upload(target_dir_path=folder, source_path=source, source_path_to_cut=cut) == want


@pytest.mark.parametrize("prefix,key,cut,want", [
    ("archive/", "raw/2022/a.csv", "raw/", "archive/2022/a.csv"),
    ("archive", "raw/a.csv", None, "archiveraw/a.csv"),
    ("archive/", "/x.csv", None, "archive/x.csv"),
    ("archive/", "//x.csv", None, "archive//x.csv"),
    ("archive/", "raw/2022/raw/b.csv", "raw/", "archive/2022/raw/b.csv"),
    ("arch ive/", "a:b c.csv", None, "arch ive/a:b c.csv"),                   # nothing else changes
])
def test_bucket_rule(prefix, key, cut, want):
    assert bucket(prefix, key, cut) == want


@pytest.mark.parametrize("rule", [upload, bucket])
def test_upload_and_bucket_rules_refuse_wrong_types(rule):
    with pytest.raises(TypeError, match="Argument 'source_path' has incorrect type"):
        rule("/a/", 5)
    with pytest.raises(TypeError, match="Argument 'target_dir_path' has incorrect type"):
        rule(["/a/"], "x")
    with pytest.raises(TypeError):  # a missing folder fails at the concatenation
        rule(None, "x")


@pytest.mark.parametrize("source,folder,cut,want", [
    ("/home/me/x.csv", "/backup", None, "/backup/home/me/x.csv"),
    ("/data/in/a.csv", "/backup", "/data/", "/backup/in/a.csv"),
    ("/data/in/a.csv", "/backup", "/data", "/backup/in/a.csv"),
    ("/d/d/a.csv", "/b", "d/", "/b/d/a.csv"),
    ("\\x\\a.csv", "/b", None, "/b/x\\a.csv"),
])
def test_local_copy_rule(source, folder, cut, want):
    assert copy(source, folder, cut) == want


def test_local_copy_rule_on_windows(windows):
    assert copy("C:\\data\\in\\x.csv", "D:\\backup", "C:\\data") == "D:\\backup\\in\\x.csv"


@pytest.mark.parametrize("name,lead", [("LocalToLocalXferHandler", []),
                                       ("NodeToSameNodeXferHandler", ["S", "C"]),
                                       ("NodeToCloudXferHandler", ["S", "C"]),
                                       ("CloudToCloudXferHandler", ["S", s3conf(), s3conf()])])
@pytest.mark.parametrize("sources,folder,cut,want", [
    (["/data/in/x.csv"], "/backup", "/data/in/", ["/backup/x.csv"]),
    # what the cut leaves stays below the target folder, as each file's rule puts it
    (["/data/in/x.csv"], "/backup", "/data/in", ["/backup/x.csv"]),
    (["/data/in/x.csv"], "/backup", None, ["/backup/data/in/x.csv"]),
    (["a/b/a/x.csv", "b.csv"], "/t", "a/", ["/t/b/x.csv", "/t/b.csv"]),     # every occurrence
    # the folder the cut names, given with and without its separator
    (["/data/in"], "/t/", "/data/in/", ["/t/"]),
    (["/data/in/"], "/t/", "/data/in", ["/t/"]),
    ([], "/t", "x", []),
])
def test_cut_and_join_lists(name, lead, sources, folder, cut, want):
    assert getattr(xh, name)(*lead, sources, folder, None, cut).target_path_list == want


def test_node_and_s3_targets_join_with_slash_on_windows(windows):
    assert xh.LocalToLocalXferHandler(["in\\x.csv"], "D:\\backup").target_path_list == ["D:\\backup\\in\\x.csv"]
    assert xh.NodeToSameNodeXferHandler("S", "C", ["a/x.csv"], "/home/ubuntu/out").target_path_list == \
        ["/home/ubuntu/out/a/x.csv"]
    assert xh.CloudToCloudXferHandler("S", s3conf(), s3conf(), ["k.csv"], "pre").target_path_list == ["pre/k.csv"]


@pytest.mark.parametrize("source,cut", [("C:\\data\\in", "C:\\data\\in\\"), ("C:\\data\\in\\", "C:\\data\\in"),
                                        ("C:\\data\\in", "C:\\data\\in"), ("C:\\data\\in\\", "C:\\data\\in\\")])
def test_local_copy_lists_a_windows_folder_in_every_form_below_the_target(windows, source, cut):
    assert xh.LocalToLocalXferHandler([source], "D:\\backup\\", None, cut).target_path_list == ["D:\\backup\\"]
    # where the folder's files go
    assert copy(source.rstrip("\\") + "\\x.csv", "D:\\backup\\", cut) == "D:\\backup\\x.csv"


def test_local_and_upload_lists_follow_their_rules():
    n = xh.NodeToLocalXferHandler("S", ["/home/ubuntu/a.csv", "/home/ubuntu/d"], "/dl", None, "/home/ubuntu/")
    assert n.target_path_list == ["/dl/a.csv", "/dl/d"]
    c = xh.CloudToLocalXferHandler("S", s3conf(), "D", ["raw/a.csv"], "/dl", None, "raw/")
    assert c.target_path_list == ["/dl/a.csv"]
    u = xh.LocalToCloudXferHandler("S", s3conf(), ["/Users/ann/a b.csv"], "in/", None, "/Users/ann/")
    assert u.target_path_list == ["in/a_b.csv"]


def test_local_copy_targets_list_where_the_per_file_rule_puts_the_files():
    # With the cut "/data" the listed target is /backup/in, where each file goes, not /in.
    h = xh.LocalToLocalXferHandler(["/data/in"], "/backup", None, "/data")
    assert h.target_path_list == ["/backup/in"]
    assert copy("/data/in/a.csv", "/backup", "/data") == "/backup/in/a.csv"


@pytest.mark.parametrize("sources,cut,want", [
    (["/home/ubuntu/d"], "/home/ubuntu/d/", ["/dl/"]),
    (["/home/ubuntu/d/"], "/home/ubuntu/d", ["/dl/"]),
    (["/home/ubuntu/d", "/home/ubuntu/d/e.csv"], "/home/ubuntu/d/", ["/dl/", "/dl/e.csv"]),
    (["/home/ubuntu/dd"], "/home/ubuntu/d/", ["/dl/home/ubuntu/dd"]),  # another folder: nothing cut
])
def test_download_and_upload_list_a_folder_the_cut_names_with_its_separator(sources, cut, want):
    assert xh.NodeToLocalXferHandler("S", sources, "/dl", None, cut).target_path_list == want
    up = xh.LocalToNodeXferHandler("S", [s.replace("/home/ubuntu", "/Users/ann") for s in sources], "/in/", None,
                                   cut.replace("/home/ubuntu", "/Users/ann"))
    assert up.target_path_list == [w.replace("/dl/", "/in/").replace("/in/home/ubuntu", "/in/Users/ann")
                                   for w in want]
