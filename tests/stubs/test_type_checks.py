"""mypy and pyright read the package as a user's editor does: its stubs pass
both in strict mode, the README's code (each python block a script of its
own, as a user saves it) passes both in their default modes, and a misspelt
method is reported by both."""
import json
import os
import re
import subprocess
import sys

import importlib.util

import pytest

from tests.support import stubgen

# The stubs name every engine's frame and the README runs every engine: the
# checks need the set with all of them (.venv's; .venv-pandas3 has no Spark).
pytestmark = pytest.mark.skipif(not all(importlib.util.find_spec(m) for m in ("dask", "distributed", "pyspark")),
                                reason="the type checks read Dask's and Spark's types: an environment without one "
                                       "cannot check the README's blocks that use it")

ROOT = stubgen.ROOT
BLOCK = re.compile(r"<!-- (run|file): (\S+) -->\n```python\n(.*?)```", re.S)
# What the README's prose says a block is given: the record of a running node.
GIVEN = "from typing import cast\nfrom moravelcore.sky_def import SkyNode\nnode = cast(SkyNode, object())\n"
TYPO = """import pandas as pd
from moravelcore.wrangle import WrangleC
df = pd.DataFrame({"a": [1]})
wc = WrangleC()
wc.run_stepp(df, 3)
"""
BIN = os.path.dirname(sys.executable)
# What pyright reports of the engines' own types, not of this package's
# (file, rule): dask.dataframe names from_pandas through an import pyright
# counts as private, and distributed declares Client.compute's result as a
# union of futures and generators whatever `sync` is, so the frame it gives
# cannot be indexed or measured.
THIRD_PARTY = {("readme_dask.py", "reportPrivateImportUsage"),
               ("readme_examples_dask_cluster.py", "reportPrivateImportUsage"),
               *[("readme_examples_dask_cluster.py", rule)
                 for rule in ("reportIndexIssue", "reportCallIssue", "reportArgumentType")]}


def stubs():
    return sorted(os.path.join(ROOT, "moravelcore", f) for f in os.listdir(os.path.join(ROOT, "moravelcore"))
                  if f.endswith(".pyi"))


@pytest.fixture(scope="module")
def scripts(tmp_path_factory):
    """The README's python blocks as scripts, and the misspelling."""
    folder = tmp_path_factory.mktemp("readme_scripts")
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        found = BLOCK.findall(f.read())
    assert found, "the README's python blocks"
    for kind, name, code in found:
        path = folder / ("readme_" + re.sub(r"\W", "_", name.removesuffix(".py")) + ".py")
        path.write_text(GIVEN + code if kind == "run" else code, encoding="utf-8")
    (folder / "typo.py").write_text(TYPO, encoding="utf-8")
    return folder


def run(cmd, cwd, env=None):
    return subprocess.run(cmd, cwd=cwd, env={**os.environ, **(env or {})}, capture_output=True, text=True,
                          timeout=240)


def mypy(args, cwd, env=None):
    """mypy's error lines."""
    r = run([os.path.join(BIN, "mypy"), "--config-file", os.path.join(ROOT, "pyproject.toml"),
             "--cache-dir", os.devnull, "--python-executable", sys.executable, "--no-error-summary",
             "--hide-error-context", *args], cwd, env)
    assert r.returncode in (0, 1), r.stdout + r.stderr
    return [line for line in r.stdout.splitlines() if ": error:" in line]


def test_mypy_strict_on_the_stubs():
    assert mypy(["--strict", *stubs()], ROOT) == []


def test_mypy_on_the_readme_and_a_misspelling(scripts):
    errors = mypy(sorted(str(p) for p in scripts.glob("*.py")), scripts, {"MYPYPATH": ROOT})
    assert len(errors) == 1 and errors[0].startswith("typo.py:5: error: \"WrangleC\" has no attribute "
                                                     "\"run_stepp\"; maybe \"run_step\"?"), "\n".join(errors)


def test_pyright_strict_on_the_stubs_basic_on_the_readme_and_a_misspelling(scripts):
    config = {"typeCheckingMode": "basic", "strict": [os.path.join(ROOT, "moravelcore")],
              "pythonVersion": "3.11", "extraPaths": [ROOT],
              # pandas, boto3 and botocore ship no types of their own
              "reportMissingTypeStubs": False}
    (scripts / "pyrightconfig.json").write_text(json.dumps(config), encoding="utf-8")
    files = [*stubs(), *sorted(str(p) for p in scripts.glob("*.py"))]
    r = run([os.path.join(BIN, "pyright"), "--outputjson", "--pythonpath", sys.executable,
             "-p", str(scripts / "pyrightconfig.json"), *files], scripts,
            # the wheel's own pyright and Node.js: no look-up of newer releases
            {"PYRIGHT_PYTHON_IGNORE_WARNINGS": "1", "PYRIGHT_PYTHON_FORCE_VERSION": "",
             "PYRIGHT_PYTHON_PYLANCE_VERSION": ""})
    report = json.loads(r.stdout)
    assert report["summary"]["filesAnalyzed"] == len(files)
    errors = [(os.path.basename(d["file"]), d["range"]["start"]["line"] + 1, d.get("rule"), d["message"])
              for d in report["generalDiagnostics"] if d["severity"] == "error"]
    errors = [e for e in errors if (e[0], e[2]) not in THIRD_PARTY]
    assert [e[:3] for e in errors] == [("typo.py", 5, "reportAttributeAccessIssue")], "\n".join(map(str, errors))
    assert "run_stepp" in errors[0][3]


# The idioms the README's prose and examples/ use, which both checkers pass, and a wrong choice for each
# choice a user types, which both report (and nothing else).
IDIOMS = """import pandas as pd
from moravelcore.req_base import ConnConfFactory, InMemoryConnConf, S3ConnConf
from moravelcore.runflow import DataPipelineInternal
from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wbkm import WorksheetManager
from moravelcore.wrangle import WrangleC

frame = pd.DataFrame({"a": [1]})
steps = [Step(StepType.LOAD, {StepParam.CONN_CONF: InMemoryConnConf(df=frame)})]
for step in steps:
    if StepType.is_load_step(step.step_type):
        step.step_params[StepParam.CONN_CONF] = InMemoryConnConf(df=frame)
params = {StepParam.FILTER_EXPRESSION: "col[a] > 0"}
Step(StepType.RUN_FILTER, params)
Step(StepType.RUN_FILTER, {"FILTER_EXPRESSION": "col[a] > 0"})
same: S3ConnConf = ConnConfFactory.create_or_get(S3ConnConf())
print(ConnConfFactory.create_or_get('{"conn_type": "S3"}').friendly_long_desc)
print(WorksheetManager().wbk.df.head())
dp = DataPipelineInternal(frame)
print(dp.get_df_copy().head())
WrangleC.sample(frame, "top", 1)
dp.handle_missing("average", [], "")
dp.join("a", "a", join_technique="Inner")
dp.change_column_type("a", "Date Time")
"""
WRONG = """import pandas as pd
from moravelcore.runflow import DataPipelineInternal
from moravelcore.wrangle import WrangleC

frame = pd.DataFrame({"a": [1]})
dp = DataPipelineInternal(frame)
WrangleC.sample(frame, "FIRST", 1)
dp.handle_missing("mean", [], "")
dp.join("a", "a", join_technique="full")
dp.change_column_type("a", "Float")
"""
WRONG_LINES = [7, 8, 9, 10]


@pytest.fixture(scope="module")
def choices(tmp_path_factory):
    folder = tmp_path_factory.mktemp("choices")
    (folder / "idioms.py").write_text(IDIOMS, encoding="utf-8")
    (folder / "wrong.py").write_text(WRONG, encoding="utf-8")
    return folder


def test_mypy_passes_the_idioms_and_catches_each_wrong_choice(choices):
    errors = mypy(["idioms.py", "wrong.py"], choices, {"MYPYPATH": ROOT})
    assert [(e.split(":")[0], int(e.split(":")[1])) for e in errors] == [("wrong.py", n) for n in WRONG_LINES], \
        "\n".join(errors)
    assert all("[arg-type]" in e for e in errors), "\n".join(errors)


def test_pyright_passes_the_idioms_and_catches_each_wrong_choice(choices):
    config = {"typeCheckingMode": "basic", "pythonVersion": "3.11", "extraPaths": [ROOT],
              "reportMissingTypeStubs": False}
    (choices / "pyrightconfig.json").write_text(json.dumps(config), encoding="utf-8")
    r = run([os.path.join(BIN, "pyright"), "--outputjson", "--pythonpath", sys.executable,
             "-p", str(choices / "pyrightconfig.json"), "idioms.py", "wrong.py"], choices,
            {"PYRIGHT_PYTHON_IGNORE_WARNINGS": "1", "PYRIGHT_PYTHON_FORCE_VERSION": "",
             "PYRIGHT_PYTHON_PYLANCE_VERSION": ""})
    errors = [(os.path.basename(d["file"]), d["range"]["start"]["line"] + 1, d.get("rule"))
              for d in json.loads(r.stdout)["generalDiagnostics"] if d["severity"] == "error"]
    assert errors == [("wrong.py", n, "reportArgumentType") for n in WRONG_LINES], errors


def examples():
    return sorted(os.path.join(ROOT, "examples", f) for f in os.listdir(os.path.join(ROOT, "examples"))
                  if f.endswith(".py"))


def test_mypy_on_the_examples(tmp_path):
    # the examples import each other from their folder, as they run; untyped functions' bodies checked too
    assert mypy(["--check-untyped-defs", *examples()], tmp_path,
                {"MYPYPATH": os.pathsep.join([ROOT, os.path.join(ROOT, "examples")])}) == []


def test_pyright_on_the_examples(tmp_path):
    config = {"typeCheckingMode": "basic", "pythonVersion": "3.11",
              "extraPaths": [ROOT, os.path.join(ROOT, "examples")], "reportMissingTypeStubs": False}
    (tmp_path / "pyrightconfig.json").write_text(json.dumps(config), encoding="utf-8")
    r = run([os.path.join(BIN, "pyright"), "--outputjson", "--pythonpath", sys.executable,
             "-p", str(tmp_path / "pyrightconfig.json"), *examples()], tmp_path,
            {"PYRIGHT_PYTHON_IGNORE_WARNINGS": "1", "PYRIGHT_PYTHON_FORCE_VERSION": "",
             "PYRIGHT_PYTHON_PYLANCE_VERSION": ""})
    report = json.loads(r.stdout)
    assert report["summary"]["filesAnalyzed"] == len(examples())
    errors = [(os.path.basename(d["file"]), d["range"]["start"]["line"] + 1, d.get("rule"), d["message"])
              for d in report["generalDiagnostics"] if d["severity"] == "error"]
    # the README holds dask_cluster.py whole: Dask's and distributed's own types, as for its block
    errors = [e for e in errors if ("readme_examples_" + e[0], e[2]) not in THIRD_PARTY]
    assert errors == [], "\n".join(map(str, errors))
