"""Port tunnels.

1. `PortTunnelManager._find_port` over 100 busy ports (listeners on all of
   them, so the search ends in its error), against the loop a careful user
   writes: `socket.connect_ex` on each port of the same range.
2. Connect to the first healthy HTTP probe through a real sshd on loopback:
   `PortTunnel.connect` then `test_http_connection` every 10 ms, against
   `subprocess.Popen` of the same ssh forward polled with `requests.head`.
3. 32 MiB of random bytes through the tunnel (ssh carries the data; with and
   without ssh's compression) against the same download straight from the
   service.

Needs root and sshd for 2 and 3 (tests/support/sshd.py). Prints a markdown
section; ratios are ours / theirs.
"""
import http.server
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
_home = tempfile.mkdtemp(prefix="mvl-bench-home-")
os.environ["HOME"] = os.environ["USERPROFILE"] = _home

import requests  # noqa: E402

from bench.timing import best  # noqa: E402

MIB = 1024 * 1024
BLOB = os.urandom(32 * MIB)


def free_range(n):
    """A first port of n consecutive ports that can all be bound on 127.0.0.1."""
    for base in range(21000, 60000, 211):
        socks = []
        try:
            for p in range(base, base + n + 1):
                s = socket.socket()
                s.bind(("127.0.0.1", p))
                socks.append(s)
            return base
        except OSError:
            continue
        finally:
            for s in socks:
                s.close()
    raise RuntimeError("no free port range")


def bench_find_port():
    from moravelcore.base_def import BaseDef
    from moravelcore.port_tunnel import PortTunnelManager

    base = free_range(100)
    listeners = [socket.create_server(("127.0.0.1", p)) for p in range(base, base + 100)]
    BaseDef.EXT_SVC_DEFAULT_PORTS["bench_svc"] = base
    try:
        def ours():
            try:
                PortTunnelManager._find_port("bench_svc")
            except ConnectionError:
                return True
            raise AssertionError("a free port among busy ones")

        def theirs():
            for p in range(base, base + 100):
                with socket.socket() as s:
                    if s.connect_ex(("127.0.0.1", p)) != 0:
                        return p
            return None

        ours(), theirs()
        o, t = best(ours, 20), best(theirs, 20)
    finally:
        del BaseDef.EXT_SVC_DEFAULT_PORTS["bench_svc"]
        for s in listeners:
            s.close()
    print("| `_find_port`, 100 busy ports (target < 50 ms) | {:.2f} ms | {:.2f} ms | {:.2f} |".format(
        o * 1e3, t * 1e3, o / t))


class Blob(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_HEAD(self):
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Length", str(len(BLOB)))
        self.end_headers()
        self.wfile.write(BLOB)

    def log_message(self, *a):
        pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(fn, limit=20):
    end = time.perf_counter() + limit
    while time.perf_counter() < end:
        if fn():
            return True
        time.sleep(0.01)
    raise RuntimeError("no answer through the tunnel")


def head_ok(port):
    try:
        r = requests.head(f"http://localhost:{port}", timeout=5)
        return "Content-Length" in r.headers
    except requests.RequestException:
        return False


def bench_tunnels():
    from moravelcore.port_tunnel import PortTunnel
    from tests.support import sshd as sshd_support

    if not sshd_support.available():
        print("| connect / 32 MiB through the tunnel | - | - | skipped: needs root and sshd |")
        return
    sshd = sshd_support.Sshd("ubuntu")
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Blob)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    folder = tempfile.mkdtemp(prefix="mvl-bench-node-")
    key = os.path.join(folder, "srv_aws.pem")
    shutil.copy(sshd.client_key, key)
    os.chmod(key, 0o400)
    svc = httpd.server_address[1]
    try:
        def ours_connect():
            t = PortTunnel("jupyter_lab", "i-bench", sshd.address, key, svc, free_port(), keep_alive=False)
            start = time.perf_counter()
            t.connect()
            wait_for(t.test_http_connection)
            took = time.perf_counter() - start
            t.disconnect()
            wait_for(lambda: t.ssh_proc.returncode is not None)
            return took

        def theirs_connect():
            port = free_port()
            start = time.perf_counter()
            p = subprocess.Popen(["ssh", "-N", "-L", f"{port}:localhost:{svc}", f"ubuntu@{sshd.address}",
                                  "-oStrictHostKeyChecking=accept-new",
                                  f"-oUserKnownHostsFile={folder}/known_hosts", "-i", key],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            wait_for(lambda: head_ok(port))
            took = time.perf_counter() - start
            p.kill()
            p.communicate()
            return took

        ours_connect(), theirs_connect()
        o = min(ours_connect() for _ in range(5))
        t = min(theirs_connect() for _ in range(5))
        print("| connect to first healthy HTTP probe (target < 2 s) | {:.3f} s | {:.3f} s | {:.2f} |".format(
            o, t, o / t))

        def get(port):
            r = requests.get(f"http://127.0.0.1:{port}/blob", timeout=60)
            assert len(r.content) == len(BLOB)
            return r

        direct = best(lambda: get(svc), 3)
        for compress in (True, False):
            tun = PortTunnel("jupyter_lab", "i-bench", sshd.address, key, svc, free_port(), keep_alive=False,
                             compress=compress)
            tun.connect()
            wait_for(tun.test_http_connection)
            through = best(lambda: get(tun.local_port), 3)
            tun.disconnect()
            wait_for(lambda: tun.ssh_proc.returncode is not None)
            print("| 32 MiB random bytes through the tunnel{} vs direct | {:.3f} s ({:.0f} MiB/s) | {:.3f} s | "
                  "{:.2f} |".format(" (ssh -C)" if compress else " (no compression)", through, 32 / through,
                                    direct, through / direct))
    finally:
        httpd.shutdown()
        httpd.server_close()
        sshd.stop()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    print("## Port tunnels\n")
    print("| case | ours | theirs | ratio |")
    print("|---|---|---|---|")
    bench_find_port()
    bench_tunnels()
    print("\nThe tunnel rows compare with the plain ssh command and a direct download: ssh does the work on both "
          "sides of the connect row, and alone carries the data in the download rows.")


if __name__ == "__main__":
    main()
    shutil.rmtree(_home, ignore_errors=True)
