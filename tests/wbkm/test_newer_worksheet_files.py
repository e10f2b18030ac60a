"""A worksheet file from a newer version of the package: the steps this version cannot read are kept as read,
not replayed, named in the load's result, and written back by the next save; the file says which version wrote
it."""
import json
import re
import zipfile

import pandas as pd
import pytest

import moravelcore
from moravelcore.req_base import DiskFileConnConf
from moravelcore.steps import Step, StepParam as SP, StepType as ST
from moravelcore.wbkm import WorksheetManager

FRAME = pd.DataFrame({"a": [3, 1, 2], "b": ["x", "y", "z"]})


def read_json(path):
    with zipfile.ZipFile(path) as z:
        return json.loads(z.read("worksheet.json"))


def write_json(path, d):
    with zipfile.ZipFile(path) as z:
        kept = {n: z.read(n) for n in z.namelist()}
    kept["worksheet.json"] = json.dumps(d).encode()
    with zipfile.ZipFile(path, "w") as z:
        for name, data in kept.items():
            z.writestr(name, data, compress_type=zipfile.ZIP_DEFLATED)


def saved(path, steps):
    m = WorksheetManager()
    m.load_df(FRAME.copy())
    m.wbk.step_list.extend(steps)
    assert m.save_wbk(DiskFileConnConf(file_path=str(path))).success
    return str(path)


def sort_step():
    return Step(ST.SORT, {SP.COLUMN_LIST: ["a"]})


def rename_step():
    return Step(ST.RENAME_COLUMN, {SP.FROM_COLUMN_NAME: "b", SP.TO_COLUMN_NAME: "c"})


def test_the_file_records_the_version_that_wrote_it(tmp_path):
    d = read_json(saved(tmp_path / "w.mvl", [sort_step()]))
    assert d["moravelcore_version"] == moravelcore.__version__
    # After the worksheet's own fields, which keep their order.
    assert list(d)[:12] == ["wbk_uuid", "activity_log_list", "df", "original_df", "keep_original_df", "step_list",
                            "col_view_stat_list", "export_data_step", "build_model_step", "busy_internal",
                            "busy_internal_lock", "sampling_settings"]
    assert list(d)[12:] == ["moravelcore_version"]


# (what the newer file holds at step 2, what the result says of it)
UNREAD = [
    ({"step_type": "SORT", "step_params": {"COLUMN_LIST": ["a"], "NULLS_POSITION": "first"}, "run_on_node": False},
     "step 2 (SORT): unknown key NULLS_POSITION"),
    # Passes the kind's check (a third key is allowed with COLUMN_LIST), and still not replayed without its key.
    ({"step_type": "HANDLE_MISSING", "step_params": {"HANDLE_MISSING_TECHNIQUE": "mean", "COLUMN_LIST": ["a"],
                                                     "LIMIT": 2}, "run_on_node": None},
     "step 2 (HANDLE_MISSING): unknown key LIMIT"),
    # A slip in a key the counts would take fails the check; the file's step is kept all the same.
    ({"step_type": "HANDLE_MISSING", "step_params": {"HANDLE_MISSING_TECHNIQUE": "custom", "COLUMN_LIST": ["a"],
                                                     "HANDLE_MISSING_CUSTOM_VALU": 2}, "run_on_node": None},
     "step 2 (HANDLE_MISSING): unknown key HANDLE_MISSING_CUSTOM_VALU"),
    ({"step_type": "RUN_R", "step_params": {"CODE_BLOCK": "eA=="}, "run_on_node": True},
     "step 2 (RUN_R): unknown kind"),
    ({"step_type": "SORT", "step_params": {"COLUMN_LIST": ["a"], "ASCENDING_LIST": [True], "X": 1, "Y": 2},
      "run_on_node": False},
     "step 2 (SORT): unknown keys X and Y"),
    ({"step_type": "RENAME_COLUMN", "step_params": {"FROM_COLUMN_NAME": "b"}, "run_on_node": False},
     "step 2 (RENAME_COLUMN): Step parameter TO_COLUMN_NAME is missing"),
    ({"step_params": {"COLUMN_LIST": ["a"]}}, "step 2: no kind"),
]


@pytest.mark.parametrize("entry, said", UNREAD)
def test_a_step_this_version_cannot_read_is_kept_named_and_written_back(tmp_path, moravel_records, entry, said):
    p = saved(tmp_path / "w.mvl", [sort_step(), rename_step(), rename_step()])
    d = read_json(p)
    d["moravelcore_version"] = "99.0.0"
    d["step_list"][1] = entry
    write_json(p, d)
    before = d["step_list"]

    m = WorksheetManager()
    r = m.load(DiskFileConnConf(file_path=p))
    assert r.success
    assert r.msg.startswith("Worksheet load completed in ")
    assert ("This worksheet file was written by moravelcore 99.0.0, newer than this version ("
            + moravelcore.__version__ + ")") in r.msg
    assert "1 of the file's 3 steps is not read by this version of moravelcore and is kept as it was read" in r.msg
    assert r.msg.endswith(said)
    # The activity log and the package log say it too.
    assert m.wbk.activity_log_list[-1].activity_text == r.msg
    assert any(said in x.getMessage() for x in moravel_records if x.levelname == "WARNING")
    # Not replayed: the worksheet's steps are the two it can read.
    assert [s.step_type for s in m.wbk.step_list] == [ST.SORT, ST.RENAME_COLUMN]
    assert m.wbk.unread_step_list == [{"position": 2, "step_dict": entry, "reason": said.split(": ", 1)[1]}]

    # The next save writes it back where it stood, as read.
    p2 = str(tmp_path / "again.mvl")
    assert m.save_wbk(DiskFileConnConf(file_path=p2)).success
    after = read_json(p2)["step_list"]
    assert after[1] == entry
    assert [x.get("step_type") for x in after] == [x.get("step_type") for x in before]
    # And a second round trip keeps it still.
    m2 = WorksheetManager()
    assert m2.load(DiskFileConnConf(file_path=p2)).success
    p3 = str(tmp_path / "third.mvl")
    assert m2.save_wbk(DiskFileConnConf(file_path=p3)).success
    assert read_json(p3)["step_list"] == after


def test_steps_added_after_opening_keep_the_unread_one_in_its_place(tmp_path):
    p = saved(tmp_path / "w.mvl", [sort_step(), rename_step()])
    d = read_json(p)
    unknown = {"step_type": "NODE_RUN_R", "step_params": {}, "run_on_node": True}
    d["step_list"].insert(1, unknown)
    d["export_data_step"] = {"step_type": "EXPORT_PARQUET", "step_params": {"PATH": "x"}, "run_on_node": None}
    write_json(p, d)
    m = WorksheetManager()
    r = m.load(DiskFileConnConf(file_path=p))
    assert r.success and "step 2 (NODE_RUN_R): unknown kind; export_data_step (EXPORT_PARQUET): unknown kind" in r.msg
    # A file from this version (or one without a version) says nothing of versions.
    assert "written by moravelcore" not in r.msg
    assert m.wbk.export_data_step is None
    m.run_step(Step(ST.DELETE_COLUMNS, {SP.COLUMN_LIST: ["a"]}))
    p2 = str(tmp_path / "again.mvl")
    assert m.save_wbk(DiskFileConnConf(file_path=p2)).success
    out = read_json(p2)
    assert [x["step_type"] for x in out["step_list"]] == ["SORT", "NODE_RUN_R", "RENAME_COLUMN", "DELETE_COLUMNS"]
    assert out["export_data_step"] == d["export_data_step"]


@pytest.mark.parametrize("version, newer", [("22.11.1", True), ("23.0", True), ("100.0.0", True),
                                            ("22.11.0", False), ("22.10.9", False), ("1.0.0", False),
                                            (None, False)])
def test_a_file_from_a_newer_version_says_so(tmp_path, version, newer, monkeypatch):
    monkeypatch.setattr(moravelcore, "__version__", "22.11.0")
    p = saved(tmp_path / "w.mvl", [sort_step()])
    d = read_json(p)
    if version is None:
        del d["moravelcore_version"]
    else:
        d["moravelcore_version"] = version
    write_json(p, d)
    m = WorksheetManager()
    r = m.load(DiskFileConnConf(file_path=p))
    assert r.success and [s.step_type for s in m.wbk.step_list] == [ST.SORT]
    if newer:
        assert r.msg.endswith(f". This worksheet file was written by moravelcore {version}, newer than this "
                              "version (22.11.0): what this version does not know of it is kept, not used")
    else:
        assert r.msg.startswith("Worksheet load completed in ") and r.msg.endswith(" seconds")


def _at(i, key, value):
    return lambda d: d["step_list"][i].__setitem__(key, value)


def _param(i, key, value):
    return lambda d: d["step_list"][i]["step_params"].__setitem__(key, value)


BAD_DATE = {"saved_date": "2020-13-01", "date_type": "pandas.Timestamp"}
# (what the file holds, then: "kept" and the reason its step is held with, "read" and the field that comes back,
# or "error" and what the error says)
FILES = {
    "unknown kind": (_at(1, "step_type", "RUN_R"), "kept", "unknown kind"),
    "unknown parameter": (_param(1, "NULLS_POSITION", "first"), "kept", "unknown key NULLS_POSITION"),
    "unreadable saved date": (_param(1, "TO_COLUMN_NAME", BAD_DATE), "kept",
                              "Step parameter TO_COLUMN_NAME holds a saved date that cannot be read back"),
    "unreadable date in a mapping": (_param(2, "HANDLE_MISSING_CUSTOM_VALUE", {"a": 0, "b": BAD_DATE}), "kept",
                                     "Step parameter HANDLE_MISSING_CUSTOM_VALUE holds a saved date"),
    "parameters no mapping": (_at(1, "step_params", ["b", "c"]), "kept",
                              "its step_params is list, not a mapping of parameters"),
    "a field the step has": (_at(0, "validate_step", True), "kept", "unknown field validate_step"),
    "a step field of its own": (_at(0, "note", "by hand"), "read", "note"),
    "a newer version": (lambda d: d.__setitem__("moravelcore_version", "99.0.0"), "read", None),
    "a worksheet field of its own": (lambda d: d.__setitem__("owner", {"team": "x"}), "read", "owner"),
    "step list a mapping": (lambda d: d.__setitem__("step_list", dict(enumerate(d["step_list"]))), "error",
                            "step_list (of type dict) is not a list of step dictionaries"),
    "step list a text": (lambda d: d.__setitem__("step_list", "SORT"), "error",
                         "step_list (of type str) is not a list of step dictionaries"),
}


@pytest.mark.parametrize("way", ["load_wbk", "load", "create_from_dict"])
@pytest.mark.parametrize("case", list(FILES))
def test_a_file_opens_with_every_step_or_fails_naming_what_it_cannot_read(tmp_path, case, way):
    # Each way the package opens a worksheet file gives either every step of the file (read, or kept as read and
    # named) or a clear error; a step list of another type opened as a worksheet without steps.
    from moravelcore.wbk import Worksheet

    change, outcome, said = FILES[case]
    fill = Step(ST.HANDLE_MISSING, {SP.HANDLE_MISSING_TECHNIQUE: "custom", SP.COLUMN_LIST: ["a", "b"],
                                    SP.HANDLE_MISSING_CUSTOM_VALUE: {"a": 0, "b": "none"}})
    p = saved(tmp_path / "w.mvl", [sort_step(), rename_step(), fill])
    d = read_json(p)
    change(d)
    write_json(p, d)
    if way == "create_from_dict":
        if outcome == "error":
            with pytest.raises(ValueError, match=re.escape(said)):
                Worksheet.create_from_dict(d)
            return
        w = Worksheet.create_from_dict(d)
    else:
        m = WorksheetManager()
        m.load_df(FRAME.copy())
        before = m.wbk
        r = getattr(m, way)(DiskFileConnConf(file_path=p))
        if outcome == "error":
            assert not r.success and said in r.msg
            assert m.wbk is before  # the work open before stays
            return
        assert r.success and (said in r.msg if outcome == "kept" else "not read" not in (r.msg or ""))
        w = m.wbk
    held = getattr(w, "unread_step_list", [])
    assert len(w.step_list) + len(held) == 3
    assert len(held) == (outcome == "kept") and all(said in h["reason"] for h in held)
    # Saved again, the file holds what it held.
    again = json.loads(json.dumps(w.get_trimmed_wbk_for_json(), default=Worksheet.json_converter))
    assert again["step_list"] == d["step_list"]
    if outcome == "read" and said:
        assert said in again or said in again["step_list"][0]


def test_a_newer_versions_fields_of_column_views_and_activity_logs_are_written_back(tmp_path):
    # They were dropped at the next save, as a step's were.
    p = saved(tmp_path / "w.mvl", [sort_step()])
    d = read_json(p)
    assert d["activity_log_list"]
    d["col_view_stat_list"] = [{"col_name": "a", "view_index": 0, "is_hidden": False, "is_selected": True,
                                "width": 120, "select_order": 1, "pinned": {"side": "left"}}]
    d["activity_log_list"][0]["activity_node"] = "n1"
    write_json(p, d)
    m = WorksheetManager()
    assert m.load(DiskFileConnConf(file_path=p)).success
    p2 = str(tmp_path / "again.mvl")
    assert m.save_wbk(DiskFileConnConf(file_path=p2)).success
    out = read_json(p2)
    assert out["col_view_stat_list"][0]["pinned"] == {"side": "left"}
    assert out["col_view_stat_list"][0]["col_name"] == d["col_view_stat_list"][0]["col_name"]
    assert out["activity_log_list"][0]["activity_node"] == "n1"
