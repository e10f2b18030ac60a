"""Inputs from someone else, through each place they enter, each with what it must give.

The places: a worksheet file (its archive and its worksheet JSON), a step list in the step dictionary form
(what a worksheet holds and a Worker Node receives), a step's parameters (changed after the step was made)
and the column names of the data. The formulas' and filters' own texts, patterns and operators have tables
of their own (tests/wrangle/test_formula_*), and so has a pickled formula evaluator
(tests/wrangle/test_formula_rows.py) and a pickled partition aggregation (tests/wrangle/test_wrangle_sort_group.py)."""
import base64
import json
import zipfile

import pandas as pd
import pytest

from moravelcore.disk_file import WbkFile
from moravelcore.req_base import DiskFileConnConf
from moravelcore.steps import Step, StepParam as SP, StepType as ST
from moravelcore.wbkm import WorksheetManager
from moravelcore.wrangle import WrangleC

RAN = []
# Code that says when it runs; as Base64, as a RUN_CODE step records it.
CODE = "import tests.wbkm.test_outside_inputs as t\nt.RAN.append(1)\n\ndef f(df):\n    return df\n"
B64 = base64.b64encode(CODE.encode()).decode()
AGGREGATIONS = ("sum, mean, median, min, max, count, nunique, std, var, sem, skew, kurt, prod, first, last, size, "
                "any, all, idxmin, idxmax, quantile")
# Names a file may give its columns; each is only a name.
ODD = ["plot", "__reduce__", "__import__('os').system('x')", "a'b\"c", "t\tn\nl", "#%\\"]


@pytest.fixture(autouse=True)
def nothing_ran():
    RAN.clear()
    yield
    assert RAN == [], "code from the input ran"


@pytest.fixture
def small_floor(monkeypatch):
    # The bound's floor (64 MiB) shrunk, so that files of a few megabytes show it.
    monkeypatch.setattr(WbkFile, "INFLATE_FLOOR_BYTES", 1 << 20)


def saved_worksheet(path, frame, steps=()):
    m = WorksheetManager()
    m.load_df(frame)
    m.wbk.step_list.extend(steps)
    assert m.save_wbk(DiskFileConnConf(file_path=str(path))).success
    return str(path)


def rewrite(path, **entries):
    """The worksheet file with some entries replaced: name -> (bytes, compression)."""
    with zipfile.ZipFile(path) as z:
        kept = {n: (z.read(n), zipfile.ZIP_DEFLATED) for n in z.namelist()}
    kept.update(entries)
    with zipfile.ZipFile(path, "w") as z:
        for name, (data, method) in kept.items():
            z.writestr(name, data, compress_type=method)


def with_step(path, index, **params):
    """The worksheet file with the parameters of its step `index` changed in its worksheet JSON."""
    with zipfile.ZipFile(path) as z:
        d = json.loads(z.read("worksheet.json"))
    d["step_list"][index]["step_params"].update(params)
    rewrite(path, **{"worksheet.json": (json.dumps(d).encode(), zipfile.ZIP_DEFLATED)})


ONE_LINE = b"0\n" * (2 << 20)  # 4 MiB of one line: deflate packs it about 1000 times


@pytest.mark.parametrize("entry,method", [
    ("present.csv", zipfile.ZIP_DEFLATED),
    ("original.csv", zipfile.ZIP_BZIP2),
    # Valid JSON: a worksheet followed by megabytes of blanks.
    ("worksheet.json", zipfile.ZIP_LZMA),
])
def test_a_worksheet_file_that_inflates_past_its_bound_is_refused_and_the_open_worksheet_stays(
        tmp_path, small_floor, entry, method):
    p = saved_worksheet(tmp_path / "w.mvl", pd.DataFrame({"a": [1, 2]}))
    if entry == "worksheet.json":
        with zipfile.ZipFile(p) as z:
            data = z.read(entry) + b" " * len(ONE_LINE)
    else:
        data = ONE_LINE
    rewrite(p, **{entry: (data, method)})
    m = WorksheetManager()
    m.load_df(pd.DataFrame({"mine": [1]}))
    mine = m.wbk
    r = m.load(DiskFileConnConf(file_path=p))
    assert not r.success and r.msg.startswith("Could not load Worksheet")
    assert f"The worksheet file {p} is refused: its entry {entry} inflates past" in r.msg
    assert m.wbk is mine and list(m.wbk.df.columns) == ["mine"]


def test_a_large_real_worksheet_opens(tmp_path, small_floor):
    # 40 times the floor, packed as real tables pack (a few times).
    rows = 400_000
    frame = pd.DataFrame({"id": range(rows), "x": [i * 0.37 for i in range(rows)],
                          "city": ["Oslo", "Lima", "Osaka", "Vienna"] * (rows // 4)})
    p = saved_worksheet(tmp_path / "w.mvl", frame)
    m = WorksheetManager()
    assert m.load(DiskFileConnConf(file_path=p)).success
    pd.testing.assert_frame_equal(m.wbk.df, frame)


@pytest.mark.parametrize("kind,params,message", [
    # The review showed "['ZGVm...']"; a replay ran the code inside.
    ("RUN_CODE", {"CODE_BLOCK": [B64], "CODE_BLOCK_IS_ENCODED": True},
     "RUN_CODE step parameter CODE_BLOCK must be text (str), got list"),
    ("RUN_CODE", {"CODE_BLOCK": {"code": CODE}, "CODE_BLOCK_IS_ENCODED": False},
     "RUN_CODE step parameter CODE_BLOCK must be text (str), got dict"),
    ("RUN_FORMULA", {"NEW_COLUMN_NAME": "n", "FORMULA_EXPRESSION": "UDF_F(col[a])", "UDF_DEF_CODE_LIST": CODE},
     "RUN_FORMULA step parameter UDF_DEF_CODE_LIST must be a list of code texts, got str"),
    ("RUN_FORMULA", {"NEW_COLUMN_NAME": "n", "FORMULA_EXPRESSION": ["col[a]"]},
     "RUN_FORMULA step parameter FORMULA_EXPRESSION must be text (str), got list"),
    ("RUN_FILTER", {"FILTER_EXPRESSION": 1}, "RUN_FILTER step parameter FILTER_EXPRESSION must be text (str), got int"),
    ("NODE_RUN_SQL", {"CODE_BLOCK": [B64], "TABLE_NAME": "t"},
     "NODE_RUN_SQL step parameter CODE_BLOCK must be text (str), got list"),
])
def test_code_that_is_not_text_is_refused_wherever_it_enters(tmp_path, moravel_records, kind, params, message):
    # A step list in the step dictionary form.
    with pytest.raises(TypeError) as e:
        Step.create_from_dict({"step_type": kind, "step_params": params, "run_on_node": False})
    assert str(e.value) == message

    # A worksheet file: the step is kept aside with that error in the log, and neither the review nor a
    # replay sees it.
    p = saved_worksheet(tmp_path / "w.mvl", pd.DataFrame({"a": [1, 2]}),
                        [Step(ST.RUN_FILTER, {SP.FILTER_EXPRESSION: "col[a] > 0"})])
    with zipfile.ZipFile(p) as z:
        d = json.loads(z.read("worksheet.json"))
    d["step_list"][-1] = {"step_type": kind, "step_params": params, "run_on_node": False}
    rewrite(p, **{"worksheet.json": (json.dumps(d).encode(), zipfile.ZIP_DEFLATED)})
    m = WorksheetManager()
    moravel_records.clear()
    assert m.load(DiskFileConnConf(file_path=p)).success
    assert message in "\n".join(x.getMessage() + "\n" + str(x.exc_info and x.exc_info[1]) for x in moravel_records)
    assert ("WARNING", "1 of the file's 1 step is not read by this version of moravelcore and is kept as it was "
            "read: not replayed (the other steps replay without it), and written back when the worksheet is saved. "
            f"step 1 ({kind}): {message}") in [(x.levelname, x.getMessage()) for x in moravel_records]
    assert m.wbk.step_list == []
    assert m.wbk.get_all_custom_code_to_review() == ""

    # Step parameters changed after the step was made: refused by the review and by the step executor.
    step = Step(ST.RUN_FILTER, {SP.FILTER_EXPRESSION: "col[a] > 0"})
    step.step_type, step.step_params = kind, dict(params)
    m.wbk.step_list = [step]
    for run in (m.wbk.get_all_custom_code_to_review, lambda: WrangleC().run_step(pd.DataFrame({"a": [1]}), step)):
        with pytest.raises(TypeError) as e:
            run()
        assert str(e.value) == message


def test_the_review_shows_the_code_a_worksheet_file_runs(tmp_path):
    p = saved_worksheet(tmp_path / "w.mvl", pd.DataFrame({"a": [1, 2]}),
                        [Step(ST.RUN_CODE, {SP.CODE_BLOCK: B64, SP.CODE_BLOCK_IS_ENCODED: True})])
    m = WorksheetManager()
    assert m.load(DiskFileConnConf(file_path=p)).success
    assert m.wbk.get_all_custom_code_to_review() == CODE + "\n\n"
    assert RAN == []
    assert all(r.success for r in m.run_step_list(list(m.wbk.step_list)))
    assert RAN == [1]
    RAN.clear()


@pytest.mark.parametrize("name", ["plot", "hist", "__reduce__", "__class__", "pipe", "apply", "transform"])
def test_a_group_by_from_a_worksheet_file_names_only_aggregations(tmp_path, name):
    frame = pd.DataFrame({"k": ["x", "x", "y"], "v": [1, 2, 3]})
    p = saved_worksheet(tmp_path / "w.mvl", frame,
                        [Step(ST.GROUP_BY, {SP.COLUMN_LIST: ["k"], SP.GROUP_BY_AGG_DICT: {"v": ["sum"]}})])
    with_step(p, 0, GROUP_BY_AGG_DICT={"v": ["sum", name]})
    m = WorksheetManager()
    assert m.load(DiskFileConnConf(file_path=p)).success
    r = m.run_step_list(list(m.wbk.step_list))
    assert not r[0].success
    assert (f"GROUP_BY_AGG_DICT asks for the aggregation {name!r} of the column 'v'; the aggregations are "
            f"{AGGREGATIONS}") in r[0].msg
    pd.testing.assert_frame_equal(m.wbk.df, frame)


def test_column_names_from_a_file_are_only_names(tmp_path):
    frame = pd.DataFrame({name: [1, 2, 3] for name in ODD}).assign(k=["x", "x", "y"])
    agg = {name: ["sum"] for name in ODD}
    p = saved_worksheet(tmp_path / "w.mvl", frame,
                        [Step(ST.GROUP_BY, {SP.COLUMN_LIST: ["k"], SP.GROUP_BY_AGG_DICT: agg})])
    m = WorksheetManager()
    assert m.load(DiskFileConnConf(file_path=p)).success
    assert list(m.wbk.df.columns) == ODD + ["k"]
    assert all(r.success for r in m.run_step_list(list(m.wbk.step_list)))
    assert list(m.wbk.df.columns) == ["k"] + [f"{name}_sum" for name in ODD]
    assert m.wbk.df[f"{ODD[2]}_sum"].tolist() == [3, 3]
    # In a refusal a column's name is quoted as the host writes it.
    with pytest.raises(ValueError, match="of the column 't\\\\tn\\\\nl'; "):
        WrangleC().run_step(frame, Step(ST.GROUP_BY, {SP.COLUMN_LIST: ["k"],
                                                      SP.GROUP_BY_AGG_DICT: {"t\tn\nl": ["eval"]}}))
