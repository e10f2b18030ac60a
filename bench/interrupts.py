"""Ctrl-C during long native loops, against the plain idiom a user would write for the same work.

Each case runs in a child process of its own: the data is built, the work starts, SIGINT arrives one second
later (as a user presses Ctrl-C), and the child records when KeyboardInterrupt reached it. The delay is that
time minus the moment the signal was sent (both on the machine's monotonic clock). The plain side is the
same work as a user writes it in Python/pandas, whose interpreter loop answers at once (for a pattern that
backtracks: `re.search`, which answers only when its match ends). Target: every delay
of ours <= 0.1 s. Prints a markdown section; ratio = ours / plain.
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import textwrap
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
AFTER = 1.0  # seconds from the start of the work to SIGINT
WAIT = 300  # seconds: the longest wait for a child after SIGINT (reported as "> WAIT")

PRELUDE = r'''
import json, math, os, sys, time
import numpy as np
import pandas as pd
'''

EPILOGUE = r'''
print("ready", flush=True)
t0 = time.monotonic()
try:
    work()
    out = {"finished": time.monotonic() - t0}
except KeyboardInterrupt:
    out = {"caught": time.monotonic()}
print(json.dumps(out), flush=True)
'''

FORMULA = r'''
from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC
df = pd.DataFrame({"t": np.full(@N@, "ab ca", dtype=object), "a": np.full(@N@, 17)})
step = Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: @F@})
def work():
    WrangleC().run_step(df, step)
'''

PLAIN_TEXTS = r'''
t = np.full(@N@, "ab ca", dtype=object)
def work():
    [s.upper() + s.replace("a", "XY") for s in t]
'''

PATTERN = r'''
import moravelcore.wrangle2
from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC
moravelcore.wrangle2.PATTERN_TIME_LIMIT = 1000.0  # Ctrl-C, not the time limit, must end it
df = pd.DataFrame({"r": ["a" * 60 + "b"]})
step = Step(StepType[@KIND@], @PARAMS@)
def work():
    WrangleC().run_step(df, step)
'''

PLAIN_PATTERN = "import re\ndef work():\n    re.search('(a|aa)+$', 'a' * 38 + 'b')\n"


def pattern_case(name, kind, params):
    return (name, PATTERN.replace("@KIND@", repr(kind)).replace("@PARAMS@", params), PLAIN_PATTERN)


CASES = [
    pattern_case("pattern that backtracks: CONTAINS(col[r], '(a|aa)+$'), 61 characters", "RUN_FORMULA",
                 "{StepParam.NEW_COLUMN_NAME: 'out', StepParam.FORMULA_EXPRESSION: \"CONTAINS(col[r], '(a|aa)+$')\"}"),
    pattern_case("pattern that backtracks: filter col[r].contains('(a|aa)+$')", "RUN_FILTER",
                 "{StepParam.FILTER_EXPRESSION: \"col[r].contains('(a|aa)+$')\"}"),
    pattern_case("pattern that backtracks: SPLIT at (a|aa)+$", "SPLIT_COLUMN",
                 "{StepParam.COLUMN_NAME: 'r', StepParam.SPLIT_USING: '(a|aa)+$'}"),
    ("row by row: CONCAT(UPPER, SUBSTITUTE), 10^7 texts",
     FORMULA.replace("@N@", "10_000_000").replace("@F@", repr('CONCAT(UPPER(col[t]), SUBSTITUTE(col[t], "a", "XY"))')),
     PLAIN_TEXTS.replace("@N@", "10_000_000")),
    ("row by row: FACT(MOD(col[a], 10)), 2*10^7 rows",
     FORMULA.replace("@N@", "20_000_000").replace("@F@", repr("FACT(MOD(col[a], 10))")),
     "a = pd.Series(np.full(20_000_000, 17))\ndef work():\n    [math.factorial(x % 10) for x in a.tolist()]\n"),
    ("column-wise: CONCAT of 9 parts, 1.5*10^7 texts",
     FORMULA.replace("@N@", "15_000_000").replace("@F@", repr('CONCAT(' + ', "-", '.join(["col[t]"] * 5) + ')')),
     "t = np.full(15_000_000, 'ab ca', dtype=object)\n"
     "def work():\n    [s + '-' + s + '-' + s + '-' + s + '-' + s for s in t]\n"),
    ("folder walk: DiskMetaIndex(6).get_tree, 10 links to itself",
     "from moravelcore.disk_meta_index import DiskMetaIndex\nTOP = os.environ['MVL_TOP']\n"
     "def work():\n    DiskMetaIndex(6).get_tree(TOP)\n",
     "TOP = os.environ['MVL_TOP']\n"
     "def walk(d, level):\n"
     "    out = []\n"
     "    for e in sorted(os.scandir(d), key=lambda e: e.name.lower()):\n"
     "        st = e.stat()\n"
     "        out.append((e.path, e.name, st.st_size))\n"
     "        if e.is_dir() and level < 6:\n"
     "            out.append(walk(e.path, level + 1))\n"
     "    return out\n"
     "def work():\n    walk(TOP, 1)\n"),
    ("footer search over 512 MB of '<' (limit lifted)",
     "from moravelcore.base_def import BaseDef\nfrom moravelcore.sock_protocol import APIFooter\n"
     "BaseDef.API_MAX_MESSAGE_FOOTER_LEN = 1 << 40\nm = b'<' * (512 << 20) + b'{}<)(>'\n"
     "def work():\n    while True:\n        try:\n            APIFooter.locate(m)\n        except SystemError:\n"
     "            pass\n",
     "m = b'<' * (512 << 20) + b'{}<)(>'\n"
     "def work():\n    while True:\n        m.rfind(b'<)(>', 0, len(m) - 4)\n"),
]


def delay(code, env):
    proc = subprocess.Popen([sys.executable, "-c", PRELUDE + textwrap.dedent(code) + EPILOGUE], cwd=ROOT, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        line = proc.stdout.readline().strip()
        if line != "ready":
            proc.kill()
            raise RuntimeError(f"child did not start: {proc.communicate(timeout=60)[1][-2000:]}")
        time.sleep(AFTER)
        sent = time.monotonic()
        proc.send_signal(signal.SIGINT)
        try:
            out, err = proc.communicate(timeout=WAIT)
        except subprocess.TimeoutExpired:
            return float("inf")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.communicate(timeout=60)
    report = json.loads(out.strip().splitlines()[-1])
    if "caught" not in report:
        return None
    return report["caught"] - sent


def main():
    top = tempfile.mkdtemp(prefix="mvl-bench-tree-")
    try:
        for i in range(10):
            os.symlink(top, os.path.join(top, "l%d" % i))
        env = dict(os.environ, MVL_TOP=top, PYTHONPATH=ROOT + os.pathsep + os.environ.get("PYTHONPATH", ""))
        print("## Ctrl-C in long native loops (bench/interrupts.py)\n")
        print(f"SIGINT {AFTER:.0f} s into the work, each case in a fresh child process; delay = KeyboardInterrupt "
              "received - SIGINT sent. Target: ours <= 0.1 s.\n")
        print("| case | ours (s) | plain Python (s) | ratio |")
        print("|---|---:|---:|---:|")
        for name, ours, plain in CASES:
            a, b = delay(ours, env), delay(plain, env)
            def shown(d):
                return "finished first" if d is None else f"> {WAIT}" if d == float("inf") else f"{d:.3f}"

            fa, fb = shown(a), shown(b)
            ratio = "" if a is None or b is None or b <= 0 or a == float("inf") else f"{a / b:.2f}"
            print(f"| {name} | {fa} | {fb} | {ratio} |", flush=True)
    finally:
        for i in range(10):
            os.unlink(os.path.join(top, "l%d" % i))
        os.rmdir(top)


if __name__ == "__main__":
    main()
