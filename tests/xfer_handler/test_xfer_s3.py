"""The S3 directions against moto's server on 127.0.0.1: the handler's S3 client
(region, keys, proxy and certificate check), the S3-to-local download and the
S3-to-S3 copy, with listings made by the test Worker Node over the same buckets."""
import os
import threading
from pathlib import Path

import boto3
import pytest

import moravelcore.req_base as rb
import moravelcore.xfer_handler as xh
from tests.xfer_handler._xh_helpers import fs, Progress, s3conf, SECRET
from tests.support.log_stream import log_text, messages
from tests.support.connect_proxy import ConnectProxy

MIB = 1024 * 1024
PROXY_PWD = "SENTINEL-PROXY-PWD-91c2"


def bucket(name, objects=()):
    s3 = boto3.client("s3", region_name="us-east-1")
    s3.create_bucket(Bucket=name)
    for key, data in objects:
        s3.put_object(Bucket=name, Key=key, Body=data)
    return s3


def run(h):
    h.load_source_file_status()
    h.load_target_file_status()
    h.transfer()


def test_client_takes_the_source_region_and_keys(s3_endpoint):
    h = xh.CloudToCloudXferHandler("S", s3conf("a", "eu-west-2", "AKIASRC"), s3conf("b", "ap-south-1", "AKIATGT", "x"),
                                   [], "p/")
    creds = h.s3_client._request_signer._credentials
    assert (h.s3_client.meta.region_name, creds.access_key, creds.secret_key, creds.token) == \
        ("eu-west-2", "AKIASRC", SECRET, None)
    assert h.s3_client.meta.endpoint_url == s3_endpoint


@pytest.mark.parametrize("proxy,disable,verify", [
    (False, "True", True),   # no proxy: always checked
    (True, "True", False),
    (True, "False", True),
])
def test_certificate_check_and_proxies(make_settings, moravel_records, proxy, disable, verify):
    net = {"disable_ssl_check": disable, "proxy_port": "3128", "proxy_user": "ann", "proxy_pwd": PROXY_PWD}
    net["proxy_host"] = "10.0.0.7" if proxy else ""
    make_settings(network=net)
    h = xh.CloudToLocalXferHandler("S", s3conf(), "D", [], "/dl")
    session = h.s3_client._endpoint.http_session
    assert session._verify is verify
    want = {"http": f"http://ann:{PROXY_PWD}@10.0.0.7:3128", "https": f"http://ann:{PROXY_PWD}@10.0.0.7:3128"}
    assert h.s3_client.meta.config.proxies == (want if proxy else None)
    warnings = messages(moravel_records, "WARNING")
    assert len(warnings) == (0 if verify else 1)
    assert PROXY_PWD not in log_text(moravel_records)


def test_settings_changed_later_leave_the_client_alone(make_settings):
    conf = make_settings(network={"proxy_host": ""})
    h = xh.CloudToLocalXferHandler("S", s3conf(), "D", [], "/dl")
    conf._proxy_enabled = True
    assert h.s3_client.meta.config.proxies is None


def test_traffic_goes_through_the_proxy_with_its_credentials(s3_endpoint, make_settings, tmp_path, all_logs):
    bucket("src-bucket", [("raw/a.csv", b"a,b\n1,2\n")])
    with ConnectProxy(user="ann", password=PROXY_PWD) as proxy:
        make_settings(network={"proxy_host": "127.0.0.1", "proxy_port": str(proxy.port), "proxy_user": "ann",
                               "proxy_pwd": PROXY_PWD})
        h = xh.CloudToLocalXferHandler("S", s3conf(), "D", ["raw/a.csv"], str(tmp_path / "dl"), None, "raw/")
        h.source_file_status_list = [fs("raw/a.csv", 8)]
        h.transfer()
        assert Path(tmp_path / "dl" / "a.csv").read_bytes() == b"a,b\n1,2\n"
        sent = [t for t, auth in proxy.requests if auth and auth.startswith("Basic ")]
    assert sent and all(t.startswith(("GET ", "HEAD ")) and "/src-bucket/raw/a.csv" in t for t in sent)
    assert len(sent) == len(proxy.requests)
    assert PROXY_PWD not in log_text(all_logs) and SECRET not in log_text(all_logs)


@pytest.fixture
def objects(s3_endpoint):
    big = os.urandom(9 * MIB)  # above the library's multipart threshold: parts on worker threads
    data = [("raw/2024/a.csv", b"a" * 100), ("raw/2024/deep/b.csv", b"b" * 10), ("raw/big.bin", big)]
    bucket("src-bucket", data)
    return dict(data)


def test_s3_to_local_end_to_end(objects, client, tmp_path, all_logs):
    got = Progress()
    dl = tmp_path / "dl"
    h = xh.CloudToLocalXferHandler(client, s3conf(), rb.DiskFileConnConf(), ["raw/"], str(dl), got, "raw/")
    h.load_source_file_status()
    assert sorted(r.file_path for r in h.source_file_status_list) == sorted(objects)
    h.load_target_file_status()
    h.transfer()
    for key, data in objects.items():
        assert Path(dl / key[len("raw/"):]).read_bytes() == data
        assert got.total(key) == len(data)
    assert h.current_source_key == h.source_file_status_list[-1].file_path
    assert got.threads - {threading.get_ident()}  # reports from the library's own threads
    assert [n for _, _, names in os.walk(dl) for n in names if not n.endswith((".csv", ".bin"))] == []
    # Unchanged files are downloaded again: this direction never skips.
    before = len(got.calls)
    h.load_target_file_status()
    h.transfer()
    assert len(got.calls) > before
    assert SECRET not in log_text(all_logs)


@pytest.mark.parametrize("key", ["raw/../../escape.csv", "raw//{tmp}/escape.csv", "raw/sub/../../../escape.csv"])
def test_s3_keys_that_leave_the_folder_are_refused(s3_endpoint, tmp_path, key):
    key = key.format(tmp=tmp_path)  # "//" + an absolute path: still absolute after one "/" goes
    bucket("src-bucket", [(key, b"bad")])
    dl = tmp_path / "a" / "dl"
    h = xh.CloudToLocalXferHandler("S", s3conf(), "D", ["raw/"], str(dl), None, "raw/")
    h.source_file_status_list = [fs(key, 3)]
    with pytest.raises(ValueError, match="outside the target folder") as e:
        h.transfer()
    assert repr(key) in str(e.value)
    assert not dl.exists() and not (tmp_path / "escape.csv").exists() and not (tmp_path / "a" / "escape.csv").exists()


def test_a_link_inside_the_folder_pointing_out_is_refused(s3_endpoint, tmp_path):
    bucket("src-bucket", [("raw/out/x.csv", b"bad")])
    dl, outside = tmp_path / "dl", tmp_path / "outside"
    dl.mkdir()
    outside.mkdir()
    os.symlink(outside, dl / "out")
    h = xh.CloudToLocalXferHandler("S", s3conf(), "D", [], str(dl), None, "raw/")
    h.source_file_status_list = [fs("raw/out/x.csv", 3)]
    with pytest.raises(ValueError, match="outside the target folder"):
        h.transfer()
    assert os.listdir(outside) == []


def test_a_file_link_in_the_folder_is_replaced_not_written_through(s3_endpoint, tmp_path):
    bucket("src-bucket", [("raw/x.csv", b"new")])
    dl, outside = tmp_path / "dl", tmp_path / "outside"
    dl.mkdir()
    outside.mkdir()
    (outside / "x.csv").write_bytes(b"outside file")
    os.symlink("../outside/x.csv", dl / "x.csv")
    h = xh.CloudToLocalXferHandler("S", s3conf(), "D", [], str(dl), None, "raw/")
    h.source_file_status_list = [fs("raw/x.csv", 3)]
    h.transfer()
    assert (outside / "x.csv").read_bytes() == b"outside file"
    assert not os.path.islink(dl / "x.csv") and (dl / "x.csv").read_bytes() == b"new"


def test_s3_to_s3_copy_end_to_end(objects, client):
    bucket("dst-bucket", [("archive/2024/a.csv", b"old")])
    got = Progress()
    src, dst = s3conf("src-bucket"), s3conf("dst-bucket", key_id="AKIATARGET", secret="other")
    h = xh.CloudToCloudXferHandler(client, src, dst, ["raw/2024/", "raw/big.bin"], "archive/", got, "raw/")
    run(h)
    assert [r.file_path for r in h.target_file_status_list] == ["archive/2024/a.csv"]
    s3 = boto3.client("s3", region_name="us-east-1")
    for key, data in objects.items():
        target = "archive/" + key[len("raw/"):]
        assert s3.get_object(Bucket="dst-bucket", Key=target)["Body"].read() == data
        assert got.total(key) == len(data)
    assert h.current_source_key == "raw/big.bin"
    assert got.threads - {threading.get_ident()}  # the multipart copy reports from the library's threads


SRC_EPOCH = 1700000000.25


@pytest.mark.parametrize("targets,skip,copied", [
    ([(100, SRC_EPOCH + 0.00005)], True, False),
    ([(100, SRC_EPOCH + 0.00011)], True, True),
    ([(101, SRC_EPOCH)], True, True),
    ([(100, SRC_EPOCH)], False, True),
    ([(101, SRC_EPOCH), (100, SRC_EPOCH)], True, True),   # the first record decides
    ([(100, SRC_EPOCH), (101, SRC_EPOCH)], True, False),
    (None, True, True),
])
def test_s3_copy_skip_rule(s3_endpoint, moravel_records, targets, skip, copied):
    bucket("src-bucket", [("raw/a.csv", b"a" * 100)])
    bucket("dst-bucket")
    got = Progress()
    h = xh.CloudToCloudXferHandler("S", s3conf("src-bucket"), s3conf("dst-bucket"), [], "archive/", got, "raw/",
                                   skip)
    h.source_file_status_list = [fs("raw/a.csv", 100, SRC_EPOCH)]
    h.target_file_status_list = None if targets is None else [fs("archive/a.csv", n, e) for n, e in targets]
    h.transfer()
    keys = [o["Key"] for o in boto3.client("s3", region_name="us-east-1").list_objects_v2(
        Bucket="dst-bucket").get("Contents", [])]
    assert keys == (["archive/a.csv"] if copied else [])
    assert bool(got.calls) == copied
    assert h.current_source_key == ("raw/a.csv" if copied else None)
    assert messages(moravel_records) == (["Saved file archive/a.csv"] if copied else
                                         ["File not changed, will not be copied. raw/a.csv"])


def test_s3_errors_stop_the_transfer(s3_endpoint, tmp_path):
    bucket("src-bucket", [("raw/a.csv", b"a")])
    h = xh.CloudToLocalXferHandler("S", s3conf(), "D", [], str(tmp_path / "dl"), None, "raw/")
    h.source_file_status_list = [fs("raw/a.csv", 1), fs("raw/missing.csv", 1), fs("raw/a.csv", 1)]
    with pytest.raises(Exception) as e:
        h.transfer()
    assert "404" in str(e.value) or "Not Found" in str(e.value)
    assert SECRET not in str(e.value) and SECRET not in repr(e.value)
    assert os.listdir(tmp_path / "dl") == ["a.csv"] and h.current_source_key == "raw/missing.csv"
    with pytest.raises(TypeError):
        xh.CloudToLocalXferHandler("S", s3conf(), "D", [], "/dl").transfer()  # nothing listed yet


@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit])
@pytest.mark.parametrize("direction", ["download", "copy"])
def test_an_interrupt_raised_by_the_progress_callback_ends_the_transfer(s3_endpoint, tmp_path, exc, direction):
    big = os.urandom(9 * MIB)  # above the multipart threshold: the callback runs on the library's threads
    bucket("src-bucket", [("raw/big.bin", big)])
    s3 = bucket("dst-bucket", [("archive/big.bin", b"old copy")])
    threads = set()

    def interrupting(path, length):
        threads.add(threading.get_ident())
        raise exc("stop now")

    dl = tmp_path / "dl"
    if direction == "download":
        dl.mkdir()
        (dl / "big.bin").write_bytes(b"old copy")
        h = xh.CloudToLocalXferHandler("S", s3conf(), "D", [], str(dl), interrupting, "raw/")
    else:
        h = xh.CloudToCloudXferHandler("S", s3conf(), s3conf("dst-bucket"), [], "archive/", interrupting, "raw/",
                                       False)
        h.target_file_status_list = []
    h.source_file_status_list = [fs("raw/big.bin", len(big)), fs("raw/big.bin", len(big))]
    with pytest.raises(exc, match="stop now"):
        h.transfer()
    assert threads and threading.get_ident() not in threads
    if direction == "download":
        assert os.listdir(dl) == ["big.bin"] and (dl / "big.bin").read_bytes() == b"old copy"
    else:
        assert s3.get_object(Bucket="dst-bucket", Key="archive/big.bin")["Body"].read() == b"old copy"
    # The kept interrupt is spent: a later run on the same handler moves the object.
    h.on_file_package_transferred = None
    h.transfer()
    if direction == "download":
        assert (dl / "big.bin").read_bytes() == big
