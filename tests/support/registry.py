"""A stand-in for the container registry's package-versions interface: HTTPS on
127.0.0.1 with a test CA, recording each request's path and headers.

`mode` chooses the answer: "ok" (the JSON of `versions`), "404", "malformed"
(a body that is not JSON) or "slow" (the answer after `slow_sec` seconds, cut
short when the server closes).

    with RegistryStandIn(make_tls_files(tmp_path)) as reg:
        reg.versions = [{"metadata": {"container": {"tags": ["23.5.0", "latest"]}}}]
        ... reg.url ..., reg.requests == [(path, {header: value})]
"""
import http.server
import json
import ssl
import threading

WAIT = 10


class RegistryStandIn:
    def __init__(self, tls_paths, host="localhost"):
        self.mode = "ok"
        self.versions = []
        self.slow_sec = 4.5
        self.requests = []
        self._closing = threading.Event()
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                owner.requests.append((self.path, dict(self.headers.items())))
                mode = owner.mode
                if mode == "slow":
                    owner._closing.wait(owner.slow_sec)
                if mode == "404":
                    code, body = 404, b'{"message": "Not Found"}'
                elif mode == "malformed":
                    code, body = 200, b"[{not json"
                else:
                    code, body = 200, json.dumps(owner.versions).encode()
                try:
                    self.send_response(code)
                    self.send_header("Content-Type", "application/json")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                except OSError:
                    pass  # the client gave up first

            def log_message(self, *a):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = False
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(tls_paths["cert"], tls_paths["key"])
        self.httpd.socket = ctx.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        self.url = f"https://{host}:{self.port}"
        self._thread = threading.Thread(target=self.httpd.serve_forever, kwargs={"poll_interval": 0.1},
                                        daemon=True)
        self._thread.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        self._closing.set()
        self.httpd.shutdown()
        self.httpd.server_close()  # joins the request threads
        self._thread.join(WAIT)
