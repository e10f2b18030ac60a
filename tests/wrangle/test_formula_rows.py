"""The row-by-row path against the expression evaluated as written, one row at a time."""
import contextlib
import sys
import threading

import numpy as np
import pandas as pd
import pytest

from moravelcore.base_def import MVLEng
from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC
from moravelcore.wrangle2 import WrangleC2

UDF_KIND = "def udf_kind(x):\n    return type(x).__name__\n"
UDF_BOOM = "def udf_boom(x):\n    if x > 2:\n        raise ValueError('boom at %r' % (x,))\n    return x\n"


def formula_step(formula, udfs=()):
    params = {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: formula}
    if udfs:
        params[StepParam.UDF_DEF_CODE_LIST] = list(udfs)
    return Step(StepType.RUN_FORMULA, params)


def as_written(df, formula, udfs=()):
    """Each row through the translated expression under the row-by-row tables, as apply runs it."""
    statement = WrangleC._convert_to_pandas_function(MVLEng.PANDAS, -1, formula, False, bool(udfs))
    code = compile(statement, "<formula>", "eval")
    if udfs:
        table = {}
        exec(WrangleC._get_udf_registration_code(list(udfs)), {"__udf_dict": table})
    else:
        table = {"__builtins__": {"__import__": __import__}}
    return df.apply(lambda r: eval(code, table, {"WrangleC2": WrangleC2, "_mvl_row": r}), axis=1)


def typed(values):
    return [(type(v), repr(v)) for v in values]


FRAMES = {
    "mixed": pd.DataFrame({"s": ["abcd", "ef", "g", "hij"], "a": [1, 2, 3, 4], "x": [0.5, -1.25, 3.0, 2.0]}),
    "floats": pd.DataFrame({"a": [1.0, 2.5, 3.0, -4.0], "x": [0.5, -1.25, 3.0, 2.0]}),
    "ints and floats": pd.DataFrame({"a": [1, 2, 3, 4], "x": [0.5, -1.25, 3.0, 2.0]}),
    "ints and bools": pd.DataFrame({"a": [1, 2, 3, 4], "x": [True, False, True, True]}),
    "ints": pd.DataFrame({"a": [1, 2, 3, 4], "x": [5, 6, 7, 9]}, index=[10, 3, 7, 1]),
}

FORMULAS = [
    ("STDEV(col[a], col[x], 2)", ()),  # calls only: made directly
    ("VARP(col[a], STDEV(col[x], col[a]), col[a])", ()),
    ("STDEVP(col[a]) + col[x] * 2", ()),  # other expressions: the compiled function
    ("UDF_KIND(col[a]) + '/' + UDF_KIND(col[x])", (UDF_KIND,)),
]


@pytest.mark.parametrize("formula, udfs", FORMULAS)
@pytest.mark.parametrize("name", list(FRAMES))
def test_values_and_types_are_those_of_the_expression(name, formula, udfs):
    df = FRAMES[name]
    out = WrangleC().run_step(df.copy(), formula_step(formula, udfs))["out"]
    expected = as_written(df, formula, udfs)
    assert typed(out) == typed(expected)
    assert list(out.index) == list(df.index) and out.dtype == expected.dtype


@pytest.mark.parametrize(
    "formula",
    ["CONCAT(UPPER(col[s]), LOWER(RIGHT(col[s], 1)), col[s], 'x')", "RIGHT(col[s], -1 + 3)", "RIGHT(col[s], 2)",
     "TODAY() == TODAY()"],
)
def test_text_formulas(formula):
    df = FRAMES["mixed"]
    out = WrangleC().run_step(df.copy(), formula_step(formula))["out"]
    assert typed(out) == typed(as_written(df, formula))


@pytest.mark.parametrize(
    "formula, udfs",
    [("UDF_BOOM(col[a])", (UDF_BOOM,)), ("FACT(col[s])", ()), ("RIGHT(col[s], IF(col[a] > 2, col[x], 1))", ()),
     ("STDEV(col[s], 1)", ())],
)
def test_the_first_failing_row_raises_what_the_expression_raises(formula, udfs):
    df = FRAMES["mixed"]
    with pytest.raises(Exception) as expected:
        as_written(df, formula, udfs)
    before = df.copy()
    with pytest.raises(type(expected.value)) as got:
        WrangleC._step_run_formula(df, formula_step(formula),
                                   WrangleC._get_udf_registration_code(list(udfs)) if udfs else "")
    # The expression's own message, then the help in the formula's terms.
    assert (str(got.value) + "\n").startswith(str(expected.value) + "\n")
    pd.testing.assert_frame_equal(df, before)


def test_columns_of_several_levels_are_read_as_apply_reads_them():
    df = pd.DataFrame([[1, 2.5, "x"], [3, 4.5, "y"]], columns=pd.MultiIndex.from_tuples([("a", 1), ("a", 2), ("s", 1)]))
    out = WrangleC().run_step(df.copy(), formula_step("UDF_KIND(col[a]) + UDF_KIND(col[s])", [UDF_KIND]))
    assert list(out["out"]) == ["SeriesSeries"] * 2


def test_a_reference_in_a_branch_never_taken_is_never_read():
    df = FRAMES["ints"]
    out = WrangleC().run_step(df.copy(), formula_step("UDF_KIND(col[a]) or col[nope]", [UDF_KIND]))
    assert list(out["out"]) == ["int64"] * 4
    with pytest.raises(KeyError, match="nope"):
        WrangleC().run_step(df.copy(), formula_step("col[nope] or UDF_KIND(col[a])", [UDF_KIND]))
    assert WrangleC.instant_eval("STDEV(col[a], 3) or col[nope]", df, 0, []) == pytest.approx(2 ** 0.5)


def test_a_formula_function_replaced_on_the_class_is_the_one_called(monkeypatch):
    # the functions are looked up when the step runs, not kept from an earlier step
    df = FRAMES["mixed"]
    WrangleC().run_step(df.copy(), formula_step("RIGHT(col[s], 1)"))
    monkeypatch.setattr(WrangleC2, "mvl_right", staticmethod(lambda s, n: "patched"))
    assert list(WrangleC().run_step(df.copy(), formula_step("RIGHT(col[s], 1)"))["out"]) == ["patched"] * 4


def test_row_evaluator_survives_pickling():
    import pickle

    statement = "WrangleC2.mvl_right(_mvl_row['s'], 2)"
    ev = pickle.loads(pickle.dumps(WrangleC._FormulaRowEvaluator(statement, "")))
    assert ev(pd.Series({"s": "abcd"})) == "cd"
    assert ev({"s": "xyz"}) == "yz"
    with pytest.raises(RuntimeError):
        WrangleC._FormulaRowEvaluator("len(_mvl_row['s'])", "")


RAN = []
# A UDF registration code that says when it runs.
REGISTRATION = ("import tests.wrangle.test_formula_rows as t\nt.RAN.append(1)\n\n"
                "def udf_one(x):\n    return x\n\n__udf_dict['udf_one'] = udf_one\n")


class _Sent:
    """What a pickled evaluator from elsewhere holds: a class and the texts it is rebuilt from."""

    def __init__(self, cls, *args):
        self.cls, self.args = cls, args

    def __reduce__(self):
        return self.cls, self.args


@pytest.mark.parametrize("cls,extra", [("_FormulaRowEvaluator", ()),
                                       ("_FormulaRowBatchEvaluator", ("out", "object"))])
def test_an_unpickled_evaluator_runs_no_registration_code_before_its_formula_is_checked(cls, extra):
    import pickle

    RAN.clear()
    cls = getattr(WrangleC, cls)
    sent = pickle.dumps(_Sent(cls, "_mvl_row.__class__", REGISTRATION, *extra))
    with pytest.raises(RuntimeError):
        pickle.loads(sent)
    assert RAN == []
    # A formula that passes: the registration code runs, once, after the check.
    ev = pickle.loads(pickle.dumps(_Sent(cls, "udf_one(_mvl_row['s'])", REGISTRATION, *extra)))
    assert RAN == [1] and ev is not None


def test_instant_eval_runs_no_udf_code_before_its_formula_is_checked():
    RAN.clear()
    udf = "import tests.wrangle.test_formula_rows as t\nt.RAN.append(1)\n\ndef udf_one(x):\n    return x\n"
    df = pd.DataFrame({"s": ["a"]})
    with pytest.raises(RuntimeError):
        WrangleC.instant_eval("UDF_ONE(col[s]).__class__", df, 0, [udf])
    assert RAN == []
    assert WrangleC.instant_eval("UDF_ONE(col[s])", df, 0, [udf]) == "a" and RAN == [1]


PANDAS3 = int(pd.__version__.split(".")[0]) >= 3
UDF_SAME = "def udf_same(x):\n    return x\n"
UDF_NONE = "def udf_none(x):\n    return None\n"
UDF_TEXT_OR_NONE = "def udf_text_or_none(x):\n    return x if isinstance(x, str) else None\n"
UDF_LONE = "def udf_lone(x):\n    return '\\ud800' if isinstance(x, str) and x == 'ab' else str(x)\n"  # Arrow holds no lone surrogate
S = ["abcd", None, "Straße", np.nan, "ünï", ""]
T = ["xy", "z", None, "q", np.nan, "ab"]


def texts(s_type, t_type, labels=None):
    df = pd.DataFrame({"s": pd.Series(S, dtype=s_type), "t": pd.Series(T, dtype=t_type), "a": range(len(S))})
    if labels:
        df.columns = pd.Index(list(df.columns), dtype=labels)
    return df


# Each kind of text column, alone, beside another kind and beside numbers;
# pandas 3's `str` labels come with its columns, pandas' own text labels by
# hand.
TEXT_FRAMES = {
    "objects": lambda: texts(object, object),
    "arrow": lambda: texts("string[pyarrow]", "string[pyarrow]")[["s", "t"]],
    "arrow beside numbers": lambda: texts("string[pyarrow]", "string[pyarrow]"),
    "pandas' own texts": lambda: texts("string[python]", "string[python]")[["s", "t"]],
    "pandas' own and arrow": lambda: texts("string[python]", "string[pyarrow]")[["s", "t"]],
    "objects and arrow": lambda: texts(object, "string[pyarrow]"),
    "objects, text labels": lambda: texts(object, object, "string"),
    **({"str": lambda: texts("str", "str")[["s", "t"]],
        "str beside numbers": lambda: texts("str", "str"),
        "str and arrow": lambda: texts("str", "string[pyarrow]")[["s", "t"]],
        "str and objects": lambda: texts("str", object)[["s", "t"]]} if PANDAS3 else {}),
}

TEXT_FORMULAS = [
    ('CONCAT(IFNA(col[s], "-"), RIGHT(IFNA(col[t], "zz"), 1))', ()),
    ('REPLACE(IFNA(col[s], "??"), 2, 1, IFNA(col[t], ""))', ()),
    ('SUBSTITUTE(IFNA(col[s], ""), "a", "o")', ()),
    ('IF(ISBLANK(col[s]), 1, col[s])', ()),  # texts and numbers
    # one call on a text column: computed over the whole column, the row form's values
    ("RIGHT(col[s], 2)", ()),
    ("RIGHT(col[t])", ()),
    ("RIGHT(col[s], 0)", ()),
    ("RIGHT(col[s], -1)", ()),
    ("RIGHT(col[s], True)", ()),
    ('SUBSTITUTE(col[s], "a", "oo")', ()),
    ('SUBSTITUTE(col[s], "", "-")', ()),
    ('SUBSTITUTE(col[s], "ß", "ss", 0)', ()),
    ('SUBSTITUTE(col[s], "a", "o", 1)', ()),
    ('SUBSTITUTE(col[s], "ß", "śs", 1)', ()),
    ('SUBSTITUTE(col[s], "", "-", 3)', ()),  # before the third character, or nothing past the end
    ('SUBSTITUTE(col[s], "", "é", 7)', ()),
    ('SUBSTITUTE(col[s], "b", "XY", 2)', ()),  # an instance beyond the count
    ('SUBSTITUTE(col[s], "a", "o", -1)', ()),
    ('SUBSTITUTE(col[s], "ü", "", True)', ()),
    ("REPLACE(col[s], 2, 2, col[t])", ()),
    ("REPLACE(col[s], 1, 0, col[t])", ()),
    ("REPLACE(col[t], 3, 9, col[s])", ()),
    ('REPLACE(col[s], 2, 2, "XY")', ()),
    ('REPLACE(col[s], 1, 0, "ü")', ()),
    ('REPLACE(col[s], 9, 1, "")', ()),
    ("ISERR(col[s], col[t])", ()),
    ("ISERROR(col[s])", ()),
    ("UDF_KIND(col[s]) + '/' + UDF_KIND(col[t])", (UDF_KIND,)),  # the missing values as the row shows them
    ("UDF_SAME(col[t])", (UDF_SAME,)),
    ("UDF_NONE(col[s])", (UDF_NONE,)),
    ("UDF_TEXT_OR_NONE(col[t])", (UDF_TEXT_OR_NONE,)),
    ("UDF_LONE(col[t])", (UDF_LONE,)),
]


@pytest.mark.parametrize("rows", [6, 1200])  # on many rows texts come as pandas' text type from their bytes
@pytest.mark.parametrize("formula, udfs", TEXT_FORMULAS)
@pytest.mark.parametrize("name", list(TEXT_FRAMES))
def test_text_columns_of_every_kind(name, formula, udfs, rows):
    df = TEXT_FRAMES[name]()
    if rows > len(df):
        df = pd.concat([df] * (rows // len(df)), ignore_index=True)
    try:
        expected = as_written(df, formula, udfs)
    except Exception as e:  # noqa: BLE001 - the step is to fail the same way (a lone surrogate on pandas 3)
        with pytest.raises(type(e)) as got:
            WrangleC().run_step(df.copy(), formula_step(formula, udfs))
        assert str(got.value) == str(e)
        return
    out = WrangleC().run_step(df.copy(), formula_step(formula, udfs))["out"]
    assert typed(out) == typed(expected)
    assert out.dtype == expected.dtype and list(out.index) == list(df.index)


@pytest.mark.parametrize("formula", ["RIGHT(col[s], 2.5)", 'REPLACE(col[s], 0, 1, "x")', "RIGHT(col[s], \"a\")",
                                     'SUBSTITUTE(col[s], "a", "o", 2.0)', "REPLACE(col[s], 0, 1, col[t])",
                                     "REPLACE(col[s], 2, -1, col[t])"])
@pytest.mark.parametrize("name", list(TEXT_FRAMES))
def test_a_value_the_row_form_refuses_fails_as_it_does_row_by_row(name, formula):
    df = TEXT_FRAMES[name]()
    with pytest.raises(Exception) as expected:
        as_written(df, formula)
    with pytest.raises(type(expected.value)) as got:
        WrangleC().run_step(df.copy(), formula_step(formula))
    assert (str(got.value) + "\n").startswith(str(expected.value) + "\n")


def test_many_rows_and_columns():
    rng = np.random.default_rng(5)
    df = pd.DataFrame({c: rng.normal(0, 10.0 ** rng.integers(-5, 6), 2000) for c in "abcde"})
    formula = "STDEV(col[a], col[b], col[c], col[d], col[e], col[a])"
    out = WrangleC().run_step(df.copy(), formula_step(formula))["out"]
    assert typed(out) == typed(as_written(df, formula))


@contextlib.contextmanager
def without_twin(name):
    """The class without its column-wise twin `name` within the block, then
    with it where it stood: the class's methods keep the catalogue's order,
    which tests/wrangle2/test_catalogue.py reads (putting it back at the end,
    as a monkeypatch's undo does, failed that test when it came after this one
    in a worker)."""
    members = [k for k in vars(WrangleC2) if k.startswith("mvl_")]
    twin = WrangleC2.__dict__[name]
    delattr(WrangleC2, name)
    try:
        yield
    finally:
        after = members[members.index(name) + 1:]
        moved = {k: WrangleC2.__dict__[k] for k in after}
        for k in after:
            delattr(WrangleC2, k)
        setattr(WrangleC2, name, twin)
        for k in after:
            setattr(WrangleC2, k, moved[k])


def test_what_is_kept_of_a_formula_never_outlives_what_it_read():
    # the path is chosen from the class as it is at each step, the row count
    # is the frame's own, and a refused text is refused every time
    small, large = FRAMES["floats"], pd.concat([FRAMES["floats"]] * 3, ignore_index=True)
    for df in (small, large, small):
        out = WrangleC().run_step(df.copy(), formula_step("ABS(col[a])"))["out"]
        assert out.tolist() == df["a"].abs().tolist()
    with without_twin("mvl_abs_fast"):
        out = WrangleC().run_step(small.copy(), formula_step("ABS(col[a])"))["out"]
        assert typed(out) == typed(as_written(small, "ABS(col[a])"))
    order = [k for k in vars(WrangleC2) if k.startswith("mvl_")]
    assert order.index("mvl_abs_fast") == order.index("mvl_abs") + 1
    for _ in range(2):
        with pytest.raises(RuntimeError, match="private members"):
            WrangleC().run_step(small.copy(), formula_step("ABS(col[a]).__class__"))


def test_a_step_reads_the_labels_its_frame_has_at_that_step():
    # the frame relabelled in place between steps (a new labels object), and
    # its labels kept as a step sets its own column again
    df = pd.DataFrame({"s": ["ab", "c"], "v": [1, 2]})
    w = WrangleC()
    cases = [("ISTEXT(col[s])", ["s", "v", "out"], [True, True]),
             ("ISTEXT(col[s])", ["s", "v", "out"], [True, True]),
             ("ISTEXT(col[s])", ["v", "s", "out"], [False, False]),
             ("T(col[s])", ["v", "s", "out"], ["", ""]),
             ("T(col[s])", ["s", "v", "out"], ["ab", "c"])]
    for formula, labels, values in cases:
        if "out" in df.columns:
            df.columns = labels
        assert w.run_step(df, formula_step(formula))["out"].tolist() == values, (formula, labels)


def test_threads_stepping_frames_of_other_labels_at_once_each_read_their_own_columns():
    # Dask's threaded scheduler runs the partitions of frames whose labels hold the same names at other places;
    # the threads are made to take turns often, between any two of the labels' questions
    dd = pytest.importorskip("dask.dataframe")
    n = 600
    a = pd.DataFrame({"s": [f"s{v % 97}" for v in range(n)], "t": [f"t{v % 89}" for v in range(n)]})
    frames = [a, a[["t", "s"]].rename(columns={"t": "s", "s": "t"}), a.assign(z=1.5)[["z", "t", "s"]]]
    formulas = ["RIGHT(col[s], 2)", "REPLACE(col[s], 1, 1, col[t])"]
    want = [[WrangleC().run_step(f.copy(), formula_step(t))["out"].tolist() for t in formulas] for f in frames]
    crossed = []

    def run(i):
        try:
            for j, text in enumerate(formulas):
                got = WrangleC().run_step(dd.from_pandas(frames[i], npartitions=12), formula_step(text))
                if got.compute(scheduler="threads", num_workers=4)["out"].tolist() != want[i][j]:
                    crossed.append((i, text))
        except Exception as e:  # noqa: BLE001 (reported by the test's own thread)
            crossed.append((i, repr(e)))

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    try:
        threads = [threading.Thread(target=run, args=(i,)) for i in range(len(frames))]
        for t in threads:
            t.start()
        for t in threads:
            t.join(60)
    finally:
        sys.setswitchinterval(interval)
    assert not any(t.is_alive() for t in threads) and crossed == []


# More texts than the tables of kept formulas hold (512), so each is cleared
# while steps run.
MANY_TEXTS = ["CODE(col[s]) + %d" % k for k in range(520)]


class _StepsOnLookup:
    """A method whose first lookup on the class runs steps of many new texts, as a user's descriptor may."""

    def __init__(self, method, df):
        self.method, self.df, self.ran = method, df, 0

    def __get__(self, obj, owner=None):
        if not self.ran:
            self.ran = 1
            for text in MANY_TEXTS:
                WrangleC().run_step(self.df.copy(), formula_step(text))
        return self.method.__get__(obj, owner)


def test_a_step_keeps_its_formula_plan_while_other_steps_clear_the_kept_ones(monkeypatch):
    # the lookup of RIGHT runs the other steps between the plan's read and
    # the binding of RIGHT's arguments
    df = FRAMES["mixed"]
    formula = "RIGHT(LEFT(col[s], 3), 2)"
    expected = typed(WrangleC().run_step(df.copy(), formula_step(formula))["out"])
    lookup = _StepsOnLookup(WrangleC2.__dict__["mvl_right"], df)
    monkeypatch.setattr(WrangleC2, "mvl_right", lookup)
    assert typed(WrangleC().run_step(df.copy(), formula_step(formula))["out"]) == expected
    assert lookup.ran == 1


def test_steps_on_threads_while_the_kept_formulas_are_cleared_give_the_serial_results():
    import threading

    df = FRAMES["mixed"]
    serial = [typed(WrangleC().run_step(df.copy(), formula_step(t))["out"]) for t in MANY_TEXTS]
    got, failures = [None] * len(MANY_TEXTS), []

    def run(part):
        try:
            for i in range(part, len(MANY_TEXTS), 4):
                got[i] = typed(WrangleC().run_step(df.copy(), formula_step(MANY_TEXTS[i]))["out"])
        except Exception as e:  # reported below, with the thread's text
            failures.append((part, repr(e)))

    threads = [threading.Thread(target=run, args=(p,)) for p in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == [] and got == serial


# The row form's operators given a blank cell, or a function's missing
# result, as either operand: where the host's operator refuses it the row's
# result is missing, where it gives a value (None == 2, NaN < 2, NA + 1)
# that value; the other rows keep theirs. The formula takes the row-by-row
# path through a row-only function or beside user-defined functions, called
# or not; a UDF's own failure on a blank stays the step's.
UDF_SAME = "def udf_same(x):\n    return x\n"
UDF_TAIL = "def udf_tail(x):\n    return x[-1:]\n"
NUMBER_OPERATORS = ["-{a}", "+{a}", "{a} + 1", "1 + {a}", "{a} - 1", "{a} * 2", "{a} / 2", "2 / {a}", "{a} ** 2",
                    "{a} % 2", "2 % {a}", "{a} ^ 2", "{a} & 1", "{a} < 2", "2 >= {a}", "{a} == 2", "{a} != 2",
                    "NOT({a} > 1)", "{a} + {a}"]
TEXT_OPERATORS = ["{a} + 'x'", "'x' + {a}", "{a} * 2", "{a} == 'ab'", "{a} != 'ab'", "{a} < 'b'", "{a} + {a}"]
NUMBER_BLANKS = [("None", None, object), ("NaN", np.nan, None), ("NA", pd.NA, "Int64"), ("NaT", pd.NaT, object)]
TEXT_BLANKS = [("None", None, object), ("NaN", np.nan, object), ("NA", pd.NA, "string[pyarrow]")]
if int(pd.__version__.split(".")[0]) >= 3:
    TEXT_BLANKS.append(("str", np.nan, "str"))
# (id, the operand, the UDFs registered): a blank cell itself, or a function's missing result.
NUMBER_OPERANDS = [("col beside a UDF", "col[t]", (UDF_SAME,)), ("N beside a UDF", "N(col[t])", (UDF_SAME,)),
                   ("a UDF's result", "UDF_SAME(col[t])", (UDF_SAME,)),
                   ("LEN(RIGHT)", "LEN(RIGHT(col[s], 9))", ())]
TEXT_OPERANDS = [("col beside a UDF", "col[s]", (UDF_SAME,)), ("a UDF's result", "UDF_SAME(col[s])", (UDF_SAME,)),
                 ("RIGHT", "RIGHT(col[s], 9)", ())]


def operator_cases():
    out = []
    for kind, operators, operands, blanks in (("number", NUMBER_OPERATORS, NUMBER_OPERANDS, NUMBER_BLANKS),
                                              ("text", TEXT_OPERATORS, TEXT_OPERANDS, TEXT_BLANKS)):
        for template in operators:
            for operand_id, operand, udfs in operands:
                for blank_id, blank, dtype in blanks:
                    out.append(pytest.param(kind, template.format(a=operand), udfs, blank, dtype,
                                            id=f"{template.format(a='a')} {operand_id} {blank_id}"))
    return out


def operator_frame(kind, blank, dtype, filled=False):
    """Row 1 blank in the operand's column (and s beside numbers, so that LEN(RIGHT(s, 9)) is missing there);
    `filled`: the same columns, types included, with row 1 holding row 0's value."""
    values = [1, 2, 3] if kind == "number" else ["ab", "cd", "ef"]
    values[1] = blank
    blanked = pd.Series(values, dtype=dtype)
    texts = pd.Series(["ab", None, "ef"])
    df = pd.DataFrame({"t": blanked, "s": texts} if kind == "number" else {"t": texts, "s": blanked})
    if filled:
        df.iloc[1] = df.iloc[0]
    return df


def run_rows(df, formula, udfs):
    return WrangleC().run_step(df, formula_step(formula, udfs))["out"]


def host_on_blank(formula, udfs, blank):
    """What the host's operator gives the blank operand as the row reads it; None where it refuses it."""
    expr = formula.replace("NOT(", "(not ").replace("LEN(RIGHT(col[s], 9))", "None").replace("RIGHT(col[s], 9)", "None")
    expr = expr.replace("col[t]", "b").replace("col[s]", "b")
    try:
        return eval(expr, {}, {"b": blank, "N": WrangleC2.mvl_n, "UDF_SAME": lambda x: x})  # noqa: S307 - the table's
    except TypeError:
        return None


@pytest.mark.parametrize("kind, formula, udfs, blank, dtype", operator_cases())
def test_an_operator_given_a_blank_gives_a_missing_result(kind, formula, udfs, blank, dtype):
    try:
        whole = run_rows(operator_frame(kind, blank, dtype, filled=True), formula, udfs)
    except TypeError:
        # Refused in every row (a float's ^, a text's &): still refused with the blank.
        with pytest.raises(TypeError):
            run_rows(operator_frame(kind, blank, dtype), formula, udfs)
        return
    out = run_rows(operator_frame(kind, blank, dtype), formula, udfs)
    for i in (0, 2):
        assert out.iloc[i] == whole.iloc[i], (list(out), list(whole))
    expected = host_on_blank(formula, udfs, blank)
    if expected is None or pd.isna(expected):
        assert pd.isna(out.iloc[1]), list(out)
    else:
        assert out.iloc[1] == expected, list(out)
    assert out.dtype == pd.Series(list(out)).dtype, (list(out), out.dtype)


def as_dask_reads(df):
    """The frame as Dask holds it (its own Arrow texts of objects), and as its row loop reads them: objects
    whose missing text is NaN, as the pandas engine shows a missing text."""
    for c in df.columns:
        if isinstance(df[c].dtype, pd.StringDtype):
            df[c] = df[c].astype(object).where(df[c].notna(), np.nan)
    return df


@pytest.mark.parametrize("kind, formula, udfs, blank, dtype", operator_cases())
def test_an_operator_given_a_blank_on_dask_gives_what_pandas_gives(kind, formula, udfs, blank, dtype):
    dd = pytest.importorskip("dask.dataframe")
    ddf = dd.from_pandas(operator_frame(kind, blank, dtype), npartitions=2)
    try:
        want = list(run_rows(as_dask_reads(ddf.compute()), formula, udfs))
    except TypeError:
        with pytest.raises(TypeError):
            WrangleC().run_step(ddf, formula_step(formula, udfs)).compute()
        return
    made = WrangleC().run_step(ddf, formula_step(formula, udfs))["out"]
    got = made.compute().sort_index()
    assert got.dtype == made.dtype
    for g, w in zip(got, want):
        assert (pd.isna(g) and pd.isna(w)) or g == w, (list(got), want)


# A failure that is not the blank's stays the step's: a UDF's own on the
# blank, and a row without a blank that the operator refuses.
@pytest.mark.parametrize("formula, udfs", [("UDF_TAIL(col[t]) + 'x'", (UDF_TAIL,)), ("col[s] + 1", (UDF_SAME,)),
                                           ("RIGHT(col[s], 1) + 1", ()), ("UDF_SAME(col[s]) - 1", (UDF_SAME,))])
def test_a_failure_other_than_the_blanks_stays_the_steps(formula, udfs):
    df = pd.DataFrame({"t": [1.5, np.nan, 2.5], "s": ["ab", None, "cd"]})
    with pytest.raises(TypeError):
        run_rows(df, formula, udfs)


@pytest.mark.slow
def test_an_operator_given_a_blank_on_spark_gives_what_pandas_gives(ps):
    df = pd.DataFrame({"t": [1.0, np.nan, 3.0], "s": ["ab", None, "ef"]})
    for formula, udfs in [("-N(col[t])", (UDF_SAME,)), ("N(col[t]) + 1", (UDF_SAME,)),
                          ("UDF_SAME(col[t]) * 2", (UDF_SAME,)), ("LEN(RIGHT(col[s], 9)) % 2", ()),
                          ("RIGHT(col[s], 1) + 'x'", ()), ("UDF_SAME(col[s]) < 'b'", (UDF_SAME,))]:
        want = list(run_rows(df.copy(), formula, udfs))
        got = WrangleC().run_step(ps.from_pandas(df).spark.coalesce(1), formula_step(formula, udfs)).to_pandas()
        for g, w in zip(got.sort_index()["out"], want):
            assert (pd.isna(g) and pd.isna(w)) or g == w, (formula, list(got["out"]), want)
