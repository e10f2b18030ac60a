"""Callees and outside values that raise a given error, for following an
interrupt, an exit or a memory error through a place that handles ordinary
errors:

    f = raiser(KeyboardInterrupt)              # f(...) raises KeyboardInterrupt("raised inside")
    v = value_raising(SystemExit, "__float__")  # float(v) raises SystemExit("raised inside")

PASSING holds the errors no such place may handle. A stand-in for something the
whole process shares (os, builtins) goes in with this_thread_only.
"""
import threading

PASSING = [KeyboardInterrupt, SystemExit, MemoryError]
MESSAGE = "raised inside"


def raiser(exc):
    def fail(*args, **kwargs):
        raise exc(MESSAGE)
    return fail


def value_raising(exc, *dunders):
    """An object whose named dunders raise `exc`."""
    return type("Raising" + exc.__name__, (), {d: raiser(exc) for d in dunders})()


def this_thread_only(real, stand_in):
    """`stand_in` for the calls of the thread that makes it, `real` for every
    other thread's. The session's Dask cluster keeps its event loop in a thread
    of the test process, and its system monitors read /proc every few seconds
    (builtins.open, os.stat, os.listdir): an interrupt or an exit raised there
    ends the loop, and the cluster with it, for every later test of the
    process, while an error is logged as the cluster's."""
    me = threading.get_ident()

    def patched(*args, **kwargs):
        return (stand_in if threading.get_ident() == me else real)(*args, **kwargs)
    return patched
