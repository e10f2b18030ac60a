"""CLEAN, T, CODE, UNICODE, ISTEXT, ISNONTEXT, TYPE and TEXTJOIN over whole columns in one native loop: the
row form's values and the row loop's type, for every kind of text column and of cell."""
import contextlib
import datetime
import sys

import numpy as np
import pandas as pd
import pyarrow as pa
import pytest

from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC
from moravelcore.wrangle2 import WrangleC2
from tests.wrangle.test_formula_rows import PANDAS3, TEXT_FRAMES, as_written, formula_step, typed


class Text(str):
    pass


def assert_as_row_by_row(df, formula):
    """The step gives what each row through the formula as written gives: its values, their type and the
    column's, or the same error."""
    try:
        expected = as_written(df, formula)
    except Exception as e:  # noqa: BLE001 - the step is to fail the same way
        with pytest.raises(type(e)) as got:
            WrangleC().run_step(df.copy(), formula_step(formula))
        assert (str(got.value) + "\n").startswith(str(e) + "\n")
        return
    out = WrangleC().run_step(df.copy(), formula_step(formula))["out"]
    assert typed(out) == typed(expected)
    assert out.dtype == expected.dtype and list(out.index) == list(df.index)


FORMULAS = [
    "CLEAN(col[s])",
    "T(col[s])",
    "CODE(col[t])",
    "UNICODE(col[t])",
    "CODE(col[s])",  # an empty text: the row form's error
    "ISTEXT(col[s])",
    "ISNONTEXT(col[t])",
    "TYPE(col[s])",
    "TYPE(col[t])",
    'TEXTJOIN(",", False, col[s], col[t])',
    'TEXTJOIN("-", True, col[s], "x", col[t], "")',
    'TEXTJOIN("ü", 1, col[t])',
    'TEXTJOIN("", None, col[t], col[s])',
]


@pytest.mark.parametrize("rows", [6, 1200])  # the row loop builds many rows' texts as pandas' text type
@pytest.mark.parametrize("formula", FORMULAS)
@pytest.mark.parametrize("name", list(TEXT_FRAMES))
def test_text_columns_of_every_kind(name, formula, rows):
    df = TEXT_FRAMES[name]()
    if rows > len(df):
        df = pd.concat([df] * (rows // len(df)), ignore_index=True)
    assert_as_row_by_row(df, formula)


# Every kind of cell an object column holds, beside a text and a missing one.
CELLS = [
    "abc", "", "12", " 1e3 ", "Ça va? 42", "\u01c5", "ß", "日本", "€uro", "\U0001d400x",
    None, np.nan, pd.NA, pd.NaT, np.float64("nan"), 1.5, 3, True, np.float64(2.0), np.int64(4), np.bool_(False),
    Text("x"), b"ab", datetime.date(2020, 1, 1), "\ud800", "a\udfffb", ["a"],
]


@pytest.mark.parametrize("formula", [f for f in FORMULAS if "col[t]" not in f or "col[s]" in f])
@pytest.mark.parametrize("cell", CELLS, ids=repr)
def test_every_kind_of_cell_in_a_column_of_objects(cell, formula):
    s = pd.Series(["ab", cell, None, "Zz"], dtype=object)
    t = pd.Series(s.iloc[::-1].to_numpy(), dtype=object)
    assert_as_row_by_row(pd.DataFrame({"s": s, "t": t}), formula)


# Texts that the host's float() takes, or nearly takes: T gives the empty text exactly for those it takes.
NUMBER_TEXTS = [
    "12", "-1.5e3", "+.5", "5.", "1E5", "1e-05", "NaN", "-nan", "inf", "+Infinity", "iNfInItY", "1_000",
    "1_000.000_1", "1e1_0", " 12 ", "\t3\n", "\x0b4\x0c\r", "0", "00.00", "1e999",
    "", " ", ".", "e5", "1e", "1e+", "1e5.5", "infinit", "infinityy", "in", "nan_", "1__0", "_1", "1_", "1_.5",
    "1._5", "1_e5", "0x10", "1,000", "+-1", "- 1", "1 2", "1\x00", "\x1c5", "5\x1f", "abc", "1.5f", "١٢٣",
    "１２.５", "\u00a012\u2003", "1\u3000", "²", "½", "Ⅻ", "-٣e٢", "٣_٣", "naïve", "1é", "\u00a0",
]


@pytest.mark.parametrize("kind", ["object", "string[pyarrow]"] + (["str"] if PANDAS3 else []))
def test_t_tells_numbers_as_the_host_float_does(kind):
    df = pd.DataFrame({"s": pd.Series(NUMBER_TEXTS + [None], dtype=kind)})
    assert_as_row_by_row(df, "T(col[s])")


# Every code point in texts of 64, and the first character of each.
CODE_POINTS = [c for c in range(0, 0x31000) if not 0xD800 <= c < 0xE000] + list(range(0xE0000, 0xE0080))


@pytest.mark.parametrize("kind", ["object", "string[pyarrow]"] + (["str"] if PANDAS3 else []))
def test_clean_and_code_on_every_character(kind):
    chars = "".join(map(chr, CODE_POINTS))
    texts = [chars[i:i + 64] for i in range(0, len(chars), 64)]
    df = pd.DataFrame({"s": pd.Series(texts, dtype=kind)})
    assert_as_row_by_row(df, "CLEAN(col[s])")
    assert_as_row_by_row(df, "CODE(col[s])")


def test_a_column_of_other_values_keeps_the_row_loop():
    # Numbers in a column of objects: TEXTJOIN writes their text form, CLEAN refuses them.
    df = pd.DataFrame({"s": pd.Series(["a", 5, None, 2.5], dtype=object), "t": ["b", "c", None, "d"]})
    assert_as_row_by_row(df, 'TEXTJOIN(",", False, col[s], col[t])')
    assert_as_row_by_row(df, "CLEAN(col[s])")
    assert_as_row_by_row(df, "TYPE(col[s])")


@pytest.mark.parametrize("kind", ["string[pyarrow]", pd.ArrowDtype(pa.string()), pd.ArrowDtype(pa.large_string())])
@pytest.mark.parametrize("formula", ["ISTEXT(col[s])", "ISNONTEXT(col[s])", "TYPE(col[s])", "CLEAN(col[s])"])
@pytest.mark.parametrize("start", [0, 3, 8, 13])
def test_arrow_columns_cut_anywhere_in_their_validity_bits(start, formula, kind):
    # Rows of a frame cut from its start: the Arrow array begins inside a byte of its bits; a column of
    # two arrays joined holds two chunks.
    values = (["ab", None, "Cd", None, None, "e", "f", None, "g"] * 7)[:61]
    s = pd.Series(values, dtype=kind)
    for df in (pd.DataFrame({"s": s}).iloc[start:], pd.DataFrame({"s": pd.concat([s.iloc[start:], s.iloc[5:]])})):
        assert_as_row_by_row(df, formula)


@contextlib.contextmanager
def row_loop_forced(formula):
    """The formula's function replaced by a plain function calling it: the step takes the row loop."""
    name = "mvl_" + formula.split("(")[0].lower()
    form = getattr(WrangleC2, name)
    setattr(WrangleC2, name, staticmethod(lambda *args: form(*args)))
    try:
        yield
    finally:
        setattr(WrangleC2, name, staticmethod(form))


def step_result(df, formula):
    try:
        out = WrangleC().run_step(df.copy(), formula_step(formula))["out"]
    except Exception as e:  # noqa: BLE001 - compared with the row loop's
        return type(e), str(e)
    return str(out.dtype), typed(out), list(out.index)


def assert_as_row_loop(df, formula):
    """The step gives what it gives through the row loop: values, their types, the column's type, or the
    same error."""
    got = step_result(df, formula)
    with row_loop_forced(formula):
        expected = step_result(df, formula)
    assert got == expected


def cut(values, rows):
    return (values * (rows // len(values) + 1))[:rows]


# Columns of every kind but texts of pandas' own, with their blanks: NaN, NA, NaT, a categorical's missing code.
OTHER_COLUMNS = {
    "int64": lambda n: pd.Series(cut([3, -1, 0, 2 ** 40], n)),
    "float64 with NaN": lambda n: pd.Series(cut([1.5, np.nan, -0.0, 3.0, np.inf], n)),
    "complex": lambda n: pd.Series(cut([1 + 2j, 0j, complex("nan")], n)),
    "Int64": lambda n: pd.Series(cut([1, None, 3], n), dtype="Int64"),
    "Float64": lambda n: pd.Series(cut([1.5, None, 2.0], n), dtype="Float64"),
    "Float64 with a NaN beside NA": lambda n: pd.Series(cut([1.5, None, 0.0], n), dtype="Float64") / cut([1, 1, 0], n),
    "boolean": lambda n: pd.Series(cut([True, None, False], n), dtype="boolean"),
    "bool": lambda n: pd.Series(cut([True, False, False], n)),
    "datetime64 with NaT": lambda n: pd.Series(pd.to_datetime(cut(["2020-01-02 00:00", None, "1999-12-31 10:00"], n))),
    "dates with a zone": lambda n: pd.Series(pd.to_datetime(cut(["2020-01-02", None], n)).tz_localize("UTC")),
    "durations": lambda n: pd.Series(pd.to_timedelta(cut([1, None, 30], n), unit="s")),
    "Arrow texts": lambda n: pd.Series(cut(["ab", None, "", "Ça 1", "12"], n), dtype=pd.ArrowDtype(pa.string())),
    "Arrow large texts": lambda n: pd.Series(cut(["ab", None, "ß-x", "3"], n), dtype=pd.ArrowDtype(pa.large_string())),
    "Arrow integers": lambda n: pd.Series(cut([1, None, 7], n), dtype=pd.ArrowDtype(pa.int64())),
    "Arrow floats": lambda n: pd.Series(cut([1.5, None, 2.0], n), dtype=pd.ArrowDtype(pa.float64())),
    "categorical of texts": lambda n: pd.Series(cut(["b", None, "a", "Ça 1", "12", "b"], n), dtype="category"),
    "categorical of texts, one unused": lambda n: pd.Series(pd.Categorical(cut(["b", None, "a"], n),
                                                                           categories=["a", "b", ""])),
    "categorical of numbers": lambda n: pd.Series(cut([2, None, 1.5], n), dtype="category"),
    "categorical of texts and a number": lambda n: pd.Series(cut(["ab", None, "ab", 5], n), dtype="category"),
    "categorical without a blank": lambda n: pd.Series(cut(["x", "yz"], n), dtype="category"),
}

# What the column stands beside: the frame's common type decides what a row shows.
NEIGHBOURS = {
    "alone": None,
    "beside integers": lambda n: pd.Series(range(n)),
    "beside floats": lambda n: pd.Series(np.linspace(0, 1, n)),
    "beside Float64": lambda n: pd.Series(np.linspace(0, 1, n), dtype="Float64"),
    "beside texts": lambda n: pd.Series(cut(["q", None], n), dtype=object),
}

ONE_COLUMN = ["ISTEXT(col[s])", "ISNONTEXT(col[s])", "TYPE(col[s])", "T(col[s])", "CLEAN(col[s])",
              "CODE(col[s])", "UNICODE(col[s])"]
# Row-only functions of a column among constants: a categorical's computed once per code.
AMONG_CONSTANTS = ["RIGHT(col[s], 2)", 'SUBSTITUTE(col[s], "a", "X", 1)', 'REPLACE(col[s], 1, 1, "Z")',
                   "ISERR(col[s])", "ISERROR(col[s])"]


@pytest.mark.parametrize("rows", [6, 1200])
@pytest.mark.parametrize("neighbour", list(NEIGHBOURS))
@pytest.mark.parametrize("kind", list(OTHER_COLUMNS))
def test_columns_of_other_kinds_as_the_row_loop(kind, neighbour, rows):
    columns = {"s": OTHER_COLUMNS[kind](rows)}
    if NEIGHBOURS[neighbour]:
        columns["z"] = NEIGHBOURS[neighbour](rows)
    df = pd.DataFrame(columns)
    for formula in ONE_COLUMN + AMONG_CONSTANTS:
        assert_as_row_loop(df, formula)
    # Joined as the row form writes each value that is no text, missing ones skipped.
    assert_as_row_loop(df, 'TEXTJOIN(",", True, col[s])')
    if "z" in df:
        assert_as_row_loop(df, 'TEXTJOIN("-", False, col[z], col[s], 5, None, 2.5, True, "")')


# One result for every row, spread over the frame's own labels, into a column that stands already.
@pytest.mark.parametrize("kind", ["int64", "bool", "complex", "float64 with NaN", "Int64", "dates with a zone",
                                  "categorical without a blank"])
def test_a_result_the_same_in_every_row_as_the_row_loop(kind):
    df = pd.DataFrame({"s": OTHER_COLUMNS[kind](7), "out": list("abcdefg")}, index=[5, 3, 9, 0, 2, 8, 1])
    for formula in ["ISTEXT(col[s])", "ISNONTEXT(col[s])", "TYPE(col[s])", "T(col[s])", "ISERR(col[s])"]:
        assert_as_row_loop(df, formula)


# A truth the same in every row, set into a column that stands: the frame pandas' own positional set gives
# (its blocks, the column a new array: a column read before keeps its values, one read after shows the new),
# without a warning on a frame taken from another.
@pytest.mark.parametrize("formula, value", [("ISTEXT(col[v])", False), ("ISNONTEXT(col[v])", True)])
def test_a_truth_the_same_in_every_row_set_as_pandas_sets_it(formula, value):
    base = pd.DataFrame({"v": range(6), "s": list("abcdef"), "out": [not value] * 6, "w": np.linspace(0, 1, 6)})
    for df in (base.copy(), base[base["v"] >= 0], base.iloc[1:4]):
        expected = df.copy()
        expected.isetitem(2, value)
        held = df["out"]
        got = WrangleC().run_step(df, formula_step(formula))
        assert got is df
        pd.testing.assert_frame_equal(got, expected)
        assert held.tolist() == [not value] * len(df)
        assert df["out"].tolist() == [value] * len(df)
        assert [(b.dtype, b.mgr_locs.as_array.tolist()) for b in df._mgr.blocks] == [
            (b.dtype, b.mgr_locs.as_array.tolist()) for b in expected._mgr.blocks]


# The same truth over as many rows, in frames large enough that the column is shared between them: each frame
# holds pandas' own column, and a write into one changes no other frame nor a later step's result.
def test_a_truth_spread_over_many_rows_is_each_frames_own():
    n = 1 << 16
    wc = WrangleC()
    for formula, value in [("ISTEXT(col[v])", False), ("ISNONTEXT(col[v])", True)]:
        for index in (pd.RangeIndex(n), pd.RangeIndex(5, 5 + 2 * n, 2), pd.Index(np.arange(n) * 3)):
            frames = [pd.DataFrame({"v": np.arange(n), "out": 0.5}, index=index) for _ in range(2)]
            for df in frames:
                expected = df.copy()
                expected["out"] = value
                pd.testing.assert_frame_equal(wc.run_step(df, formula_step(formula)), expected)
            first, second = frames
            first.iloc[0, 1] = not value
            first.loc[index[-1], "out"] = not value
            assert second["out"].tolist() == [value] * n
            assert first["out"].sum() == (n - 2 if value else 2)
            assert wc.run_step(pd.DataFrame({"v": np.arange(n)}), formula_step(formula))["out"].tolist() == [value] * n


# The answer known from the column's type is the type of the column read, as the frame holds it now: among
# columns of other types, after an earlier set replaced it (texts over numbers, numbers over texts), in a
# frame whose one block holds several columns.
def test_istext_from_the_type_of_the_column_read_as_it_stands():
    n = 5
    df = pd.DataFrame({"a": range(n), "s": cut(["x", None], n), "b": np.linspace(0, 1, n), "c": range(n)})
    for formula in ["ISTEXT(col[s])", "ISNONTEXT(col[s])", "ISTEXT(col[c])", "ISNONTEXT(col[b])"]:
        assert_as_row_loop(df, formula)
    wc = WrangleC()

    def into(column, formula):
        return Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: column, StepParam.FORMULA_EXPRESSION: formula})

    df = wc.run_step(df, into("c", 'CONCAT("t", col[a])'))
    df = wc.run_step(df, into("s", "col[b] + 1"))
    for formula in ["ISTEXT(col[c])", "ISNONTEXT(col[c])", "ISTEXT(col[s])", "ISTEXT(col[a])"]:
        assert_as_row_loop(df, formula)
    assert list(wc.run_step(df, formula_step("ISTEXT(col[c])"))["out"]) == [True] * n


# What a formula's text keeps between steps is its shape alone: the same text over columns of other types
# reads each column as it is, and a function replaced on the class between steps is the one called (also
# inside a call, and where the column's type alone would have answered).
def test_a_formula_text_kept_between_steps_reads_each_frame_and_function_anew(monkeypatch):
    n = 6
    frames = [pd.DataFrame({"v": pd.Series(cut(values, n), dtype=dtype)}) for values, dtype in [
        ([1, 2], "int64"), (["x", None], object), (["x", None], "category"), ([1.5, np.nan], "float64"),
        (["x", 2], object)]]
    formulas = ["ISTEXT(col[v])", "ISNONTEXT(col[v])", "TYPE(col[v])", "LEN(T(col[v]))"]
    for df in frames + frames[::-1]:
        for formula in formulas:
            assert_as_row_loop(df, formula)
    wc = WrangleC()
    assert wc.run_step(frames[0].copy(), formula_step("ISTEXT(col[v])"))["out"].tolist() == [False] * n
    monkeypatch.setattr(WrangleC2, "mvl_istext", staticmethod(lambda t: "patched"))
    monkeypatch.setattr(WrangleC2, "mvl_t", staticmethod(lambda t: "xyz"))
    for df in frames:
        assert wc.run_step(df.copy(), formula_step("ISTEXT(col[v])"))["out"].tolist() == ["patched"] * n
        assert wc.run_step(df.copy(), formula_step("LEN(T(col[v]))"))["out"].tolist() == [3] * n


def late(values, rows, at, late_value):
    """`values` over `rows` rows, with `late_value` first met at row `at`."""
    column = cut(values, rows)
    column[at] = late_value
    return column


# Columns whose classes of cells are met only far down: a blank, a category first used there, a
# categorical of many categories (wider codes).
LATE_COLUMNS = {
    "float64, NaN late": lambda n: pd.Series(late([1.5, 2.0], n, n - 7, np.nan)),
    "float32 with NaN": lambda n: pd.Series(late([1.5, 2.0], n, n // 2, np.nan), dtype="float32"),
    "datetime64[s], NaT late": lambda n: pd.Series(pd.to_datetime(late([10, 20], n, n - 1, None), unit="s")).astype(
        "datetime64[s]"),
    "durations, NaT late": lambda n: pd.Series(pd.to_timedelta(late([1, 2], n, n - 3, None), unit="s")),
    "categorical, category and blank late": lambda n: pd.Series(
        pd.Categorical(late(["a", "b"], n, n - 2, None), categories=["a", "b", "c"])).where(
        np.arange(n) != n - 5, "c"),
    "categorical of 300 categories": lambda n: pd.Series(
        pd.Categorical([None if i == n - 1 else "c%d" % (i % 300) for i in range(n)])),
    "Arrow texts, blank late": lambda n: pd.Series(late(["ab", "c"], n, n - 1, None), dtype=pd.ArrowDtype(pa.string())),
}


@pytest.mark.parametrize("neighbour", ["alone", "beside texts", "beside Float64"])
@pytest.mark.parametrize("kind", list(LATE_COLUMNS))
def test_classes_of_cells_met_late_as_the_row_loop(kind, neighbour):
    rows = 10_000  # past the first rows the classes are looked for in
    columns = {"s": LATE_COLUMNS[kind](rows)}
    if NEIGHBOURS[neighbour]:
        columns["z"] = NEIGHBOURS[neighbour](rows)
    df = pd.DataFrame(columns)
    for formula in ONE_COLUMN + AMONG_CONSTANTS:
        assert_as_row_loop(df, formula)


# Floats written as the host writes them: shortest digits, the exponent form below 1e-4 and from 1e16 on.
FLOATS = [0.1, 1e16, 1e15, 123456789012345678.0, 9999999999999998.0, 1e-4, 1e-5, 0.00012, -0.0, 0.0, 5e-324,
          1.7976931348623157e308, 2.5, 1 / 3, -1e22, 1e22, 100.0, 12345.678, np.inf, -np.inf, np.nan, 2 ** 63,
          -2 ** 53 + 1.0]


@pytest.mark.parametrize("neighbour", ["beside texts", "beside integers"])
def test_textjoin_writes_floats_as_the_host_does(neighbour):
    rng = np.random.default_rng(3)
    floats = FLOATS + list(rng.normal(size=300) * 10.0 ** rng.integers(-30, 30, 300))
    df = pd.DataFrame({"s": pd.Series(floats), "z": NEIGHBOURS[neighbour](len(floats))})
    assert_as_row_loop(df, 'TEXTJOIN(";", True, col[z], col[s])')
    assert_as_row_loop(df, 'TEXTJOIN(";", True, col[s], 1e16, -0.0, 0.0001, 2 ** 70)')


def by_apply(df, row_form):
    """The frame's own row-wise apply of the row form, a row that fails on a blank cell giving a missing
    result, as the step's row evaluator does."""
    def one(row):
        try:
            return row_form(row)
        except (TypeError, ValueError):
            if any(v is None or (not isinstance(v, str) and pd.isna(v) is True) for v in row.tolist()):
                return None
            raise
    return df.apply(one, axis=1)


# Frames whose columns are all of one extension type: each row the frame's apply shows is an array of
# that type.
ONE_EXTENSION_TYPE = {
    "categorical of texts": lambda n: pd.DataFrame({"s": pd.Series(
        pd.Categorical(cut(["b", None, "Ça 1", "12", ""], n), categories=["", "12", "b", "Ça 1", "unused"]))}),
    "two categoricals of one type": lambda n: pd.DataFrame({
        "s": pd.Series(cut(["b", None, "a"], n), dtype=pd.CategoricalDtype(["a", "b", "zz"])),
        "t": pd.Series(cut(["a", "zz", None, "b"], n), dtype=pd.CategoricalDtype(["a", "b", "zz"]))}),
    "categorical of numbers": lambda n: pd.DataFrame({"s": pd.Series(cut([2, None, 1.5], n), dtype="category")}),
    "Int64": lambda n: pd.DataFrame({"s": pd.Series(cut([1, None, 3], n), dtype="Int64")}),
    "two Int64": lambda n: pd.DataFrame({"s": pd.Series(cut([1, None, 3], n), dtype="Int64"),
                                         "t": pd.Series(cut([None, 4], n), dtype="Int64")}),
    "Float64 with a NaN beside NA": lambda n: pd.DataFrame(
        {"s": pd.Series(cut([1.5, None, 0.0], n), dtype="Float64") / cut([1, 1, 0], n)}),
    "two Float64, a NaN beside NA": lambda n: pd.DataFrame(
        {"s": pd.Series(cut([1.5, None, 0.0], n), dtype="Float64") / cut([1, 1, 0], n),
         "t": pd.Series(cut([0.5, None], n), dtype="Float64")}),
    "Arrow texts": lambda n: pd.DataFrame({"s": pd.Series(cut(["xa", None, "ab"], n), dtype=pd.ArrowDtype(pa.string()))}),
    "dates with a zone": lambda n: pd.DataFrame(
        {"s": pd.Series(pd.to_datetime(cut(["2020-01-01", None], n)).tz_localize("UTC"))}),
}

ROW_FORMS = {
    "RIGHT(col[s], 2)": lambda r: WrangleC2.mvl_right(r["s"], 2),
    'REPLACE(col[s], 2, 1, "Q")': lambda r: WrangleC2.mvl_replace(r["s"], 2, 1, "Q"),
    "ISERROR(col[s])": lambda r: WrangleC2.mvl_iserror(r["s"]),
    'SUBSTITUTE(col[s], "a", "X")': lambda r: WrangleC2.mvl_substitute(r["s"], "a", "X"),
    "TYPE(col[s])": lambda r: WrangleC2.mvl_type(r["s"]),
    "ISNONTEXT(col[s])": lambda r: WrangleC2.mvl_isnontext(r["s"]),
    "CLEAN(col[s])": lambda r: WrangleC2.mvl_clean(r["s"]),
    "CODE(col[s])": lambda r: WrangleC2.mvl_code(r["s"]),
    "LEN(RIGHT(col[s], 1))": lambda r: WrangleC2.mvl_len(WrangleC2.mvl_right(r["s"], 1)),
    'RIGHT(col[s], 1) + "x"': lambda r: WrangleC2.mvl_right(r["s"], 1) + "x",
    'TEXTJOIN("-", True, col[s], 7)': lambda r: WrangleC2.mvl_textjoin("-", True, r["s"], 7),
}


def applied(df, row_form):
    try:
        out = by_apply(df, row_form)
    except Exception as e:  # noqa: BLE001 - compared with the step's
        return type(e), str(e)
    return str(out.dtype), typed(out), list(out.index)


@pytest.mark.parametrize("rows", [6, 1200])
@pytest.mark.parametrize("kind", list(ONE_EXTENSION_TYPE))
def test_frames_of_one_extension_type_as_their_apply(kind, rows):
    df = ONE_EXTENSION_TYPE[kind](rows)
    forms = dict(ROW_FORMS)
    if "t" in df:
        forms['TEXTJOIN(",", False, col[t], col[s])'] = lambda r: WrangleC2.mvl_textjoin(",", False, r["t"], r["s"])
        forms["TYPE(col[t])"] = lambda r: WrangleC2.mvl_type(r["t"])
    for formula, row_form in forms.items():
        got, expected = step_result(df, formula), applied(df, row_form)
        if isinstance(expected[0], type):  # the row form's error, the step's help after it
            got = got[0], got[1].split("\n")[0]
        assert got == expected, formula


# Frames of numbers alone: each row holds numpy's numbers of the frame's common type.
NUMBER_FRAMES = {
    "whole numbers": lambda n: {"s": cut([3, -1, 0, 2 ** 62], n), "z": cut([7, 8], n)},
    "whole numbers beside floats": lambda n: {"s": cut([3, -1, 0], n), "z": cut([0.5, np.nan, 1e16, -0.0], n)},
    "truths": lambda n: {"s": cut([True, False, False], n), "z": cut([False, True], n)},
    "unsigned past 2**63": lambda n: {"s": np.array(cut([2 ** 64 - 1, 0, 5], n), dtype="uint64"),
                                      "z": np.array(cut([1, 2], n), dtype="uint64")},
    "float32": lambda n: {"s": np.array(cut([0.1, np.nan, 3.0], n), dtype="float32"),
                          "z": np.array(cut([1.5, 2.0], n), dtype="float32")},
}


@pytest.mark.parametrize("rows", [6, 1200])
@pytest.mark.parametrize("kind", list(NUMBER_FRAMES))
def test_textjoin_on_a_frame_of_numbers_as_the_row_loop(kind, rows):
    df = pd.DataFrame(NUMBER_FRAMES[kind](rows))
    assert_as_row_loop(df, 'TEXTJOIN(",", True, col[s], col[z])')
    assert_as_row_loop(df, 'TEXTJOIN("-", False, col[z], 5, None, "", col[s])')


# A categorical's results made objects (pandas 2) hold one reference a row, over several blocks of rows:
# each text lives as long as the column that shows it, and no longer.
def test_objects_per_category_hold_a_reference_a_row():
    words = ["".join(["w", str(i)]) for i in range(3)]  # made here: no other holder
    rows = 140_000
    df = pd.DataFrame({"s": pd.Categorical.from_codes(np.arange(rows) % 4 - 1, categories=words)})
    step = formula_step("RIGHT(col[s], 5)")

    def counts():
        return [sys.getrefcount(w) for w in words]

    WrangleC().run_step(df.copy(), step)  # the categories' own lookups hold one each from then on
    before = counts()
    values = WrangleC().run_step(df.copy(), step).pop("out").to_numpy()
    held = [int(np.sum([v is w for v in values])) for w in words]
    added = [a - b for a, b in zip(counts(), before)]
    assert added == held and (PANDAS3 or held == [rows // 4] * 3)
    assert [v if isinstance(v, str) else None for v in values] == [None, *words] * (rows // 4)
    del values
    assert counts() == before
