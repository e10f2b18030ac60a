"""Timing shared by the benchmark scripts."""
import time


def best(fn, repeat=5):
    """Best wall time of `repeat` calls of fn().

    The result is freed outside the timed region: freeing a large result costs
    the same on both sides and says nothing about either.
    """
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        r = fn()
        times.append(time.perf_counter() - t)
        del r
    return min(times)
