"""A TCP relay on loopback that can be partitioned and healed, standing for a network between a client and a
server.

Partitioned, the relay stops passing bytes in both directions and takes up no new connection (the kernel
holds it in the listener's backlog), but closes nothing: what the peers send waits in the sockets' buffers and their connections stay open, as over a dead
network (no reset, no end of stream). Healed, it delivers what waited and goes on. Every thread it starts
ends on `close`, within a bound.
"""
import os
import selectors
import socket
import threading

STEP = 0.05  # seconds between two looks at the relay's state
JOIN = 10  # seconds: the bound on the end of each thread at close


def free_loopback_address(port, first=1):
    """A loopback address of 127.79.x.y on which `port` is free (x from `first`)."""
    for third in range(first, 250):
        addr = f"127.79.{third}.{os.getpid() % 250 + 1}"
        with socket.socket() as s:
            try:
                s.bind((addr, port))
                return addr
            except OSError:
                continue
    raise RuntimeError(f"no free loopback address for port {port}")


class TcpRelay:
    """Listens on (address, port) and relays each connection to `target` (host, port)."""

    def __init__(self, target, port=0, address=None):
        self.target = target
        self.address = address or free_loopback_address(port)
        self._passing = threading.Event()
        self._passing.set()
        self._closed = threading.Event()
        self._lock = threading.Lock()
        self._socks = []
        self._threads = []
        self.accepted = 0
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((self.address, port))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self._start(self._accept_loop)

    # ---- the network's state ----

    def partition(self):
        self._passing.clear()

    def heal(self):
        self._passing.set()

    @property
    def partitioned(self):
        return not self._passing.is_set()

    # ---- the threads ----

    def _start(self, fn, *args):
        t = threading.Thread(target=fn, args=args, daemon=True, name="TcpRelay")
        with self._lock:
            self._threads.append(t)
        t.start()

    def _wait_passing(self):
        """True once bytes may pass, False once the relay is closed."""
        while not self._closed.is_set():
            if self._passing.wait(STEP):
                return not self._closed.is_set()
        return False

    def _accept_loop(self):
        self.listener.settimeout(STEP)
        while self._wait_passing():
            try:
                client, _ = self.listener.accept()
            except (socket.timeout, BlockingIOError):
                continue
            except OSError:
                return
            try:
                server = socket.create_connection(self.target, timeout=JOIN)
            except OSError:
                client.close()
                continue
            with self._lock:
                if self._closed.is_set():
                    client.close()
                    server.close()
                    return
                self._socks += [client, server]
                self.accepted += 1
            self._start(self._pump, client, server)

    def _pump(self, a, b):
        """Both directions of one connection, until either end closes or the relay does."""
        peer = {a: b, b: a}
        sel = selectors.DefaultSelector()
        try:
            for s in (a, b):
                s.setblocking(False)
                sel.register(s, selectors.EVENT_READ)
            while self._wait_passing():
                for key, _ in sel.select(STEP):
                    if not self._passing.is_set():
                        break  # partitioned meanwhile: what was not read waits
                    try:
                        data = key.fileobj.recv(65536)
                    except BlockingIOError:
                        continue
                    except OSError:
                        data = b""
                    if not data:
                        return
                    out = peer[key.fileobj]
                    out.settimeout(JOIN)
                    try:
                        out.sendall(data)
                    except OSError:
                        return
                    finally:
                        out.setblocking(False)
        finally:
            sel.close()
            for s in (a, b):
                s.close()

    def close(self):
        self._closed.set()
        self._passing.set()
        self.listener.close()
        with self._lock:
            socks, threads = list(self._socks), list(self._threads)
        for t in threads:
            t.join(JOIN)
        for s in socks:
            s.close()
        alive = [t for t in threads if t.is_alive()]
        assert not alive, f"relay threads still run: {alive}"

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
