"""PERCENTILE and QUARTILE with their _INC and _EXC forms."""
import math

import numpy as np
import pytest

from moravelcore.wrangle2 import WrangleC2 as W

NAN = float("nan")
PERCENTILES = ["percentile", "percentile_inc", "percentile_exc"]
QUARTILES = ["quartile", "quartile_inc", "quartile_exc"]


@pytest.mark.parametrize("method", PERCENTILES)
@pytest.mark.parametrize(
    "args, expected",
    [
        ((1, 2, 3, 4, 0.5), 2.5),
        ((1, 2, 3, 4, 0.25), 1.75),
        ((1, 2, 3, 4, 0), 1.0),
        ((1, 2, 3, 4, 1), 4.0),
        ((10, 0.9), 10.0),
        ((4, "3", True, 2, "0.5"), 2.5),
    ],
)
def test_percentile_values(method, args, expected):
    got = getattr(W, "mvl_" + method)(*args)
    assert got == expected and isinstance(got, np.floating)


@pytest.mark.parametrize("method", QUARTILES)
@pytest.mark.parametrize(
    "args, expected",
    [
        ((1, 2, 3, 4, 1), 1.75),
        ((1, 2, 3, 4, 2), 2.5),
        ((1, 2, 3, 4, 3), 3.25),
        ((1, 2, 3, 4, 0), 1.0),
        ((1, 2, 3, 4, 4), 4.0),
        ((1, 2, 3, 4, 1.0), 1.75),
        ((1, 2, 3, 4, "1"), 1.75),
    ],
)
def test_quartile_values(method, args, expected):
    got = getattr(W, "mvl_" + method)(*args)
    assert got == expected and isinstance(got, np.floating)


def test_nan_among_the_values_gives_nan():
    assert math.isnan(W.mvl_percentile(1, NAN, 3, 0.5))
    assert math.isnan(W.mvl_quartile(1, NAN, 3, 2))


@pytest.mark.parametrize(
    "method, args, exc, message",
    [
        ("percentile", (1, 2, 3, 1.5), ValueError, r"^Wrong % argument 1\.5$"),
        ("percentile_inc", (1, 2, 3, 2), ValueError, r"^Wrong % argument 2\.0$"),
        ("percentile_exc", (1, 2, 3, -0.1), ValueError, r"^Wrong % argument -0\.1$"),
        ("quartile", (1, 2, 3, 4, 5), ValueError, r"^Wrong quart argument, requires 0,1,2,3,4\. Got 5\.0$"),
        ("quartile_inc", (1, 2, 3, 1.5), ValueError, r"^Wrong quart argument, requires 0,1,2,3,4\. Got 1\.5$"),
        ("percentile", (1, 2, NAN), ValueError, None),  # numpy's own range check
        # the point is checked before any value is read
        ("percentile", ("abc", 1.5), ValueError, "Wrong %"),
        ("quartile", ("abc", 9), ValueError, "Wrong quart"),
        ("percentile", ("abc", 0.5), ValueError, "could not convert"),
        ("quartile", (None, 2), TypeError, None),
        ("percentile", (1, "x"), ValueError, "could not convert"),
        ("percentile", (), IndexError, None),
        ("quartile", (), IndexError, None),
        ("percentile", (0.5,), IndexError, None),  # numpy refuses an empty set of values
        ("quartile", (2,), IndexError, None),
    ],
)
def test_errors(method, args, exc, message):
    with pytest.raises(exc, match=message):
        getattr(W, "mvl_" + method)(*args)
