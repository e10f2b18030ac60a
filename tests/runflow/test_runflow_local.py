"""The pipeline in local mode: real pandas frames through the real WrangleC and
WorksheetManager."""
import base64
import io

import pandas as pd
import pytest

from moravelcore.req_base import DiskFileConnConf, InMemoryConnConf
from moravelcore.runflow import DataPipelineInternal
from moravelcore.steps import Step, StepParam as SP, StepType as ST
from moravelcore.wbkm import WorksheetManager
from tests.runflow import _udf_source as udf


@pytest.fixture
def frame():
    return pd.DataFrame({"a": [3, 1, 2], "b": ["x y", "p q", "r s"], "c": [1.5, None, 2.5]})


@pytest.fixture
def pipe(frame):
    return DataPipelineInternal(frame)


class Capture(DataPipelineInternal):
    """Keeps the steps the builders hand to run_step instead of running them."""

    def __init__(self, *a, **kw):
        super().__init__(*a, **kw)
        self.sent = []

    def run_step(self, step, record_step=True):
        self.sent.append((step, record_step))


@pytest.fixture
def cap():
    return Capture(pd.DataFrame())


class Text(str):
    pass


L1, L2, AGG = ["a"], [True], {"a": "sum"}
BUILDERS = [
    ("delete_columns", (L1,), "DELETE_COLUMNS", [("COLUMN_LIST", L1)]),
    ("rename_column", ("a", "b"), "RENAME_COLUMN", [("FROM_COLUMN_NAME", "a"), ("TO_COLUMN_NAME", "b")]),
    ("change_column_type", ("a", "int"), "CHANGE_COLUMN_TYPE", [("COLUMN_NAME", "a"), ("COLUMN_TYPE", "int")]),
    ("filter", ("a > 1",), "RUN_FILTER", [("FILTER_EXPRESSION", "a > 1")]),
    ("one_hot", ("a", "p_"), "ONE_HOT", [("COLUMN_NAME", "a"), ("COLUMN_PREFIX", "p_")]),
    ("categorical_map", ("a", "_s"), "CATEGORICAL_MAP", [("COLUMN_NAME", "a"), ("COLUMN_SUFFIX", "_s")]),
    ("split_column", ("a", " "), "SPLIT_COLUMN", [("COLUMN_NAME", "a"), ("SPLIT_USING", " ")]),
    ("handle_missing", ("MEAN", L1, None), "HANDLE_MISSING",
     [("HANDLE_MISSING_TECHNIQUE", "MEAN"), ("COLUMN_LIST", L1), ("HANDLE_MISSING_CUSTOM_VALUE", None)]),
    ("sort_column", (L1, True), "SORT", [("COLUMN_LIST", L1), ("ASCENDING_LIST", True)]),
    ("group_by_column", (L1, AGG), "GROUP_BY", [("COLUMN_LIST", L1), ("GROUP_BY_AGG_DICT", AGG)]),
    ("update_values", ("a", "1", "2"), "UPDATE_VALUES", [("COLUMN_NAME", "a"), ("OLD_VALUE", "1"), ("NEW_VALUE", "2")]),
    ("run_formula", ("n", "a*2"), "RUN_FORMULA", [("NEW_COLUMN_NAME", "n"), ("FORMULA_EXPRESSION", "a*2")]),
    ("rename_column", (None, None), "RENAME_COLUMN", [("FROM_COLUMN_NAME", None), ("TO_COLUMN_NAME", None)]),
]


@pytest.mark.parametrize("name,args,kind,params", BUILDERS, ids=[f"{b[0]}-{i}" for i, b in enumerate(BUILDERS)])
def test_builders_table(cap, name, args, kind, params):
    assert getattr(cap, name)(*args) is None
    (step, record), = cap.sent
    assert record is True and step.step_type == ST[kind] and step.run_on_node is None
    if name == "run_formula":
        params = params + [("UDF_DEF_CODE_LIST", cap._arr_non_gui_udf_code)]
    assert list(step.step_params) == [SP[k] for k, _ in params]
    for (k, v), got in zip(params, step.step_params.values()):
        assert got is v, k


def test_builders_by_keyword_and_argument_errors(cap):
    cap.handle_missing(technique="X", column_list=None, custom_value="0")
    assert len(cap.sent) == 1
    with pytest.raises(TypeError, match=r"takes exactly 3 positional arguments \(2 given\)"):
        cap.sort_column(["a"])
    with pytest.raises(TypeError):
        cap.handle_missing("X", None)
    with pytest.raises(TypeError):
        cap.filter("a", nope=1)
    assert len(cap.sent) == 1


@pytest.mark.parametrize("call,arg,typ", [
    (lambda p: p.rename_column(Text("a"), 5), "from_column_name", "Text"),
    (lambda p: p.rename_column("a", 5), "to_column_name", "int"),
    (lambda p: p.update_values(1, 2, 3), "column_name", "int"),
    (lambda p: p.update_values("a", 2, 3), "old_value", "int"),
    (lambda p: p.handle_missing("m", 5, 6), "custom_value", "int"),
    (lambda p: p.group_by_column(["a"], ["sum"]), "aggregation", "list"),
    (lambda p: p.run_custom_sql("x", 3), "sql_table_name", "int"),
    (lambda p: p.save_wbk(5), "file_path", "int"),
    (lambda p: p.join("a", b"b", conn_conf_json="{}"), "right_key_col_name", "bytes"),
])
def test_typed_arguments_refused_before_anything(cap, call, arg, typ):
    exp = "dict" if arg == "aggregation" else "str"
    with pytest.raises(TypeError, match=rf"^Argument '{arg}' has incorrect type \(expected {exp}, got {typ}\)$"):
        call(cap)
    assert cap.sent == []


def test_group_by_dict_subclass_refused_none_passes(cap):
    class D(dict):
        pass
    with pytest.raises(TypeError, match="expected dict, got D"):
        cap.group_by_column(["a"], D())
    cap.group_by_column(["a"], None)
    assert cap.sent[0][0].step_params[SP.GROUP_BY_AGG_DICT] is None


def test_construction_modes():
    p = DataPipelineInternal(pd.DataFrame())
    assert p.using_node is False and p.wbkm.wbk.step_list == []
    assert p.wbkm.wbk.keep_original_df is False and p.wbkm.node is None
    n = DataPipelineInternal()
    assert n.using_node is True and n.wbkm is None
    assert not hasattr(n, "_DataPipelineInternal__dpc")
    assert list(vars(n)) == ["logger", "wbkm", "active_node_config_dict", "create_model_response",
                             "_arr_non_gui_udf_code", "using_node"]
    marker = object()
    assert DataPipelineInternal(logger=marker).logger is marker
    assert DataPipelineInternal.get_eng(pd.DataFrame()) == "PANDAS"
    with pytest.raises(AttributeError, match="^DataFrame type .*int unknown"):
        DataPipelineInternal.get_eng(3)


def test_local_steps_run_record_and_log_twice(pipe, frame):
    pipe.rename_column("a", "A")
    pipe.sort_column(["A"], [True])
    pipe.handle_missing("average", ["c"], None)
    df = pipe.get_df_copy()
    assert list(df["A"]) == [1, 2, 3] and df["c"].isna().sum() == 0
    assert [s.step_type for s in pipe.wbkm.wbk.step_list] == [ST.RENAME_COLUMN, ST.SORT, ST.HANDLE_MISSING]
    entries = pipe.get_wbk_activity_log().split("\n\n")[:-1]
    assert len(entries) == 6
    names = [s.get_friendly_name() for s in pipe.wbkm.wbk.step_list]
    for i, name in enumerate(names):
        assert entries[2 * i].split(" : ", 1)[1].startswith(name + " completed in ")
        assert entries[2 * i + 1].split(" : ", 1)[1] == name
    assert frame.columns[0] == "a"  # the caller's frame object is the worksheet's, not renamed in place


def test_run_step_unrecorded_and_failures(pipe):
    step = Step(ST.RENAME_COLUMN, {SP.FROM_COLUMN_NAME: "a", SP.TO_COLUMN_NAME: "z"})
    pipe.run_step(step, record_step=False)
    assert "z" in pipe.wbkm.wbk.df.columns and pipe.wbkm.wbk.step_list == []
    assert pipe.get_wbk_activity_log().count("\n\n") == 2
    before = pipe.wbkm.wbk.df
    # The details are the error's trace text: its frames where it passed through Python code, else (refused
    # before pandas is called) the error's own line
    with pytest.raises(SystemError,
                       match=r"^Error occurred while running step: .* failed \(.*\)\n(Traceback|KeyError: )"):
        pipe.delete_columns(["nope"])
    assert pipe.wbkm.wbk.df is before and pipe.wbkm.wbk.step_list == []
    log = pipe.get_wbk_activity_log()
    assert log.count("\n\n") == 3 and "ERROR: " in log


def test_get_df_copy_is_deep(pipe):
    copy = pipe.get_df_copy()
    copy.iloc[0, 0] = 999
    assert pipe.wbkm.wbk.df.iloc[0, 0] == 3
    pipe.wait_until_wbk_is_free(0)  # local: returns at once


def test_custom_code_local(pipe):
    pipe.run_custom_code(udf.add_total)
    step = pipe.wbkm.wbk.step_list[-1]
    assert step.step_type == ST.RUN_CODE
    import inspect
    assert step.step_params == {SP.CODE_BLOCK: inspect.getsource(udf.add_total), SP.CODE_BLOCK_IS_ENCODED: False}
    assert list(pipe.get_df_copy()["total"].fillna(-1)) == [4.5, -1, 4.5]


@pytest.mark.parametrize("bad", ["text", 5, None])
def test_custom_code_not_callable(pipe, bad):
    with pytest.raises(AttributeError, match="^Could not capture custom code$") as e:
        pipe.run_custom_code(bad)
    assert isinstance(e.value.__cause__, AttributeError)
    assert str(e.value.__cause__) == "Parameter passed as custom code is not a function (not callable)"
    assert pipe.wbkm.wbk.step_list == []


def test_get_custom_function_code_positional_only():
    with pytest.raises(TypeError):
        DataPipelineInternal._get_custom_function_code(custom_function=udf.udf_doubled)
    assert "def udf_doubled" in DataPipelineInternal._get_custom_function_code(udf.udf_doubled)


def test_udf_registration_reaches_formula_steps(cap):
    lst = cap.get_registered_udf_code_list()
    assert lst == [] and lst is cap._arr_non_gui_udf_code
    cap.run_formula("n", "UDF_DOUBLED(col[a])")
    cap.register_udf_code(udf.udf_doubled)
    cap.register_udf_code(udf.udf_doubled)
    held = cap.sent[0][0].step_params[SP.UDF_DEF_CODE_LIST]
    assert held is lst and len(held) == 2 and held[0] == held[1] and "def udf_doubled" in held[0]
    lst.append("x")
    assert held[-1] == "x"
    with pytest.raises(AttributeError, match="^The passed parameter is not a function$"):
        cap.register_udf_code(3)
    assert len(lst) == 3


def test_udf_formula_runs_locally(pipe):
    pipe.register_udf_code(udf.udf_doubled)
    pipe.run_formula("twice", "UDF_DOUBLED(col[a])")
    assert list(pipe.get_df_copy()["twice"]) == [6, 2, 4]


def test_sql_step_refused_locally_and_encoded(cap, pipe):
    sql = "SELECT * FROM t WHERE b = 'é'"
    cap.run_custom_sql(sql, "t")
    step = cap.sent[0][0]
    assert step.step_type == ST.NODE_RUN_SQL
    assert base64.b64decode(step.step_params[SP.CODE_BLOCK]).decode("utf-8") == sql
    assert step.step_params[SP.TABLE_NAME] == "t"
    with pytest.raises(SystemError, match="Node steps need to be run in the child class at the Node"):
        pipe.run_custom_sql(sql, "t")
    assert pipe.wbkm.wbk.step_list == []
    with pytest.raises(AttributeError):
        pipe.run_custom_sql(None, "t")


@pytest.fixture
def three(pipe):
    pipe.rename_column("a", "a1")
    pipe.rename_column("b", "b1")
    pipe.rename_column("c", "c1")
    return pipe


def _names(p):
    return [s.step_params[SP.TO_COLUMN_NAME] for s in p.wbkm.wbk.step_list]


@pytest.mark.parametrize("args,left", [
    ((1, 3), ["b1"]), ((2, 2), ["a1", "c1"]), ((), ["a1", "b1", "c1"]), ((2.0,), ["a1", "c1"]),
])
def test_delete_recorded_steps(three, args, left):
    three.delete_recorded_steps(*args)
    assert _names(three) == left


@pytest.mark.parametrize("bad", [0, 4, 2.5, "2"])
def test_delete_recorded_steps_bad_numbers(three, bad):
    with pytest.raises(AttributeError, match="^Step number needs to be between 1 and 3$"):
        three.delete_recorded_steps(bad)
    assert _names(three) == ["a1", "b1", "c1"]


def test_delete_recorded_steps_scan_order(pipe):
    with pytest.raises(ValueError):
        pipe.rename_column("a", "x") or pipe.delete_recorded_steps("abc")
    with pytest.raises(AttributeError, match="between 1 and 1$"):
        pipe.delete_recorded_steps(99, 1)
    assert len(pipe.wbkm.wbk.step_list) == 1
    pipe.delete_recorded_steps(1, 99)
    assert pipe.wbkm.wbk.step_list == []
    pipe.delete_recorded_steps(7)
    with pytest.raises(TypeError):
        pipe.delete_recorded_steps(step=1)


def test_show_reset_rerun(three, capsys):
    three.show_recorded_steps()
    lines = capsys.readouterr().out.splitlines()
    assert [l[:3] for l in lines] == ["1) ", "2) ", "3) "]
    assert lines[1] == "2) " + three.wbkm.wbk.step_list[1].get_friendly_name()
    three.reset_recorded_steps()
    three.show_recorded_steps()
    assert capsys.readouterr().out == ""
    assert three.get_wbk_activity_log() == "" and three.wbkm.wbk.df.empty


def test_run_recorded_steps_stops_at_the_failure(pipe):
    pipe.run_formula("n", "col[a] + 1")
    pipe.delete_columns(["c"])
    pipe.run_formula("m", "col[a] * 10")
    pipe.wbkm.wbk.df = pd.DataFrame({"a": [1], "b": [2]})
    with pytest.raises(SystemError, match="Error occurred while running step"):
        pipe.run_recorded_steps()
    df = pipe.wbkm.wbk.df
    assert list(df["n"]) == [2] and "m" not in df.columns and len(pipe.wbkm.wbk.step_list) == 3


def test_save_wbk_round_trip_and_failure(pipe, tmp_path):
    pipe.rename_column("a", "A")
    path = tmp_path / "w.mvl"
    assert pipe.save_wbk(str(path), sample_size=2) is None
    other = WorksheetManager()
    assert other.load_wbk(DiskFileConnConf(file_path=str(path))).success
    assert [s.step_type for s in other.wbk.step_list] == [ST.RENAME_COLUMN]
    assert list(other.wbk.df["A"]) == [3, 1]
    assert "Saving to " in pipe.get_wbk_activity_log()
    with pytest.raises(SystemError, match="^Could not save Worksheet"):
        pipe.save_wbk(str(tmp_path / "missing" / "deeper" / "w.mvl"))
    pipe.save_wbk(file_path=str(tmp_path / "all.mvl"), sampling_method=None)


def test_join_in_memory(pipe, cap, tmp_path):
    right = pd.DataFrame({"a": [1, 2], "r": ["one", "two"]})
    conf = InMemoryConnConf(df=right)
    pipe.join("a", "a", conn_conf_json=conf)
    assert list(pipe.get_df_copy()["r"].fillna("")) == ["", "one", "two"]
    step = pipe.wbkm.wbk.step_list[-1]
    assert list(step.step_params) == [SP.CONN_CONF, SP.RIGHT_WBK_NAME, SP.LEFT_KEY_COLUMN_NAME,
                                      SP.RIGHT_KEY_COLUMN_NAME, SP.JOIN_TECHNIQUE, SP.JOIN_SUFFIX_FOR_OVERLAP,
                                      SP.JOIN_SUMMARY_COLUMN]
    assert step.step_params[SP.CONN_CONF] is conf
    assert list(step.step_params.values())[1:] == [None, "a", "a", "Left", "_right", False]
    for kw in ({}, {"conn_conf_file": ""}):
        with pytest.raises(AssertionError, match="^Either conn_conf_json or conn_conf_file must be provided$"):
            cap.join("a", "b", **kw)
    cap.join("a", "b", conn_conf_file=str(tmp_path / "absent.conn"), conn_conf_json=conf)
    with pytest.raises(TypeError, match="conn_conf_file"):
        cap.join("a", "b", conn_conf_file=tmp_path)
    assert len(cap.sent) == 1
