"""Ordinary arithmetic in RUN_FORMULA steps, whose operators ** * << % are
held to the size bounds of the formula functions, against what a user writes
by hand.

Column-wise: `col[a] * 2 + col[b] ** 2 - col[a] % 7` (floats) and
`col[i] * 3 + col[i] ** 2 % 5` (integers) on 10^6 rows against the same
pandas expression. Row by row (a step that carries a UDF runs row by row):
`col[a] * 2 + col[b] ** 2 - col[a] % 7` on 10^5 rows against a list
comprehension over the columns' values, with `df.apply(..., axis=1)` beside.
Also a text repetition, `col[s] * 3`, column-wise on 10^5 texts (the check
reads each text's length once) against `s * 3`. Each case checks that ours
gives the expected values, then times the best of 11 runs, ours and theirs
alternating. Prints a markdown section; ratio = ours / theirs.
"""
import os
import sys

import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import timing  # noqa: E402
from moravelcore.steps import Step, StepParam, StepType  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402

N_COL = 1_000_000
N_ROW = 100_000
REPEAT = 11
UDF = "def udf_one(x):\n    return x\n"


def step(formula, udf=False):
    params = {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: formula}
    if udf:
        params[StepParam.UDF_DEF_CODE_LIST] = [UDF]
    return Step(StepType.RUN_FORMULA, params)


def best_alternating(ours, theirs, repeat=REPEAT):
    o, t = [], []
    for _ in range(repeat):
        o.append(timing.best(ours, 1))
        t.append(timing.best(theirs, 1))
    return min(o), min(t)


def frame(n):
    rng = np.random.default_rng(5)
    words = np.array(["alice", "Bob", "carol", "Straße"], dtype=object)
    return pd.DataFrame({"a": rng.normal(100, 30, n), "b": rng.normal(0, 3, n),
                         "i": rng.integers(-1000, 1000, n), "s": words[rng.integers(0, 4, n)]})


def main():
    w = WrangleC()
    rows = []
    df = frame(N_COL)
    cases = [
        ("col[a] * 2 + col[b] ** 2 - col[a] % 7", lambda d: d["a"] * 2 + d["b"] ** 2 - d["a"] % 7),
        ("col[i] * 3 + col[i] ** 2 % 5", lambda d: d["i"] * 3 + d["i"] ** 2 % 5),
    ]
    for formula, by_hand in cases:
        assert w.run_step(df, step(formula))["out"].tolist() == by_hand(df).tolist(), formula

        def theirs():
            df["out"] = by_hand(df)

        o, t = best_alternating(lambda: w.run_step(df, step(formula)), theirs)
        rows.append((formula, "column-wise", N_COL, "`df['out'] = <the same pandas expression>`", o, t))

    texts = frame(N_ROW)
    assert w.run_step(texts, step("col[s] * 3"))["out"].tolist() == (texts["s"] * 3).tolist()

    def texts_by_hand():
        texts["out"] = texts["s"] * 3

    o, t = best_alternating(lambda: w.run_step(texts, step("col[s] * 3")), texts_by_hand)
    rows.append(("col[s] * 3", "column-wise", N_ROW, "`df['out'] = df['s'] * 3`", o, t))

    small = frame(N_ROW)
    formula = "col[a] * 2 + col[b] ** 2 - col[a] % 7"
    ours = w.run_step(small, step(formula, udf=True))["out"].tolist()
    want = [a * 2 + b**2 - a % 7 for a, b in zip(small["a"], small["b"])]
    assert ours == want

    def comprehension():
        small["out"] = [a * 2 + b**2 - a % 7 for a, b in zip(small["a"], small["b"])]

    o, t = best_alternating(lambda: w.run_step(small, step(formula, udf=True)), comprehension)
    rows.append((formula, "row by row", N_ROW, "`df['out'] = [a * 2 + b ** 2 - a % 7 for a, b in zip(...)]`", o, t))
    o = timing.best(lambda: w.run_step(small, step(formula, udf=True)), REPEAT)
    t = timing.best(lambda: small.apply(lambda r: r["a"] * 2 + r["b"] ** 2 - r["a"] % 7, axis=1), 3)
    rows.append((formula, "row by row", N_ROW, "`df.apply(lambda r: ..., axis=1)`", o, t))

    print("## Formula operators (`WrangleC.run_step`, RUN_FORMULA with ** * << %)")
    print()
    print("Best of %d runs (3 for `apply`); ratio = ours / theirs." % REPEAT)
    print()
    print("| formula | path | rows | against | ours (ms) | theirs (ms) | ratio |")
    print("|---|---|---|---|---|---|---|")
    for formula, path, n, against, o, t in rows:
        print("| `%s` | %s | 10^%d | %s | %.2f | %.2f | %.2f |"
              % (formula, path, round(np.log10(n)), against, o * 1e3, t * 1e3, o / t))
    print()


if __name__ == "__main__":
    main()
