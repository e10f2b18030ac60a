"""Sending and receiving large messages over a Worker Node connection.

Ours: `WebSocketClient._send_message` (framing, lz4, footer) and
`_api_primitive` / `api_get_df` (one exchange: reply read, footer found,
body decompressed and decoded, CSV read).
Theirs: what a careful user writes with the same libraries: `lz4.frame` +
`websocket-client` (UTF-8 validation off, its fastest setting) + `bytes.rfind`
bounded to the footer window, `memoryview` slices, and
`pandas.read_csv(io.StringIO(text))`.

The node is a websockets server in a child process on a loopback address
(plain ws, so TLS costs, equal on both sides, do not dilute the ratios). It
answers every request with a prepared, compressed reply, or acknowledges a
sent message. Time: best of several runs. Peak memory: tracemalloc's peak of
one run (every Python-level allocation, lz4's and the sockets' included).
Prints a markdown section; ratios are ours / theirs.
"""
import io
import json
import os
import random
import subprocess
import sys
import tempfile
import time
import tracemalloc

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
if len(sys.argv) < 2:  # the client side gets its own home folder
    _home = tempfile.mkdtemp(prefix="mvl-bench-home-")
    os.environ["HOME"] = os.environ["USERPROFILE"] = _home

import lz4.frame  # noqa: E402
import numpy as np  # noqa: E402
import pandas as pd  # noqa: E402

MB = 1_000_000
TAG = "<)(>"
SINK = 1  # worker ids: the node's port is 50000 + worker id
REPLIES = {"text 1 MB": 10, "text 100 MB": 11, "bytes 1 MB": 12, "bytes 100 MB": 13, "csv": 14}


def csv_text(rows):
    rng = np.random.default_rng(7)
    df = pd.DataFrame(rng.integers(0, 10 ** 6, (rows, 5)), columns=[f"i{k}" for k in range(5)])
    for k in range(3):
        df[f"f{k}"] = rng.random(rows).round(4)
    df["s0"] = rng.choice(["alpha", "beta", "gamma", "delta"], rows)
    df["s1"] = rng.choice(["north", "south", "east", "west", "centre"], rows)
    return df.to_csv(index=False)


def text_of(n):
    base = csv_text(200_000)
    return (base * (n // len(base) + 1))[:n]


def bytes_of(n):
    return np.random.default_rng(3).integers(0, 256, n, dtype=np.uint8).tobytes()


def framed(body, extra=None):
    footer = dict(extra or {})
    if isinstance(body, str):
        body = body.encode()
        footer["IS_STR_BEFORE_COMPRESSION"] = True
    footer["COMPRESSION"] = "lz4"
    return lz4.frame.compress(body) + (TAG + json.dumps(footer) + TAG).encode()


def serve(host):
    from websockets.sync.server import serve as ws_serve
    import threading

    replies = {REPLIES["text 1 MB"]: framed(text_of(MB), {"OP_RESULT": "success"}),
               REPLIES["text 100 MB"]: framed(text_of(100 * MB), {"OP_RESULT": "success"}),
               REPLIES["bytes 1 MB"]: framed(bytes_of(MB), {"OP_RESULT": "success"}),
               REPLIES["bytes 100 MB"]: framed(bytes_of(100 * MB), {"OP_RESULT": "success"}),
               REPLIES["csv"]: framed(csv_text(1_000_000), {"OP_RESULT": "success"})}

    def handler_for(wid):
        def handler(ws):
            try:
                while True:
                    ws.recv()
                    ws.send("ack" if wid == SINK else replies[wid])
            except Exception:
                pass
        return handler

    servers = []
    for wid in [SINK] + list(REPLIES.values()):
        s = ws_serve(handler_for(wid), host, 50000 + wid, max_size=None, compression=None)
        servers.append(s)
        threading.Thread(target=s.serve_forever, daemon=True).start()
    print("ready", flush=True)
    sys.stdin.read()  # until the benchmark ends


def peak(fn):
    tracemalloc.start()
    try:
        r = fn()
        return tracemalloc.get_traced_memory()[1], r
    finally:
        tracemalloc.stop()


def best(fn, repeat):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        r = fn()
        times.append(time.perf_counter() - t)
        del r
    return min(times)


def main():
    import websocket

    from moravelcore import req_def, sky_def
    from moravelcore.sock_client import WebSocketClient

    host = "127.%d.%d.%d" % (random.randint(1, 254), random.randint(1, 254), random.randint(2, 254))
    server = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", host], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    try:
        assert server.stdout.readline().strip() == "ready"
        node = sky_def.LocalTestSkyNode(dns_address=host)  # port 50000: ws on 50000 + worker id

        def ours_for(wid):
            c = WebSocketClient(node, wid, 600)
            c.connect()
            return c

        def theirs_for(wid):
            return websocket.create_connection(f"ws://{host}:{50000 + wid}/w{wid}", timeout=600,
                                               skip_utf8_validation=True)

        request = req_def.GetDFRequest()
        request_text = request.to_json()
        rows = []

        # -- sending ------------------------------------------------------
        ours, theirs = ours_for(SINK), theirs_for(SINK)
        footer_text = TAG + json.dumps({"IS_STR_BEFORE_COMPRESSION": True, "COMPRESSION": "lz4"}) + TAG
        footer_bytes = TAG + json.dumps({"COMPRESSION": "lz4"}) + TAG
        for label, msg in [("send text 1 MB", text_of(MB)), ("send text 100 MB", text_of(100 * MB)),
                           ("send bytes 1 MB", bytes_of(MB)), ("send bytes 100 MB", bytes_of(100 * MB))]:
            text = isinstance(msg, str)

            def send_ours(msg=msg):
                ours._send_message(msg)
                return ours.webs.recv()

            def send_theirs(msg=msg, text=text):
                data = msg.encode() if text else msg
                tail = footer_text if text else footer_bytes
                theirs.send(lz4.frame.compress(data) + tail.encode(), websocket.ABNF.OPCODE_BINARY)
                return theirs.recv()

            rows.append((label, send_ours, send_theirs))

        # -- receiving ----------------------------------------------------
        def plain_read(ws, decode=True):
            ws.send(request_text)
            msg = ws.recv()
            end = len(msg) - len(TAG)
            assert msg.endswith(TAG.encode())
            start = msg.rfind(TAG.encode(), max(0, end - 50000), end)
            footer = json.loads(msg[start + len(TAG):end])
            body = lz4.frame.decompress(memoryview(msg)[:start])
            if decode and footer.get("IS_STR_BEFORE_COMPRESSION"):
                body = body.decode()
            return body, footer["OP_RESULT"]

        for label in ["text 1 MB", "text 100 MB", "bytes 1 MB", "bytes 100 MB"]:
            wid = REPLIES[label]
            o, t = ours_for(wid), theirs_for(wid)
            rows.append(("receive " + label, lambda o=o: o._api_primitive(request, reconnect=False),
                         lambda t=t: plain_read(t)))

        o, t = ours_for(REPLIES["csv"]), theirs_for(REPLIES["csv"])
        rows.append(("api_get_df 10^6 x 10", lambda: o.api_get_df(request, reconnect=False, auto_shutdown=False),
                     lambda: pd.read_csv(io.StringIO(plain_read(t)[0]))))

        print("## Socket client: large messages\n")
        print(f"Node: websockets server in a child process, plain ws on {host}. Time: best of 7 (1 MB) or 3 runs;")
        print("memory: tracemalloc peak of one run. Ratios are ours / theirs.\n")
        print("| case | ours s | theirs s | time ratio | ours peak MB | theirs peak MB | memory ratio |")
        print("|---|---|---|---|---|---|---|")
        for label, fo, ft in rows:
            repeat = 3 if ("100 MB" in label or "10^6" in label) else 7
            fo(), ft()  # warm
            to, tt = best(fo, repeat), best(ft, repeat)
            mo, _ = peak(fo)
            mt, _ = peak(ft)
            print(f"| {label} | {to:.4f} | {tt:.4f} | {to / tt:.2f} | {mo / MB:.1f} | {mt / MB:.1f} | "
                  f"{mo / mt:.2f} |")
        print()
    finally:
        server.stdin.close()
        server.wait(30)


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "serve":
        serve(sys.argv[2])
    else:
        main()
