"""Types of moravelcore.wrangle2; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import datetime as _datetime
import pandas as _pandas
import types as _types
from typing import Any
from typing import TYPE_CHECKING
from typing import TypeAlias
from typing import TypeVar

from moravelcore.base_def import MVLEng as MVLEng

if TYPE_CHECKING:
    import cudf as _cudf  # type: ignore[import-not-found, unused-ignore]
    import dask.dataframe as _dask_dataframe  # type: ignore[import-not-found, unused-ignore]
    import dask_cudf as _dask_cudf  # type: ignore[import-not-found, unused-ignore]
    import pyspark.pandas as _pyspark_pandas  # type: ignore[import-not-found, unused-ignore]

_DaskDataFrame: TypeAlias = "_dask_dataframe.DataFrame"  # type: ignore[name-defined, unused-ignore]
_RapidsDataFrame: TypeAlias = "_cudf.DataFrame"
_RapidsDaskDataFrame: TypeAlias = "_dask_cudf.DataFrame"
_SparkPandasDataFrame: TypeAlias = "_pyspark_pandas.DataFrame[Any]"

_T = TypeVar("_T")
_U = TypeVar("_U")


class WrangleC2:
    arr_fn: list[list[list[Any] | str] | list[list[list[str]] | str]]
    @staticmethod
    def mvl_abs(n: int | float, /) -> int | float:
        """ABS(Number) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the absolute value of a number: the number without its sign.

        Parameters:
            Number (Integer, Decimal, required): The number whose absolute value is wanted.

        See: https://support.microsoft.com/en-us/search?query=ABS%20function
        """
    @staticmethod
    def mvl_abs_fast(engine: str, row_count: int, col: Any) -> Any:
        """ABS(Number) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the absolute value of a number: the number without its sign.

        Parameters:
            Number (Integer, Decimal, required): The number whose absolute value is wanted.

        See: https://support.microsoft.com/en-us/search?query=ABS%20function
        """
    @staticmethod
    def mvl_acos(n: int | float, /) -> float:
        """ACOS(Number) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the arccosine of a number, in radians from 0 to pi. The number must lie between -1 and 1.

        Parameters:
            Number (Integer, Decimal, required): The cosine of the angle, from -1 to 1.

        See: https://support.microsoft.com/en-us/search?query=ACOS%20function
        """
    @staticmethod
    def mvl_acos_fast(engine: str, row_count: int, col: Any) -> Any:
        """ACOS(Number) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the arccosine of a number, in radians from 0 to pi. The number must lie between -1 and 1.

        Parameters:
            Number (Integer, Decimal, required): The cosine of the angle, from -1 to 1.

        See: https://support.microsoft.com/en-us/search?query=ACOS%20function
        """
    @staticmethod
    def mvl_asin(n: int | float, /) -> float:
        """ASIN(Number) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the arcsine of a number, in radians from -pi/2 to pi/2. The number must lie between -1 and 1.

        Parameters:
            Number (Integer, Decimal, required): The sine of the angle, from -1 to 1.

        See: https://support.microsoft.com/en-us/search?query=ASIN%20function
        """
    @staticmethod
    def mvl_asin_fast(engine: str, row_count: int, col: Any) -> Any:
        """ASIN(Number) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the arcsine of a number, in radians from -pi/2 to pi/2. The number must lie between -1 and 1.

        Parameters:
            Number (Integer, Decimal, required): The sine of the angle, from -1 to 1.

        See: https://support.microsoft.com/en-us/search?query=ASIN%20function
        """
    @staticmethod
    def mvl_atan(n: int | float, /) -> float:
        """ATAN(Number) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the arctangent of a number, in radians between -pi/2 and pi/2.

        Parameters:
            Number (Integer, Decimal, required): The tangent of the angle.

        See: https://support.microsoft.com/en-us/search?query=ATAN%20function
        """
    @staticmethod
    def mvl_atan_fast(engine: str, row_count: int, col: Any) -> Any:
        """ATAN(Number) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the arctangent of a number, in radians between -pi/2 and pi/2.

        Parameters:
            Number (Integer, Decimal, required): The tangent of the angle.

        See: https://support.microsoft.com/en-us/search?query=ATAN%20function
        """
    @staticmethod
    def mvl_cos(n: int | float, /) -> float:
        """COS(Number) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the cosine of an angle given in radians.

        Parameters:
            Number (Integer, Decimal, required): The angle in radians.

        See: https://support.microsoft.com/en-us/search?query=COS%20function
        """
    @staticmethod
    def mvl_cos_fast(engine: str, row_count: int, col: Any) -> Any:
        """COS(Number) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the cosine of an angle given in radians.

        Parameters:
            Number (Integer, Decimal, required): The angle in radians.

        See: https://support.microsoft.com/en-us/search?query=COS%20function
        """
    @staticmethod
    def mvl_cot(n: int | float, /) -> float:
        """COT(Number) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the cotangent of an angle given in radians.

        Parameters:
            Number (Integer, Decimal, required): The angle in radians.

        See: https://support.microsoft.com/en-us/search?query=COT%20function
        """
    @staticmethod
    def mvl_cot_fast(engine: str, row_count: int, col: Any) -> Any:
        """COT(Number) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the cotangent of an angle given in radians.

        Parameters:
            Number (Integer, Decimal, required): The angle in radians.

        See: https://support.microsoft.com/en-us/search?query=COT%20function
        """
    @staticmethod
    def mvl_acot(n: int | float, /) -> float:
        """ACOT(Number) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the principal value of the arccotangent of a number, in radians from 0 to pi.

        Parameters:
            Number (Integer, Decimal, required): The cotangent of the angle.

        See: https://support.microsoft.com/en-us/search?query=ACOT%20function
        """
    @staticmethod
    def mvl_acot_fast(engine: str, row_count: int, col: Any) -> Any:
        """ACOT(Number) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the principal value of the arccotangent of a number, in radians from 0 to pi.

        Parameters:
            Number (Integer, Decimal, required): The cotangent of the angle.

        See: https://support.microsoft.com/en-us/search?query=ACOT%20function
        """
    @staticmethod
    def mvl_degrees(n: int | float, /) -> float:
        """DEGREES(Angle) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Converts an angle from radians to degrees.

        Parameters:
            Angle (Integer, Decimal, required): The angle in radians.

        See: https://support.microsoft.com/en-us/search?query=DEGREES%20function
        """
    @staticmethod
    def mvl_degrees_fast(engine: str, row_count: int, col: Any) -> Any:
        """DEGREES(Angle) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Converts an angle from radians to degrees.

        Parameters:
            Angle (Integer, Decimal, required): The angle in radians.

        See: https://support.microsoft.com/en-us/search?query=DEGREES%20function
        """
    @staticmethod
    def mvl_fact(n: int, /) -> float:
        """FACT(Number) -> Integer    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the factorial of a number: 1 * 2 * 3 * ... * number.

        Parameters:
            Number (Integer, required): The non-negative whole number whose factorial is wanted.

        See: https://support.microsoft.com/en-us/search?query=FACT%20function
        """
    @staticmethod
    def mvl_int(n: int | float, /) -> int:
        """INT(Number) -> Integer    [MATH]

        Row-wise form: called once per row with that row's values.

        (Excel Style) Rounds a number down to an integer.

        Parameters:
            Number (Integer, Decimal, required): The number to round down to an integer.

        See: https://support.microsoft.com/en-us/search?query=INT%20function
        """
    @staticmethod
    def mvl_int_fast(engine: str, row_count: int, col: Any) -> Any:
        """INT(Number) -> Integer    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        (Excel Style) Rounds a number down to an integer.

        Parameters:
            Number (Integer, Decimal, required): The number to round down to an integer.

        See: https://support.microsoft.com/en-us/search?query=INT%20function
        """
    @staticmethod
    def mvl_int2(n: int | float | str, /) -> int:
        """INT2(Number) -> Integer    [MATH]

        Row-wise form: called once per row with that row's values.

        (Python Style) Converts a number, or a text holding a number, to an integer by dropping its fraction.

        Parameters:
            Number (Integer, Decimal, Text, required): The number or number text to convert.

        See: https://support.microsoft.com/en-us/search?query=INT%20function
        """
    @staticmethod
    def mvl_int2_fast(engine: str, row_count: int, col: Any) -> Any:
        """INT2(Number) -> Integer    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        (Python Style) Converts a number, or a text holding a number, to an integer by dropping its fraction.

        Parameters:
            Number (Integer, Decimal, Text, required): The number or number text to convert.

        See: https://support.microsoft.com/en-us/search?query=INT%20function
        """
    @staticmethod
    def mvl_log(n: int | float, b: int | float = 10) -> int | float:
        """LOG(Number, [Base]) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the logarithm of a number to the base you give; the base is 10 when left out.

        Parameters:
            Number (Integer, Decimal, required): The positive number whose logarithm is wanted.
            Base (Integer, Decimal, optional): The base of the logarithm. Default is 10.

        See: https://support.microsoft.com/en-us/search?query=LOG%20function
        """
    @staticmethod
    def mvl_log_fast(engine: str, row_count: int, col: Any, b: Any = 10) -> Any:
        """LOG(Number, [Base]) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the logarithm of a number to the base you give; the base is 10 when left out.

        Parameters:
            Number (Integer, Decimal, required): The positive number whose logarithm is wanted.
            Base (Integer, Decimal, optional): The base of the logarithm. Default is 10.

        See: https://support.microsoft.com/en-us/search?query=LOG%20function
        """
    @staticmethod
    def mvl_log2(n: int | float, /) -> int | float:
        """LOG2(Number) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the base-2 logarithm of a number, element by element.

        Parameters:
            Number (Integer, Decimal, required): The positive number whose base-2 logarithm is wanted.

        See: https://numpy.org/doc/stable/reference/generated/numpy.log2.html
        """
    @staticmethod
    def mvl_log2_fast(engine: str, row_count: int, col: Any) -> Any:
        """LOG2(Number) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the base-2 logarithm of a number, element by element.

        Parameters:
            Number (Integer, Decimal, required): The positive number whose base-2 logarithm is wanted.

        See: https://numpy.org/doc/stable/reference/generated/numpy.log2.html
        """
    @staticmethod
    def mvl_log10(n: int | float, /) -> int | float:
        """LOG10(Number) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the base-10 logarithm of a number.

        Parameters:
            Number (Integer, Decimal, required): The positive number whose base-10 logarithm is wanted.

        See: https://support.microsoft.com/en-us/search?query=LOG10%20function
        """
    @staticmethod
    def mvl_log10_fast(engine: str, row_count: int, col: Any) -> Any:
        """LOG10(Number) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the base-10 logarithm of a number.

        Parameters:
            Number (Integer, Decimal, required): The positive number whose base-10 logarithm is wanted.

        See: https://support.microsoft.com/en-us/search?query=LOG10%20function
        """
    @staticmethod
    def mvl_mod(n: int | float, d: int | float) -> int | float:
        """MOD(Number, Diviser) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the remainder after a number is divided by a divisor. The result has the sign of the divisor.

        Parameters:
            Number (Integer, Decimal, required): The number to divide.
            Diviser (Integer, Decimal, required): The number to divide by.

        See: https://support.microsoft.com/en-us/search?query=MOD%20function
        """
    @staticmethod
    def mvl_mod_fast(engine: str, row_count: int, col: Any, d: Any) -> Any:
        """MOD(Number, Diviser) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the remainder after a number is divided by a divisor. The result has the sign of the divisor.

        Parameters:
            Number (Integer, Decimal, required): The number to divide.
            Diviser (Integer, Decimal, required): The number to divide by.

        See: https://support.microsoft.com/en-us/search?query=MOD%20function
        """
    @staticmethod
    def mvl_power(n: int | float, p: int | float) -> int | float:
        """POWER(Number, Power) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns a number raised to a power.

        Parameters:
            Number (Integer, Decimal, required): The base number.
            Power (Integer, Decimal, required): The exponent to raise the base number to.

        See: https://support.microsoft.com/en-us/search?query=POWER%20function
        """
    @staticmethod
    def mvl_power_fast(engine: str, row_count: int, col: Any, p: Any) -> Any:
        """POWER(Number, Power) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns a number raised to a power.

        Parameters:
            Number (Integer, Decimal, required): The base number.
            Power (Integer, Decimal, required): The exponent to raise the base number to.

        See: https://support.microsoft.com/en-us/search?query=POWER%20function
        """
    @staticmethod
    def mvl_radians(n: int | float, /) -> int | float:
        """RADIANS(Angle) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Converts an angle from degrees to radians.

        Parameters:
            Angle (Integer, Decimal, required): The angle in degrees.

        See: https://support.microsoft.com/en-us/search?query=RADIANS%20function
        """
    @staticmethod
    def mvl_radians_fast(engine: str, row_count: int, col: Any) -> Any:
        """RADIANS(Angle) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Converts an angle from degrees to radians.

        Parameters:
            Angle (Integer, Decimal, required): The angle in degrees.

        See: https://support.microsoft.com/en-us/search?query=RADIANS%20function
        """
    @staticmethod
    def mvl_around(n: int | float, /) -> int | float:
        """AROUND(Number) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Evenly rounds a number to the given number of decimals: a value halfway between goes to the even one.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.around.html
        """
    @staticmethod
    def mvl_around_fast(engine: str, row_count: int, col: Any) -> Any:
        """AROUND(Number) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Evenly rounds a number to the given number of decimals: a value halfway between goes to the even one.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.around.html
        """
    @staticmethod
    def mvl_round(n: int | float, d: int) -> int | float:
        """ROUND(Number, Digits) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Rounds a number to a given number of digits.

        Parameters:
            Number (Integer, Decimal, required): The number to round.
            Digits (Integer, required): The number of decimal places; a negative number rounds to the left of the point.

        See: https://support.microsoft.com/en-us/search?query=ROUND%20function
        """
    @staticmethod
    def mvl_round_fast(engine: str, row_count: int, col: Any, d: Any) -> Any:
        """ROUND(Number, Digits) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Rounds a number to a given number of digits.

        Parameters:
            Number (Integer, Decimal, required): The number to round.
            Digits (Integer, required): The number of decimal places; a negative number rounds to the left of the point.

        See: https://support.microsoft.com/en-us/search?query=ROUND%20function
        """
    @staticmethod
    def mvl_sinh(n: float, /) -> float:
        """SINH(Number) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the hyperbolic sine of a number, element by element.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.sinh.html
        """
    @staticmethod
    def mvl_sinh_fast(engine: str, row_count: int, col: Any) -> Any:
        """SINH(Number) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the hyperbolic sine of a number, element by element.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.sinh.html
        """
    @staticmethod
    def mvl_cosh(n: float, /) -> float:
        """COSH(Number) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the hyperbolic cosine of a number, element by element.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.cosh.html
        """
    @staticmethod
    def mvl_cosh_fast(engine: str, row_count: int, col: Any) -> Any:
        """COSH(Number) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the hyperbolic cosine of a number, element by element.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.cosh.html
        """
    @staticmethod
    def mvl_tanh(n: float, /) -> float:
        """TANH(Number) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the hyperbolic tangent of a number, element by element.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.tanh.html
        """
    @staticmethod
    def mvl_tanh_fast(engine: str, row_count: int, col: Any) -> Any:
        """TANH(Number) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the hyperbolic tangent of a number, element by element.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.tanh.html
        """
    @staticmethod
    def mvl_arcsinh(n: float, /) -> float:
        """ARCSINH(Number) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the inverse hyperbolic sine of a number, element by element.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.arcsinh.html
        """
    @staticmethod
    def mvl_arcsinh_fast(engine: str, row_count: int, col: Any) -> Any:
        """ARCSINH(Number) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the inverse hyperbolic sine of a number, element by element.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.arcsinh.html
        """
    @staticmethod
    def mvl_arccosh(n: float, /) -> float:
        """ARCCOSH(Number) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the inverse hyperbolic cosine of a number (1 or more), element by element.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.arccosh.html
        """
    @staticmethod
    def mvl_arccosh_fast(engine: str, row_count: int, col: Any) -> Any:
        """ARCCOSH(Number) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the inverse hyperbolic cosine of a number (1 or more), element by element.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.arccosh.html
        """
    @staticmethod
    def mvl_arctanh(n: float, /) -> float:
        """ARCTANH(Number) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the inverse hyperbolic tangent of a number (between -1 and 1), element by element.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.arctanh.html
        """
    @staticmethod
    def mvl_arctanh_fast(engine: str, row_count: int, col: Any) -> Any:
        """ARCTANH(Number) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the inverse hyperbolic tangent of a number (between -1 and 1), element by element.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.arctanh.html
        """
    @staticmethod
    def mvl_sin(n: float, /) -> float:
        """SIN(Number) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the sine of an angle given in radians.

        Parameters:
            Number (Integer, Decimal, required): The angle in radians.

        See: https://support.microsoft.com/en-us/search?query=SIN%20function
        """
    @staticmethod
    def mvl_sin_fast(engine: str, row_count: int, col: Any) -> Any:
        """SIN(Number) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the sine of an angle given in radians.

        Parameters:
            Number (Integer, Decimal, required): The angle in radians.

        See: https://support.microsoft.com/en-us/search?query=SIN%20function
        """
    @staticmethod
    def mvl_sign(n: int | float, /) -> int:
        """SIGN(Number) -> Integer    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the sign of a number: 1 when it is positive, 0 when it is zero and -1 when it is negative.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://support.microsoft.com/en-us/search?query=SIGN%20function
        """
    @staticmethod
    def mvl_sign_fast(engine: str, row_count: int, col: Any) -> Any:
        """SIGN(Number) -> Integer    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the sign of a number: 1 when it is positive, 0 when it is zero and -1 when it is negative.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://support.microsoft.com/en-us/search?query=SIGN%20function
        """
    @staticmethod
    def mvl_sqrt(n: int | float, /) -> float:
        """SQRT(Number) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the positive square root of a number.

        Parameters:
            Number (Integer, Decimal, required): The non-negative number whose square root is wanted.

        See: https://support.microsoft.com/en-us/search?query=SQRT%20function
        """
    @staticmethod
    def mvl_sqrt_fast(engine: str, row_count: int, col: Any) -> Any:
        """SQRT(Number) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the positive square root of a number.

        Parameters:
            Number (Integer, Decimal, required): The non-negative number whose square root is wanted.

        See: https://support.microsoft.com/en-us/search?query=SQRT%20function
        """
    @staticmethod
    def mvl_tan(n: int | float, /) -> float:
        """TAN(Number) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the tangent of an angle given in radians.

        Parameters:
            Number (Integer, Decimal, required): The angle in radians.

        See: https://support.microsoft.com/en-us/search?query=TAN%20function
        """
    @staticmethod
    def mvl_tan_fast(engine: str, row_count: int, col: Any) -> Any:
        """TAN(Number) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the tangent of an angle given in radians.

        Parameters:
            Number (Integer, Decimal, required): The angle in radians.

        See: https://support.microsoft.com/en-us/search?query=TAN%20function
        """
    @staticmethod
    def mvl_trunc(n: int | float, digits: int = 0) -> int:
        """TRUNC(Number, [Digits]) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Truncates a number to the given number of decimal places by dropping the rest of its fraction.

        Parameters:
            Number (Integer, Decimal, required): The number to truncate.
            Digits (Integer, optional): The number of decimal places to keep. Default is 0.

        See: https://support.microsoft.com/en-us/search?query=TRUNC%20function
        """
    @staticmethod
    def mvl_trunc_fast(engine: str, row_count: int, col: Any, digits: int = 0) -> Any:
        """TRUNC(Number, [Digits]) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Truncates a number to the given number of decimal places by dropping the rest of its fraction.

        Parameters:
            Number (Integer, Decimal, required): The number to truncate.
            Digits (Integer, optional): The number of decimal places to keep. Default is 0.

        See: https://support.microsoft.com/en-us/search?query=TRUNC%20function
        """
    @staticmethod
    def mvl_pi() -> float:
        """PI() -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the number pi, 3.14159265358979, accurate to 15 digits.

        See: https://support.microsoft.com/en-us/search?query=PI%20function
        """
    @staticmethod
    def mvl_pi_fast(engine: str, row_count: int) -> Any:
        """PI() -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the number pi, 3.14159265358979, accurate to 15 digits.

        See: https://support.microsoft.com/en-us/search?query=PI%20function
        """
    @staticmethod
    def mvl_sumsq(*args: int | float) -> int | float:
        """SUMSQ(Number, ...) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the sum of the squares of the arguments.

        Parameters:
            Number (Integer, Decimal, one or more): The numbers whose squares are added.

        See: https://support.microsoft.com/en-us/search?query=SUMSQ%20function
        """
    @staticmethod
    def mvl_product(*args: int | float) -> int | float:
        """PRODUCT(Number, ...) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Multiplies all the numbers given as arguments and returns the product.

        Parameters:
            Number (Integer, Decimal, one or more): The numbers to multiply.

        See: https://support.microsoft.com/en-us/search?query=PRODUCT%20function
        """
    @staticmethod
    def mvl_product_fast(engine: str, row_count: int, *col: Any) -> Any:
        """PRODUCT(Number, ...) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Multiplies all the numbers given as arguments and returns the product.

        Parameters:
            Number (Integer, Decimal, one or more): The numbers to multiply.

        See: https://support.microsoft.com/en-us/search?query=PRODUCT%20function
        """
    @staticmethod
    def mvl_quotient(n: int | float, d: int | float) -> int | float:
        """QUOTIENT(Numerator, Denominator) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the integer part of a division, rounded toward negative infinity; the remainder is dropped.

        Parameters:
            Numerator (Integer, Decimal, required): The dividend.
            Denominator (Integer, Decimal, required): The divisor.

        See: https://support.microsoft.com/en-us/search?query=QUOTIENT%20function
        """
    @staticmethod
    def mvl_quotient_fast(engine: str, row_count: int, col: Any, d: Any) -> Any:
        """QUOTIENT(Numerator, Denominator) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the integer part of a division, rounded toward negative infinity; the remainder is dropped.

        Parameters:
            Numerator (Integer, Decimal, required): The dividend.
            Denominator (Integer, Decimal, required): The divisor.

        See: https://support.microsoft.com/en-us/search?query=QUOTIENT%20function
        """
    @staticmethod
    def mvl_sqrtpi(n: int | float, /) -> int | float:
        """SQRTPI(Number) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the square root of the number multiplied by pi.

        Parameters:
            Number (Integer, Decimal, required): The number by which pi is multiplied.

        See: https://support.microsoft.com/en-us/search?query=SQRTPI%20function
        """
    @staticmethod
    def mvl_sqrtpi_fast(engine: str, row_count: int, col: Any) -> Any:
        """SQRTPI(Number) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the square root of the number multiplied by pi.

        Parameters:
            Number (Integer, Decimal, required): The number by which pi is multiplied.

        See: https://support.microsoft.com/en-us/search?query=SQRTPI%20function
        """
    @staticmethod
    def mvl_ceiling(n: int | float, significance: float) -> float:
        """CEILING(Number, Significance) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        (Excel Style) Rounds a number up, to the decimal places of the significance.

        Parameters:
            Number (Integer, Decimal, required): The number to round.
            Significance (Decimal, required): The multiple to round to. Only >= 0 to <= 1 is supported.

        See: https://support.microsoft.com/en-us/search?query=CEILING%20function
        """
    @staticmethod
    def mvl_ceiling2(n: int | float, /) -> int:
        """CEILING2(Number) -> Integer    [MATH]

        Row-wise form: called once per row with that row's values.

        (Python Style) Rounds a number up to the nearest integer; the faster form of CEILING.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.
        """
    @staticmethod
    def mvl_ceiling2_fast(engine: str, row_count: int, col: Any) -> Any:
        """CEILING2(Number) -> Integer    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        (Python Style) Rounds a number up to the nearest integer; the faster form of CEILING.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.
        """
    @staticmethod
    def mvl_floor(n: int | float, significance: float) -> float:
        """FLOOR(Number, Significance) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        (Excel Style) Rounds a number down, to the decimal places of the significance.

        Parameters:
            Number (Integer, Decimal, required): The number to round.
            Significance (Decimal, required): The multiple to round to. Only >= 0 to <= 1 is supported.

        See: https://support.microsoft.com/en-us/search?query=FLOOR%20function
        """
    @staticmethod
    def mvl_floor2(n: int | float, /) -> float:
        """FLOOR2(Number) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        (Python Style) Rounds a number down to the nearest integer; the faster form of FLOOR.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://support.microsoft.com/en-us/search?query=FLOOR%20function
        """
    @staticmethod
    def mvl_floor2_fast(engine: str, row_count: int, col: Any) -> Any:
        """FLOOR2(Number) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        (Python Style) Rounds a number down to the nearest integer; the faster form of FLOOR.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://support.microsoft.com/en-us/search?query=FLOOR%20function
        """
    @staticmethod
    def mvl_exp(n: int | float, /) -> float:
        """EXP(Number) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns e raised to the power of a number.

        Parameters:
            Number (Integer, Decimal, required): The exponent applied to e.

        See: https://support.microsoft.com/en-us/search?query=EXP%20function
        """
    @staticmethod
    def mvl_exp_fast(engine: str, row_count: int, col: Any) -> Any:
        """EXP(Number) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns e raised to the power of a number.

        Parameters:
            Number (Integer, Decimal, required): The exponent applied to e.

        See: https://support.microsoft.com/en-us/search?query=EXP%20function
        """
    @staticmethod
    def mvl_ln(n: int | float, /) -> float:
        """LN(Number) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the natural logarithm of a number.

        Parameters:
            Number (Integer, Decimal, required): The positive number whose natural logarithm is wanted.

        See: https://support.microsoft.com/en-us/search?query=LN%20function
        """
    @staticmethod
    def mvl_ln_fast(engine: str, row_count: int, col: Any) -> Any:
        """LN(Number) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the natural logarithm of a number.

        Parameters:
            Number (Integer, Decimal, required): The positive number whose natural logarithm is wanted.

        See: https://support.microsoft.com/en-us/search?query=LN%20function
        """
    @staticmethod
    def mvl_multinomial(*args: int | float) -> int | float:
        """MULTINOMIAL(Number, ...) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the ratio of the factorial of the sum of the values to the product of their factorials.

        Parameters:
            Number (Integer, Decimal, one or more): The non-negative whole numbers.

        See: https://support.microsoft.com/en-us/search?query=MULTINOMIAL%20function
        """
    @staticmethod
    def mvl_base(number: int, radix: int, min_length: None = None) -> str:
        """BASE(Number, Radix) -> Text    [MATH]

        Row-wise form: called once per row with that row's values.

        Converts a number into a text in the given radix (base). Min_length parameter is not supported

        Parameters:
            Number (Integer, required): The whole number to convert.
            Radix (Integer, required): Only binary and hex (2 and 16) radix is supported

        See: https://support.microsoft.com/en-us/search?query=BASE%20function
        """
    @staticmethod
    def mvl_decimal(t: str, radix: int) -> int:
        """DECIMAL(Text, Radix) -> Integer    [MATH]

        Row-wise form: called once per row with that row's values.

        Converts a text representation of a number in a given radix into a decimal number.

        Parameters:
            Text (Text, required): The text of the number.
            Radix (Integer, required): The radix of the text, 2 to 36.

        See: https://support.microsoft.com/en-us/search?query=DECIMAL%20function
        """
    @staticmethod
    def mvl_rand() -> float:
        """RAND() -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns an evenly distributed random number from 0 up to, but not including, 1.

        See: https://support.microsoft.com/en-us/search?query=RAND%20function
        """
    @staticmethod
    def mvl_randbetween(bottom: float, top: float) -> float:
        """RANDBETWEEN(Bottom, Top) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns a random integer between the two numbers you give, both included.

        Parameters:
            Bottom (Decimal, required): The smallest value the result may take.
            Top (Decimal, required): The largest value the result may take.

        See: https://support.microsoft.com/en-us/search?query=RANDBETWEEN%20function
        """
    @staticmethod
    def mvl_median(*args: int | float) -> int | float:
        """MEDIAN(Number, ...) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the median of the numbers: the number in the middle of the set.

        Parameters:
            Number (Integer, Decimal, one or more): The numbers whose median is wanted.

        See: https://support.microsoft.com/en-us/search?query=MEDIAN%20function
        """
    @staticmethod
    def mvl_iseven(n: int, /) -> bool:
        """ISEVEN(Number) -> Boolean    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns TRUE when the number is even, FALSE otherwise.

        Parameters:
            Number (Integer, required): The value to test.

        See: https://support.microsoft.com/en-us/search?query=ISEVEN%20function
        """
    @staticmethod
    def mvl_iseven_fast(engine: str, row_count: int, col: Any) -> Any:
        """ISEVEN(Number) -> Boolean    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns TRUE when the number is even, FALSE otherwise.

        Parameters:
            Number (Integer, required): The value to test.

        See: https://support.microsoft.com/en-us/search?query=ISEVEN%20function
        """
    @staticmethod
    def mvl_isodd(n: int, /) -> bool:
        """ISODD(Number) -> Boolean    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns TRUE when the number is odd, FALSE otherwise.

        Parameters:
            Number (Integer, required): The value to test.

        See: https://support.microsoft.com/en-us/search?query=ISODD%20function
        """
    @staticmethod
    def mvl_isodd_fast(engine: str, row_count: int, col: Any) -> Any:
        """ISODD(Number) -> Boolean    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns TRUE when the number is odd, FALSE otherwise.

        Parameters:
            Number (Integer, required): The value to test.

        See: https://support.microsoft.com/en-us/search?query=ISODD%20function
        """
    @staticmethod
    def mvl_value(t: str, /) -> float:
        """VALUE(Text) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Converts a text that represents a number to a number.

        Parameters:
            Text (Text, required): The text to convert.

        See: https://support.microsoft.com/en-us/search?query=VALUE%20function
        """
    @staticmethod
    def mvl_value_fast(engine: str, row_count: int, col: Any) -> Any:
        """VALUE(Text) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Converts a text that represents a number to a number.

        Parameters:
            Text (Text, required): The text to convert.

        See: https://support.microsoft.com/en-us/search?query=VALUE%20function
        """
    @staticmethod
    def mvl_float(t: str, /) -> float:
        """FLOAT(Text) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        (Python Style) Converts a text that represents a number to a decimal number.

        Parameters:
            Text (Text, required): The text to convert.
        """
    @staticmethod
    def mvl_float_fast(engine: str, row_count: int, col: Any) -> Any:
        """FLOAT(Text) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        (Python Style) Converts a text that represents a number to a decimal number.

        Parameters:
            Text (Text, required): The text to convert.
        """
    @staticmethod
    def mvl_isnumber(x: object, /) -> bool:
        """ISNUMBER(Number) -> Boolean    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns TRUE when the value reads as a number, FALSE otherwise.

        Parameters:
            Number (Any, required): The value to test.
        """
    @staticmethod
    def mvl_isnumber_fast(engine: str, row_count: int, col: Any) -> Any:
        """ISNUMBER(Number) -> Boolean    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns TRUE when the value reads as a number, FALSE otherwise.

        Parameters:
            Number (Any, required): The value to test.
        """
    @staticmethod
    def mvl_sum(*args: int | float) -> int | float:
        """SUM(Number, ...) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Adds the values, element by element.

        Parameters:
            Number (Integer, Decimal, one or more): The numbers to add.

        See: https://numpy.org/doc/stable/reference/generated/numpy.sum.html
        """
    @staticmethod
    def mvl_sum_fast(engine: str, row_count: int, *col: Any) -> Any:
        """SUM(Number, ...) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Adds the values, element by element.

        Parameters:
            Number (Integer, Decimal, one or more): The numbers to add.

        See: https://numpy.org/doc/stable/reference/generated/numpy.sum.html
        """
    @staticmethod
    def mvl_nansum(*args: int | float) -> int | float:
        """NANSUM(Number, ...) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Adds the values, counting a missing value (NaN) as zero.

        Parameters:
            Number (Integer, Decimal, one or more): The numbers to add.

        See: https://numpy.org/doc/stable/reference/generated/numpy.nansum.html
        """
    @staticmethod
    def mvl_nansum_fast(engine: str, row_count: int, *col: Any) -> Any:
        """NANSUM(Number, ...) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Adds the values, counting a missing value (NaN) as zero.

        Parameters:
            Number (Integer, Decimal, one or more): The numbers to add.

        See: https://numpy.org/doc/stable/reference/generated/numpy.nansum.html
        """
    @staticmethod
    def mvl_nanprod(*args: int | float) -> int | float:
        """NANPROD(Number, ...) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Multiplies the values, counting a missing value (NaN) as one.

        Parameters:
            Number (Integer, Decimal, one or more): The numbers to multiply.

        See: https://numpy.org/doc/stable/reference/generated/numpy.nanprod.html
        """
    @staticmethod
    def mvl_nanprod_fast(engine: str, row_count: int, *col: Any) -> Any:
        """NANPROD(Number, ...) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Multiplies the values, counting a missing value (NaN) as one.

        Parameters:
            Number (Integer, Decimal, one or more): The numbers to multiply.

        See: https://numpy.org/doc/stable/reference/generated/numpy.nanprod.html
        """
    @staticmethod
    def mvl_cbrt(n: int | float, /) -> int | float:
        """CBRT(Number) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the cube root of a number, element by element.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.cbrt.html
        """
    @staticmethod
    def mvl_cbrt_fast(engine: str, row_count: int, col: Any) -> Any:
        """CBRT(Number) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the cube root of a number, element by element.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.cbrt.html
        """
    @staticmethod
    def mvl_square(n: int | float, /) -> int | float:
        """SQUARE(Number) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the square of a number, element by element.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.square.html
        """
    @staticmethod
    def mvl_square_fast(engine: str, row_count: int, col: Any) -> Any:
        """SQUARE(Number) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the square of a number, element by element.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.square.html
        """
    @staticmethod
    def mvl_negative(n: int | float, /) -> int | float:
        """NEGATIVE(Number) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the numerical negative of a number, element by element.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.negative.html
        """
    @staticmethod
    def mvl_negative_fast(engine: str, row_count: int, col: Any) -> Any:
        """NEGATIVE(Number) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the numerical negative of a number, element by element.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.negative.html
        """
    @staticmethod
    def mvl_n(x: object, /) -> int | float | None:
        """N(Value) -> Any    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns a value converted to a number: TRUE gives 1, FALSE 0, a number or number text its value, and a date and time of the form yyyy-mm-dd hh:mm:ss its day number; anything else gives an empty value.

        Parameters:
            Value (Any, required): The value to convert.

        See: https://support.microsoft.com/en-us/search?query=N%20function
        """
    @staticmethod
    def mvl_replace_empty_num(n: int | float | None, r: int | float) -> int | float:
        """REPLACE_EMPTY_NUM(Number, Replace With) -> Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Replaces an empty number with the number you give; other values are kept. Not meant for text.

        Parameters:
            Number (Integer, Decimal, required): The number that may be empty.
            Replace With (Integer, Decimal, required): The number to use in place of an empty one.
        """
    @staticmethod
    def mvl_replace_empty_num_fast(engine: str, row_count: int, col: Any, r: Any) -> Any:
        """REPLACE_EMPTY_NUM(Number, Replace With) -> Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Replaces an empty number with the number you give; other values are kept. Not meant for text.

        Parameters:
            Number (Integer, Decimal, required): The number that may be empty.
            Replace With (Integer, Decimal, required): The number to use in place of an empty one.
        """
    @staticmethod
    def mvl_fix(n: int | float, /) -> int | float:
        """FIX(Number) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Rounds a number toward zero to an integer, element by element; the results are decimals.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.fix.html
        """
    @staticmethod
    def mvl_fix_fast(engine: str, row_count: int, col: Any) -> Any:
        """FIX(Number) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Rounds a number toward zero to an integer, element by element; the results are decimals.

        Parameters:
            Number (Integer, Decimal, required): The number to work on.

        See: https://numpy.org/doc/stable/reference/generated/numpy.fix.html
        """
    @staticmethod
    def mvl_subtract(n1: int | float, n2: int | float) -> int | float:
        """SUBTRACT(Number1, Number2) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Subtracts the second number from the first, element by element. The operator - does the same.

        Parameters:
            Number1 (Integer, Decimal, required): The number to subtract from.
            Number2 (Integer, Decimal, required): The number to subtract.

        See: https://numpy.org/doc/stable/reference/generated/numpy.subtract.html
        """
    @staticmethod
    def mvl_subtract_fast(engine: str, row_count: int, col1: Any, col2: Any) -> Any:
        """SUBTRACT(Number1, Number2) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Subtracts the second number from the first, element by element. The operator - does the same.

        Parameters:
            Number1 (Integer, Decimal, required): The number to subtract from.
            Number2 (Integer, Decimal, required): The number to subtract.

        See: https://numpy.org/doc/stable/reference/generated/numpy.subtract.html
        """
    @staticmethod
    def mvl_multiply(n1: int | float, n2: int | float) -> int | float:
        """MULTIPLY(Number1, Number2) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Multiplies two numbers, element by element. The operator * does the same.

        Parameters:
            Number1 (Integer, Decimal, required): The first factor.
            Number2 (Integer, Decimal, required): The second factor.

        See: https://numpy.org/doc/stable/reference/generated/numpy.multiply.html
        """
    @staticmethod
    def mvl_multiply_fast(engine: str, row_count: int, col1: Any, col2: Any) -> Any:
        """MULTIPLY(Number1, Number2) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Multiplies two numbers, element by element. The operator * does the same.

        Parameters:
            Number1 (Integer, Decimal, required): The first factor.
            Number2 (Integer, Decimal, required): The second factor.

        See: https://numpy.org/doc/stable/reference/generated/numpy.multiply.html
        """
    @staticmethod
    def mvl_divide(n1: int | float, n2: int | float) -> int | float:
        """DIVIDE(Number1, Number2) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Divides the first number by the second, element by element. The operator / does the same.

        Parameters:
            Number1 (Integer, Decimal, required): The dividend.
            Number2 (Integer, Decimal, required): The divisor.

        See: https://numpy.org/doc/stable/reference/generated/numpy.divide.html
        """
    @staticmethod
    def mvl_divide_fast(engine: str, row_count: int, col1: Any, col2: Any) -> Any:
        """DIVIDE(Number1, Number2) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Divides the first number by the second, element by element. The operator / does the same.

        Parameters:
            Number1 (Integer, Decimal, required): The dividend.
            Number2 (Integer, Decimal, required): The divisor.

        See: https://numpy.org/doc/stable/reference/generated/numpy.divide.html
        """
    @staticmethod
    def mvl_gcd(n1: int, n2: int) -> int:
        """GCD(Number1, Number2) -> Integer    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the greatest common divisor of the absolute values of two integers.

        Parameters:
            Number1 (Integer, required): The first integer.
            Number2 (Integer, required): The second integer.

        See: https://numpy.org/doc/stable/reference/generated/numpy.gcd.html
        """
    @staticmethod
    def mvl_gcd_fast(engine: str, row_count: int, col1: Any, col2: Any) -> Any:
        """GCD(Number1, Number2) -> Integer    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the greatest common divisor of the absolute values of two integers.

        Parameters:
            Number1 (Integer, required): The first integer.
            Number2 (Integer, required): The second integer.

        See: https://numpy.org/doc/stable/reference/generated/numpy.gcd.html
        """
    @staticmethod
    def mvl_lcm(n1: int, n2: int) -> int:
        """LCM(Number1, Number2) -> Integer    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the lowest common multiple of the absolute values of two integers.

        Parameters:
            Number1 (Integer, required): The first integer.
            Number2 (Integer, required): The second integer.

        See: https://numpy.org/doc/stable/reference/generated/numpy.lcm.html
        """
    @staticmethod
    def mvl_lcm_fast(engine: str, row_count: int, col1: Any, col2: Any) -> Any:
        """LCM(Number1, Number2) -> Integer    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the lowest common multiple of the absolute values of two integers.

        Parameters:
            Number1 (Integer, required): The first integer.
            Number2 (Integer, required): The second integer.

        See: https://numpy.org/doc/stable/reference/generated/numpy.lcm.html
        """
    @staticmethod
    def mvl_add(n1: int | float, n2: int | float) -> int | float:
        """ADD(Number1, Number2) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Adds two numbers, element by element. The operator + does the same.

        Parameters:
            Number1 (Integer, required): The first number.
            Number2 (Integer, required): The second number.

        See: https://numpy.org/doc/stable/reference/generated/numpy.add.html
        """
    @staticmethod
    def mvl_add_fast(engine: str, row_count: int, col1: Any, col2: Any) -> Any:
        """ADD(Number1, Number2) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Adds two numbers, element by element. The operator + does the same.

        Parameters:
            Number1 (Integer, required): The first number.
            Number2 (Integer, required): The second number.

        See: https://numpy.org/doc/stable/reference/generated/numpy.add.html
        """
    @staticmethod
    def mvl_remainder(n1: int | float, n2: int | float) -> int | float:
        """REMAINDER(Number1, Number2) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the remainder of the division of the first number by the second, element by element, with the sign of the divisor; 0 for an integer division by 0. The operator % does the same.

        Parameters:
            Number1 (Integer, required): The dividend.
            Number2 (Integer, required): The divisor.

        See: https://numpy.org/doc/stable/reference/generated/numpy.remainder.html
        """
    @staticmethod
    def mvl_remainder_fast(engine: str, row_count: int, col1: Any, col2: Any) -> Any:
        """REMAINDER(Number1, Number2) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the remainder of the division of the first number by the second, element by element, with the sign of the divisor; 0 for an integer division by 0. The operator % does the same.

        Parameters:
            Number1 (Integer, required): The dividend.
            Number2 (Integer, required): The divisor.

        See: https://numpy.org/doc/stable/reference/generated/numpy.remainder.html
        """
    @staticmethod
    def mvl_hypot(n1: int | float, n2: int | float) -> int | float:
        """HYPOT(Number1, Number2) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the hypotenuse of a right triangle from its two other sides, element by element.

        Parameters:
            Number1 (Integer, required): The first side.
            Number2 (Integer, required): The second side.

        See: https://numpy.org/doc/stable/reference/generated/numpy.hypot.html
        """
    @staticmethod
    def mvl_hypot_fast(engine: str, row_count: int, col1: Any, col2: Any) -> Any:
        """HYPOT(Number1, Number2) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the hypotenuse of a right triangle from its two other sides, element by element.

        Parameters:
            Number1 (Integer, required): The first side.
            Number2 (Integer, required): The second side.

        See: https://numpy.org/doc/stable/reference/generated/numpy.hypot.html
        """
    @staticmethod
    def mvl_heaviside(n1: int | float, n2: int | float) -> int | float:
        """HEAVISIDE(Number1, Number2) -> Integer, Decimal    [MATH]

        Row-wise form: called once per row with that row's values.

        Computes the Heaviside step function: 0 where the first number is below zero, the second number where it is zero, and 1 where it is above zero.

        Parameters:
            Number1 (Integer, required): The input value.
            Number2 (Integer, required): The value of the function where the input is zero.

        See: https://numpy.org/doc/stable/reference/generated/numpy.heaviside.html
        """
    @staticmethod
    def mvl_heaviside_fast(engine: str, row_count: int, col1: Any, col2: Any) -> Any:
        """HEAVISIDE(Number1, Number2) -> Integer, Decimal    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Computes the Heaviside step function: 0 where the first number is below zero, the second number where it is zero, and 1 where it is above zero.

        Parameters:
            Number1 (Integer, required): The input value.
            Number2 (Integer, required): The value of the function where the input is zero.

        See: https://numpy.org/doc/stable/reference/generated/numpy.heaviside.html
        """
    @staticmethod
    def mvl_create_indices() -> int:
        """CREATE_INDICES() -> GRID    [MATH]

        Row-wise form: called once per row with that row's values.

        Returns the indices of a grid: the row positions 0, 1, 2, ... of the data.

        See: https://numpy.org/doc/stable/reference/generated/numpy.indices.html
        """
    @staticmethod
    def mvl_create_indices_fast(engine: str, row_count: int) -> Any:
        """CREATE_INDICES() -> GRID    [MATH]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the indices of a grid: the row positions 0, 1, 2, ... of the data.

        See: https://numpy.org/doc/stable/reference/generated/numpy.indices.html
        """
    @staticmethod
    def mvl_left(t: str, chars: int = 1) -> str:
        """LEFT(Text, [Num Chars]) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Returns the first character or characters of a text, by the number of characters you give.

        Parameters:
            Text (Text, required): The text holding the characters to extract.
            Num Chars (Integer, optional): How many characters to extract. Default is 1.

        See: https://support.microsoft.com/en-us/search?query=LEFT%20function
        """
    @staticmethod
    def mvl_left_fast(engine: str, row_count: int, col: Any, chars: int = 1) -> Any:
        """LEFT(Text, [Num Chars]) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the first character or characters of a text, by the number of characters you give.

        Parameters:
            Text (Text, required): The text holding the characters to extract.
            Num Chars (Integer, optional): How many characters to extract. Default is 1.

        See: https://support.microsoft.com/en-us/search?query=LEFT%20function
        """
    @staticmethod
    def mvl_right(t: str, chars: int = 1) -> str:
        """RIGHT(Text, [Num_chars]) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Returns the last character or characters of a text, by the number of characters you give.

        Parameters:
            Text (Text, required): The text holding the characters to extract.
            Num_chars (Integer, optional): How many characters to extract. Default is 1.

        See: https://support.microsoft.com/en-us/search?query=RIGHT%20function
        """
    @staticmethod
    def mvl_mid(s: str, start: int, how_many: int) -> str:
        """MID(Text, Start, How Many) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Returns a given number of characters from a text, starting at the position you give.

        Parameters:
            Text (Text, required): The text holding the characters to extract.
            Start (Integer, required): The position of the first character to extract.
            How Many (Integer, required): How many characters to extract.

        See: https://support.microsoft.com/en-us/search?query=MID%20function
        """
    @staticmethod
    def mvl_mid_fast(engine: str, row_count: int, s: Any, start: int, how_many: int) -> Any:
        """MID(Text, Start, How Many) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns a given number of characters from a text, starting at the position you give.

        Parameters:
            Text (Text, required): The text holding the characters to extract.
            Start (Integer, required): The position of the first character to extract.
            How Many (Integer, required): How many characters to extract.

        See: https://support.microsoft.com/en-us/search?query=MID%20function
        """
    @staticmethod
    def mvl_len(t: str, /) -> int:
        """LEN(Text) -> Integer    [TEXT]

        Row-wise form: called once per row with that row's values.

        Returns the number of characters in a text.

        Parameters:
            Text (Text, required): The text whose length is wanted.

        See: https://support.microsoft.com/en-us/search?query=LEN%20function
        """
    @staticmethod
    def mvl_len_fast(engine: str, row_count: int, col: Any) -> Any:
        """LEN(Text) -> Integer    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the number of characters in a text.

        Parameters:
            Text (Text, required): The text whose length is wanted.

        See: https://support.microsoft.com/en-us/search?query=LEN%20function
        """
    @staticmethod
    def mvl_trim(t: str, /) -> str:
        """TRIM(Text) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Removes all spaces from a text except single spaces between words.

        Parameters:
            Text (Text, required): The text to work on.

        See: https://support.microsoft.com/en-us/search?query=TRIM%20function
        """
    @staticmethod
    def mvl_trim_fast(engine: str, row_count: int, col: Any) -> Any:
        """TRIM(Text) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Removes all spaces from a text except single spaces between words.

        Parameters:
            Text (Text, required): The text to work on.

        See: https://support.microsoft.com/en-us/search?query=TRIM%20function
        """
    @staticmethod
    def mvl_clean(t: str, /) -> str:
        """CLEAN(Text) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Removes all non-printable characters from a text.

        Parameters:
            Text (Text, required): The text to work on.

        See: https://support.microsoft.com/en-us/search?query=CLEAN%20function
        """
    @staticmethod
    def mvl_proper(t: str, /) -> str:
        """PROPER(Text) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Capitalises the first letter of a text and every letter that follows a character other than a letter; all other letters become lower case.

        Parameters:
            Text (Text, required): The text to work on.

        See: https://support.microsoft.com/en-us/search?query=PROPER%20function
        """
    @staticmethod
    def mvl_proper_fast(engine: str, row_count: int, col: Any) -> Any:
        """PROPER(Text) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Capitalises the first letter of a text and every letter that follows a character other than a letter; all other letters become lower case.

        Parameters:
            Text (Text, required): The text to work on.

        See: https://support.microsoft.com/en-us/search?query=PROPER%20function
        """
    @staticmethod
    def mvl_title(t: str, /) -> str:
        """TITLE(Text) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Returns the text with the first character of each word in upper case and the rest in lower case.

        Parameters:
            Text (Text, required): The text to work on.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.title.html
        """
    @staticmethod
    def mvl_title_fast(engine: str, row_count: int, col: Any) -> Any:
        """TITLE(Text) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the text with the first character of each word in upper case and the rest in lower case.

        Parameters:
            Text (Text, required): The text to work on.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.title.html
        """
    @staticmethod
    def mvl_casefold(t: str, /) -> str:
        """CASEFOLD(Text) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Returns a caseless form of the text, for comparisons that ignore case.

        Parameters:
            Text (Text, required): The text to work on.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.casefold.html
        """
    @staticmethod
    def mvl_casefold_fast(engine: str, row_count: int, col: Any) -> Any:
        """CASEFOLD(Text) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns a caseless form of the text, for comparisons that ignore case.

        Parameters:
            Text (Text, required): The text to work on.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.casefold.html
        """
    @staticmethod
    def mvl_swapcase(t: str, /) -> str:
        """SWAPCASE(Text) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Turns upper-case letters into lower case and lower-case letters into upper case.

        Parameters:
            Text (Text, required): The text to work on.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.swapcase.html
        """
    @staticmethod
    def mvl_swapcase_fast(engine: str, row_count: int, col: Any) -> Any:
        """SWAPCASE(Text) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Turns upper-case letters into lower case and lower-case letters into upper case.

        Parameters:
            Text (Text, required): The text to work on.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.swapcase.html
        """
    @staticmethod
    def mvl_isalnum(t: str, /) -> bool:
        """ISALNUM(Text) -> Boolean    [TEXT]

        Row-wise form: called once per row with that row's values.

        Tests whether every character of the text is a letter or a digit.

        Parameters:
            Text (Text, required): The text to test.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.isalnum.html
        """
    @staticmethod
    def mvl_isalnum_fast(engine: str, row_count: int, col: Any) -> Any:
        """ISALNUM(Text) -> Boolean    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Tests whether every character of the text is a letter or a digit.

        Parameters:
            Text (Text, required): The text to test.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.isalnum.html
        """
    @staticmethod
    def mvl_isalpha(t: str, /) -> bool:
        """ISALPHA(Text) -> Boolean    [TEXT]

        Row-wise form: called once per row with that row's values.

        Tests whether every character of the text is a letter.

        Parameters:
            Text (Text, required): The text to test.

        Example: It checks that the argument holds letters only.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.isalpha.html
        """
    @staticmethod
    def mvl_isalpha_fast(engine: str, row_count: int, col: Any) -> Any:
        """ISALPHA(Text) -> Boolean    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Tests whether every character of the text is a letter.

        Parameters:
            Text (Text, required): The text to test.

        Example: It checks that the argument holds letters only.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.isalpha.html
        """
    @staticmethod
    def mvl_isdigit(t: str, /) -> bool:
        """ISDIGIT(Text) -> Boolean    [TEXT]

        Row-wise form: called once per row with that row's values.

        Tests whether every character of the text is a digit.

        Parameters:
            Text (Text, required): The text to test.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.isdigit.html
        """
    @staticmethod
    def mvl_isdigit_fast(engine: str, row_count: int, col: Any) -> Any:
        """ISDIGIT(Text) -> Boolean    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Tests whether every character of the text is a digit.

        Parameters:
            Text (Text, required): The text to test.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.isdigit.html
        """
    @staticmethod
    def mvl_isspace(t: str, /) -> bool:
        """ISSPACE(Text) -> Boolean    [TEXT]

        Row-wise form: called once per row with that row's values.

        Tests whether every character of the text is white space.

        Parameters:
            Text (Text, required): The text to test.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.isspace.html
        """
    @staticmethod
    def mvl_isspace_fast(engine: str, row_count: int, col: Any) -> Any:
        """ISSPACE(Text) -> Boolean    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Tests whether every character of the text is white space.

        Parameters:
            Text (Text, required): The text to test.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.isspace.html
        """
    @staticmethod
    def mvl_islower(t: str, /) -> bool:
        """ISLOWER(Text) -> Boolean    [TEXT]

        Row-wise form: called once per row with that row's values.

        Tests whether all letters of the text are lower case.

        Parameters:
            Text (Text, required): The text to test.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.islower.html
        """
    @staticmethod
    def mvl_islower_fast(engine: str, row_count: int, col: Any) -> Any:
        """ISLOWER(Text) -> Boolean    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Tests whether all letters of the text are lower case.

        Parameters:
            Text (Text, required): The text to test.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.islower.html
        """
    @staticmethod
    def mvl_isupper(t: str, /) -> bool:
        """ISUPPER(Text) -> Boolean    [TEXT]

        Row-wise form: called once per row with that row's values.

        Tests whether all letters of the text are upper case.

        Parameters:
            Text (Text, required): The text to test.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.isupper.html
        """
    @staticmethod
    def mvl_isupper_fast(engine: str, row_count: int, col: Any) -> Any:
        """ISUPPER(Text) -> Boolean    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Tests whether all letters of the text are upper case.

        Parameters:
            Text (Text, required): The text to test.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.isupper.html
        """
    @staticmethod
    def mvl_istitle(t: str, /) -> bool:
        """ISTITLE(Text) -> Boolean    [TEXT]

        Row-wise form: called once per row with that row's values.

        Tests whether the text is title-cased: each word starts with an upper-case letter.

        Parameters:
            Text (Text, required): The text to test.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.istitle.html
        """
    @staticmethod
    def mvl_istitle_fast(engine: str, row_count: int, col: Any) -> Any:
        """ISTITLE(Text) -> Boolean    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Tests whether the text is title-cased: each word starts with an upper-case letter.

        Parameters:
            Text (Text, required): The text to test.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.istitle.html
        """
    @staticmethod
    def mvl_isnumeric(t: str, /) -> bool:
        """ISNUMERIC(Text) -> Boolean    [TEXT]

        Row-wise form: called once per row with that row's values.

        Tests whether every character of the text is numeric.

        Parameters:
            Text (Text, required): The text to test.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.isnumeric.html
        """
    @staticmethod
    def mvl_isnumeric_fast(engine: str, row_count: int, col: Any) -> Any:
        """ISNUMERIC(Text) -> Boolean    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Tests whether every character of the text is numeric.

        Parameters:
            Text (Text, required): The text to test.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.isnumeric.html
        """
    @staticmethod
    def mvl_isdecimal(t: str, /) -> bool:
        """ISDECIMAL(Text) -> Boolean    [TEXT]

        Row-wise form: called once per row with that row's values.

        Tests whether every character of the text is a decimal digit.

        Parameters:
            Text (Text, required): The text to test.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.isdecimal.html
        """
    @staticmethod
    def mvl_isdecimal_fast(engine: str, row_count: int, col: Any) -> Any:
        """ISDECIMAL(Text) -> Boolean    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Tests whether every character of the text is a decimal digit.

        Parameters:
            Text (Text, required): The text to test.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.isdecimal.html
        """
    @staticmethod
    def mvl_find(to_find: str, within: str, start_num: int = 1) -> int:
        """FIND(To Find, Within, [Start Num]) -> Integer    [TEXT]

        Row-wise form: called once per row with that row's values.

        (Excel Style) Returns the position at which one text starts within another, counting from 1; the search is case-sensitive. See also SEARCH.

        Parameters:
            To Find (Text, required): The text to look for. (Cannot be a column)
            Within (Text, required): The text to search in.
            Start Num (Integer, optional): The first character in within is character number 1, and not 0. Default is 1

        See: https://support.microsoft.com/en-us/search?query=FIND%20function
        """
    @staticmethod
    def mvl_find_fast(engine: str, row_count: int, to_find: Any, within: Any, start_num: Any = 1) -> Any:
        """FIND(To Find, Within, [Start Num]) -> Integer    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        (Excel Style) Returns the position at which one text starts within another, counting from 1; the search is case-sensitive. See also SEARCH.

        Parameters:
            To Find (Text, required): The text to look for. (Cannot be a column)
            Within (Text, required): The text to search in.
            Start Num (Integer, optional): The first character in within is character number 1, and not 0. Default is 1

        See: https://support.microsoft.com/en-us/search?query=FIND%20function
        """
    @staticmethod
    def mvl_find2(find: str, within: str, start_pos: int = 0, end_pos: int | None = None) -> int:
        """FIND2(Find, Within, [Start Pos], [End Pos]) -> Integer    [TEXT]

        Row-wise form: called once per row with that row's values.

        (Python Style) Returns the position at which one text starts within another, counting from 0; the search is case-sensitive. See also SEARCH2.

        Parameters:
            Find (Text, required): The text to look for. (Cannot be a column)
            Within (Text, required): The text to search in.
            Start Pos (Integer, optional): The first character in within is character 0. Default is 0
            End Pos (Integer, optional): The position at which the search stops. Default is the end of within
        """
    @staticmethod
    def mvl_find2_fast(engine: str, row_count: int, find: Any, within: Any, start_pos: Any = 0, end_pos: Any = None) -> Any:
        """FIND2(Find, Within, [Start Pos], [End Pos]) -> Integer    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        (Python Style) Returns the position at which one text starts within another, counting from 0; the search is case-sensitive. See also SEARCH2.

        Parameters:
            Find (Text, required): The text to look for. (Cannot be a column)
            Within (Text, required): The text to search in.
            Start Pos (Integer, optional): The first character in within is character 0. Default is 0
            End Pos (Integer, optional): The position at which the search stops. Default is the end of within
        """
    @staticmethod
    def mvl_search(to_find: str, within: str, start_num: int = 1) -> int:
        """SEARCH(To Find, Within, [Start Num]) -> Integer    [TEXT]

        Row-wise form: called once per row with that row's values.

        (Excel Style) Returns the position at which one text starts within another, counting from 1; unlike FIND the search ignores case.

        Parameters:
            To Find (Text, required): The text to look for. (Cannot be a column)
            Within (Text, required): The text to search in.
            Start Num (Integer, optional): The first character in within is character number 1, and not 0. Default is 1

        See: https://support.microsoft.com/en-us/search?query=SEARCH%20function
        """
    @staticmethod
    def mvl_search_fast(engine: str, row_count: int, to_find: Any, within: Any, start_num: Any = 1) -> Any:
        """SEARCH(To Find, Within, [Start Num]) -> Integer    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        (Excel Style) Returns the position at which one text starts within another, counting from 1; unlike FIND the search ignores case.

        Parameters:
            To Find (Text, required): The text to look for. (Cannot be a column)
            Within (Text, required): The text to search in.
            Start Num (Integer, optional): The first character in within is character number 1, and not 0. Default is 1

        See: https://support.microsoft.com/en-us/search?query=SEARCH%20function
        """
    @staticmethod
    def mvl_search2(find: str, within: str, start_pos: int = 0, end_pos: int | None = None) -> int:
        """SEARCH2(Find, Within, [Start Pos], [End Pos]) -> Integer    [TEXT]

        Row-wise form: called once per row with that row's values.

        (Python Style) Returns the position at which one text starts within another, counting from 0; unlike FIND2 the search ignores case.

        Parameters:
            Find (Text, required): The text to look for. (Cannot be a column)
            Within (Text, required): The text to search in.
            Start Pos (Integer, optional): The first character in within is character 0. Default is 0
            End Pos (Integer, optional): The position at which the search stops. Default is the end of within
        """
    @staticmethod
    def mvl_search2_fast(engine: str, row_count: int, find: Any, within: Any, start_pos: Any = 0, end_pos: Any = None) -> Any:
        """SEARCH2(Find, Within, [Start Pos], [End Pos]) -> Integer    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        (Python Style) Returns the position at which one text starts within another, counting from 0; unlike FIND2 the search ignores case.

        Parameters:
            Find (Text, required): The text to look for. (Cannot be a column)
            Within (Text, required): The text to search in.
            Start Pos (Integer, optional): The first character in within is character 0. Default is 0
            End Pos (Integer, optional): The position at which the search stops. Default is the end of within
        """
    @staticmethod
    def mvl_exact(t1: str, t2: str) -> bool:
        """EXACT(Text 1, Text 2) -> Boolean    [TEXT]

        Row-wise form: called once per row with that row's values.

        Compares two texts and returns TRUE when they are exactly the same, case included.

        Parameters:
            Text 1 (Text, required): The first text.
            Text 2 (Text, required): The second text.

        See: https://support.microsoft.com/en-us/search?query=EXACT%20function
        """
    @staticmethod
    def mvl_exact_fast(engine: str, row_count: int, t1: Any, t2: Any) -> Any:
        """EXACT(Text 1, Text 2) -> Boolean    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Compares two texts and returns TRUE when they are exactly the same, case included.

        Parameters:
            Text 1 (Text, required): The first text.
            Text 2 (Text, required): The second text.

        See: https://support.microsoft.com/en-us/search?query=EXACT%20function
        """
    @staticmethod
    def mvl_t(t: object, /) -> str:
        """T(Text) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Returns the value when it is a text, and an empty text for numbers, booleans and other values.

        Parameters:
            Text (Text, required): The value to test.

        See: https://support.microsoft.com/en-us/search?query=T%20function
        """
    @staticmethod
    def mvl_upper(t: str, /) -> str:
        """UPPER(Text) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Converts a text to upper case.

        Parameters:
            Text (Text, required): The text to work on.

        See: https://support.microsoft.com/en-us/search?query=UPPER%20function
        """
    @staticmethod
    def mvl_upper_fast(engine: str, row_count: int, col: Any) -> Any:
        """UPPER(Text) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Converts a text to upper case.

        Parameters:
            Text (Text, required): The text to work on.

        See: https://support.microsoft.com/en-us/search?query=UPPER%20function
        """
    @staticmethod
    def mvl_lower(n: str, /) -> str:
        """LOWER(Text) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Converts a text to lower case.

        Parameters:
            Text (Text, required): The text to work on.

        See: https://support.microsoft.com/en-us/search?query=LOWER%20function
        """
    @staticmethod
    def mvl_lower_fast(engine: str, row_count: int, col: Any) -> Any:
        """LOWER(Text) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Converts a text to lower case.

        Parameters:
            Text (Text, required): The text to work on.

        See: https://support.microsoft.com/en-us/search?query=LOWER%20function
        """
    @staticmethod
    def mvl_rept(t: str, n: int) -> str:
        """REPT(Text, Number) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Repeats a text the given number of times.

        Parameters:
            Text (Text, required): The text to repeat.
            Number (Integer, required): How many times to repeat the text.

        See: https://support.microsoft.com/en-us/search?query=REPT%20function
        """
    @staticmethod
    def mvl_rept_fast(engine: str, row_count: int, t: Any, n: int) -> Any:
        """REPT(Text, Number) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Repeats a text the given number of times.

        Parameters:
            Text (Text, required): The text to repeat.
            Number (Integer, required): How many times to repeat the text.

        See: https://support.microsoft.com/en-us/search?query=REPT%20function
        """
    @staticmethod
    def mvl_textjoin(delimiter: str, ignore_empty: bool, *args: str) -> str:
        """TEXTJOIN(Delimiter, Ignore Empty, Text, ...) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        (Excel Style) Joins the texts with a delimiter between them; an empty delimiter concatenates the texts. When Ignore Empty is TRUE, empty texts are left out.

        Parameters:
            Delimiter (Text, required): The text placed between the joined texts.
            Ignore Empty (Boolean, required): TRUE to leave empty texts out.
            Text (Text, one or more): The texts to join.

        See: https://support.microsoft.com/en-us/search?query=TEXTJOIN%20function
        """
    @staticmethod
    def mvl_textjoin2(*args: object) -> str:
        """TEXTJOIN2(Text, ...) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        (Python Style) Joins the texts into one text.

        Parameters:
            Text (Text, one or more): The texts to join.
        """
    @staticmethod
    def mvl_textjoin2_fast(engine: str, row_count: int, *args: Any) -> Any:
        """TEXTJOIN2(Text, ...) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        (Python Style) Joins the texts into one text.

        Parameters:
            Text (Text, one or more): The texts to join.
        """
    @staticmethod
    def mvl_textconcat(*args: object) -> str:
        """TEXTCONCAT(Text, ...) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Joins the texts into one text.

        Parameters:
            Text (Text, one or more): The texts to join.
        """
    @staticmethod
    def mvl_textconcat_fast(engine: str, row_count: int, *args: Any) -> Any:
        """TEXTCONCAT(Text, ...) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Joins the texts into one text.

        Parameters:
            Text (Text, one or more): The texts to join.
        """
    @staticmethod
    def mvl_replace(t: str, start_num: int, num_chars: int, new_text: str) -> str:
        """REPLACE(Text, Start Num, Num Chars, New Text) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        (Excel Style) Replaces part of a text, given by a start position and a number of characters, with a new text; it replaces by position, not by content. See also REPLACE2.

        Parameters:
            Text (Text, required): The text in which characters are replaced.
            Start Num (Integer, required): The position of the first character to replace, counting from 1.
            Num Chars (Integer, required): How many characters to replace.
            New Text (Text, required): The text put in their place.

        See: https://support.microsoft.com/en-us/search?query=REPLACE%20function
        """
    @staticmethod
    def mvl_replace2(t: str, old: str, new: str, max_count: int | None = None) -> str:
        """REPLACE2(Text, Old Text, New Text) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        (Python Style) Replaces every occurrence of one text by another.

        Parameters:
            Text (Text, required): The text to work on.
            Old Text (Text, required): The text to replace. (Cannot be a column)
            New Text (Text, required): The text put in its place. (Cannot be a column)
        """
    @staticmethod
    def mvl_replace2_fast(engine: str, row_count: int, col: Any, old: str, new: str, max_count: Any = None) -> Any:
        """REPLACE2(Text, Old Text, New Text) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        (Python Style) Replaces every occurrence of one text by another.

        Parameters:
            Text (Text, required): The text to work on.
            Old Text (Text, required): The text to replace. (Cannot be a column)
            New Text (Text, required): The text put in its place. (Cannot be a column)
        """
    @staticmethod
    def mvl_text(x: object, format_ignored: object | None = None) -> str:
        """TEXT(Value) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Converts a value to text. The format argument of the spreadsheet function is ignored.

        Parameters:
            Value (Any, required): The value to convert.

        See: https://support.microsoft.com/en-us/search?query=TEXT%20function
        """
    @staticmethod
    def mvl_text_fast(engine: str, row_count: int, col: Any, format_ignored: Any = None) -> Any:
        """TEXT(Value) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Converts a value to text. The format argument of the spreadsheet function is ignored.

        Parameters:
            Value (Any, required): The value to convert.

        See: https://support.microsoft.com/en-us/search?query=TEXT%20function
        """
    @staticmethod
    def mvl_str(t: object, /) -> str:
        """STR(Value) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        (Python Style) Converts a value to its text.

        Parameters:
            Value (Any, required): The value to convert.
        """
    @staticmethod
    def mvl_str_fast(engine: str, row_count: int, col: Any) -> Any:
        """STR(Value) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        (Python Style) Converts a value to its text.

        Parameters:
            Value (Any, required): The value to convert.
        """
    @staticmethod
    def mvl_substitute(text: str, old_text: str, new_text: str, instance_num: int = 0) -> str:
        """SUBSTITUTE(Text, Old Text, New Text, [Instance Num]) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        (Excel Style) Puts new text in place of old text; with an instance number only that occurrence is replaced. See also REPLACE and SUBSTITUTE2.

        Parameters:
            Text (Text, required): The text to work on.
            Old Text (Text, required): The text to replace.
            New Text (Text, required): The text put in its place.
            Instance Num (Integer, optional): Which occurrence to replace; every occurrence when left out.

        See: https://support.microsoft.com/en-us/search?query=SUBSTITUTE%20function
        """
    @staticmethod
    def mvl_substitute2(t: str, old: str, new: str) -> str:
        """SUBSTITUTE2(Text, Old Text, New Text) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        (Python Style) Puts new text in place of every occurrence of old text, like REPLACE2.

        Parameters:
            Text (Text, required): The text to work on.
            Old Text (Text, required): The text to replace. (Cannot be a column)
            New Text (Text, required): The text put in its place. (Cannot be a column)
        """
    @staticmethod
    def mvl_substitute2_fast(engine: str, row_count: int, t: Any, old: Any, new: Any) -> Any:
        """SUBSTITUTE2(Text, Old Text, New Text) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        (Python Style) Puts new text in place of every occurrence of old text, like REPLACE2.

        Parameters:
            Text (Text, required): The text to work on.
            Old Text (Text, required): The text to replace. (Cannot be a column)
            New Text (Text, required): The text put in its place. (Cannot be a column)
        """
    @staticmethod
    def mvl_char(n: int, /) -> str:
        """CHAR(Number) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Returns the character of a code number from 1 to 255.

        Parameters:
            Number (Integer, required): The code number, from 1 to 255.

        See: https://support.microsoft.com/en-us/search?query=CHAR%20function
        """
    @staticmethod
    def mvl_char_fast(engine: str, row_count: int, col: Any) -> Any:
        """CHAR(Number) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the character of a code number from 1 to 255.

        Parameters:
            Number (Integer, required): The code number, from 1 to 255.

        See: https://support.microsoft.com/en-us/search?query=CHAR%20function
        """
    @staticmethod
    def mvl_code(t: str, /) -> int:
        """CODE([Text]) -> Integer    [TEXT]

        Row-wise form: called once per row with that row's values.

        Returns the numeric code of the first character of a text.

        Parameters:
            Text (Text, optional): The text whose first character's code is wanted.

        See: https://support.microsoft.com/en-us/search?query=CODE%20function
        """
    @staticmethod
    def mvl_unichar(n: int, /) -> str:
        """UNICHAR(Number) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Returns the character of a Unicode code point.

        Parameters:
            Number (Integer, required): The Unicode code point.

        See: https://support.microsoft.com/en-us/search?query=UNICHAR%20function
        """
    @staticmethod
    def mvl_unichar_fast(engine: str, row_count: int, col: Any) -> Any:
        """UNICHAR(Number) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the character of a Unicode code point.

        Parameters:
            Number (Integer, required): The Unicode code point.

        See: https://support.microsoft.com/en-us/search?query=UNICHAR%20function
        """
    @staticmethod
    def mvl_unicode(t: str, /) -> int:
        """UNICODE(Text) -> Integer    [TEXT]

        Row-wise form: called once per row with that row's values.

        Returns the Unicode code point of the first character of a text.

        Parameters:
            Text (Text, required): The text whose first character's code point is wanted.

        See: https://support.microsoft.com/en-us/search?query=UNICODE%20function
        """
    @staticmethod
    def mvl_rjust(args: str, width: int, fillchar: str) -> str:
        """RJUST(Text, Width, Fillchar) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Pads the text on the left with a fill character up to the given width.

        Parameters:
            Text (Text, required): The text to work on.
            Width (Integer, required): The width of the result.
            Fillchar (Text, required): The fill character.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.rjust.html
        """
    @staticmethod
    def mvl_rjust_fast(engine: str, row_count: int, col: Any, width: Any, fillchar: Any) -> Any:
        """RJUST(Text, Width, Fillchar) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Pads the text on the left with a fill character up to the given width.

        Parameters:
            Text (Text, required): The text to work on.
            Width (Integer, required): The width of the result.
            Fillchar (Text, required): The fill character.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.rjust.html
        """
    @staticmethod
    def mvl_contains(args: str, pat: str) -> bool:
        """CONTAINS(Text, Pat) -> Boolean    [TEXT]

        Row-wise form: called once per row with that row's values.

        Tests whether a pattern or regular expression occurs in the text.

        Parameters:
            Text (Text, required): The text to work on.
            Pat (Text, required): The pattern or regular expression. (Cannot be a column)

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.contains.html
        """
    @staticmethod
    def mvl_contains_fast(engine: str, row_count: int, col: Any, pat: Any) -> Any:
        """CONTAINS(Text, Pat) -> Boolean    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Tests whether a pattern or regular expression occurs in the text.

        Parameters:
            Text (Text, required): The text to work on.
            Pat (Text, required): The pattern or regular expression. (Cannot be a column)

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.contains.html
        """
    @staticmethod
    def mvl_ljust(args: str, width: int, fillchar: str) -> str:
        """LJUST(Text, Width, Fillchar) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Pads the text on the right with a fill character up to the given width.

        Parameters:
            Text (Text, required): The text to work on.
            Width (Integer, required): The width of the result.
            Fillchar (Text, required): The fill character.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.ljust.html
        """
    @staticmethod
    def mvl_ljust_fast(engine: str, row_count: int, col: Any, width: Any, fillchar: Any) -> Any:
        """LJUST(Text, Width, Fillchar) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Pads the text on the right with a fill character up to the given width.

        Parameters:
            Text (Text, required): The text to work on.
            Width (Integer, required): The width of the result.
            Fillchar (Text, required): The fill character.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.ljust.html
        """
    @staticmethod
    def mvl_zfill(args: str, width: int) -> str:
        """ZFILL(Text, Width) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Pads the text on the left with zeros up to the given width.

        Parameters:
            Text (Text, required): The text to work on.
            Width (Integer, required): The width of the result.

        Example: Texts shorter than the width are filled up to it; longer ones stay as they are.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.zfill.html
        """
    @staticmethod
    def mvl_zfill_fast(engine: str, row_count: int, col: Any, width: Any) -> Any:
        """ZFILL(Text, Width) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Pads the text on the left with zeros up to the given width.

        Parameters:
            Text (Text, required): The text to work on.
            Width (Integer, required): The width of the result.

        Example: Texts shorter than the width are filled up to it; longer ones stay as they are.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.zfill.html
        """
    @staticmethod
    def mvl_slice(args: str, start: int | None, stop: int | None, step: int | None) -> str:
        """SLICE(Text, Start, Stop, Step) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Returns the part of the text given by a start, a stop and a step.

        Parameters:
            Text (Text, required): The text to work on.
            Start (Integer, required): The position where the part starts.
            Stop (Integer, required): The position where the part stops.
            Step (Integer, required): The step between the characters taken.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.slice.html
        """
    @staticmethod
    def mvl_slice_fast(engine: str, row_count: int, col: Any, start: Any, stop: Any, step: Any) -> Any:
        """SLICE(Text, Start, Stop, Step) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the part of the text given by a start, a stop and a step.

        Parameters:
            Text (Text, required): The text to work on.
            Start (Integer, required): The position where the part starts.
            Stop (Integer, required): The position where the part stops.
            Step (Integer, required): The step between the characters taken.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.slice.html
        """
    @staticmethod
    def mvl_slice_repl(args: str, start: int | None, stop: int | None, repl: str) -> str:
        """SLICE_REPL(Text, Start, Stop, Repl) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Replaces the part of the text between a start and a stop position by another text.

        Parameters:
            Text (Text, required): The text to work on.
            Start (Integer, required): The position where the replaced part starts.
            Stop (Integer, required): The position where the replaced part stops.
            Repl (Text, required): The replacement text. (Cannot be a column)

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.slice_replace.html
        """
    @staticmethod
    def mvl_slice_repl_fast(engine: str, row_count: int, col: Any, start: Any, stop: Any, repl: Any) -> Any:
        """SLICE_REPL(Text, Start, Stop, Repl) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Replaces the part of the text between a start and a stop position by another text.

        Parameters:
            Text (Text, required): The text to work on.
            Start (Integer, required): The position where the replaced part starts.
            Stop (Integer, required): The position where the replaced part stops.
            Repl (Text, required): The replacement text. (Cannot be a column)

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.slice_replace.html
        """
    @staticmethod
    def mvl_pad(args: str, width: int, side: str, fillchar: str) -> str:
        """PAD(Text, Width, Side, Fillchar) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Pads the text up to the given width on the left, the right or both sides.

        Parameters:
            Text (Text, required): The text to work on.
            Width (Integer, required): The width of the result.
            Side (Text, required): left, right or both.
            Fillchar (Text, required): The fill character.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.pad.html
        """
    @staticmethod
    def mvl_pad_fast(engine: str, row_count: int, col: Any, width: Any, side: Any, fillchar: Any) -> Any:
        """PAD(Text, Width, Side, Fillchar) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Pads the text up to the given width on the left, the right or both sides.

        Parameters:
            Text (Text, required): The text to work on.
            Width (Integer, required): The width of the result.
            Side (Text, required): left, right or both.
            Fillchar (Text, required): The fill character.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.pad.html
        """
    @staticmethod
    def mvl_countt(args: str, counts: str) -> int:
        """COUNTT(Text, CountS) -> Integer    [TEXT]

        Row-wise form: called once per row with that row's values.

        Counts the occurrences of a regular-expression pattern in the text.

        Parameters:
            Text (Text, required): The text to work on.
            CountS (Text, required): The pattern to count. (Cannot be a column)

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.count.html
        """
    @staticmethod
    def mvl_countt_fast(engine: str, row_count: int, col: Any, counts: Any) -> Any:
        """COUNTT(Text, CountS) -> Integer    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Counts the occurrences of a regular-expression pattern in the text.

        Parameters:
            Text (Text, required): The text to work on.
            CountS (Text, required): The pattern to count. (Cannot be a column)

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.count.html
        """
    @staticmethod
    def mvl_startswith(args: str, startswith: str) -> bool:
        """STARTSWITH(Text, Startswith) -> Boolean    [TEXT]

        Row-wise form: called once per row with that row's values.

        Tests whether the text starts with the given text.

        Parameters:
            Text (Text, required): The text to work on.
            Startswith (Text, required): The start to test for. (Cannot be a column)

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.startswith.html
        """
    @staticmethod
    def mvl_startswith_fast(engine: str, row_count: int, col: Any, startswith: Any) -> Any:
        """STARTSWITH(Text, Startswith) -> Boolean    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Tests whether the text starts with the given text.

        Parameters:
            Text (Text, required): The text to work on.
            Startswith (Text, required): The start to test for. (Cannot be a column)

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.startswith.html
        """
    @staticmethod
    def mvl_endswith(args: str, endswith: str) -> bool:
        """ENDSWITH(Text, Endswith) -> Boolean    [TEXT]

        Row-wise form: called once per row with that row's values.

        Tests whether the text ends with the given text.

        Parameters:
            Text (Text, required): The text to work on.
            Endswith (Text, required): The end to test for. (Cannot be a column)

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.endswith.html
        """
    @staticmethod
    def mvl_endswith_fast(engine: str, row_count: int, col: Any, endswith: Any) -> Any:
        """ENDSWITH(Text, Endswith) -> Boolean    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Tests whether the text ends with the given text.

        Parameters:
            Text (Text, required): The text to work on.
            Endswith (Text, required): The end to test for. (Cannot be a column)

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.endswith.html
        """
    @staticmethod
    def mvl_ltrim(args: str, to_strip: str | None) -> str:
        """LTRIM(Text, To_strip) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Removes white space, or the characters you give, from the left of the text.

        Parameters:
            Text (Text, required): The text to work on.
            To_strip (Text, required): The characters to remove. (Cannot be a column)

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.lstrip.html
        """
    @staticmethod
    def mvl_ltrim_fast(engine: str, row_count: int, col: Any, to_strip: Any) -> Any:
        """LTRIM(Text, To_strip) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Removes white space, or the characters you give, from the left of the text.

        Parameters:
            Text (Text, required): The text to work on.
            To_strip (Text, required): The characters to remove. (Cannot be a column)

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.lstrip.html
        """
    @staticmethod
    def mvl_rtrim(args: str, to_strip: str | None) -> str:
        """RTRIM(Text, To_strip) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Removes white space, or the characters you give, from the right of the text.

        Parameters:
            Text (Text, required): The text to work on.
            To_strip (Text, required): The characters to remove. (Cannot be a column)

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.rstrip.html
        """
    @staticmethod
    def mvl_rtrim_fast(engine: str, row_count: int, col: Any, to_strip: Any) -> Any:
        """RTRIM(Text, To_strip) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Removes white space, or the characters you give, from the right of the text.

        Parameters:
            Text (Text, required): The text to work on.
            To_strip (Text, required): The characters to remove. (Cannot be a column)

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.str.rstrip.html
        """
    @staticmethod
    def mvl_concat(*args: str) -> str:
        """CONCAT(Text, ...) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Joins the texts into one, with no delimiter and no ignore-empty argument.

        Parameters:
            Text (Text, one or more): The texts to join.

        See: https://support.microsoft.com/en-us/search?query=CONCAT%20function
        """
    @staticmethod
    def mvl_concat_fast(engine: str, row_count: int, *args: Any) -> Any:
        """CONCAT(Text, ...) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Joins the texts into one, with no delimiter and no ignore-empty argument.

        Parameters:
            Text (Text, one or more): The texts to join.

        See: https://support.microsoft.com/en-us/search?query=CONCAT%20function
        """
    @staticmethod
    def mvl_concatenate(*args: object) -> str:
        """CONCATENATE(Text, ...) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Joins the texts into one; the same as CONCAT.

        Parameters:
            Text (Text, one or more): The texts to join.

        See: https://support.microsoft.com/en-us/search?query=CONCATENATE%20function
        """
    @staticmethod
    def mvl_concatenate_fast(engine: str, row_count: int, *args: Any) -> Any:
        """CONCATENATE(Text, ...) -> Text    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Joins the texts into one; the same as CONCAT.

        Parameters:
            Text (Text, one or more): The texts to join.

        See: https://support.microsoft.com/en-us/search?query=CONCATENATE%20function
        """
    @staticmethod
    def mvl_istext(t: object, /) -> bool:
        """ISTEXT(Value) -> Boolean    [TEXT]

        Row-wise form: called once per row with that row's values.

        Returns TRUE when the value is a text.

        Parameters:
            Value (Any, required): The value to test.

        See: https://support.microsoft.com/en-us/search?query=IS%20functions
        """
    @staticmethod
    def mvl_isnontext(t: object, /) -> bool:
        """ISNONTEXT(Value) -> Boolean    [TEXT]

        Row-wise form: called once per row with that row's values.

        Returns TRUE when the value is not a text.

        Parameters:
            Value (Any, required): The value to test.

        See: https://support.microsoft.com/en-us/search?query=IS%20functions
        """
    @staticmethod
    def mvl_isblank(t: object, /) -> bool:
        """ISBLANK(Value) -> Boolean    [TEXT]

        Row-wise form: called once per row with that row's values.

        Returns TRUE when the value is blank.

        Parameters:
            Value (Any, required): The value to test.

        See: https://support.microsoft.com/en-us/search?query=IS%20functions
        """
    @staticmethod
    def mvl_isblank_fast(engine: str, row_count: int, col: Any) -> Any:
        """ISBLANK(Value) -> Boolean    [TEXT]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns TRUE when the value is blank.

        Parameters:
            Value (Any, required): The value to test.

        See: https://support.microsoft.com/en-us/search?query=IS%20functions
        """
    @staticmethod
    def mvl_type(t: object, /) -> str:
        """TYPE(Value) -> Text    [TEXT]

        Row-wise form: called once per row with that row's values.

        Returns the type of the value.

        Parameters:
            Value (Any, required): The value whose type is wanted.

        See: https://support.microsoft.com/en-us/search?query=TYPE%20function
        """
    @staticmethod
    def mvl_if(logic: bool, if_true: _T, if_false: _U) -> _T | _U:
        """IF(Logic, If True, If False) -> Any    [LOGIC]

        Row-wise form: called once per row with that row's values.

        Makes a logical comparison between a value and what you expect: returns one value when the logic is TRUE and another when it is FALSE.

        Parameters:
            Logic (Boolean, required): The logic to check.
            If True (Any, required): The value returned when the logic is TRUE.
            If False (Any, required): The value returned when the logic is FALSE.

        See: https://support.microsoft.com/en-us/search?query=IF%20function
        """
    @staticmethod
    def mvl_if_fast(engine: str, row_count: int, logic: Any, if_true: Any, if_false: Any) -> Any:
        """IF(Logic, If True, If False) -> Any    [LOGIC]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Makes a logical comparison between a value and what you expect: returns one value when the logic is TRUE and another when it is FALSE.

        Parameters:
            Logic (Boolean, required): The logic to check.
            If True (Any, required): The value returned when the logic is TRUE.
            If False (Any, required): The value returned when the logic is FALSE.

        See: https://support.microsoft.com/en-us/search?query=IF%20function
        """
    @staticmethod
    def mvl_and(*args: bool) -> bool:
        """AND(Condition, ...) -> Boolean    [LOGIC]

        Row-wise form: called once per row with that row's values.

        Tests whether all conditions are TRUE.

        Parameters:
            Condition (Boolean, one or more): A logical condition.

        See: https://support.microsoft.com/en-us/search?query=AND%20function
        """
    @staticmethod
    def mvl_and_fast(engine: str, row_count: int, *args: Any) -> Any:
        """AND(Condition, ...) -> Boolean    [LOGIC]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Tests whether all conditions are TRUE.

        Parameters:
            Condition (Boolean, one or more): A logical condition.

        See: https://support.microsoft.com/en-us/search?query=AND%20function
        """
    @staticmethod
    def mvl_or(*args: bool) -> bool:
        """OR(Condition, ...) -> Boolean    [LOGIC]

        Row-wise form: called once per row with that row's values.

        Tests whether any of the conditions is TRUE.

        Parameters:
            Condition (Boolean, one or more): A logical condition.

        See: https://support.microsoft.com/en-us/search?query=OR%20function
        """
    @staticmethod
    def mvl_or_fast(engine: str, row_count: int, *args: Any) -> Any:
        """OR(Condition, ...) -> Boolean    [LOGIC]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Tests whether any of the conditions is TRUE.

        Parameters:
            Condition (Boolean, one or more): A logical condition.

        See: https://support.microsoft.com/en-us/search?query=OR%20function
        """
    @staticmethod
    def mvl_iserr(*args: object) -> bool:
        """ISERR(Input, ...) -> Any    [LOGIC]

        Row-wise form: called once per row with that row's values.

        Added for Excel formula compatibility, please do not use directly. Always returns False

        Parameters:
            Input (Any, one or more): Ignored.

        See: https://support.microsoft.com/en-us/search?query=IS%20functions
        """
    @staticmethod
    def mvl_iserror(*args: object) -> bool:
        """ISERROR(Input, ...) -> Any    [LOGIC]

        Row-wise form: called once per row with that row's values.

        Added for Excel formula compatibility, please do not use directly. Always returns False

        Parameters:
            Input (Any, one or more): Ignored.

        See: https://support.microsoft.com/en-us/search?query=IS%20functions
        """
    @staticmethod
    def mvl_islogical(x: object, /) -> bool:
        """ISLOGICAL([Value]) -> Boolean    [LOGIC]

        Row-wise form: called once per row with that row's values.

        Returns TRUE when the value is a logical value, FALSE otherwise.

        Parameters:
            Value (Any, optional): The value to test.

        See: https://support.microsoft.com/en-us/search?query=IS%20functions
        """
    @staticmethod
    def mvl_islogical_fast(engine: str, row_count: int, x: Any) -> Any:
        """ISLOGICAL([Value]) -> Boolean    [LOGIC]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns TRUE when the value is a logical value, FALSE otherwise.

        Parameters:
            Value (Any, optional): The value to test.

        See: https://support.microsoft.com/en-us/search?query=IS%20functions
        """
    @staticmethod
    def mvl_is_nth_element(col: int | float, nth: int) -> bool:
        """IS_NTH_ELEMENT(Col, Value) -> Boolean    [LOGIC]

        Row-wise form: called once per row with that row's values.

        Returns TRUE at every n-th element and FALSE at all others.

        Parameters:
            Col (Any, required): The column to filter.
            Value (Integer, required): The step n.
        """
    @staticmethod
    def mvl_is_nth_element_fast(engine: str, row_count: int, col: Any, nth: Any) -> Any:
        """IS_NTH_ELEMENT(Col, Value) -> Boolean    [LOGIC]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns TRUE at every n-th element and FALSE at all others.

        Parameters:
            Col (Any, required): The column to filter.
            Value (Integer, required): The step n.
        """
    @staticmethod
    def mvl_na() -> None:
        """NA() -> Any    [LOGIC]

        Row-wise form: called once per row with that row's values.

        Returns an empty value (None).

        See: https://support.microsoft.com/en-us/search?query=NA%20function
        """
    @staticmethod
    def mvl_na_fast(engine: str, row_count: int) -> Any:
        """NA() -> Any    [LOGIC]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns an empty value (None).

        See: https://support.microsoft.com/en-us/search?query=NA%20function
        """
    @staticmethod
    def mvl_ifna(value: _T, value_if_none: _U) -> _T | _U:
        """IFNA(Value, Value If None) -> Any    [LOGIC]

        Row-wise form: called once per row with that row's values.

        (Excel compatibility) Returns the value you give when the formula's value is empty (None), and the formula's value otherwise. Unlike the spreadsheet function it tests for None, not for an error value.

        Parameters:
            Value (Any, required): The argument tested for None.
            Value If None (Any, required): The value returned when it is None.

        See: https://support.microsoft.com/en-us/search?query=IFNA%20function
        """
    @staticmethod
    def mvl_ifna_fast(engine: str, row_count: int, df: _pandas.DataFrame | _DaskDataFrame | _RapidsDataFrame | _RapidsDaskDataFrame | _SparkPandasDataFrame, value_if_none: Any) -> Any:
        """IFNA(Value, Value If None) -> Any    [LOGIC]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        (Excel compatibility) Returns the value you give when the formula's value is empty (None), and the formula's value otherwise. Unlike the spreadsheet function it tests for None, not for an error value.

        Parameters:
            Value (Any, required): The argument tested for None.
            Value If None (Any, required): The value returned when it is None.

        See: https://support.microsoft.com/en-us/search?query=IFNA%20function
        """
    @staticmethod
    def mvl_not(v: bool, /) -> bool:
        """NOT(Value) -> Boolean    [LOGIC]

        Row-wise form: called once per row with that row's values.

        Reverses a logical value: TRUE becomes FALSE and FALSE becomes TRUE.

        Parameters:
            Value (Boolean, required): A logical condition.

        See: https://support.microsoft.com/en-us/search?query=NOT%20function
        """
    @staticmethod
    def mvl_not_fast(engine: str, row_count: int, col: Any) -> Any:
        """NOT(Value) -> Boolean    [LOGIC]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Reverses a logical value: TRUE becomes FALSE and FALSE becomes TRUE.

        Parameters:
            Value (Boolean, required): A logical condition.

        See: https://support.microsoft.com/en-us/search?query=NOT%20function
        """
    @staticmethod
    def mvl_true() -> bool:
        """TRUE() -> Boolean    [LOGIC]

        Row-wise form: called once per row with that row's values.

        Returns the logical value TRUE.

        See: https://support.microsoft.com/en-us/search?query=TRUE%20function
        """
    @staticmethod
    def mvl_true_fast(engine: str, row_count: int) -> Any:
        """TRUE() -> Boolean    [LOGIC]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the logical value TRUE.

        See: https://support.microsoft.com/en-us/search?query=TRUE%20function
        """
    @staticmethod
    def mvl_false() -> bool:
        """FALSE() -> Boolean    [LOGIC]

        Row-wise form: called once per row with that row's values.

        Returns the logical value FALSE.

        See: https://support.microsoft.com/en-us/search?query=FALSE%20function
        """
    @staticmethod
    def mvl_false_fast(engine: str, row_count: int) -> Any:
        """FALSE() -> Boolean    [LOGIC]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the logical value FALSE.

        See: https://support.microsoft.com/en-us/search?query=FALSE%20function
        """
    @staticmethod
    def mvl_is_equal(col1: object, col2: object) -> bool:
        """IS_EQUAL(Value1, Value2) -> Boolean    [LOGIC]

        Row-wise form: called once per row with that row's values.

        Returns TRUE when the two values are equal. Tip: the operator == does the same.

        Parameters:
            Value1 (Any, required): The first value of the comparison.
            Value2 (Any, required): The second value of the comparison.

        See: https://pandas.pydata.org/docs/reference/api/pandas.DataFrame.eq.html
        """
    @staticmethod
    def mvl_is_equal_fast(engine: str, row_count: int, col1: Any, col2: Any) -> Any:
        """IS_EQUAL(Value1, Value2) -> Boolean    [LOGIC]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns TRUE when the two values are equal. Tip: the operator == does the same.

        Parameters:
            Value1 (Any, required): The first value of the comparison.
            Value2 (Any, required): The second value of the comparison.

        See: https://pandas.pydata.org/docs/reference/api/pandas.DataFrame.eq.html
        """
    @staticmethod
    def mvl_is_unequal(col1: object, col2: object) -> bool:
        """IS_UNEQUAL(Value1, Value2) -> Boolean    [LOGIC]

        Row-wise form: called once per row with that row's values.

        Returns TRUE when the two values differ. Tip: the operator != does the same.

        Parameters:
            Value1 (Any, required): The first value of the comparison.
            Value2 (Any, required): The second value of the comparison.

        See: https://pandas.pydata.org/docs/reference/api/pandas.DataFrame.ne.html
        """
    @staticmethod
    def mvl_is_unequal_fast(engine: str, row_count: int, col1: Any, col2: Any) -> Any:
        """IS_UNEQUAL(Value1, Value2) -> Boolean    [LOGIC]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns TRUE when the two values differ. Tip: the operator != does the same.

        Parameters:
            Value1 (Any, required): The first value of the comparison.
            Value2 (Any, required): The second value of the comparison.

        See: https://pandas.pydata.org/docs/reference/api/pandas.DataFrame.ne.html
        """
    @staticmethod
    def mvl_is_lt_or_eq(col1: object, col2: object) -> bool:
        """IS_LT_OR_EQ(Value1, Value2) -> Boolean    [LOGIC]

        Row-wise form: called once per row with that row's values.

        Returns TRUE when the first value is less than or equal to the second. Tip: the operator <= does the same.

        Parameters:
            Value1 (Any, required): The first value of the comparison.
            Value2 (Any, required): The second value of the comparison.

        See: https://pandas.pydata.org/docs/reference/api/pandas.DataFrame.le.html
        """
    @staticmethod
    def mvl_is_lt_or_eq_fast(engine: str, row_count: int, col1: Any, col2: Any) -> Any:
        """IS_LT_OR_EQ(Value1, Value2) -> Boolean    [LOGIC]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns TRUE when the first value is less than or equal to the second. Tip: the operator <= does the same.

        Parameters:
            Value1 (Any, required): The first value of the comparison.
            Value2 (Any, required): The second value of the comparison.

        See: https://pandas.pydata.org/docs/reference/api/pandas.DataFrame.le.html
        """
    @staticmethod
    def mvl_is_gt_or_eq(col1: object, col2: object) -> bool:
        """IS_GT_OR_EQ(Value1, Value2) -> Boolean    [LOGIC]

        Row-wise form: called once per row with that row's values.

        Returns TRUE when the first value is greater than or equal to the second. Tip: the operator >= does the same.

        Parameters:
            Value1 (Any, required): The first value of the comparison.
            Value2 (Any, required): The second value of the comparison.

        See: https://pandas.pydata.org/docs/reference/api/pandas.DataFrame.ge.html
        """
    @staticmethod
    def mvl_is_gt_or_eq_fast(engine: str, row_count: int, col1: Any, col2: Any) -> Any:
        """IS_GT_OR_EQ(Value1, Value2) -> Boolean    [LOGIC]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns TRUE when the first value is greater than or equal to the second. Tip: the operator >= does the same.

        Parameters:
            Value1 (Any, required): The first value of the comparison.
            Value2 (Any, required): The second value of the comparison.

        See: https://pandas.pydata.org/docs/reference/api/pandas.DataFrame.ge.html
        """
    @staticmethod
    def mvl_is_greater_than(col1: object, col2: object) -> bool:
        """IS_GREATER_THAN(Value1, Value2) -> Boolean    [LOGIC]

        Row-wise form: called once per row with that row's values.

        Returns TRUE when the first value is greater than the second. Tip: the operator > does the same.

        Parameters:
            Value1 (Any, required): The first value of the comparison.
            Value2 (Any, required): The second value of the comparison.

        See: https://pandas.pydata.org/docs/reference/api/pandas.DataFrame.gt.html
        """
    @staticmethod
    def mvl_is_greater_than_fast(engine: str, row_count: int, col1: Any, col2: Any) -> Any:
        """IS_GREATER_THAN(Value1, Value2) -> Boolean    [LOGIC]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns TRUE when the first value is greater than the second. Tip: the operator > does the same.

        Parameters:
            Value1 (Any, required): The first value of the comparison.
            Value2 (Any, required): The second value of the comparison.

        See: https://pandas.pydata.org/docs/reference/api/pandas.DataFrame.gt.html
        """
    @staticmethod
    def mvl_is_less_than(col1: object, col2: object) -> bool:
        """IS_LESS_THAN(Value1, Value2) -> Boolean    [LOGIC]

        Row-wise form: called once per row with that row's values.

        Returns TRUE when the first value is less than the second. Tip: the operator < does the same.

        Parameters:
            Value1 (Any, required): The first value of the comparison.
            Value2 (Any, required): The second value of the comparison.

        See: https://pandas.pydata.org/docs/reference/api/pandas.DataFrame.lt.html
        """
    @staticmethod
    def mvl_is_less_than_fast(engine: str, row_count: int, col1: Any, col2: Any) -> Any:
        """IS_LESS_THAN(Value1, Value2) -> Boolean    [LOGIC]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns TRUE when the first value is less than the second. Tip: the operator < does the same.

        Parameters:
            Value1 (Any, required): The first value of the comparison.
            Value2 (Any, required): The second value of the comparison.

        See: https://pandas.pydata.org/docs/reference/api/pandas.DataFrame.lt.html
        """
    @staticmethod
    def mvl_xor(*args: bool) -> bool:
        """XOR(Value, ...) -> Boolean    [LOGIC]

        Row-wise form: called once per row with that row's values.

        The XOR function returns a logical Exclusive Or of all arguments. Needs at least 2 parameters

        Parameters:
            Value (Boolean, one or more): A value to test.

        See: https://support.microsoft.com/en-us/search?query=XOR%20function
        """
    @staticmethod
    def mvl_xor_fast(engine: str, row_count: int, *args: Any) -> Any:
        """XOR(Value, ...) -> Boolean    [LOGIC]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        The XOR function returns a logical Exclusive Or of all arguments. Needs at least 2 parameters

        Parameters:
            Value (Boolean, one or more): A value to test.

        See: https://support.microsoft.com/en-us/search?query=XOR%20function
        """
    @staticmethod
    def mvl_date(year: int, month: int, day: int) -> _datetime.datetime:
        """DATE(Year, Month, Day) -> DateTime    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the date made of the year, month and day you give.

        Parameters:
            Year (Integer, required)
            Month (Integer, required)
            Day (Integer, required)

        See: https://support.microsoft.com/en-us/search?query=DATE%20function
        """
    @staticmethod
    def mvl_date_fast(engine: str, row_count: int, year: Any, month: Any, day: Any) -> Any:
        """DATE(Year, Month, Day) -> DateTime    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the date made of the year, month and day you give.

        Parameters:
            Year (Integer, required)
            Month (Integer, required)
            Day (Integer, required)

        See: https://support.microsoft.com/en-us/search?query=DATE%20function
        """
    @staticmethod
    def mvl_time(hour: int, minute: int, second: int) -> _datetime.datetime:
        """TIME(Hour, Minute, Second) -> DateTime    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the Time. Unlike Excel function which returns time only this one returns time with 2000-01-01 date.

        Parameters:
            Hour (Integer, required)
            Minute (Integer, required)
            Second (Integer, required)

        See: https://support.microsoft.com/en-us/search?query=TIME%20function
        """
    @staticmethod
    def mvl_time_fast(engine: str, row_count: int, hour: Any, minute: Any, second: Any) -> Any:
        """TIME(Hour, Minute, Second) -> DateTime    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the Time. Unlike Excel function which returns time only this one returns time with 2000-01-01 date.

        Parameters:
            Hour (Integer, required)
            Minute (Integer, required)
            Second (Integer, required)

        See: https://support.microsoft.com/en-us/search?query=TIME%20function
        """
    @staticmethod
    def mvl_year(t: object, /) -> int:
        """YEAR(Date) -> Integer    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the year of a date.

        Parameters:
            Date (DateTime, required): The date whose year is wanted.

        See: https://support.microsoft.com/en-us/search?query=YEAR%20function
        """
    @staticmethod
    def mvl_year_fast(engine: str, row_count: int, col: Any) -> Any:
        """YEAR(Date) -> Integer    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the year of a date.

        Parameters:
            Date (DateTime, required): The date whose year is wanted.

        See: https://support.microsoft.com/en-us/search?query=YEAR%20function
        """
    @staticmethod
    def mvl_month(t: object, /) -> int:
        """MONTH(Date) -> Integer    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the month of a date, from 1 (January) to 12 (December).

        Parameters:
            Date (DateTime, required): The date whose month is wanted.

        See: https://support.microsoft.com/en-us/search?query=MONTH%20function
        """
    @staticmethod
    def mvl_month_fast(engine: str, row_count: int, col: Any) -> Any:
        """MONTH(Date) -> Integer    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the month of a date, from 1 (January) to 12 (December).

        Parameters:
            Date (DateTime, required): The date whose month is wanted.

        See: https://support.microsoft.com/en-us/search?query=MONTH%20function
        """
    @staticmethod
    def mvl_day(t: object, /) -> int:
        """DAY(Date) -> Integer    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the day of a date, from 1 to 31.

        Parameters:
            Date (DateTime, required): The date whose day is wanted.

        See: https://support.microsoft.com/en-us/search?query=DAY%20function
        """
    @staticmethod
    def mvl_day_fast(engine: str, row_count: int, col: Any) -> Any:
        """DAY(Date) -> Integer    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the day of a date, from 1 to 31.

        Parameters:
            Date (DateTime, required): The date whose day is wanted.

        See: https://support.microsoft.com/en-us/search?query=DAY%20function
        """
    @staticmethod
    def mvl_days_in_month(t: object, /) -> int:
        """DAYS_IN_MONTH(Date) -> Integer    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the number of days in the month of a date.

        Parameters:
            Date (DateTime, required): The date whose month's length is wanted.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.dt.days_in_month.html
        """
    @staticmethod
    def mvl_days_in_month_fast(engine: str, row_count: int, col: Any) -> Any:
        """DAYS_IN_MONTH(Date) -> Integer    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the number of days in the month of a date.

        Parameters:
            Date (DateTime, required): The date whose month's length is wanted.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.dt.days_in_month.html
        """
    @staticmethod
    def mvl_day_of_year(t: object, /) -> int:
        """DAY_OF_YEAR(Date) -> Integer    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the day of the year of a date.

        Parameters:
            Date (DateTime, required): The date whose day of the year is wanted.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.dt.dayofyear.html
        """
    @staticmethod
    def mvl_day_of_year_fast(engine: str, row_count: int, col: Any) -> Any:
        """DAY_OF_YEAR(Date) -> Integer    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the day of the year of a date.

        Parameters:
            Date (DateTime, required): The date whose day of the year is wanted.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.dt.dayofyear.html
        """
    @staticmethod
    def mvl_day_of_week(t: object, /) -> int:
        """DAY_OF_WEEK(Date) -> Integer    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the day of the week of a date, from Monday 0 to Sunday 6.

        Parameters:
            Date (DateTime, required): The date whose day of the week is wanted.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.dt.dayofweek.html
        """
    @staticmethod
    def mvl_day_of_week_fast(engine: str, row_count: int, col: Any) -> Any:
        """DAY_OF_WEEK(Date) -> Integer    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the day of the week of a date, from Monday 0 to Sunday 6.

        Parameters:
            Date (DateTime, required): The date whose day of the week is wanted.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.dt.dayofweek.html
        """
    @staticmethod
    def mvl_week_of_year(t: object, /) -> int:
        """WEEK_OF_YEAR(Date) -> Integer    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the week of the year of a date.

        Parameters:
            Date (DateTime, required): The date whose week of the year is wanted.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.dt.isocalendar.html
        """
    @staticmethod
    def mvl_week_of_year_fast(engine: str, row_count: int, col: Any) -> int:
        """WEEK_OF_YEAR(Date) -> Integer    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the week of the year of a date.

        Parameters:
            Date (DateTime, required): The date whose week of the year is wanted.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.dt.isocalendar.html
        """
    @staticmethod
    def mvl_hour(t: object, /) -> int:
        """HOUR(Time) -> Integer    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the hour of a time value.

        Parameters:
            Time (DateTime, required): The time whose hour is wanted.

        See: https://support.microsoft.com/en-us/search?query=HOUR%20function
        """
    @staticmethod
    def mvl_hour_fast(engine: str, row_count: int, col: Any) -> Any:
        """HOUR(Time) -> Integer    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the hour of a time value.

        Parameters:
            Time (DateTime, required): The time whose hour is wanted.

        See: https://support.microsoft.com/en-us/search?query=HOUR%20function
        """
    @staticmethod
    def mvl_minute(t: object, /) -> int:
        """MINUTE(Time) -> Integer    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the minutes of a time value.

        Parameters:
            Time (DateTime, required): The time whose minutes are wanted.

        See: https://support.microsoft.com/en-us/search?query=MINUTE%20function
        """
    @staticmethod
    def mvl_minute_fast(engine: str, row_count: int, col: Any) -> Any:
        """MINUTE(Time) -> Integer    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the minutes of a time value.

        Parameters:
            Time (DateTime, required): The time whose minutes are wanted.

        See: https://support.microsoft.com/en-us/search?query=MINUTE%20function
        """
    @staticmethod
    def mvl_second(t: object, /) -> int:
        """SECOND(Time) -> Integer    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the seconds of a time value.

        Parameters:
            Time (DateTime, required): The time whose seconds are wanted.

        See: https://support.microsoft.com/en-us/search?query=SECOND%20function
        """
    @staticmethod
    def mvl_second_fast(engine: str, row_count: int, col: Any) -> Any:
        """SECOND(Time) -> Integer    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the seconds of a time value.

        Parameters:
            Time (DateTime, required): The time whose seconds are wanted.

        See: https://support.microsoft.com/en-us/search?query=SECOND%20function
        """
    @staticmethod
    def mvl_is_leap_year(t: object, /) -> bool:
        """IS_LEAP_YEAR(Time) -> Boolean    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Tells whether the year of a time value is a leap year.

        Parameters:
            Time (DateTime, required): The time whose year is tested.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.dt.is_leap_year.html
        """
    @staticmethod
    def mvl_is_leap_year_fast(engine: str, row_count: int, col: Any) -> Any:
        """IS_LEAP_YEAR(Time) -> Boolean    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Tells whether the year of a time value is a leap year.

        Parameters:
            Time (DateTime, required): The time whose year is tested.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.dt.is_leap_year.html
        """
    @staticmethod
    def mvl_month_name(t: object, /) -> str:
        """MONTH_NAME(Time) -> Text    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the name of the month of a time value.

        Parameters:
            Time (DateTime, required): The time whose month name is wanted.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.dt.month_name.html
        """
    @staticmethod
    def mvl_month_name_fast(engine: str, row_count: int, col: Any) -> Any:
        """MONTH_NAME(Time) -> Text    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the name of the month of a time value.

        Parameters:
            Time (DateTime, required): The time whose month name is wanted.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.dt.month_name.html
        """
    @staticmethod
    def mvl_day_name(t: object, /) -> str:
        """DAY_NAME(Time) -> Text    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the name of the day of a time value.

        Parameters:
            Time (DateTime, required): The time whose day name is wanted.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.dt.day_name.html
        """
    @staticmethod
    def mvl_day_name_fast(engine: str, row_count: int, col: Any) -> Any:
        """DAY_NAME(Time) -> Text    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the name of the day of a time value.

        Parameters:
            Time (DateTime, required): The time whose day name is wanted.

        See: https://pandas.pydata.org/docs/reference/api/pandas.Series.dt.day_name.html
        """
    @staticmethod
    def mvl_millisecond(t: object, /) -> int:
        """MILLISECOND(Time) -> Integer    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the milliseconds of a time value.

        Parameters:
            Time (DateTime, required): The time whose milliseconds are wanted.

        See: https://support.microsoft.com/en-us/search?query=SECOND%20function
        """
    @staticmethod
    def mvl_millisecond_fast(engine: str, row_count: int, col: Any) -> Any:
        """MILLISECOND(Time) -> Integer    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the milliseconds of a time value.

        Parameters:
            Time (DateTime, required): The time whose milliseconds are wanted.

        See: https://support.microsoft.com/en-us/search?query=SECOND%20function
        """
    @staticmethod
    def mvl_now() -> _datetime.datetime:
        """NOW() -> DateTime    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the current date and time.

        See: https://support.microsoft.com/en-us/search?query=NOW%20function
        """
    @staticmethod
    def mvl_now_fast(engine: str, row_count: int) -> Any:
        """NOW() -> DateTime    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the current date and time.

        See: https://support.microsoft.com/en-us/search?query=NOW%20function
        """
    @staticmethod
    def mvl_today() -> _datetime.datetime:
        """TODAY() -> DateTime    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the current date and time.

        See: https://support.microsoft.com/en-us/search?query=TODAY%20function
        """
    @staticmethod
    def mvl_today_fast(engine: str, row_count: int) -> Any:
        """TODAY() -> DateTime    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the current date and time.

        See: https://support.microsoft.com/en-us/search?query=TODAY%20function
        """
    @staticmethod
    def mvl_datevalue(s: str, date_format: str = '%Y-%m-%d %H:%M:%S') -> int:
        """DATEVALUE(Date, [Date Format]) -> Integer    [DATETIME]

        Row-wise form: called once per row with that row's values.

        (Excel compatibility) Converts a date stored as text to the number of the date.

        Parameters:
            Date (Text, required)
            Date Format (Text, optional): The format of the date text; default is %Y-%m-%d %H:%M:%S. The Excel function has no such parameter.

        Example: DATEVALUE('2000-01-01') = 36526

        See: https://support.microsoft.com/en-us/search?query=DATEVALUE%20function
        """
    @staticmethod
    def mvl_timevalue(s: str, /) -> float:
        """TIMEVALUE(Time) -> Decimal    [DATETIME]

        Row-wise form: called once per row with that row's values.

        (Excel compatibility) Returns the decimal number of a time stored as text, from 0 for 0:00:00 up to 0.99988426 for 23:59:59.

        Parameters:
            Time (Text, required)

        Example: TIMEVALUE('04:30') = 0.1875

        See: https://support.microsoft.com/en-us/search?query=TIMEVALUE%20function
        """
    @staticmethod
    def mvl_edate_m(dt: _datetime.datetime, m: int) -> _datetime.datetime:
        """EDATE_M(Start Date, Month) -> DateTime    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the date that is the given number of months before or after the start date.

        Parameters:
            Start Date (DateTime, required)
            Month (Integer, required): A positive number gives a later date, a negative one an earlier date.

        See: https://support.microsoft.com/en-us/search?query=EDATE%20function
        """
    @staticmethod
    def mvl_edate_m_fast(engine: str, row_count: int, dt: Any, m: Any) -> Any:
        """EDATE_M(Start Date, Month) -> DateTime    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the date that is the given number of months before or after the start date.

        Parameters:
            Start Date (DateTime, required)
            Month (Integer, required): A positive number gives a later date, a negative one an earlier date.

        See: https://support.microsoft.com/en-us/search?query=EDATE%20function
        """
    @staticmethod
    def mvl_edate_y(t: object, y: int) -> _datetime.datetime:
        """EDATE_Y(Start Date, Year) -> DateTime    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the date that is the given number of years before or after the start date.

        Parameters:
            Start Date (DateTime, required)
            Year (Integer, required): A positive number gives a later date, a negative one an earlier date.

        See: https://support.microsoft.com/en-us/search?query=EDATE%20function
        """
    @staticmethod
    def mvl_edate_y_fast(engine: str, row_count: int, dt: Any, y: Any) -> Any:
        """EDATE_Y(Start Date, Year) -> DateTime    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the date that is the given number of years before or after the start date.

        Parameters:
            Start Date (DateTime, required)
            Year (Integer, required): A positive number gives a later date, a negative one an earlier date.

        See: https://support.microsoft.com/en-us/search?query=EDATE%20function
        """
    @staticmethod
    def mvl_edate_d(t: object, d: int) -> _datetime.datetime:
        """EDATE_D(Start Date, Day) -> DateTime    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the date that is the given number of days before or after the start date.

        Parameters:
            Start Date (DateTime, required)
            Day (Integer, required): A positive number gives a later date, a negative one an earlier date.

        See: https://support.microsoft.com/en-us/search?query=EDATE%20function
        """
    @staticmethod
    def mvl_edate_d_fast(engine: str, row_count: int, dt: Any, d: Any) -> Any:
        """EDATE_D(Start Date, Day) -> DateTime    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the date that is the given number of days before or after the start date.

        Parameters:
            Start Date (DateTime, required)
            Day (Integer, required): A positive number gives a later date, a negative one an earlier date.

        See: https://support.microsoft.com/en-us/search?query=EDATE%20function
        """
    @staticmethod
    def mvl_days(dt_end: _datetime.datetime, dt_start: _datetime.datetime) -> int:
        """DAYS(End date, Start date) -> Integer    [DATETIME]

        Row-wise form: called once per row with that row's values.

        Returns the number of days between two dates.

        Parameters:
            End date (DateTime, required): One of the two dates between which the days are counted.
            Start date (DateTime, required): One of the two dates between which the days are counted.

        See: https://support.microsoft.com/en-us/search?query=DAYS%20function
        """
    @staticmethod
    def mvl_days_fast(engine: str, row_count: int, dt_end: Any, dt_start: Any) -> Any:
        """DAYS(End date, Start date) -> Integer    [DATETIME]

        Column-wise form: engine (the frame's MVLEng text) and row_count come first, then the arguments,
        each a whole column or a single value; it returns the column.

        Returns the number of days between two dates.

        Parameters:
            End date (DateTime, required): One of the two dates between which the days are counted.
            Start date (DateTime, required): One of the two dates between which the days are counted.

        See: https://support.microsoft.com/en-us/search?query=DAYS%20function
        """
    @staticmethod
    def mvl_max(*args: int | float) -> float:
        """MAX(Value, ...) -> Integer, Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the largest value in a set of values.

        Parameters:
            Value (Integer, Decimal, one or more)

        See: https://support.microsoft.com/en-us/search?query=MAX%20function
        """
    @staticmethod
    def mvl_maxa(*args: object) -> int | float:
        """MAXA(Value, ...) -> Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the largest value in a set of values; FALSE counts as 0 and TRUE as 1.

        Parameters:
            Value (Integer, Decimal, Boolean, one or more): The first number argument of which the largest value is sought.

        See: https://support.microsoft.com/en-us/search?query=MAXA%20function
        """
    @staticmethod
    def mvl_min(*args: int | float) -> float:
        """MIN(Value, ...) -> Integer, Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the smallest number in a set of values.

        Parameters:
            Value (Integer, Decimal, one or more)

        See: https://support.microsoft.com/en-us/search?query=MIN%20function
        """
    @staticmethod
    def mvl_mina(*args: int | float) -> float:
        """MINA(Value, ...) -> Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the smallest value in a set of values; FALSE counts as 0 and TRUE as 1.

        Parameters:
            Value (Integer, Decimal, Boolean, one or more)

        See: https://support.microsoft.com/en-us/search?query=MINA%20function
        """
    @staticmethod
    def mvl_large(*args: int | float) -> int | float:
        """LARGE(Value 1, [Value 2], K) -> Integer, Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the k-th largest value in a data set.
        IMPORTANT NOTE: This Excel Function has a dynamic param AND a fixed param afterwards. Please manually type to add as many columns as you need below. The first two are added as placeholders

        Parameters:
            Value 1 (Integer, Decimal, required)
            Value 2 (Integer, Decimal, optional)
            K (Integer, required): The position in the data set, counted from the largest value.

        See: https://support.microsoft.com/en-us/search?query=LARGE%20function
        """
    @staticmethod
    def mvl_small(*args: int | float) -> int | float:
        """SMALL(Value 1, [Value 2], K) -> Integer, Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the k-th smallest value in a data set.
        IMPORTANT NOTE: This Excel Function has a dynamic param AND a fixed param afterwards. Please manually type to add as many columns as you need below. The first two are added as placeholders

        Parameters:
            Value 1 (Integer, Decimal, required)
            Value 2 (Integer, Decimal, optional)
            K (Integer, required): The position in the data set, counted from the smallest value.

        See: https://support.microsoft.com/en-us/search?query=SMALL%20function
        """
    @staticmethod
    def mvl_permut(x: int, y: int) -> int:
        """PERMUT(Number, Number chosen) -> Integer    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the number of permutations for a given number of objects chosen from a number of objects; the order of the objects is significant.

        Parameters:
            Number (Integer, required): The number of objects.
            Number chosen (Integer, required): The number of objects in each permutation.

        See: https://support.microsoft.com/en-us/search?query=PERMUT%20function
        """
    @staticmethod
    def mvl_permutationa(x: int, y: int) -> int:
        """PERMUTATIONA(Number, Number chosen) -> Integer    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the number of permutations, with repetitions, for a given number of objects chosen from the total number of objects.

        Parameters:
            Number (Integer, required): The total number of objects.
            Number chosen (Integer, required): The number of objects in each permutation.

        See: https://support.microsoft.com/en-us/search?query=PERMUTATIONA%20function
        """
    @staticmethod
    def mvl_average(*args: int | float) -> float:
        """AVERAGE(Value, ...) -> Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the average (arithmetic mean) of the arguments.

        Parameters:
            Value (Integer, Decimal, one or more)

        See: https://support.microsoft.com/en-us/search?query=AVERAGE%20function
        """
    @staticmethod
    def mvl_averagea(*args: object) -> int | float:
        """AVERAGEA(Value, ...) -> Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the average (arithmetic mean) of the arguments; FALSE counts as 0 and TRUE as 1.

        Parameters:
            Value (Integer, Decimal, Boolean, one or more)

        See: https://support.microsoft.com/en-us/search?query=AVERAGEA%20function
        """
    @staticmethod
    def mvl_mode(*args: int | float) -> int | float:
        """MODE(Value, ...) -> Integer, Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the most frequently occurring value in a set of values.

        Parameters:
            Value (Integer, Decimal, one or more)

        See: https://support.microsoft.com/en-us/search?query=MODE%20function
        """
    @staticmethod
    def mvl_mode_sngl(*args: int | float) -> int | float:
        """MODE_SNGL(Value, ...) -> Integer, Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the most frequently occurring value in a set of values.

        Parameters:
            Value (Integer, Decimal, one or more)

        See: https://support.microsoft.com/en-us/search?query=MODE.SNGL%20function
        """
    @staticmethod
    def mvl_harmean(*args: int | float) -> int | float:
        """HARMEAN(Value, ...) -> Integer, Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the harmonic mean of a set of values: the reciprocal of the arithmetic mean of the reciprocals.

        Parameters:
            Value (Integer, Decimal, one or more)

        See: https://support.microsoft.com/en-us/search?query=HARMEAN%20function
        """
    @staticmethod
    def mvl_percentile(*args: int | float) -> int | float:
        """PERCENTILE(Value 1, [Value 2], K) -> Integer, Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the k-th percentile of the values.
        IMPORTANT NOTE: This Excel Function has a dynamic param AND a fixed param afterwards. Please manually type to add as many columns as you need below. The first two are added as placeholders

        Parameters:
            Value 1 (Integer, Decimal, required)
            Value 2 (Integer, Decimal, optional)
            K (Decimal, required): The percentile value in the range 0..1, inclusive.

        See: https://support.microsoft.com/en-us/search?query=PERCENTILE%20function
        """
    @staticmethod
    def mvl_percentile_inc(*args: int | float) -> int | float:
        """PERCENTILE_INC(Value 1, [Value 2], K) -> Integer, Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the k-th percentile of the values, where k is in the range 0..1, inclusive.
        IMPORTANT NOTE: This Excel Function has a dynamic param AND a fixed param afterwards. Please manually type to add as many columns as you need below. The first two are added as placeholders

        Parameters:
            Value 1 (Integer, Decimal, required)
            Value 2 (Integer, Decimal, optional)
            K (Decimal, required): The percentile value in the range 0..1, inclusive.

        See: https://support.microsoft.com/en-us/search?query=PERCENTILE.INC%20function
        """
    @staticmethod
    def mvl_percentile_exc(*args: int | float) -> int | float:
        """PERCENTILE_EXC(Value 1, [Value 2], K) -> Integer, Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the k-th percentile of the values, where k is in the range 0..1, exclusive.
        IMPORTANT NOTE: This Excel Function has a dynamic param AND a fixed param afterwards. Please manually type to add as many columns as you need below. The first two are added as placeholders

        Parameters:
            Value 1 (Integer, Decimal, required)
            Value 2 (Integer, Decimal, optional)
            K (Decimal, required): The percentile value in the range 0..1.

        See: https://support.microsoft.com/en-us/search?query=PERCENTILE.EXC%20function
        """
    @staticmethod
    def mvl_quartile(*args: int | float) -> int | float:
        """QUARTILE(Value 1, [Value 2], Quart) -> Integer, Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the quartile of a data set.
        IMPORTANT NOTE: This Excel Function has a dynamic param AND a fixed param afterwards. Please manually type to add as many columns as you need below. The first two are added as placeholders

        Parameters:
            Value 1 (Integer, Decimal, required)
            Value 2 (Integer, Decimal, optional)
            Quart (Integer, required): Which value to return: 0, 1, 2, 3 or 4.

        See: https://support.microsoft.com/en-us/search?query=QUARTILE%20function
        """
    @staticmethod
    def mvl_quartile_inc(*args: int | float) -> int | float:
        """QUARTILE_INC(Value 1, [Value 2], Quart) -> Integer, Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the quartile of a data set, based on percentile values from 0..1, inclusive.
        IMPORTANT NOTE: This Excel Function has a dynamic param AND a fixed param afterwards. Please manually type to add as many columns as you need below. The first two are added as placeholders

        Parameters:
            Value 1 (Integer, Decimal, required)
            Value 2 (Integer, Decimal, optional)
            Quart (Integer, required): Which value to return: 0, 1, 2, 3 or 4.

        See: https://support.microsoft.com/en-us/search?query=QUARTILE.INC%20function
        """
    @staticmethod
    def mvl_quartile_exc(*args: int | float) -> int | float:
        """QUARTILE_EXC(Value 1, [Value 2], Quart) -> Integer, Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the quartile of a data set, based on percentile values from 0..1, exclusive.
        IMPORTANT NOTE: This Excel Function has a dynamic param AND a fixed param afterwards. Please manually type to add as many columns as you need below. The first two are added as placeholders

        Parameters:
            Value 1 (Integer, Decimal, required)
            Value 2 (Integer, Decimal, optional)
            Quart (Integer, required): Which value to return: 0, 1, 2, 3 or 4.

        See: https://support.microsoft.com/en-us/search?query=QUARTILE.EXC%20function
        """
    @staticmethod
    def mvl_rank(*args: int | float) -> int | float:
        """RANK(Number, Value, ...) -> Integer, Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the rank of a number in a list of numbers: its position if the list were sorted.

        Parameters:
            Number (Integer, Decimal, required)
            Value (Integer, Decimal, one or more)

        See: https://support.microsoft.com/en-us/search?query=RANK%20function
        """
    @staticmethod
    def mvl_rank_eq(*args: int | float) -> int | float:
        """RANK_EQ(Number, Value, ...) -> Integer, Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the rank of a number in a list of numbers; when several values are equal, the top rank of the set is returned.

        Parameters:
            Number (Integer, Decimal, required)
            Value (Integer, Decimal, one or more)

        See: https://support.microsoft.com/en-us/search?query=RANK.EQ%20function
        """
    @staticmethod
    def mvl_avedev(*args: int | float) -> float:
        """AVEDEV(Value, ...) -> Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Returns the average of the absolute deviations of the values from their mean.

        Parameters:
            Value (Integer, Decimal, one or more)

        See: https://support.microsoft.com/en-us/search?query=AVEDEV%20function
        """
    @staticmethod
    def mvl_stdev(*args: int | float) -> float:
        """STDEV(Value, ...) -> Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Estimates the standard deviation: how widely the values are dispersed from their mean.

        Parameters:
            Value (Integer, Decimal, one or more)

        See: https://support.microsoft.com/en-us/search?query=STDEV%20function
        """
    @staticmethod
    def mvl_stdev_s(*args: int | float) -> float:
        """STDEV_S(Value, ...) -> Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Estimates the standard deviation based on a sample; text is ignored.

        Parameters:
            Value (Integer, Decimal, one or more)

        See: https://support.microsoft.com/en-us/search?query=STDEV.S%20function
        """
    @staticmethod
    def mvl_stdeva(*args: int | float | bool) -> float:
        """STDEVA(Value, ...) -> Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Estimates the standard deviation based on a sample; TRUE counts as 1, text and FALSE as 0.

        Parameters:
            Value (Integer, Decimal, Boolean, one or more)

        See: https://support.microsoft.com/en-us/search?query=STDEVA%20function
        """
    @staticmethod
    def mvl_stdevp(*args: int | float) -> float:
        """STDEVP(Value, ...) -> Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Calculates the standard deviation based on the entire population.

        Parameters:
            Value (Integer, Decimal, one or more)

        See: https://support.microsoft.com/en-us/search?query=STDEVP%20function
        """
    @staticmethod
    def mvl_stdev_p(*args: int | float | bool) -> float:
        """STDEV_P(Number, ...) -> Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Calculates the standard deviation based on the entire population.

        Parameters:
            Number (Integer, Decimal, Boolean, one or more): The first number argument of a population.

        See: https://support.microsoft.com/en-us/search?query=STDEV.P%20function
        """
    @staticmethod
    def mvl_stdevpa(*args: int | float | bool) -> float:
        """STDEVPA(Value, ...) -> Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Calculates the standard deviation based on the entire population, text and logical values included; TRUE counts as 1, text and FALSE as 0.

        Parameters:
            Value (Integer, Decimal, Boolean, one or more)

        See: https://support.microsoft.com/en-us/search?query=STDEVPA%20function
        """
    @staticmethod
    def mvl_var(*args: int | float) -> float:
        """VAR(Value, ...) -> Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Estimates the variance based on a sample.

        Parameters:
            Value (Integer, Decimal, one or more)

        See: https://support.microsoft.com/en-us/search?query=VAR%20function
        """
    @staticmethod
    def mvl_var_s(*args: int | float) -> float:
        """VAR_S(Value, ...) -> Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Estimates the variance based on a sample.

        Parameters:
            Value (Integer, Decimal, one or more)

        See: https://support.microsoft.com/en-us/search?query=VAR.S%20function
        """
    @staticmethod
    def mvl_vara(*args: int | float | bool) -> float:
        """VARA(Value, ...) -> Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Estimates the variance based on a sample; TRUE counts as 1, text and FALSE as 0.

        Parameters:
            Value (Integer, Decimal, Boolean, one or more)

        See: https://support.microsoft.com/en-us/search?query=VARA%20function
        """
    @staticmethod
    def mvl_varp(*args: int | float) -> float:
        """VARP(Value, ...) -> Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Calculates the variance based on the entire population.

        Parameters:
            Value (Integer, Decimal, one or more)

        See: https://support.microsoft.com/en-us/search?query=VARP%20function
        """
    @staticmethod
    def mvl_var_p(*args: int | float) -> float:
        """VAR_P(Value, ...) -> Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Calculates the variance based on the entire population.

        Parameters:
            Value (Integer, Decimal, one or more)

        See: https://support.microsoft.com/en-us/search?query=VAR.P%20function
        """
    @staticmethod
    def mvl_varpa(*args: int | float | bool) -> float:
        """VARPA(Value, ...) -> Decimal    [STATISTICS]

        Row-wise form: called once per row with that row's values.

        Calculates the variance based on the entire population; TRUE counts as 1, text and FALSE as 0.

        Parameters:
            Value (Integer, Decimal, Boolean, one or more)

        See: https://support.microsoft.com/en-us/search?query=VARPA%20function
        """
    @staticmethod
    def get_column(pdx: _types.ModuleType, length: int, dtype: object, value: object) -> Any:
        """value as a column of length rows: a column (anything with a dtype) as it is, made dates when
        dtype starts with "datetime"; any other value as a constant column of dtype (object when
        dtype is empty) on pdx's Series.
        Example:
            WrangleC2.get_column(pd, 3, "int64", 5).tolist()  # [5, 5, 5]
            WrangleC2.get_column(pd, 2, "datetime64[ns]", "2024-01-05").dt.day.tolist()  # [5, 5]
            spend = pd.Series([1.5, 2.0])
            WrangleC2.get_column(pd, 2, "float64", spend) is spend  # True
        """
    @staticmethod
    def get_column_n(pdx: _types.ModuleType, length: int, value: object) -> Any:
        """value as it is: a number column form takes a column or a scalar alike.
        Example:
            WrangleC2.get_column_n(pd, 3, 5), WrangleC2.get_column_n(pd, 2, pd.Series([1, 2])).tolist()  # (5, [1, 2])
        """
    @staticmethod
    def get_pdx(engine: MVLEng, /) -> _types.ModuleType:
        """The frame library the column forms build on for engine: pandas.
        Example:
            WrangleC2.get_pdx(MVLEng.PANDAS) is pd  # True
        """

PATTERN_TIME_LIMIT: float
