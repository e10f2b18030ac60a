"""`time.sleep` patched for the test's own thread only.

Threads left by earlier tests (a Dask client's, keep-alive loops, pool refills)
share the `time` module: a patch that acts on every thread would let their
sleeps count as the code's waits, run the test's side effects from a foreign
thread, or turn their loops into spins."""
import threading
import time


def patch_sleep(monkeypatch, fn=lambda seconds: None):
    """`time.sleep` calls `fn(seconds)` on the calling thread; other threads sleep for real."""
    real, here = time.sleep, threading.get_ident()

    def sleep(seconds):
        if threading.get_ident() != here:
            return real(seconds)
        return fn(seconds)

    monkeypatch.setattr(time, "sleep", sleep)
