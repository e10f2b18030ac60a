"""An HTTP CONNECT proxy on 127.0.0.1 for tests, and a small TLS web server to
reach through it.

The proxy sends a tunnel to the loopback address asked for (127.x.y.z), and
every other tunnel to 127.0.0.1 whatever host was asked for (so names such as
"target.test" need no DNS); it records each request, and can demand Basic
credentials. Plain-HTTP requests in absolute form ("GET http://host:port/path")
are forwarded as well, one request per connection (sent upstream with
"Connection: close"), and recorded the same way with their method and URL.
Both peers are context managers; close() joins every thread.

    with ConnectProxy(user="ann", password="pw") as proxy:
        ... proxy.port ..., proxy.requests == [("target.test:443", "Basic ...")]
"""
import base64
import http.server
import ipaddress
import select
import socket
import ssl
import threading


WAIT = 10  # seconds: every socket wait is bounded


def _loopback_or_default(host):
    try:
        ip = ipaddress.ip_address(host)
    except ValueError:
        return "127.0.0.1"
    return host if ip.version == 4 and ip.is_loopback else "127.0.0.1"


class ConnectProxy:
    def __init__(self, user=None, password=None):
        self.user, self.password = user, password
        self.requests = []  # (target, Proxy-Authorization header or None)
        self.sock = socket.create_server(("127.0.0.1", 0))
        self.port = self.sock.getsockname()[1]
        self._stop = threading.Event()
        self._lock = threading.Lock()
        self._workers = []
        self._open = set()
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _serve(self):
        self.sock.settimeout(0.2)
        while not self._stop.is_set():
            try:
                conn, _ = self.sock.accept()
            except (socket.timeout, OSError):
                continue
            t = threading.Thread(target=self._handle, args=(conn,), daemon=True)
            with self._lock:
                self._workers.append(t)
            t.start()

    def _track(self, s, add=True):
        with self._lock:
            (self._open.add if add else self._open.discard)(s)

    def _handle(self, conn):
        self._track(conn)
        conn.settimeout(WAIT)
        try:
            head = b""
            while b"\r\n\r\n" not in head and len(head) < 65536:
                chunk = conn.recv(4096)
                if not chunk:
                    return
                head += chunk
            lines = head.split(b"\r\n\r\n", 1)[0].decode("latin-1").split("\r\n")
            method, target, _ = lines[0].split(" ", 2)
            headers = {k.strip().lower(): v.strip() for k, v in (ln.split(":", 1) for ln in lines[1:] if ":" in ln)}
            auth = headers.get("proxy-authorization")
            forward = method != "CONNECT" and target.startswith("http://")
            self.requests.append((f"{method} {target}" if forward else target, auth))
            if method != "CONNECT" and not forward:
                conn.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
                return
            if self.user is not None:
                want = "Basic " + base64.b64encode(f"{self.user}:{self.password}".encode()).decode()
                if auth != want:
                    conn.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                                 b"Proxy-Authenticate: Basic\r\nContent-Length: 0\r\n\r\n")
                    return
            if forward:
                self._forward(conn, lines, head.split(b"\r\n\r\n", 1)[1], target)
                return
            host, port = target.rsplit(":", 1)
            upstream = socket.create_connection((_loopback_or_default(host), int(port)), timeout=WAIT)
            self._track(upstream)
            conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            self._relay(conn, upstream)
        except (OSError, ValueError):
            pass
        finally:
            self._track(conn, False)
            conn.close()

    def _forward(self, conn, lines, rest, url):
        from urllib.parse import urlsplit

        parts = urlsplit(url)
        path = (parts.path or "/") + (f"?{parts.query}" if parts.query else "")
        keep = [ln for ln in lines[1:] if ln.split(":", 1)[0].strip().lower()
                not in ("proxy-authorization", "proxy-connection", "connection")]
        head = "\r\n".join([f"{lines[0].split(' ', 1)[0]} {path} HTTP/1.1"] + keep + ["Connection: close", "", ""])
        upstream = socket.create_connection(("127.0.0.1", parts.port or 80), timeout=WAIT)
        self._track(upstream)
        upstream.sendall(head.encode("latin-1") + rest)
        self._relay(conn, upstream)

    def _relay(self, a, b):
        try:
            while not self._stop.is_set():
                ready, _, _ = select.select([a, b], [], [], 0.2)
                for s in ready:
                    data = s.recv(65536)
                    if not data:
                        return
                    (b if s is a else a).sendall(data)
        finally:
            self._track(b, False)
            b.close()

    def close(self):
        self._stop.set()
        self._thread.join(WAIT)
        self.sock.close()
        with self._lock:
            for s in list(self._open):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
            workers = list(self._workers)
        for t in workers:
            t.join(WAIT)


class TLSServer:
    """Answers every GET with "hello from <path>"; `paths` as make_tls_files gives them."""

    def __init__(self, paths):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = f"hello from {self.path}".encode()
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *a):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(paths["cert"], paths["key"])
        self.httpd.socket = ctx.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        self._thread = threading.Thread(target=self.httpd.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True)
        self._thread.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self._thread.join(WAIT)
