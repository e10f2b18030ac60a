"""Sockets left to the garbage collector.

    with no_socket_left():
        client.connect()
        del client

fails when a socket made or let go inside the block was not closed by whoever
held it: the block ends with a collection, and every "unclosed" warning the
collector reports is a failure, named with the socket. Garbage of earlier
tests is collected before the block, so it is not blamed on this one.
"""
import contextlib
import gc
import warnings


@contextlib.contextmanager
def no_socket_left():
    gc.collect()
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always", ResourceWarning)
        yield
        gc.collect()
    left = [str(w.message) for w in seen if issubclass(w.category, ResourceWarning)]
    assert left == [], "left to the garbage collector: " + "; ".join(left)
