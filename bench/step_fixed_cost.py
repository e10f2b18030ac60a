"""A formula or filter step's own cost: `WrangleC.run_step` against the same
column (or the same rows) made with pandas, on 100 rows (where the step's
translation, checks and bookkeeping are most of the time), 10^6 and 10^7.

Formulas: SUM(col[a], col[b], 5) against `df["out"] = df["a"] + df["b"] + 5`,
ABS(col[a]) against `df["out"] = df["a"].abs()`, ROUND(col[a], 2) against
`df["out"] = df["a"].round(2)`. Filters: col[a] > 0 against `df[df["a"] > 0]`,
col[a] > 0 and col[s] == 'x' against `df[(df["a"] > 0) & (df["s"] == "x")]`.
Each case first checks that both sides give the same column or rows, then
takes the best of several rounds, ours and pandas interleaved; on 100 rows a
round is the mean of many calls. Prints a markdown table; ratio = ours /
pandas (below 1 is faster).

The checks of a right step (second table, 100 rows): SORT, GROUP_BY, a
"Date Time" and a "Boolean" change and a RENAME_COLUMN whose parameters are
right, each step's time beside the time of the host calls its checks add (the
parameter shapes, the cells a type change made missing, the format guess that
keeps pandas' own warning away, the column a rename names), made here from
Python: an upper bound of what the step's C++ spends on them. The type
changes are also made by hand (`df[c] = pd.to_datetime(df[c],
errors="coerce")`, `df[c] = df[c].astype("bool")`) for the step's whole cost.

The third table: ISTEXT and ISNONTEXT of a column without texts, whose
answer is one truth for every row, against that truth assigned
(`frame["out"] = False`, which pandas spreads over the rows): the step's own
cost beside a fill both make. Best of 20 steps (5 at 10^7) a round, ours and
pandas interleaved, 3 rounds (ROUNDS=...).

    python bench/step_fixed_cost.py [rows ...]   # default 100, 10^6 and 10^7
    python bench/step_fixed_cost.py checks       # the second table alone
    python bench/step_fixed_cost.py info [rows ...]   # the third alone (10^6 and 10^7)
    python bench/step_fixed_cost.py worksheet [rows]  # the fourth alone (10^3)

The fourth table: a worksheet of 50 small formula steps, each a new column
(SUM, ABS, ROUND, UPPER and LEN in turn, the constants changing), run by
`WrangleC.run_step` one step after another on a fresh copy of a 10^3-row
frame, against the same 50 assignments written with pandas
(`df["f0"] = df["a"] + df["b"] + 0`, `df["f1"] = df["a"].abs()`, ...), both
frames checked equal; best of 15 rounds (ROUNDS=...), ours and pandas
interleaved, the copy each round starts from included on both sides.
"""
import os
import sys
import time

import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from moravelcore.steps import Step, StepParam, StepType  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402

FORMULAS = [
    ("SUM(col[a], col[b], 5)", "df['out'] = df['a'] + df['b'] + 5", lambda d: d["a"] + d["b"] + 5),
    ("ABS(col[a])", "df['out'] = df['a'].abs()", lambda d: d["a"].abs()),
    ("ROUND(col[a], 2)", "df['out'] = df['a'].round(2)", lambda d: d["a"].round(2)),
]
FILTERS = [
    ("col[a] > 0", "df[df['a'] > 0]", lambda d: d[d["a"] > 0]),
    ("col[a] > 0 and col[s] == 'x'", "df[(df['a'] > 0) & (df['s'] == 'x')]",
     lambda d: d[(d["a"] > 0) & (d["s"] == "x")]),
]


def frame(n):
    rng = np.random.default_rng(3)
    return pd.DataFrame({"a": rng.normal(0, 1, n), "b": rng.normal(0, 1, n), "c": rng.integers(0, 9, n),
                         "s": np.array(["x", "y", "z"], dtype=object)[rng.integers(0, 3, n)]})


def per_call(fn, calls):
    t = time.perf_counter()
    for _ in range(calls):
        r = fn()
    elapsed = time.perf_counter() - t
    del r
    return elapsed / calls


def main():
    sizes = [int(float(a)) for a in sys.argv[1:]] or [100, 10 ** 6, 10 ** 7]
    w = WrangleC()
    rows = []
    for n in sizes:
        df = frame(n)
        calls = max(1, 200_000 // n)
        rounds = 7 if n <= 10 ** 6 else 5
        cases = []
        for formula, idiom, by_hand in FORMULAS:
            st = Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out",
                                             StepParam.FORMULA_EXPRESSION: formula})
            ours = w.run_step(df, st)["out"].copy()
            pd.testing.assert_series_equal(ours, by_hand(df), check_names=False)

            def theirs(by_hand=by_hand):
                df["out"] = by_hand(df)

            cases.append((formula, idiom, lambda st=st: w.run_step(df, st), theirs))
        for text, idiom, by_hand in FILTERS:
            st = Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: text})
            pd.testing.assert_frame_equal(w.run_step(df, st), by_hand(df))
            cases.append((text, idiom, lambda st=st: w.run_step(df, st), lambda by_hand=by_hand: by_hand(df)))
        for name, idiom, ours, theirs in cases:
            o, t = [], []
            for _ in range(rounds):
                o.append(per_call(ours, calls))
                t.append(per_call(theirs, calls))
            rows.append((name, idiom, n, min(o), min(t)))
            print("  %s %d: %.4f / %.4f ms" % (name, n, min(o) * 1e3, min(t) * 1e3), file=sys.stderr)
        del df
    print("## A formula or filter step's own cost (`WrangleC.run_step`), pandas %s" % pd.__version__)
    print()
    print("Best of 7 rounds (5 at 10^7), ours and pandas interleaved; on 100 rows a round is the mean of 2,000 "
          "calls. Ratio = ours / pandas.")
    print()
    print("| step | pandas | rows | ours (ms) | pandas (ms) | ratio |")
    print("|---|---|---|---|---|---|")
    for name, idiom, n, o, t in rows:
        size = str(n) if n < 1000 else "10^%d" % round(np.log10(n))
        print("| `%s` | `%s` | %s | %.3f | %.3f | %.2f |" % (name, idiom, size, o * 1e3, t * 1e3, o / t))
    print()
    print("Targets: within 1.5 of pandas on 100 rows, within 1.05 at 10^6 and 10^7.")


def checks_frame(n=100):
    rng = np.random.default_rng(5)
    days = pd.date_range("2020-01-01", periods=n, freq="D").strftime("%Y-%m-%d")
    return pd.DataFrame({"city": np.array(["Oslo", "Rome", "Bonn"], dtype=object)[rng.integers(0, 3, n)],
                         "spend": rng.normal(100, 30, n), "day": np.array(days, dtype=object),
                         "flag": rng.integers(0, 2, n)})


def check_costs():
    w = WrangleC()
    df = checks_frame()
    P = StepParam
    agg = {"spend": ["sum", "mean"]}

    def sort_checks():
        flags = [True, False]
        [isinstance(f, bool) for f in flags]

    def group_checks():
        [isinstance(v, str) for v in agg.values()]

    converted = pd.to_datetime(df["day"], errors="coerce")

    arrow = pd.arrays.ArrowExtensionArray
    # The columns as the step has them already (on pandas 3.1 reading one is
    # 0.04 ms, the step's own and no check's).
    day, flag = df["day"], df["flag"]

    def date_checks():
        # Whether the column holds texts (its dtype's kind, then pandas'
        # string type, then "object"), then its first two cells (all the
        # step's C++ walk reads for the format; an ISO date's needs no guess):
        # Arrow texts a slice of 8 at a time, objects from the column's own
        # array; then whether a cell is missing after: the dates' 64-bit
        # values, which the C++ scans for NaT (100 comparisons, not made here).
        dtype = day.dtype
        dtype.kind
        if not isinstance(dtype, pd.StringDtype):
            dtype == "object"
        cells = day.array
        if isinstance(cells, arrow):
            cells.__arrow_array__().slice(0, 8).to_pylist()
        else:
            cells = iter(day.values)
            next(cells)
            next(cells)
        made = converted.dtype
        isinstance(made, np.dtype)
        made.kind
        memoryview(converted.values.view("i8"))

    def bool_checks():
        # Whether the column holds texts: its dtype's kind says no.
        flag.dtype.kind

    def rename_checks():
        "city" in df.columns

    def by_hand(column, convert):
        def run():
            d = df.copy()
            d[column] = convert(d[column])
        return run

    plain = {"Date Time": by_hand("day", lambda c: pd.to_datetime(c, errors="coerce")),
             "Boolean": by_hand("flag", lambda c: c.astype("bool"))}
    cases = [
        ("SORT [city, spend], [True, False]",
         Step(StepType.SORT, {P.COLUMN_LIST: ["city", "spend"], P.ASCENDING_LIST: [True, False]}), sort_checks),
        ("GROUP_BY city, spend: sum, mean",
         Step(StepType.GROUP_BY, {P.COLUMN_LIST: ["city"], P.GROUP_BY_AGG_DICT: agg}), group_checks),
        ("CHANGE_COLUMN_TYPE day to Date Time",
         Step(StepType.CHANGE_COLUMN_TYPE, {P.COLUMN_NAME: "day", P.COLUMN_TYPE: "Date Time"}), date_checks),
        ("CHANGE_COLUMN_TYPE flag to Boolean",
         Step(StepType.CHANGE_COLUMN_TYPE, {P.COLUMN_NAME: "flag", P.COLUMN_TYPE: "Boolean"}), bool_checks),
        ("RENAME_COLUMN city to town",
         Step(StepType.RENAME_COLUMN, {P.FROM_COLUMN_NAME: "city", P.TO_COLUMN_NAME: "town"}), rename_checks),
    ]
    rows = []
    for name, step, checks in cases:
        o, c, p = [], [], []
        idiom = plain.get(step.step_params.get(P.COLUMN_TYPE))
        for _ in range(7):
            o.append(per_call(lambda: w.run_step(df.copy(), step), 500))
            c.append(per_call(checks, 500))
            if idiom:
                p.append(per_call(idiom, 500))
        copy = min(per_call(lambda: df.copy(), 500) for _ in range(7))
        rows.append((name, min(o) - copy, min(c), min(p) - copy if p else None))
    print()
    print("## The checks of a right step, 100 rows, pandas %s" % pd.__version__)
    print()
    print("Best of 7 rounds of 500 calls; the step's time is less the frame copy each call starts from. The "
          "checks' calls are made from Python: an upper bound of their cost in the step.")
    print()
    print("| step | step (ms) | its checks' calls (ms) | share | the same change by hand (ms) |")
    print("|---|---|---|---|---|")
    for name, o, c, p in rows:
        print("| %s | %.4f | %.4f | %.1f%% | %s |" % (name, o * 1e3, c * 1e3, 100 * c / o,
                                                    "%.4f" % (p * 1e3) if p is not None else ""))
    print()
    print("Target: the checks under 2% of a right step.")


def no_text_columns(n):
    k = np.arange(n)
    return {"int64": k, "float64 with NaN": np.where(k % 10 == 0, np.nan, 1.5),
            "Int64": pd.array(k, dtype="Int64"), "boolean": pd.array(k % 2 == 0, dtype="boolean"),
            "bool": k % 2 == 0,
            "datetime64 with NaT": pd.to_datetime(np.where(k % 10 == 0, -2 ** 63, k), unit="s")}


def best_of(fn, calls):
    best = float("inf")
    for _ in range(calls):
        t = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t)
    return best


def info_costs(sizes):
    w = WrangleC()
    rounds = int(os.environ.get("ROUNDS", "3"))
    rows = []
    for n in sizes:
        calls = 20 if n <= 10 ** 6 else 5
        texts = np.array(["a", "b"] * (n // 2), dtype=object)
        for kind, v in no_text_columns(n).items():
            for f, truth in (("ISTEXT", False), ("ISNONTEXT", True)):
                df = pd.DataFrame({"s": texts, "v": v})
                ref = df.copy()
                st = Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out",
                                                 StepParam.FORMULA_EXPRESSION: f + "(col[v])"})
                out = w.run_step(df, st)["out"]
                ref["out"] = truth
                pd.testing.assert_series_equal(out, ref["out"])

                def theirs(ref=ref, truth=truth):
                    ref["out"] = truth

                o, t = [], []
                for _ in range(rounds):
                    o.append(best_of(lambda: w.run_step(df, st), calls))
                    t.append(best_of(theirs, calls))
                rows.append((f, kind, n, min(o), min(t)))
                print("  %s %s %d: %.4f / %.4f ms" % (f, kind, n, min(o) * 1e3, min(t) * 1e3), file=sys.stderr)
        del texts
    print("## ISTEXT and ISNONTEXT of a column without texts against the truth assigned, pandas %s" % pd.__version__)
    print()
    print("| formula | column | rows | ours (ms) | `frame['out'] = truth` (ms) | ratio |")
    print("|---|---|---|---|---|---|")
    for f, kind, n, o, t in rows:
        print("| `%s(col[v])` | %s | 10^%d | %.3f | %.3f | %.2f |" % (f, kind, round(np.log10(n)), o * 1e3, t * 1e3,
                                                                     o / t))
    print()
    print("Target: at most 1.0.")


WORKSHEET = [
    ("SUM(col[a], col[b], %d)", lambda d, i: d["a"] + d["b"] + i),
    ("ABS(col[a])", lambda d, i: d["a"].abs()),
    ("ROUND(col[a], %d)", lambda d, i: d["a"].round(i % 4)),
    ("UPPER(col[s])", lambda d, i: d["s"].str.upper()),
    ("LEN(col[s])", lambda d, i: d["s"].str.len()),
]


def worksheet_steps(count=50):
    steps = []
    for i in range(count):
        text, by_hand = WORKSHEET[i % len(WORKSHEET)]
        formula = text % (i if "SUM" in text else i % 4) if "%d" in text else text
        st = Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "f%d" % i,
                                         StepParam.FORMULA_EXPRESSION: formula})
        steps.append((st, "f%d" % i, by_hand, i))
    return steps


def worksheet_costs(n=1000):
    w = WrangleC()
    rounds = int(os.environ.get("ROUNDS", "15"))
    base = frame(n)
    steps = worksheet_steps()

    def ours():
        d = base.copy()
        for st, _, _, _ in steps:
            d = w.run_step(d, st)
        return d

    def theirs():
        d = base.copy()
        for _, name, by_hand, i in steps:
            d[name] = by_hand(d, i)
        return d

    pd.testing.assert_frame_equal(ours(), theirs())
    o, t = [], []
    for _ in range(rounds):
        o.append(best_of(ours, 3))
        t.append(best_of(theirs, 3))
    print()
    print("## A worksheet of %d formula steps on %d rows against the same assignments, pandas %s"
          % (len(steps), n, pd.__version__))
    print()
    print("| worksheet | ours (ms) | pandas (ms) | ours a step (ms) | pandas a step (ms) | ratio |")
    print("|---|---|---|---|---|---|")
    print("| 50 steps of SUM, ABS, ROUND, UPPER, LEN | %.2f | %.2f | %.4f | %.4f | %.2f |"
          % (min(o) * 1e3, min(t) * 1e3, min(o) * 1e3 / len(steps), min(t) * 1e3 / len(steps), min(o) / min(t)))


if __name__ == "__main__":
    if sys.argv[1:] == ["checks"]:
        check_costs()
    elif sys.argv[1:2] == ["worksheet"]:
        worksheet_costs(*[int(float(a)) for a in sys.argv[2:3]])
    elif sys.argv[1:2] == ["info"]:
        info_costs([int(float(a)) for a in sys.argv[2:]] or [10 ** 6, 10 ** 7])
    else:
        main()
        check_costs()
        info_costs([10 ** 6, 10 ** 7])
        worksheet_costs()
