"""AVEDEV and the standard deviation and variance functions."""
import math
import statistics

import numpy as np
import pytest

from moravelcore.wrangle2 import WrangleC2 as W

NAN = float("nan")


@pytest.mark.parametrize(
    "method, args, expected",
    [
        ("avedev", (1, 2, 3, 4), 1.0),
        ("avedev", (5,), 0.0),
        ("avedev", (1, "3", True), sum(abs(x - 5 / 3) for x in (1.0, 3.0, 1.0)) / 3),
        ("stdev", (1, 2, 3), 1.0),
        ("stdev", (True, False), math.sqrt(0.5)),
        ("stdev_s", ("abc", 2, 4), math.sqrt(2)),
        ("stdev_s", (None, 2, 4, "4"), statistics.stdev([2.0, 4.0, 4.0])),
        ("stdeva", (True, False), math.sqrt(0.5)),
        ("stdeva", ("abc", 2, 4), statistics.stdev([0, 2.0, 4.0])),
        ("stdeva", ("3", None, 0), statistics.stdev([3.0, 0, 0.0])),
        ("stdeva", (np.True_, 0), math.sqrt(0.5)),  # numpy's booleans convert to 1.0
        ("stdevp", (7,), 0.0),
        ("stdevp", (1, 2, 3, 4), statistics.pstdev([1.0, 2.0, 3.0, 4.0])),
        ("stdev_p", (True, "x", 2), statistics.pstdev([1, 0, 2.0])),
        ("stdevpa", (True, "x", 2), statistics.pstdev([1, 0, 2.0])),
        ("var", (1, 2, 3, 4), statistics.variance([1.0, 2.0, 3.0, 4.0])),
        ("var_s", (1, "2", 3), 1.0),
        ("vara", (True, True), 0),
        ("vara", (True, False), 0.5),
        ("varp", (1, 2, 3, 4), 1.25),
        ("var_p", (2, 2), 0.0),
        ("varpa", (True, False, "x"), statistics.pvariance([1, 0, 0])),
    ],
)
def test_values(method, args, expected):
    got = getattr(W, "mvl_" + method)(*args)
    assert got == pytest.approx(expected, rel=0, abs=0) and type(got) is type(expected)


@pytest.mark.parametrize(
    "method", ["avedev", "stdev", "stdev_s", "stdeva", "stdevp", "stdev_p", "stdevpa", "var", "var_s", "vara", "varp", "var_p", "varpa"]
)
def test_nan_values_are_kept_by_every_rule(method):
    assert math.isnan(getattr(W, "mvl_" + method)(1, NAN, 3))


@pytest.mark.parametrize("method", ["stdev", "stdev_s", "stdeva", "stdevp", "stdev_p", "stdevpa"])
def test_deviation_of_infinite_values_is_nan(method):
    assert math.isnan(getattr(W, "mvl_" + method)(1, float("inf")))
    assert math.isnan(getattr(W, "mvl_" + method)(float("-inf"), 1, 2))


def test_deviation_with_nan_still_needs_enough_values():
    with pytest.raises(statistics.StatisticsError):
        W.mvl_stdev(NAN)
    assert math.isnan(W.mvl_stdevp(NAN))


@pytest.mark.parametrize(
    "method, args, exc",
    [
        ("stdev", ("abc", 2, 4), ValueError),
        ("stdev", (None, 2, 4), TypeError),
        ("varp", (1, object()), TypeError),
        ("avedev", (1, "x"), ValueError),
        ("avedev", (), ZeroDivisionError),
        ("stdev", (1,), statistics.StatisticsError),
        ("stdev_s", ("abc", 2), statistics.StatisticsError),
        ("stdeva", (), statistics.StatisticsError),
        ("var", (5,), statistics.StatisticsError),
        ("vara", (True,), statistics.StatisticsError),
        ("stdevp", (), statistics.StatisticsError),
        ("stdev_p", (), statistics.StatisticsError),
        ("varpa", (), statistics.StatisticsError),
    ],
)
def test_errors(method, args, exc):
    with pytest.raises(exc):
        getattr(W, "mvl_" + method)(*args)


def test_keywords_are_refused():
    with pytest.raises(TypeError):
        W.mvl_stdev(1, 2, value=3)
