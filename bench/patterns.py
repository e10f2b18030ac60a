"""Ordinary regular-expression patterns through the steps, now matched by the
`regex` package with a time limit per text, against pandas' own methods on
the same columns (which match with `re`).

CONTAINS(col[s], '[a-c]+d') and COUNTT(col[s], '\\w+') column-wise, the
filter col[s].contains('[a-c]+d') and a SPLIT at ', *' on 10^5 texts held as
objects, each against the pandas call a user writes (`s.str.contains`,
`s.str.count`, `df[s.str.contains(..., na=False)]`, `s.str.split(..., expand=True)`).
Each case checks that ours gives pandas' values, then times the best of 7 runs,
ours and theirs alternating. Prints a markdown section; ratio = ours / theirs.
"""
import os
import sys

import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import timing  # noqa: E402
from moravelcore.steps import Step, StepParam, StepType  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402

N = 100_000
REPEAT = 7


def best_alternating(ours, theirs):
    o, t = [], []
    for _ in range(REPEAT):
        o.append(timing.best(ours, 1))
        t.append(timing.best(theirs, 1))
    return min(o), min(t)


def main():
    rng = np.random.default_rng(9)
    words = np.array(["abcd", "x, y,z", "bad", "Straße, café", "ccd", "", "q"], dtype=object)
    df = pd.DataFrame({"s": words[rng.integers(0, len(words), N)] + pd.Series(np.arange(N) % 97).astype(str)
                       .to_numpy(dtype=object)})
    w = WrangleC()
    formula = lambda f: Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out",  # noqa: E731
                                                    StepParam.FORMULA_EXPRESSION: f})
    cases = [
        ("CONTAINS(col[s], '[a-c]+d')", formula("CONTAINS(col[s], '[a-c]+d')"),
         lambda out: out["out"].tolist() == df["s"].str.contains("[a-c]+d").tolist(),
         lambda: df["s"].str.contains("[a-c]+d"), "`s.str.contains('[a-c]+d')`"),
        ("COUNTT(col[s], '\\\\w+')", formula("COUNTT(col[s], '\\\\w+')"),
         lambda out: out["out"].tolist() == df["s"].str.count("\\w+").tolist(),
         lambda: df["s"].str.count("\\w+"), "`s.str.count('\\\\w+')`"),
        ("filter col[s].contains('[a-c]+d')",
         Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: "col[s].contains('[a-c]+d')"}),
         lambda out: out.equals(df[df["s"].str.contains("[a-c]+d", na=False)]),
         lambda: df[df["s"].str.contains("[a-c]+d", na=False)], "`df[s.str.contains('[a-c]+d', na=False)]`"),
        ("SPLIT at ', *'", Step(StepType.SPLIT_COLUMN, {StepParam.COLUMN_NAME: "s", StepParam.SPLIT_USING: ", *"}),
         lambda out: out.iloc[:, 1:].values.tolist() == df["s"].str.split(", *", expand=True).values.tolist(),
         lambda: df["s"].str.split(", *", expand=True), "`s.str.split(', *', expand=True)`"),
    ]
    rows = []
    for name, step, same, theirs, against in cases:
        assert same(w.run_step(df.copy(), step)), name
        o, t = best_alternating(lambda: w.run_step(df.copy(), step), theirs)
        rows.append((name, against, o, t))
    print("## Patterns (`regex` with a time limit per text, bench/patterns.py)")
    print()
    print("10^5 texts held as objects; best of %d runs; ratio = ours / theirs (theirs matches with `re`)." % REPEAT)
    print()
    print("| step | against | ours (ms) | theirs (ms) | ratio |")
    print("|---|---|---|---|---|")
    for name, against, o, t in rows:
        print("| %s | %s | %.2f | %.2f | %.2f |" % (name, against, o * 1e3, t * 1e3, o / t))
    print()


if __name__ == "__main__":
    main()
