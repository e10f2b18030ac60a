"""Helpers for the TEXT and LOGIC formula function tests: calling both forms
and checking that a twin over a column gives, row for row, what the row-wise
method gives for each value, with missing entries kept missing."""
import math

import numpy as np
import pandas as pd
import pyarrow as pa

from moravelcore.wrangle2 import WrangleC2 as W

INDEX = [10, 11, 12]

PANDAS3 = int(pd.__version__.split(".")[0]) >= 3


def nan_arrow_string():
    """Arrow-backed text whose missing value is NaN: "string[pyarrow_numpy]"
    until pandas 2.2, StringDtype("pyarrow", na_value=nan) since (pandas 3's
    default `str`; pandas 3 no longer knows the old name)."""
    try:
        return pd.StringDtype("pyarrow", na_value=np.nan)
    except TypeError:
        return pd.StringDtype("pyarrow_numpy")


def row(name, *args, **kw):
    return getattr(W, "mvl_" + name)(*args, **kw)


def twin(name, row_count, *args, **kw):
    return getattr(W, "mvl_" + name + "_fast")("pandas", row_count, *args, **kw)


def is_missing(v):
    return v is None or v is pd.NA or v is pd.NaT or (isinstance(v, float) and math.isnan(v))


def as_list(result):
    """Elements with every missing marker as None."""
    return [None if is_missing(v) else v for v in list(result)]


# Every storage a text column arrives in; each builds [value, missing, missing].
ARROW_KINDS = ("pyarrow", "nan_pyarrow", "arrow_string", "arrow_large", "chunked", "sliced")


def _arrow(kind, value):
    if kind == "pyarrow":
        return pd.array([value, None, None], dtype="string[pyarrow]")
    if kind == "nan_pyarrow":
        return pd.array([value, None, None], dtype=nan_arrow_string())
    if kind == "arrow_string":
        return pd.array([value, None, None], dtype=pd.ArrowDtype(pa.string()))
    if kind == "arrow_large":
        return pd.array([value, None, None], dtype=pd.ArrowDtype(pa.large_string()))
    if kind == "chunked":
        # Several chunks, one of them empty, the first one sliced.
        chunks = [pa.array(["x", value]).slice(1), pa.array([], pa.string()), pa.array([None, None], pa.string())]
        return pd.arrays.ArrowExtensionArray(pa.chunked_array(chunks))
    # A slice of a longer array: the buffers start before the data.
    return pd.arrays.ArrowStringArray(pa.array(["a", "bc", value, None, None, "d"], pa.large_string()).slice(2, 3))


def text_columns(value):
    """`value` followed by missing entries, as an object column (None and NaN),
    a "string" column and every Arrow-backed storage, all with a non-default
    index and a name."""
    cols = {
        "object": pd.Series([value, None, np.nan], dtype=object, index=INDEX, name="c"),
        "string": pd.Series([value, None, None], dtype="string", index=INDEX, name="c"),
    }
    for kind in ARROW_KINDS:
        cols[kind] = pd.Series(_arrow(kind, value), index=INDEX, name="c")
    return cols


def numpy_semantics(kind):
    """Storages whose number and truth results follow NumPy's missing value."""
    return kind in ("object", "nan_pyarrow")


def pandas_rules(col):
    """pandas 3's StringDtype held in Arrow (`str`, and "string" where
    pyarrow is installed): the values of the functions in PANDAS_METHODS come
    from pandas' own methods."""
    return PANDAS3 and isinstance(col.dtype, pd.StringDtype) and col.dtype.storage == "pyarrow"


# Formula functions whose values on those columns come from pandas' own
# method (Arrow's case mappings and character classes, not the host's).
PANDAS_METHODS = {"upper": "upper", "lower": "lower", "proper": "capitalize", "title": "title",
                  "swapcase": "swapcase", **{m: m for m in ("isalnum", "isalpha", "isdigit", "isspace", "islower",
                                                          "isupper", "istitle", "isnumeric", "isdecimal")}}


def expected_on(col, name, expected):
    """What a twin gives on a column of that kind: the formula's own value,
    or pandas' own where pandas_rules holds."""
    if pandas_rules(col) and name in PANDAS_METHODS:
        got = getattr(col.str, PANDAS_METHODS[name])().iloc[0]
        return got.item() if isinstance(got, np.generic) else got
    return expected


def same(a, b):
    if is_missing(a) and is_missing(b):
        return True
    return type(a) is type(b) and a == b


def check_both(name, args, expected, pos=0):
    """The row-wise result, then the twin over columns holding args[pos]."""
    got = row(name, *args)
    assert same(got, expected), (name, args, got)
    for kind, col in text_columns(args[pos]).items():
        targs = list(args)
        targs[pos] = col
        r = twin(name, len(col), *targs)
        assert isinstance(r, pd.Series), (name, kind, type(r))
        assert list(r.index) == INDEX and r.name == "c"
        vals = as_list(r)
        first = vals[0].item() if isinstance(vals[0], np.generic) else vals[0]
        if numpy_semantics(kind) and type(expected) is int and name in ("find", "search", "find2", "search2"):
            # Positions stay integers beside missing entries.
            assert r.dtype == "Int64", r.dtype
        elif numpy_semantics(kind) and type(expected) is int:
            # pandas' convention: integers beside missing entries are float64.
            assert r.dtype == "float64", r.dtype
            first = int(first) if first == int(first) else first
        want = expected_on(col, name, expected)
        assert first == want and type(first) is type(want), (name, kind, args, vals)
        assert vals[1:] == [None, None], (name, kind, vals)
        if numpy_semantics(kind) and isinstance(expected, bool):
            # Truths beside missing texts: objects holding them, pandas 3's `str` as pandas 2's texts.
            assert r.dtype == object, (name, kind, r.dtype)
        if kind != "object" and isinstance(expected, str):
            # Text results keep the input's dtype and storage.
            assert r.dtype == col.dtype, (name, kind, r.dtype)
        if not numpy_semantics(kind) and isinstance(expected, bool):
            assert r.dtype == "boolean", (name, kind, r.dtype)
        if not numpy_semantics(kind) and isinstance(expected, int) and not isinstance(expected, bool):
            assert r.dtype == "Int64", (name, kind, r.dtype)
