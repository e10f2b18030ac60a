"""A Dask cluster whose workers do not share the client's current folder and
HOME (tests/support/dask_cluster.own_folders_client), as a team's cluster on
hosts of its own: the worksheet file, an export and the SAVE step write the
file the user named where the user is, every row of it, and nothing lands
in the workers' folders."""
import io
import os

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
