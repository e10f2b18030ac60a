"""The text twins compute in their own loop over the column: they work with
pandas' string accessor out of reach, and agree with it where pandas' own
rules are the ones the formula language keeps."""
import numpy as np
import pandas as pd
import pytest

from tests.wrangle2.text_logic_support import PANDAS3, PANDAS_METHODS, as_list, pandas_rules, twin

CALLS = [
    ("upper", ()), ("lower", ()), ("proper", ()), ("title", ()), ("casefold", ()), ("swapcase", ()),
    ("left", (2,)), ("mid", (2, 2)), ("len", ()), ("slice", (0, 4, 2)), ("slice_repl", (1, 2, "X")),
    ("trim", ()), ("ltrim", (None,)), ("rtrim", ("x",)), ("contains", ("b.",)), ("countt", ("a",)),
    ("startswith", ("a",)), ("endswith", ("c",)), ("pad", (6, "both", "*")), ("ljust", (6, "-")),
    ("rjust", (6, "-")), ("zfill", (6,)), ("rept", (2,)), ("replace2", ("a", "b")), ("substitute2", ("a", "b")),
    ("isalpha", ()), ("isdigit", ()), ("istitle", ()), ("isspace", ()),
]
TEXTS = ["abc", " Straße x", "\u01c5b\u2460", "-12", "", None]


@pytest.mark.parametrize("dtype", [object, "string"])
def test_twins_do_not_use_the_string_accessor(monkeypatch, dtype):
    col = pd.Series(TEXTS, dtype=dtype)
    # On pandas 3's Arrow-backed "string", case mappings and character
    # classes are pandas' own: those twins call its methods.
    calls = [(n, a) for n, a in CALLS if not (pandas_rules(col) and n in PANDAS_METHODS)]
    expected = {}
    for name, args in calls:
        expected[name] = as_list(twin(name, len(col), col, *args))

    def refuse(self):
        raise AssertionError("the string accessor was used")

    monkeypatch.setattr(pd.Series, "str", property(refuse))
    for name, args in calls:
        assert as_list(twin(name, len(col), col, *args)) == expected[name], name
    assert as_list(twin("find", len(col), "b", col)) == [2, 0, 2, 0, 0, None]
    assert as_list(twin("concat", len(col), col, "!")) == [t + "!" if t is not None else None for t in TEXTS]


# Where the formula language keeps pandas' own per-element rules, the twins
# give what the accessor gives.
SAME_AS_PANDAS = [
    ("upper", (), lambda s: s.str.upper()),
    ("lower", (), lambda s: s.str.lower()),
    ("title", (), lambda s: s.str.title()),
    ("swapcase", (), lambda s: s.str.swapcase()),
    ("left", (3,), lambda s: s.str[:3]),
    ("len", (), lambda s: s.str.len()),
    ("slice", (None, None, -1), lambda s: s.str.slice(None, None, -1)),
    ("slice_repl", (1, 3, "X"), lambda s: s.str.slice_replace(1, 3, "X")),
    ("trim", (), lambda s: s.str.strip()),
    ("ltrim", ("x ",), lambda s: s.str.lstrip("x ")),
    ("contains", ("t.",), lambda s: s.str.contains("t.")),
    ("countt", ("[aeiou]",), lambda s: s.str.count("[aeiou]")),
    ("pad", (9, "both", "*"), lambda s: s.str.pad(9, "both", "*")),
    ("zfill", (5,), lambda s: s.str.zfill(5)),
    ("isalnum", (), lambda s: s.str.isalnum()),
    ("isnumeric", (), lambda s: s.str.isnumeric()),
    ("proper", (), lambda s: s.str.capitalize()),
    ("isdigit", (), lambda s: s.str.isdigit()),
]


# pandas 3's own text type, `str`, in both its storages.
STR_TYPES = [pd.StringDtype("pyarrow", na_value=np.nan), pd.StringDtype("python", na_value=np.nan)] if PANDAS3 else []


@pytest.mark.parametrize("dtype", [object, "string"] + STR_TYPES, ids=str)
@pytest.mark.parametrize("name,args,theirs", SAME_AS_PANDAS)
def test_twins_agree_with_pandas(dtype, name, args, theirs):
    col = pd.Series(["abc", " Straße x", "\u01c5b\u2460", "-12", "", "x\u00b2 ", None, "\u0663", "\u01c6b", "½İΣ"],
                    dtype=dtype, index=np.arange(10) * 3, name="t")
    ours, ref = twin(name, len(col), col, *args), theirs(col)
    if dtype in STR_TYPES and ref.dtype == bool:
        # pandas 3's `str` tests give a missing text False; the twins give it
        # NaN in objects, as pandas' tests of objects do.
        ref = ref.astype(object).where(col.notna(), np.nan)
    assert ours.dtype == ref.dtype
    pd.testing.assert_series_equal(ours, ref)


def test_twins_share_nothing_between_threads():
    from concurrent.futures import ThreadPoolExecutor

    cols = [pd.Series([f"{k} text {i % 50}" for i in range(5000)], dtype=dtype) for k in range(4)
            for dtype in (object, "string")]
    expected = [twin("upper", len(c), c).tolist() for c in cols]
    with ThreadPoolExecutor(max_workers=8) as pool:
        got = list(pool.map(lambda c: twin("upper", len(c), c).tolist(), cols * 4))
    assert got == expected * 4
