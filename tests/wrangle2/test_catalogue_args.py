"""The argument layer of the formula methods: counts, keywords, the text check
and the float conversion, with the exact messages."""
import math

import numpy as np
import pandas as pd
import pytest

from moravelcore.wrangle2 import WrangleC2 as W

ARGUMENT_ERRORS = [
    (lambda: W.mvl_sin(), "mvl_sin() takes exactly one argument (0 given)"),
    (lambda: W.mvl_sin(1, 2), "mvl_sin() takes exactly one argument (2 given)"),
    (lambda: W.mvl_sin(n=1), "mvl_sin() takes no keyword arguments"),
    (lambda: W.mvl_abs(n=1), "mvl_abs() takes no keyword arguments"),
    (lambda: W.mvl_sin_fast("PANDAS", 3), "mvl_sin_fast() takes exactly 3 positional arguments (2 given)"),
    (lambda: W.mvl_sin_fast("PANDAS", 3, 0.0, x=1), "mvl_sin_fast() got an unexpected keyword argument 'x'"),
    (lambda: W.mvl_sin_fast("PANDAS", 3, 0.0, col=1),
     "mvl_sin_fast() got multiple values for keyword argument 'col'"),
    (lambda: W.mvl_add(1), "mvl_add() takes exactly 2 positional arguments (1 given)"),
    (lambda: W.mvl_add(1, 2, 3), "mvl_add() takes exactly 2 positional arguments (3 given)"),
    (lambda: W.mvl_add(1, 2, n3=2), "mvl_add() got an unexpected keyword argument 'n3'"),
    (lambda: W.mvl_add(1, 2, n1=2), "mvl_add() got multiple values for keyword argument 'n1'"),
    (lambda: W.mvl_add_fast("PANDAS", 1, 2), "mvl_add_fast() takes exactly 4 positional arguments (3 given)"),
    (lambda: W.mvl_log(), "mvl_log() takes at least 1 positional argument (0 given)"),
    (lambda: W.mvl_log(1, 2, 3), "mvl_log() takes at most 2 positional arguments (3 given)"),
    (lambda: W.mvl_log_fast("PANDAS", 1), "mvl_log_fast() takes at least 3 positional arguments (2 given)"),
    (lambda: W.mvl_trunc_fast("PANDAS", 1, 2, 3, 4), "mvl_trunc_fast() takes at most 4 positional arguments (5 given)"),
    (lambda: W.mvl_round(1), "mvl_round() takes exactly 2 positional arguments (1 given)"),
    (lambda: W.mvl_ceiling(1), "mvl_ceiling() takes exactly 2 positional arguments (1 given)"),
    (lambda: W.mvl_sum(x=1), "mvl_sum() got an unexpected keyword argument 'x'"),
    (lambda: W.mvl_multinomial(x=1), "mvl_multinomial() got an unexpected keyword argument 'x'"),
    (lambda: W.mvl_sum_fast("PANDAS"), "mvl_sum_fast() takes at least 2 positional arguments (1 given)"),
    (lambda: W.mvl_pi(1), "mvl_pi() takes no arguments (1 given)"),
    (lambda: W.mvl_pi_fast("PANDAS"), "mvl_pi_fast() takes exactly 2 positional arguments (1 given)"),
    (lambda: W.mvl_base(1), "mvl_base() takes at least 2 positional arguments (1 given)"),
    (lambda: W.get_pdx(), "get_pdx() takes exactly one argument (0 given)"),
    (lambda: W.get_column(pd, 1, "int"), "get_column() takes exactly 4 positional arguments (3 given)"),
    (lambda: W.get_column_n(pd, 1, 2, 3), "get_column_n() takes exactly 3 positional arguments (4 given)"),
    # Text parameters take exactly str or None.
    (lambda: W.mvl_value(5), "Argument 't' has incorrect type (expected str, got int)"),
    (lambda: W.mvl_float(1.5), "Argument 't' has incorrect type (expected str, got float)"),
    (lambda: W.mvl_decimal(True, 2), "Argument 't' has incorrect type (expected str, got bool)"),
    (lambda: W.mvl_left(5), "Argument 't' has incorrect type (expected str, got int)"),
    # Float parameters convert on entry; a value without a conversion fails first.
    (lambda: W.mvl_sinh("1"), "must be real number, not str"),
    (lambda: W.mvl_ceiling(1, "0.1"), "must be real number, not str"),
    # None is no blank for a number (its columns hold NaN): the conversion's error.
    (lambda: W.mvl_sin(None), "must be real number, not NoneType"),
    (lambda: W.mvl_randbetween(None, 3), "must be real number, not NoneType"),
]


# A missing value (a blank cell) is no argument error: the row's result is
# missing, NaN for a number, before any conversion or test; the other
# arguments are still tested.
MISSING_RESULTS = [
    (lambda: W.mvl_sin(math.nan), math.isnan),
    (lambda: W.mvl_quartile_exc(1, 2, math.nan), math.isnan),
    (lambda: W.mvl_left(math.nan), lambda r: r is None),
    (lambda: W.mvl_right(pd.NA, 2), lambda r: r is None),
    (lambda: W.mvl_fact(np.float32("nan")), math.isnan),
    (lambda: W.mvl_date(2020, pd.NaT, 1), lambda r: r is None),
    (lambda: W.mvl_base(np.datetime64("NaT", "ns"), 2), lambda r: r is None),
]


@pytest.mark.parametrize("call,test", MISSING_RESULTS)
def test_a_missing_value_gives_a_missing_result(call, test):
    assert test(call())


def test_a_missing_value_beside_a_wrong_one_still_fails():
    with pytest.raises(TypeError) as e:
        W.mvl_right(5, math.nan)
    assert str(e.value) == "Argument 't' has incorrect type (expected str, got int)"
    with pytest.raises(TypeError) as e:
        W.mvl_ceiling(math.nan, "0.1")
    assert str(e.value) == "must be real number, not str"


@pytest.mark.parametrize("call,message", ARGUMENT_ERRORS, ids=[m for _, m in ARGUMENT_ERRORS])
def test_argument_errors(call, message):
    with pytest.raises(TypeError) as e:
        call()
    assert str(e.value) == message


def test_keywords_and_defaults_bind_by_name():
    assert W.mvl_add(n2=2, n1=5) == 7
    assert W.mvl_log(100) == math.log(100, 10) and W.mvl_log(n=8, b=2) == math.log(8, 2)
    assert W.mvl_trunc(3.78) == 3
    assert W.mvl_sin_fast(engine="PANDAS", row_count=3, col=0.0) == 0.0
    assert W.mvl_log_fast("PANDAS", 1, 100.0) == np.log(100.0) / np.log(10)
    assert W.mvl_trunc_fast("PANDAS", 1, 3.78) == 3.0
    assert W.mvl_base(5, 2) == "101"
    assert W.get_column(pdx=pd, length=2, dtype="int", value=5).tolist() == [5, 5]


def test_float_parameters_receive_floats():
    # An int (and a bool) arrives converted: the result is that of the float.
    assert W.mvl_sinh(1) == math.sinh(1.0)
    assert W.mvl_sin(True) == math.sin(1.0)
    assert W.mvl_ceiling(2.31, 1) == 2.4
    # None passes a text check: a blank text, a missing result.
    assert math.isnan(W.mvl_value(None))
