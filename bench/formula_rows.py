"""Row-by-row formulas (functions without a column-wise form) through
`WrangleC.run_step` against the list comprehension a user would write over
the same columns, on each kind of text column the installed pandas has:
object columns, pandas 3's `str` (its default text type) and Arrow's
`string[pyarrow]`.

REPLACE(col[s], 2, 2, col[t]), RIGHT(col[s], 2) and SUBSTITUTE(col[s], "a",
"o") keep their row-by-row form; the reference is the same function called
in a list comprehension over the frame's columns, bare
(`[f(a, 2, 2, b) for a, b in zip(df["s"], df["t"])]`) and assigned as the
column (`df["out"] = [...]`, which also makes pandas' column of the list).
Each case first checks that ours gives the list comprehension's values, then
takes the best of several rounds, ours and the references interleaved so a
change in the machine's load hits all. Prints a markdown table; ratio =
ours / theirs (below 1 is faster).

    python bench/formula_rows.py [rows ...]      # default 10^6 and 10^7
    ROUNDS=1 python bench/formula_rows.py 1e6    # fewer rounds (a slow build)
"""
import os
import sys

import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import timing  # noqa: E402
from moravelcore.steps import Step, StepParam, StepType  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402
from moravelcore.wrangle2 import WrangleC2  # noqa: E402

NAMES = np.array(["alice", "Bob", "carol", "Dave", "eve", "Straße", "ünïcode", "x"], dtype=object)
PANDAS3 = int(pd.__version__.split(".")[0]) >= 3
KINDS = ["object", "str", "string[pyarrow]"] if PANDAS3 else ["object", "string[pyarrow]"]

CASES = [
    ("REPLACE(col[s], 2, 2, col[t])", "[f(a, 2, 2, b) for a, b in zip(df['s'], df['t'])]", WrangleC2.mvl_replace,
     lambda f, df: [f(a, 2, 2, b) for a, b in zip(df["s"], df["t"])]),
    ("RIGHT(col[s], 2)", "[f(a, 2) for a in df['s']]", WrangleC2.mvl_right,
     lambda f, df: [f(a, 2) for a in df["s"]]),
    ('SUBSTITUTE(col[s], "a", "o")', "[f(a, 'a', 'o') for a in df['s']]", WrangleC2.mvl_substitute,
     lambda f, df: [f(a, "a", "o") for a in df["s"]]),
]


def frame(n, kind):
    rng = np.random.default_rng(7)
    return pd.DataFrame({c: pd.Series(NAMES[rng.integers(0, len(NAMES), n)], dtype=kind) for c in "st"})


def step(formula):
    return Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: formula})


def main():
    sizes = [int(float(a)) for a in sys.argv[1:]] or [10 ** 6, 10 ** 7]
    w = WrangleC()
    rows = []
    for n in sizes:
        rounds = int(os.environ.get("ROUNDS", 5 if n <= 10 ** 6 else 3))
        for kind in KINDS:
            df = frame(n, kind)
            for formula, idiom, f, comprehension in CASES:
                st = step(formula)
                out = w.run_step(df, st)["out"]
                expected = comprehension(f, df)
                assert out.tolist() == expected, (formula, kind)
                del out, expected
                df = df[["s", "t"]]

                def ours():
                    w.run_step(df, st)

                def bare():
                    return comprehension(f, df)

                def assigned():
                    df["out"] = comprehension(f, df)

                o, b, a = [], [], []
                for _ in range(rounds):
                    o.append(timing.best(ours, 1))
                    b.append(timing.best(bare, 1))
                    a.append(timing.best(assigned, 1))
                rows.append((formula, kind, n, idiom, min(o), min(b), min(a)))
                print("  %s %s %d: %.0f / %.0f / %.0f ms" % (formula, kind, n, min(o) * 1e3, min(b) * 1e3,
                                                           min(a) * 1e3), file=sys.stderr)
            del df
    print("## Row-by-row formulas (`WrangleC.run_step`, RUN_FORMULA), pandas %s" % pd.__version__)
    print()
    rounds = os.environ.get("ROUNDS") or "5 (3 at 10^7)"
    print("Best of %s rounds, interleaved; ratio = ours / theirs. Reference: the list comprehension over the same "
          "columns, bare and assigned as the column (`df['out'] = [...]`)." % rounds)
    print()
    print("| formula | columns | rows | list comprehension | ours (ms) | bare (ms) | ratio | assigned (ms) | ratio |")
    print("|---|---|---|---|---|---|---|---|---|")
    for formula, kind, n, idiom, o, b, a in rows:
        print("| `%s` | %s | 10^%d | `%s` | %.0f | %.0f | %.2f | %.0f | %.2f |" % (
            formula, kind, round(np.log10(n)), idiom, o * 1e3, b * 1e3, o / b, a * 1e3, o / a))
    print()
    print("Target: ours at most 1.0 of the list comprehension on every kind of column at 10^6 and 10^7 rows.")


if __name__ == "__main__":
    main()
