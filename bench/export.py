"""Worksheet exports and command scripts, ours against what a careful user writes
instead, in one run, on a table of 10^6 rows (int, float, text, datetime):

- `export_to_csv` / `export_to_json` against `df.to_csv(path, index=False)` /
  `df.to_json(path)` (best of 5 alternating runs). Ours writes the JSON itself, every
  float in its shortest round-trip digits (pandas' writer cuts them to ten places); on
  CPython before 3.13 our CSV rows also pass the scanner that quotes fields holding a
  lone carriage return;
- `export_to_xl` plain form against `df.to_excel(path, index=False, engine="openpyxl")`,
  the prepared form (three sheets, twice the rows written) reported beside it (one run
  each: a run takes a minute or more);
- `process_dp_commands` on scripts of 10^4 and 10^5 lines (linear growth), against the
  same rules written in plain Python with str methods.

Prints a markdown section; ratio = ours / theirs in time (lower is better).
"""
import os
import shutil
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, ROOT)
_home = tempfile.mkdtemp(prefix="mvl-bench-home-")
os.environ["HOME"] = os.environ["USERPROFILE"] = _home

import numpy as np  # noqa: E402
import pandas as pd  # noqa: E402

from bench.timing import best  # noqa: E402
from moravelcore.steps import Step, StepParam as SP, StepType as ST  # noqa: E402
from moravelcore.wbkm import WorksheetManager  # noqa: E402

WORK = tempfile.mkdtemp(prefix="mvl-bench-export-")
ROWS = int(os.environ.get("MVL_BENCH_ROWS", 10**6))


def table(n):
    rng = np.random.default_rng(7)
    return pd.DataFrame({
        "id": np.arange(n, dtype="int64"),
        "price": rng.random(n) * 100,
        "name": [f"customer {k % 9973}" for k in range(n)],
        "when": pd.date_range("2020-01-01", periods=n, freq="min"),
    })


def alternate(ours, theirs, repeat):
    a, b = [], []
    for _ in range(repeat):
        a.append(best(ours, 1))
        b.append(best(theirs, 1))
    return min(a), min(b)


def settle():
    if hasattr(os, "sync"):
        os.sync()


def bench_files(mgr, df):
    rows = []
    ours_csv, theirs_csv = os.path.join(WORK, "ours.csv"), os.path.join(WORK, "theirs.csv")

    def ours():
        assert mgr.export_to_csv(ours_csv).success
        settle()

    def theirs():
        df.to_csv(theirs_csv, index=False)
        settle()
    t_o, t_t = alternate(ours, theirs, 5)
    rows.append(("export_to_csv vs df.to_csv", f"{ROWS:,} rows", t_o, t_t, "<= 1.02"))

    ours_json, theirs_json = os.path.join(WORK, "ours.json"), os.path.join(WORK, "theirs.json")

    def ours_j():
        assert mgr.export_to_json(ours_json).success
        settle()

    def theirs_j():
        df.to_json(theirs_json)
        settle()
    t_o, t_t = alternate(ours_j, theirs_j, 5)
    rows.append(("export_to_json vs df.to_json", f"{ROWS:,} rows", t_o, t_t, "<= 1.02"))
    return rows


def bench_xl(mgr, df):
    target = os.path.join(WORK, "ours.xlsx")
    t_plain = best(lambda: mgr.export_to_xl(target, for_xl_prep=False), 1)
    assert mgr.wbk.activity_log_list[-1].activity_text.startswith("Excel export completed")
    t_prep = best(lambda: mgr.export_to_xl(target), 1)
    assert mgr.wbk.activity_log_list[-1].activity_text.startswith("Excel export completed")
    t_theirs = best(lambda: df.to_excel(os.path.join(WORK, "theirs.xlsx"), index=False, engine="openpyxl"), 1)
    return [("export_to_xl plain vs df.to_excel(openpyxl)", f"{ROWS:,} rows", t_plain, t_theirs, "<= 1.0"),
            ("export_to_xl prepared vs df.to_excel(openpyxl)", f"{ROWS:,} rows", t_prep, t_theirs, "reported")]


LINES = ["Rename_Column(col[Unit Price], col[Price])", "col[Total] = col[Price] * col[Qty]",
         "Filter(col[Total] > 10)", 'Update(col[City] "New York" to "NYC")', "Reorder_Columns(col[B], col[A])",
         "Drop_Column(col[Tmp])", "Hide_Column(col[Notes])", "# comment", "  continued", "nonsense line"]


def python_rules(content):
    """The same translation a careful user writes with str methods, building the same Steps."""
    joined = []
    for line in content.splitlines():
        if line[:1] in (" ", "\t") and joined:
            joined.pop()
        joined.append(line.strip())
        joined.append("\n")
    steps, msgs = [], []
    for count, line in enumerate("".join(joined).splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#") or line.startswith("Input_Columns"):
            continue
        if line.startswith("Rename_Column"):
            fb = line.find("col[") + 4
            fe = line.find("]", fb)
            tb = line.find("col[", fe) + 4
            steps.append(Step(ST.RENAME_COLUMN, {SP.FROM_COLUMN_NAME: line[fb:fe],
                                                 SP.TO_COLUMN_NAME: line[tb:line.find("]", tb)]}))
        elif line.startswith("col["):
            ne = line.find("]", 4)
            steps.append(Step(ST.RUN_FORMULA, {SP.NEW_COLUMN_NAME: line[4:ne],
                                               SP.FORMULA_EXPRESSION: line[line.find("=", ne) + 1:].lstrip()}))
        elif line.startswith("Filter"):
            steps.append(Step(ST.RUN_FILTER, {SP.FILTER_EXPRESSION: line.replace("Filter(", "")[0:-1]}))
        elif line.startswith("Update"):
            cb = line.find("col[") + 4
            ce = line.find("]", cb)
            pos = ce
            if line.count('"') > 0:
                if line.count('"') > 4:
                    msgs.append(f"Could not process no {count}: {line}\n")
                    continue
                pos = line.find('"', line.find('"') + 1)
            tp = line.find(" to ", pos)
            cp = line.rfind(")")
            steps.append(Step(ST.UPDATE_VALUES, {SP.COLUMN_NAME: line[cb:ce],
                                                 SP.OLD_VALUE: line[ce + 1:tp].strip().replace('"', ""),
                                                 SP.NEW_VALUE: line[tp + 4:cp].strip().replace('"', "")}))
        elif line.startswith("Reorder_Columns"):
            msgs.append("Reordering of columns as the below will be ignored:\n")
            msgs.append(line.replace("Reorder_Columns(", "").replace(")", "") + "\n")
        elif line.startswith("Drop_Column"):
            steps.append(Step(ST.DELETE_COLUMNS, {SP.COLUMN_LIST: [line.replace("Drop_Column(col[", "").replace("])", "")]}))
        elif line.startswith("Hide_Column"):
            name = line.replace("Hide_Column(col[", "").replace("])", "")
            steps.append(Step(ST.DELETE_COLUMNS, {SP.COLUMN_LIST: [name]}))
            msgs.append(f"Deleting hidden column '{name}'. Remove this step if column is needed.\n")
        else:
            msgs.append(f"Could not process line {count}: {line}\n")
    return steps, "".join(msgs)


def bench_scripts():
    rows = []
    for n in (10**4, 10**5):
        script = "\n".join(LINES[k % len(LINES)] for k in range(n)) + "\n"
        ours, theirs = alternate(lambda: WorksheetManager.process_dp_commands(script),
                                 lambda: python_rules(script), 5)
        rows.append(("process_dp_commands vs plain-Python rules", f"{n} lines", ours, theirs, "linear"))
    return rows


def main():
    rows = []
    try:
        df = table(ROWS)
        mgr = WorksheetManager()
        mgr.load_df(df)
        rows += bench_scripts()
        rows += bench_files(mgr, df)
        rows += bench_xl(mgr, df)
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
        shutil.rmtree(_home, ignore_errors=True)
    print("## Worksheet exports and command scripts (`bench/export.py`)")
    print()
    print(f"CPython {sys.version_info[0]}.{sys.version_info[1]}, pandas {pd.__version__}. "
          "Best of alternating runs (Excel: one run each). ratio = ours / theirs in time (lower is better). "
          "Both sides of the script case build the same Step objects.")
    print()
    print("| case | size | ours (s) | theirs (s) | ratio | target |")
    print("|---|---|---|---|---|---|")
    for label, size, ours, theirs, target in rows:
        print(f"| {label} | {size} | {ours:.3f} | {theirs:.3f} | {ours / theirs:.2f} | {target} |")


if __name__ == "__main__":
    main()
