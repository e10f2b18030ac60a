"""The gateway's upload and download of a folder given with or without its
trailing separator, with the cut text (the folder itself, or the folder that
holds it) given with or without one: both list the place the files went to,
so a transfer run again after one file changed and another was left half
written sends those two alone. The test Worker Node over TLS on 127.0.0.1,
through a real GatewayManager and its temporary workers."""
import os

import pytest

from tests.support.node_workers import join_gateway_threads
import tests.xfer_mgr.test_xfer_path_forms as _forms

DATA = {"a.csv": b"a,b\n1,2\n", "sub/b.bin": bytes(range(256)) * 20, "c.txt": b"first"}
T0 = 1700000000.5


# The transfer front's table of forms: (folder as given, cut as given, where
# the files go below the target folder), from the folder's own path.
FORMS = _forms.FORMS


def put(path, data, mtime=T0):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    os.utime(path, (mtime, mtime))


def read_tree(base):
    return {p.relative_to(base).as_posix(): p.read_bytes() for p in sorted(base.rglob("*")) if p.is_file()}


def upload(gateway, node, sky, folder, cut):
    gateway.upload_files([folder], "/home/ubuntu/x", cut, True, node=sky)
    conn = node.connections_with("UploadFilesRequest")[-1]
    assert conn.wait_upload_end()
    assert join_gateway_threads() == []
    return {f["NODE_PATH"] for f, _ in conn.chunks if not f.get("FILE_CHUNK")}


def download(gateway, node, sky, folder, cut, dest):
    before = len(node.connections_with("DownloadFilesRequest"))
    gateway.download_files([folder], str(dest), cut, True, node=sky)
    assert join_gateway_threads() == []
    conns = node.connections_with("DownloadFilesRequest")
    return set(conns[-1].requests[-1].node_path_list) if len(conns) > before else set()


@pytest.mark.parametrize("form", list(FORMS))
def test_upload_lists_and_skips_alike_in_every_form(form, gateway, workers, node, sky, tmp_path):
    src = tmp_path / "src"
    for rel, data in DATA.items():
        put(src / rel, data)
    folder, cut, under = FORMS[form](str(src))
    target = node.folder / "home/ubuntu/x"
    upload(gateway, node, sky, folder, cut)
    assert read_tree(target) == {under + rel: data for rel, data in DATA.items()}

    # one file changed here, one left half written there (a broken first try)
    put(src / "c.txt", b"second, longer", T0 + 100)
    half = target / (under + "sub/b.bin")
    half.write_bytes(DATA["sub/b.bin"][:1000])
    sent = upload(gateway, node, sky, folder, cut)
    assert sent == {f"/home/ubuntu/x/{under}c.txt", f"/home/ubuntu/x/{under}sub/b.bin"}
    assert read_tree(target) == {under + rel: data for rel, data in {**DATA, "c.txt": b"second, longer"}.items()}
    assert upload(gateway, node, sky, folder, cut) == set()


@pytest.mark.parametrize("form", list(FORMS))
def test_download_lists_and_skips_alike_in_every_form(form, gateway, workers, node, sky, tmp_path):
    for rel, data in DATA.items():
        put(node.folder / "home/ubuntu/d" / rel, data)
    folder, cut, under = FORMS[form]("/home/ubuntu/d")
    dest = tmp_path / "dl"
    dest.mkdir()
    download(gateway, node, sky, folder, cut, dest)
    assert read_tree(dest) == {under + rel: data for rel, data in DATA.items()}

    put(node.folder / "home/ubuntu/d/c.txt", b"second, longer", T0 + 100)
    (dest / under / "sub/b.bin").write_bytes(DATA["sub/b.bin"][:1000])
    asked = download(gateway, node, sky, folder, cut, dest)
    assert asked == {"/home/ubuntu/d/c.txt", "/home/ubuntu/d/sub/b.bin"}
    assert read_tree(dest) == {under + rel: data for rel, data in {**DATA, "c.txt": b"second, longer"}.items()}
    assert download(gateway, node, sky, folder, cut, dest) == set()
