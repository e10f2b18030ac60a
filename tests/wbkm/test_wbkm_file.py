"""The worksheet file: save and open again (every step kind, log, view state,
sampling), the data parts, the home-folder rule, secrets kept out of the file,
bad files, and a save killed half-way."""
import json
import logging
import os
import random
import signal
import subprocess
import sys
import time
import zipfile

import pandas as pd
import pytest

from tests.wbkm._wbkm_helpers import SP, ST, every_kind, sort_step
import moravelcore
from moravelcore import wbkm
from moravelcore.req_base import DiskFileConnConf, InMemoryConnConf, S3ConnConf
from moravelcore.steps import Step
from moravelcore.wbk import ColViewStat, SamplingSettings, Worksheet
from moravelcore.wbkm import WorksheetManager

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def file_json(path):
    with zipfile.ZipFile(path) as z:
        return json.loads(z.read("worksheet.json"))


def members(path):
    with zipfile.ZipFile(path) as z:
        return sorted(z.namelist())


def dumped(w):
    return json.loads(json.dumps(w.get_trimmed_wbk_for_json(), default=Worksheet.json_converter))


@pytest.fixture
def full(home, frame):
    m = WorksheetManager()
    m.load_df(frame)
    m.wbk.df = frame.iloc[::-1].reset_index(drop=True)
    m.wbk.step_list = every_kind(home)
    m.reset_col_view_stat_list()
    m.wbk.col_view_stat_list[1].is_hidden = True
    m.add_comment("checked")
    m.add_sys_log_err("something failed")
    s = SamplingSettings.create_empty()
    s.sampling_technique = "TOP"
    m.wbk.sampling_settings = s
    return m


def test_round_trip(full, home, tmp_path):
    path = tmp_path / "w.mvl"
    r = full.save_wbk(DiskFileConnConf(file_path=str(path)))
    assert (r.status, r.msg) == ("success", "Completed saving Worksheet")
    assert members(path) == ["original.csv", "present.csv", "worksheet.json"]
    stored = file_json(path)
    assert stored["activity_log_list"][-1]["activity_text"] == f"Saving to Local Files {path}"
    raw = zipfile.ZipFile(path).read("worksheet.json").decode("ascii")
    assert "\\u00e9t\\u00e9" in raw and '\n  "wbk_uuid"' in raw  # ASCII escapes, indentation 2
    other = WorksheetManager()
    r = other.load_wbk(DiskFileConnConf(file_path=str(path)))
    assert (r.status, r.msg) == ("success", None)
    w = other.wbk
    # The file adds the version that wrote it to the worksheet's fields.
    assert stored.pop("moravelcore_version") == moravelcore.__version__
    assert dumped(w) == stored
    assert [s.step_type for s in w.step_list] == [s.step_type for s in full.wbk.step_list]
    assert w.step_list[0].get_conn_conf().file_path == "~/data/sales.csv"
    assert [(c.col_name, c.view_index, c.is_hidden) for c in w.col_view_stat_list] == \
        [("a", 0, False), ("b", 1, True), ("c", 2, False)]
    assert w.sampling_settings.sampling_technique == "TOP"
    assert [e.activity_text for e in w.activity_log_list][:2] == ["checked", "something failed"]
    assert w.wbk_uuid == full.wbk.wbk_uuid and w.keep_original_df is True
    pd.testing.assert_frame_equal(w.original_df, full.wbk.original_df)
    pd.testing.assert_frame_equal(w.df, full.wbk.df)
    assert other.wbk is not full.wbk and other.tab_name is None


def in_memory_join(right, key, name=None):
    params = {SP.CONN_CONF: InMemoryConnConf(df=right), SP.LEFT_KEY_COLUMN_NAME: key,
              SP.RIGHT_KEY_COLUMN_NAME: key, SP.JOIN_TECHNIQUE: "left", SP.JOIN_SUFFIX_FOR_OVERLAP: "_r",
              SP.JOIN_SUMMARY_COLUMN: False}
    if name is not None:
        params[SP.RIGHT_WBK_NAME] = name
    return Step(ST.JOIN, step_params=params)


def test_joins_of_frames_in_memory_need_their_frames_again_after_a_load(tmp_path, frame, moravel_records):
    # The file keeps the worksheet's own tables only: the load says which
    # steps need their frame and how to give it back; a replay without it is
    # refused in those words; with it, the steps give the saved table again.
    prices = pd.DataFrame({"a": [1, 2], "price": [9.5, 7.25]})
    labels = pd.DataFrame({"b": ["x", "z"], "label": ["ex", "zed"]})
    m = WorksheetManager()
    m.load_df(frame)
    for step in [in_memory_join(prices, "a", "Prices"), sort_step("a"), in_memory_join(labels, "b")]:
        assert m.run_step(step).success
    path = tmp_path / "w.mvl"
    assert m.save_wbk(DiskFileConnConf(file_path=str(path))).success
    other = WorksheetManager()
    moravel_records.clear()
    r = other.load_wbk(DiskFileConnConf(file_path=str(path)))
    said = ("Steps 1 (JOIN, the data of 'Prices'), 3 (JOIN) join data frames held in memory, which a worksheet "
            "file does not keep: give each step its frame again before replaying them "
            "(step.step_params[StepParam.CONN_CONF] = InMemoryConnConf(df=<frame>))")
    assert (r.status, r.msg) == ("success", said)
    assert [(x.levelname, x.getMessage()) for x in moravel_records] == [("WARNING", said)]
    saved = other.wbk.df
    steps = list(other.wbk.step_list)
    failed = other.run_step_list(steps, reset_steps=True)
    assert not failed[0].success
    assert "The JOIN step has no right-hand data frame (the data of 'Prices')" in failed[0].msg
    steps[0].step_params[SP.CONN_CONF] = InMemoryConnConf(df=prices)
    steps[2].step_params[SP.CONN_CONF] = InMemoryConnConf(df=labels)
    assert all(x.success for x in other.run_step_list(steps, reset_steps=True))
    pd.testing.assert_frame_equal(other.wbk.df.reset_index(drop=True), saved)


def test_home_folder_rule(home, tmp_path):
    m = WorksheetManager()
    disk = lambda p: DiskFileConnConf(file_path=str(p))  # noqa: E731
    paths = [home / "data" / "sales.csv", tmp_path / "user2" / "x.csv", f"/data{home}/x.csv", str(home)]
    m.wbk.step_list = [Step(ST.LOAD, step_params={SP.CONN_CONF: disk(p)}) for p in paths]
    m.wbk.step_list.append(Step(ST.SAVE, step_params={SP.CONN_CONF: disk(home / "o.csv")}))
    join = every_kind(home)[2]
    join.step_params[SP.CONN_CONF] = disk(home / "right.csv")
    m.wbk.step_list.append(join)
    m.wbk.step_list.append(Step(ST.LOAD, step_params={SP.CONN_CONF: S3ConnConf(s3_bucket="b", s3_key=str(home))}))
    assert m.save_wbk(DiskFileConnConf(file_path=str(tmp_path / "w.mvl"))).success
    live = [s.step_params[SP.CONN_CONF] for s in m.wbk.step_list]
    assert [c.file_path for c in live[:5]] == ["~/data/sales.csv", str(tmp_path / "user2" / "x.csv"),
                                               f"/data{home}/x.csv", "~", "~/o.csv"]
    assert live[5].file_path == str(home / "right.csv") and live[6].s3_key == str(home)
    stored = file_json(tmp_path / "w.mvl")["step_list"]
    assert stored[0]["step_params"]["CONN_CONF"]["file_path"] == "~/data/sales.csv"
    assert stored[1]["step_params"]["CONN_CONF"]["file_path"] == str(tmp_path / "user2" / "x.csv")


def test_conn_conf_file_step_gets_the_rewritten_conf(home, tmp_path):
    conf_file = home / "conf.json"
    conf_file.write_text(json.dumps(DiskFileConnConf(file_path=str(home / "a.csv")).to_dict()))
    m = WorksheetManager()
    m.wbk.step_list = [Step(ST.LOAD, step_params={SP.CONN_CONF_FILE: "~/conf.json"})]
    m._replace_home_dir()
    params = m.wbk.step_list[0].step_params
    assert params[SP.CONN_CONF_FILE] == "~/conf.json" and params[SP.CONN_CONF].file_path == "~/a.csv"


@pytest.mark.parametrize("original, present, include, parts", [
    ("rows", "rows", False, []),
    ("rows", "empty", True, ["original.csv"]),
    (None, "rows", True, ["present.csv"]),
    ("empty", "empty", True, []),
])
def test_data_parts(tmp_path, frame, original, present, include, parts):
    pick = {"rows": frame, "empty": frame.iloc[:0], None: None}
    m = WorksheetManager()
    m.wbk.original_df, m.wbk.df = pick[original], pick[present]
    path = tmp_path / "w.mvl"
    assert m.save_wbk(DiskFileConnConf(file_path=str(path)), include_data=include).success
    assert members(path) == sorted(parts + ["worksheet.json"])
    other = WorksheetManager()
    assert other.load_wbk(DiskFileConnConf(file_path=str(path))).success
    w = other.wbk
    if "original.csv" in parts:
        assert w.keep_original_df is True and len(w.original_df) == 3
    else:
        assert w.keep_original_df is False and w.original_df.shape == (0, 0)
    assert (w.df is None) == ("present.csv" not in parts)


@pytest.mark.parametrize("method, size, rows", [("TOP", 0, None), ("TOP", 2, [3, 1]), ("bottom", 1, [2]),
                                                 (None, None, [3, 1, 2]), ("", 5, [3, 1, 2])])
def test_sampling_on_save(tmp_path, frame, method, size, rows):
    m = WorksheetManager()
    m.load_df(frame)
    path = tmp_path / "w.mvl"
    dest = DiskFileConnConf(file_path=str(path), sampling_method=method, sample_size=size)
    assert m.save_wbk(dest).success
    w = WorksheetManager()
    w.load_wbk(DiskFileConnConf(file_path=str(path)))
    assert (None if w.wbk.df is None else w.wbk.df["a"].tolist()) == rows


@pytest.mark.parametrize("size, rows", [(None, 250), (0, 250), (100, 100)])
def test_sample_size_limits_rows_read(tmp_path, size, rows):
    m = WorksheetManager()
    m.load_df(pd.DataFrame({"a": range(250)}))
    path = tmp_path / "w.mvl"
    m.save_wbk(DiskFileConnConf(file_path=str(path)))
    other = WorksheetManager()
    assert other.load_wbk(DiskFileConnConf(file_path=str(path), sample_size=size)).success
    assert len(other.wbk.df) == rows and len(other.wbk.original_df) == rows
    assert other.wbk.df["a"].tolist()[:3] == [0, 1, 2]


def test_secrets_stay_out_of_the_file(tmp_path, frame):
    key, secret = "AKIASENTINELKEY0042", "SENTINEL/secret+key/0042"
    s3 = lambda: S3ConnConf(aws_region="us-east-1", aws_access_key_id=key, aws_secret_access_key=secret,  # noqa: E731
                            s3_bucket="bucket", s3_key="k.csv")
    m = WorksheetManager()
    m.load_df(frame, load_step=Step(ST.LOAD, step_params={SP.CONN_CONF: s3()}))
    m.wbk.export_data_step = Step(ST.SAVE, step_params={SP.CONN_CONF: s3()})
    path = tmp_path / "w.mvl"
    assert m.save_wbk(DiskFileConnConf(file_path=str(path))).success
    blobs = [path.read_bytes()]
    with zipfile.ZipFile(path) as z:
        blobs += [z.read(n) for n in z.namelist()]
    for b in blobs:
        assert key.encode() not in b and secret.encode() not in b
    for st in (m.wbk.step_list[0], m.wbk.export_data_step):
        c = st.step_params[SP.CONN_CONF]
        assert (c.aws_access_key_id, c.aws_secret_access_key) == (key, secret)


def test_save_refuses_other_destinations(mgr, moravel_records):
    with pytest.raises(NotImplementedError, match="^Saving worksheets to cloud locations is not supported yet$"):
        mgr.save_wbk(S3ConnConf(s3_bucket="b", s3_key="k.mvl"))
    assert moravel_records == [] and mgr.wbk.activity_log_list == []


def test_failing_sample_reports_after_the_home_rule(home, tmp_path, frame, moravel_records):
    m = WorksheetManager()
    m.load_df(frame)
    m.wbk.step_list = [every_kind(home)[0]]
    dest = DiskFileConnConf(file_path=str(tmp_path / "w.mvl"), sampling_method="RANDOM", sample_size=-1)
    r = m.save_wbk(dest)
    assert r.error and r.msg.startswith("Could not save Worksheet\n\nValueError occurred: ")
    assert m.wbk.step_list[0].step_params[SP.CONN_CONF].file_path == "~/data/sales.csv"
    assert m.wbk.activity_log_list[-1].activity_text.startswith("Saving to ")
    errors = [rec for rec in moravel_records if rec.levelno == logging.ERROR]
    assert [rec.getMessage() for rec in errors] == ["Could not save Worksheet"]
    assert not (tmp_path / "w.mvl").exists() and os.listdir(tmp_path) == ["user", "user2"]


def bad_files(tmp_path):
    def zipped(**parts):
        p = tmp_path / f"z{len(list(tmp_path.iterdir()))}.mvl"
        with zipfile.ZipFile(p, "w") as z:
            for name, data in parts.items():
                z.writestr(name.replace("_", "."), data)
        return p
    plain = tmp_path / "plain.mvl"
    plain.write_bytes(b"not a zip at all")
    return {
        "not a zip": plain,
        "missing": tmp_path / "nothing-here.mvl",
        "no worksheet.json": zipped(present_csv="a\n1\n"),
        "malformed JSON": zipped(worksheet_json='{"wbk_uuid": '),
        "JSON list": zipped(worksheet_json="[1, 2]"),
        "JSON text": zipped(worksheet_json='"worksheet"'),
        "bad data part": zipped(worksheet_json="{}", present_csv=b"\xff\xfe\x00bad"),
    }


@pytest.mark.parametrize("case", ["not a zip", "missing", "no worksheet.json", "malformed JSON", "JSON list",
                                  "JSON text", "bad data part"])
def test_bad_files_keep_the_worksheet(loaded, tmp_path, moravel_records, case):
    path = bad_files(tmp_path)[case]
    w = loaded.wbk
    r = loaded.load_wbk(DiskFileConnConf(file_path=str(path)))
    assert r.error and r.msg.startswith("Could not load Worksheet\n\n") and " occurred: " in r.msg
    assert loaded.wbk is w and w.df is not None
    debug = [rec for rec in moravel_records if rec.getMessage() == "Could not load Worksheet"]
    assert len(debug) == 1 and debug[0].levelno == logging.DEBUG


def test_load_refuses_other_sources(loaded):
    w = loaded.wbk
    r = loaded.load_wbk(S3ConnConf(s3_bucket="b", s3_key="k.mvl"))
    assert r.error and "Loading Moravel AI worksheet from cloud location is not supported yet" in r.msg
    assert loaded.wbk is w


@pytest.mark.parametrize("tab, name", [("Sales Q1 (2022)", "sales_q1_2022"), ("2022 data", "_2022_data"),
                                       ("Prix été", "prix_t"), ("ééé", "_"), ("", "_"), ("A-b c", "ab_c")])
def test_code_friendly_name(mgr, tab, name):
    mgr.tab_name = tab
    assert mgr.get_code_friendly_wbk_name() == name


def test_code_friendly_name_without_a_tab(mgr):
    with pytest.raises(ValueError):
        mgr.get_code_friendly_wbk_name()


# ---- a save killed half-way -----------------------------------------------

SAVER = r"""
import sys
import pandas as pd
from moravelcore.req_base import DiskFileConnConf
from moravelcore.wbkm import WorksheetManager
path = sys.argv[1]
n = 200_000
m = WorksheetManager()
m.load_df(pd.DataFrame({f"c{i}": range(i, i + n) for i in range(8)}))
gen = 0
while True:
    gen += 1
    m.wbk.df["gen"] = gen
    m.tab_name = f"gen {gen}"
    m.add_comment(f"gen {gen}")
    r = m.save_wbk_simple(DiskFileConnConf(file_path=path))
    assert r.success, r.msgs
    print(gen, flush=True)
"""


def check_consistent(path):
    m = WorksheetManager()
    r = m.load_wbk(DiskFileConnConf(file_path=str(path)))
    assert r.success, r.msgs
    gens = set(m.wbk.df["gen"])
    assert len(gens) == 1 and len(m.wbk.df) == 200_000
    gen = gens.pop()
    assert m.wbk.activity_log_list[-1].activity_text == f"gen {gen}"
    return gen


def test_kill_during_save_leaves_the_old_or_the_new_file(tmp_path):
    path = tmp_path / "big.mvl"
    env = dict(os.environ, PYTHONPATH=ROOT + os.pathsep + os.environ.get("PYTHONPATH", ""))
    rng = random.Random(4)
    for round_ in range(4):
        p = subprocess.Popen([sys.executable, "-c", SAVER, str(path)], stdout=subprocess.PIPE, text=True, env=env,
                             cwd=ROOT)
        try:
            first = p.stdout.readline()  # one whole save done: the file exists
            assert first.strip().isdigit(), first
            time.sleep(rng.uniform(0.05, 1.5))
            p.send_signal(signal.SIGKILL)
            p.wait(timeout=60)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait(timeout=60)
            p.stdout.close()
        assert check_consistent(path) >= 1
