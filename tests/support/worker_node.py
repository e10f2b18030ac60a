"""A test Worker Node: a websockets server on a loopback address that speaks
the App's message framing (body + footer, lz4 both ways, multipart streams)
and answers the request classes of req_def.

    with WorkerNode(tls=NodeTLS(), folder=tmp_path / "node") as node:
        node.answer("PingRequest", lambda req, conn: Result("error", "busy"))
        client = WebSocketClient(node.sky_node(uuid="n1"), worker_id=2)
        ...
        node.connections[0].path == "/w2"

Answers. Every request is parsed with req_def.parse_message and answered by
the function registered for its class name (`answer`), else by the default for
its reply kind:
  result          ")NO_BODY(" + {"OP_RESULT": "success"}
  typed           <Name>Response() as JSON; GetFileStatus lists real files
                  under the node folder, GetSystemStat sends `system_stat`
  csv             `df` as CSV (no body while `df` is None)
  stream_to_node  a success reply, then each chunk is stored under the node
                  folder until the stop message
  stream_to_app   the requested files, in chunks of `chunk_size` bytes, then
                  the stop message

An answer function is called as fn(request, connection) and returns one of:
  None                    the default above
  Result(...)             a result-only reply (any status text, details of any length)
  an MVLResponse          a typed reply (footer: `result`, or success)
  (response, Result)      a typed reply with that footer
  a pandas DataFrame      a CSV reply
  Message(body, footer)   exactly that message; a list of them: all, in order
  NO_REPLY                nothing: the client's read waits until its time-out
  DROP                    the connection is closed without a reply

Node paths ("/home/ubuntu/up/a.csv") live under `folder` (folder + node path);
the node never reads or writes outside it. Every connection is recorded as a
Connection (path, X-Worker-Id, frame kinds, footers, requests).

An exception raised while serving ends that connection and is kept in
`Connection.error` and `WorkerNode.errors`.

Switches: `reply_delay` (seconds before each reply), NO_REPLY and DROP above,
`drop_after_chunks` (close a download stream after that many chunks),
`refuse()` (stop listening: connections are refused until `listen()`),
`compress_replies`.

Hostile bodies: `lz4_frame_claiming(size, data)` is an LZ4 frame whose header
declares `size` bytes (send it with a "COMPRESSION" footer, compress=False).

Upload sinks. `sink(request_class_name, fn)`: the chunks of an accepted upload
stream of that class go to store = fn(request, connection) instead of the node
folder: store(footer, body) for each chunk, store(None, None) at the stop
message (a test keeps S3 uploads in a bucket this way).
"""
import io
import os
import pathlib
import socket
import ssl
import threading

import lz4.frame
from websockets.exceptions import ConnectionClosed
from websockets.sync.server import serve

WAIT = 30  # seconds: every wait of the node is bounded
COMPRESS_FROM = 10000
NO_BODY = ")NO_BODY("


def _footer_api():
    from moravelcore.sock_protocol import APIFooter
    return APIFooter


class Result:
    """A result-only reply; `status` is sent as given, even a word outside the five."""

    def __init__(self, status="success", msg=None, details=None):
        self.status, self.msg, self.details = status, msg, details

    def footer(self):
        f = {"OP_RESULT": self.status}
        if self.msg is not None:
            f["OP_RESULT_MSG"] = self.msg
        if self.details is not None:
            f["OP_RESULT_DETAILS"] = self.details
        return f


class Message:
    """One message exactly as sent: body (str or bytes) and footer (dict or None)."""

    def __init__(self, body, footer=None, compress=False):
        self.body, self.footer, self.compress = body, footer, compress


NO_REPLY = object()
DROP = object()
_SERVED = object()


class Connection:
    """What the node saw on one connection."""

    def __init__(self, path, worker_id):
        self.path = path
        self.worker_id = worker_id  # the X-Worker-Id header, as text
        self.frames = []     # "text" or "binary", one per received message
        self.footers = []    # footer dict (or None), one per received message
        self.requests = []   # parsed request objects, in order
        self.chunks = []     # (footer, body length) of each stored upload chunk
        self.bodies = []     # the body of each received message, decompressed
        self.error = None    # what ended the connection, unless the client hung up
        self.closed = threading.Event()
        self._seen = threading.Condition()

    def wait_messages(self, n, timeout=WAIT):
        """Wait until n messages have arrived (or the connection ended); the frame kinds."""
        with self._seen:
            self._seen.wait_for(lambda: len(self.frames) >= n or self.closed.is_set(), timeout)
        return self.frames

    def wait_upload_end(self, timeout=WAIT):
        """Wait until an upload's stop message has arrived: the node stores each chunk as it
        reads it, so every file sent before it is on disk. The client sends the stop without
        waiting for an answer, so its call returns while the node may still be reading.
        False when the connection ended without one, or on time-out."""
        def ended():
            return any(f and f.get("STOP_MULTI_PART_APP_TO_NODE") for f in self.footers)
        with self._seen:
            self._seen.wait_for(lambda: ended() or self.closed.is_set(), timeout)
            return ended()


def frame(body, footer=None, compress=False):
    """A message as the App's framing builds it: compressed body, then the footer."""
    footer = dict(footer or {})
    if compress:
        if isinstance(body, str):
            body = body.encode()
            footer["IS_STR_BEFORE_COMPRESSION"] = True
        body = lz4.frame.compress(body)
        footer["COMPRESSION"] = "lz4"
    if not footer:
        return body
    tail = _footer_api().generate(footer)
    return body + (tail if isinstance(body, str) else tail.encode())


def _xxh32_short(data, seed=0):
    """XXH32 of fewer than 16 bytes (the checksum of an LZ4 frame header)."""
    p1, p2, p3, p4, p5 = 2654435761, 2246822519, 3266489917, 668265263, 374761393
    m = 0xFFFFFFFF

    def rotl(x, r):
        return ((x << r) | (x >> (32 - r))) & m

    assert len(data) < 16
    h = (seed + p5 + len(data)) & m
    i = 0
    while i + 4 <= len(data):
        h = (rotl((h + int.from_bytes(data[i:i + 4], "little") * p3) & m, 17) * p4) & m
        i += 4
    for b in data[i:]:
        h = (rotl((h + b * p5) & m, 11) * p1) & m
    h ^= h >> 15
    h = (h * p2) & m
    h ^= h >> 13
    h = (h * p3) & m
    return h ^ (h >> 16)


def lz4_frame_claiming(content_size, data=b""):
    """An LZ4 frame whose header declares `content_size` bytes while it holds
    only `data` (one stored block): a node lying about its body's size."""
    descriptor = bytes([0x68, 0x40]) + content_size.to_bytes(8, "little")  # v1, independent blocks, size, 64 KiB
    header = (0x184D2204).to_bytes(4, "little") + descriptor + bytes([(_xxh32_short(descriptor) >> 8) & 0xFF])
    blocks = (len(data) | 0x80000000).to_bytes(4, "little") + data if data else b""
    return header + blocks + b"\0\0\0\0"


def unframe(message):
    """(body, footer) of a received message; the body decompressed."""
    footer, index = _footer_api().locate(message)
    if not footer:
        return message, footer
    body = message[:index]
    if "COMPRESSION" in footer:
        assert footer["COMPRESSION"] == "lz4"
        body = lz4.frame.decompress(body)
        if footer.get("IS_STR_BEFORE_COMPRESSION"):
            body = body.decode()
    return body, footer


def free_port(host="127.0.0.1"):
    """A port nothing listens on (a refused connection)."""
    with socket.socket() as s:
        s.bind((host, 0))
        return s.getsockname()[1]


class WorkerNode:
    def __init__(self, folder, tls=None, host="127.0.0.1", port=0, tls_versions=("TLSv1_2", "TLSv1_3")):
        """`tls`: a tls_certs.NodeTLS (None: plain ws). The server accepts the
        TLS versions named (both by default, so the client's own limit shows)
        and requires a client certificate signed by the package's App CA."""
        self.folder = pathlib.Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        self.tls = tls
        self.host = host
        self._want_port = port
        self._tls_versions = tls_versions
        self.answers = {}
        self.sinks = {}
        self.connections = []
        self.errors = []
        self.reply_delay = 0.0
        self.drop_after_chunks = None
        self.compress_replies = True
        self.chunk_size = 1024 * 1024
        self.df = None
        self.system_stat = {"TOTAL_MEMORY": 8, "FREE_MEMORY": 4, "WORKER_MEMORY_LIST": [], "DISK_TOTAL": 100,
                            "DISK_FREE": 50, "CPU_CORES": 2}
        self.node_version = "1.2.3"
        self._stop = threading.Event()
        self._lock = threading.Lock()
        self._arrived = threading.Condition(self._lock)
        self._live = set()
        self._threads = []
        self._server = None
        self._serve_thread = None
        # Run first when the node closes, while it still answers: what the
        # test's peers of this node must end before it goes.
        self.before_close = []
        self.listen()

    # -- life cycle -------------------------------------------------------

    def _ssl_context(self):
        if self.tls is None:
            return None
        import tempfile
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.minimum_version = getattr(ssl.TLSVersion, self._tls_versions[0])
        ctx.maximum_version = getattr(ssl.TLSVersion, self._tls_versions[-1])
        with tempfile.TemporaryDirectory() as d:
            paths = self.tls.write_server_files(d)
            ctx.load_cert_chain(paths["cert"], paths["key"])
            ctx.load_verify_locations(cafile=paths["app_ca"])
        ctx.verify_mode = ssl.CERT_REQUIRED
        return ctx

    def listen(self):
        """Start accepting connections (again, on the same port after refuse())."""
        self._server = serve(self._handle, self.host, self._want_port, ssl=self._ssl_context(), max_size=None,
                             compression=None, open_timeout=WAIT, close_timeout=5)
        self.port = self._server.socket.getsockname()[1]
        self._want_port = self.port
        self._serve_thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._serve_thread.start()

    def refuse(self):
        """Stop listening: new connections are refused until listen()."""
        self._server.shutdown()
        self._serve_thread.join(WAIT)

    def close(self):
        for fn in self.before_close:
            fn()
        self._stop.set()
        if self._serve_thread.is_alive():
            self.refuse()
        with self._lock:
            live = list(self._live)
        for ws in live:  # no closing handshake: a client that is not reading would hold it up
            try:
                ws.socket.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        for t in list(self._threads):
            t.join(WAIT)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- set-up helpers ---------------------------------------------------

    def answer(self, request_class_name, fn):
        """Answer every request of that class with fn(request, connection)."""
        self.answers[request_class_name] = fn

    def sink(self, request_class_name, fn):
        """Send the chunks of that class's upload streams to fn(request, connection) (see above)."""
        self.sinks[request_class_name] = fn

    def wait_connections(self, n, timeout=WAIT):
        """Wait until n connections have been opened; the connections."""
        with self._arrived:
            self._arrived.wait_for(lambda: len(self.connections) >= n, timeout)
        return self.connections

    def connections_with(self, request_class_name):
        """The connections on which a request of that class arrived, in order."""
        return [c for c in self.connections if any(type(q).__name__ == request_class_name for q in c.requests)]

    def sky_node(self, uuid="test-node", dns_address=None, port=None):
        """A SkyNode record for this node; with TLS, its files are saved in the
        node's instance folder (as a launch would)."""
        from moravelcore import sky_def
        node = sky_def.LocalTestSkyNode(uuid=uuid, name=uuid, dns_address=dns_address or self.host)
        node.port = self.port if port is None else port
        if self.tls is not None:
            save_instance_files(uuid, self.tls)
        return node

    def node_path_to_disk(self, node_path):
        """The file under the node folder that stands for `node_path`; refuses a path leaving it."""
        root = os.path.realpath(self.folder)
        p = os.path.realpath(os.path.join(root, str(node_path).lstrip("/")))
        if p != root and not p.startswith(root + os.sep):
            raise ValueError(f"node path outside the node folder: {node_path!r}")
        return p

    def disk_to_node_path(self, disk_path):
        root = os.path.realpath(self.folder)
        return "/" + os.path.relpath(disk_path, root).replace(os.sep, "/")

    # -- serving ----------------------------------------------------------

    def _handle(self, ws):
        t = threading.current_thread()
        conn = Connection(ws.request.path, ws.request.headers.get("X-Worker-Id"))
        with self._lock:
            self._live.add(ws)
            self._threads.append(t)
            self.connections.append(conn)
            self._arrived.notify_all()
        try:
            while not self._stop.is_set():
                message = ws.recv()
                body, footer = self._record(conn, message)
                if body is None and footer and footer.get("STOP_MULTI_PART_APP_TO_NODE"):
                    continue
                self._serve_request(ws, conn, body, footer)
        except ConnectionClosed:  # the client hung up
            pass
        except Exception as e:  # a drop the test asked for, or a fault of an answer function
            conn.error = e
            with self._lock:
                self.errors.append(e)
        finally:
            with conn._seen:
                conn.closed.set()
                conn._seen.notify_all()
            with self._lock:
                self._live.discard(ws)

    def _record(self, conn, message):
        body, footer = unframe(message)
        if isinstance(body, str) and body == NO_BODY:
            body = None
        with conn._seen:
            conn.bodies.append(body)
            conn.footers.append(footer)
            conn.frames.append("text" if isinstance(message, str) else "binary")
            conn._seen.notify_all()
        return body, footer

    def _serve_request(self, ws, conn, body, footer):
        from moravelcore import req_def
        try:
            request = req_def.parse_message(body)
        except (ValueError, TypeError, KeyError) as e:
            conn.requests.append(None)
            self._send(ws, NO_BODY, Result("error", "Not a request", repr(e)).footer(), compress=False)
            return
        conn.requests.append(request)
        kind = type(request).reply_kind
        fn = self.answers.get(type(request).__name__)
        reply = fn(request, conn) if fn else None
        if reply is None:
            reply = self._default(request, kind, conn, ws)
            if reply is _SERVED:  # a stream was sent in full
                return
        if self.reply_delay and self._stop.wait(self.reply_delay):
            return
        self._send_reply(ws, reply)
        accepted = isinstance(reply, Result) and reply.status == "success"
        if kind == "stream_to_node" and accepted and footer and footer.get("START_MULTI_PART_APP_TO_NODE"):
            self._receive_upload(ws, conn, request)

    def _send(self, ws, body, footer=None, compress=None):
        size = len(body) if body is not None else 0
        if compress is None:
            compress = self.compress_replies and size >= COMPRESS_FROM
        ws.send(frame(body, footer, compress))

    def _send_reply(self, ws, reply):
        import pandas
        from moravelcore.req_base import MVLResponse
        if reply is NO_REPLY:
            self._stop.wait(WAIT)
            return
        if reply is DROP:
            ws.close()
            raise ConnectionAbortedError("dropped by the test node")
        if isinstance(reply, Message):
            reply = [reply]
        if isinstance(reply, list):
            for m in reply:
                if m is DROP:
                    ws.close()
                    raise ConnectionAbortedError("dropped by the test node")
                ws.send(frame(m.body, m.footer, m.compress))
            return
        if isinstance(reply, Result):
            return self._send(ws, NO_BODY, reply.footer(), compress=False)
        result = Result()
        if isinstance(reply, tuple):
            reply, result = reply
        if isinstance(reply, MVLResponse):
            return self._send(ws, reply.to_json(), result.footer())
        if isinstance(reply, pandas.DataFrame):
            return self._send(ws, reply.to_csv(index=False), result.footer())
        raise TypeError(f"cannot send {reply!r}")

    def _default(self, request, kind, conn, ws):
        from moravelcore import req_def
        name = type(request).__name__
        if kind in ("result", "stream_to_node"):
            return Result()
        if kind == "csv":
            return Result() if self.df is None else self.df
        if kind == "stream_to_app":
            self._send_download(ws, request)
            return _SERVED
        if name == "GetFileStatusRequest":
            return req_def.GetFileStatusResponse(file_status_list=self.file_status(request.node_path_list,
                                                                                   request.recursive))
        if name == "GetSystemStatRequest":
            return req_def.GetSystemStatResponse(system_stat=self.system_stat, node_version=self.node_version)
        return getattr(req_def, name[:-len("Request")] + "Response")()

    # -- files ------------------------------------------------------------

    def file_status(self, node_paths, recursive):
        """FileStatus records of real files under the node folder, in node-path form."""
        from moravelcore import req_def
        from moravelcore.disk_file import DiskFile
        out = []
        for p in node_paths or []:
            disk = self.node_path_to_disk(p)
            for rec in DiskFile.get_file_status(disk, recursive=recursive):
                node_path = self.disk_to_node_path(rec.file_path)
                if str(p).startswith("~"):  # a home-folder path keeps the caller's spelling, as a node's does
                    node_path = str(p).rstrip("/") + rec.file_path[len(disk):].replace(os.sep, "/")
                out.append(req_def.FileStatus(file_path=node_path, file_size=rec.file_size,
                                              file_epoch=rec.file_epoch))
        return out

    def _receive_upload(self, ws, conn, request=None):
        sink = self.sinks.get(type(request).__name__)
        store = sink(request, conn) if sink else None
        while True:
            body, footer = self._record(conn, ws.recv(timeout=WAIT))
            if footer and footer.get("STOP_MULTI_PART_APP_TO_NODE"):
                if store:
                    store(None, None)
                return
            if store:
                store(footer, body)
                conn.chunks.append((footer, len(body)))
                continue
            key = "NODE_PATH" if "NODE_PATH" in footer else "CLOUD_PATH"
            target = self.node_path_to_disk(footer[key])
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "ab" if footer.get("FILE_CHUNK") is True else "wb") as f:
                f.write(body)
            if footer.get("FILE_MODIFIED_EPOCH"):
                os.utime(target, (footer["FILE_MODIFIED_EPOCH"],) * 2)
            conn.chunks.append((footer, len(body)))

    def download_messages(self, node_paths, recursive, chunk_size=None, path_for=None):
        """The chunk messages of a download of these node paths; `path_for`
        maps a file's node path to the NODE_PATH sent (tests pick hostile ones)."""
        chunk_size = chunk_size or self.chunk_size
        out = []
        for rec in self.file_status(node_paths, recursive):
            disk = self.node_path_to_disk(rec.file_path)
            sent_path = path_for(rec.file_path) if path_for else rec.file_path
            with open(disk, "rb") as f:
                first = True
                while True:
                    data = f.read(chunk_size)
                    if not data:
                        break
                    footer = {"NODE_PATH": sent_path}
                    if not first:
                        footer["FILE_CHUNK"] = True
                    footer["FILE_MODIFIED_EPOCH"] = rec.file_epoch
                    out.append(Message(data, footer, compress=self.compress_replies and len(data) >= COMPRESS_FROM))
                    first = False
        return out

    def _send_download(self, ws, request):
        messages = self.download_messages(request.node_path_list, request.recursive)
        for i, m in enumerate(messages):
            if self.drop_after_chunks is not None and i >= self.drop_after_chunks:
                ws.close()
                raise ConnectionAbortedError("dropped by the test node")
            ws.send(frame(m.body, m.footer, m.compress))
        self._send(ws, NO_BODY, {"STOP_MULTI_PART_NODE_TO_APP": True, "OP_RESULT": "success"}, compress=False)


def save_instance_files(uuid, tls):
    """The node's TLS files in its instance folder, written as a launch writes them."""
    import tempfile
    from moravelcore.host_files_mgr import InstanceFilesManager
    mgr = InstanceFilesManager()
    root, user, keypair = mgr.get_certificate_full_paths(uuid)
    for p in (root, user):
        if os.path.exists(p):
            os.remove(p)
    if os.path.exists(keypair):
        os.chmod(keypair, 0o600)
        os.remove(keypair)
    with tempfile.NamedTemporaryFile("w", suffix=".pem", delete=False) as f:
        f.write("-----BEGIN TEST KEY-----\n-----END TEST KEY-----\n")
    try:
        mgr.save_certificates(uuid, tls.root_ca_pem, tls.app_user_pem, f.name)
    finally:
        os.remove(f.name)
