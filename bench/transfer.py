"""File transfers, ours against what a careful user writes instead, in one run:

- local copy of 2,000 files (1 GiB in 20 folders): `LocalToLocalXferHandler` (listing
  both sides, then the copy) against `shutil.copytree(copy_function=shutil.copy2)`;
- S3 download through moto's server (its own process on 127.0.0.1) of one 512 MiB
  object and of 100 objects of 1 MiB: `CloudToLocalXferHandler.transfer` against a
  loop of boto3 `download_file` calls; both sides make their client inside the timing;
- upload of a 1 GiB file to the test Worker Node (its own process, TLS on 127.0.0.1):
  `LocalToNodeXferHandler.transfer` through the socket client against a plain
  websocket-client loop that frames the same start request, chunks and stop message;
- 10^5 unchanged files skipped by the local copy against a Python dict check with the
  same target rule.

Best time of several alternating runs each. Prints a markdown section; for the three
moves the ratio is ours / theirs in MB/s (higher is better), for the skip it is ours /
theirs in time (lower is better).
"""
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, ROOT)
_home = tempfile.mkdtemp(prefix="mvl-bench-home-")
os.environ["HOME"] = os.environ["USERPROFILE"] = _home
os.environ["AWS_EC2_METADATA_DISABLED"] = "true"
for _v in ("HTTP_PROXY", "HTTPS_PROXY", "http_proxy", "https_proxy"):
    os.environ.pop(_v, None)

import boto3  # noqa: E402

from bench.timing import best  # noqa: E402
from moravelcore import req_base, req_def, xfer_handler as xh  # noqa: E402

MIB = 1024 * 1024
WORK = tempfile.mkdtemp(prefix="mvl-bench-xfer-")


def alternate(ours, theirs, repeat, after=None):
    """Best times of ours and theirs, run turn about; `after` cleans up outside the timing."""
    a, b = [], []
    for _ in range(repeat):
        for fn, out in ((ours, a), (theirs, b)):
            out.append(best(fn, 1))
            if after:
                after()
    return min(a), min(b)


def settle():
    """Dirty pages written out between runs, so one run's write-back never lands in the next's timing."""
    if hasattr(os, "sync"):
        os.sync()


def random_file(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        left = size
        while left:
            n = min(left, 64 * MIB)
            f.write(os.urandom(n))
            left -= n
    return path


# -- local copy --------------------------------------------------------------

def bench_local_copy():
    src = os.path.join(WORK, "copy", "src")
    per = 1024 * MIB // 2000
    for i in range(2000):
        random_file(os.path.join(src, f"d{i % 20:02d}", f"f{i:04d}.bin"), per)
    dst = os.path.join(WORK, "copy", "dst")

    def ours():
        h = xh.LocalToLocalXferHandler([src], dst, None, os.path.join(WORK, "copy") + os.sep)
        h.load_source_file_status()
        h.load_target_file_status()
        h.transfer()

    def theirs():
        shutil.copytree(src, os.path.join(dst, "src"), copy_function=shutil.copy2)

    def clean():
        shutil.rmtree(dst, ignore_errors=True)
        settle()

    settle()
    t_ours, t_theirs = alternate(ours, theirs, 5, clean)
    shutil.rmtree(os.path.join(WORK, "copy"))
    return [("local copy, 2,000 files", "1 GiB", 1024 / t_ours, 1024 / t_theirs, "MB/s", ">= 1.0")]


# -- S3 through moto's server --------------------------------------------------

def start_moto():
    import socket

    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    proc = subprocess.Popen([sys.executable, "-m", "moto.server", "-H", "127.0.0.1", "-p", str(port)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 60
    while time.time() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return proc, f"http://127.0.0.1:{port}"
        except OSError:
            time.sleep(0.2)
    proc.kill()
    raise RuntimeError("moto server did not start")


def bench_s3():
    proc, url = start_moto()
    os.environ["AWS_ENDPOINT_URL_S3"] = url
    rows = []
    try:
        conf = req_base.S3ConnConf(aws_region="us-east-1", aws_access_key_id="AKIABENCH",
                                   aws_secret_access_key="bench-secret", s3_bucket="bench")

        def client():
            return boto3.session.Session().client("s3", region_name="us-east-1", aws_access_key_id="AKIABENCH",
                                                  aws_secret_access_key="bench-secret")

        s3 = client()
        s3.create_bucket(Bucket="bench")
        big = random_file(os.path.join(WORK, "s3src", "big.bin"), 512 * MIB)
        s3.upload_file(big, "bench", "data/big.bin")
        small = os.urandom(MIB)
        for i in range(100):
            s3.put_object(Bucket="bench", Key=f"data/small/{i:03d}.bin", Body=small)
        os.remove(big)
        cases = [("S3 download, 1 object", "512 MiB", [("data/big.bin", 512 * MIB)]),
                 ("S3 download, 100 objects", "100 x 1 MiB", [(f"data/small/{i:03d}.bin", MIB) for i in range(100)])]
        dl = os.path.join(WORK, "s3dl")
        for label, size_text, objects in cases:
            records = [req_def.FileStatus(file_path=k, file_size=n, file_epoch=0.0) for k, n in objects]
            total = sum(n for _, n in objects) / MIB

            def ours():
                h = xh.CloudToLocalXferHandler(None, conf, req_base.DiskFileConnConf(), ["data/"],
                                               os.path.join(dl, "ours"), None, "data/")
                h.source_file_status_list = records
                h.transfer()

            def theirs():
                c = client()
                for key, _ in objects:
                    target = os.path.join(dl, "theirs", key[len("data/"):])
                    os.makedirs(os.path.dirname(target), exist_ok=True)
                    c.download_file("bench", key, target)

            def clean():
                shutil.rmtree(dl, ignore_errors=True)
                settle()

            settle()
            t_ours, t_theirs = alternate(ours, theirs, 7 if len(objects) > 1 else 3, clean)
            rows.append((label, size_text, total / t_ours, total / t_theirs, "MB/s", ">= 0.95"))
    finally:
        proc.terminate()
        proc.wait(30)
        os.environ.pop("AWS_ENDPOINT_URL_S3", None)
    return rows


# -- upload to the test Worker Node ------------------------------------------

NODE = r"""
import sys
sys.path.insert(0, sys.argv[1])
from tests.support.tls_certs import NodeTLS
from tests.support.worker_node import WorkerNode
node = WorkerNode(sys.argv[2], tls=NodeTLS())
node.sky_node(uuid="bench-node")
print(node.port, flush=True)
sys.stdin.read()
node.close()
"""


def bench_upload():
    import websocket

    from moravelcore import sky_def
    from moravelcore.host_files_mgr import InstanceFilesManager
    from moravelcore.sock_client import WebSocketClient
    from moravelcore.sock_protocol import APIFooter

    proc = subprocess.Popen([sys.executable, "-c", NODE, ROOT, os.path.join(WORK, "node")], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, text=True, env=dict(os.environ))
    try:
        port = int(proc.stdout.readline())
        node = sky_def.LocalTestSkyNode(uuid="bench-node", name="bench-node", dns_address="127.0.0.1")
        node.port = port
        src = random_file(os.path.join(WORK, "up", "big.bin"), 1024 * MIB)
        chunk = xh.LocalToNodeXferHandler(None, [], "/").base_conf.cloud__upload_chunk_mb * MIB
        records = xh.DiskFileStatusLoader().load([src])

        def ours():
            h = xh.LocalToNodeXferHandler(WebSocketClient(node, 1, 300), [src], "/home/ubuntu/in/", None,
                                          os.path.dirname(src) + os.sep)
            h.source_file_status_list, h.target_file_status_list = records, []
            h.transfer()

        root_ca, app_user, _ = InstanceFilesManager().get_certificate_full_paths("bench-node")

        def theirs():
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
            ctx.minimum_version = ctx.maximum_version = ssl.TLSVersion.TLSv1_2
            ctx.check_hostname = False
            ctx.load_verify_locations(root_ca)
            ctx.load_cert_chain(app_user)
            ws = websocket.create_connection(f"wss://127.0.0.1:{port}/w1", header=["X-Worker-Id: 1"],
                                             sslopt={"context": ctx}, skip_utf8_validation=True, timeout=300)
            ws.send(req_def.UploadFilesRequest().to_json() + APIFooter.generate({"START_MULTI_PART_APP_TO_NODE": True}))
            ws.recv()
            epoch = os.stat(src).st_mtime
            with open(src, "rb") as f:
                first = True
                while True:
                    data = f.read(chunk)
                    if not data:
                        break
                    footer = {"NODE_PATH": "/home/ubuntu/in/theirs.bin"}
                    if not first:
                        footer["FILE_CHUNK"] = True
                    footer["FILE_MODIFIED_EPOCH"] = epoch
                    ws.send_binary(data + APIFooter.generate(footer).encode())
                    first = False
            ws.send(")NO_BODY(" + APIFooter.generate({"STOP_MULTI_PART_APP_TO_NODE": True}))
            ws.close()

        settle()
        t_ours, t_theirs = alternate(ours, theirs, 3, settle)
        return [("upload to the test node", "1 GiB", 1024 / t_ours, 1024 / t_theirs, "MB/s", ">= 0.9")]
    finally:
        proc.stdin.close()
        proc.wait(60)


# -- skipping unchanged files ------------------------------------------------

def bench_skip():
    n = 100_000
    src = [req_def.FileStatus(file_path=f"/data/in/d{i % 100}/f{i}.csv", file_size=i, file_epoch=1.7e9 + i * 0.001)
           for i in range(n)]
    tgt = [req_def.FileStatus(file_path=f"/backup/in/d{i % 100}/f{i}.csv", file_size=i,
                              file_epoch=1.7e9 + i * 0.001 + 0.00002) for i in range(n)]
    h = xh.LocalToLocalXferHandler([], "/backup", None, "/data")
    h.source_file_status_list, h.target_file_status_list = src, tgt

    def theirs():
        index = {r.file_path: r for r in reversed(tgt)}  # the first record of a path wins
        join = os.path.join
        moved = []
        for r in src:
            p = r.file_path.replace("/data", "", 1)
            if p.startswith("/") or p.startswith("\\"):
                p = p[1:]
            t = index.get(join("/backup", p))
            if t is not None and t.file_size == r.file_size and abs(r.file_epoch - t.file_epoch) < 0.0001:
                continue
            moved.append(r)
        assert not moved

    t_ours, t_theirs = alternate(h.transfer, theirs, 7)
    return [("skip 10^5 unchanged files", "10^5 records", t_ours * 1000, t_theirs * 1000, "ms", "<= 1.5")]


def main():
    rows = []
    try:
        rows += bench_skip()
        rows += bench_local_copy()
        rows += bench_s3()
        rows += bench_upload()
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
        shutil.rmtree(_home, ignore_errors=True)
    print("## File transfers (`bench/transfer.py`)")
    print()
    print("Best of alternating runs. Moves: ratio = ours / theirs in MB/s (higher is better); skip: ratio = "
          "ours / theirs in time (lower is better).")
    print()
    print("| case | size | ours | theirs | unit | ratio | target |")
    print("|---|---|---|---|---|---|---|")
    for label, size, ours, theirs, unit, target in rows:
        print(f"| {label} | {size} | {ours:.1f} | {theirs:.1f} | {unit} | {ours / theirs:.2f} | {target} |")


if __name__ == "__main__":
    main()
