"""Column-wise text formula functions against the pandas `.str` call a user
would write, on 10^6-row columns of dtype object and "string".

Two data sets: texts that repeat (8000 distinct values, as a column of
names, codes or categories has) and texts that are all different. Each case
checks that both sides give the same values, then times the best of 5 runs of
each. Prints a markdown section; ratio = ours / pandas (below 1 is faster;
0.33 is three times as fast).
"""
import os
import sys

import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import timing  # noqa: E402
from moravelcore.wrangle2 import WrangleC2 as W  # noqa: E402

N = 1_000_000
REPEAT = 5


def best(fn):
    return timing.best(fn, REPEAT)


def make_columns(distinct):
    rng = np.random.default_rng(7)
    words = np.array(["alpha", "Beta", "gamma delta", "  padded  ", "Straße", "x", "sample text 42", "ünïcode"],
                     dtype=object)
    values = words[rng.integers(0, len(words), N)]
    values = np.array([f"{w} {i if distinct else i % 1000}" for i, w in enumerate(values)], dtype=object)
    values[rng.random(N) < 0.05] = None
    obj = pd.Series(values, dtype=object)
    return {"object": obj, "string": obj.astype("string")}


def cases(col):
    other = col.str[::-1]
    e = "pandas"
    return [
        ("UPPER", lambda: W.mvl_upper_fast(e, N, col), lambda: col.str.upper()),
        ("LEFT(5)", lambda: W.mvl_left_fast(e, N, col, 5), lambda: col.str[:5]),
        ("FIND(\"a\")", lambda: W.mvl_find_fast(e, N, "a", col), lambda: col.str.find("a") + 1),
        ("TRIM", lambda: W.mvl_trim_fast(e, N, col), lambda: col.str.strip()),
        ("PAD(20, both, *)", lambda: W.mvl_pad_fast(e, N, col, 20, "both", "*"), lambda: col.str.pad(20, "both", "*")),
        ("CONTAINS(\"ta\")", lambda: W.mvl_contains_fast(e, N, col, "ta"), lambda: col.str.contains("ta")),
        ("CONTAINS(\"t.x\")", lambda: W.mvl_contains_fast(e, N, col, "t.x"), lambda: col.str.contains("t.x")),
        ("CONCAT(col, \"-\", col2)", lambda: W.mvl_concat_fast(e, N, col, "-", other), lambda: col + "-" + other),
    ]


def same(a, b):
    a, b = pd.Series(a).reset_index(drop=True), pd.Series(b).reset_index(drop=True)
    ma, mb = a.isna().to_numpy(), b.isna().to_numpy()
    return (ma == mb).all() and (a[~ma].astype(object).to_numpy() == b[~mb].astype(object).to_numpy()).all()


def main():
    rows = []
    for distinct in (False, True):
        data = "all distinct" if distinct else "8000 distinct"
        for kind, col in make_columns(distinct).items():
            for name, ours, theirs in cases(col):
                assert same(ours(), theirs()), (kind, name)
                o, t = best(ours), best(theirs)
                rows.append((name, data, kind, o * 1e3, t * 1e3, o / t))
    print("## Column-wise text functions (`mvl_<name>_fast` vs pandas `.str`)")
    print()
    print("%d rows, 5%% missing, mixed ASCII and non-ASCII texts; best of %d runs; "
          "ratio = ours / pandas (below 1 is faster)." % (N, REPEAT))
    print()
    print("| function | texts | dtype | ours (ms) | pandas (ms) | ratio |")
    print("|---|---|---|---:|---:|---:|")
    for name, data, kind, o, t, r in rows:
        print("| %s | %s | %s | %.1f | %.1f | %.2f |" % (name, data, kind, o, t, r))


if __name__ == "__main__":
    main()
