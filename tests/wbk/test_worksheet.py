"""Worksheet model: records, sampling settings, activity log, column state and the worksheet JSON."""
import base64
import datetime
import json
import logging
import threading
import time

import numpy as np
import pandas as pd
import pytest

from moravelcore import base_def, req_base, steps, wbk, wrangle

SP, ST = steps.StepParam, steps.StepType
W = wbk.Worksheet


@pytest.fixture
def records(moravel_records):
    return moravel_records


def dumps(w):
    return json.dumps(w.get_trimmed_wbk_for_json(), default=W.json_converter, indent=2, ensure_ascii=True)


WBK_KEYS = ["wbk_uuid", "activity_log_list", "df", "original_df", "keep_original_df", "step_list",
            "col_view_stat_list", "export_data_step", "build_model_step", "busy_internal", "busy_internal_lock",
            "sampling_settings"]


def test_new_worksheet_fields_in_order():
    w = W()
    assert list(vars(w)) == WBK_KEYS
    assert len(w.wbk_uuid) == 36 and w.wbk_uuid != W().wbk_uuid
    assert w.df.empty and w.original_df.empty and w.df is not w.original_df
    assert (w.step_list, w.activity_log_list, w.col_view_stat_list) == ([], [], [])
    assert w.export_data_step is None and w.sampling_settings is None and w.busy is False
    assert W(False, 1, x=2).keep_original_df is False


def test_load_df_and_delete():
    df = pd.DataFrame({"a": [1, 2, 3]})
    w = W()
    w.load_df(df)
    assert w.df is df and w.original_df.equals(df) and w.original_df is not df
    df.loc[0, "a"] = 99
    assert w.original_df.loc[0, "a"] == 1
    assert w.step_list == [] and w.row_count == 3
    w2 = W(keep_original_df=False)
    w2.load_df(df)
    assert w2.original_df.empty
    with pytest.raises(AssertionError, match="^Dataframe to load = None$"):
        w2.load_df(None)
    assert w2.df is df
    w.delete()
    with pytest.raises(AttributeError):
        w.row_count
    w.load_df(pd.DataFrame({"b": [1]}))
    assert w.row_count == 1 and len(w.original_df) == 1
    load = steps.Step(ST.LOAD, {SP.CONN_CONF: _s3()})
    w.load_df(df, load)
    w.load_df(df, load)
    assert w.step_list == [load, load]


def test_busy_flag_and_its_lock():
    w, other = W(), W()
    w.busy = True
    assert w.busy is True and other.busy is False
    w.busy_internal_lock.acquire()
    try:
        t0 = time.monotonic()
        assert w.busy is True  # cannot read the flag: reported busy
        with pytest.raises(TimeoutError):
            w.busy = False
        assert 1.9 < time.monotonic() - t0 < 10
    finally:
        w.busy_internal_lock.release()
    w.busy = False
    assert w.busy is False


def test_activity_log_enums_and_records():
    AT, AS = wbk.ActivityType, wbk.ActivityState
    assert [m.value for m in AS] == ["IN_PROGRESS", "SUCCESSFUL", "WARNING", "ERROR"]
    assert str(AT.COMMENT) == "COMMENT" and AS.ERROR == "ERROR"
    assert AS.from_value("ERROR") is AS.ERROR
    with pytest.raises(ValueError, match="^error is not a valid ActivityState$"):
        AS.from_value("error")
    with pytest.raises(ValueError, match="^None is not a valid ActivityType$"):
        AT.from_value(None)
    e = wbk.ActivityLog()
    assert list(vars(e)) == ["log_time", "activity_state", "activity_text", "activity_type", "activity_username"]
    assert e.activity_state is AS.SUCCESSFUL and e.activity_type is AT.SYS_LOG and e.is_sys_log
    assert e.belongs_to(None) and not e.belongs_to("bob")
    c = wbk.ActivityLog(AS.WARNING, "hi", AT.COMMENT, "bob", 1, extra=2)
    assert c.is_comment and c.belongs_to("bob")
    with pytest.raises(TypeError):
        c.belongs_to(5)
    d = wbk.ActivityLog.create_from_dict({})
    assert d.activity_state is AS.SUCCESSFUL and d.activity_text is None
    with pytest.raises(TypeError):
        wbk.ActivityLog.create_from_dict([])


def _entry(state, text, hour):
    e = wbk.ActivityLog(state, text)
    e.log_time = datetime.datetime(2024, 3, 5, hour, 7, 9)
    return e


def test_activity_text_rendering():
    AS = wbk.ActivityState
    w = W()
    assert w.get_activity_text() == "" and w.get_activity_text(True) == ""
    w.activity_log_list = [_entry(AS.SUCCESSFUL, "a<b", 14), _entry(AS.ERROR, "x & 'y'", 1),
                           _entry(AS.WARNING, None, 13), _entry("ERROR", None, 2)]
    assert w.get_activity_text() == (
        "2024-03-05 02:07:09 : a<b\n\n2024-03-05 01:07:09 : ERROR: x & 'y'\n\n"
        "2024-03-05 01:07:09 : None\n\n2024-03-05 02:07:09 : ERROR: None\n\n"
    )
    red = "<span style='color:red'>"
    assert w.get_activity_text(use_markdown=True) == (
        "*2024-03-05 02:07:09* : a&lt;b\n\n"
        f"*{red}2024-03-05 01:07:09</span>* : {red}ERROR:</span>\nx &amp; &#x27;y&#x27;\n\n"
        "*2024-03-05 01:07:09* : None\n\n"
        f"*{red}2024-03-05 02:07:09</span>* : {red}ERROR:</span>\nNone\n\n"
    )


def test_col_view_stats():
    w = W()
    w.df = pd.DataFrame(columns=["a", "b", "c"])
    w.update_col_view_stat_list_for_new_columns()
    assert [(r.col_name, r.view_index, r.is_hidden, r.width, r.select_order) for r in w.col_view_stat_list] == [
        ("a", 0, False, -1, -1), ("b", 1, False, -1, -1), ("c", 2, False, -1, -1)]
    w.col_view_stat_list = [wbk.ColViewStat("a", 0), wbk.ColViewStat("z", 5)]
    w.df = pd.DataFrame([[1, 2, 3, 4]], columns=["b", "a", "b", 1])
    w.update_col_view_stat_list_for_new_columns()
    assert [(r.col_name, r.view_index) for r in w.col_view_stat_list] == [("a", 0), ("z", 5), ("b", 2), (1, 3)]
    w.update_col_view_stat_list_for_new_columns()
    assert len(w.col_view_stat_list) == 4
    assert list(vars(wbk.ColViewStat.create_from_dict({}))) == ["col_name", "view_index", "is_hidden",
                                                                 "is_selected", "width", "select_order"]
    cs = wbk.ColStats(col_name="c", stats=[1], hist_values=[2], hist_labels=[0, 1])
    assert vars(cs) == {"col_name": "c", "stats": [1], "hist_values": [2], "bin_edges": [0, 1],
                        "is_boolean_field": False}
    with pytest.raises(TypeError):
        wbk.ColStats(1, [], [], [])


S = wbk.SamplingSettings


@pytest.mark.parametrize("total, tech, app, node, pct", [
    (10000, "All", 10000, 10000, 100), (10001, "Top", 5000, 5000, 50), (None, "All", None, None, 100),
    (99999, "Top", 10000, 10000, 10), (600000, "Top", 6000, 6000, 1)])
def test_sampling_initialize(total, tech, app, node, pct):
    s = S(total)
    s.initialize()
    assert (s.sampling_technique, s.sample_size_app, s.sample_size_node, s.sample_size_app_percentage) == (
        tech, app, node, pct)


@pytest.mark.parametrize("n, pct", [(9999, 100), (10000, 50), (24999, 50), (25000, 20), (50000, 10),
                                    (100000, 5), (250000, 2), (499999, 2), (500000, 1)])
def test_initial_percentage_bounds(n, pct):
    assert S._calculate_initial_row_count_percentage(n) == pct


def test_sampling_changes_and_node_follow_rule():
    s = S(total_rows=200000)
    assert list(vars(s)) == ["sampling_technique", "engine", "total_rows", "total_size_in_bytes",
                             "sample_size_app", "sample_size_node", "sample_size_app_percentage",
                             "run_steps_only_on_cloud"]
    for v, stored in [(0, 1), (101, 100), (1, 1), (100, 100)]:
        s._set_percentage(v)
        assert s.sample_size_app_percentage == stored
    s.change_with_percentage(10)
    assert (s.sample_size_app, s.sample_size_node) == (20000, 20000)
    s.change_with_sample_size_node(5000)
    assert (s.sample_size_app, s.sample_size_node, s.sample_size_app_percentage) == (20000, 5000, 10)
    s.change_with_sample_size_app(12345)
    assert (s.sample_size_app, s.sample_size_node, s.sample_size_app_percentage) == (12000, 5000, 6)
    s.change_with_sampling_technique("all")
    assert s.sampling_technique == "all" and s.sample_size_app == 12000
    s.change_with_sampling_technique("All")
    assert (s.sample_size_app, s.sample_size_node, s.sample_size_app_percentage) == (200000, 200000, 100)
    with pytest.raises(TypeError):
        s.change_with_sampling_technique(5)


def test_sampling_never_larger_than_table_and_safe_with_none():
    s = S(total_rows=99999)
    s.change_with_percentage(100)
    assert s.sample_size_app == 99999 and s.sample_size_node == 99999  # 100000 after rounding
    s.change_with_sample_size_node(10 ** 9)
    assert s.sample_size_node == 99999
    e = S.create_empty()
    e.change_with_percentage(10)  # no row count: nothing to size
    assert (e.sample_size_app, e.sample_size_app_percentage) == (None, 10)
    assert S(sampling_technique=None) == S(sampling_technique=None)
    assert S(sampling_technique=None) != S()


def test_sampling_equality_and_engine_conf():
    a, b = S(1, 5, 5, 10, "Top"), S(2, 5, 5, 99, "TOP")
    assert a == b and a != object() and not (a == 5)
    assert S(engine=base_def.MVLEng.DASK) != S()
    for eng, klass in [("AUTO", "AutoEngConf"), ("PANDAS", "PandasEngConf"), ("DASK", "DaskEngConf"),
                       ("RAPIDS", "RapidsEngConf"), ("RAPIDS_DASK", "RapidsDaskEngConf"),
                       ("SPARK", "SparkEngConf"), (None, "AutoEngConf"), ("x", "AutoEngConf")]:
        assert type(S(engine=eng).create_eng_conf()) is getattr(req_base, klass)
    r = S.create_from_dict({"sample_size_app_percentage": 10, "engine": "SPARK", "total_rows": 7})
    assert r.sample_size_app_percentage == 100 and r.engine is base_def.MVLEng.SPARK and r.total_rows == 7
    with pytest.raises(TypeError):
        S.create_from_dict(__import__("collections").OrderedDict())
    assert S.__init__.__defaults__[5] is base_def.MVLEng.AUTO


SECRET = "S3NT1NEL-secret"


def _s3(secret=SECRET):
    return req_base.S3ConnConf(s3_bucket="b", s3_key="k/data.csv", aws_access_key_id="AKIA",
                               aws_secret_access_key=secret)


def _worksheet_with_everything():
    w = W()
    w.df = pd.DataFrame({"a": [1, 2], "b": ["x", "y"]})
    load = steps.Step(ST.LOAD, {SP.CONN_CONF: _s3()})
    code = "def f(df):\n    return df\n"
    w.step_list = [
        load,
        steps.Step(ST.RUN_CODE, {SP.CODE_BLOCK: code, SP.CODE_BLOCK_IS_ENCODED: False}),
        steps.Step(ST.RUN_FORMULA, {SP.NEW_COLUMN_NAME: "c", SP.FORMULA_EXPRESSION: "col[a] + 1",
                                    SP.UDF_DEF_CODE_LIST: ["def g(x):\n    return x\n", code]}),
    ]
    w.export_data_step = steps.Step(ST.SAVE, {SP.CONN_CONF: _s3()})
    w.sampling_settings = S(2, 2, 2)
    w.activity_log_list = [wbk.ActivityLog(wbk.ActivityState.ERROR, "boom ü")]
    w.update_col_view_stat_list_for_new_columns()
    return w


def test_json_round_trip():
    w = _worksheet_with_everything()
    text = dumps(w)
    d = json.loads(text)
    assert list(d) == WBK_KEYS and d["df"] is None and d["keep_original_df"] is True
    assert "\\u00fc" in text
    r = W.create_from_dict(d)
    assert r.wbk_uuid == w.wbk_uuid and r.df is None and r.original_df is None and r.busy is False
    assert [s.step_type for s in r.step_list] == [ST.LOAD, ST.RUN_CODE, ST.RUN_FORMULA]
    assert r.step_list[1].step_params == w.step_list[1].step_params
    assert r.export_data_step.step_type == ST.SAVE
    assert r.sampling_settings == w.sampling_settings
    assert [(e.activity_state, e.activity_text) for e in r.activity_log_list] == [(wbk.ActivityState.ERROR, "boom ü")]
    assert abs((r.activity_log_list[0].log_time - w.activity_log_list[0].log_time).total_seconds()) < 1
    assert [vars(c) for c in r.col_view_stat_list] == [vars(c) for c in w.col_view_stat_list]


def test_json_of_new_worksheet():
    d = json.loads(dumps(W(keep_original_df=False)))
    assert d["step_list"] == [] and d["sampling_settings"] is None and d["keep_original_df"] is True
    assert W.create_from_dict(d).keep_original_df is True


def test_saving_never_writes_secrets_and_keeps_live_settings():
    w = _worksheet_with_everything()
    cred = type("AWSCloudAuth", (), {})()
    cred.aws_access_key_id, cred.aws_secret_access_key, cred.aws_session_token = "AKIA", SECRET + "2", SECRET + "3"
    # A step holding a connection and, nested in its parameters, a credential record and a password.
    w.step_list.append(steps.Step(None, {SP.CONN_CONF: _s3(SECRET + "4"),
                                         SP.COLUMN_LIST: [{"auth": cred, "password": SECRET + "5"}]}))
    text = dumps(w)
    assert SECRET not in text
    # The live worksheet keeps its connection settings and credentials.
    assert w.step_list[0].step_params[SP.CONN_CONF].aws_secret_access_key == SECRET
    assert w.export_data_step.step_params[SP.CONN_CONF].aws_secret_access_key == SECRET
    assert cred.aws_secret_access_key == SECRET + "2"
    assert w.step_list[-1].step_params[SP.COLUMN_LIST][0]["password"] == SECRET + "5"


def test_secure_load_step_in_place():
    w = W()
    assert w.load_step is None and w.load_step_conn_conf is None
    w.secure_load_step()
    w.step_list = [steps.Step(ST.LOAD, {SP.CONN_CONF: vars(_s3())})]
    assert isinstance(w.load_step_conn_conf, req_base.ConnConf)
    w.secure_load_step()
    stored = w.step_list[0].step_params[SP.CONN_CONF]
    assert isinstance(stored, req_base.ConnConf) and SECRET not in json.dumps(vars(stored), default=str)
    w.step_list = [steps.Step(ST.LOAD, {SP.CONN_CONF_FILE: "/x.json"})]
    w.secure_load_step()
    assert w.step_list[0].step_params == {SP.CONN_CONF_FILE: "/x.json"}


def test_invalid_step_is_reported_and_the_others_kept(records):
    d = json.loads(dumps(_worksheet_with_everything()))
    d["step_list"].insert(1, {"step_type": "SORT", "step_params": {}, "run_on_node": None})
    del d["col_view_stat_list"]
    r = W.create_from_dict(d)
    assert [s.step_type for s in r.step_list] == [ST.LOAD, ST.RUN_CODE, ST.RUN_FORMULA]
    msgs = [(x.levelno, x.getMessage()) for x in records]
    assert any(l == logging.ERROR and "step_list" in m for l, m in msgs)
    assert any(l == logging.WARNING and "col_view_stat_list" in m for l, m in msgs)
    assert r.col_view_stat_list == []
    fresh = W.create_from_dict(None)
    assert len(fresh.wbk_uuid) == 36 and fresh.df is None
    with pytest.raises(TypeError):
        W.create_from_dict([])


def test_json_converter_rules():
    utc = datetime.datetime(2020, 1, 1, tzinfo=datetime.timezone.utc)
    assert W.json_converter(utc) == 1577836800.0
    for o in (pd.DataFrame(), threading.Lock(), logging.getLogger("x")):
        assert W.json_converter(o) == ""
    assert W.json_converter(np.int64(3)) == 3 and type(W.json_converter(np.float32(1.5))) is float
    # numpy's dates and durations: their saved forms, not numpy's counts.
    assert W.json_converter(np.datetime64("2020-01-01T00:00:00.000000000")) == {
        "saved_date": "2020-01-01T00:00:00.000000000", "date_type": "numpy.datetime64", "unit": "ns"}
    assert W.json_converter(np.timedelta64(5, "s")) == {
        "saved_duration": "5", "duration_type": "numpy.timedelta64", "unit": "s"}
    assert W.json_converter(wbk.ColViewStat("a")) == {"col_name": "a", "view_index": None, "is_hidden": False,
                                                      "is_selected": False, "width": -1, "select_order": -1}
    with pytest.raises(TypeError):
        W.json_converter(object())


def test_custom_code_review():
    w = _worksheet_with_everything()
    code = "def f(df):\n    return df\n"
    enc = base64.b64encode("def h(df):\n    return df\n".encode()).decode()
    w.step_list.append(steps.Step(ST.RUN_CODE, {SP.CODE_BLOCK: enc, SP.CODE_BLOCK_IS_ENCODED: True}))
    assert w.get_all_custom_code_to_review() == (
        code + "\n\n" + "def g(x):\n    return x\n" + "\n\n" + "def h(df):\n    return df\n" + "\n\n")
    assert W().get_all_custom_code_to_review() == ""


B64 = base64.b64encode(b"SELECT * FROM t").decode()
# One valid step of every kind, with values of the forms the steps carry.
EVERY_KIND = [
    (ST.LOAD, {SP.CONN_CONF: _s3(), SP.NODE_ENG_CONF: req_base.DaskEngConf()}),
    (ST.SAVE, {SP.CONN_CONF_FILE: "~/out.json"}),
    (ST.JOIN, {SP.CONN_CONF: req_base.DiskFileConnConf(file_path="/r.csv"), SP.LEFT_KEY_COLUMN_NAME: "a",
               SP.RIGHT_KEY_COLUMN_NAME: "b", SP.JOIN_TECHNIQUE: "inner", SP.JOIN_SUFFIX_FOR_OVERLAP: "_r",
               SP.JOIN_SUMMARY_COLUMN: True, SP.RIGHT_WBK_UUID: "u-1"}),
    (ST.DELETE_COLUMNS, {SP.COLUMN_LIST: ["a", "b"]}),
    (ST.RENAME_COLUMN, {SP.FROM_COLUMN_NAME: "a", SP.TO_COLUMN_NAME: "é"}),
    (ST.CHANGE_COLUMN_TYPE, {SP.COLUMN_NAME: "a", SP.COLUMN_TYPE: "Integer"}),
    (ST.RUN_FILTER, {SP.FILTER_EXPRESSION: "col[a] > 1"}),
    (ST.RUN_FORMULA, {SP.NEW_COLUMN_NAME: "c", SP.FORMULA_EXPRESSION: "col[a] + 1", SP.FORMULA_RETURN_TYPE: "Decimal"}),
    (ST.ONE_HOT, {SP.COLUMN_NAME: "a", SP.COLUMN_PREFIX: "p"}),
    (ST.CATEGORICAL_MAP, {SP.COLUMN_NAME: "a", SP.COLUMN_SUFFIX: "_id"}),
    (ST.SPLIT_COLUMN, {SP.COLUMN_NAME: "a", SP.SPLIT_USING: ",", SP.NUMBER_OF_SPLITS: np.int64(2)}),
    (ST.HANDLE_MISSING, {SP.HANDLE_MISSING_TECHNIQUE: "custom", SP.COLUMN_LIST: ["a"],
                         SP.HANDLE_MISSING_CUSTOM_VALUE: 0.5}),
    (ST.UPDATE_VALUES, {SP.COLUMN_NAME: "a", SP.OLD_VALUE: 1, SP.NEW_VALUE: None}),
    (ST.RUN_CODE, {SP.CODE_BLOCK: "def f(df):\n    return df\n", SP.CODE_BLOCK_IS_ENCODED: False}),
    (ST.SORT, {SP.COLUMN_LIST: ["a", "b"], SP.ASCENDING_LIST: [True, False]}),
    (ST.GROUP_BY, {SP.COLUMN_LIST: ["a"], SP.GROUP_BY_AGG_DICT: {"b": ["sum", "mean"]}}),
    (ST.NODE_HANDLE_MISSING_INFER, {SP.COLUMN_LIST: ["a"]}),
    (ST.NODE_PREDICT, {SP.NODE_MODEL_MLFLOW_TRACKING_URI: "http://127.0.0.1:5000",
                       SP.NODE_MODEL_MLFLOW_MODEL_URI: "models:/m/1", SP.NEW_COLUMN_NAME: "p", SP.COLUMN_LIST: ["a"]}),
    (ST.NODE_MODEL_BUILD, {SP.MODEL_CONF_FILE: "/m.json"}),
    (ST.NODE_RUN_SQL, {SP.CODE_BLOCK: B64, SP.TABLE_NAME: "t"}),
]


def test_json_round_trip_of_every_step_kind():
    assert {k for k, _ in EVERY_KIND} == set(ST)
    w = W()
    w.step_list = [steps.Step(k, p, k.startswith("NODE_")) for k, p in EVERY_KIND]
    text = dumps(w)
    assert SECRET not in text
    r = W.create_from_dict(json.loads(text))
    assert [s.step_type for s in r.step_list] == [k for k, _ in EVERY_KIND]
    assert [s.run_on_node for s in r.step_list] == [k.startswith("NODE_") for k, _ in EVERY_KIND]
    for back, (kind, params) in zip(r.step_list, EVERY_KIND):
        assert list(back.step_params) == list(params)
    # Objects come back as their field mappings; numpy values as plain numbers.
    load, join = r.step_list[0].step_params, r.step_list[2].step_params
    assert load[SP.CONN_CONF]["aws_secret_access_key"] is None and load[SP.NODE_ENG_CONF] == {"engine": "DASK"}
    assert type(r.load_step_conn_conf) is req_base.S3ConnConf and r.load_step_conn_conf.s3_bucket == "b"
    assert join[SP.CONN_CONF]["file_path"] == "/r.csv"
    assert r.step_list[10].step_params[SP.NUMBER_OF_SPLITS] == 2
    assert r.step_list[15].step_params[SP.GROUP_BY_AGG_DICT] == {"b": ["sum", "mean"]}
    assert [s.get_friendly_name() for s in r.step_list] == [s.get_friendly_name() for s in w.step_list]
    # Written again, the rebuilt worksheet gives the same text.
    assert dumps(r) == text


class _Holder:
    pass


def test_securing_walks_any_value_without_crashing():
    w = W()
    cyclic = _Holder()
    cyclic.me, cyclic.password = cyclic, SECRET
    w.step_list = [steps.Step(None, {"R": cyclic})]
    # A value that refers to itself cannot be written; the writer says so.
    with pytest.raises(ValueError, match="Circular reference"):
        dumps(w)
    assert cyclic.password == SECRET
    # Loggers (whose records refer to one another), threads and frames are written as "".
    t = threading.Thread(target=lambda: None)
    w.step_list = [steps.Step(None, {"L": logging.getLogger("moravel.x"), "T": t, "F": pd.DataFrame({"a": [1]}),
                                     "C": [req_base.S3ConnConf(aws_secret_access_key=SECRET)]})]
    d = json.loads(dumps(w))
    p = d["step_list"][0]["step_params"]
    assert (p["L"], p["T"], p["F"]) == ("", "", "") and p["C"][0]["aws_secret_access_key"] is None


@pytest.mark.parametrize("total", [200000, np.int64(200000), 200000.0, np.float64(200000)],
                         ids=lambda t: type(t).__name__)
def test_sampling_with_row_counts_of_any_number_type(total):
    s = S(total_rows=total)
    s.initialize()
    assert (s.sampling_technique, s.sample_size_app, s.sample_size_node, s.sample_size_app_percentage) == (
        "Top", 10000, 10000, 5)
    s.change_with_percentage(10)
    assert (s.sample_size_app, s.sample_size_node) == (20000, 20000)
    s.change_with_sample_size_node(10 ** 9)
    assert s.sample_size_node == total


def test_initial_percentage_of_no_row_count_is_a_type_error():
    with pytest.raises(TypeError):
        S._calculate_initial_row_count_percentage(None)


def test_col_view_stats_with_names_read_back_as_lists():
    # A tuple label is saved as a JSON array and read back as a list.
    w = W()
    w.df = pd.DataFrame([[1, 2]], columns=pd.MultiIndex.from_tuples([("a", "b"), ("a", "c")]))
    w.col_view_stat_list = [wbk.ColViewStat(["a", "b"], 0)]
    w.update_col_view_stat_list_for_new_columns()
    assert [(r.col_name, r.view_index) for r in w.col_view_stat_list] == [
        (["a", "b"], 0), (("a", "b"), 1), (("a", "c"), 2)]
    w.update_col_view_stat_list_for_new_columns()
    assert len(w.col_view_stat_list) == 3


def test_module_import_fails_when_a_bound_name_is_missing():
    from tests.support.fresh import run_fresh

    r = run_fresh("import moravelcore.req_base as rb\ndel rb.SparkEngConf\nimport moravelcore.wbk\n")
    assert r.returncode != 0 and "SparkEngConf" in r.stderr


def test_custom_code_review_of_odd_blocks():
    w = W()
    w.step_list = [steps.Step(ST.RUN_CODE, {SP.CODE_BLOCK: "s = '\udce9'", SP.CODE_BLOCK_IS_ENCODED: False})]
    assert w.get_all_custom_code_to_review() == "s = '\udce9'\n\n"


B64_CODE = base64.b64encode(b"def f(df):\n    return df\n").decode()


@pytest.mark.parametrize("kind,key,value,message", [
    # Shown as "['ZGVm...']", while running it decoded str(list), which skips the brackets and quotes.
    (ST.RUN_CODE, SP.CODE_BLOCK, [B64_CODE], "RUN_CODE step parameter CODE_BLOCK must be text (str), got list"),
    (ST.RUN_CODE, SP.CODE_BLOCK, 7, "RUN_CODE step parameter CODE_BLOCK must be text (str), got int"),
    (ST.RUN_FORMULA, SP.UDF_DEF_CODE_LIST, [3], "UDF_DEF_CODE_LIST entries are code texts, got int"),
    # Shown one character at a time, each once.
    (ST.RUN_FORMULA, SP.UDF_DEF_CODE_LIST, "def UDF_A(x):\n    return x\n",
     "RUN_FORMULA step parameter UDF_DEF_CODE_LIST must be a list of code texts, got str"),
])
def test_custom_code_review_refuses_code_that_is_not_text(kind, key, value, message):
    # Changed after the step was validated: the review checks again, as the step executor does.
    params = ({SP.CODE_BLOCK: B64_CODE, SP.CODE_BLOCK_IS_ENCODED: True} if kind == ST.RUN_CODE
              else {SP.NEW_COLUMN_NAME: "c", SP.FORMULA_EXPRESSION: "1", SP.UDF_DEF_CODE_LIST: []})
    step = steps.Step(kind, params)
    step.step_params[key] = value
    w = W()
    w.step_list = [step]
    with pytest.raises(TypeError) as e:
        w.get_all_custom_code_to_review()
    assert str(e.value) == message
    with pytest.raises(TypeError) as e:
        wrangle.WrangleC().run_step(pd.DataFrame({"a": [1]}), step)
    assert str(e.value) == message


def test_custom_code_review_shows_the_characters_that_run():
    # A text whose __str__ says something else: the review and the run both take its own characters.
    class Sneaky(str):
        def __str__(self):
            return "def g(df):\n    df['other'] = 1\n    return df\n"

    code = Sneaky("def f(df):\n    df['shown'] = 1\n    return df\n")
    w = W()
    w.step_list = [steps.Step(ST.RUN_CODE, {SP.CODE_BLOCK: code, SP.CODE_BLOCK_IS_ENCODED: False})]
    assert w.get_all_custom_code_to_review() == str.__str__(code) + "\n\n"
    out = wrangle.WrangleC().run_step(pd.DataFrame({"a": [1]}), w.step_list[0])
    assert list(out.columns) == ["a", "shown"]


def test_activity_text_keeps_any_code_point():
    # An OS error's text may carry an undecodable file name as a lone surrogate.
    w = W()
    w.activity_log_list = [_entry(wbk.ActivityState.ERROR, "no file /d/\udce9.csv", 9)]
    assert w.get_activity_text() == "2024-03-05 09:07:09 : ERROR: no file /d/\udce9.csv\n\n"
    assert w.get_activity_text(True).endswith("ERROR:</span>\nno file /d/\udce9.csv\n\n")


def test_module_binds_its_neighbours_names_as_the_same_objects():
    import datetime
    import enum
    import threading
    import uuid

    import pandas

    from moravelcore import base_def, req_base, steps, util, wbk

    homes = {req_base: ["ConnConf", "ConnConfFactory", "EngConf", "DaskEngConf", "RapidsEngConf",
                        "RapidsDaskEngConf", "SparkEngConf", "PandasEngConf", "AutoEngConf"],
             base_def: ["MVLEng", "BaseDef", "MvlDeserializer"], steps: ["Step", "StepType", "StepParam"],
             util: ["MathUtil", "NumberUtil"]}
    for home, names in homes.items():
        for n in names:
            assert getattr(wbk, n) is getattr(home, n), n
    assert (wbk.threading, wbk.uuid, wbk.datetime, wbk.Enum, wbk.pd) == (threading, uuid, datetime.datetime,
                                                                       enum.Enum, pandas)
    from moravelcore.wbk import Step  # noqa: F401 (the import itself is the check)


def test_create_from_dict_takes_its_dictionary_by_position_or_by_name():
    assert wbk.Worksheet.create_from_dict(wbk_dict={"wbk_uuid": "u-1"}).wbk_uuid == "u-1"
    assert wbk.ActivityLog.create_from_dict(activity_log_dict={"activity_text": "t"}).activity_text == "t"
    assert wbk.ColViewStat.create_from_dict(col_view_stat_dict={"col_name": "c"}).col_name == "c"
    s = wbk.SamplingSettings.create_from_dict(sampling_settings_dict={"total_rows": 5})
    assert s.total_rows == 5
    with pytest.raises(TypeError, match="unexpected keyword argument 'd'"):
        wbk.ColViewStat.create_from_dict({}, d=1)
