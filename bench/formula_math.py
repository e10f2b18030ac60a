"""MATH formula functions: the per-call cost of row-wise methods against a
Python function computing the same expression, and column-wise twins on
10^7-row Series against the numpy call a user would write.

Each case checks that both sides give the same values, then times the best of
5 runs. Prints a markdown section; ratio = ours / theirs (below 1 is faster).
"""
import math
import os
import sys

import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import timing  # noqa: E402
from moravelcore.wrangle2 import WrangleC2 as W  # noqa: E402

CALLS = 1_000_000
ROWS = 10_000_000
REPEAT = 5


def best(fn):
    return timing.best(fn, REPEAT)


def best_alternating(ours, theirs):
    """Best of REPEAT rounds, ours and theirs taking turns, so that a busy
    machine slows both sides alike."""
    o, t = [], []
    for _ in range(REPEAT):
        o.append(timing.best(ours, 1))
        t.append(timing.best(theirs, 1))
    return min(o), min(t)


def py_sin(n):
    return math.sin(n)


def py_add(n1, n2):
    return n1 + n2


def py_sum(*args):
    return sum(args)


def row_cases():
    xs = [i * 0.001 for i in range(CALLS)]

    def loop1(f):
        return lambda: [f(x) for x in xs]

    def loop2(f):
        return lambda: [f(x, 2) for x in xs]

    def loop5(f):
        return lambda: [f(x, 1, 2, 3, 4) for x in xs]

    return [
        ("SIN(x)", loop1(W.mvl_sin), loop1(py_sin)),
        ("ADD(x, 2)", loop2(W.mvl_add), loop2(py_add)),
        ("SUM(x, 1, 2, 3, 4)", loop5(W.mvl_sum), loop5(py_sum)),
    ]


def column_cases():
    rng = np.random.default_rng(7)
    a = pd.Series(rng.random(ROWS) * 100)
    b = pd.Series(rng.random(ROWS) * 100)
    ints = pd.Series(rng.integers(0, 1000, ROWS))
    e = "PANDAS"
    return [
        ("SIN(col)", lambda: W.mvl_sin_fast(e, ROWS, a), lambda: np.sin(a)),
        ("ADD(col1, col2)", lambda: W.mvl_add_fast(e, ROWS, a, b), lambda: np.add(a, b, dtype="float")),
        # a + b + 5 gives the same bits as the twin (the columns added in order).
        ("SUM(col1, col2, 5)", lambda: W.mvl_sum_fast(e, ROWS, a, b, 5), lambda: a + b + 5),
        ("SUM(col1, col2)", lambda: W.mvl_sum_fast(e, ROWS, a, b), lambda: a + b),
        ("PRODUCT(col1, col2, 5)", lambda: W.mvl_product_fast(e, ROWS, a, b, 5), lambda: a * b * 5),
        ("POWER(intcol, 3)", lambda: W.mvl_power_fast(e, ROWS, ints, 3), lambda: np.power(ints, 3)),
        ("POWER(col, 3)", lambda: W.mvl_power_fast(e, ROWS, a, 3), lambda: np.power(a, 3)),
        ("SQUARE(intcol)", lambda: W.mvl_square_fast(e, ROWS, ints), lambda: np.square(ints)),
        ("ROUND(col, 2)", lambda: W.mvl_round_fast(e, ROWS, a, 2), lambda: np.round(a, 2)),
        # astype truncates toward zero: the plain path to whole numbers.
        ("INT2(col)", lambda: W.mvl_int2_fast(e, ROWS, a), lambda: a.to_numpy().astype(int)),
        # Ours is the nearest double to the root; numpy's vector loops (or
        # the C library) are off by up to four units on some machines.
        ("CBRT(col)", lambda: W.mvl_cbrt_fast(e, ROWS, a), lambda: np.cbrt(a), within_four_units),
    ]


def within_four_units(x, y):
    x, y = np.asarray(x), np.asarray(y)
    return x.dtype == y.dtype and x.shape == y.shape and bool(np.all(np.abs(x - y) <= 4 * np.spacing(np.abs(y))))


def same(x, y):
    x, y = np.asarray(x), np.asarray(y)
    if x.dtype == y.dtype:
        return x.shape == y.shape and x.tobytes() == y.tobytes()
    x, y = x.astype(float), y.astype(float)
    return x.shape == y.shape and np.allclose(x, y, rtol=1e-15, atol=0, equal_nan=True)


def main():
    rows = []
    for name, ours, theirs in row_cases():
        assert same(ours(), theirs()), name
        o, t = best(ours), best(theirs)
        rows.append(("row-wise", name, "%d calls" % CALLS, o, t))
    for name, ours, theirs, *check in column_cases():
        assert (check[0] if check else same)(ours(), theirs()), name
        o, t = best_alternating(ours, theirs)
        rows.append(("column-wise", name, "%d rows" % ROWS, o, t))
    print("## MATH formula functions (`mvl_<name>` vs a Python function, `mvl_<name>_fast` vs numpy)")
    print()
    print("Best of %d runs; ratio = ours / theirs (below 1 is faster). Row-wise: a list comprehension calling "
          "each side once per value; column-wise: float64 (and int64) pandas Series." % REPEAT)
    print()
    print("| form | function | size | ours (ms) | theirs (ms) | ratio |")
    print("|---|---|---|---:|---:|---:|")
    for form, name, size, o, t in rows:
        print("| %s | %s | %s | %.1f | %.1f | %.2f |" % (form, name, size, o * 1e3, t * 1e3, o / t))


if __name__ == "__main__":
    main()
