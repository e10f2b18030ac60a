"""Ctrl-C in the long native loops: each operation runs in a child process of its own, SIGINT arrives once the
work is under way, and KeyboardInterrupt must come at once; afterwards the objects work and nothing
half-built is left. The child sizes each operation to run for seconds without a check (from a small timed
run), so a loop that does not check shows as a long delay; the bound is generous for a loaded machine (the
delays themselves are measured in bench/)."""
import json
import signal
import subprocess
import textwrap
import threading
import time

import pytest

from tests.support.fresh import start_fresh

BOUND = 2.0  # seconds from SIGINT to KeyboardInterrupt
UNCHECKED = 8.0  # seconds an operation would run without a check
WAIT = 60  # seconds: the longest wait for the child after SIGINT

PRELUDE = r'''
import gc, json, os, signal, sys, time
import numpy as np
import pandas as pd

# Ctrl-C as an interactive host has it: a run started in the background by a
# shell without job control (`make test &`) hands its children SIGINT ignored,
# and the host then installs no handler of its own.
signal.signal(signal.SIGINT, signal.default_int_handler)

def sized(run, small, most):
    """The size at which run(size) takes about @UNCHECKED@ seconds (at most `most`): the cost of one more row
    from two timed runs, so the fixed cost of a call does not count."""
    run(small // 10)
    t = time.perf_counter()
    run(small)
    t1 = time.perf_counter() - t
    t = time.perf_counter()
    run(4 * small)
    per = max(time.perf_counter() - t - t1, t1 / 4) / (3 * small)
    return int(min(most, max(small, @UNCHECKED@ / max(per, 1e-9))))

def texts(n):
    return pd.Series(np.full(n, "ab c", dtype=object))
'''

EPILOGUE = r'''
print("ready", flush=True)
t0 = time.monotonic()
try:
    work()
    out = {"finished": time.monotonic() - t0}
except KeyboardInterrupt:
    out = {"caught": time.monotonic()}
out["after"] = after()
print(json.dumps(out), flush=True)
'''

ROW = r'''
from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC

def step():
    return Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out",
                                       StepParam.FORMULA_EXPRESSION: '@FORMULA@'})
def frame(n):
    return pd.DataFrame({"t": @COLUMN@})
def run(n):
    return WrangleC().run_step(frame(n), step())
df = frame(sized(run, 20_000, 20_000_000))
w = WrangleC()
def work():
    w.run_step(df, step())
def after():
    return [list(df.columns), w.run_step(pd.DataFrame({"t": @SMALL@}), step())["out"].tolist()]
'''

# A pattern that backtracks without end: the regular-expression engine's own loop.
PATTERN = r'''
import moravelcore.wrangle2
from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC

moravelcore.wrangle2.PATTERN_TIME_LIMIT = 1000.0  # Ctrl-C, not the time limit, ends it
STEPS = {
    "formula": lambda p: Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out",
                                                     StepParam.FORMULA_EXPRESSION: "CONTAINS(col[r], '%s')" % p}),
    "filter": lambda p: Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: "col[r].contains('%s')" % p}),
    "split": lambda p: Step(StepType.SPLIT_COLUMN, {StepParam.COLUMN_NAME: "r", StepParam.SPLIT_USING: p}),
}
step = STEPS["@KIND@"]
# Objects, which pandas matches with re on every version (pandas 3's own texts go to Arrow's engine, which
# does not backtrack: the work would end before the interrupt).
df = pd.DataFrame({"r": pd.Series(["a" * 60 + "b"], dtype=object)})
w = WrangleC()
def work():
    w.run_step(df, step("(a|aa)+$"))
def after():
    small = w.run_step(pd.DataFrame({"r": pd.Series(["a,b", "c"], dtype=object)}), step("[,;]"))
    return [list(df.columns), small.to_dict("list")]
'''

CASES = {
    # A column-wise formula step: one native loop per function over the whole column.
    "column formula (CONCAT of 9 parts)": r'''
from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC

FORMULA = 'CONCAT(col[t], "-", col[t], "-", col[t], "-", col[t], "-", col[t])'
def step():
    return Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: FORMULA})
def run(n):
    return WrangleC().run_step(pd.DataFrame({"t": texts(n)}), step())
df = pd.DataFrame({"t": texts(sized(run, 200_000, 40_000_000))})
w = WrangleC()
def work():
    w.run_step(df, step())
def after():
    small = w.run_step(pd.DataFrame({"t": ["x", None]}), step())
    return [list(df.columns), small["out"].tolist()[:1]]
''',
    # Row by row: a formula made only of calls runs as one native loop with no Python frame per row.
    "row formula (texts)": ROW.replace("@FORMULA@", 'CONCAT(UPPER(col[t]), SUBSTITUTE(col[t], "a", "XY"))')
                              .replace("@COLUMN@", "texts(n)").replace("@SMALL@", '["xa"]'),
    "row formula (numbers)": ROW.replace("@FORMULA@", "FACT(MOD(col[t], 10))")
                                .replace("@COLUMN@", "pd.Series(np.full(n, 7))").replace("@SMALL@", "[13]"),
    # The column twin's own loop, called directly.
    "column twin (CONCAT)": r'''
from moravelcore.wrangle2 import WrangleC2 as W

def run(n):
    col = texts(n)
    return W.mvl_concat_fast("pandas", n, col, "-", col, "-", col, "-", col, "-", col)
col = texts(sized(run, 200_000, 40_000_000))
def work():
    W.mvl_concat_fast("pandas", len(col), col, "-", col, "-", col, "-", col, "-", col)
def after():
    return [[], W.mvl_concat_fast("pandas", 1, pd.Series(["x"]), "-", "y").tolist()]
''',
    # The JSON export's own writer: nothing stands where the file was going.
    "JSON export": r'''
import tempfile
from moravelcore.wbkm import WorksheetManager

folder = tempfile.mkdtemp(dir=os.environ["HOME"])
target = os.path.join(folder, "out.json")
def frame(n):
    return pd.DataFrame({"x": np.arange(n) / 7.0, "t": texts(n)})
def run(n):
    m = WorksheetManager()
    m.load_df(frame(n))
    m.export_to_json(target)
m = WorksheetManager()
m.load_df(frame(sized(run, 20_000, 5_000_000)))
os.remove(target)
def work():
    m.export_to_json(target)
def after():
    left = sorted(os.listdir(folder))
    small = WorksheetManager()
    small.load_df(pd.DataFrame({"x": [0.5]}))
    return [left, small.export_to_json(target).status, json.load(open(target))]
''',
    # The local file tree through a folder holding links to itself.
    "folder walk (DiskMetaIndex)": r'''
import tempfile
from moravelcore.disk_meta_index import DiskMetaIndex

top = tempfile.mkdtemp(dir=os.environ["HOME"])
for i in range(10):
    os.symlink(top, os.path.join(top, "l%d" % i))
def work():
    DiskMetaIndex(6).get_tree(top)  # a million records
def after():
    flat = DiskMetaIndex(1).get_tree(top)
    return [gc.isenabled(), [r.name for r in flat][:2]]
''',
}

for kind, name in [("formula", "CONTAINS"), ("filter", "filter"), ("split", "SPLIT")]:
    CASES[f"pattern that backtracks ({name})"] = PATTERN.replace("@KIND@", kind)

EXPECTED = {
    "column formula (CONCAT of 9 parts)": [["t"], ["x-x-x-x-x"]],
    "row formula (texts)": [["t"], ["XAxXY"]],
    "row formula (numbers)": [["t"], [6]],
    "column twin (CONCAT)": [[], ["x-y"]],
    "folder walk (DiskMetaIndex)": [True, ["l0", "l1"]],
    "JSON export": [[], "success", {"x": {"0": 0.5}}],
    "pattern that backtracks (CONTAINS)": [["r"], {"r": ["a,b", "c"], "out": [True, False]}],
    "pattern that backtracks (filter)": [["r"], {"r": ["a,b"]}],
    "pattern that backtracks (SPLIT)": [["r"], {"r": ["a,b", "c"], "r_1": ["a", "c"], "r_2": ["b", None]}],
}


def read_line(stream, timeout):
    got = []
    t = threading.Thread(target=lambda: got.append(stream.readline()), daemon=True)
    t.start()
    t.join(timeout)
    return got[0].strip() if got else None


def interrupted(code):
    """Runs the child; SIGINT half a second into its work. (delay in seconds or None, child's report)."""
    proc = start_fresh(PRELUDE.replace("@UNCHECKED@", repr(UNCHECKED)) + textwrap.dedent(code) + EPILOGUE)
    try:
        line = read_line(proc.stdout, 120)
        if line != "ready":
            proc.kill()
            out, err = proc.communicate(timeout=30)
            pytest.fail(f"the child did not start its work: {line!r} {err[-2000:]}")
        time.sleep(0.5)
        sent = time.monotonic()
        proc.send_signal(signal.SIGINT)
        try:
            out, err = proc.communicate(timeout=WAIT)
        except subprocess.TimeoutExpired:
            pytest.fail(f"no KeyboardInterrupt within {WAIT} s of SIGINT")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.communicate(timeout=30)
    lines = out.strip().splitlines()
    assert proc.returncode == 0 and lines, err[-2000:]
    report = json.loads(lines[-1])
    return (report["caught"] - sent if "caught" in report else None), report


@pytest.mark.parametrize("case", list(CASES))
def test_interrupted_at_once_and_usable_after(case):
    delay, report = interrupted(CASES[case])
    assert delay is not None, f"the work ended {report['finished']:.2f} s in, before the interrupt"
    assert delay < BOUND, f"{case}: KeyboardInterrupt {delay:.3f} s after SIGINT"
    assert report["after"] == EXPECTED[case]
