"""The STDEV and VAR families against the host's statistics module, bit for bit."""
import math
import random
import statistics
import struct

import numpy as np
import pytest

from moravelcore.wrangle2 import WrangleC2 as W

# method: (conversion rule, host function)
METHODS = {
    "stdev": ("plain", "stdev"),
    "stdev_s": ("skipping", "stdev"),
    "stdeva": ("a", "stdev"),
    "stdevp": ("plain", "pstdev"),
    "stdev_p": ("a", "pstdev"),
    "stdevpa": ("a", "pstdev"),
    "var": ("plain", "variance"),
    "var_s": ("plain", "variance"),
    "vara": ("a", "variance"),
    "varp": ("plain", "pvariance"),
    "var_p": ("plain", "pvariance"),
    "varpa": ("a", "pvariance"),
}


def collected(rule, args):
    out = []
    for v in args:
        if rule == "a" and v is False:
            out.append(0)
        elif rule == "a" and v is True:
            out.append(1)
        elif rule == "plain":
            out.append(float(v))
        else:
            try:
                out.append(float(v))
            except Exception:
                if rule == "a":
                    out.append(0)
    return out


def host(method, args):
    rule, fn = METHODS[method]
    values = collected(rule, args)
    if fn in ("stdev", "pstdev") and any(isinstance(v, float) and not math.isfinite(v) for v in values):
        # the host's deviation fails on such values; ours is NaN once there are enough values
        getattr(statistics, "variance" if fn == "stdev" else "pvariance")(values)
        return math.nan
    return getattr(statistics, fn)(values)


def outcome(fn, *args):
    try:
        r = fn(*args)
    except Exception as e:  # noqa: BLE001 - the error itself is compared
        return ("raises", type(e), str(e))
    if isinstance(r, float) and math.isnan(r):
        # A NaN's sign after inf + -inf depends on the operand order of the host's
        # float addition, which its specialised and generic adds do not share.
        return ("nan", float)
    return ("value", type(r), struct.pack("<d", r) if isinstance(r, float) else r)


def same(method, args):
    return outcome(getattr(W, "mvl_" + method), *args) == outcome(host, method, args)


def random_value(rng):
    r = rng.random()
    if r < 0.35:  # any magnitude a double has, subnormals included
        return math.ldexp(rng.random() * 2 - 1, rng.randint(-1078, 1024))
    if r < 0.6:  # values of one scale, where cancellation bites
        return rng.choice([1e8, 1.0, 1e-6]) * (1 + rng.randint(-4, 4) * 2.0 ** -rng.randint(1, 52))
    if r < 0.75:
        return rng.choice([rng.randint(-9, 9), rng.randint(-2 ** 62, 2 ** 62)])
    if r < 0.8:
        return rng.choice([math.nan, math.inf, -math.inf])
    if r < 0.85:
        return rng.choice([True, False, np.float64(rng.random()), np.int64(rng.randint(-99, 99)), "x", None, "2.5"])
    if r < 0.9:
        return rng.choice([5e-324, -5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, -1.5e308, 0.0, -0.0])
    return round(rng.uniform(-100, 100), rng.randint(0, 3))


def test_sweep_of_random_rows_matches_the_host():
    rng = random.Random(20261215)
    names = list(METHODS)
    misses = []
    for i in range(100_000):
        args = [random_value(rng) for _ in range(rng.choice([1, 2, 2, 3, 3, 3, 4, 5, 8, 12, 40]))]
        method = names[i % len(names)]
        if not same(method, args):
            misses.append((method, args))
    assert misses[:5] == []


@pytest.mark.parametrize(
    "args",
    [
        (1e16 + 2, 1e16, 1e16 + 4),  # the naive sums cancel to nothing
        (1 + 2 ** -52, 1.0, 1 - 2 ** -53),
        (1e-300, 1e300, 3.0),  # exponents 2,000 bits apart
        (5e-324, 1.7976931348623157e308, -1.7976931348623157e308),
        (1e308, -1e308),  # variance beyond the doubles: the host's OverflowError
        (1.7e308, -1.7e308, 0.0),
        (5e-324, 0.0),  # a subnormal variance
        (5e-324, 1e-323, 0.0),
        (2.2250738585072014e-308, 0.0),
        (0.0, -0.0, 0.0),
        (3.0,),
        (),
        (math.inf, -math.inf, 1.0),
        (-math.inf, -math.inf),
        (math.nan,),
        tuple(float(i) * 0.1 for i in range(1000)),  # more values than are kept inline
        tuple(float(i) * 0.1 for i in range(3000)),  # more than the 256-bit sums are sized for
        tuple(range(-50, 50)),
    ],
)
@pytest.mark.parametrize("method", list(METHODS))
def test_edge_rows_match_the_host(method, args):
    assert same(method, args)


@pytest.mark.parametrize(
    "method, args, expected",
    [
        ("vara", (True, True), 0),
        ("varpa", (True, False), 0.25),
        ("vara", (True, False, False), 1 / 3),
        ("vara", (True,) * 7 + (False,) * 3, statistics.variance([1] * 7 + [0] * 3)),
        ("stdeva", (True, False), math.sqrt(0.5)),
        ("stdevpa", (True, True, "x"), statistics.pstdev([1, 1, 0])),
    ],
)
def test_only_integers_keep_the_hosts_integer_results(method, args, expected):
    got = getattr(W, "mvl_" + method)(*args)
    assert got == expected and type(got) is type(expected)
    assert same(method, args)


class Scaled(float):
    """A float whose float() is another value: the conversion, not the stored value, counts."""

    def __float__(self):
        return 2.0 * float.__float__(self)


@pytest.mark.parametrize("method", ["stdev", "var", "stdevp", "varpa"])
def test_values_count_as_their_float_conversion(method):
    args = (Scaled(1.5), np.float64(2.25), np.float32(0.1), "4.5", 3)
    assert same(method, args)
    assert getattr(W, "mvl_" + method)(Scaled(1.0), 2.0) == getattr(W, "mvl_" + method)(2.0, 2.0)
