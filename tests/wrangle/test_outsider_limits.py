"""What a formula, a filter or a step from someone else can ask of the host is
bounded: an operator (** * << %) whose result would pass the bounds the
formula functions keep is refused before the work starts, wherever the text
enters (formula step column-wise and row by row, instant evaluation, a UDF's
argument, a filter, a worksheet's step list) and on every engine."""
import warnings

import pandas as pd
import pytest

from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wbkm import WorksheetManager
from moravelcore.wrangle import WrangleC
from moravelcore.wrangle2 import WrangleC2

UDF_ID = "def udf_id(x):\n    return x\n"

POWER = "The formula operator \\*\\*: the exact result would be larger than 10000000 bits"
REPEAT = "The formula operator \\*: the repeated text or list would be longer than 100000000 items"
SHIFT = "The formula operator <<: the exact result would be larger than 10000000 bits"
WIDTH = "The formula operator %: a formatted field would be wider than 100000000 characters"

# Constant operands: refused from the sizes alone, whatever the frame holds.
CONSTANT = [
    ("9**9**8", POWER),
    ("9**9**9", POWER),
    ("10**10**10", POWER),
    ("col[a] ** 9**9**9", POWER),
    ("col[a] > 9**9**9", POWER),
    ("-(9**9**9)", POWER),
    ("9**9**8" + " + 1" * 250, POWER),  # deeper in its tree than a few hundred levels
    ("'a' * 2**31", REPEAT),
    ("2**31 * 'a'", REPEAT),
    ("[0] * 2**31", REPEAT),
    ("(0, 1) * 2**40", REPEAT),
    ("1 << 10**10", SHIFT),
    ("'a' * 10**8 + 'b' * 10**8", REPEAT.replace("\\*: the repeated", "\\+: the joined")),
    ("'%1500000000d' % 1", WIDTH),
    ("'%.1500000000f' % 1.5", WIDTH),
    ("'%*d' % (1500000000, 1)", WIDTH),
    ("b'%1500000000d' % 1", WIDTH),
]

# Operands the frame gives: refused when the values are seen.
FROM_VALUES = [
    ("col[s] * 2**31", REPEAT),
    ("'a' * col[n]", REPEAT),
    ("col[big] ** 10**8", POWER),
    ("col[big] << 10**8", SHIFT),
    ("col[big] * col[big]", POWER.replace("\\*\\*", "\\*")),
    ("col[fmt] % 1", WIDTH),
    ("REPT(col[s], 1000) * 10**6", REPEAT),
]

ORDINARY = [
    ("col[a] * 2 + col[a] ** 2 - col[a] % 3", lambda d: d["a"] * 2 + d["a"] ** 2 - d["a"] % 3),
    ("col[s] * 3", lambda d: d["s"] * 3),
    ("2 ** 100 * 0 + col[a]", lambda d: d["a"]),
    ("'%5.1f' % 2.25", lambda d: pd.Series(["  2.2"] * len(d))),
    ("1 << 62", lambda d: pd.Series([1 << 62] * len(d))),
]


def frame():
    return pd.DataFrame({
        "a": [1, 2, 3],
        "s": ["ab", "c", ""],
        "n": [2**31, 1, 0],
        "big": pd.Series([1 << 6_000_000, 1, 2], dtype=object),
        "fmt": ["%1500000000d", "%d", "%s"],
    })


def formula_step(formula, **extra):
    params = {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: formula}
    params.update({StepParam[k]: v for k, v in extra.items()})
    return Step(StepType.RUN_FORMULA, params)


def filter_step(expr):
    return Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: expr})


def as_filter(formula):
    return formula if ">" in formula else f"({formula}) == 0"


# Where a formula's text enters, each a function of (formula, frame) that
# runs it to the end.
ENTRIES = {
    "column-wise step": lambda f, df: WrangleC().run_step(df, formula_step(f)),
    "row-by-row step": lambda f, df: WrangleC().run_step(df, formula_step(f, UDF_DEF_CODE_LIST=[UDF_ID])),
    "UDF argument": lambda f, df: WrangleC().run_step(df, formula_step(f"UDF_ID({f})", UDF_DEF_CODE_LIST=[UDF_ID])),
    "instant, one row": lambda f, df: WrangleC.instant_eval(f, df, 0, []),
    "instant, no row": lambda f, df: WrangleC.instant_eval(f, df, -1, []),
}


@pytest.mark.parametrize("entry", list(ENTRIES))
@pytest.mark.parametrize("formula, message", CONSTANT)
def test_constant_operators_past_the_bounds_are_refused(entry, formula, message):
    df = frame()
    with pytest.raises(OverflowError, match=message):
        ENTRIES[entry](formula, df)
    assert "out" not in df.columns


@pytest.mark.parametrize("entry", ["column-wise step", "row-by-row step", "UDF argument", "instant, one row"])
@pytest.mark.parametrize("formula, message", FROM_VALUES)
def test_operators_on_values_past_the_bounds_are_refused(entry, formula, message):
    with pytest.raises(OverflowError, match=message):
        ENTRIES[entry](formula, frame())


@pytest.mark.parametrize("formula, message", CONSTANT)
def test_filters_refuse_constant_operators_before_any_row(formula, message):
    if formula.startswith("b'") or "<<" in formula:
        pytest.skip("not in the filter language")
    with pytest.raises(OverflowError, match=message):
        WrangleC().run_step(frame(), filter_step(as_filter(formula)))


@pytest.mark.parametrize("formula, message", [c for c in FROM_VALUES if "<<" not in c[0] and "(" not in c[0]]
                         + [("col[s] * 2**31" + " + 'x'" * 250, REPEAT)])  # deep in the filter's tree
def test_filters_refuse_operators_on_values_before_pandas_runs_them(formula, message):
    df = frame()
    with pytest.raises(OverflowError, match=message):
        WrangleC().run_step(df, filter_step(as_filter(formula)))


def test_filters_keep_their_arithmetic():
    df = frame()[["a", "s"]]
    for expr, rows in [("col[a] * 2 > 3", [2, 3]), ("col[a] ** 2 % 3 == 1", [1, 2]),
                       ("col[s].contains('a') or col[a] * 1.5 > 4", [1, 3])]:
        assert WrangleC().run_step(df.copy(), filter_step(expr))["a"].tolist() == rows, expr


@pytest.mark.parametrize("formula, by_hand", ORDINARY)
@pytest.mark.parametrize("entry", ["column-wise step", "row-by-row step"])
def test_ordinary_operators_give_what_they_gave(entry, formula, by_hand):
    df = frame()[["a", "s"]]
    out = ENTRIES[entry](formula, df.copy())
    assert out["out"].tolist() == by_hand(df).tolist()


def test_the_guarded_operators_are_the_hosts():
    ops = __import__("moravelcore.wrangle2", fromlist=["_formula_operators"])._formula_operators
    for a, b in [(7, 3), (-7, 3), (2.5, 2), ("ab", 3), ([1], 2), (True, 5)]:
        assert ops["Mult"](a, b) == a * b
        if not isinstance(a, (str, list)):
            assert ops["Pow"](a, b) == a**b and ops["Mod"](a, b) == a % b
    assert ops["LShift"](3, 4) == 48 and ops["Mod"]("%s-%d", ("x", 2)) == "x-2"
    with pytest.raises(TypeError):
        ops["Mult"]("a", "b")
    with pytest.raises(ZeroDivisionError):
        ops["Mod"](1, 0)
    # POWER keeps the same bound as the operator.
    with pytest.raises(OverflowError, match="POWER: the exact result would be larger than 10000000 bits"):
        WrangleC2.mvl_power(9, 9**8)


def test_a_worksheets_step_list_refuses_and_keeps_the_frame():
    m = WorksheetManager()
    df = frame()[["a", "s"]]
    m.load_df(df)
    m.reset_col_view_stat_list()
    results = m.run_step_list([formula_step("col[a] ** 9**9**9"), filter_step("col[a] > 9**9**9"),
                               formula_step("col[s] * 2**31"), formula_step("col[a] * 2")])
    assert [r.status for r in results] == ["error", "error", "error", "success"]
    assert all("The formula operator" in r.msg for r in results[:3])
    assert m.wbk.df["out"].tolist() == [2, 4, 6] and list(m.wbk.df.columns) == ["a", "s", "out"]


@pytest.fixture
def dask_frame():
    import dask
    import dask.dataframe as dd

    with dask.config.set(scheduler="sync"):
        # Dask would turn the objects of "big" into texts.
        yield dd.from_pandas(frame().drop(columns=["big"]), npartitions=2)


@pytest.mark.parametrize("formula, message", CONSTANT[:6] + FROM_VALUES[:1])
@pytest.mark.parametrize("extra", [{}, {"FORMULA_RETURN_TYPE": "Text"}, {"UDF_DEF_CODE_LIST": [UDF_ID]}],
                         ids=["column-wise", "row-by-row typed", "udf"])
def test_dask(dask_frame, formula, message, extra):
    with pytest.raises(OverflowError, match=message):
        WrangleC().run_step(dask_frame, formula_step(formula, **extra)).compute()


def test_dask_filter(dask_frame):
    with pytest.raises(OverflowError, match=POWER):
        WrangleC().run_step(dask_frame, filter_step("col[a] > 9**9**9"))


@pytest.mark.slow
@pytest.mark.parametrize("formula, message", [CONSTANT[0], CONSTANT[3], CONSTANT[6], FROM_VALUES[0]])
@pytest.mark.parametrize("extra", [{}, {"UDF_DEF_CODE_LIST": [UDF_ID]}], ids=["column-wise", "udf"])
def test_spark(ps, formula, message, extra):
    sdf = ps.from_pandas(frame()[["a", "s"]])
    # The step tells pandas-on-Spark the values' type: no advice on learning it.
    with pytest.raises(Exception, match=message):
        WrangleC().run_step(sdf, formula_step(formula, **extra)).to_pandas()


@pytest.mark.slow
def test_spark_filter(ps):
    with pytest.raises(OverflowError, match=POWER):
        WrangleC().run_step(ps.from_pandas(frame()[["a", "s"]]), filter_step("col[a] > 9**9**9"))


# --- Patterns -------------------------------------------------------------------------------------------------

# Ordinary patterns, with texts where re's reading matters (empty matches, groups that match nothing, anchors
# before a final line break, Unicode classes, a "{" that counts nothing, a "[" inside a set).
PATTERNS = [
    "a+", "x*", "\\d+", "\\w+", "\\s", "\\b", "^a", "b$", "[a-c]", "[^a-c]+", "(a)(b)?", "(?i)AB", "a|b",
    "a{2,3}", "a{,2}", ".", ".*", "(?=b)", "(?<=a)b", "(\\w)\\1", "\\bfoo\\b", "[.]", ",\\s*", "(,)", "(x)?,",
    "(?P<x>a)", "\\W+", "é", "ß", "(?s).", "(?m)^b", "\\Z", "a*?", "(a|ab)(c|bcd)(d*)", "x{e<=1}", "a{x}", "{",
    "a{}", "[a[]", "[]a]", "(?x) a b", "\\N{LATIN SMALL LETTER E WITH ACUTE}", "a++", "(?>a+)b", "(?:ab)*",
]
TEXTS = ["", "a", "ab", "aab b", "foo bar, baz", "a,b,,c", "café ÉTÉ Straße", "12 ab 345", "aa\nb\n", "abcd",
         "x{e<=1}", "a{x}", "[a", "{}", "xy", " \t\n", "abab aa", None,
         # long texts: matched by regex whatever the pattern (short ones by re itself where the pattern is simple)
         "a,b foo " * 150 + "x{e<=1} café\n", "ß" * 1200 + "ab"]


# The text types pandas matches with re (its Arrow strings go to Arrow's engine, as before).
PYTHON_TEXTS = [object, pd.StringDtype("python")]


@pytest.fixture(params=PYTHON_TEXTS, ids=["objects", "python strings"])
def texts(request):
    return pd.Series(TEXTS, dtype=request.param)


def pandas_contains(texts, pattern, **kw):
    # pandas warns of groups in a pattern it only tests for.
    with warnings.catch_warnings():
        warnings.filterwarnings("ignore", "This pattern is interpreted as a regular expression", UserWarning)
        return texts.str.contains(pattern, **kw)


def cells(values):
    return [None if v is None or (isinstance(v, float) and v != v) or v is pd.NA else v for v in values]


@pytest.mark.parametrize("pattern", PATTERNS)
def test_patterns_match_what_re_matches(texts, pattern):
    import re

    n = len(texts)
    # The column-wise functions against pandas' own (which matches with re on these texts) ...
    got = WrangleC2.mvl_contains_fast("PANDAS", n, texts, pattern)
    assert cells(got) == cells(pandas_contains(texts, pattern))
    assert cells(WrangleC2.mvl_countt_fast("PANDAS", n, texts, pattern)) == cells(texts.str.count(pattern))
    # ... the row-wise ones against re ...
    present = [t for t in TEXTS if t is not None]
    assert [WrangleC2.mvl_contains(t, pattern) for t in present] == [re.search(pattern, t) is not None
                                                                      for t in present]
    assert [WrangleC2.mvl_countt(t, pattern) for t in present] == [len(re.findall(pattern, t)) for t in present]
    # ... the filter and SPLIT against pandas' own.
    df = pd.DataFrame({"r": texts})
    kept = WrangleC().run_step(df.copy(), filter_step(f"col[r].contains({pattern!r})"))
    assert kept.to_dict("list") == df[pandas_contains(df["r"], pattern, na=False)].to_dict("list")
    split = WrangleC().run_step(df.copy(), Step(StepType.SPLIT_COLUMN, {StepParam.COLUMN_NAME: "r",
                                                                         StepParam.SPLIT_USING: pattern}))
    want = df["r"].str.split(pat=pattern, expand=True)
    assert [cells(split[c]) for c in split.columns[1:]] == [cells(want[c]) for c in want.columns]
    assert list(split.dtypes.iloc[1:]) == list(want.dtypes)


BACKTRACKS = "(a|aa)+$"  # exponential in the length of the run of a's
LONG = "a" * 45 + "b"
TIMEOUT = "The pattern '\\(a\\|aa\\)\\+\\$' took more than 0.3 seconds on one text of 46 characters"


@pytest.fixture
def short_limit(monkeypatch):
    import moravelcore.wrangle2 as w2

    monkeypatch.setattr(w2, "PATTERN_TIME_LIMIT", 0.3)


def split_step(pattern):
    return Step(StepType.SPLIT_COLUMN, {StepParam.COLUMN_NAME: "r", StepParam.SPLIT_USING: pattern})


# Where a pattern enters: (formula or step maker, how the step runs).
PATTERN_ENTRIES = {
    "CONTAINS column-wise": lambda p: formula_step(f"CONTAINS(col[r], {p!r})"),
    "COUNTT column-wise": lambda p: formula_step(f"COUNTT(col[r], {p!r})"),
    "CONTAINS row by row": lambda p: formula_step(f"CONTAINS(col[r], {p!r})", UDF_DEF_CODE_LIST=[UDF_ID]),
    "UDF argument": lambda p: formula_step(f"UDF_ID(CONTAINS(col[r], {p!r}))", UDF_DEF_CODE_LIST=[UDF_ID]),
    "filter": lambda p: filter_step(f"col[r].contains({p!r})"),
    "filter, any case": lambda p: filter_step(f"col[r].contains({p!r}, case=False)"),
    "SPLIT": split_step,
}


@pytest.mark.parametrize("entry", list(PATTERN_ENTRIES))
@pytest.mark.parametrize("dtype", PYTHON_TEXTS, ids=["objects", "python strings"])
def test_a_pattern_that_backtracks_ends_with_a_clear_error(short_limit, entry, dtype):
    df = pd.DataFrame({"r": pd.Series(["ab", LONG], dtype=dtype)})
    with pytest.raises(TimeoutError, match=TIMEOUT):
        WrangleC().run_step(df, PATTERN_ENTRIES[entry](BACKTRACKS))
    assert list(df.columns) == ["r"]


@pytest.mark.parametrize("entry", ["CONTAINS column-wise", "CONTAINS row by row", "filter", "SPLIT"])
def test_a_pattern_of_choices_only_that_backtracks_ends_with_a_clear_error(short_limit, entry):
    # No repetition of a group, yet exponential: each (a|aa) may take one a or two (re takes seconds
    # on 39 a's, and doubles with every two more).
    df = pd.DataFrame({"r": pd.Series(["ab", "a" * 39], dtype=object)})
    with pytest.raises(TimeoutError, match="took more than 0.3 seconds on one text of 39 characters"):
        WrangleC().run_step(df, PATTERN_ENTRIES[entry]("(?:a|aa)" * 26 + "b"))


@pytest.mark.parametrize("entry", list(PATTERN_ENTRIES))
def test_the_issues_pattern_gives_its_matches(entry):
    # (a+)+$ on 31 a's and another character: the engine answers at once, with re's answer.
    df = pd.DataFrame({"r": pd.Series(["a" * 31 + "!", "aaa"], dtype=object)})
    out = WrangleC().run_step(df, PATTERN_ENTRIES[entry]("(a+)+$"))
    if entry.startswith("filter"):
        assert out["r"].tolist() == ["aaa"]
    elif entry == "SPLIT":
        # re.split's answer (which re itself takes minutes to give on the first text)
        assert [cells(out[c]) for c in out.columns] == [df["r"].tolist(), ["a" * 31 + "!", ""], [None, "aaa"],
                                                        [None, ""]]
    else:
        assert out["out"].tolist() in ([False, True], [0, 1])


def test_a_step_list_with_a_pattern_that_backtracks(short_limit):
    m = WorksheetManager()
    m.load_df(pd.DataFrame({"r": pd.Series(["ab", LONG], dtype=object)}))
    m.reset_col_view_stat_list()
    results = m.run_step_list([filter_step(f"col[r].contains({BACKTRACKS!r})"), split_step(BACKTRACKS),
                               formula_step(f"CONTAINS(col[r], {BACKTRACKS!r})"), split_step(",")])
    assert [r.status for r in results] == ["error", "error", "error", "success"]
    assert all("took more than 0.3 seconds" in r.msg for r in results[:3])
    assert list(m.wbk.df.columns) == ["r", "r_1"]


def test_bad_patterns_get_res_error():
    import re

    with pytest.raises(re.error):
        WrangleC2.mvl_contains_fast("PANDAS", 1, pd.Series(["a"]), "(a")
    with pytest.raises(re.error):
        WrangleC().run_step(pd.DataFrame({"r": pd.Series(["a"], dtype=object)}), filter_step("col[r].contains('(a')"))


@pytest.mark.parametrize("step", [lambda: PATTERN_ENTRIES["CONTAINS column-wise"](BACKTRACKS),
                                  lambda: split_step(BACKTRACKS)], ids=["formula", "split"])
def test_dask_patterns(short_limit, dask_frame, step):
    import dask.dataframe as dd

    df = dd.from_pandas(pd.DataFrame({"r": ["ab", LONG]}), npartitions=2)
    with pytest.raises(TimeoutError, match=TIMEOUT):
        WrangleC().run_step(df, step()).compute()


def test_dask_filters_test_arrow_texts_with_arrows_engine(dask_frame):
    import dask.dataframe as dd

    # Dask holds texts in Arrow: the filter's test is Arrow's, which does not backtrack.
    df = dd.from_pandas(pd.DataFrame({"r": ["ab", LONG]}), npartitions=2)
    with warnings.catch_warnings():
        warnings.filterwarnings("ignore", "This pattern is interpreted as a regular expression", UserWarning)
        out = WrangleC().run_step(df, PATTERN_ENTRIES["filter"](BACKTRACKS)).compute()
    assert out["r"].tolist() == []


@pytest.mark.slow
@pytest.mark.parametrize("entry", ["CONTAINS column-wise", "filter"])
def test_spark_patterns(ps, entry):
    # Spark's Python workers keep the default limit.
    sdf = ps.from_pandas(pd.DataFrame({"r": ["ab", "a" * 60 + "b"]}))
    with pytest.raises(Exception, match="took more than 5 seconds on one text"):
        out = WrangleC().run_step(sdf, PATTERN_ENTRIES[entry](BACKTRACKS))
        out.to_pandas()


@pytest.mark.slow
def test_spark_refuses_a_split_pattern_its_engine_cannot_bound(ps):
    sdf = ps.from_pandas(pd.DataFrame({"r": ["a,b", "a" * 60 + "b"]}))
    with pytest.raises(ValueError, match="SPLIT on Spark gives the pattern '\\(a\\|aa\\)\\+\\$' to Spark's own"):
        WrangleC().run_step(sdf, split_step(BACKTRACKS))
    assert list(sdf.columns) == ["r"]
    # one whose repetitions repeat one character is Spark's to split
    out = WrangleC().run_step(sdf, split_step(", *")).to_pandas()
    assert out["r_1"].tolist() == ["a", "a" * 60 + "b"]


def test_call_heads_are_found_as_the_pattern_finds_them_in_linear_time():
    import random
    import re

    from moravelcore.base_def import MVLEng

    names = {e[1] for e in WrangleC2.arr_fn}

    def by_re(t):
        out, at = [], 0
        for m in re.finditer(WrangleC.FORMULA_REGEX, t):
            name = m.group()[:-1]
            if name not in names:
                raise NameError("Unknown function " + name)
            out.append(t[at:m.start()] + "WrangleC2.mvl_" + name.replace(".", "_").lower() + "(")
            at = m.end()
        return "".join(out) + t[at:]

    rng = random.Random(81)
    tokens = ["ABS", "LEN", "LOG10", "(", ")", "1", ".", "_", "x", " ", "A", "é", "ABS(", "LEN("]
    for _ in range(3000):
        t = "".join(rng.choice(tokens) for _ in range(rng.randint(0, 12)))
        try:
            want = by_re(t)
        except NameError as e:
            with pytest.raises(NameError, match="^" + re.escape(str(e)) + "\\. "):
                WrangleC._replace_function_names(MVLEng.PANDAS, 1, t, False, False)
            continue
        assert WrangleC._replace_function_names(MVLEng.PANDAS, 1, t, False, False) == want, t
    # A long run of capitals without "(" (the host's engine takes half a minute on 5000 of them).
    assert WrangleC._convert_to_pandas_function(MVLEng.PANDAS, 1, "A" * 200_000, False) == "A" * 200_000
