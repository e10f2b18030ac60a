"""Differential formula fuzzer: random well-typed formulas, every form against the others.

Each formula nests one to four catalogue functions, chosen by the parameter and return types the
catalogue itself declares (read when the test runs), over a small frame of awkward values: numbers
with NaN, integers at 2**53 + 1 and near 2**63, texts with missing cells and beyond ASCII, truths,
dates with NaT. Each is checked three ways:

- the RUN_FORMULA step on pandas (column-wise where every function has a twin) against the
  row-wise form applied row by row: every row the row-wise form computes must hold its value;
  a step that fails where every row computes is a fault;
- the step on a Dask frame of several partitions (threads) against the step on pandas: the same
  values, and every computed partition of the type the frame declares;
- the step on a pandas-on-Spark frame against the step on pandas (where pyspark is installed).

A failure is shrunk (a call replaced by one of its arguments or by a literal of its type, while the
difference remains) and reported as the short formula, with what each side gave.

Run more, or another sequence, from the command line:

    FORMULA_FUZZ_SEED=7 FORMULA_FUZZ_COUNT=2000 python -m pytest tests/wrangle/test_formula_fuzz.py
    FORMULA_FUZZ_DASK_COUNT=500 FORMULA_FUZZ_SPARK_COUNT=100  (the engines' own counts)

FORMULA_FUZZ_COUNT (default 250) is the number of formulas checked on pandas; the Dask and Spark
checks take the first FORMULA_FUZZ_DASK_COUNT (default 60) and FORMULA_FUZZ_SPARK_COUNT (default
10) of the same sequence (those that pandas computes; Dask runs them ten to a frame). The seed
defaults to this file's own.

Differences the package defines are in KNOWN, each beside its reason; faults another change is
fixing are in PENDING, apart, with their cause, to be removed when that change is in.
"""
import datetime
import math
import os
import random
import warnings

import numpy as np
import pandas as pd
import pytest

from moravelcore.base_def import MVLEng
from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC
from moravelcore.wrangle2 import WrangleC2

PANDAS3 = int(pd.__version__.split(".")[0]) >= 3
SEED = int(os.environ.get("FORMULA_FUZZ_SEED", "6802"))
COUNT = int(os.environ.get("FORMULA_FUZZ_COUNT", "250"))
DASK_COUNT = int(os.environ.get("FORMULA_FUZZ_DASK_COUNT", "60"))
SPARK_COUNT = int(os.environ.get("FORMULA_FUZZ_SPARK_COUNT", "10"))

# What same() gives for two whole numbers past 2**53 that differ by the rounding of a double, and
# the rows of the frame whose whole numbers are past 2**53 (a float64 cannot hold them).
WIDE_ROUNDING = "whole numbers past 2**53 as doubles"
WIDE_ROWS = {3, 4, 5, 6}
FLOAT_TEXT = "the text of a whole number held as a float"
WRAPPED = "an integer past 64 bits as -2**63"

# Differences the package means to have, each said in the README: (check, function, text in the failure) -> reason.
# The check is "rows" (the step against row by row), "dask" or "spark" (against pandas); the entry
# matches a shrunk formula that calls the function and a failure whose text holds the given text.
KNOWN = {
    ("rows", "RAND", ""): "a new random number in every row and every evaluation",
    ("rows", "RANDBETWEEN", ""): "a new random number in every row and every evaluation",
    ("dask", "RAND", ""): "a new random number in every evaluation",
    ("dask", "RANDBETWEEN", ""): "a new random number in every evaluation",
    ("spark", "RAND", ""): "a new random number in every evaluation",
    ("spark", "RANDBETWEEN", ""): "a new random number in every evaluation",
    ("rows", "NOW", ""): "the clock moves between the two evaluations",
    ("dask", "NOW", ""): "the clock moves between the two evaluations",
    ("dask", "IFNA", "the engine ['"): "Dask's texts are Arrow strings: IFNA puts a number's text in a text column",
    ("spark", "NOW", ""): "the clock moves between the two evaluations",
    ("rows", "ISNUMBER", "UnicodeEncodeError"): "the twin reads texts as ASCII bytes and fails on any other",
    ("rows", "TRIM", "TypeError"): "the twin strips fixed-width numpy texts only; a column of objects is refused",
    ("rows", "VALUE", "ValueError"): "the twin converts the whole column at once: one text that is no number fails it",
    ("rows", "FLOAT", "ValueError"): "the twin converts the whole column at once: one text that is no number fails it",
    ("rows", "ADD", "TypeError"): "numpy refuses texts and objects the host operator joins or repeats",
    ("rows", "", "not Series"): "counts, positions and fill characters of the twins are single values; a twin of a "
    "literal gives a column",
    ("rows", "", "'Series' object cannot be interpreted as an integer"): "the digits of the rounding twins are one "
    "single value",
    ("rows", "", "past 2**53"): "a twin computes in float64 (the arithmetic twins), or gives float64 where a value is "
    "missing (pandas' own rule) or past 64 bits (never a wrapped value): a whole number past 2**53 is then its "
    "nearest double",
    ("rows", "ISNUMBER", "must be str, not numpy.bytes_"): "the twin of one text makes numpy texts, which its byte "
    "replacements refuse",
    ("rows", "DATE", "OutOfBoundsDatetime"): "the twin's dates are nanoseconds, from 1677 to 2262",
    **{("rows", fn, "the step gave '<missing>'"): "pandas compares a nullable text column (a twin of a literal makes "
       "one) as NA where the other side is missing" for fn in ("IS_EQUAL", "IS_UNEQUAL", "IS_LT_OR_EQ",
                                                               "IS_GT_OR_EQ", "IS_GREATER_THAN", "IS_LESS_THAN")},
    ("rows", "", FLOAT_TEXT): "a twin's whole numbers are floats (5.0 where the row-wise form gives 5); a text made "
    "of one shows it",
    ("rows", "GCD", "Cannot cast ufunc"): "the twin computes in integers and refuses a column of floats",
    ("rows", "LCM", "Cannot cast ufunc"): "the twin computes in integers and refuses a column of floats",
    **{("rows", fn, "the step gave "): "NaN is true and None false: a twin gives NaN for a missing value where "
       "the row-wise method gives None" for fn in ("IF", "OR", "AND", "XOR", "NOT")},
    **({("rows", "", "the step gave False, row by row '<missing>'"): "pandas 3's str: truth results are booleans, "
        "false where the text is missing",
        **{("rows", fn, "the step gave '"): "pandas 3's str: its case mappings are Arrow's (UPPER('straße') is "
           "'STRAẞE')" for fn in ("UPPER", "LOWER", "PROPER", "TITLE", "SWAPCASE")}}
       if PANDAS3 else {}),
    ("rows", "IS_UNEQUAL", "the step gave True, row by row False"): "a missing value in a column is unequal to "
    "everything, itself included; row by row None equals None",
    ("rows", "IS_EQUAL", "the step gave False, row by row True"): "a missing value in a column equals nothing, "
    "itself included; row by row None equals None",
    ("rows", "NOT", "'logical_not' not supported"): "the twin is numpy's logical_not, which takes no dates",
    ("rows", "CREATE_INDICES", ""): "row by row it is 0 in every row; the column-wise form numbers the rows",
    ("rows", "POWER", "j)"): "the host's power of a negative number to a fraction is complex, numpy's NaN",
}

# Faults of the Dask and Spark engines another change is fixing (the coordinator removes each entry
# once that change is merged): (check, function, text in the failure) -> cause.
PENDING = {
    ("dask", "MOD", "computes float64 where the frame declares int64"): "MOD by a zero in an integer column gives "
    "NaN, so floats, in the partition holding the zero only; the type decision's made-up rows hold no zero, so "
    "the frame declares int64 (pandas: float64 for the whole column)",
}


def step_of(formula, column="out"):
    return Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: column, StepParam.FORMULA_EXPRESSION: formula})


# --- the frame --------------------------------------------------------------------------------

ROWS = 10


def frame():
    return pd.DataFrame(
        {
            "n": [0, 1, -3, 9007199254740993, 2**62 + 1, 9223372036854775807, -9223372036854775807, 7, 2, -1],
            "x": [1.5, np.nan, -2.25, 0.0, 1e300, -0.5, 3.0, np.nan, 2.5, 100.0],
            "t": ["abc", None, "É é", "", "straße", " x ", "1.5", None, "ab,c", "ßa"],
            "b": [True, False, True, True, False, False, True, False, True, True],
            "d": pd.to_datetime(
                ["2021-01-05 10:30:00", None, "1999-12-31 00:00:00", "2024-02-29 23:59:59", "1970-01-01 00:00:00",
                 "2000-01-01 12:00:00",
                 None, "2038-01-19 03:14:07", "1900-03-01 00:00:00", "2021-06-15 08:00:00"]
            ),
        }
    )


# --- formulas from the catalogue --------------------------------------------------------------

KINDS = {"Integer": "i", "Decimal": "f", "Boolean": "b", "Text": "t", "DateTime": "d"}
ALL = frozenset("ifbtd")


def kinds_of(declared):
    if declared.strip() == "Any":
        return ALL
    return frozenset(KINDS[k.strip()] for k in declared.split(",") if k.strip() in KINDS)


class Fn:
    def __init__(self, rec):
        self.name = rec.name
        self.category = rec.category
        self.ret = kinds_of(rec.return_type)
        self.params = []  # (kinds, required, repeated, literal only)
        for pname, ptype, pdesc in rec.arr_param:
            self.params.append((kinds_of(ptype), pname.startswith("!"), pname.startswith("*"),
                                "Cannot be a column" in pdesc))
        self.fast = hasattr(WrangleC2, "mvl_%s_fast" % rec.name.lower())


def catalogue():
    fns = []
    for rec in WrangleC().arr_f:
        if not rec.name.isidentifier():
            continue
        f = Fn(rec)
        if rec.return_type == "GRID":
            f.ret = frozenset("i")  # the row numbers 0 to n - 1 (CREATE_INDICES)
        if f.ret and all(p[0] for p in f.params):
            fns.append(f)
    return fns


LITERALS = {
    "i": ["0", "1", "2", "-1", "3"],
    "f": ["0.5", "-1.25", "2.0", "0.0", "1e300"],
    "b": ["True", "False"],
    "t": ['"a"', '"é"', '""', '"Ab c"', '"1.5"', '"ß"'],
    "d": ['"2021-01-05"'],
}
# Rarer: most calls on them fail on both sides, which checks nothing else.
WIDE = ["100000000000000000000", "9007199254740993", "-9223372036854775808"]
COLUMNS = {"i": "col[n]", "f": "col[x]", "b": "col[b]", "t": "col[t]", "d": "col[d]"}


class Node:
    """A call (fn and args) or a leaf (text, kind)."""

    def __init__(self, fn=None, args=(), text=None, kind=None):
        self.fn, self.args, self.text, self.kind = fn, list(args), text, kind

    def __str__(self):
        if self.fn is None:
            return self.text
        return "%s(%s)" % (self.fn.name, ", ".join(str(a) for a in self.args))

    def calls(self):
        if self.fn is None:
            return []
        return [self.fn.name] + [c for a in self.args for c in a.calls()]

    def size(self):
        return 1 + sum(a.size() for a in self.args)


def leaf(rng, kinds, literal_only, small=False):
    kind = rng.choice(sorted(kinds))
    if literal_only or rng.random() < 0.35:
        if kind == "i" and not small and rng.random() < 0.15:
            return Node(text=rng.choice(WIDE), kind=kind)
        return Node(text=rng.choice(LITERALS[kind]), kind=kind)
    return Node(text=COLUMNS[kind], kind=kind)


def build(rng, fns, kinds, calls_left, literal_only=False, top=False, small=False):
    """An expression of one of `kinds`, with at most `calls_left` calls in it."""
    if literal_only or calls_left <= 0 or (not top and rng.random() < 0.4):
        return leaf(rng, kinds, literal_only, small), calls_left
    # Well typed: every kind the function may return is one the parameter takes.
    fit = [f for f in fns if f.ret <= kinds]
    if not fit:
        return leaf(rng, kinds, literal_only), calls_left
    fn = rng.choice(fit)
    calls_left -= 1
    args = []
    for i, (pk, required, repeated, literal) in enumerate(fn.params):
        if not required and not repeated and rng.random() < 0.5:
            break  # optional parameters are positional: the rest stay at their defaults
        times = rng.randint(1, 3) if repeated else 1
        for _ in range(times):
            # Counts, positions and digits after the first argument are single values (the twins take
            # no column), and small: the row-wise ROUND of a whole number to -2**63 digits computes
            # 10**(2**63), which does not end.
            single = literal or (i > 0 and pk <= {"i", "f"} and (fn.category == "TEXT" or pk == {"i"}))
            a, calls_left = build(rng, fns, pk, calls_left, literal_only=single, small=single)
            args.append(a)
    return Node(fn, args), calls_left


def formulas(seed, count):
    rng = random.Random(seed)
    fns = catalogue()
    out = []
    for _ in range(count):
        tree, _ = build(rng, fns, ALL, rng.randint(1, 4), top=True)
        out.append(tree)
    return out


# --- values -----------------------------------------------------------------------------------

MISSING = "<missing>"


def cell(v):
    """One value in a form the two sides are compared in."""
    if v is None or v is pd.NaT or v is pd.NA:
        return MISSING
    if isinstance(v, (float, np.floating)) and math.isnan(v):
        return MISSING
    if isinstance(v, (bool, np.bool_)):
        return bool(v)
    if isinstance(v, np.integer):
        return int(v)
    if isinstance(v, np.floating):
        return float(v)
    if isinstance(v, np.datetime64):
        return MISSING if np.isnat(v) else pd.Timestamp(v)
    if isinstance(v, (datetime.datetime, datetime.date)):
        return pd.Timestamp(v)
    if isinstance(v, np.str_):
        return str(v)
    return v


def same(a, b):
    a, b = cell(a), cell(b)
    if isinstance(a, bool) or isinstance(b, bool):
        return type(a) is type(b) and a == b
    num = (int, float)
    if isinstance(a, num) and isinstance(b, num):
        if isinstance(a, int) and isinstance(b, int):
            return a == b
        wide = max(abs(a), abs(b)) >= 2**53
        try:
            a, b = float(a), float(b)
        except OverflowError:  # an exact integer past every double: only its equal matches
            return a == b
        if math.isinf(a) or math.isinf(b):
            return a == b
        if a.is_integer() and b.is_integer():
            if a == b:
                return True
            # A whole number past 2**53 read as a double is off by its rounding.
            return WIDE_ROUNDING if wide and math.isclose(a, b, rel_tol=1e-15) else False
        return math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-300)
    try:
        return type(a) is type(b) and bool(a == b)
    except (TypeError, ValueError):
        return False


def number_texts(a, b):
    """Two texts of one number, one of them a float's text ('31.0', '31')."""
    a, b = cell(a), cell(b)
    if not (isinstance(a, str) and isinstance(b, str)):
        return False
    try:
        return float(a) == float(b) or math.isclose(float(a), float(b), rel_tol=1e-15)
    except ValueError:
        return False


def values(result):
    if isinstance(result, pd.Series):
        return list(result.astype(object))
    return [result] * ROWS


def quiet(fn, *args):
    """fn(*args), with what it warns of kept apart (numpy warns of domain edges by design)."""
    with warnings.catch_warnings(record=True):
        warnings.simplefilter("always")
        with np.errstate(all="ignore"):
            return fn(*args)


class Outcome:
    def __init__(self, values=None, error=None):
        self.values, self.error = values, error

    def __str__(self):
        if self.error is not None:
            # An engine's worker error ends with the Python error it relays.
            lines = [ln.strip() for ln in str(self.error).splitlines() if ln.strip()]
            relayed = [ln for ln in lines if "Error: " in ln or "Exception: " in ln]
            text = relayed[-1] if len(lines) > 1 and relayed else " ".join(lines)
            return "%s: %s" % (type(self.error).__name__, text[:300])
        return repr([cell(v) for v in self.values])


def run(fn, *args):
    try:
        return Outcome(values=quiet(fn, *args))
    except Exception as e:  # noqa: BLE001 - each side's failure is one of the things compared
        return Outcome(error=e)


# --- the three checks -------------------------------------------------------------------------


def by_step(df, formula):
    return values(WrangleC().run_step(df.copy(), step_of(formula))["out"])


# The row-by-row tables: no built-in name, but the import the functions' own look-ups go through.
BARE = {"__builtins__": {"__import__": __import__}}


def by_rows(df, formula):
    """The row-wise form, each row on its own: its value, or the exception it raised."""
    statement = WrangleC._convert_to_pandas_function(MVLEng.PANDAS, -1, formula, False, False)
    code = compile(statement, "<formula>", "eval")
    out = []

    def one(row):
        try:
            out.append(Outcome(values=quiet(eval, code, BARE, {"WrangleC2": WrangleC2, "_mvl_row": row})))
        except Exception as e:  # noqa: BLE001
            out.append(Outcome(error=e))
        return 0

    df.apply(one, axis=1)
    return out


def check_rows(formula):
    """None when the step agrees with the row-wise form, else what differs."""
    df = frame()
    got = run(by_step, df, formula)
    rows = by_rows(df, formula)
    if got.error is not None:
        if all(r.error is None for r in rows):
            return "the step raised %s; row by row: %s" % (got, [cell(r.values) for r in rows])
        return None
    for i, r in enumerate(rows):
        verdict = r.error is not None or same(got.values[i], r.values)
        wide = i in WIDE_ROWS or any(w.lstrip("-") in formula for w in WIDE)
        if verdict is False and wide:
            verdict = WIDE_ROUNDING
        if verdict is False and number_texts(got.values[i], r.values):
            verdict = FLOAT_TEXT
        if verdict is not True:
            return "row %d: the step gave %r, row by row %r%s (step: %s)" % (
                i, cell(got.values[i]), cell(r.values), " (%s)" % verdict if verdict else "", got)
    return None


def engine_frame():
    # Dask and Spark read a missing text as pandas reads one from a file: NaN.
    df = frame()
    df["t"] = [np.nan if v is None else v for v in df["t"]]
    return df


def on_engine(formulas, make_frame, compute):
    """Each formula's step on one frame of the engine, computed together: {position: Outcome}."""
    out = make_frame(engine_frame())
    made, got = [], {}
    for i, f in enumerate(formulas):
        try:
            out = quiet(WrangleC().run_step, out, step_of(f, "out%d" % i))
            made.append(i)
        except Exception as e:  # noqa: BLE001 - a step that fails when it runs is compared too
            got[i] = Outcome(error=e)
    computed = quiet(compute, out, ["out%d" % i for i in made])
    for i in made:
        got[i] = Outcome(values=computed["out%d" % i])
    return got


def differs(want, got):
    """What differs between the step on pandas and on the engine; None when nothing does (a step that
    fails on pandas may fail on the engine in any way, or give values)."""
    if want.error is not None:
        return None
    if got.error is not None:
        return "pandas gave %s; the engine raised %s" % (want, got)
    if len(got.values) != ROWS:
        return "pandas gave %s; the engine %s" % (want, got)
    for a, b in zip(got.values, want.values):
        if same(a, b) is not True:
            tag = " (%s)" % FLOAT_TEXT if number_texts(a, b) else ""
            if isinstance(cell(b), float) and cell(a) == -(2**63) and type(cell(a)) is int:
                tag = " (%s)" % WRAPPED
            return "pandas gave %s; the engine %s%s" % (want, got, tag)
    return None


def check_engine(formula, make_frame, compute):
    want = run(by_step, engine_frame(), formula)
    got = run(on_engine, [formula], make_frame, compute)
    return differs(want, got if got.error is not None else got.values[0])


def dask_frame(df):
    import dask.dataframe as dd

    return dd.from_pandas(df, npartitions=3)


def dask_compute(out, columns):
    import dask

    declared = {c: str(out[c].dtype) for c in columns}
    # to_delayed goes through Dask's legacy frame, which would turn object columns into Arrow texts.
    with dask.config.set({"dataframe.convert-string": False}):
        parts = out.to_delayed()
    whole = out.compute(scheduler="threads")
    for p in dask.compute(*parts, scheduler="threads"):
        for c in columns:
            if str(p[c].dtype) != declared[c]:
                raise AssertionError("a partition computes %s where the frame declares %s" % (p[c].dtype, declared[c]))
    return {c: values(whole[c]) for c in columns}


def check_dask(formula):
    return check_engine(formula, dask_frame, dask_compute)


def spark_compute(out, columns):
    whole = out.to_pandas().sort_index()
    return {c: values(whole[c]) for c in columns}


# --- shrinking and reporting ------------------------------------------------------------------


def smaller(node):
    """Formulas one step smaller than `node`: a call replaced by an argument or a literal."""
    if node.fn is None:
        return
    kinds = node.fn.ret
    for a in node.args:
        if a.fn is not None or a.kind in kinds:
            yield a
    for k in sorted(kinds):
        yield Node(text=LITERALS[k][0], kind=k)
        yield Node(text=COLUMNS[k], kind=k)
    for i, a in enumerate(node.args):
        for s in smaller(a):
            yield Node(node.fn, node.args[:i] + [s] + node.args[i + 1:])
    if node.fn.params and node.fn.params[-1][2] and len(node.args) > 1:
        yield Node(node.fn, node.args[:-1])  # one repeated argument fewer


def shrink(tree, check, limit=60, msg=None):
    msg = msg or check(str(tree))
    tries = 0
    progress = True
    while progress and tries < limit:
        progress = False
        for s in smaller(tree):
            if s.fn is None or s.size() >= tree.size():
                continue
            tries += 1
            m = check(str(s))
            if m is not None:
                tree, msg, progress = s, m, True
                break
            if tries >= limit:
                break
    return tree, msg


def listed(table, name, tree, msg):
    for (check, fn, text), reason in table.items():
        if check == name and (not fn or fn in tree.calls()) and text in msg:
            return reason
    return None


def report(name, tree, check, faults, msg, limit=60):
    # Listed as it stands: no shrinking (on Spark each try is a job).
    if listed(KNOWN, name, tree, msg) or listed(PENDING, name, tree, msg):
        return
    small, msg = shrink(tree, check, limit, msg)
    if msg is None or listed(KNOWN, name, small, msg) or listed(PENDING, name, small, msg):
        return
    faults.append("%s\n    %s\n    (from %s)" % (small, msg, tree))


def finish(faults):
    assert not faults, "seed %d, %d formula(s) differ:\n%s" % (SEED, len(faults), "\n".join(faults))


def fuzz(name, check, trees):
    faults = []
    for tree in trees:
        msg = check(str(tree))
        if msg is not None:
            report(name, tree, check, faults, msg)
    finish(faults)


def fuzz_engine(name, trees, make_frame, compute, batch, limit):
    """The formulas a batch at a time on one engine frame (a job per batch, not per formula); a
    batch that fails as a whole, and every formula that differs, is checked on its own."""
    check = lambda f: check_engine(f, make_frame, compute)  # noqa: E731
    faults = []
    # A formula that fails on pandas may do anything on the engine: nothing to compare.
    wanted = [(t, w) for t in trees for w in [run(by_step, engine_frame(), str(t))] if w.error is None]
    for k in range(0, len(wanted), batch):
        chunk = wanted[k:k + batch]
        try:
            got = on_engine([str(t) for t, _ in chunk], make_frame, compute)
        except Exception:  # noqa: BLE001 - one formula's failure fails the batch's compute
            got = None
        for i, (tree, want) in enumerate(chunk):
            if got is not None and differs(want, got[i]) is None:
                continue
            msg = check(str(tree))
            if msg is not None:
                report(name, tree, check, faults, msg, limit)
    finish(faults)


TREES = formulas(SEED, max(COUNT, DASK_COUNT, SPARK_COUNT))


@pytest.mark.parametrize(
    "formula, want",
    [
        # A literal where a column is usual stands for a column of that value.
        ("REPLACE_EMPTY_NUM(0.5, col[x])", [0.5] * ROWS),
        # A twin's single value (an array of no dimension) stands for a column too.
        ('REPLACE_EMPTY_NUM(FLOAT("12"), col[x])', [12.0] * ROWS),
        ('REPLACE_EMPTY_NUM(col[x], FLOAT("12"))', [1.5, 12.0, -2.25, 0.0, 1e300, -0.5, 3.0, 12.0, 2.5, 100.0]),
        # Whole numbers past 64 bits, as the host computes them.
        ("SIN(100000000000000000000)", None),
        ("MULTIPLY(100000000000000000000, 0)", [0] * ROWS),
        ("col[n] * 100000000000000000000", None),
        ("GCD(col[n], 100000000000000000000)", None),
        ("IF(col[b], 2 ** 70, 0) - 1", None),
        # An entry that is no text is missing in a text function's result.
        ('RJUST(IF(col[b], "", 0.1), 3, "é")',
         ["ééé", None, "ééé", "ééé", None, None, "ééé", None, "ééé", "ééé"]),
        ('UPPER(IF(col[b], col[t], 7))', None),
        # Positions stay integers beside a missing text.
        ('MOD(FIND2("a", col[t]), col[n])', None),
        ('SEARCH("A", col[t]) * 9007199254740993', None),
    ],
)
def test_formulas_of_the_column_wise_edges(formula, want):
    assert check_rows(formula) is None
    got = by_step(frame(), formula)
    if want is not None:
        assert [cell(v) if cell(v) is not MISSING else None for v in got] == want
    for v, r in zip(got, by_rows(frame(), formula)):
        # Exact: the integers the row-wise form computes, never their nearest doubles.
        if r.error is None and isinstance(cell(r.values), int) and not isinstance(cell(r.values), bool):
            assert type(cell(v)) is int and cell(v) == cell(r.values), (formula, v, r.values)


@pytest.mark.parametrize(
    "formula",
    [
        # A choice of a text and a number read by a text function: objects in every partition, as
        # pandas' column holds (a partition whose rows all take the number would give floats, which
        # the text function refuses), and pandas' nullable integers where an entry is no text.
        'SEARCH2("", IF(IF(col[b], False, col[x]), col[t], 0.125), 1)',
        'LEN(IF(col[b], 0.5, col[t]))',
        # Whole numbers past 2**53 and past 64 bits, exactly as the host computes them row by row.
        "IFNA(col[n], -10**20)",
        "ROUND(col[n] * 10**20, 1)",
        "MOD(col[n], 100000000000000000000)",
    ],
)
def test_formulas_of_the_dask_edges(formula):
    pytest.importorskip("dask.dataframe")
    want = run(by_step, engine_frame(), formula)
    assert want.error is None, want
    got = on_engine([formula], dask_frame, dask_compute)[0]
    assert differs(want, got) is None
    for v, w in zip(got.values, want.values):
        # Exact: the integers pandas holds, never their nearest doubles.
        if isinstance(cell(w), int) and not isinstance(cell(w), bool):
            assert type(cell(v)) is int and cell(v) == cell(w), (formula, v, w)


def test_column_wise_step_gives_the_row_wise_values():
    fuzz("rows", check_rows, TREES[:COUNT])


def test_dask_gives_the_pandas_values():
    pytest.importorskip("dask.dataframe")
    fuzz_engine("dask", TREES[:DASK_COUNT], dask_frame, dask_compute, batch=10, limit=60)


@pytest.mark.slow
def test_spark_gives_the_pandas_values(ps):
    # One formula to a frame: each step on Spark plans its own job, and a chain of them grows
    # every later step's plan.
    fuzz_engine("spark", TREES[:SPARK_COUNT], ps.from_pandas, spark_compute, batch=1, limit=15)
