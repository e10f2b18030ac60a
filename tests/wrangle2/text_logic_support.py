"""Helpers for the TEXT and LOGIC formula function tests: calling both forms
and checking that a twin over a column gives, row for row, what the row-wise
method gives for each value, with missing entries kept missing."""
import math

import numpy as np
import pandas as pd

from moravelcore.wrangle2 import WrangleC2 as W

INDEX = [10, 11, 12]


def row(name, *args, **kw):
    return getattr(W, "mvl_" + name)(*args, **kw)


def twin(name, row_count, *args, **kw):
    return getattr(W, "mvl_" + name + "_fast")("pandas", row_count, *args, **kw)


def is_missing(v):
    return v is None or v is pd.NA or v is pd.NaT or (isinstance(v, float) and math.isnan(v))


def as_list(result):
    """Elements with every missing marker as None."""
    return [None if is_missing(v) else v for v in list(result)]


def text_columns(value):
    """`value` followed by missing entries, as an object column (None and NaN)
    and as a "string" column, both with a non-default index and a name."""
    return {
        "object": pd.Series([value, None, np.nan], dtype=object, index=INDEX, name="c"),
        "string": pd.Series([value, None, None], dtype="string", index=INDEX, name="c"),
    }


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
        if kind == "object" and type(expected) is int:
            # pandas' convention: integers beside missing entries are float64.
            assert r.dtype == "float64", r.dtype
            first = int(first) if first == int(first) else first
        assert first == expected and type(first) is type(expected), (name, kind, args, vals)
        assert vals[1:] == [None, None], (name, kind, vals)
        if kind == "string" and isinstance(expected, str):
            assert r.dtype == "string"
        if kind == "string" and isinstance(expected, bool):
            assert r.dtype == "boolean"
        if kind == "string" and isinstance(expected, int) and not isinstance(expected, bool):
            assert r.dtype == "Int64"
