"""Steps through `WrangleC.run_step` against the pandas call a user would write.

Each operation runs on the same frame of 10^6 rows, ours and theirs
alternating in one process; the best of a few runs is kept and the ratio is
ours / theirs (target: within 1.05, that is no extra copy of the frame).
Operations that change the frame they are given get a fresh copy per run,
made outside the timed part, on both sides. Prints a markdown section.
"""
import os
import sys
import tempfile
import time

import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from moravelcore.req_base import DiskFileConnConf, InMemoryConnConf  # noqa: E402
from moravelcore.steps import Step, StepParam, StepType  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402

ROWS = 1_000_000
REPEAT = 5


def make_frame(rows):
    rng = np.random.default_rng(7)
    cities = np.array(["Oslo", "Lisbon", "Nairobi", "Osaka", "Lima", "Vienna", "Toronto"])
    first = np.array(["Ana", "Ben", "Chloe", "Dev", "Elif", "Femi"])
    last = np.array(["Berg", "Costa", "Dubois", "Eze", "Ito"])
    return pd.DataFrame(
        {
            "id": np.arange(rows),
            "city": cities[rng.integers(0, len(cities), rows)],
            "segment": rng.choice(["Retail", "Business", "Enterprise", "Public"], rows),
            "name": np.char.add(np.char.add(first[rng.integers(0, 6, rows)], " "), last[rng.integers(0, 5, rows)]),
            "age": rng.integers(18, 90, rows),
            "spend": rng.lognormal(6, 1, rows),
        }
    )


def step(kind, **params):
    return Step(StepType[kind], {StepParam[k]: v for k, v in params.items()})


def best(fn, prepare, repeat):
    times = []
    for _ in range(repeat):
        arg = prepare()
        t0 = time.perf_counter()
        fn(arg)
        times.append(time.perf_counter() - t0)
    return min(times)


def main():
    df = make_frame(ROWS)
    right = pd.DataFrame({"city": ["Oslo", "Lisbon", "Nairobi", "Osaka", "Lima", "Vienna", "Toronto"],
                          "country": ["NO", "PT", "KE", "JP", "PE", "AT", "CA"]})
    wc = WrangleC()
    folder = tempfile.mkdtemp(prefix="mvl-bench-")
    ours_csv, theirs_csv = os.path.join(folder, "ours.csv"), os.path.join(folder, "theirs.csv")

    def pandas_group(d):
        g = d.groupby(["city"]).agg({"spend": ["sum", "mean"], "age": ["max"]})
        g.columns = ["spend_sum", "spend_mean", "age_max"]
        return g.reset_index()

    def pandas_categorical(d):
        keys = {v: i for i, v in enumerate(d["city"].unique(), 1)}
        print("Categorical mapping used: \n" + str(keys))
        d["city_id"] = d["city"].map(keys)
        return d

    def pandas_split(d):
        parts = d["name"].str.split(pat=" ", n=-1, expand=True)
        parts = parts.rename(columns={c: f"name_{c + 1}" for c in parts.columns})
        return d.join(parts, how="left")

    same = lambda: df  # noqa: E731
    fresh = lambda: df.copy()  # noqa: E731
    cases = [
        ("filter", same,
         step("RUN_FILTER", FILTER_EXPRESSION="col[age] > 40 and col[city] == 'Oslo'"),
         lambda d: d.query("`age` > 40 and `city` == 'Oslo'")),
        ("join (left, in memory)", same,
         step("JOIN", CONN_CONF=InMemoryConnConf(df=right), LEFT_KEY_COLUMN_NAME="city", RIGHT_KEY_COLUMN_NAME="city",
              JOIN_TECHNIQUE="Left", JOIN_SUFFIX_FOR_OVERLAP="_right", JOIN_SUMMARY_COLUMN=False),
         lambda d: d.merge(right, how="left", left_on="city", right_on="city", suffixes=("", "_right"), indicator=False)),
        ("group by", same,
         step("GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT={"spend": ["sum", "mean"], "age": ["max"]}),
         pandas_group),
        ("sort", same,
         step("SORT", COLUMN_LIST=["city", "spend"], ASCENDING_LIST=[True, False]),
         lambda d: d.sort_values(by=["city", "spend"], ascending=[True, False])),
        ("one-hot", same,
         step("ONE_HOT", COLUMN_NAME="segment", COLUMN_PREFIX="seg"),
         lambda d: d.join(pd.get_dummies(d["segment"], prefix="seg"), how="left")),
        ("categorical map", fresh,
         step("CATEGORICAL_MAP", COLUMN_NAME="city", COLUMN_SUFFIX="id"),
         pandas_categorical),
        ("split", same,
         step("SPLIT_COLUMN", COLUMN_NAME="name", SPLIT_USING=" "),
         pandas_split),
        ("save (CSV)", same,
         step("SAVE", CONN_CONF=DiskFileConnConf(file_path=ours_csv)),
         lambda d: d.to_csv(theirs_csv, index=False, encoding="utf-8")),
    ]

    devnull = open(os.devnull, "w")
    rows = []
    real_stdout = sys.stdout
    try:
        for name, prepare, s, theirs in cases:
            repeat = 2 if name.startswith("save") else REPEAT
            sys.stdout = devnull  # the categorical mapping notice
            ours_t, theirs_t = [], []
            for _ in range(repeat):  # alternate, so drift hits both sides
                ours_t.append(best(lambda d: wc.run_step(d, s), prepare, 1))
                theirs_t.append(best(theirs, prepare, 1))
            sys.stdout = real_stdout
            o, t = min(ours_t), min(theirs_t)
            rows.append((name, o, t))
    finally:
        sys.stdout = real_stdout
        devnull.close()
    with open(ours_csv, "rb") as a, open(theirs_csv, "rb") as b:
        assert a.read() == b.read(), "saved files differ"
    for p in (ours_csv, theirs_csv):
        os.remove(p)
    os.rmdir(folder)

    print("## Steps through WrangleC.run_step (bench/steps.py)")
    print()
    print(f"pandas {pd.__version__}, frame of {ROWS:,} rows x {len(df.columns)} columns; best of {REPEAT} runs "
          "(2 for the save); ratio = ours / pandas.")
    print()
    print("| step | run_step (ms) | pandas (ms) | ratio |")
    print("|---|---:|---:|---:|")
    for name, o, t in rows:
        print(f"| {name} | {o * 1000:.1f} | {t * 1000:.1f} | {o / t:.3f} |")


if __name__ == "__main__":
    main()
