"""MATH formula functions, both forms: one table of (method, arguments) to the
value (of exactly that type), the exception, or a check, per family."""
import decimal
import math
import random
from fractions import Fraction

import numpy as np
import pandas as pd
import pytest

from moravelcore.wrangle2 import WrangleC2 as W

# numpy's warnings of invalid values are expected; a deprecated numpy call
# of ours fails.
pytestmark = [pytest.mark.filterwarnings("ignore::RuntimeWarning"),
              pytest.mark.filterwarnings("error::DeprecationWarning")]

NAN = float("nan")
INF = float("inf")
P = "PANDAS"
f64 = np.float64


class Raises:
    def __init__(self, exc, message=None):
        self.exc, self.message = exc, message

    def __repr__(self):
        return "Raises(%s)" % self.exc.__name__


def S(values, **kw):
    return pd.Series(values, **kw)


def A(values, dtype=None):
    return np.array(values, dtype=dtype)


def same(got, exp):
    if callable(exp) and not isinstance(exp, (type, np.ndarray, pd.Series)):
        assert exp(got), got
    elif isinstance(exp, pd.Series):
        assert isinstance(got, pd.Series), type(got)
        pd.testing.assert_series_equal(got, exp)
    elif isinstance(exp, np.ndarray):
        assert isinstance(got, np.ndarray) and not isinstance(got, pd.Series), type(got)
        assert got.dtype == exp.dtype, (got.dtype, exp.dtype)
        np.testing.assert_array_equal(got, exp)
    else:
        assert type(got) is type(exp), (got, type(got), type(exp))
        if isinstance(exp, float) and math.isnan(exp):
            assert math.isnan(got)
        else:
            assert got == exp
            if isinstance(exp, float) and exp == 0:
                assert math.copysign(1, got) == math.copysign(1, exp)


def run(case):
    name, args, exp = case
    fn = getattr(W, name)
    if isinstance(exp, Raises):
        with pytest.raises(exp.exc) as e:
            fn(*args)
        if exp.message is not None:
            assert str(e.value) == exp.message
    else:
        same(fn(*args), exp)


def ids(cases):
    return ["%s%r" % (c[0], c[1]) for c in cases]


TRIG = [
    ("mvl_sin", (True,), math.sin(1.0)),
    ("mvl_sin", (NAN,), NAN),
    ("mvl_sin", (None,), Raises(TypeError)),
    ("mvl_cos", (None,), Raises(TypeError)),
    ("mvl_tan", ("1",), Raises(TypeError)),
    ("mvl_sin", (10**400,), Raises(OverflowError)),
    ("mvl_cos", (INF,), Raises(ValueError, "math domain error")),
    ("mvl_tan", (1.5707963267948966,), math.tan(1.5707963267948966)),
    ("mvl_cot", (0,), Raises(ZeroDivisionError)),
    ("mvl_cot", (-0.0,), Raises(ZeroDivisionError)),
    ("mvl_cot", (INF,), Raises(ValueError)),
    ("mvl_cot", (0.7853981633974483,), 1 / math.tan(0.7853981633974483)),
    ("mvl_acot", (1,), math.pi / 2 - math.atan(1)),
    ("mvl_acot", (-1,), math.pi / 2 - math.atan(-1)),
    ("mvl_acot", (0,), 1.5707963267948966),
    ("mvl_acot", (INF,), 0.0),
    ("mvl_acot", (-INF,), 3.141592653589793),
    ("mvl_asin", (2,), Raises(ValueError, "math domain error")),
    ("mvl_acos", (-1.5,), Raises(ValueError)),
    ("mvl_atan", (INF,), 1.5707963267948966),
    ("mvl_arctanh", (1,), Raises(ValueError)),
    ("mvl_arccosh", (0.5,), Raises(ValueError)),
    ("mvl_arccosh", (1,), 0.0),
    ("mvl_sinh", (711,), Raises(OverflowError, "math range error")),
    ("mvl_cosh", (-711,), Raises(OverflowError)),
    ("mvl_sinh", (INF,), INF),
    ("mvl_tanh", (INF,), 1.0),
    ("mvl_arcsinh", (-INF,), -INF),
    ("mvl_degrees", (3.141592653589793,), 180.0),
    ("mvl_radians", (180,), 3.141592653589793),
    ("mvl_degrees", (1e308,), INF),
    ("mvl_cot_fast", (P, 1, 0), f64(INF)),
    ("mvl_cot_fast", (P, 1, -0.0), f64(-INF)),
    ("mvl_acot_fast", (P, 1, -1), math.pi / 2 - np.arctan(-1)),
    ("mvl_acot_fast", (P, 1, 0), f64(1.5707963267948966)),
    ("mvl_asin_fast", (P, 1, 2), f64(NAN)),
    ("mvl_arctanh_fast", (P, 1, 1), f64(INF)),
    ("mvl_sinh_fast", (P, 1, 711), f64(INF)),
    ("mvl_degrees_fast", ("DASK", 0, 3.141592653589793), f64(180.0)),
    ("mvl_sin_fast", (P, 3, 0.0), f64(0.0)),
    # A boolean is computed as the number 1.0, as the row-wise form does.
    ("mvl_sin_fast", (P, 1, True), np.sin(1.0)),
    ("mvl_sin_fast", (P, 2, S([True, False])), S(np.sin(A([1.0, 0.0])))),
    ("mvl_degrees_fast", (P, 2, S([0.0, NAN], index=[10, 11], name="s")), S([0.0, NAN], index=[10, 11], name="s")),
    ("mvl_cot_fast", (P, 1, S([0.7853981633974483], index=[3], name="a")), S(1 / np.tan(A([0.7853981633974483])), index=[3], name="a")),
    ("mvl_sin_fast", (P, 1, A([0.0, 0.0])), A([0.0, 0.0])),
    ("mvl_sin_fast", (P, 2, S(["a", "b"])), Raises(TypeError)),
    ("mvl_cos_fast", (P, 1, None), Raises(TypeError)),
]


@pytest.mark.parametrize("case", TRIG, ids=ids(TRIG))
def test_trigonometric_hyperbolic_and_angles(case):
    run(case)


# The type numpy's ufuncs give an Arrow number column: float64 on pandas 2,
# the Arrow type itself on pandas 3.
ARROW_ROOT_TYPE = np.sqrt(S([1.0], dtype="double[pyarrow]")).dtype

EXP = [
    ("mvl_sign", (7,), 1),
    ("mvl_sign", (-0.5,), -1),
    ("mvl_sign", (0,), 0),
    ("mvl_sign", (-0.0,), 0),
    ("mvl_sign", (True,), 1),
    ("mvl_sign", (2.5,), 1),
    # A missing number has no sign (as column-wise).
    ("mvl_sign", (NAN,), NAN),
    ("mvl_sign", (None,), Raises(TypeError)),
    ("mvl_sign_fast", (P, 4, S([2.5, -1.0, 0.0, NAN])), S([1.0, -1.0, 0.0, NAN])),
    ("mvl_cbrt", (27,), 3.0),
    ("mvl_cbrt", (-27,), -3.0),
    ("mvl_cbrt", (0,), 0.0),
    # A true cube root, equal to the column-wise one.
    ("mvl_cbrt", (64,), 4.0),
    ("mvl_cbrt", (NAN,), NAN),
    ("mvl_cbrt", (None,), Raises(TypeError)),
    ("mvl_cbrt", ("8",), Raises(TypeError)),
    ("mvl_cbrt_fast", (P, 1, 64), f64(4.0)),
    # Exact cubes give their exact root on every machine (numpy's and the C
    # library's are a unit off for 27 on some).
    ("mvl_cbrt", (0.125,), 0.5),
    ("mvl_cbrt", (1e300,), 1e100),
    ("mvl_cbrt", (-0.0,), -0.0),
    ("mvl_cbrt", (-INF,), -INF),
    ("mvl_cbrt", (np.float32(-27),), -3.0),
    ("mvl_cbrt_fast", (P, 1, -27), f64(-3.0)),
    ("mvl_cbrt_fast", (P, 1, -0.0), f64(-0.0)),
    ("mvl_cbrt_fast", (P, 1, np.int16(27)), np.float32(3.0)),
    ("mvl_cbrt_fast", (P, 1, [27, 0.125]), A([3.0, 0.5])),
    # numpy's result types: integers get the narrowest float holding them.
    ("mvl_cbrt_fast", (P, 3, S([27, -8, 0], dtype="int8", index=[4, 2, 9], name="c")),
     S([3.0, -2.0, 0.0], dtype="float16", index=[4, 2, 9], name="c")),
    ("mvl_cbrt_fast", (P, 3, S([27.0, NAN, -INF], dtype="float32")), S([3.0, NAN, -INF], dtype="float32")),
    ("mvl_cbrt_fast", (P, 2, A([[27, 1000], [8, 2**63]], dtype="uint64")), A([[3.0, 10.0], [2.0, 2.0**21]])),
    ("mvl_cbrt_fast", (P, 2, S([True, False])), S([1.0, 0.0])),
    ("mvl_cbrt_fast", (P, 0, S([], dtype="float64")), S([], dtype="float64")),
    # pandas' nullable and Arrow numbers keep pandas' type and missing cells.
    ("mvl_cbrt_fast", (P, 3, S([27, None, -64], dtype="Int64", name="n")), S([3.0, None, -4.0], dtype="Float64", name="n")),
    ("mvl_cbrt_fast", (P, 2, S([27.0, None], dtype="Float32")), S([3.0, None], dtype="Float32")),
    ("mvl_cbrt_fast", (P, 2, S([27.0, None], dtype="double[pyarrow]")), S([3.0, NAN]).astype(ARROW_ROOT_TYPE)),
    ("mvl_cbrt_fast", (P, 2, S([27, "x"], dtype=object)), Raises(TypeError)),
    ("mvl_cbrt_fast", (P, 1, A([1 + 2j])), Raises(TypeError)),
    ("mvl_ln", (1,), 0.0),
    ("mvl_ln", (math.e,), 1.0),
    ("mvl_ln", (0,), Raises(ValueError)),
    ("mvl_ln", (False,), Raises(ValueError)),
    ("mvl_ln_fast", (P, 1, 0), f64(-INF)),
    ("mvl_log2", (8,), math.log2(8)),
    ("mvl_log10", (1000,), math.log10(1000)),
    ("mvl_log10", (10**400,), math.log10(10**400)),
    ("mvl_log10", (-1,), Raises(ValueError)),
    ("mvl_exp", (0,), 1.0),
    ("mvl_exp", (-1000,), 0.0),
    ("mvl_exp", (710,), Raises(OverflowError)),
    ("mvl_exp", (10**400,), Raises(OverflowError)),
    ("mvl_exp_fast", (P, 1, 710), f64(INF)),
    ("mvl_sqrt", (4,), 2.0),
    ("mvl_sqrt", (-1,), Raises(ValueError)),
    ("mvl_sqrt", ("4",), Raises(TypeError)),
    ("mvl_sqrt_fast", (P, 1, -1), f64(NAN)),
    ("mvl_sqrtpi", (1,), math.sqrt(math.pi)),
    ("mvl_sqrtpi", (0,), 0.0),
    ("mvl_sqrtpi", (-1,), Raises(ValueError)),
    ("mvl_sqrtpi_fast", (P, 2, S([1.0, 0.0])), S([math.sqrt(math.pi), 0.0])),
    ("mvl_square", (3,), 9),
    ("mvl_square", (10**20,), 10**40),
    ("mvl_square", (1e200,), Raises(OverflowError)),
    ("mvl_square_fast", (P, 2, S([3, -4])), S([9, 16])),
    # Past the 64-bit range the column comes back as decimals, not wrapped.
    ("mvl_square_fast", (P, 2, S([3, 4 * 10**9])), S([9.0, 1.6e19])),
    ("mvl_square_fast", (P, 1, 1e200), f64(INF)),
    ("mvl_abs", (-3,), 3),
    ("mvl_abs", (-2.5,), 2.5),
    ("mvl_abs", (True,), 1),
    ("mvl_abs", (-(10**30),), 10**30),
    ("mvl_abs_fast", (P, 2, S([-3, 4], index=[1, 2])), S([3, 4], index=[1, 2])),
    # -2**63 has no positive in int64 (numpy wraps it to itself): decimals.
    ("mvl_abs_fast", (P, 2, S([-(2**63), 4], name="a")), S([2.0**63, 4.0], name="a")),
    ("mvl_abs_fast", (P, 1, -(2**63)), f64(2.0**63)),
    ("mvl_abs_fast", (P, 1, S([-128], dtype="int8")), S([128])),
    ("mvl_abs_fast", (P, 3, S([-1.5, NAN, 2.0], index=[7, 3, 5], name="x")), S([1.5, NAN, 2.0], index=[7, 3, 5], name="x")),
    ("mvl_abs_fast", (P, 2, S([3, 2**64 - 1], dtype="uint64", index=[2, 1])), S([3, 2**64 - 1], dtype="uint64", index=[2, 1])),
    ("mvl_abs_fast", (P, 3, S([5, -(2**63), -7], index=[9, 8, 7])), S([5.0, 2.0**63, 7.0], index=[9, 8, 7])),
    ("mvl_abs", (np.int64(-(2**63)),), 2**63),
    ("mvl_negative", (np.int64(-(2**63)),), 2**63),
    ("mvl_negative_fast", (P, 2, S([-(2**63), 4])), S([2.0**63, -4.0])),
    ("mvl_negative_fast", (P, 2, S([5, 2**63], dtype="uint64")), S([-5.0, -(2.0**63)])),
    ("mvl_negative_fast", (P, 2, S([5, 0], dtype="uint64")), S([-5, 0])),
    ("mvl_negative_fast", (P, 1, S([-128], dtype="int8")), S([128])),
    ("mvl_negative", (3,), -3),
    ("mvl_negative", (0.0,), -0.0),
    ("mvl_negative", (True,), -1),
    ("mvl_negative", ("ab",), ""),
    ("mvl_negative", (None,), Raises(TypeError)),
    ("mvl_negative_fast", (P, 1, S(["ab"])), Raises(TypeError)),
    ("mvl_exp", (1, 2), Raises(TypeError, "mvl_exp() takes exactly one argument (2 given)")),
    ("mvl_exp_fast", (P, 1), Raises(TypeError, "mvl_exp_fast() takes exactly 3 positional arguments (2 given)")),
]


@pytest.mark.parametrize("case", EXP, ids=ids(EXP))
def test_exponential_logarithm_root_and_sign(case):
    run(case)


ARITH = [
    ("mvl_add", (2, 3), 5),
    ("mvl_add", (True, True), 2),
    ("mvl_add", ("ab", "cd"), "abcd"),
    ("mvl_add", (None, 1), Raises(TypeError)),
    ("mvl_add", (NAN, 1), NAN),
    ("mvl_add", (2**60, 1), 2**60 + 1),
    ("mvl_add_fast", (P, 1, S([2]), S([3])), S([5.0])),
    ("mvl_add_fast", ("DASK", 7, 1, 2), f64(3.0)),
    ("mvl_add_fast", (P, 1, S(["ab"]), S(["cd"])), Raises(TypeError)),
    ("mvl_add_fast", (P, 2, S([1.0, NAN]), 1), S([2.0, NAN])),
    ("mvl_subtract", (2, 5), -3),
    ("mvl_subtract_fast", ("SPARK", 9, 5, 2), f64(3.0)),
    ("mvl_subtract_fast", (P, 2, 10, S([1, 2])), S([9.0, 8.0])),
    ("mvl_multiply", ("ab", 3), "ababab"),
    ("mvl_multiply", (3, "ab"), "ababab"),
    ("mvl_multiply", ("ab", 0), ""),
    ("mvl_multiply", ("ab", 1.5), Raises(TypeError)),
    ("mvl_multiply", ("ab", 10**8), Raises(OverflowError)),
    ("mvl_multiply", (10**20, 10**20), 10**40),
    ("mvl_multiply_fast", (P, 2, S([2, 3]), S([4, 5])), S([8.0, 15.0])),
    ("mvl_divide", (6, 3), 2.0),
    ("mvl_divide", (1, 0), Raises(ZeroDivisionError)),
    ("mvl_divide", (1.5, 0), Raises(ZeroDivisionError)),
    ("mvl_divide", (np.float64(1.0), 0), f64(INF)),
    ("mvl_divide_fast", (P, 3, S([1.0, 0.0, 2.0]), S([0.0, 0.0, 4.0])), S([INF, NAN, 0.5])),
    ("mvl_remainder", (-7, 3), 2),
    ("mvl_remainder", (7, -3), -2),
    ("mvl_remainder", (-7.5, 2), 0.5),
    ("mvl_remainder", (5, 0), Raises(ZeroDivisionError)),
    ("mvl_remainder", ("%d items", 3), "3 items"),
    ("mvl_remainder", ("no placeholder", 3), Raises(TypeError)),
    ("mvl_remainder", ("%999999999d", 3), Raises(OverflowError)),
    ("mvl_remainder_fast", (P, 3, S([-7, 7, 5]), S([3, -3, 0])), S([2.0, -2.0, NAN])),
    ("mvl_hypot", (3, 4), math.hypot(3, 4)),
    ("mvl_hypot", (None, 4), Raises(TypeError)),
    ("mvl_hypot", (1e300, 1e300), math.hypot(1e300, 1e300)),
    ("mvl_hypot_fast", (P, 1, S([3]), S([4])), S(np.hypot(A([3.0]), A([4.0])))),
    ("mvl_heaviside", (-2, 0.5), 0),
    ("mvl_heaviside", (0, 0.5), 0.5),
    ("mvl_heaviside", (-0.0, 0.5), 0.5),
    ("mvl_heaviside", (False, 0.5), 0.5),
    ("mvl_heaviside", (2, 0.5), 1),
    # No step value for a missing input: NaN in both forms.
    ("mvl_heaviside", (NAN, 0.5), NAN),
    ("mvl_heaviside", (0, "x"), "x"),
    ("mvl_heaviside", ("a", 1), Raises(TypeError)),
    ("mvl_heaviside_fast", (P, 5, S([-2, 0, -0.0, 2, NAN]), 0.5), S([0.0, 0.5, 0.5, 1.0, NAN])),
]


@pytest.mark.parametrize("case", ARITH, ids=ids(ARITH))
def test_arithmetic_on_two_operands(case):
    run(case)


PARAM = [
    ("mvl_round", (2.5, 0), 2.0),
    ("mvl_round", (3.5, 0), 4.0),
    ("mvl_round", (0.125, 2), 0.12),
    ("mvl_round", (150, -2), 200),
    ("mvl_round", (250, -2), 200),
    ("mvl_round", (7, 2), 7),
    ("mvl_round", (True, 0), 1),
    # Rounded as the column-wise form rounds: by the scaled value, ties to even.
    ("mvl_round", (0.15, 1), 0.2),
    ("mvl_round", (0.45, 1), 0.4),
    ("mvl_round", (1234.5678, -2), 1200.0),
    ("mvl_round", (NAN, 1), NAN),
    ("mvl_round", (2.5, 2.0), Raises(TypeError)),
    ("mvl_round", (2.7, None), 3),
    ("mvl_round", ("2.5", 1), Raises(TypeError)),
    ("mvl_round_fast", (P, 1, 2.5, 0), f64(2.0)),
    ("mvl_round_fast", (P, 1, 0.15, 1), f64(0.2)),
    ("mvl_round_fast", (P, 1, 0.45, 1), f64(0.4)),
    ("mvl_round_fast", (P, 2, S([150, 250], index=[4, 5]), -2), S([200, 200], index=[4, 5])),
    ("mvl_round_fast", (P, 1, S([1.25]), 1.5), Raises(TypeError)),
    ("mvl_round_fast", (P, 2, S([1.256, -0.5], index=[6, 2], name="r"), 2), S([1.26, -0.5], index=[6, 2], name="r")),
    ("mvl_round_fast", (P, 2, S([True, False], index=[1, 0]), 2), S([True, False], index=[1, 0])),
    ("mvl_power_fast", (P, 2, S([1.5, -2.0], index=[4, 3], name="p"), 3), S(np.power(A([1.5, -2.0]), 3), index=[4, 3], name="p")),
    ("mvl_power", (2, 100), 2**100),
    ("mvl_power", (2, -1), 2 ** -1),
    ("mvl_power", (4, 0.5), 4 ** 0.5),
    ("mvl_power", (-8, 0.5), lambda r: isinstance(r, complex)),
    ("mvl_power", (0, 0), 1),
    ("mvl_power", (NAN, 0), 1.0),
    ("mvl_power", (0, -1), Raises(ZeroDivisionError)),
    ("mvl_power", (None, 2), Raises(TypeError)),
    ("mvl_power", (2, 10**6), 2**(10**6)),
    ("mvl_power", (-1, 10**12), 1),
    ("mvl_power", (10, 10**8), Raises(OverflowError)),
    # 3 ** 9e6 has about 14e6 bits: over the bound though 2 ** 9e6 is not
    ("mvl_power", (3, 9 * 10**6), Raises(OverflowError, "POWER: the exact result would be larger than 10000000 bits")),
    ("mvl_power", (2.0, 5000), Raises(OverflowError)),
    ("mvl_power_fast", (P, 2, S([2, 3]), 2), S([4, 9])),
    ("mvl_power_fast", (P, 2, S([2, 3]), S([3, 2])), S([8, 9])),
    # Integer columns never wrap past 64 bits: the decimals come back instead.
    ("mvl_power_fast", (P, 2, S([2, 3], index=[7, 8], name="n"), 70),
     S([2.0**70, 3.0**70], index=[7, 8], name="n")),
    ("mvl_power_fast", (P, 1, 2, 70), f64(2.0**70)),
    ("mvl_power_fast", (P, 3, S([-3, 2**31, 0]), 2), S([9, 2**62, 0])),
    ("mvl_power_fast", (P, 2, S([-2, 3]), np.int64(63)), S([-(2.0**63), 3.0**63])),
    # Integers to negative integer powers are their float values, as row-wise.
    ("mvl_power_fast", (P, 2, S([2, 4], index=[5, 6], name="n"), -1),
     S(np.power(A([2.0, 4.0]), -1.0), index=[5, 6], name="n")),
    ("mvl_power_fast", (P, 2, A([2, 4]), -2), np.power(A([2.0, 4.0]), -2.0)),
    ("mvl_power_fast", (P, 1, 2, -1), np.power(A(2.0), -1.0)),
    ("mvl_power_fast", (P, 1, np.int64(2), np.int64(-1)), np.power(A(2.0), -1.0)),
    ("mvl_power_fast", (P, 2, S([2, 4]), S([-1, 2])), S(np.power(A([2.0, 4.0]), A([-1.0, 2.0])))),
    ("mvl_power_fast", (P, 2, S([2, 4], dtype="int32"), -1), S(np.power(A([2.0, 4.0]), -1.0))),
    ("mvl_power_fast", (P, 1, S([0]), -1), S([INF])),  # a zero divisor: infinity, as for decimals
    ("mvl_power_fast", (P, 3, S([2, None, -4], dtype="Int64"), -1),
     S(list(np.power(A([2.0, NAN, -4.0]), -1.0)), dtype="Float64")),
    # pandas' nullable integers otherwise keep their own arithmetic and missing values
    ("mvl_power_fast", (P, 2, S([3, None], dtype="Int64"), 2), S([9, None], dtype="Int64")),
    ("mvl_quotient_fast", (P, 2, S([-7, None], dtype="Int64"), 2), S([-4, None], dtype="Int64")),
    ("mvl_power_fast", (P, 2, S([2**40, 3]), 2), S([2.0**80, 9.0])),
    ("mvl_power_fast", (P, 1, S([100000], dtype="int32"), 2), S([10**10])),
    ("mvl_power_fast", (P, 1, S([-8.0]), 0.5), S([NAN])),
    ("mvl_power_fast", (P, 1, S([0.0]), -1.0), S([INF])),
    ("mvl_mod", (7, 3), 1),
    ("mvl_mod", (-7, 3), 2),
    ("mvl_mod", (7, -3), -2),
    ("mvl_mod", (7.5, 2), 1.5),
    ("mvl_mod", (-7.5, 2), 0.5),
    ("mvl_mod", (7, 0), Raises(ZeroDivisionError)),
    ("mvl_mod", (None, 2), Raises(TypeError)),
    ("mvl_mod_fast", (P, 2, S([-7, 7]), 3), S([2, 1])),
    ("mvl_mod_fast", (P, 1, S([7.0]), 0), S([NAN])),
    ("mvl_quotient", (7, 2), 3),
    ("mvl_quotient", (-7, 2), -4),
    ("mvl_quotient", (7, -2), -4),
    ("mvl_quotient", (7.5, 2), 3.0),
    ("mvl_quotient", (1, 0), Raises(ZeroDivisionError)),
    ("mvl_quotient_fast", (P, 1, S([-7]), 2), S([-4])),
    ("mvl_quotient_fast", (P, 3, S([1, -1, 0]), 0), S([INF, -INF, NAN])),
    ("mvl_log", (100,), math.log(100, 10)),
    ("mvl_log", (8, 2), math.log(8, 2)),
    ("mvl_log", (1000,), math.log(1000, 10)),
    ("mvl_log", (10**400,), math.log(10**400, 10)),
    ("mvl_log", (0,), Raises(ValueError)),
    ("mvl_log", (5, -2), Raises(ValueError)),
    ("mvl_log", (10, 1), Raises(ZeroDivisionError)),
    ("mvl_log", ("10",), Raises(TypeError)),
    ("mvl_log_fast", (P, 1, 100), np.log(100) / np.log(10)),
    ("mvl_log_fast", (P, 1, 0), f64(-INF)),
    ("mvl_log_fast", (P, 2, S([8.0, 1.0]), 2), S(np.log(A([8.0, 1.0])) / np.log(2))),
    ("mvl_trunc", (3.78,), 3),
    ("mvl_trunc", (-3.78,), -3),
    ("mvl_trunc", (123.4, -1), 120),
    ("mvl_trunc", (-123.4, -1), -120),
    ("mvl_trunc", (99, -2), 0),
    # Places after the point survive row-wise as they do column-wise.
    ("mvl_trunc", (3.78, 1), 3.7),
    ("mvl_trunc", (3.78, 1.9), 3.7),
    ("mvl_trunc", (3.78, "1"), 3.7),
    ("mvl_trunc", (-3.78, 1), -3.7),
    ("mvl_trunc", (10**17 + 1,), 10**17),
    ("mvl_trunc", (NAN,), NAN),  # a blank cell: a missing result
    ("mvl_trunc", (1.5, None), Raises(TypeError)),
    ("mvl_trunc", (1.5, "x"), Raises(ValueError)),
    ("mvl_trunc", (1.5, 400), Raises(OverflowError)),
    ("mvl_trunc", (1.5, -400), Raises(ZeroDivisionError)),
    ("mvl_trunc_fast", (P, 1, 3.78, 1), f64(3.7)),
    ("mvl_trunc_fast", (P, 1, 3.78), f64(3.0)),
    ("mvl_trunc_fast", (P, 1, 0.29, 2), f64(0.28)),
    ("mvl_trunc_fast", (P, 2, S([123.4, NAN]), -1), S([120.0, NAN])),
    ("mvl_trunc_fast", (P, 1, 1.5, None), Raises(TypeError)),
    ("mvl_trunc_fast", (P, 1, 1.5, "x"), Raises(ValueError)),
    ("mvl_round", (1,), Raises(TypeError, "mvl_round() takes exactly 2 positional arguments (1 given)")),
    ("mvl_trunc", (1, 2, 3), Raises(TypeError, "mvl_trunc() takes at most 2 positional arguments (3 given)")),
]


@pytest.mark.parametrize("case", PARAM, ids=ids(PARAM))
def test_functions_of_a_value_and_a_parameter(case):
    run(case)


ROUNDING = [
    ("mvl_int", (8.9,), 8),
    ("mvl_int", (-8.9,), -8),
    ("mvl_int", (True,), 1),
    ("mvl_int", ("42",), 42),
    ("mvl_int", (" -7 ",), -7),
    ("mvl_int", ("4.5",), Raises(ValueError)),
    ("mvl_int", (None,), Raises(TypeError)),
    ("mvl_int", (NAN,), NAN),
    ("mvl_int", (INF,), Raises(OverflowError)),
    ("mvl_int2", (-8.9,), -8),
    ("mvl_int2", ("42",), 42),
    # A missing value stays missing.
    ("mvl_int2", (NAN,), NAN),
    ("mvl_int2", (None,), NAN),
    ("mvl_int_fast", (P, 3, S([1.7, -1.7, NAN])), A([1.0, -1.0, NAN])),
    ("mvl_int_fast", (P, 1, 1.7), f64(1.0)),
    ("mvl_int_fast", (P, 1, S(["1"])), Raises(TypeError)),
    ("mvl_int2_fast", (P, 2, S([1.7, -1.7])), A([1, -1])),
    ("mvl_int2_fast", (P, 2, S(["1.7", "-2.9"])), A([1, -2])),
    ("mvl_int2_fast", (P, 2, S([1.7, NAN])), A([1.0, NAN])),
    ("mvl_int2_fast", (P, 3, S(["1.7", None, "-2.9"], dtype="string[pyarrow]")), A([1.0, NAN, -2.0])),
    ("mvl_int2_fast", (P, 2, S(["1.7", "-2.9"], dtype="string")), A([1, -2])),
    ("mvl_int2_fast", (P, 1, S(["x"])), Raises(ValueError)),
    ("mvl_int2_fast", (P, 2, S([1e20, 2.5])), A([1e20, 2.0])),
    ("mvl_int2_fast", (P, 1, -2.5), np.int64(-2)),
    ("mvl_int2_fast", (P, 0, S([], dtype=float)), A([], dtype=int)),
    # Toward zero, as decimals, in both forms.
    ("mvl_fix", (-2.5,), -2.0),
    ("mvl_fix", (2.5,), 2.0),
    ("mvl_fix", (7,), 7.0),
    ("mvl_fix", (NAN,), NAN),
    ("mvl_fix", ("1",), Raises(TypeError)),
    ("mvl_fix_fast", (P, 1, -2.5), f64(-2.0)),
    ("mvl_fix_fast", (P, 2, A([2.5, -2.5])), A([2.0, -2.0])),
    ("mvl_fix_fast", (P, 1, -0.5), f64(-0.0)),
    ("mvl_fix_fast", (P, 3, S([-1.5, NAN, -INF], index=[3, 1, 2], name="f")), S([-1.0, NAN, -INF], index=[3, 1, 2], name="f")),
    ("mvl_fix_fast", (P, 2, S([2.7, -2.7], dtype="float32")), S([2.0, -2.0], dtype="float32")),
    ("mvl_fix_fast", (P, 2, S([True, False])), S([1.0, 0.0])),
    ("mvl_fix_fast", (P, 2, S([-1.5, None], dtype="Float64")), S([-1.0, None], dtype="Float64")),
    ("mvl_fix_fast", (P, 1, S(["1.5"])), Raises(TypeError)),
    ("mvl_floor2", (-2.1,), -3),
    ("mvl_floor2", (5,), 5),
    ("mvl_floor2", (NAN,), NAN),
    ("mvl_floor2", (INF,), Raises(OverflowError)),
    ("mvl_ceiling2", (-2.1,), -2),
    ("mvl_ceiling2", (2.1,), 3),
    ("mvl_ceiling2", (None,), Raises(TypeError)),
    ("mvl_floor2_fast", (P, 2, S([-2.1, 2.1])), S([-3.0, 2.0])),
    ("mvl_ceiling2_fast", (P, 3, S([-2.1, 2.1, NAN])), S([-2.0, 3.0, NAN])),
    # The nearest integer, halves to the even one, in both forms.
    ("mvl_around", (2.5,), 2),
    ("mvl_around", (3.5,), 4),
    ("mvl_around", (2.6,), 3),
    ("mvl_around", (-2.5,), -2),
    ("mvl_around", (3,), 3),
    ("mvl_around", (NAN,), NAN),
    ("mvl_around", ("1",), Raises(TypeError)),
    ("mvl_around_fast", (P, 4, S([2.5, 2.6, 3.0, 3.5], name="x")), S([2.0, 3.0, 3.0, 4.0], name="x")),
    # an object column (numbers beside None) is rounded too, not handed back as it came
    ("mvl_around_fast", (P, 3, S([2.5, None, 3.7], dtype=object, index=[4, 5, 6])), S([2.0, NAN, 4.0], index=[4, 5, 6])),
    ("mvl_around_fast", (P, 2, S(["a", 1.5])), Raises(ValueError)),
    ("mvl_ceiling", (2.31, 0.1), 2.4),
    ("mvl_floor", (2.31, 0.1), 2.3),
    ("mvl_ceiling", (-2.31, 0.1), -2.3),
    ("mvl_floor", (-2.31, 0.1), -2.4),
    ("mvl_ceiling", (2.31, 0.01), 2.31),
    ("mvl_ceiling", (7, 0.1), 7.0),
    ("mvl_ceiling", (2.31, 1), 2.4),
    ("mvl_ceiling", (2.31, 0.5), 2.4),
    ("mvl_ceiling", (2.31, 0), 2.4),
    ("mvl_floor", (2.31, 1), 2.3),
    ("mvl_ceiling", (2.675, 0.01), 2.68),
    ("mvl_floor", (2.675, 0.01), 2.67),
    ("mvl_ceiling", (0.1 + 0.2, 0.1), 0.4),
    ("mvl_ceiling", ("2.31", 0.1), 2.4),
    ("mvl_ceiling", (NAN, 0.1), NAN),
    ("mvl_ceiling", (1.5, NAN), NAN),
    ("mvl_ceiling", (-0.04, 0.1), -0.0),
    ("mvl_ceiling", (2.31, 1.5), Raises(NotImplementedError, "significance > 1 not supported")),
    ("mvl_floor", (2.31, -0.1), Raises(NotImplementedError, "significance < 0 not supported")),
    ("mvl_ceiling", (2.31, "0.1"), Raises(TypeError)),
    ("mvl_ceiling", ("abc", 0.1), Raises(decimal.InvalidOperation)),
    ("mvl_ceiling", (None, 0.1), Raises(decimal.InvalidOperation)),
    ("mvl_ceiling", (True, 0.1), Raises(decimal.InvalidOperation)),
    ("mvl_ceiling", (INF, 0.1), Raises(decimal.InvalidOperation)),
    ("mvl_ceiling", (1e27, 0.1), Raises(decimal.InvalidOperation)),
    ("mvl_ceiling", (1e26, 0.1), 1e26),
]


@pytest.mark.parametrize("case", ROUNDING, ids=ids(ROUNDING))
def test_integer_part_and_rounding(case):
    run(case)


@pytest.mark.parametrize("call", [lambda: W.mvl_ceiling(2.31, 0.1), lambda: W.mvl_floor(2.31, 0.1),
                                  lambda: W.mvl_ceiling("abc", 0.1)])
def test_ceiling_and_floor_leave_the_decimal_context_alone(call):
    ctx = decimal.getcontext()
    before = (ctx.rounding, ctx.prec)
    try:
        call()
    except decimal.InvalidOperation:
        pass
    assert (ctx.rounding, ctx.prec) == before
    # The thread's own precision still governs the result.
    with decimal.localcontext() as local:
        local.prec = 5
        with pytest.raises(decimal.InvalidOperation):
            W.mvl_ceiling(123456.7, 0.1)


SUMS = [
    ("mvl_sum", (), 0),
    ("mvl_nansum", (), 0),
    ("mvl_sumsq", (), 0),
    ("mvl_product", (), 1),
    ("mvl_nanprod", (), 1),
    ("mvl_sum", (1, 2), 3),
    ("mvl_sum", (1, 2.5), 3.5),
    ("mvl_sum", (True, True), 2),
    ("mvl_sum", (1, NAN), NAN),
    ("mvl_sum", (None,), Raises(TypeError)),
    ("mvl_sum", ("a",), Raises(TypeError)),
    ("mvl_nansum", (1.5, NAN), 1.5),
    ("mvl_nansum", (NAN, NAN), 0),
    ("mvl_nansum", (None,), Raises(TypeError)),
    ("mvl_nansum", (10**400,), Raises(OverflowError)),
    ("mvl_nanprod", (NAN, 4), 4),
    ("mvl_sumsq", (-3, 4), 25),
    ("mvl_product", (2, "ab"), "abab"),
    ("mvl_product", ("ab", 1.5), Raises(TypeError)),
    ("mvl_product", ("ab", 10**5, 10**5), Raises(OverflowError)),
    ("mvl_product", (2, 3, 4.0), 24.0),
    ("mvl_median", (3, 1, 2), 2),
    ("mvl_median", (4, 1, 3, 2), 2.5),
    ("mvl_median", (1, 3), 2.0),
    ("mvl_median", (None,), None),
    ("mvl_median", ("b", "a", "c"), "b"),
    ("mvl_median", (1, "a"), Raises(TypeError)),
    ("mvl_median", (), Raises(__import__("statistics").StatisticsError)),
    ("mvl_sum_fast", (P, 2, S([1, 2]), S([10, NAN]), 5), A([16.0, NAN])),
    ("mvl_nansum_fast", (P, 2, S([1, 2]), S([10, NAN]), 5), A([16.0, 7.0])),
    ("mvl_product_fast", (P, 2, S([1, 2]), S([10, NAN]), 5), A([50.0, NAN])),
    ("mvl_nanprod_fast", (P, 2, S([1, 2]), S([10, NAN]), 5), A([50.0, 10.0])),
    ("mvl_sum_fast", (P, 2, S([1, 2]), S([3, 4])), A([4.0, 6.0])),
    ("mvl_sum_fast", (P, 5), f64(0.0)),
    ("mvl_nansum_fast", (P, 5), f64(0.0)),
    ("mvl_product_fast", (P, 5), f64(1.0)),
    ("mvl_nanprod_fast", (P, 5), f64(1.0)),
    ("mvl_sum_fast", (P, 0, 1, 2), A([], dtype=float)),
    ("mvl_sum_fast", (P, 2, S([1.0, 2.0]), None), A([NAN, NAN])),
    ("mvl_nansum_fast", (P, 2, S([1.0, 2.0]), None), A([1.0, 2.0])),
    ("mvl_nanprod_fast", (P, 2, S([3.0, 2.0]), None), A([3.0, 2.0])),
    # Positions, not labels, pair a column with constant columns.
    ("mvl_sum_fast", (P, 2, S([1.0, 2.0], index=[9, 8]), 1), A([2.0, 3.0])),
    ("mvl_sum_fast", (P, 2, S([1.0, 2.0]), "x"), Raises(ValueError)),
    # A single numpy value (a nested twin's result) stands for every row.
    ("mvl_sum_fast", (P, 2, S([1.0, 2.0]), f64(0.5)), A([1.5, 2.5])),
    ("mvl_product_fast", (P, 2, W.mvl_pi_fast(P, 2), S([1.0, 2.0])), A([math.pi, 2 * math.pi])),
    ("mvl_sum_fast", (P,), Raises(TypeError)),
    # Whole numbers a float holds exactly and beyond, and floats that are no numbers.
    ("mvl_sum_fast", (P, 2, S([0.0, 1.0]), 2**53), A([2.0**53, 2.0**53])),
    ("mvl_sum_fast", (P, 2, S([0.0, 1.0]), -(2**53) - 1), A([-(2.0**53), -(2.0**53) + 1])),
    ("mvl_sum_fast", (P, 2, S([0.0, 1.0]), 2**64 + 1), A([2.0**64, 2.0**64])),
    ("mvl_sum_fast", (P, 2, S([0.0, 1.0]), 10**400), Raises(OverflowError)),
    ("mvl_product_fast", (P, 2, S([1.0, 2.0]), float("inf"), True), A([math.inf, math.inf])),
    ("mvl_nansum_fast", (P, 2, S([1.0, 2.0]), NAN, 0.25), A([1.25, 2.25])),
]


@pytest.mark.parametrize("case", SUMS, ids=ids(SUMS))
def test_sums_products_and_median(case):
    run(case)


def test_several_argument_twins_reach_helpers_through_the_class(monkeypatch):
    seen = []
    real = W.__dict__["get_column"].__func__

    def spy(pdx, length, dtype, value):
        seen.append((length, dtype, value))
        return real(pdx, length, dtype, value)

    monkeypatch.setattr(W, "get_column", staticmethod(spy))
    assert W.mvl_sum_fast(P, 2, 1, 2).tolist() == [3.0, 3.0]
    assert seen == [(2, "float", 1), (2, "float", 2)]


INTEGER = [
    ("mvl_fact", (0,), 1.0),
    ("mvl_fact", (5,), 120.0),
    ("mvl_fact", (True,), 1.0),
    ("mvl_fact", (170,), 7.257415615307999e306),
    ("mvl_fact", (171,), Raises(OverflowError, "int too large to convert to float")),
    ("mvl_fact", (10**30,), Raises(OverflowError)),
    ("mvl_fact", (-1,), Raises(ValueError)),
    # whole floats (cells of a float column) are integers; other floats refused
    ("mvl_fact", (5.0,), 120.0),
    ("mvl_fact", (np.float64(5.0),), 120.0),
    ("mvl_fact", (2.5,), Raises(ValueError, "factorial() only accepts integral values")),
    ("mvl_fact", (NAN,), NAN),
    ("mvl_fact", (INF,), Raises(ValueError, "factorial() only accepts integral values")),
    ("mvl_fact", (None,), Raises(TypeError)),
    ("mvl_multinomial", (), 1.0),
    ("mvl_multinomial", (7,), 1.0),
    ("mvl_multinomial", (2, 3), 10.0),
    ("mvl_multinomial", (1, 1, 1), 6.0),
    ("mvl_multinomial", (True, 2), 3.0),
    ("mvl_multinomial", (200, 1), 201.0),
    ("mvl_multinomial", (2.0, 3.0), 10.0),
    ("mvl_multinomial", (2.5, 3), Raises(ValueError)),
    ("mvl_multinomial", (2, -1), Raises(ValueError)),
    ("mvl_multinomial", (2, None), Raises(TypeError)),
    ("mvl_multinomial", (10**7, 1), Raises(OverflowError)),
    ("mvl_gcd", (12, 18), 6),
    ("mvl_gcd", (-12, 18), 6),
    ("mvl_gcd", (5, 0), 5),
    ("mvl_gcd", (0, 0), 0),
    ("mvl_gcd", (12, 18.0), Raises(TypeError)),
    ("mvl_lcm", (4, 6), 12),
    ("mvl_lcm", (-4, 6), 12),
    ("mvl_lcm", (0, 6), 0),
    ("mvl_gcd_fast", (P, 2, S([12, 7]), S([18, 21])), S([6, 7])),
    ("mvl_gcd_fast", (P, 2, S([6, 10]), 4), S([2, 2])),
    ("mvl_gcd_fast", (P, 1, 12, 18), np.int64(6)),
    ("mvl_gcd_fast", (P, 2, S([6.0, 10.0]), 4), Raises(TypeError)),
    ("mvl_lcm_fast", (P, 2, S([4, 3]), S([6, 5])), S([12, 15])),
    # Past int64 the exact values come as decimals instead of wrapping.
    ("mvl_lcm_fast", (P, 2, S([2**32 + 1, 3]), S([2**32 - 1, 4])), S([18446744073709551615.0, 12.0])),
    ("mvl_lcm_fast", (P, 1, 2**32 + 1, 2**32 - 1), f64(18446744073709551615.0)),
    ("mvl_gcd_fast", (P, 3, S([-(2**63), -(2**63), 6]), S([0, 6, -4])), S([2.0**63, 2.0, 2.0])),
    ("mvl_gcd_fast", (P, 2, S([-(2**63), 6]), S([6, 0])), S([2, 6])),
    ("mvl_gcd_fast", (P, 2, S([2**64 - 1, 6], dtype="uint64"), S([3, 4])), S([3, 2])),
    ("mvl_lcm", (2**32 + 1, 2**32 - 1), 18446744073709551615),
    ("mvl_gcd", (np.int64(-(2**63)), 0), 2**63),
    ("mvl_gcd_fast", (P, 2, S([6, None], dtype="Int64"), 4), S([2, None], dtype="Int64")),
    ("mvl_abs_fast", (P, 2, S([-6, None], dtype="Int64")), S([6, None], dtype="Int64")),
    ("mvl_iseven", (4,), True),
    ("mvl_iseven", (-4,), True),
    ("mvl_iseven", (0,), True),
    ("mvl_iseven", (4.0,), True),
    ("mvl_isodd", (-3,), True),
    ("mvl_iseven", (2.5,), False),
    ("mvl_isodd", (2.5,), True),
    ("mvl_iseven", (NAN,), False),
    ("mvl_isodd", (NAN,), True),
    ("mvl_iseven", (True,), False),
    ("mvl_iseven", (np.int64(4),), np.True_),
    ("mvl_iseven", (None,), Raises(TypeError)),
    ("mvl_iseven", ("%d",), False),
    ("mvl_isodd", ("%d",), True),
    ("mvl_iseven", ("abc",), Raises(TypeError)),
    ("mvl_iseven_fast", (P, 3, S([1, 2, NAN], index=[5, 6, 7])), S([False, True, False], index=[5, 6, 7])),
    ("mvl_isodd_fast", (P, 3, S([1, 2, NAN], index=[5, 6, 7])), S([True, False, True], index=[5, 6, 7])),
    ("mvl_iseven_fast", (P, 1, 4), True),
    ("mvl_pi", (), 3.141592653589793),
    ("mvl_pi_fast", (P, 1000), 3.141592653589793),
    ("mvl_pi", (1,), Raises(TypeError, "mvl_pi() takes no arguments (1 given)")),
    ("mvl_rand", (), lambda r: isinstance(r, float) and 0.0 <= r < 1.0),
    # A whole number between the bounds, both included.
    ("mvl_randbetween", (3, 3), 3),
    ("mvl_randbetween", (1, 10), lambda r: type(r) is int and 1 <= r <= 10),
    ("mvl_randbetween", (10, 1), lambda r: type(r) is int and 1 <= r <= 10),
    ("mvl_randbetween", (1.5, 2.5), 2),
    ("mvl_randbetween", (1.2, 1.8), Raises(ValueError)),
    ("mvl_randbetween", (NAN, 3), NAN),
    ("mvl_randbetween", ("1", 3), Raises(TypeError)),
    ("mvl_create_indices", (), 0),
    ("mvl_create_indices_fast", (P, 3), A([[0], [1], [2]], dtype=int)),
    ("mvl_create_indices_fast", (P, 0), lambda r: isinstance(r, np.ndarray) and r.shape == (0, 1)),
]


@pytest.mark.parametrize("case", INTEGER, ids=ids(INTEGER))
def test_integer_functions_constants_and_random(case):
    run(case)


def test_random_numbers_draw_from_the_host_generator():
    random.seed(7)
    first = [W.mvl_rand(), W.mvl_randbetween(1, 1000)]
    random.seed(7)
    assert [W.mvl_rand(), W.mvl_randbetween(1, 1000)] == first
    assert len({W.mvl_rand() for _ in range(20)}) > 1


CONVERT = [
    ("mvl_value", ("1.5",), 1.5),
    ("mvl_value", (" 2 ",), 2.0),
    ("mvl_value", ("1e3",), 1000.0),
    ("mvl_float", ("1_000",), 1000.0),
    ("mvl_float", ("nan",), NAN),
    ("mvl_value", ("1,5",), Raises(ValueError)),
    ("mvl_value", ("",), Raises(ValueError)),
    ("mvl_value", (5,), Raises(TypeError, "Argument 't' has incorrect type (expected str, got int)")),
    ("mvl_value", (None,), NAN),  # None is a blank text
    ("mvl_value_fast", (P, 3, S(["1.5", None, "3"])), A([1.5, NAN, 3.0])),
    # pandas' and Arrow's texts hold a missing cell as pd.NA: missing, as None is.
    ("mvl_value_fast", (P, 3, S(["1.5", None, "3"], dtype="string")), A([1.5, NAN, 3.0])),
    ("mvl_float_fast", (P, 3, S(["1.5", None, "3"], dtype="string[pyarrow]")), A([1.5, NAN, 3.0])),
    ("mvl_value_fast", (P, 1, S(["x"], dtype="string[pyarrow]")), Raises(ValueError)),
    ("mvl_float_fast", (P, 2, S([1, 2])), A([1.0, 2.0])),
    ("mvl_value_fast", (P, 1, S(["x"])), Raises(ValueError)),
    ("mvl_value_fast", (P, 1, "2.5"), lambda r: isinstance(r, np.ndarray) and r.shape == () and r == 2.5),
    ("mvl_isnumber", ("123",), True),
    ("mvl_isnumber", ("1,234.5",), True),
    ("mvl_isnumber", ("-1.5E-3",), True),
    ("mvl_isnumber", ("1-2",), True),
    ("mvl_isnumber", (12,), True),
    ("mvl_isnumber", (1e-5,), True),
    ("mvl_isnumber", (1e16,), False),
    ("mvl_isnumber", ("\u0663",), True),
    ("mvl_isnumber", ("",), False),
    ("mvl_isnumber", ("abc",), False),
    ("mvl_isnumber", ("+1",), False),
    ("mvl_isnumber", (" 1",), False),
    ("mvl_isnumber", (None,), False),
    ("mvl_isnumber", (True,), False),
    ("mvl_isnumber", (NAN,), False),
    ("mvl_isnumber_fast", (P, 4, S(["123", "1.5", None, "x"])), A([True, True, False, False])),
    ("mvl_isnumber_fast", (P, 3, S([1.5, NAN, 1e20])), A([True, False, False])),
    ("mvl_isnumber_fast", (P, 1, S(["\u00e9"])), Raises(UnicodeEncodeError)),
    ("mvl_isnumber_fast", (P, 1, "12"), Raises(TypeError, "replace() argument 1 must be str, not numpy.bytes_")),
    ("mvl_isnumber_fast", (P, 2, A(["12", "x"])), Raises(TypeError)),
    ("mvl_isnumber_fast", (P, 0, A([], dtype=str)), A([], dtype=bool)),
    # Byte texts end at their first trailing NUL; spaces count as text.
    ("mvl_isnumber_fast", (P, 8, S(["1e5", "E", ",.", "1 ", "1\x00", "\x001", "0x1", "12345678901234567890"])),
     A([True, False, False, False, True, False, False, True])),
    ("mvl_isnumber_fast", (P, 3, S([b"12", b"x", b""])), A([True, False, False])),
    ("mvl_isnumber_fast", (P, 1, b"-1.5"), A([True])),
    ("mvl_isnumber_fast", (P, 2, [b"1", b"z"]), A([True, False])),
    ("mvl_isnumber_fast", (P, 2, A([["1", 2.5], [None, "b"]], dtype=object)), A([[True, True], [False, False]])),
    ("mvl_isnumber_fast", (P, 1, 12), A(True)),
    ("mvl_isnumber_fast", (P, 3, S([1, None, -3], dtype="Int64")), A([True, False, True])),
    ("mvl_isnumber_fast", (P, 2, S(["1", None], dtype="string")), A([True, False])),
    ("mvl_isnumber_fast", (P, 2, S([True, False])), A([False, False])),
    # An empty frame or partition has empty columns.
    ("mvl_isnumber_fast", (P, 0, S([], dtype=object)), A([], dtype=bool)),
    ("mvl_isnumber_fast", (P, 0, S([], dtype=float)), A([], dtype=bool)),
    ("mvl_n", (True,), 1),
    ("mvl_n", (False,), 0),
    ("mvl_n", (7,), 7),
    ("mvl_n", (3.0,), 3),
    ("mvl_n", (2.5,), 2.5),
    ("mvl_n", ("42",), 42),
    ("mvl_n", ("1e3",), 1000),
    ("mvl_n", (" 4.50 ",), 4.5),
    ("mvl_n", ("2000-01-01 00:00:00",), 36526),
    ("mvl_n", ("1900-01-01 23:59:59",), 2),
    ("mvl_n", ("2000-01-01",), None),
    ("mvl_n", ("abc",), None),
    ("mvl_n", ("",), None),
    ("mvl_n", (None,), None),
    ("mvl_n", (NAN,), None),
    ("mvl_n", ("inf",), None),
    ("mvl_decimal", ("FF", 16), 255),
    ("mvl_decimal", ("0xff", 16), 255),
    ("mvl_decimal", ("101", 2), 5),
    ("mvl_decimal", ("-101", 2), -5),
    ("mvl_decimal", ("z", 36), 35),
    ("mvl_decimal", ("12", 2), Raises(ValueError)),
    ("mvl_decimal", ("1", 1), Raises(ValueError)),
    ("mvl_decimal", ("FF", 16.0), Raises(TypeError)),
    ("mvl_decimal", (None, 16), NAN),
    ("mvl_base", (5, 2), "101"),
    ("mvl_base", (255, 16), "FF"),
    ("mvl_base", (0, 2), "0"),
    ("mvl_base", (-5, 2), "-101"),
    ("mvl_base", (-255, 16), "-FF"),
    ("mvl_base", (2.9, 2), "10"),
    ("mvl_base", (True, 2), "1"),
    ("mvl_base", ("12", 16), "C"),
    ("mvl_base", (10, 16.0), "A"),
    ("mvl_base", (5, 8), Raises(NotImplementedError, "Only binary and hex (2 and 16) radix is supported")),
    ("mvl_base", ("x", "2"), Raises(NotImplementedError, "Only binary and hex (2 and 16) radix is supported")),
    ("mvl_base", (5, 2, 0), Raises(NotImplementedError, "min_length is not supported")),
    ("mvl_base", (5, 8, 3), Raises(NotImplementedError, "min_length is not supported")),
    ("mvl_base", ("2.5", 2), Raises(ValueError)),
    ("mvl_replace_empty_num", (None, 0), 0),
    # A missing number of a numeric column (NaN) is empty too.
    ("mvl_replace_empty_num", (NAN, 0), 0),
    ("mvl_replace_empty_num", (5, 0), 5),
    ("mvl_replace_empty_num", ("", 0), ""),
    ("mvl_replace_empty_num", (INF, 0), INF),
    ("mvl_replace_empty_num_fast", (P, 3, S([1.0, NAN, INF]), 0), A([1.0, 0.0, INF])),
    ("mvl_replace_empty_num_fast", (P, 2, S([1.0, NAN]), S([5.0, 6.0])), A([1.0, 6.0])),
    ("mvl_replace_empty_num_fast", (P, 2, S([1, 2]), 0), A([1, 2])),
    ("mvl_replace_empty_num_fast", (P, 2, S(["a", None]), 0), A(["a", 0], dtype=object)),
    ("mvl_replace_empty_num_fast", (P, 1, NAN, 3), f64(3.0)),
    # A single value where the column is usual stands for a column of it, beside a column r.
    ("mvl_replace_empty_num_fast", (P, 3, 0.5, S([1.0, NAN, 2.0])), A([0.5, 0.5, 0.5])),
    ("mvl_replace_empty_num_fast", (P, 2, NAN, S([5.0, 6.0])), A([5.0, 6.0])),
    ("mvl_replace_empty_num_fast", (P, 2, None, S([5.0, 6.0])), A([5.0, 6.0], dtype=object)),
]


@pytest.mark.parametrize("case", CONVERT, ids=ids(CONVERT))
def test_number_conversion_and_tests(case):
    run(case)


def _frame_column():
    return pd.DataFrame({"x": [1.0, NAN], "y": [2.0, 3.0]})["x"]


# The result is a new array: neither the column nor a column given as `r`
# changes, now or when the result is written to later.
@pytest.mark.parametrize("make_col, r", [
    (lambda: S([1.0, NAN]), 0),
    (_frame_column, 0),
    (lambda: S([1.0, NAN]), S([5.0, 6.0])),
    (lambda: S(["a", None]), 0),
    (lambda: S(["a", None]), S(["b", "c"])),
    (lambda: S([1.0, 2.0]), 0),
    (lambda: S([1, 2]), 0),
    (lambda: S(["a", "b"]), 0),
], ids=["float", "frame-column", "float-by-column", "object", "object-by-column", "nothing-missing", "int",
        "texts"])
def test_replace_empty_num_fast_leaves_its_column_alone(make_col, r):
    col = make_col()
    before, r_before = col.copy(), r.copy() if isinstance(r, pd.Series) else r
    out = W.mvl_replace_empty_num_fast(P, len(col), col, r)
    pd.testing.assert_series_equal(col, before)
    if isinstance(r, pd.Series):
        pd.testing.assert_series_equal(r, r_before)
    assert not np.shares_memory(out, col.to_numpy())


# Both forms of a function give the same value for the same non-missing input.
UNARY_TWINS = ["sin", "cos", "tan", "cot", "asin", "acos", "atan", "acot", "sinh", "cosh", "tanh", "arcsinh",
               "arccosh", "arctanh", "degrees", "radians", "exp", "ln", "log2", "log10", "sqrt", "sqrtpi", "cbrt",
               "square", "abs", "sign", "negative", "fix", "around", "ceiling2", "floor2", "int", "int2"]
SAMPLES = [-7.5, -2.5, -1.0, -0.3, 0.0, 0.15, 0.5, 0.999, 1.0, 1.5, 2.5, 2.6, 3.0, 27.0, 64.0, 123.456, 1e6]


@pytest.mark.parametrize("fn", UNARY_TWINS)
def test_row_and_column_forms_agree(fn):
    row, fast = getattr(W, "mvl_" + fn), getattr(W, "mvl_%s_fast" % fn)
    col = fast(P, len(SAMPLES), S(SAMPLES))
    col = np.asarray(col, dtype=float)
    for x, c in zip(SAMPLES, col):
        try:
            r = row(x)
        except (ValueError, ZeroDivisionError, OverflowError):
            continue  # the row-wise form refuses what numpy turns into NaN or infinity
        assert float(r) == pytest.approx(float(c), rel=1e-15, abs=1e-300), (fn, x)


def nearest_cube_root(x):
    """The double nearest to x's true cube root, found with exact fractions."""
    if x == 0 or not math.isfinite(x):
        return x
    target = Fraction(abs(x))
    y = abs(x) ** (1 / 3)
    while True:
        up, down = math.nextafter(y, INF), math.nextafter(y, 0)
        if ((Fraction(y) + Fraction(up)) / 2) ** 3 < target:
            y = up
        elif ((Fraction(y) + Fraction(down)) / 2) ** 3 > target:
            y = down
        else:
            return math.copysign(y, x)


def cube_root_samples():
    rng = random.Random(62)
    cubes = [float(k) ** 3 for k in (2, 3, 5, 10, 99, 12345, 2**17 + 1, 208063)]
    cubes += [0.125, 0.5**30 * 27, 1e-300, 1e300, 27 * 5e-324, 2.0**-1071]
    mixed = [rng.uniform(-1e3, 1e3) for _ in range(300)]
    mixed += [math.ldexp(rng.random(), rng.randint(-1074, 1023)) for _ in range(300)]
    edges = [5e-324, 2.2250738585072014e-308, 2.225073858507201e-308, 1.7976931348623157e308, 7.999999999999999,
             1.0000000000000002, 0.9999999999999999]
    return [v for x in cubes + mixed + edges for v in (x, -x)]


def test_cube_roots_are_the_nearest_double_in_both_forms():
    xs = cube_root_samples()
    want = [nearest_cube_root(x) for x in xs]
    col = W.mvl_cbrt_fast(P, len(xs), S(xs))
    rows = [W.mvl_cbrt(x) for x in xs]
    wrong = [(x, w, c, r) for x, w, c, r in zip(xs, want, col, rows) if not (w == c == r)]
    assert not wrong, wrong[:5]
    # Exact cubes among them give their exact root.
    assert W.mvl_cbrt(208063.0**3) == 208063.0 and W.mvl_cbrt(27 * 5e-324) == 3 * 2.0**-358


def test_cube_roots_of_dask_columns_are_computed_by_partition(dask_client):
    dd = pytest.importorskip("dask.dataframe")
    col = dd.from_pandas(pd.Series([27, -27, 8, 1000], dtype="int16"), npartitions=2)
    got = W.mvl_cbrt_fast("DASK", 0, col)
    assert isinstance(got, dd.Series)
    assert got.dtype == np.float32
    assert got.compute(scheduler="sync").tolist() == [3.0, -3.0, 2.0, 10.0]
    # On worker processes the function travels to the partitions by name.
    got = W.mvl_cbrt_fast("DASK", 0, dd.from_pandas(pd.Series([27.0, -27.0, 0.125, 1e300]), npartitions=2))
    assert dask_client.compute(got).result().tolist() == [3.0, -3.0, 0.5, 1e100]


@pytest.mark.parametrize("fn,param", [("round", [-2, -1, 0, 1, 2, 3]), ("trunc", [-2, -1, 0, 1, 2]),
                                      ("power", [0, 1, 2, 3]), ("mod", [-3, 2, 7]), ("quotient", [-3, 2, 7]),
                                      ("log", [2, 10])])
def test_row_and_column_forms_agree_with_a_parameter(fn, param):
    row, fast = getattr(W, "mvl_" + fn), getattr(W, "mvl_%s_fast" % fn)
    values = [v for v in SAMPLES if not (fn == "log" and v <= 0)]
    for p in param:
        col = np.asarray(fast(P, len(values), S(values), p), dtype=float)
        for x, c in zip(values, col):
            assert float(row(x, p)) == pytest.approx(float(c), rel=1e-15, abs=1e-300), (fn, x, p)


@pytest.mark.parametrize("fn", ["add", "subtract", "multiply", "divide", "remainder", "hypot", "heaviside"])
def test_two_operand_forms_agree(fn):
    a = [-7.5, -1.0, 0.0, 2.0, 3.5, 10.0]
    b = [2.0, 3.0, 0.5, -4.0, 1.5, 7.0]
    col = np.asarray(getattr(W, "mvl_%s_fast" % fn)(P, len(a), S(a), S(b)), dtype=float)
    for x, y, c in zip(a, b, col):
        assert float(getattr(W, "mvl_" + fn)(x, y)) == pytest.approx(c, rel=1e-15), (fn, x, y)


# Row-wise evaluation hands integer cells over as numpy integers; arithmetic
# that grows them must not wrap at 64 bits where the twin gives the true value.
@pytest.mark.parametrize("fn,args", [
    ("square", (2**40,)),
    ("power", (2**40, 2)),
    ("multiply", (2**40, 2**40)),
    ("add", (2**62, 2**62)),
    ("subtract", (-(2**62), 2**62)),
    ("sum", (2**62, 2**62)),
    ("product", (2**40, 2**40)),
])
def test_integer_cells_do_not_wrap(fn, args):
    frame = pd.DataFrame({"c%d" % i: [v] for i, v in enumerate(args)})
    row_values = frame.iloc[0]  # as the row-by-row evaluation reads a row
    cells = tuple(row_values[c] for c in frame)
    assert all(isinstance(c, np.integer) for c in cells)
    row = getattr(W, "mvl_" + fn)(*cells)
    fast = getattr(W, "mvl_%s_fast" % fn)(P, 1, *[frame[c] for c in frame])
    exact = {"square": lambda: args[0] ** 2, "power": lambda: args[0] ** args[1], "multiply": lambda: args[0] * args[1],
             "add": lambda: sum(args), "subtract": lambda: args[0] - args[1], "sum": lambda: sum(args),
             "product": lambda: args[0] * args[1]}[fn]()
    assert row == exact and type(row) is int
    assert float(np.asarray(fast, dtype=float).ravel()[0]) == float(exact)


def test_integer_cell_counts_are_bounded_too():
    with pytest.raises(OverflowError, match="MULTIPLY"):
        W.mvl_multiply("ab", np.int64(10**9))
    with pytest.raises(OverflowError, match="POWER"):
        W.mvl_power(np.int64(10), np.int64(10**8))


# The integer twins at the 64-bit edges: a twin never wraps. Where the exact
# value passes 64 bits it gives the nearest decimal; an integer result is the
# exact one. The row-wise form, given the cells as numpy integers, is exact.
EDGES = [-(2**63), -(2**63) + 1, -(2**32) - 1, -6, -1, 0, 1, 7, 2**32 - 1, 2**32 + 1, 2**53 + 1, 2**62, 2**63 - 1]


def _no_wrap(got, exact):
    if isinstance(got, float) and math.isinf(got):  # past the largest decimal
        assert abs(exact) > 2**1024 and (got > 0) == (exact > 0), (got, exact)
    elif isinstance(exact, float):
        assert float(got) == pytest.approx(exact, rel=1e-15), (got, exact)
    elif isinstance(got, (np.integer, int)):
        assert int(got) == exact, (got, exact)
    else:  # a decimal standing for a whole number: within the rounding of a decimal
        assert abs(int(got) - exact) <= (abs(exact) >> 50) + 4096, (got, exact)


def _sweep(fast, row, exact, operands):
    got = np.asarray(fast(P, len(operands[0]), *[S(o, dtype="int64") for o in operands]))
    for i, values in enumerate(zip(*operands)):
        want = exact(*values)
        _no_wrap(got[i].item() if got.dtype.kind == "f" else got[i], want)
        if row is not None:
            r = row(*[np.int64(v) for v in values])
            assert r == want and isinstance(r, float if isinstance(want, float) else (int, np.integer)), \
                (values, r, want)


UNARY_EXACT = {
    "abs": abs, "negative": lambda x: -x, "square": lambda x: x * x, "sign": lambda x: (x > 0) - (x < 0),
    "int2": lambda x: x, "int": lambda x: x, "fix": lambda x: x, "around": lambda x: x,
    "ceiling2": lambda x: x, "floor2": lambda x: x,
}
ROW_EXACT = {"abs", "negative", "square", "sign", "int2", "ceiling2", "floor2"}


@pytest.mark.parametrize("fn", sorted(UNARY_EXACT))
def test_integer_twins_of_one_value_never_wrap(fn):
    row = getattr(W, "mvl_" + fn) if fn in ROW_EXACT else None
    _sweep(getattr(W, "mvl_%s_fast" % fn), row, UNARY_EXACT[fn], [EDGES])


@pytest.mark.parametrize("fn,params,exact", [
    ("power", [0, 1, 2, 3, 63, 64], lambda x, p: x ** p),
    ("power", [-1, -2], lambda x, p: float(x) ** p),
    ("round", [0, -1, -2, -18, -19, -20], round),
    ("quotient", [-1, 1, 2, -7, 2**62], lambda x, d: x // d),
    ("mod", [-1, 1, 2, -7, 2**62], lambda x, d: x % d),
])
def test_integer_twins_with_a_parameter_never_wrap(fn, params, exact):
    values = [v for v in EDGES if not (fn == "power" and min(params) < 0 and v == 0)]  # 0 ** -1 divides by zero
    for p in params:
        _sweep(lambda e, n, col: getattr(W, "mvl_%s_fast" % fn)(e, n, col, p),
               lambda x: getattr(W, "mvl_" + fn)(x, np.int64(p)), lambda x: exact(x, p), [values])


@pytest.mark.parametrize("fn,exact", [
    ("gcd", math.gcd), ("lcm", math.lcm), ("add", lambda x, y: x + y), ("subtract", lambda x, y: x - y),
    ("multiply", lambda x, y: x * y), ("sum", lambda x, y: x + y), ("product", lambda x, y: x * y),
    ("nansum", lambda x, y: x + y), ("nanprod", lambda x, y: x * y),
])
def test_integer_twins_of_two_columns_never_wrap(fn, exact):
    pairs = [(x, y) for x in EDGES for y in EDGES]
    row = getattr(W, "mvl_" + fn) if fn not in ("nansum", "nanprod") else None
    _sweep(getattr(W, "mvl_%s_fast" % fn), row, exact, [[p[0] for p in pairs], [p[1] for p in pairs]])


# The sum and product twins fold the columns one after the other: the values
# are those of the reduction over the stacked columns, bit for bit.
@pytest.mark.parametrize("fn,reduction", [("sum", np.sum), ("nansum", np.nansum), ("product", np.prod),
                                          ("nanprod", np.nanprod)])
def test_several_argument_twins_equal_the_stacked_reduction(fn, reduction):
    rng = np.random.default_rng(11)
    n = 2000
    cols = [S(rng.normal(size=n) * 10.0 ** rng.integers(-8, 8, n), index=range(n, 2 * n)),
            S(rng.integers(-1000, 1000, n)), S(rng.random(n) > 0.5), S(np.where(rng.random(n) < 0.2, NAN, -0.0)),
            S(rng.normal(size=n).astype("float32"))]
    for args in [cols, cols[::-1], [3, cols[0], f64(-2.5)], [cols[3], cols[3]], [cols[1]], [None, cols[0]]]:
        stacked = [np.full(n, np.nan if a is None else a, dtype=float) if not hasattr(a, "__len__") else
                   np.asarray(a) for a in args]
        want = reduction(stacked, axis=0, dtype="float")
        got = getattr(W, "mvl_%s_fast" % fn)(P, n, *args)
        assert isinstance(got, np.ndarray) and got.dtype == np.float64
        assert got.tobytes() == want.tobytes()


@pytest.mark.parametrize("args,exc", [((S([1.0, 2.0]), S([1.0, 2.0, 3.0])), ValueError),
                                      ((S(["1", "x"]), S([1.0, 2.0])), Exception),
                                      ((S([1.0, 2.0]), "x"), ValueError)])
def test_several_argument_twins_refuse_what_the_reduction_refuses(args, exc):
    with pytest.raises(exc):
        W.mvl_sum_fast(P, 2, *args)


def test_int2_twin_gives_integers_or_the_truncated_decimals():
    big = S([1.7, -2.9, 9.3e18])
    got = W.mvl_int2_fast(P, 3, big)
    assert got.dtype == np.float64 and got.tolist() == [1.0, -2.0, 9.3e18]
    got = W.mvl_int2_fast(P, 3, S([1.7, -2.9, -9.223372036854775808e18], index=[4, 5, 6]))
    assert isinstance(got, np.ndarray) and got.dtype == np.int64 and got.tolist() == [1, -2, -(2**63)]
    assert np.isnan(W.mvl_int2_fast(P, 2, S([1.5, NAN]))).tolist() == [False, True]
    assert W.mvl_int2_fast(P, 0, S([], dtype=float)).dtype == np.int64


# Through a formula step: column-wise, and row by row (FACT has no twin, so a
# formula using it is evaluated a row at a time); both give the same values.
@pytest.mark.parametrize("formula,expected", [
    ("POWER(col[n], -1)", [0.5, 0.25]),
    ("LCM(col[p], col[q])", [18446744073709551615, 0]),
    ("ABS(col[p])", [4294967297, 2**63]),
    ("NEGATIVE(col[p])", [-4294967297, 2**63]),
])
def test_formula_steps_give_the_same_values_on_both_paths(formula, expected):
    from moravelcore.steps import Step, StepParam, StepType
    from moravelcore.wrangle import WrangleC

    frame = pd.DataFrame({"n": [2, 4], "p": [2**32 + 1, -(2**63)], "q": [2**32 - 1, 0]})
    for text in (formula, "%s * FACT(1)" % formula):
        step = Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: text})
        got = WrangleC().run_step(frame.copy(), step)["out"].tolist()
        assert [float(v) for v in got] == [float(v) for v in expected], text


@pytest.mark.parametrize("fn,args,expected", [
    ("power", (3,), [8, -64, 27]), ("square", (), [4, 16, 9]), ("abs", (), [2, 4, 3]),
    ("negative", (), [-2, 4, -3]), ("gcd", (4,), [2, 4, 1]),
])
def test_integer_twins_leave_dask_columns_to_dask(fn, args, expected):
    dd = pytest.importorskip("dask.dataframe")
    col = dd.from_pandas(pd.Series([2, -4, 3]), npartitions=2)
    got = getattr(W, "mvl_%s_fast" % fn)("DASK", 3, col, *args)
    assert isinstance(got, dd.Series)  # still lazy: no value was read to check it
    assert got.compute().tolist() == expected


class _TaggedSeries(pd.Series):
    @property
    def _constructor(self):
        return _TaggedSeries


@pytest.mark.parametrize(
    "fn, args, theirs",
    [
        ("mvl_abs_fast", (), np.abs),
        ("mvl_round_fast", (1,), lambda s: np.round(s, 1)),
        ("mvl_power_fast", (2,), lambda s: np.power(s, 2)),
    ],
)
def test_twins_give_what_the_columns_own_operators_give(fn, args, theirs):
    # The result is built from the column's own kind of frame: a subclass,
    # its attrs, index and name come through as pandas' own ufuncs keep them.
    col = _TaggedSeries([-1.25, 2.5, np.nan], index=[5, 4, 9], name="t")
    col.attrs["unit"] = "kg"
    got, want = getattr(W, fn)(P, 3, col, *args), theirs(col)
    assert type(got) is type(want) is _TaggedSeries
    assert got.attrs == want.attrs == {"unit": "kg"}
    pd.testing.assert_series_equal(got, want)
