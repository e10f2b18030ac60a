"""RUN_FORMULA steps on pandas and Dask frames, and instant evaluation."""
import numpy as np
import pandas as pd
import pytest

from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC
from moravelcore.wrangle2 import WrangleC2

import tests.wrangle.cudf_standins as cs

UDF_TWICE = "def udf_twice(x):\n    return x * 2\n"
UDF_KIND = "def udf_kind(x):\n    return type(x).__name__\n"


def formula_step(formula, new="out", **extra):
    params = {StepParam.NEW_COLUMN_NAME: new, StepParam.FORMULA_EXPRESSION: formula}
    params.update({StepParam[k]: v for k, v in extra.items()})
    return Step(StepType.RUN_FORMULA, params)


@pytest.fixture
def frame():
    return pd.DataFrame(
        {
            "name": ["alice", "bob", "carol", "dave"],
            "a": [1, -2, 3, 4],
            "x": [0.5, 1.25, -3.0, 2.0],
            "s": ["abcd", "efgh", "ij", "k"],
            "d": pd.to_datetime(["2024-01-31", "2023-02-28", "2020-02-29", "1999-12-31"]),
        }
    )


@pytest.fixture
def wc():
    return WrangleC()


# formula, what a user would write by hand
PANDAS_CASES = [
    ("UPPER(LEFT(col[name], 3))", lambda df: df["name"].str[:3].str.upper()),
    ("ROUND(col[a] * 1.2, 2)", lambda df: (df["a"] * 1.2).round(2)),
    ("ABS(col[a]) + 1", lambda df: df["a"].abs() + 1),
    ("RIGHT(col[s], 2)", lambda df: df["s"].str[-2:]),
    ("YEAR(col[d])", lambda df: df["d"].dt.year),
    ("MONTH(col[d]) * 100 + DAY(col[d])", lambda df: df["d"].dt.month * 100 + df["d"].dt.day),
    ("IF(col[a] > 1, 'big', 'small')", lambda df: pd.Series(np.where(df["a"] > 1, "big", "small"))),
    ("LEN(col[s]) + FACT(3)", lambda df: df["s"].str.len() + 6),
]


@pytest.mark.parametrize("formula, by_hand", PANDAS_CASES)
def test_pandas_formula_steps(wc, frame, formula, by_hand):
    df = frame.copy()
    out = wc.run_step(df, formula_step(formula))
    assert out is df and list(out.columns) == list(frame.columns) + ["out"]
    assert [v for v in out["out"]] == [v for v in by_hand(frame)]


@pytest.mark.parametrize("formula, by_hand", PANDAS_CASES)
def test_filtered_frames_get_values_on_every_row(wc, frame, formula, by_hand):
    # after a filter the row labels have gaps; constant arguments must not misalign
    kept = frame[frame["a"] != -2]
    out = wc.run_step(kept.copy(), formula_step(formula))
    assert out["out"].notna().all()
    assert list(out.index) == [0, 2, 3]
    assert list(out["out"]) == list(by_hand(kept.reset_index(drop=True)))


def test_constant_only_formula_fills_a_filtered_frame(wc, frame):
    kept = frame.iloc[[3, 1]]
    out = wc.run_step(kept.copy(), formula_step("CONCAT('a', 'b')"))
    assert list(out["out"]) == ["ab", "ab"]


# The same formula on frames of other lengths, one after another: the kept translation is the one made for the
# frame's own row count (a constant or a literal argument becomes a column of that many rows).
@pytest.mark.parametrize("formula, value", [("SUM(col[a], 5)", 6.0), ('LEFT("abc", 1)', "a")])
def test_a_formula_kept_for_one_row_count_is_not_used_for_another(wc, formula, value):
    for n in (2, 5, 3):
        out = wc.run_step(pd.DataFrame({"a": [1.0] * n}), formula_step(formula))
        assert out["out"].tolist() == [value] * n


def test_new_column_replaces_the_column_it_reads(wc, frame):
    out = wc.run_step(frame.copy(), formula_step("col[a] * 10", new="a"))
    assert list(out["a"]) == [10, -20, 30, 40] and list(out.columns) == list(frame.columns)


@pytest.mark.parametrize("formula, by_hand", [
    ("SUM(col[a], col[b], 5)", lambda d: d["a"] + d["b"] + 5),
    ("INT2(col[a])", lambda d: np.trunc(d["a"]).astype("int64")),
    ("col[a] > 0", lambda d: d["a"] > 0),
])
def test_a_large_new_column_is_its_own(wc, formula, by_hand):
    # Past 2**16 rows a formula's fresh array is handed to the frame without
    # a copy: the column has the idiom's values and type, and writing into it
    # (or into the columns it read) changes nothing else.
    rng = np.random.default_rng(5)
    df = pd.DataFrame({"a": rng.normal(0, 3, 70_000), "b": rng.normal(0, 3, 70_000)})
    kept = df.copy()
    out = wc.run_step(df, formula_step(formula))
    pd.testing.assert_series_equal(out["out"], by_hand(kept), check_names=False)
    want = out["out"].copy()
    out.loc[0, "out"] = out["out"].iloc[1]
    out.loc[1, "a"] = 1e9
    pd.testing.assert_frame_equal(out[["b"]], kept[["b"]])
    assert out["out"].iloc[1] == want.iloc[1] and out["a"].iloc[0] == kept["a"].iloc[0]


def test_row_values_are_those_apply_shows(wc, frame):
    # the row path hands each function the values the frame's row-wise apply would
    by_apply = frame.apply(lambda r: (type(r["a"]).__name__, type(r["x"]).__name__, type(r["d"]).__name__), axis=1)
    out = wc.run_step(frame.copy(), formula_step("UDF_KIND(col[a]) + UDF_KIND(col[x]) + UDF_KIND(col[d])",
                                                 UDF_DEF_CODE_LIST=[UDF_KIND]))
    assert list(out["out"]) == ["".join(t) for t in by_apply]
    numeric = frame[["a", "x"]]
    by_apply = numeric.apply(lambda r: type(r["a"]).__name__, axis=1)
    out = wc.run_step(numeric.copy(), formula_step("UDF_KIND(col[a])", UDF_DEF_CODE_LIST=[UDF_KIND]))
    assert list(out["out"]) == list(by_apply) == ["float64"] * 4


@pytest.mark.parametrize(
    "df",
    [
        pd.DataFrame({"a": pd.array([1, None, 3], dtype="Int64")}),
        pd.DataFrame({"a": [1, 2, 3]}, index=[5, 5, 6]),
        pd.DataFrame([[1, 2], [3, 4], [5, 6]], columns=["a", "a"]).iloc[:, :1],
        pd.DataFrame({"a": [1, 2, 3], 0: [4, 5, 6]}),
    ],
)
def test_row_path_on_unusual_frames_matches_apply(wc, df):
    out = wc.run_step(df.copy(), formula_step("UDF_TWICE(col[a])", UDF_DEF_CODE_LIST=[UDF_TWICE]))
    by_apply = df.apply(lambda r: r["a"] * 2, axis=1)
    assert [str(v) for v in out["out"]] == [str(v) for v in by_apply]


def test_udf_steps(wc, frame):
    uses_date = "def udf_year(d):\n    return datetime(d.year, 1, 1).year\n"
    calls_other = "def udf_quad(x):\n    return udf_twice(udf_twice(x))\n"
    out = wc.run_step(
        frame.copy(),
        formula_step("UDF_QUAD(col[a]) + UDF_YEAR(col[d]) + ABS(-1)", UDF_DEF_CODE_LIST=[UDF_TWICE, calls_other, uses_date]),
    )
    assert list(out["out"]) == [4 + 2024 + 1, -8 + 2023 + 1, 12 + 2020 + 1, 16 + 1999 + 1]


@pytest.mark.parametrize("formula", ["UDF_TWICE(col[a]) + VAR(col[a], 2, 3)", "MODE(col[a], 1, 1) + HARMEAN(1, 2)"])
def test_functions_that_import_work_beside_udfs(wc, frame, formula):
    # the statistics functions import their host module while they run
    plain = wc.run_step(frame.copy(), formula_step(formula.replace("UDF_TWICE", "PRODUCT(2) * ")))
    out = wc.run_step(frame.copy(), formula_step(formula, UDF_DEF_CODE_LIST=[UDF_TWICE]))
    assert list(out["out"]) == list(plain["out"])
    assert WrangleC.instant_eval(formula, frame, 1, [UDF_TWICE]) == plain["out"][1]


def test_an_empty_udf_list_is_a_step_without_udf(wc, frame):
    out = wc.run_step(frame.copy(), formula_step("ABS(col[a])", UDF_DEF_CODE_LIST=[]))
    assert list(out["out"]) == [1, 2, 3, 4]


def test_frames_without_rows(wc):
    empty = pd.DataFrame({"a": pd.Series([], dtype="int64"), "s": pd.Series([], dtype=object)})
    assert len(wc.run_step(empty.copy(), formula_step("ABS(col[a])"))["out"]) == 0
    assert len(wc.run_step(empty.copy(), formula_step("RIGHT(col[s], 1)"))["out"]) == 0


def test_rapids_frames(wc, frame):
    # the cuDF stand-in: every path but the typed row path
    df = cs.CudfStandInDataFrame(frame)
    assert list(wc.run_step(df.copy(), formula_step("ABS(col[a])"))["out"]) == [1, 2, 3, 4]
    assert list(wc.run_step(df.copy(), formula_step("RIGHT(col[s], 1)"))["out"]) == ["d", "h", "j", "k"]
    with pytest.raises(AttributeError, match="^Wrong engine RAPIDS$"):
        wc.run_step(df.copy(), formula_step("RIGHT(col[s], 1)", FORMULA_RETURN_TYPE="Text"))


@pytest.mark.parametrize(
    "formula, registration, error, match",
    [
        ("ABS(col[a]", "", SyntaxError, None),
        ("ABS(col[nope])", "", KeyError, "nope"),
        ("FACT(col[s])", "", Exception, None),
        ("UDF_BAD(col[a])", WrangleC._get_udf_registration_code(["def udf_bad(x):\n    return 1 / 0\n"]),
         ZeroDivisionError, None),
        ("UDF_TWICE(col[a])", "def udf_twice(x:\n", SyntaxError, None),
        ("len(col[s])", "", RuntimeError, "the name 'len'"),
        ("len(col[s])", UDF_TWICE + "\n__udf_dict['udf_twice'] = udf_twice\n", RuntimeError, "the name 'len'"),
        ("UDF_HELPER(1)", "def udf_x(a):\n    return a\ndef h():\n    pass\n__udf_dict['udf_x'] = udf_x\n",
         RuntimeError, "udf_helper"),
    ],
)
def test_failures_leave_the_frame_alone(wc, frame, formula, registration, error, match):
    df = frame.copy()
    with pytest.raises(error, match=match):
        WrangleC._step_run_formula(df, formula_step(formula), registration)
    pd.testing.assert_frame_equal(df, frame)


def test_syntax_errors_name_the_formula(wc, frame):
    with pytest.raises(SyntaxError) as err:
        wc.run_step(frame.copy(), formula_step("ABS(col[a]"))
    assert err.value.filename == "<formula>"
    code = WrangleC._get_lambda_compiled("1 + 2")
    assert code.co_filename == "<formula>" and eval(code) == 3
    with pytest.raises(TypeError):
        WrangleC._get_lambda_compiled(3)


def test_step_argument_errors(wc, frame):
    with pytest.raises(TypeError):
        WrangleC._step_run_formula(frame, formula_step("1"), None)
    with pytest.raises(TypeError):
        WrangleC._step_run_formula(frame, formula_step("1"), 5)
    step = formula_step("1")
    del step.step_params[StepParam.NEW_COLUMN_NAME]
    with pytest.raises(KeyError):
        WrangleC._step_run_formula(frame, step)
    with pytest.raises(AttributeError, match="DataFrame type list unknown"):
        WrangleC._step_run_formula([1], formula_step("1"))


# --- instant evaluation -----------------------------------------------------


@pytest.mark.parametrize(
    "formula, row, udfs, expected",
    [
        ("UPPER(col[name])", 0, [], "ALICE"),
        ("UPPER(col[name])", 3, [], "DAVE"),
        ("UPPER(col[name])", -2, [], "CAROL"),
        ("RIGHT(col[s], 2)", 1, [], "gh"),
        ("IF(col[a] > 1, 'big', 'small')", 2, [], "big"),
        ("UDF_TWICE(col[a])", 1, [UDF_TWICE], -4),
        ("ABS(col[a])", 1, [UDF_TWICE], 2),  # UDF sources send it down the row path
        ("FACT(3) + 1", -1, [], 7),
        ("1 + 2", -1, [], 3),
        ("UDF_TWICE(21)", -1, [UDF_TWICE], 42),
    ],
)
def test_instant_eval(frame, formula, row, udfs, expected):
    before = frame.copy()
    assert WrangleC.instant_eval(formula, frame, row, udfs) == expected
    pd.testing.assert_frame_equal(frame, before)


def test_instant_eval_on_a_filtered_frame(frame):
    kept = frame[frame["a"] > 0]
    assert WrangleC.instant_eval("IF(col[a] > 1, CONCAT('x', col[name]), 'small')", kept, 1, []) == "xcarol"


@pytest.mark.parametrize("formula, value, as_column", [
    ("UPPER('lima')", "LIMA", True), ("LEN('abc')", 3, True),  # their column forms make a constant a column
    ("CONCAT('a', 'b')", "ab", False), ("RIGHT('lima', 2)", "ma", False), ("UPPER(RIGHT('lima', 2))", "MA", False),
])
def test_instant_eval_without_a_row_gives_its_column_forms_value(frame, formula, value, as_column):
    """No row is read: the value is the column-wise form's for the frame's row count, unconverted."""
    got = WrangleC.instant_eval(formula, frame, -1, [])
    if not as_column:
        assert got == value
        return
    assert isinstance(got, pd.Series) and got.tolist() == [value] * len(frame)
    assert list(got.index) == list(range(len(frame)))
    assert len(WrangleC.instant_eval(formula, frame.iloc[:0], -1, [])) == 0


def test_instant_eval_without_a_row_cannot_read_columns(frame):
    with pytest.raises(NameError):
        WrangleC.instant_eval("UPPER(col[name])", frame, -1, [])


@pytest.mark.parametrize(
    "args, error",
    [
        (("UPPER(col[name])", None, 0, []), AttributeError),
        ((5, "df", 0, []), TypeError),
        (("1", "df", 0, None), TypeError),
        (("UPPER(col[name])", "df", 9, []), IndexError),
    ],
)
def test_instant_eval_errors(frame, args, error):
    args = tuple(frame if a == "df" else a for a in args)
    before = frame.copy()
    with pytest.raises(error):
        WrangleC.instant_eval(*args)
    pd.testing.assert_frame_equal(frame, before)
    with pytest.raises(TypeError):
        WrangleC.instant_eval("1", frame, 0)


# --- Dask ---------------------------------------------------------------------


@pytest.fixture
def dd():
    import dask

    dask.config.set(scheduler="sync")
    import dask.dataframe

    return dask.dataframe


@pytest.mark.parametrize("formula, by_hand", PANDAS_CASES)
def test_dask_formula_steps(wc, frame, dd, formula, by_hand):
    kept = frame[frame["a"] != -2]  # label gaps inside the partitions
    ddf = dd.from_pandas(kept, npartitions=2)
    out = wc.run_step(ddf, formula_step(formula))
    got = out.compute()
    assert list(got["out"]) == list(by_hand(kept.reset_index(drop=True)))


@pytest.mark.parametrize(
    "return_type, dtype",
    # Texts in Dask's own text type; integers as floats, which also hold the
    # missing rows pandas gives as floats.
    [(None, "string"), ("Decimal", "float64"), ("Text", "string"), ("Integer", "float64")],
)
def test_dask_row_path_meta(wc, frame, dd, return_type, dtype):
    extra = {"FORMULA_RETURN_TYPE": return_type} if return_type else {}
    formula = "FACT(ABS(col[a]))" if return_type in ("Decimal", "Integer") else "RIGHT(col[s], 1)"
    out = wc.run_step(dd.from_pandas(frame, npartitions=2), formula_step(formula, **extra))
    assert str(out["out"].dtype) == dtype
    values = list(out.compute()["out"])
    assert values == ([1, 2, 6, 24] if return_type in ("Decimal", "Integer") else ["d", "h", "j", "k"])


def test_dask_udf_and_typed_column_wise(wc, frame, dd):
    out = wc.run_step(dd.from_pandas(frame, npartitions=2),
                      formula_step("UDF_TWICE(col[a])", UDF_DEF_CODE_LIST=[UDF_TWICE]))
    assert list(out.compute()["out"]) == [2, -4, 6, 8]
    out = wc.run_step(dd.from_pandas(frame, npartitions=2), formula_step("ABS(col[x])", FORMULA_RETURN_TYPE="Decimal"))
    assert str(out["out"].dtype) == "float64" and list(out.compute()["out"]) == [0.5, 1.25, 3.0, 2.0]


def test_dask_step_reads_nothing_before_compute_and_only_the_columns_read(wc, tmp_path):
    import dask
    import dask.dataframe as ddf
    from dask.callbacks import Callback

    path = tmp_path / "f.csv"
    pd.DataFrame({"a": [1.25, -2.5, 3.75], "b": ["x", "y", "z"], "c": [1, 2, 3]}).to_csv(path, index=False)
    ran = []
    with dask.config.set(scheduler="sync"), Callback(pretask=lambda key, dsk, state: ran.append(key)):
        source = ddf.read_csv(path)
        # The reading operation is the source expression's leaf, found from the
        # frame itself: its class and module differ between Dask releases.
        read_op = next(type(e) for e in source.expr.walk() if not e.dependencies())
        out = wc.run_step(source, formula_step("ROUND(col[a] * 2, 0) + col[a]"))
        assert ran == []
        reads = out["out"].optimize(fuse=False).expr.find_operations(read_op)
        assert [r.columns for r in reads if r.columns] == [["a"]]
        assert out.compute()["out"].tolist() == [3.25, -7.5, 11.75]  # halves to even


# Row by row on Dask: the partitions' values are those of the pandas path;
# the declared column and type are apply's with meta; an empty partition (all
# its rows filtered away) gives no values.
@pytest.mark.parametrize(
    "formula, return_type, dtype",
    [("RIGHT(col[s], 2)", None, "string"), ("FACT(ABS(col[a]))", "Decimal", "float64"),
     ("CONCAT(col[name], col[s])", "Text", "string"), ("LEN(RIGHT(col[s], 1)) + col[a]", "Integer", "float64")],
)
def test_dask_row_path_matches_pandas_per_partition(wc, frame, dd, formula, return_type, dtype):
    extra = {"FORMULA_RETURN_TYPE": return_type} if return_type else {}
    pdf = frame.set_axis([10, 11, 12, 13])
    pdf["name"] = pdf["name"].astype("string[pyarrow]")  # a mix of extension and numpy columns
    ddf = dd.from_pandas(pdf, npartitions=2)
    kept = ddf[ddf["a"] > 2]  # the first partition loses every row
    out = wc.run_step(kept, formula_step(formula, **extra))
    assert str(out["out"].dtype) == dtype and list(out.columns) == list(pdf.columns) + ["out"]
    parts = [p.compute() for p in out.partitions]
    assert len(parts[0]) == 0
    want = wc.run_step(pdf[pdf["a"] > 2].copy(), formula_step(formula))["out"]
    got = out.compute()["out"]
    assert got.index.tolist() == [12, 13] and typed_list(got) == typed_list(want.astype(got.dtype))


UDF_BIG = "def udf_big(x):\n    return None if x < 0 else x > 2\n"


def test_dask_row_path_booleans_with_a_missing_row(wc, frame, dd):
    out = wc.run_step(dd.from_pandas(frame, npartitions=2),
                      formula_step("UDF_BIG(col[a])", UDF_DEF_CODE_LIST=[UDF_BIG], FORMULA_RETURN_TYPE="Boolean"))
    assert str(out["out"].dtype) == "boolean"
    assert [str(p.compute()["out"].dtype) for p in out.partitions] == ["boolean", "boolean"]
    assert out.compute()["out"].tolist() == [False, pd.NA, True, True]


# Values a cast would make up (numbers as truths, or as instants after 1970)
# fail when the frame computes; pandas keeps the numbers.
@pytest.mark.parametrize("return_type", ["Boolean", "Date Time"])
def test_dask_row_values_not_of_the_return_type_fail_at_compute(wc, frame, dd, return_type):
    out = wc.run_step(dd.from_pandas(frame, npartitions=2),
                      formula_step("FACT(ABS(col[a]))", FORMULA_RETURN_TYPE=return_type))
    with pytest.raises(TypeError, match=rf"^The formula's values for column 'out' are float64, not of its "
                                        rf"return type {return_type}$"):
        out.compute()
    assert wc.run_step(frame, formula_step("FACT(ABS(col[a]))", FORMULA_RETURN_TYPE=return_type))["out"].tolist() \
        == [1, 2, 6, 24]


def typed_list(values):
    return [(type(v), repr(v)) for v in values]


def test_dask_row_path_on_worker_processes(wc, frame, dd, dask_client):
    import dask

    with dask.config.set(scheduler=dask_client):
        out = wc.run_step(dd.from_pandas(frame, npartitions=2),
                          formula_step("UDF_TWICE(RIGHT(col[s], 1))", UDF_DEF_CODE_LIST=[UDF_TWICE]))
        assert out.compute()["out"].tolist() == ["dd", "hh", "jj", "kk"]


# Exact cubes give their exact root on every engine and both paths (the
# row-by-row one through FACT, which has no column-wise form).
@pytest.mark.parametrize("formula", ["CBRT(col[c])", "CBRT(col[c]) * FACT(1)"])
def test_cube_roots_of_exact_cubes_on_pandas_and_dask(wc, dd, dask_client, formula):
    import dask

    frame = pd.DataFrame({"c": [27.0, -27.0, 0.125, 1e300, 64.0, -0.0]})
    want = [3.0, -3.0, 0.5, 1e100, 4.0, -0.0]
    assert wc.run_step(frame.copy(), formula_step(formula))["out"].tolist() == want
    out = wc.run_step(dd.from_pandas(frame, npartitions=2), formula_step(formula))
    assert out.compute()["out"].tolist() == want
    with dask.config.set(scheduler=dask_client):
        assert out.compute()["out"].tolist() == want


# A frame Dask reads from a CSV declares its texts as Arrow texts while its
# partitions hold them as objects: a column-wise text formula on them gives
# every partition's texts in the declared type (a missing text stays missing,
# a number IFNA fills becomes its text, as on Arrow partitions).
@pytest.mark.parametrize(
    "formula, want",
    [("UPPER(LEFT(col[s], 2))", ["AB", "EF", None, "K"]), ("IFNA(col[s], 0)", ["abcd", "efgh", "0", "k"])],
)
def test_dask_text_results_in_the_declared_type_on_object_partitions(wc, frame, dd, tmp_path, formula, want):
    import dask

    path = tmp_path / "f.csv"
    pd.concat([frame.assign(s=["abcd", "efgh", None, "k"])] * 3).to_csv(path, index=False)
    out = wc.run_step(dd.read_csv(path, blocksize=path.stat().st_size // 3), formula_step(formula))
    parts = dask.compute(*[out.partitions[i]["out"] for i in range(out.npartitions)])
    assert len(parts) > 1
    assert [str(p.dtype) for p in parts] == [str(out["out"].dtype)] * len(parts)
    assert [None if v is pd.NA else v for v in pd.concat(parts)] == want * 3


# A zero divisor or a value outside a function's domain gives its row inf or NaN, as pandas' own arithmetic
# does, with no numpy RuntimeWarning (the suite turns warnings into errors) and numpy's own settings left as
# they were.
QUIET_CASES = [
    ("REMAINDER(col[x], 0)", [np.nan] * 4),
    ("DIVIDE(col[a], 0)", [np.inf, -np.inf, np.inf, np.inf]),
    ("LOG(col[x] - col[x])", [-np.inf] * 4),
    ("SQRT(col[x])", list(np.sqrt(np.array([0.5, 1.25, np.nan, 2.0])))),
    ("POWER(col[x] - col[x], -1)", [np.inf] * 4),
    ("EXP(col[x] * 10000)", [np.inf, np.inf, 0.0, np.inf]),
]


def same_floats(got, expected):
    np.testing.assert_array_equal(np.asarray(got, dtype=float), np.asarray(expected, dtype=float))


@pytest.mark.parametrize("formula, expected", QUIET_CASES)
def test_numpy_edge_values_give_pandas_values_without_warnings(wc, frame, dd, formula, expected):
    before = np.geterr()
    same_floats(wc.run_step(frame.copy(), formula_step(formula))["out"], expected)
    same_floats(wc.run_step(dd.from_pandas(frame, npartitions=2), formula_step(formula)).compute()["out"],
                expected)
    same_floats([WrangleC.instant_eval(formula, frame, 2, [])], expected[2:3])
    assert np.geterr() == before


@pytest.fixture
def interrupted_leaving_quiet(monkeypatch):
    """numpy's settings restored, then KeyboardInterrupt, at the first outermost leaving of its quiet state (as a
    Ctrl-C arriving then would), on numpy 1's seterr and numpy 2's errstate alike."""
    real_seterr, real_errstate = np.seterr, np.errstate
    state = {"depth": 0, "armed": True}

    def fire():
        if state["armed"]:
            state["armed"] = False
            raise KeyboardInterrupt

    def seterr(**kw):
        old = real_seterr(**kw)
        if kw != {"all": "ignore"}:
            fire()
        return old

    class errstate:
        def __init__(self, **kw):
            self.cm = real_errstate(**kw)

        def __enter__(self):
            state["depth"] += 1
            return self.cm.__enter__()

        def __exit__(self, *exc):
            self.cm.__exit__(*exc)
            state["depth"] -= 1
            if state["depth"] == 0:
                fire()

    monkeypatch.setattr(np, "seterr", seterr)
    monkeypatch.setattr(np, "errstate", errstate)
    return state


@pytest.mark.parametrize("how", ["step", "rows", "instant"])
def test_an_interrupt_while_leaving_numpy_quiet_is_raised(wc, frame, interrupted_leaving_quiet, how):
    before = np.geterr()
    with pytest.raises(KeyboardInterrupt):
        if how == "step":
            wc.run_step(frame.copy(), formula_step("ABS(col[a])"))
        elif how == "rows":  # RIGHT takes the row-by-row path
            wc.run_step(frame.copy(), formula_step("IF(RIGHT('ab', 1) == 'b', ABS(col[a]), 1)"))
        else:
            WrangleC.instant_eval("ABS(col[a])", frame, 1, [])
    assert not interrupted_leaving_quiet["armed"]
    assert np.geterr() == before


def test_the_row_path_is_as_quiet(wc, frame):
    # A frame of numbers alone gives the row form numpy's own numbers; RIGHT takes the row-by-row path.
    numbers = frame[["x"]].copy()
    out = wc.run_step(numbers, formula_step("IF(RIGHT('ab', 1) == 'b', REMAINDER(col[x], 0), 1)"))
    same_floats(out["out"], [np.nan] * 4)


def test_a_udf_keeps_numpy_warnings_its_own(wc, frame):
    udf = "def udf_half(x):\n    import numpy\n    return numpy.float64(x) % 0\n"
    with pytest.warns(RuntimeWarning):
        wc.run_step(frame.copy(), formula_step("UDF_HALF(col[x])", UDF_DEF_CODE_LIST=[udf]))
