"""A host without consoles: sys.stdout / sys.stderr are None (pythonw, a windowed App, a process started with
its standard descriptors closed). What the steps print goes nowhere and the steps go on, as print() does; a
stream deleted from sys is the host's own error, as print() raises it."""
import json
import subprocess
import sys

import pytest

from tests.support.fresh import _fresh

# Each step in the same child; every outcome written to the report file (the child may have no console).
CHILD = r'''
import json, os, sys
report_path, mode = sys.argv[1], sys.argv[2]
if mode == "none":
    sys.stdout = None
    sys.stderr = None
import pandas as pd
from moravelcore.base_def import BaseDef, Err
from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC

work = os.path.join(os.environ["HOME"], "moravel")
os.makedirs(os.path.join(work, "udf"))
BaseDef.WORKING_DIR = work
with open(os.path.join(work, "udf", "a.py"), "w") as f:
    f.write("def udf_a(x):\n    return x\n")
with open(os.path.join(work, "udf", "bad.py"), "w") as f:
    f.write("print('hi')\n")

def mk(kind, **params):
    return Step(StepType[kind], {StepParam[k]: v for k, v in params.items()})

def categorical():
    df = pd.DataFrame({"name": ["b", "a", "b"]})
    WrangleC().run_step(df, mk("CATEGORICAL_MAP", COLUMN_NAME="name", COLUMN_SUFFIX="id"))
    return df["name_id"].tolist()

def code_list():
    return WrangleC().run_step(pd.DataFrame({"a": [1]}), mk("RUN_CODE", CODE_BLOCK="def f(df):\n    return [1, 2]\n",
                                                          CODE_BLOCK_IS_ENCODED=False))

def udf_listing():
    w = WrangleC()
    w.populate_arr_udf_related()
    return [u.name for u in w.arr_udf]

def warning():
    return Err.print_warning("careful")

if mode == "deleted":
    del sys.stdout, sys.stderr
out = {"streams": [repr(getattr(sys, "stdout", "deleted")), repr(getattr(sys, "stderr", "deleted"))]}
for name, fn in [("print", lambda: print("x")), ("categorical", categorical), ("code_list", code_list), ("udf_listing", udf_listing),
                 ("warning", warning)]:
    try:
        out[name] = fn()
    except Exception as e:
        out[name] = "%s: %s" % (type(e).__name__, e)
with open(report_path, "w") as f:
    json.dump(out, f)
'''

EXPECTED = {"print": None, "categorical": [1, 2, 1], "code_list": [1, 2], "udf_listing": ["UDF_A"],
            "warning": None}


def run_child(tmp_path, mode, closed=False):
    report = tmp_path / "report.json"
    cmd, env, _ = _fresh(CHILD, str(tmp_path), None, False)
    cmd = cmd + [str(report), mode]
    if closed:  # as `python ... >&- 2>&-` starts it
        cmd = ["sh", "-c", 'exec "$@" >&- 2>&-', "sh"] + cmd
    r = subprocess.run(cmd, env=env, capture_output=not closed, text=True, timeout=120, cwd=tmp_path)
    assert r.returncode == 0 and report.exists(), (r.returncode, r.stderr)
    return json.loads(report.read_text())


@pytest.mark.parametrize("mode,closed", [("none", False), ("as started", True)])
def test_steps_go_on_without_consoles(tmp_path, mode, closed):
    got = run_child(tmp_path, mode, closed)
    assert got.pop("streams") == ["None", "None"]
    assert got == EXPECTED


def test_a_deleted_stream_is_the_hosts_own_error(tmp_path):
    got = run_child(tmp_path, "deleted")
    assert got == {"streams": ["'deleted'", "'deleted'"], "print": "RuntimeError: lost sys.stdout",
                   "categorical": "RuntimeError: lost sys.stdout", "code_list": "RuntimeError: lost sys.stderr",
                   "udf_listing": "RuntimeError: lost sys.stdout", "warning": "RuntimeError: lost sys.stderr"}
