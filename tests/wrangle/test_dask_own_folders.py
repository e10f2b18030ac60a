"""A Dask cluster whose workers do not share the client's current folder and
HOME (tests/support/dask_cluster.own_folders_client), as a team's cluster on
hosts of its own: the worksheet file, an export and the SAVE step write the
file the user named where the user is, every row of it, and nothing lands
in the workers' folders."""
import io
import os
import sys
import uuid

import dask.dataframe as dd
import pandas as pd
import pytest

from moravelcore.req_base import DiskFileConnConf
from moravelcore.wbkm import WorksheetManager
from moravelcore.wrangle import WrangleC
from tests.support.dask_cluster import own_folders_client
from tests.support.limits import engine_limit
from tests.wrangle.engine_parity import customers, replay
from tests.wrangle.wrangle_helpers import mk

pytestmark = engine_limit

STEPS = [mk("RUN_FILTER", FILTER_EXPRESSION="col[age] > 30"),
         mk("RUN_FORMULA", NEW_COLUMN_NAME="twice", FORMULA_EXPRESSION="col[spend] * 2")]


@pytest.fixture(scope="module")
def far(tmp_path_factory):
    """The cluster; the client's temporary folders and home are empty on
    the workers' side where the system allows it."""
    pytest.importorskip("distributed")
    hide = [str(tmp_path_factory.getbasetemp()), os.path.expanduser("~")]
    with own_folders_client(hide=hide) as (client, folders, hidden):
        yield client, folders, hidden


@pytest.fixture
def at_client(far, tmp_path, monkeypatch):
    """The client's current folder, with the cluster as the current client;
    (the manager of the Dask frame after STEPS, pandas' frame after them)."""
    client, folders, _ = far
    monkeypatch.chdir(tmp_path)
    source = customers()
    with client.as_current():
        m = WorksheetManager()
        m.load_df(replay(dd.from_pandas(source, npartitions=4), STEPS))
        yield m, replay(source, STEPS)
    assert [os.listdir(f) for f in folders] == [[] for _ in folders], "files in the workers' folders"


def test_the_workers_run_in_folders_of_their_own(far, tmp_path, monkeypatch):
    client, folders, hidden = far
    monkeypatch.chdir(tmp_path)
    seen = client.run(lambda: (os.getcwd(), os.path.expanduser("~")))
    assert sorted(seen.values()) == sorted((f, f) for f in folders)
    assert str(tmp_path) not in folders and os.path.expanduser("~") not in folders
    if hidden:
        assert set(client.run(os.path.exists, str(tmp_path)).values()) == {False}


def test_worksheet_file_round_trip(at_client, tmp_path):
    m, want = at_client
    r = m.save_wbk(DiskFileConnConf(file_path="sheet.mvl"))
    assert (r.status, r.msg) == ("success", "Completed saving Worksheet"), r.details
    back = WorksheetManager()
    assert back.load(DiskFileConnConf(file_path=str(tmp_path / "sheet.mvl"))).status == "success"
    pd.testing.assert_frame_equal(back.wbk.df, pd.read_csv(io.StringIO(want.to_csv(index=False))))
    assert os.listdir(tmp_path) == ["sheet.mvl"]


@pytest.mark.parametrize("path", ["out.csv", "~/out.csv"])
def test_export_and_save_step_write_every_row_here(at_client, tmp_path, path):
    m, want = at_client
    r = m.export_to_csv("exported.csv")
    assert (r.status, r.msg) == ("success", "Completed saving to csv"), r.details
    WrangleC().run_step(m.wbk.df, mk("SAVE", CONN_CONF=DiskFileConnConf(file_path=path)))
    text = want.to_csv(index=False)
    assert (tmp_path / "exported.csv").read_text() == text
    with open(os.path.expanduser(path)) as f:
        saved = f.read()
    os.remove(os.path.expanduser(path))
    assert saved == text


def test_a_file_only_this_machine_has_is_named_as_the_workers_lack(far, tmp_path, monkeypatch):
    client, _, hidden = far
    if not hidden:
        pytest.skip("this system gives the workers no file system view of their own (no mount namespace)")
    monkeypatch.chdir(tmp_path)
    customers().to_csv(tmp_path / "here.csv", index=False)
    with client.as_current():
        m = WorksheetManager()
        m.load_df(dd.read_csv(str(tmp_path / "here.csv")))
        r = m.export_to_csv("out.csv")
        assert r.msg.startswith("Could not save to csv\n\nFileNotFoundError occurred: ")
        assert f"Dask's workers cannot find the file {str(tmp_path / 'here.csv')!r}, which this machine has: " \
               "it is the workers' side that lacks it" in r.msg
        with pytest.raises(FileNotFoundError, match="the workers' side that lacks it.*folder every host shares"):
            WrangleC().run_step(m.wbk.df, mk("SAVE", CONN_CONF=DiskFileConnConf(file_path="saved.csv")))
    assert os.listdir(tmp_path) == ["here.csv"]


def test_a_read_failing_at_a_manager_s_step_names_the_file_and_the_next_steps_run(far, tmp_path, monkeypatch):
    """A step that computes as it runs (ONE_HOT reads the column's values)
    fails with the workers' side named; the next step runs on the frame as
    the last successful step left it, as the manager does on pandas."""
    client, _, hidden = far
    if not hidden:
        pytest.skip("this system gives the workers no file system view of their own (no mount namespace)")
    customers().to_csv(tmp_path / "here.csv", index=False)
    with client.as_current():
        m = WorksheetManager()
        m.load_df(dd.read_csv(str(tmp_path / "here.csv")))
        r = m.run_step_list([mk("ONE_HOT", COLUMN_NAME="segment", COLUMN_PREFIX="s"),
                             mk("RUN_FORMULA", NEW_COLUMN_NAME="twice", FORMULA_EXPRESSION="col[spend] * 2")])
    assert [x.status for x in r] == ["error", "success"]
    assert "it is the workers' side that lacks it" in r[0].msg and str(tmp_path / "here.csv") in r[0].msg
    assert list(m.wbk.df.columns) == [*customers().columns, "twice"]


# A module of this machine's only, and what a step's code does with it.
LONELY = "def twice(part):\n    return part.assign(twice=part['spend'] * 2)\n\ndef double(x):\n    return x * 2\n"
CODE_STEPS = [
    ("udf-file-imports-it", lambda n: mk(
        "RUN_FORMULA", NEW_COLUMN_NAME="twice", FORMULA_EXPRESSION="UDF_DOUBLE(col[spend])",
        UDF_DEF_CODE_LIST=[f"import {n}\ndef udf_double(x):\n    return {n}.double(x)\n"])),
    ("code-hands-its-function", lambda n: mk(
        "RUN_CODE", CODE_BLOCK_IS_ENCODED=False,
        CODE_BLOCK=f"from {n} import twice\ndef step(df):\n    return df.map_partitions(twice)\n")),
    ("code-hands-a-lambda-using-it", lambda n: mk(
        "RUN_CODE", CODE_BLOCK_IS_ENCODED=False,
        CODE_BLOCK=f"import {n}\ndef step(df):\n    return df.map_partitions(lambda p: {n}.twice(p))\n")),
]


@pytest.fixture
def lonely(tmp_path, monkeypatch):
    """The name of a module only this machine can import (its folder is on
    this process's path alone), fresh for each case: a module the workers
    were sent stays theirs."""
    name = f"mvl_lonely_{uuid.uuid4().hex}"
    (tmp_path / f"{name}.py").write_text(LONELY)
    monkeypatch.syspath_prepend(str(tmp_path))
    yield name
    sys.modules.pop(name, None)


@pytest.mark.parametrize("make", [c[1] for c in CODE_STEPS], ids=[c[0] for c in CODE_STEPS])
def test_code_whose_module_only_this_machine_has_is_refused_before_the_workers_get_it(far, lonely, make):
    # Sent to them, a task the workers cannot unpickle drops each worker in
    # turn, and these have no nanny: the computation would wait for ever.
    client, _, _ = far
    source = customers()
    with client.as_current():
        df = dd.from_pandas(source, npartitions=2)
        with pytest.raises(ModuleNotFoundError) as got:
            WrangleC().run_step(df, make(lonely))
        assert got.value.name == lonely
        assert str(got.value) == (
            f"Dask's workers cannot import the module {lonely!r}, which this machine has: it is the workers' side "
            "that lacks it. Install it on every worker, send its file to the workers with the Client's "
            "upload_file, or put the code in a UDF file (the UDF folder's files travel with the steps)")
        m = WorksheetManager()
        m.load_df(df)
        r = m.run_step_list([make(lonely)])
        assert r[0].status == "error" and "it is the workers' side that lacks it" in r[0].msg
        # Once the workers have it, the same step runs.
        client.upload_file(os.path.join(sys.modules[lonely].__file__))
        out = WrangleC().run_step(df, make(lonely)).compute()
    pd.testing.assert_series_equal(out["twice"].reset_index(drop=True), (source["spend"] * 2).rename("twice"),
                                   check_dtype=False)


def test_a_module_a_task_imports_as_it_runs_is_named_as_the_workers_lack(far, lonely, tmp_path, monkeypatch):
    client, _, _ = far
    monkeypatch.chdir(tmp_path)
    udf = f"def udf_double(x):\n    import {lonely}\n    return {lonely}.double(x)\n"
    with client.as_current():
        m = WorksheetManager()
        m.load_df(dd.from_pandas(customers(), npartitions=2))
        r = m.run_step_list([mk("RUN_FORMULA", NEW_COLUMN_NAME="twice", FORMULA_EXPRESSION="UDF_DOUBLE(col[spend])",
                                UDF_DEF_CODE_LIST=[udf])])
        assert r[0].status == "success"
        r = m.export_to_csv("out.csv")
    assert r.msg.startswith("Could not save to csv\n\nModuleNotFoundError occurred: Dask's workers cannot import "
                            f"the module {lonely!r}, which this machine has: it is the workers' side that lacks it")
    assert not (tmp_path / "out.csv").exists()
