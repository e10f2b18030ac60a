"""Steps holding what JSON has no form of (a mapping keyed by a tuple, a date
or a number; a tuple naming a column of two levels) saved in a worksheet
file, opened again and replayed: the replay gives what the live step gave, on
pandas, Dask and Spark. A mapping keyed by texts is written as it always was."""
import json
import zipfile

import pandas as pd
import pytest

from moravelcore.req_base import DiskFileConnConf
from moravelcore.steps import Step, StepParam as SP, StepType as ST
from moravelcore.wbk import Worksheet
from moravelcore.wbkm import WorksheetManager
from moravelcore.wrangle import WrangleC

DAYS = pd.date_range("2020-01-01", periods=2)


def two_levels():
    return pd.DataFrame([[1.0, None, "p"], [None, 2.0, None]],
                        columns=pd.MultiIndex.from_tuples([("a", "x"), ("a", "y"), ("b", "x")]))


def fill(cols, values):
    return Step(ST.HANDLE_MISSING, {SP.HANDLE_MISSING_TECHNIQUE: "custom", SP.COLUMN_LIST: cols,
                                    SP.HANDLE_MISSING_CUSTOM_VALUE: values})


# name: (frame, step). Each live step changes its frame.
CASES = {
    "tuple keys": (two_levels, fill([("a", "x"), ("b", "x")], {("a", "x"): 0.0, ("b", "x"): "q"})),
    "tuple labels": (two_levels, Step(ST.DELETE_COLUMNS, {SP.COLUMN_LIST: [("a", "y")]})),
    "date keys": (lambda: pd.DataFrame([[1.0, None], [None, 2.0]], columns=DAYS),
                  fill(list(DAYS), {DAYS[0]: 5.0, DAYS[1]: 6.0})),
    "number keys": (lambda: pd.DataFrame({0: [None, 1.0], 1: [None, 2.0]}), fill([0, 1], {0: 5.0, 1: 6.0})),
    # Keyed by its text, the number named the other column.
    "mixed keys": (lambda: pd.DataFrame({1.5: [None, 1.0], "1.5": [None, 2.0], "b": [None, 3.0]}),
                   fill(None, {1.5: 5.0, "1.5": 6.0})),
    "date keys, date values": (lambda: pd.DataFrame({DAYS[0]: [DAYS[1], None]}), fill([DAYS[0]], {DAYS[0]: DAYS[0]})),
    "grouped by number labels": (lambda: pd.DataFrame({0: [1, 1, 2], 1: [3, 4, 5]}),
                                 Step(ST.GROUP_BY, {SP.COLUMN_LIST: [0], SP.GROUP_BY_AGG_DICT: {1: "sum"}})),
}


def saved_and_opened(step, df, tmp_path):
    """The step as another worksheet manager reads it from the saved file."""
    mgr = WorksheetManager()
    mgr.load_df(df)
    mgr.wbk.step_list = [step]
    path = tmp_path / "w.mvl"
    r = mgr.save_wbk(DiskFileConnConf(file_path=str(path)))
    assert r.success, r.details
    other = WorksheetManager()
    r = other.load_wbk(DiskFileConnConf(file_path=str(path)))
    assert r.success and not r.msg, r.msg
    (back,) = other.wbk.step_list
    return back


def run(engine, df, step):
    if engine == "dask":
        import dask.dataframe as dd

        return WrangleC().run_step(dd.from_pandas(df, npartitions=2), step).compute()
    if engine == "spark":
        import pyspark.pandas as ps

        return WrangleC().run_step(ps.from_pandas(df), step).to_pandas()
    return WrangleC().run_step(df, step)


def check_replay(engine, name, tmp_path):
    make, step = CASES[name]
    back = saved_and_opened(step, make(), tmp_path)
    assert back.step_params == step.step_params
    live = run(engine, make(), step)
    assert not live.equals(make())
    pd.testing.assert_frame_equal(run(engine, make(), back), live)


@pytest.mark.parametrize("name", sorted(CASES))
def test_a_replayed_step_gives_the_live_result_on_pandas(name, tmp_path):
    check_replay("pandas", name, tmp_path)


@pytest.mark.parametrize("name", sorted(CASES))
def test_a_replayed_step_gives_the_live_result_on_dask(name, tmp_path):
    check_replay("dask", name, tmp_path)


@pytest.mark.slow
@pytest.mark.parametrize("name", ["tuple keys", "number keys"])
def test_a_replayed_step_gives_the_live_result_on_spark(name, tmp_path, spark):
    check_replay("spark", name, tmp_path)


def saved_params(step, tmp_path):
    mgr = WorksheetManager()
    mgr.wbk.step_list = [step]
    path = tmp_path / "w.mvl"
    assert mgr.save_wbk(DiskFileConnConf(file_path=str(path))).success
    with zipfile.ZipFile(path) as z:
        return json.loads(z.read("worksheet.json"))["step_list"][0]["step_params"]


def test_the_file_holds_the_pairs_and_keeps_a_mapping_of_texts_as_it_was(tmp_path):
    step = fill([("a", DAYS[0]), 3], {("a", DAYS[0]): 0, 3: DAYS[1]})
    d0, d1 = ({"saved_date": f"2020-01-0{i}T00:00:00", "date_type": "pandas.Timestamp", "unit": DAYS.unit}
              for i in (1, 2))
    assert saved_params(step, tmp_path) == {
        "HANDLE_MISSING_TECHNIQUE": "custom", "COLUMN_LIST": [{"saved_tuple": ["a", d0]}, 3],
        "HANDLE_MISSING_CUSTOM_VALUE": {"saved_mapping": [[["a", d0], 0], [3, d1]], "mapping_type": "dict"}}
    texts = fill(["a", "b"], {"a": 0, "b": DAYS[1]})
    assert saved_params(texts, tmp_path)["HANDLE_MISSING_CUSTOM_VALUE"] == {"a": 0, "b": d1}


@pytest.mark.parametrize("form,said", [
    ({"saved_mapping": [[1, 2]], "mapping_type": "OrderedDict"}, "no mapping type is named 'OrderedDict'"),
    ({"saved_mapping": {"1": 2}, "mapping_type": "dict"}, '"saved_mapping" is dict, not a list'),
    ({"saved_mapping": [[1, 2, 3]], "mapping_type": "dict"}, "an item [1, 2, 3] is no pair"),
    ({"saved_mapping": [[{"k": 1}, 2]], "mapping_type": "dict"}, "a key is a mapping {'k': 1}"),
    ({"saved_mapping": [[{"saved_date": "x", "date_type": "datetime.date"}, 2]], "mapping_type": "dict"},
     "saved date that cannot be read back: 'x' as datetime.date"),
])
def test_a_saved_mapping_that_cannot_be_read_keeps_its_step_unreplayed(form, said, caplog):
    step = {"step_type": "HANDLE_MISSING", "run_on_node": None, "step_params": {
        "HANDLE_MISSING_TECHNIQUE": "custom", "COLUMN_LIST": None, "HANDLE_MISSING_CUSTOM_VALUE": form}}
    w = Worksheet.create_from_dict({"step_list": [step]})
    assert w.step_list == []
    assert said in caplog.text and "Step parameter HANDLE_MISSING_CUSTOM_VALUE holds a saved" in caplog.text
    again = json.loads(json.dumps(w.get_trimmed_wbk_for_json(), default=Worksheet.json_converter))
    assert again["step_list"] == [step]

