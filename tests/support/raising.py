"""Callees and outside values that raise a given error, for following an
interrupt, an exit or a memory error through a place that handles ordinary
errors:

    f = raiser(KeyboardInterrupt)              # f(...) raises KeyboardInterrupt("raised inside")
    v = value_raising(SystemExit, "__float__")  # float(v) raises SystemExit("raised inside")

PASSING holds the errors no such place may handle.
"""
PASSING = [KeyboardInterrupt, SystemExit, MemoryError]
MESSAGE = "raised inside"


def raiser(exc):
    def fail(*args, **kwargs):
        raise exc(MESSAGE)
    return fail


def value_raising(exc, *dunders):
    """An object whose named dunders raise `exc`."""
    return type("Raising" + exc.__name__, (), {d: raiser(exc) for d in dunders})()
