"""WrangleC: construction, dispatch, the subclass contract, module namespace."""
import pandas as pd
import pytest

from tests.support.fresh import run_fresh
from moravelcore import base_def, wrangle, wrangle2
from moravelcore.steps import Step, StepType

from tests.wrangle.wrangle_helpers import mk, raw, wc  # noqa: F401

WrangleC = wrangle.WrangleC


def test_module_binds_the_names_custom_code_sees():
    import datetime
    import os
    import sys

    from moravelcore import req_base, steps

    assert wrangle.pd is pd and wrangle.os is os and wrangle.sys is sys
    assert wrangle.datetime is datetime.datetime
    assert wrangle.TYPE_CHECKING is False
    assert wrangle.Step is steps.Step and wrangle.StepParam is steps.StepParam
    assert wrangle.MVLEng is base_def.MVLEng and wrangle.WrangleC2 is wrangle2.WrangleC2
    assert wrangle.InMemoryConnConf is req_base.InMemoryConnConf
    # Engine libraries other than pandas are not loaded with the module.
    r = run_fresh("import sys, moravelcore.wrangle; print('dask' in sys.modules, 'pyspark' in sys.modules)")
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == ["False", "False"]


def test_new_instance_holds_sorted_catalogue_and_empty_udf_lists(monkeypatch):
    entry = lambda name: ["MATH", name, "d", "e", "u", "k", [["x", "hint"]], "float"]  # noqa: E731
    monkeypatch.setattr(wrangle2.WrangleC2, "arr_fn", [entry("SUM"), entry("ABS"), entry("Z.TEST"), entry("ACOS")])
    w = WrangleC()
    assert list(vars(w)) == ["arr_f", "arr_udf", "arr_udf_code", "_arr_non_gui_udf_code"]
    assert [f.name for f in w.arr_f] == ["ABS", "ACOS", "SUM", "Z.TEST"]
    assert all(isinstance(f, base_def.MVLFunction) for f in w.arr_f)
    assert w.arr_udf == [] and w.arr_udf_code == [] and w._arr_non_gui_udf_code == []
    # Each instance builds its own list.
    assert WrangleC().arr_f is not w.arr_f


def test_bad_catalogue_entry_stops_construction(monkeypatch):
    bad = ["MATH", "F", "d", "e", "u", "k", [["x", ""], ["*x", ""]], "float"]
    monkeypatch.setattr(wrangle2.WrangleC2, "arr_fn", [bad])
    with pytest.raises(NameError, match="Function F has two parameters with the same name"):
        WrangleC()


def test_constants():
    assert WrangleC.FORMULA_REGEX == r"[A-Z]+[A-Z0-9\.\_]*\(" and len(WrangleC.FORMULA_REGEX) == 21
    assert WrangleC.UDF_FORMULA_REGEX == r"\bUDF_[A-Z0-9\_]+\(" and len(WrangleC.UDF_FORMULA_REGEX) == 19


def test_get_eng():
    assert WrangleC.get_eng(pd.DataFrame()) == base_def.MVLEng.PANDAS
    with pytest.raises(AttributeError, match="DataFrame type"):
        WrangleC.get_eng([1, 2])


def test_save_returns_the_very_frame_given(wc, tmp_path):
    class KeepsResult(WrangleC):
        @staticmethod
        def _step_save(df, step):
            return pd.DataFrame({"other": [1]})

    df = pd.DataFrame({"a": [1]})
    from moravelcore.req_base import InMemoryConnConf

    assert KeepsResult().run_step(df, mk("SAVE", CONN_CONF=InMemoryConnConf(df=None))) is df


@pytest.mark.parametrize("kind", ["LOAD", "FOO"])
def test_kinds_without_an_operation(wc, kind):
    s = mk("LOAD", CONN_CONF_FILE="x.json") if kind == "LOAD" else raw(kind, {})
    with pytest.raises(AttributeError, match=f"^Unknown step {kind}$"):
        wc.run_step(pd.DataFrame(), s)


def test_node_kinds_are_refused_before_any_operation(wc):
    s = mk("NODE_PREDICT", NODE_MODEL_CONF_PATH="m.json", NEW_COLUMN_NAME="p", COLUMN_LIST=["a"])
    with pytest.raises(AssertionError, match="^Node steps need to be run in the child class at the Node$"):
        wc.run_step(pd.DataFrame(), s)
    s = raw(None, {})
    with pytest.raises(AttributeError):
        wc.run_step(pd.DataFrame(), s)


def test_node_kinds_with_assertions_disabled():
    code = (
        "import pandas as pd\n"
        "from moravelcore import wrangle, steps\n"
        "w = wrangle.WrangleC()\n"
        "for kind in ('NODE_PREDICT', None):\n"
        "    s = steps.Step(); s.step_type = kind; s.step_params = {}\n"
        "    try:\n"
        "        w.run_step(pd.DataFrame(), s)\n"
        "    except AttributeError as e:\n"
        "        print(e)\n"
    )
    r = run_fresh(code, optimize=True)
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == ["Unknown step NODE_PREDICT", "Unknown step None"]


def test_plain_text_kind_dispatches_like_the_member(wc):
    df = pd.DataFrame({"a": [3, 1, 2]})
    s = raw("SORT", {"COLUMN_LIST": ["a"]})
    assert wc.run_step(df, s)["a"].tolist() == [1, 2, 3]
    assert wc.run_step(df=df, step=mk("SORT", COLUMN_LIST=["a"]))["a"].tolist() == [1, 2, 3]


def test_subclass_operation_is_the_one_called():
    calls = []

    class NodeSide(WrangleC):
        @staticmethod
        def _step_sort(df, step):
            calls.append(step)
            return "sorted by the subclass"

    s = mk("SORT", COLUMN_LIST=["a"])
    assert NodeSide().run_step(pd.DataFrame({"a": [1]}), s) == "sorted by the subclass"
    assert calls == [s]
    # Other kinds still run the inherited operations.
    out = NodeSide().run_step(pd.DataFrame({"a": [1]}), mk("RENAME_COLUMN", FROM_COLUMN_NAME="a", TO_COLUMN_NAME="b"))
    assert list(out.columns) == ["b"]


def test_formula_step_gets_registration_code_of_this_class(monkeypatch):
    seen = {}

    def registration(arr_udf_code):
        seen["codes"] = arr_udf_code
        return "REGISTRATION"

    monkeypatch.setattr(WrangleC, "_get_udf_registration_code", staticmethod(registration))

    class NodeSide(WrangleC):
        @staticmethod
        def _get_udf_registration_code(arr_udf_code):
            raise AssertionError("the subclass's registration code must not be used")

        @staticmethod
        def _step_run_formula(df, step, all_udf_registration_code=""):
            seen["code"] = all_udf_registration_code
            return df

    df = pd.DataFrame({"a": [1]})
    with_udf = mk("RUN_FORMULA", NEW_COLUMN_NAME="b", FORMULA_EXPRESSION="UDF_X(a)", UDF_DEF_CODE_LIST=["def x(): pass"])
    assert NodeSide().run_step(df, with_udf) is df
    assert seen == {"codes": ["def x(): pass"], "code": "REGISTRATION"}
    NodeSide().run_step(df, mk("RUN_FORMULA", NEW_COLUMN_NAME="b", FORMULA_EXPRESSION="ABS(a)"))
    assert seen["code"] == ""


def test_formula_step_reaches_the_formula_engine(wc):
    out = wc.run_step(pd.DataFrame({"a": [-1]}), mk("RUN_FORMULA", NEW_COLUMN_NAME="b", FORMULA_EXPRESSION="ABS(col[a])"))
    assert list(out["b"]) == [1]


def test_errors_of_an_operation_reach_the_caller(wc):
    with pytest.raises(KeyError):
        wc.run_step(pd.DataFrame({"a": [1]}), raw(StepType.SORT, {}))


def test_step_without_params_mapping_fails_in_operation(wc):
    s = Step()
    s.step_type = StepType.DELETE_COLUMNS
    with pytest.raises(TypeError):
        wc.run_step(pd.DataFrame({"a": [1]}), s)
