"""Path mapping between App and node paths, on both kinds of App machine."""
import pytest

from moravelcore import util
from moravelcore.sock_client import WebSocketClient

node_path = WebSocketClient._generate_path_for_node
local_path = WebSocketClient._generate_path_for_local


@pytest.mark.parametrize("node_dir,client,cut,want", [
    ("/home/ubuntu/up", r"C:\work\data\a.csv", r"C:\work", "/home/ubuntu/up/data/a.csv"),
    ("/home/ubuntu/up/", r"C:\x\a.csv", None, "/home/ubuntu/up/C/x/a.csv"),
    ("/home/ubuntu/up", "/Users/me/a.csv", "/Users/me", "/home/ubuntu/up/a.csv"),
    ("/n", "rel/a.csv", None, "/n/rel/a.csv"),
    ("/n", "a////b", None, "/n/a/b"),
    ("/home/ubuntu/up", "/data/x/a.csv", "/x", "/home/ubuntu/up/data/a.csv"),  # the cut is not anchored
    ("", "a.csv", None, "/a.csv"),
    ("/n", r"\\server\share\a.csv", None, "/n/server/share/a.csv"),
    ("/n", "/a.csv", "", "/n/a.csv"),
    ("/n", "/über/ä.csv", "/über", "/n/ä.csv"),
])
def test_path_for_node(node_dir, client, cut, want):
    assert node_path(node_dir, client, cut) == want


@pytest.mark.parametrize("windows,node,folder,cut,want", [
    (False, "/home/ubuntu/up/data/a.csv", "/Users/me/dl", "/home/ubuntu/up", "/Users/me/dl/data/a.csv"),
    (True, "/home/ubuntu/up/data/a.csv", r"C:\dl", "/home/ubuntu/up", r"C:\dl\data\a.csv"),
    (True, "/home/ubuntu/up/data/a.csv", r"C:\dl", None, r"C:\dl\home\ubuntu\up\data\a.csv"),
    (False, "/x/a.csv", "/dl/", None, "/dl/x/a.csv"),
    (False, "//a/b.csv", "/dl", None, "/a/b.csv"),
    (False, "/x/a.csv", "", None, "x/a.csv"),
    (False, "/w/x/w/a.csv", "/dl", "/w", "/dl/x/w/a.csv"),
])
def test_path_for_local(monkeypatch, windows, node, folder, cut, want):
    monkeypatch.setattr(util.OSHelper, "is_windows", staticmethod(lambda: windows))
    assert local_path(node, folder, cut) == want


@pytest.mark.parametrize("fn,args,name", [
    (node_path, (None, "a"), "node_path"), (node_path, ("/n", 5), "client_path"),
    (local_path, (b"/a", "/dl"), "node_path"), (local_path, ("/a", None), "client_path"),
])
def test_paths_must_be_text(fn, args, name):
    with pytest.raises(TypeError, match=f"'{name}'"):
        fn(*args)
