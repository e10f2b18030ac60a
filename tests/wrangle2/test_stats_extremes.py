"""Extremes, k-th values, averages, modes, ranks and permutations."""
import math
import statistics

import numpy as np
import pandas as pd
import pytest

from moravelcore.wrangle2 import WrangleC2 as W

NAN = float("nan")


@pytest.mark.parametrize(
    "method, args, expected",
    [
        ("max", (3, "7", True), 7.0),
        ("max", (1, NAN, 2), 2.0),
        ("max", (-1.5, np.int64(-3)), -1.5),
        ("max", (), None),
        ("min", (), None),
        ("min", (3, "2.5", False), 0.0),
        ("min", (1, NAN, 0), 0.0),
        ("maxa", (3, "x", True), 3.0),
        ("maxa", (-3, "x", None), 0.0),
        ("maxa", (), None),
        ("mina", (5, "x"), 0.0),
        ("mina", (5, None), 0.0),
        ("mina", (5, True), 1.0),
        ("mina", (5, "2"), 2.0),
        ("large", (5, 1, 3, 1), 5),
        ("large", (5, 1, 3, 3), 1),
        ("large", (5, 5, 3, 2), 5),
        ("large", (2, 7.5, 1), 7.5),
        ("large", ("b", "a", "c", 1), "c"),
        ("small", (5, 1, 3, 1), 1),
        ("small", (5, 1, 3, 3), 5),
        ("average", (1, 2, "3"), 2.0),
        ("average", (1, True), 1.0),
        ("averagea", (1, "x", True), 2 / 3),
        ("averagea", (False, 2), 1.0),
        ("mode", (1, 2, 2, 3, 3), 2),
        ("mode_sngl", (1, 2, 2, 3, 3), 2),
        ("mode", ("a", "b", "b"), "b"),
        ("harmean", (1, 2, 4), 1.7142857142857142),
        ("harmean", (0, 5), 0),
        ("rank", (1, 4, 9, 2), 9),
        ("rank", (2, 4, 9, 2), 4),
        ("rank", (0, 4, 9, 2), 2),
        ("rank", (-1, 4, 9, 2), 4),
        ("rank", (1.9, 4, 9, 2), 9),
        ("rank_eq", (1, 4, "9"), 9.0),
        ("rank_eq", ("2", 4, "9", True), 4.0),
        ("permut", (5, 2), 20),
        ("permut", (5, 5), 120),
        ("permut", (5, 0), 1),
        ("permut", (0, 0), 1),
        ("permut", (3, -1), 0),
        ("permut", (5.9, "2"), 20),
        ("permut", (10**6, 3), 10**6 * (10**6 - 1) * (10**6 - 2)),
        ("permut", (170, 170), int(math.factorial(170) / 1)),  # the float nearest 170!, truncated
        ("permut", (30, 20), int(math.factorial(30) / math.factorial(10))),
        ("permut", (10**9, -10**9), 0),
        ("permutationa", (3, 2), 9),
        ("permutationa", (2, -1), 0.5),
        ("permutationa", (-2, 3), -8),
        ("permutationa", (1, 10**12), 1),
        ("permutationa", (-1, 10**12 + 1), -1),
        ("permutationa", (0, 0), 1),
        ("permutationa", (2, 1000), 2**1000),
    ],
)
def test_values(method, args, expected):
    got = getattr(W, "mvl_" + method)(*args)
    assert got == expected and type(got) is type(expected)


def test_nan_first_stays_the_extreme():
    assert math.isnan(W.mvl_max(NAN, 1, 2))
    assert math.isnan(W.mvl_min(NAN, 1, 2))


@pytest.mark.parametrize(
    "method, args, exc, message",
    [
        ("max", (1, "x"), ValueError, None),
        ("min", (1, None), TypeError, None),
        ("large", (5, 1, 3, 4), ValueError, "^Wrong Kth largest: 4$"),
        ("large", (5, 1, 3, 0), ValueError, "^Wrong Kth largest: 0$"),
        ("large", (1,), ValueError, "^Wrong Kth largest: 1$"),
        ("small", (5, 1, 3, 4), ValueError, "^Wrong Kth smallest: 4$"),
        ("small", (5, 1, 3, -1), ValueError, "^Wrong Kth smallest: -1$"),
        ("large", (), IndexError, None),
        ("large", (5, 1, "2"), TypeError, None),  # k as text does not compare
        ("large", (5, 1, 2.0), TypeError, None),  # k must be an integer
        ("small", (5, "a", 1), TypeError, None),
        ("average", (1, "x"), ValueError, None),
        ("average", (), ZeroDivisionError, None),
        ("averagea", (), ZeroDivisionError, None),
        ("mode", (), statistics.StatisticsError, None),
        ("harmean", (), statistics.StatisticsError, None),
        ("harmean", (1, -2), statistics.StatisticsError, None),
        ("harmean", (1, "x"), TypeError, None),
        ("rank", (4, 4, 9, 2), IndexError, None),
        ("rank", (), IndexError, None),
        ("rank", (1,), IndexError, None),
        ("rank", ("x", 1), ValueError, None),
        ("rank_eq", (1, 4, "x"), ValueError, None),
        ("permut", (2, 3), ValueError, "factorial"),
        ("permut", (-1, 0), ValueError, "factorial"),
        ("permut", (10**20, 1), OverflowError, None),
        ("permut", (200, 200), OverflowError, "too large for a float"),
        ("permut", (10**400, 1), OverflowError, None),
        ("permut", ("x", 1), ValueError, None),
        ("permutationa", (0, -1), ZeroDivisionError, None),
        ("permutationa", (10, 10**7), OverflowError, "^PERMUTATIONA: .* bits$"),
        ("permutationa", (2, 10**18), OverflowError, "PERMUTATIONA"),
        ("permutationa", (10**100, 10**6), OverflowError, "PERMUTATIONA"),
    ],
)
def test_errors(method, args, exc, message):
    with pytest.raises(exc, match=message):
        getattr(W, "mvl_" + method)(*args)


def test_permut_agrees_with_the_factorial_quotient():
    for x in range(0, 60, 7):
        for y in range(0, x + 1, 3):
            assert W.mvl_permut(x, y) == int(math.factorial(x) / math.factorial(x - y)), (x, y)


def test_permutationa_just_under_the_bound_is_exact():
    assert W.mvl_permutationa(2, 9_000_000) == 2**9_000_000


def test_variadic_functions_refuse_keywords_and_permut_wants_two():
    with pytest.raises(TypeError):
        W.mvl_max(1, value=2)
    with pytest.raises(TypeError):
        W.mvl_permut(5)
    assert W.mvl_permut(x=5, y=2) == 20


# A missing cell in any place of the order statistics, the modes and the
# median: the host's sort gives it no place of its own (RANK(1, 4, NaN, 2)
# was 2, not 4), so the row's result is missing: NaN, as a number function's.
ORDERED = [
    ("large", (5, 1, 3, 2)),
    ("small", (5, 1, 3, 2)),
    ("rank", (1, 4, 9, 2)),
    ("rank_eq", (1, 4, "9", 2)),
    ("mode", (1, 2, 2, 3)),
    ("mode_sngl", (1, 2, 2, 3)),
    ("median", (4, 1, 3, 2)),
]
MARKERS = [NAN, None, np.float64("nan"), pd.NA, pd.NaT, np.datetime64("NaT", "ns")]


@pytest.mark.parametrize("method, args", ORDERED)
def test_a_missing_value_in_any_place_gives_a_missing_result(method, args):
    fn = getattr(W, "mvl_" + method)
    assert not pd.isna(fn(*args))  # the same call without a blank has a value
    for place in range(len(args)):
        for marker in MARKERS:
            blanked = args[:place] + (marker,) + args[place + 1:]
            got = fn(*blanked)
            assert type(got) is float and math.isnan(got), (blanked, got)


@pytest.mark.parametrize(
    "method, args, expected",
    [
        # a missing value gives way even to what would otherwise fail
        ("large", (5, 1, 3, NAN, 9), NAN),
        ("large", ("a", NAN, 1, 1), NAN),
        ("rank", ("x", None, 1), NAN),
        ("median", ("a", "b", None), NAN),
        ("median", (None,), None),  # a single value is its own median
        # look-alikes of missing values are values
        ("large", (0, False, 0.0, 1), 0.0),
        ("rank", (1, "nan", "NaN"), "nan"),
        ("mode", ("None", "None", 1), "None"),
    ],
)
def test_missing_values_and_look_alikes(method, args, expected):
    got = getattr(W, "mvl_" + method)(*args)
    assert type(got) is type(expected)
    assert math.isnan(got) if expected is NAN else got == expected
