"""Helpers of the port tunnel tests: an HTTP service standing for the node's web service, instance folders
holding the sshd's client key, and the checks that no ssh process, port or thread of a tunnel is left behind."""
import http.server
import os
import shutil
import socket
import threading
import time
import uuid as uuid_mod

from moravelcore.host_files_mgr import InstanceFilesManager

WAIT = 30  # seconds: every wait of these tests is bounded
TUNNEL_THREADS = ("PortTunnel._connect_worker", "PortTunnel._keep_alive_async")


def wait_until(cond, timeout=WAIT, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        v = cond()
        if v:
            return v
        time.sleep(step)
    return cond()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def port_accepts(port):
    with socket.socket() as s:
        s.settimeout(2)
        return s.connect_ex(("127.0.0.1", port)) == 0


def cmdlines():
    """pid -> argument list of every process (the process table)."""
    out = {}
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                with open(f"/proc/{d}/cmdline", "rb") as f:
                    raw = f.read()
            except OSError:
                continue
            if raw:
                out[int(d)] = [a.decode("utf-8", "replace") for a in raw.rstrip(b"\0").split(b"\0")]
    return out


def ssh_pids(local_port):
    """Processes of ssh whose local forward starts at this port."""
    prefix = f"{local_port}:localhost:"
    return [pid for pid, argv in cmdlines().items()
            if argv and os.path.basename(argv[0]) == "ssh" and any(a.startswith(prefix) for a in argv)]


def tunnel_threads():
    return [t for t in threading.enumerate() if t.name in TUNNEL_THREADS and t.is_alive()]


def assert_gone(*ports, timeout=WAIT):
    """No ssh of these ports remains, and the ports are free, within the bound."""
    for p in ports:
        assert wait_until(lambda: not ssh_pids(p), timeout), f"ssh for port {p} still runs: {ssh_pids(p)}"
        assert wait_until(lambda: not port_accepts(p), timeout), f"port {p} still accepts connections"


class Service:
    """An HTTP service standing for the node's web service; counts requests."""

    def __init__(self, host="127.0.0.1"):
        calls = self.calls = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_HEAD(self):
                calls.append(("HEAD", self.path))
                self.send_response(200)
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", "0")
                self.end_headers()

            def do_GET(self):
                calls.append(("GET", self.path))
                body = Service.body_for(self.path)
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *a):
                pass

        self.httpd = http.server.ThreadingHTTPServer((host, 0), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True)
        self.thread.start()

    @staticmethod
    def body_for(path):
        if path.startswith("/bytes/"):
            return b"x" * int(path[len("/bytes/"):])
        return f"hello from {path}".encode()

    def heads(self):
        return sum(1 for m, _ in self.calls if m == "HEAD")

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join(WAIT)


def new_uuid():
    return "pt-" + uuid_mod.uuid4().hex[:12]


def node_key(client_key, uuid=None):
    """An instance folder holding `client_key` as the node's key-pair copy; its path."""
    uuid = uuid or new_uuid()
    mgr = InstanceFilesManager()
    mgr.save_certificates(uuid, "ca", "user", client_key)
    return mgr.get_certificate_full_paths(uuid)[2]


def copy_key(src, dst_dir, name="key file.pem"):
    os.makedirs(dst_dir, exist_ok=True)
    dst = os.path.join(dst_dir, name)
    shutil.copy(src, dst)
    os.chmod(dst, 0o600)
    return dst
