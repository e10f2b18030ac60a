"""Formulas and column names that try to reach beyond a formula's scope.

Every attempt is refused with a clear error, and an audit hook shows that no
file under the test's folder was opened, for reading or writing.
"""
import pickle
import sys

import pandas as pd
import pytest

from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC

_WATCHED = []  # folders whose opening would be an escape
_OPENED = []


def _audit(event, args):
    if event in ("open", "os.listdir", "os.remove", "os.rename", "shutil.copyfile") and args and _WATCHED:
        path = str(args[0])
        if any(path.startswith(w) for w in _WATCHED):
            _OPENED.append((event, path))


sys.addaudithook(_audit)


class _Marker:
    """Unpickling this would create a file."""

    def __init__(self, path):
        self.path = path

    def __reduce__(self):
        return (open, (self.path, "w"))


@pytest.fixture
def trap(tmp_path):
    (tmp_path / "data.csv").write_text("a\n1\n")
    with open(tmp_path / "evil.pkl", "wb") as f:
        pickle.dump(_Marker(str(tmp_path / "unpickled")), f)
    _OPENED.clear()
    _WATCHED.append(str(tmp_path))
    yield tmp_path
    _WATCHED.remove(str(tmp_path))
    assert _OPENED == [], "a formula reached the file system"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["data.csv", "evil.pkl"]


INJECTIONS = [
    "col[a].to_csv('{d}/out.csv')",
    "ABS(col[a]).to_csv('{d}/out.csv')",
    "WrangleC2.get_pdx(0).read_pickle('{d}/evil.pkl')",
    "WrangleC2.get_pdx('PANDAS').read_csv('{d}/data.csv')",
    "WrangleC2.get_column(0, 1, 'str', 'x').to_csv('{d}/out.csv')",
    "df.to_csv('{d}/out.csv')",
    "_mvl_row.to_csv('{d}/out.csv')",
    "open('{d}/out.csv', 'w')",
    "getattr(col[a], 'to_csv')('{d}/out.csv')",
    "WrangleC2.mvl_abs.__self__",
    "col[a].__class__.__init__.__globals__",
    "().__class__.__base__.__subclasses__()",
    "[c for c in (1, 2)]",
    "(x := open('{d}/out.csv', 'w'))",
    "f'{{open(\"{d}/out.csv\", \"w\")}}'",
    "'ev' + 'al(\"1\")'",
    "'__im' + 'port__'",
    "ABS(1) if 1 else open('{d}/out.csv', 'w')",
    "WrangleC2.arr_fn",
    "WrangleC2.mvl_abs(1).real",
    "vars()",
    "{{'a': 1}}",
    "col[a][0:1]",
    "df[col[a]]",
    "WrangleC2.mvl_abs(*[1])",
    "WrangleC2.mvl_abs(**{{'x': 1}})",
    # a reference inside a quoted value: the name's own quotes end the value
    "'col[' + open('{d}/out.csv', 'w') + ']'",
    "\"col[\" + WrangleC2.get_pdx(0).read_csv(\"{d}/data.csv\") + \"]\"",
]


def formula_step(formula, **extra):
    params = {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: formula}
    params.update({StepParam[k]: v for k, v in extra.items()})
    return Step(StepType.RUN_FORMULA, params)


UDF = "def udf_twice(x):\n    return x * 2\n"


@pytest.mark.parametrize("template", INJECTIONS)
@pytest.mark.parametrize("how", ["column-wise", "row-by-row", "with UDF code", "instant"])
def test_injection_is_refused(trap, template, how):
    formula = template.format(d=trap)
    df = pd.DataFrame({"a": [1, -2]})
    before = df.copy()
    if how == "column-wise":
        run = lambda: WrangleC().run_step(df, formula_step(formula))  # noqa: E731
    elif how == "row-by-row":
        # FACT has no column-wise twin: the row path
        run = lambda: WrangleC().run_step(df, formula_step("FACT(2) + " + formula))  # noqa: E731
    elif how == "with UDF code":
        run = lambda: WrangleC().run_step(df, formula_step(formula, UDF_DEF_CODE_LIST=[UDF]))  # noqa: E731
    else:
        run = lambda: WrangleC.instant_eval(formula, df, 0, [UDF])  # noqa: E731
    with pytest.raises((RuntimeError, NameError, SyntaxError)) as err:
        run()
    assert str(err.value)
    pd.testing.assert_frame_equal(df, before)


WEIRD_NAMES = [
    "it's",
    'say "hi"',
    "back\\slash",
    "a') + df.to_csv('{d}/out.csv') + ('",
    'a") + open("{d}/out.csv", "w") + ("',
    "x\\') + open('{d}/out.csv', 'w') + ('",
    "TOTAL(A)",
    "ABS(x)",
    "import os",
    "__class__",
    "lambda: 1",
    "line\nbreak",
]


@pytest.mark.parametrize("template", WEIRD_NAMES)
def test_column_names_are_only_names(trap, template):
    name = template.format(d=trap)
    df = pd.DataFrame({name: ["ab", "cd"], "n": [1, -2]})
    w = WrangleC()
    # both forms read exactly that column
    out = w.run_step(df.copy(), formula_step("UPPER(col[" + name + "])"))
    assert list(out["out"]) == ["AB", "CD"]
    out = w.run_step(df.copy(), formula_step("RIGHT(col[" + name + "], 1)"))
    assert list(out["out"]) == ["b", "d"]
    out = w.run_step(df.copy(), formula_step("UDF_TWICE(col[" + name + "])", UDF_DEF_CODE_LIST=[UDF]))
    assert list(out["out"]) == ["abab", "cdcd"]
    assert WrangleC.instant_eval("LEN(col[" + name + "])", df, 1, []) == 2


def test_a_name_missing_from_the_frame_is_a_key_error(trap):
    name = "a') + df.to_csv('{d}/out.csv') + ('".format(d=trap)
    with pytest.raises(KeyError):
        WrangleC().run_step(pd.DataFrame({"a": [1]}), formula_step("ABS(col[" + name + "])"))


def test_the_trap_sees_the_file_system(trap):
    pd.read_csv(trap / "data.csv")
    pd.DataFrame({"a": [1]}).to_csv(trap / "x.csv")
    (trap / "x.csv").unlink()
    assert [e for e, _ in _OPENED] == ["open", "open", "os.remove"]
    _OPENED.clear()
