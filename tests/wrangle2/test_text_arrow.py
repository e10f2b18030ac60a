"""Text twins on Arrow-backed columns: the same values as on object columns
(on pandas 3's Arrow-backed StringDtype, pandas' own case mappings and
character classes), text results in the input's own dtype and storage, number
and truth results in pandas' nullable dtypes (NumPy's where missing is NaN),
and no conversion of the column to host objects."""
import random
import re

import numpy as np
import pandas as pd
import pyarrow as pa
import pytest

from tests.wrangle2.text_logic_support import (PANDAS3, PANDAS_METHODS, W, as_list, nan_arrow_string, pandas_rules,
                                               twin)

COL = object()  # where the column goes among a twin's arguments

# (twin, arguments): the byte paths and the host path of every twin that
# takes a text column.
CASES = [
    ("upper", [COL]), ("lower", [COL]), ("proper", [COL]), ("title", [COL]),
    ("casefold", [COL]), ("swapcase", [COL]),
    ("left", [COL, 3]), ("left", [COL, 0]), ("left", [COL, -2]), ("left", [COL, None]),
    ("mid", [COL, 2, 3]), ("mid", [COL, 0, 2]), ("mid", [COL, 9, 2]),
    ("len", [COL]),
    ("slice", [COL, 1, None, None]), ("slice", [COL, -3, -1, None]), ("slice", [COL, None, None, 2]),
    ("slice", [COL, 5, 2, None]), ("slice", [COL, None, None, -1]),
    ("slice_repl", [COL, 1, 3, "ß"]),
    ("trim", [COL]), ("ltrim", [COL, None]), ("rtrim", [COL, None]), ("ltrim", [COL, " xa"]),
    ("rtrim", [COL, "ß \u00a0"]),
    ("ltrim", [COL, ""]), ("rtrim", [COL, "\x1f\u3000a"]), ("ltrim", [COL, "😀\u0301"]),
    ("slice", [COL, -2, None, None]), ("slice", [COL, -1, None, None]), ("slice", [COL, -30, None, None]),
    ("find", ["a", COL]), ("find", ["ß", COL]), ("find", ["", COL, 4]), ("find", ["Z", COL, 3]),
    ("search", ["A", COL]), ("search", ["ss", COL]), ("search", ["ı", COL]),
    ("find2", ["a", COL, 1, 4]), ("find2", ["", COL, 9, None]), ("find2", ["", COL, -3, -1]),
    ("search2", ["z0", COL, -5, None]),
    ("contains", [COL, "a"]), ("contains", [COL, "ß"]), ("contains", [COL, ""]), ("contains", [COL, "a.Z"]),
    ("contains", [COL, "^[a-z]+$"]), ("countt", [COL, "a"]), ("countt", [COL, ""]), ("countt", [COL, "aa"]),
    ("countt", [COL, "[0-9]"]),
    ("startswith", [COL, "a"]), ("startswith", [COL, "é"]), ("endswith", [COL, "a"]), ("endswith", [COL, ""]),
    ("startswith", [COL, ("a", "ß")]),
    ("pad", [COL, 6, "both", "*"]), ("pad", [COL, 7, "left", "é"]), ("pad", [COL, 5, "right", "😀"]),
    ("ljust", [COL, 6, "-"]), ("rjust", [COL, 6, "ß"]), ("zfill", [COL, 6]),
    ("pad", [COL, -2, "both", "*"]), ("pad", [COL, 12, "right", "😀"]), ("ljust", [COL, 11, "😀"]),
    ("zfill", [COL, 0]), ("left", [COL, 30]), ("mid", [COL, 3, 0]), ("mid", [COL, 1, 30]),
    ("slice", [COL, 2, 30, None]), ("rtrim", [COL, " a\t"]), ("ltrim", [COL, "-+0"]),
    ("rept", [COL, 2]), ("rept", [COL, 0]),
    ("replace2", [COL, "a", "XY", None]), ("replace2", [COL, "a", "", 1]), ("replace2", [COL, "ß", "ss", None]),
    ("replace2", [COL, "", "-", None]), ("substitute2", [COL, "aa", "b"]),
    ("replace2", [COL, "a", "z", None]), ("replace2", [COL, "a", "😀ß", 2]), ("replace2", [COL, "Σ", "", None]),
    ("replace2", [COL, "a", "a", 0]), ("replace2", [COL, "aa", "Zé", None]),
    ("isalnum", [COL]), ("isalpha", [COL]), ("isdigit", [COL]), ("isspace", [COL]), ("islower", [COL]),
    ("isupper", [COL]), ("istitle", [COL]), ("isnumeric", [COL]), ("isdecimal", [COL]),
    ("concat", [COL, "-", COL]), ("concat", [COL, 1.5, COL]), ("concat", [COL, None]),
    ("exact", [COL, "aa"]), ("exact", [COL, ""]), ("exact", [COL, "é"]), ("exact", ["a", COL]),
    ("text", [COL]), ("str", [COL]),
]

# ASCII and beyond: white space the host knows beyond ASCII, case mappings
# that change lengths or have no one-character form, 4-byte characters,
# combining marks, digits of other scripts, signs.
ALPHABET = list("aaZz09 \t\n-+_.'A") + ["ß", "é", "ǅ", "İ", "ı", "Σ", "ς", "\u00a0", "\u2028", "\u0085",
                                        "😀", "\u0301", "ﬁ", "٣", "²", "Ⅳ",
                                        # white space to the host and not to Unicode, and the reverse
                                        "\x1c", "\x1f", "\u3000", "\u200b", "\u180e"]


def texts(n, seed, ascii_only=False):
    rng = random.Random(seed)
    alphabet = [c for c in ALPHABET if c.isascii()] if ascii_only else ALPHABET
    out = []
    for _ in range(n):
        if rng.random() < 0.1:
            out.append(None)
        else:
            out.append("".join(rng.choice(alphabet) for _ in range(rng.randint(0, 9))))
    return out


def storages(values):
    """The same values in every Arrow storage, with an index and a name."""
    index = pd.RangeIndex(100, 100 + len(values))
    half = len(values) // 2
    chunked = pa.chunked_array([pa.array(["pad"] + values[:half], pa.string()).slice(1),
                                pa.array([], pa.string()), pa.array(values[half:], pa.string())])
    sliced = pa.array(["x", "yy"] + values + ["z"], pa.large_string()).slice(2, len(values))
    arrays = {
        "string[pyarrow]": pd.array(values, dtype="string[pyarrow]"),
        "NaN for missing": pd.array(values, dtype=nan_arrow_string()),
        "ArrowDtype(string)": pd.array(values, dtype=pd.ArrowDtype(pa.string())),
        "ArrowDtype(large_string)": pd.array(values, dtype=pd.ArrowDtype(pa.large_string())),
        "chunked with offsets": pd.arrays.ArrowExtensionArray(chunked),
        "sliced string[pyarrow]": pd.arrays.ArrowStringArray(sliced),
    }
    return {k: pd.Series(a, index=index, name="c") for k, a in arrays.items()}


def call(name, col, args):
    return twin(name, len(col), *[col if a is COL else a for a in args])


def plain(values):
    return [None if v is None or v is pd.NA or (isinstance(v, float) and np.isnan(v)) else
            (v.item() if isinstance(v, np.generic) else v) for v in values]


@pytest.fixture(scope="module")
def data():
    values = texts(300, 1) + texts(100, 2, ascii_only=True)
    obj = pd.Series(values, dtype=object, index=pd.RangeIndex(100, 100 + len(values)), name="c")
    return obj, storages(values)


@pytest.mark.parametrize("name,args", CASES, ids=[f"{n}{i}" for i, (n, _) in enumerate(CASES)])
def test_arrow_storages_give_the_object_values(data, name, args):
    obj, cols = data
    expected = plain(call(name, obj, args))
    first = next((v for v in expected if v is not None), "")
    for kind, col in cols.items():
        r = call(name, col, args)
        assert isinstance(r, pd.Series) and r.index.equals(col.index) and r.name == "c", kind
        want = expected
        if pandas_rules(col) and name in PANDAS_METHODS:
            # pandas' own values, but a missing text's: pandas 3's `str` tests give it False.
            want = [None if m else v for v, m in zip(plain(getattr(col.str, PANDAS_METHODS[name])()), col.isna())]
        numpy_semantics = kind == "NaN for missing"
        if isinstance(first, bool):
            # Truths beside a missing text: objects where the column's missing
            # text is NaN (pandas 3's `str` as well), else nullable ones.
            assert r.dtype == (object if numpy_semantics else "boolean"), (kind, r.dtype)
        assert plain(r) == want, (name, args, kind)
        if isinstance(first, str):
            assert r.dtype == col.dtype, (kind, r.dtype)
        elif not isinstance(first, bool):
            # Positions stay integers beside a missing text; other counts follow pandas.
            position = name in ("find", "search", "find2", "search2")
            assert r.dtype == ("float64" if numpy_semantics and not position else "Int64"), (kind, r.dtype)


def test_storage_of_every_text_result_is_kept():
    values = ["ab", None, "Straße"]
    for dtype in ("object", "string", "string[pyarrow]", nan_arrow_string(),
                  pd.ArrowDtype(pa.string()), pd.ArrowDtype(pa.large_string())):
        col = pd.Series(values, dtype=dtype)
        for r in (W.mvl_upper_fast("pandas", 3, col), W.mvl_left_fast("pandas", 3, col, 2),
                  W.mvl_concat_fast("pandas", 3, col, "-", col)):
            assert r.dtype == col.dtype and type(r.array) is type(col.array), (dtype, r.dtype)
    r = W.mvl_upper_fast("pandas", 3, pd.Series(values, dtype=pd.ArrowDtype(pa.string())))
    assert r.array._pa_array.type == pa.string()


def test_missing_values_and_empty_columns():
    for dtype in ("string[pyarrow]", pd.ArrowDtype(pa.string())):
        empty = pd.Series([], dtype=dtype)
        r = W.mvl_upper_fast("pandas", 0, empty)
        assert len(r) == 0 and r.dtype == empty.dtype
        assert W.mvl_len_fast("pandas", 0, empty).dtype == "Int64"
        nulls = pd.Series([None] * 20, dtype=dtype)
        assert as_list(W.mvl_trim_fast("pandas", 20, nulls)) == [None] * 20
        assert as_list(W.mvl_contains_fast("pandas", 20, nulls, "a")) == [None] * 20
    # A missing pattern or text to find: missing in every row, as on object columns.
    col = pd.Series(["a", "b"], dtype="string[pyarrow]")
    assert as_list(W.mvl_contains_fast("pandas", 2, col, None)) == [None, None]
    assert as_list(W.mvl_find_fast("pandas", 2, None, col)) == [None, None]


def test_columns_mixing_storages():
    arrow = pd.Series(["a", None, "c"], dtype="string[pyarrow]", index=[5, 6, 7])
    obj = pd.Series([1, 2, None], dtype=object, index=[5, 6, 7])
    r = W.mvl_concat_fast("pandas", 3, arrow, obj)
    assert as_list(r) == ["a1", None, None] and r.dtype == arrow.dtype and list(r.index) == [5, 6, 7]
    r = W.mvl_concat_fast("pandas", 3, obj, "-", arrow)
    assert as_list(r) == ["1-a", None, None]
    with pytest.raises(ValueError, match="different lengths"):
        W.mvl_concat_fast("pandas", 3, arrow, pd.Series(["x"], dtype="string[pyarrow]"))
    counts = pd.Series([2, 0, 1], index=[5, 6, 7])
    r = W.mvl_rept_fast("pandas", 3, arrow, counts)
    assert as_list(r) == ["aa", None, "c"] and r.dtype == arrow.dtype


def test_logic_twins_read_arrow_text():
    for dtype in ("string[pyarrow]", pd.ArrowDtype(pa.string())):
        col = pd.Series(["ab", "", None], dtype=dtype)
        assert W.mvl_isblank_fast("pandas", 3, col).tolist() == [False, True, True]
        assert as_list(W.mvl_and_fast("pandas", 3, col, True)) == [True, False, None]
        assert as_list(W.mvl_if_fast("pandas", 3, W.mvl_exact_fast("pandas", 3, col, "ab"), "y", "n")) == \
            ["y", "n", None]
        with pytest.raises(TypeError, match="IS_NTH_ELEMENT needs numbers, got a text column"):
            W.mvl_is_nth_element_fast("pandas", 3, col, 2)


def test_columns_without_text_are_refused():
    for col in (pd.Series([1, 2], dtype=pd.ArrowDtype(pa.int64())), pd.Series([1.5, 2.5])):
        with pytest.raises(AttributeError, match="Can only use .str accessor with string values!"):
            W.mvl_upper_fast("pandas", 2, col)


def test_bounds_apply_to_arrow_texts():
    col = pd.Series(["ab" * 1000, "x"], dtype="string[pyarrow]")
    with pytest.raises(ValueError, match="REPT: the result would hold more than 100000000 characters"):
        W.mvl_rept_fast("pandas", 2, col, 60000)
    # The long text in a later chunk, after short ones.
    chunks = pa.chunked_array([pa.array(["a"] * 10, pa.large_string()), pa.array(["b" * 2000], pa.large_string())])
    with pytest.raises(ValueError, match="REPT: the result would hold more than 100000000 characters"):
        W.mvl_rept_fast("pandas", 11, pd.Series(pd.arrays.ArrowStringArray(chunks)), 60000)
    with pytest.raises(ValueError, match="PAD side must be"):
        W.mvl_pad_fast("pandas", 2, col, 5, "middle", "*")
    with pytest.raises(TypeError, match="character"):
        W.mvl_ljust_fast("pandas", 2, col, 5, "--")


def refuse_object_conversion(monkeypatch):
    """Arrow string arrays refuse every conversion to host objects from now on."""
    from pandas.core.arrays.arrow.array import ArrowExtensionArray

    def refuse(*a, **k):
        raise AssertionError("an Arrow text column was converted to host objects")

    for name in ("__array__", "to_numpy", "__iter__", "tolist"):
        monkeypatch.setattr(ArrowExtensionArray, name, refuse)


def test_twins_never_turn_arrow_columns_into_objects(monkeypatch):
    refuse_object_conversion(monkeypatch)
    col = pd.Series(["ab", None, "Straße ", "x"] * 5, dtype="string[pyarrow]")
    for r in (W.mvl_upper_fast("pandas", 20, col), W.mvl_trim_fast("pandas", 20, col),
              W.mvl_concat_fast("pandas", 20, col, "-", col), W.mvl_pad_fast("pandas", 20, col, 9, "both", "*")):
        assert r.dtype == col.dtype
    assert W.mvl_len_fast("pandas", 20, col).dtype == "Int64"
    assert W.mvl_contains_fast("pandas", 20, col, "a.").dtype == "boolean"


def test_dask_formula_step_keeps_arrow_strings(monkeypatch):
    import dask
    import dask.dataframe as dd

    from pandas.core.arrays.arrow.array import ArrowExtensionArray

    from moravelcore.steps import Step, StepParam, StepType
    from moravelcore.wrangle import WrangleC

    # Dask itself turns columns into objects here and there (its sample
    # frames); inside the twins nothing may.
    inside, calls = [0], []
    for name in ("mvl_upper_fast", "mvl_trim_fast", "mvl_left_fast"):
        original = getattr(W, name)

        def wrapped(*args, _f=original):
            inside[0] += 1
            calls.append(args[2])
            try:
                return _f(*args)
            finally:
                inside[0] -= 1

        monkeypatch.setattr(W, name, staticmethod(wrapped))
    for name in ("__array__", "to_numpy", "__iter__", "tolist"):
        original = getattr(ArrowExtensionArray, name)

        def guarded(self, *a, _f=original, **k):
            assert not inside[0], "an Arrow text column was converted to host objects"
            return _f(self, *a, **k)

        monkeypatch.setattr(ArrowExtensionArray, name, guarded)

    frame = pd.DataFrame({"name": ["alice", "Bob", None, "dave ", "ève"], "n": [1, 2, 3, 4, 5]})
    with dask.config.set({"dataframe.convert-string": True, "scheduler": "sync"}):
        ddf = dd.from_pandas(frame, npartitions=2)
        assert ddf["name"].dtype == "string[pyarrow]"
        step = Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out",
                                           StepParam.FORMULA_EXPRESSION: "UPPER(TRIM(LEFT(col[name], 4)))"})
        out = WrangleC().run_step(ddf, step)
        assert out["out"].dtype == "string[pyarrow]"
        got = out.compute()
    assert got["out"].dtype == "string[pyarrow]"
    assert got["out"].tolist() == ["ALIC", "BOB", pd.NA, "DAVE", "ÈVE"]
    # The twins ran on the partitions as they are.
    assert calls and all(getattr(c, "dtype", None) == "string[pyarrow]" for c in calls)


# Arrow texts the twins compute on their own (pandas 3's StringDtype takes
# pandas' case mappings): string[pyarrow] before pandas 3, large Arrow strings
# (that type's layout) since.
HOST_RULES_ARROW = pd.ArrowDtype(pa.large_string()) if PANDAS3 else "string[pyarrow]"


def test_repeated_and_many_distinct_texts_on_the_host_path():
    # Results the host computed once are reused for equal bytes; a column of
    # mostly new texts stops looking them up. Either way the values are the host's.
    repeated = ["ǅa straße", "ΣΑΣ", "İx", None, "\u00a0b\u2028"] * 40
    many = ["ǅ%d ß" % i for i in range(70000)]
    for values in (repeated, many):
        obj = pd.Series(values, dtype=object)
        col = pd.Series(values, dtype=HOST_RULES_ARROW)
        for name, args in (("title", []), ("lower", []), ("trim", []), ("contains", ["[a-z]$"]),
                           ("swapcase", [])):
            assert plain(twin(name, len(col), col, *args)) == plain(twin(name, len(obj), obj, *args)), name


@pytest.mark.parametrize("name", ["upper", "lower", "proper", "title", "swapcase", "casefold", "trim", "isalnum",
                                  "isalpha", "isdigit", "isspace", "islower", "isupper", "istitle", "len"])
def test_every_ascii_character_at_every_position(name):
    # Texts of every length up to 19 around each ASCII character: the word
    # paths read eight bytes at a time and must give the host's values.
    values = ["".join(chr((c + k) % 128) for k in range(length)) for c in range(128) for length in range(20)]
    obj = pd.Series(values, dtype=object)
    expected = plain(twin(name, len(obj), obj))
    for col in storages(values).values():
        assert plain(twin(name, len(col), col)) == expected


def test_byte_kernels_give_the_hosts_values_beside_other_threads():
    # Casing and cutting long Arrow columns leave the interpreter to other
    # threads while they work on bytes (Dask runs partitions so); the values
    # stay the host's, a text long enough for its own builder chunk included.
    from concurrent.futures import ThreadPoolExecutor

    values = ["alpha", "Ǆemo straße", None, "x" * 40, "ΣΑΣ"] * 1000 + ["b" * (1 << 24)]
    cols = [pd.Series(values, dtype=HOST_RULES_ARROW) for _ in range(4)]
    jobs = {
        "upper": (lambda c: W.mvl_upper_fast("PANDAS", len(c), c), lambda v: v.upper()),
        "lower": (lambda c: W.mvl_lower_fast("PANDAS", len(c), c), lambda v: v.lower()),
        "left": (lambda c: W.mvl_left_fast("PANDAS", len(c), c, 3), lambda v: v[:3]),
    }
    with ThreadPoolExecutor(len(cols)) as pool:
        for name, (ours, host) in jobs.items():
            want = [None if v is None else host(v) for v in values]
            for got in pool.map(ours, cols):
                assert plain(got) == want, name


def test_long_chunked_columns_keep_every_row_in_place():
    # Cuts, trims, pads and tests write whole results beside the input's: the
    # validity bits of a chunk starting inside a byte, chunks of ASCII only,
    # texts at a chunk's very end, and columns long enough to be worked in
    # several stretches must all land on their own rows.
    rng = random.Random(5)
    ascii_part = texts(70001, 3, ascii_only=True)
    mixed = texts(90003, 4)
    for k in range(0, len(mixed), 7919):
        mixed[k] = None if rng.random() < 0.5 else " \u3000ǅß😀 "
    values = ascii_part + mixed
    chunked = pa.chunked_array([pa.array(["pad"] * 5 + ascii_part, pa.large_string()).slice(5),
                                pa.array(mixed + ["tail"], pa.large_string()).slice(0, len(mixed))])
    cols = [pd.Series(pd.arrays.ArrowStringArray(chunked)),
            pd.Series(pd.array(["x"] * 3 + values, dtype="string[pyarrow]")).iloc[3:].reset_index(drop=True)]
    obj = pd.Series(values, dtype=object)
    for name, args in (("left", [2]), ("mid", [2, 3]), ("slice", [-2, None, None]), ("trim", []),
                       ("rtrim", [" a"]), ("pad", [7, "both", "é"]), ("zfill", [5]), ("rept", [3]),
                       ("startswith", ["a"]), ("endswith", ["ß"]), ("exact", ["a"]), ("replace2", ["a", "b"]),
                       ("replace2", [" ", "😀 ", None]), ("replace2", ["ß", "", 1]),
                       ("slice_repl", [1, 3, "XY"]), ("slice_repl", [4, 1, "é"]), ("slice_repl", [0, 30, ""]),
                       ("contains", ["a.$"]), ("contains", ["[^a-z ]"])):
        expected = plain(twin(name, len(obj), obj, *args))
        for col in cols:
            got = twin(name, len(col), col, *args)
            assert str(got.dtype) == ("boolean" if any(isinstance(v, bool) for v in expected) else str(col.dtype)), name
            assert plain(got) == expected, name


def test_concat_of_columns_missing_on_other_rows_and_laid_out_otherwise():
    # Joined chunk by chunk where the columns' chunks line up, row by row
    # where they do not: a row is missing where either column is, whatever
    # the bit offsets of their validity.
    a, b = texts(70003, 6), texts(70003, 7)
    half = len(a) // 3
    layouts = {
        "one chunk, sliced": lambda v, t: pa.chunked_array([pa.array(["p"] * 3 + v, t).slice(3)]),
        "two chunks": lambda v, t: pa.chunked_array([pa.array(v[:half], t), pa.array(v[half:], t)]),
        "other cut": lambda v, t: pa.chunked_array([pa.array(v[:half + 1], t), pa.array(v[half + 1:], t)]),
    }
    want = [None if x is None or y is None else x + "-ß-" + y for x, y in zip(a, b)]
    for (la, fa), (lb, fb) in [(x, y) for x in layouts.items() for y in layouts.items()]:
        for ta, tb in ((pa.large_string(), pa.large_string()), (pa.string(), pa.large_string())):
            sa = pd.Series(pd.arrays.ArrowExtensionArray(fa(a, ta)), name="s")
            sb = pd.Series(pd.arrays.ArrowExtensionArray(fb(b, tb)))
            got = twin("concat", len(sa), sa, "-ß-", sb)
            assert got.dtype == sa.dtype and got.name == "s" and plain(got) == want, (la, lb, ta, tb)


@pytest.mark.skipif(not PANDAS3, reason="pandas 3's Arrow-backed StringDtype maps case by Arrow's rules")
@pytest.mark.parametrize("name", ["upper", "lower", "swapcase", "capitalize", "title"])
def test_case_of_every_character_is_pandas_own_on_its_arrow_strings(name):
    # Every character of the Basic Multilingual Plane first and among ASCII letters and
    # beside the ones whose mapping has another length in bytes, and a column
    # with a character beyond that plane: pandas' own values on both storages.
    # (TITLE: each character at a word's start, inside one after a letter,
    # and before a letter, which its casedness lowers or raises.)
    bmp = [chr(c) for c in range(0x80, 0x10000) if not 0xD800 <= c <= 0xDFFF]
    values = ["aB" + "".join(bmp[k:k + 5]) + "ıȿ zZ" * (k % 3) for k in range(0, len(bmp), 5)]
    values += [ch + "xY" + ch for ch in bmp]  # each one first, as PROPER's first character maps otherwise
    values[7::11] = [None] * len(values[7::11])
    for dtype in ("str", "string[pyarrow]"):
        for vals in (values, values[:50] + ["x😀y"]):
            col = pd.Series(vals, dtype=dtype, name="c")
            got = twin("proper" if name == "capitalize" else name, len(col), col)
            want = getattr(col.str, name)()
            assert got.dtype == col.dtype and got.name == "c" and plain(got) == plain(want), dtype


# Twins whose result takes a surrogate code point from an argument.
SURROGATE_RESULTS = [("concat", [COL, "\ud800"], "U+D800"), ("pad", [COL, 4, "left", "\udc80"], "U+DC80"),
                     ("replace2", [COL, "a", "\udfff", None], "U+DFFF"), ("slice_repl", [COL, 0, 1, "\ud834"], "U+D834")]


@pytest.mark.parametrize("name,args,code", SURROGATE_RESULTS)
def test_surrogates_stay_in_object_columns_and_arrow_texts_refuse_them(name, args, code):
    # UTF-8 has no surrogates, so no Arrow-backed text column holds them: the
    # twin says which column and code point, and loses nothing of the input.
    values = ["ab", None, "xa"]
    for dtype in ("string[pyarrow]", nan_arrow_string(), pd.ArrowDtype(pa.string())):
        col = pd.Series(values, dtype=dtype, name="city")
        with pytest.raises(ValueError, match=rf"^column 'city' of dtype .* surrogate code point \({re.escape(code)}\)") as e:
            call(name, col, args)
        assert isinstance(e.value.__cause__, UnicodeEncodeError)
        assert col.tolist()[0] == "ab"
    obj = pd.Series(values, dtype=object, name="city")
    r = call(name, obj, args)
    assert r.dtype == object and chr(int(code[2:], 16)) in r.iloc[0] and r.iloc[1] is None


def test_a_surrogate_in_a_literal_text():
    # The literal becomes a column of the running pandas' text type, which
    # on pandas 3 is Arrow's.
    text = "x\ud800"
    if PANDAS3:
        with pytest.raises(ValueError, match=r"^the text 'x\\ud800' holds a surrogate code point"):
            W.mvl_upper_fast("pandas", 2, text)
    else:
        assert W.mvl_upper_fast("pandas", 2, text).tolist() == [text.upper()] * 2


@pytest.mark.parametrize("kind", ["string[pyarrow]", nan_arrow_string(), pd.ArrowDtype(pa.string())])
def test_whole_chunk_results_stay_their_own_after_others_are_freed(kind):
    # Cuts, trims and pads write whole result chunks into buffers that may be
    # those of a result just freed (Arrow's pool), or a short copy of a much
    # longer one: every result keeps its own bytes once its input and the
    # results made after it are gone. About 12 MB of texts, more than the
    # 8 MB from which a result's buffers may be mappings of their own.
    import pyarrow.compute as pc
    rng = np.random.default_rng(11)
    words = np.array(["  alpha ", "Beta", "gamma delta", "x", "", "Straße \u3000", "ünïcode"], dtype=object)

    def column(seed):
        picks = np.random.default_rng(seed).integers(0, len(words), 1_000_000)
        values = np.array(["%s %d" % (w, i) if w else "" for i, w in enumerate(words[picks])], dtype=object)
        values[rng.random(len(values)) < 0.05] = None
        return pd.Series(values, dtype=kind, name="c")

    space = "".join(chr(c) for c in range(0x110000) if chr(c).isspace())
    cases = {"trim": ([], lambda a: pc.utf8_trim(a, characters=space)),
             "mid": ([2, 3], lambda a: pc.utf8_slice_codeunits(a, 1, 4)),
             "left": ([9], lambda a: pc.utf8_slice_codeunits(a, 0, 9)),
             "pad": ([16, "both", "é"], lambda a: pc.utf8_center(a, 16, "é"))}
    kept, expected = [], []
    for seed in (1, 2, 1):
        col = column(seed)
        arrow = pa.chunked_array(col.array.__arrow_array__().chunks)
        for name, (args, kernel) in cases.items():
            kept.append((name, twin(name, len(col), col, *args)))
            expected.append(kernel(arrow).cast(arrow.type))
        del col, arrow
    for (name, got), want in zip(kept, expected):
        result = pa.chunked_array(got.array.__arrow_array__().chunks)
        result.validate(full=True)
        assert got.dtype == kind and got.name == "c", name
        assert result.equals(want), name
