"""RUN_FORMULA steps through `WrangleC.run_step` against the pandas a user
would write by hand.

Column-wise: UPPER(LEFT(col[name], 3)) and ROUND(col[a] * 1.2, 2) on 10^6
rows. Row by row: RIGHT(col[s], 2) (RIGHT has no column-wise twin) on 10^5
rows against a list comprehension of the same function calls (bare, as the
assigned column, and over `s.tolist()`), with `df.apply(..., axis=1)` beside;
STDEV(col[a], col[b], col[c]) (no column-wise twin) on 10^5 rows against
`df[cols].std(axis=1)`. Also the translation, checks and compilation of a 2 kB
formula. Each case checks that ours gives the expected values, then times the
best of 11 runs (ours and theirs alternating, so a change in the machine's load
hits both sides; apply: 3 runs). Prints a markdown section; ratio = ours /
theirs (below 1 is faster).
"""
import os
import statistics
import sys

import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import timing  # noqa: E402
from moravelcore.base_def import MVLEng  # noqa: E402
from moravelcore.steps import Step, StepParam, StepType  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402
from moravelcore.wrangle2 import WrangleC2  # noqa: E402

N_COL = 1_000_000
N_ROW = 100_000
REPEAT = 11


def best(fn, repeat=REPEAT):
    return timing.best(fn, repeat)


def best_alternating(ours, theirs, repeat=REPEAT):
    o, t = [], []
    for _ in range(repeat):
        o.append(best(ours, 1))
        t.append(best(theirs, 1))
    return min(o), min(t)


def step(formula):
    return Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: formula})


def frame(n):
    rng = np.random.default_rng(11)
    names = np.array(["alice", "Bob", "carol", "Dave", "eve", "Straße", "ünïcode", "x"], dtype=object)
    return pd.DataFrame(
        {
            "name": names[rng.integers(0, len(names), n)] + pd.Series(np.arange(n) % 1000).astype(str).to_numpy(),
            "a": rng.normal(100, 30, n),
            "s": names[rng.integers(0, len(names), n)],
        }
    )


def two_kb_formula():
    terms = ["ROUND(col[a] * 1.2, 2)", "LEN(UPPER(LEFT(col[name], 3)))", "ABS(col[a] - 100)", "IF(col[a] > 90, 1, 0)",
             "MAX(col[a], 3)", "DAY(TODAY())"]
    parts, size, i = [], 0, 0
    while size < 2048:
        t = terms[i % len(terms)]
        parts.append(t)
        size += len(t) + 3
        i += 1
    return " + ".join(parts)


def main():
    w = WrangleC()
    rows = []
    df = frame(N_COL)
    column_cases = [
        ("UPPER(LEFT(col[name], 3))", lambda d: d["name"].str[:3].str.upper()),
        ("ROUND(col[a] * 1.2, 2)", lambda d: (d["a"] * 1.2).round(2)),
    ]
    for formula, by_hand in column_cases:
        ours = w.run_step(df, step(formula))["out"]
        assert ours.tolist() == by_hand(df).tolist(), formula

        def theirs():
            df["out"] = by_hand(df)

        o, t = best_alternating(lambda: w.run_step(df, step(formula)), theirs)
        rows.append((formula, "column-wise", N_COL, "`df['out'] = ...` by hand", o, t))

    small = frame(N_ROW)
    formula = "RIGHT(col[s], 2)"
    ours = w.run_step(small, step(formula))["out"]
    assert ours.tolist() == [WrangleC2.mvl_right(x, 2) for x in small["s"]]

    def run_ours():
        w.run_step(small, step(formula))

    def assigned():
        small["out"] = [WrangleC2.mvl_right(x, 2) for x in small["s"]]

    row_cases = [
        ("`[WrangleC2.mvl_right(x, 2) for x in s]`", lambda: [WrangleC2.mvl_right(x, 2) for x in small["s"]]),
        ("the same, assigned: `df['out'] = [... for x in df['s']]`", assigned),
        ("`[WrangleC2.mvl_right(x, 2) for x in s.tolist()]`",
         lambda: [WrangleC2.mvl_right(x, 2) for x in small["s"].tolist()]),
    ]
    for against, theirs in row_cases:
        o, t = best_alternating(run_ours, theirs)
        rows.append((formula, "row by row", N_ROW, against, o, t))
    o = best(run_ours)
    t = best(lambda: small.apply(lambda r: WrangleC2.mvl_right(r["s"], 2), axis=1), 3)
    rows.append((formula, "row by row", N_ROW, "`df.apply(lambda r: WrangleC2.mvl_right(r['s'], 2), axis=1)`", o, t))

    rng = np.random.default_rng(3)
    numbers = pd.DataFrame({c: rng.normal(100, 30, N_ROW) for c in "abc"})
    cols = ["a", "b", "c"]
    formula = "STDEV(col[a], col[b], col[c])"
    ours = w.run_step(numbers, step(formula))["out"]
    by_host = [statistics.stdev(r) for r in numbers[cols].itertuples(index=False)]
    assert ours.tolist() == by_host
    differs = int((numbers[cols].std(axis=1) != ours).sum())
    o, t = best_alternating(lambda: w.run_step(numbers, step(formula)), lambda: numbers[cols].std(axis=1))
    rows.append((formula, "row by row", N_ROW, "`df[cols].std(axis=1)` (differs from `statistics.stdev` in %d rows)"
                 % differs, o, t))

    big = two_kb_formula()
    translated = WrangleC._convert_to_pandas_function(MVLEng.PANDAS, N_COL, big, True)

    def translate_and_compile():
        WrangleC._get_lambda_compiled(WrangleC._convert_to_pandas_function(MVLEng.PANDAS, N_COL, big, True))

    o = best(translate_and_compile, 20)
    t = best(lambda: compile(translated, "<formula>", "eval"), 20)
    rows.append(("%d-character formula (%d calls)" % (len(big), big.count("(")), "translate + check + compile", "-",
                 "host `compile` of the translated text alone", o, t))

    print("## Formula steps (`WrangleC.run_step`, RUN_FORMULA)")
    print()
    print("Best of %d runs (3 for `apply`, 20 for the translation); ratio = ours / theirs." % REPEAT)
    print()
    print("| formula | path | rows | against | ours (ms) | theirs (ms) | ratio |")
    print("|---|---|---|---|---|---|---|")
    for formula, path, n, against, o, t in rows:
        n_text = "10^%d" % round(np.log10(n)) if n != "-" else "-"
        print("| `%s` | %s | %s | %s | %.2f | %.2f | %.2f |" % (formula, path, n_text, against, o * 1e3, t * 1e3, o / t))
    print()
    print("Targets: column-wise within 1.2x of the hand-written pandas; row by row <= 1.0 of the list "
          "comprehension of the same calls; row-wise STDEV of 3 columns <= 3x `df[cols].std(axis=1)`.")


if __name__ == "__main__":
    main()
