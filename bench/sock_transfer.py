"""File upload over a Worker Node connection.

1. Throughput: `WebSocketClient.api_upload_files` of one 256-MiB file (random
   bytes) with 1- and 10-MiB chunks, against the Python loop a careful user
   writes with the same chunking: read a chunk, `lz4.frame.compress` it when
   10000 bytes or more, append the footer, `websocket-client` send; then the
   stop message. Also the growth of the resident set during each upload.
2. Unchanged-file rule: an upload of N small files that the node already
   holds unchanged (so nothing is sent), against the same steps in Python: the
   same local listing and status request, then a dict keyed by node path and a
   loop over the local records with the same path mapping.

The node is a websockets server in a child process (plain ws on a loopback
address) that answers the status and upload requests and reads every chunk.
Prints a markdown section; ratios are ours / theirs.
"""
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
_home = tempfile.mkdtemp(prefix="mvl-bench-home-")
os.environ["HOME"] = os.environ["USERPROFILE"] = _home

import lz4.frame  # noqa: E402

MIB = 1024 * 1024
TAG = "<)(>"
NODE_DIR = "/home/ubuntu/up"
WID = 7


def footer_text(d):
    return TAG + json.dumps(d) + TAG


def serve(host, folder):
    """The node: status replies list `folder`'s files as already uploaded."""
    from websockets.sync.server import serve as ws_serve

    from moravelcore import req_def
    from moravelcore.disk_file import DiskFile
    from moravelcore.sock_protocol import APIFooter

    ok = footer_text({"OP_RESULT": "success"})
    cached = []

    def status_reply():  # made once: the node's own costs are not what is measured
        if cached:
            return cached[0]
        recs = [req_def.FileStatus(file_path=NODE_DIR + r.file_path[len(folder):], file_size=r.file_size,
                                   file_epoch=r.file_epoch) for r in DiskFile.get_file_status(folder, recursive=True)]
        cached.append(req_def.GetFileStatusResponse(file_status_list=recs).to_json() + ok)
        return cached[0]

    def handler(ws):
        try:
            while True:
                msg = ws.recv()
                footer, idx = APIFooter.locate(msg)
                body = msg[:idx] if footer else msg
                if isinstance(body, str) and body.startswith("{"):
                    name = json.loads(body)["meta"]["meta_name"]
                    ws.send(status_reply() if name == "GetFileStatus" else ")NO_BODY(" + ok)
        except Exception:
            pass

    s = ws_serve(handler, host, 50000 + WID, max_size=None, compression=None)
    threading.Thread(target=s.serve_forever, daemon=True).start()
    print("ready", flush=True)
    sys.stdin.read()


def rss():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


class RSSWatch:
    """Highest resident set size while the block runs, sampled every 5 ms."""

    def __enter__(self):
        self.start = self.top = rss()
        self._stop = threading.Event()
        self._t = threading.Thread(target=self._run)
        self._t.start()
        return self

    def _run(self):
        while not self._stop.wait(0.005):
            self.top = max(self.top, rss())

    def __exit__(self, *exc):
        self._stop.set()
        self._t.join()
        self.top = max(self.top, rss())
        self.growth = self.top - self.start


def start_server(host, folder):
    p = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", host, folder],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    assert p.stdout.readline().strip() == "ready"
    return p


def stop_server(p):
    p.stdin.close()
    p.wait(30)


def main():
    import websocket

    from moravelcore import base_conf, req_def, sky_def
    from moravelcore.disk_file import DiskFile
    from moravelcore.sock_client import WebSocketClient

    chunk = {"mb": 1}
    type(base_conf.base_conf_glbl).cloud__upload_chunk_mb = property(lambda self: chunk["mb"])
    host = "127.%d.%d.%d" % (random.randint(1, 254), random.randint(1, 254), random.randint(2, 254))
    node = sky_def.LocalTestSkyNode(dns_address=host)
    work = tempfile.mkdtemp(prefix="mvl-bench-xfer-")

    def theirs_connect():
        return websocket.create_connection(f"ws://{host}:{50000 + WID}/w{WID}", timeout=600,
                                           skip_utf8_validation=True)

    def node_path(node_dir, client_path, cut):
        p = client_path.replace(cut, "", 1) if cut else client_path
        p = p.replace("\\", "/").replace(":", "/").replace("//", "/")
        if not p.startswith("/"):
            p = "/" + p
        return (node_dir + p).replace("\\", "/").replace(":", "/").replace("//", "/")

    print("## Socket client: file upload\n")

    # -- throughput -------------------------------------------------------
    big_dir = os.path.join(work, "big")
    os.makedirs(big_dir)
    big = os.path.join(big_dir, "data.bin")
    with open(big, "wb") as f:
        for _ in range(256):
            f.write(os.urandom(MIB))
    server = start_server(host, os.path.join(work, "none"))
    try:
        print("One 256-MiB file of random bytes, best of 3; RSS growth is the highest resident set during the")
        print("upload less the one before it.\n")
        print("| chunk | ours MB/s | theirs MB/s | time ratio | ours RSS growth MiB (chunks) | "
              "theirs RSS growth MiB (chunks) |")
        print("|---|---|---|---|---|---|")
        for mb in (1, 10):
            chunk["mb"] = mb

            def ours():
                c = WebSocketClient(node, WID, 600)
                c.api_upload_files([big], NODE_DIR, big_dir, False, False)
                c.api_stop_multipart_app_to_node()

            def theirs():
                ws = theirs_connect()
                ws.send(req_def.UploadFilesRequest().to_json() + footer_text({"START_MULTI_PART_APP_TO_NODE": True}))
                ws.recv()
                target = node_path(NODE_DIR, big, big_dir)
                epoch = os.stat(big).st_mtime
                with open(big, "rb") as f:
                    first = True
                    while True:
                        data = f.read(mb * MIB)
                        if not data:
                            break
                        footer = {"NODE_PATH": target}
                        if not first:
                            footer["FILE_CHUNK"] = True
                        footer["FILE_MODIFIED_EPOCH"] = epoch
                        if len(data) >= 10000:
                            data = lz4.frame.compress(data)
                            footer["COMPRESSION"] = "lz4"
                        ws.send(data + footer_text(footer).encode(), websocket.ABNF.OPCODE_BINARY)
                        first = False
                ws.send(")NO_BODY(" + footer_text({"STOP_MULTI_PART_APP_TO_NODE": True}))
                ws.close()

            res = {}
            for name, fn in (("ours", ours), ("theirs", theirs)):
                fn()
                times = []
                for _ in range(3):
                    t = time.perf_counter()
                    fn()
                    times.append(time.perf_counter() - t)
                with RSSWatch() as w:
                    fn()
                res[name] = (min(times), w.growth)
            (to, go), (tt, gt) = res["ours"], res["theirs"]
            print(f"| {mb} MiB | {256 / to:.0f} | {256 / tt:.0f} | {to / tt:.2f} | {go / MIB:.1f} "
                  f"({go / (mb * MIB):.1f}) | {gt / MIB:.1f} ({gt / (mb * MIB):.1f}) |")
        print()
    finally:
        stop_server(server)
    os.remove(big)

    # -- unchanged-file rule ----------------------------------------------
    print("N files of 100 bytes in 100 folders, all unchanged on the node (nothing is sent); best of 7 with")
    print("the two sides alternating. The listing, the status exchange and the matching are timed together on")
    print("both sides.\n")
    print("| files | ours s | theirs s | ratio |")
    print("|---|---|---|---|")
    growth = {}
    for n in (10_000, 50_000):
        folder = os.path.join(work, f"many{n}")
        for i in range(n):
            d = os.path.join(folder, f"d{i % 100:03d}")
            if i < 100:
                os.makedirs(d)
            with open(os.path.join(d, f"f{i:06d}.csv"), "wb") as f:
                f.write(b"x" * 100)
        server = start_server(host, folder)
        try:
            def ours():
                c = WebSocketClient(node, WID, 600)
                c.api_upload_files([folder], NODE_DIR, folder, True, True)
                c.api_stop_multipart_app_to_node()

            def theirs():
                local = list(DiskFile.get_file_status(folder, recursive=True))
                ws = theirs_connect()
                req = req_def.GetFileStatusRequest(node_path_list=[node_path(NODE_DIR, folder, folder)], recursive=True)
                ws.send(req.to_json())
                msg = ws.recv()
                end = len(msg) - len(TAG)
                start = msg.rfind(TAG, max(0, end - 50000), end)
                footer = json.loads(msg[start + len(TAG):end])
                index = {}
                if footer.get("OP_RESULT") == "success":
                    for r in req_def.parse_message(msg[:start]).file_status_list:
                        index.setdefault(r.file_path, r)
                ws.send(req_def.UploadFilesRequest().to_json() + footer_text({"START_MULTI_PART_APP_TO_NODE": True}))
                ws.recv()
                sent = 0
                for r in local:
                    hit = index.get(node_path(NODE_DIR, r.file_path, folder))
                    if hit is not None and hit.file_size == r.file_size and abs(r.file_epoch - hit.file_epoch) < 0.0001:
                        continue
                    sent += 1
                assert sent == 0
                ws.send(")NO_BODY(" + footer_text({"STOP_MULTI_PART_APP_TO_NODE": True}))
                ws.close()

            ours(), theirs()
            times = {"ours": [], "theirs": []}
            for _ in range(7):  # alternating, so a busy moment hits both sides alike
                for name, fn in (("ours", ours), ("theirs", theirs)):
                    t = time.perf_counter()
                    fn()
                    times[name].append(time.perf_counter() - t)
            res = {k: min(v) for k, v in times.items()}
            growth[n] = res
            print(f"| {n} | {res['ours']:.3f} | {res['theirs']:.3f} | {res['ours'] / res['theirs']:.2f} |")
        finally:
            stop_server(server)
    print(f"\nGrowth from 10000 to 50000 files: ours {growth[50_000]['ours'] / growth[10_000]['ours']:.1f}x, "
          f"theirs {growth[50_000]['theirs'] / growth[10_000]['theirs']:.1f}x.\n")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) > 3 and sys.argv[1] == "serve":
        serve(sys.argv[2], sys.argv[3])
    else:
        main()
