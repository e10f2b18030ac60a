"""Excel import and model workbook against the test Worker Node over TLS,
through a real GatewayManager: the workbook lands in the node's Excel cache
through a temporary worker that is killed, the request goes through the
worksheet's own worker, failed replies give None in the text places."""
import re
from pathlib import Path

import pandas as pd
import pytest

from moravelcore.base_def import BaseDef, OPResult
from moravelcore.req_base import S3ConnConf
from moravelcore.wbkm import WorksheetManager
from tests.support.node_fixtures import (  # noqa: F401
    cloud, node, node_manager, node_tls, short_client_timeout, sky, workers)
from tests.support.node_wbk import NodeWbk
from tests.support.node_workers import join_gateway_threads
from tests.support.node_xl import NodeXL
from tests.support.worker_node import Result

SCRIPT = "Drop_Column(col[A])\nHide_Column(col[N])\n"


@pytest.fixture
def xl(node):
    NodeWbk(node, df=pd.DataFrame({"a": [1]}))
    return NodeXL(node, dp_content=SCRIPT, dp_err_warning="row 3: merged cells")


@pytest.fixture
def bare(node_manager, xl):
    return node_manager


@pytest.fixture
def mgr(bare):
    r = bare.load(S3ConnConf(aws_region="us-east-1", s3_bucket="b", s3_key="k.csv"), pool=False)
    assert r.success, r.msgs
    assert join_gateway_threads() == []
    return bare


def upload_conns(node):
    return [c for c in node.connections if any(type(q).__name__ == "UploadFilesRequest" for q in c.requests)]


@pytest.fixture
def book(tmp_path):
    d = tmp_path / "me"
    d.mkdir()
    p = d / "Book.xlsx"
    p.write_bytes(b"PK\x03\x04 workbook bytes " * 500)
    return p


def test_import_lands_in_the_cache_and_is_not_resent(mgr, node, workers, xl, book):
    own = mgr.sock_client.worker_id
    script, warnings, r = mgr.import_from_xl(str(book))
    assert r.success and (script, warnings) == (SCRIPT, "row 3: merged cells")
    assert join_gateway_threads() == []
    (wid, req, found), = xl.imports
    assert wid == own and req.file_name == "Book.xlsx" and found == book.read_bytes()
    ups = upload_conns(node)
    assert len(ups) == 1 and int(ups[0].worker_id) != own
    assert int(ups[0].worker_id) in workers.killed and own in workers.live
    assert [f["NODE_PATH"] for f, _ in ups[0].chunks][0] == "~/excel_cache/Book.xlsx"
    # the request went out after the upload's stream was closed
    assert node.connections.index(ups[0]) < max(
        i for i, c in enumerate(node.connections) if any(type(q).__name__ == "XLImportRequest" for q in c.requests))

    # unchanged: not sent again
    assert mgr.import_from_xl(str(book))[2].success
    assert join_gateway_threads() == []
    ups = upload_conns(node)
    assert len(ups) == 2 and ups[1].chunks == [] and len(xl.imports) == 2
    steps, messages = WorksheetManager.process_dp_commands(script)
    assert [s.step_type.value for s in steps] == ["DELETE_COLUMNS", "DELETE_COLUMNS"]


@pytest.mark.parametrize("name", ["C:\\Users\\me\\Book.xlsx", "\\\\server\\share\\Book.xlsx", "Book.xlsx"])
def test_windows_and_bare_paths_land_at_the_same_place(mgr, xl, tmp_path, monkeypatch, name):
    # a Linux file whose name holds the Windows path, reached from its folder
    monkeypatch.chdir(tmp_path)
    (tmp_path / name).write_bytes(b"windows book")
    script, _, r = mgr.import_from_xl(name)
    assert r.success and script == SCRIPT
    assert xl.imports[-1][1].file_name == "Book.xlsx" and xl.imports[-1][2] == b"windows book"
    assert Path(xl.cached("Book.xlsx")).read_bytes() == b"windows book"


def test_failed_reply_gives_none_texts(mgr, xl, book):
    xl.import_reply = Result("error", "cannot read", "sheet 2")
    script, warnings, r = mgr.import_from_xl(str(book))
    assert (script, warnings) == (None, None)
    assert isinstance(r, OPResult) and (r.status, r.msg, r.details) == ("error", "cannot read", "sheet 2")
    assert len(xl.imports) == 1


def test_refusals_before_any_upload(bare, mgr, node, xl, tmp_path):
    n = len(node.connections)
    with pytest.raises(FileNotFoundError, match=re.escape(f"Excel file {tmp_path}/none.xlsx not found")):
        mgr.import_from_xl(str(tmp_path / "none.xlsx"))
    with pytest.raises(IsADirectoryError):
        mgr.import_from_xl(str(tmp_path))
    with pytest.raises(TypeError, match="import_file_path"):
        mgr.import_from_xl(5)
    with pytest.raises(TypeError):
        mgr.import_from_xl(None)
    assert len(node.connections) == n and len(xl.imports) == 0


def test_no_worker_connection(sky, cloud, xl, node, book):
    m = WorksheetManager(node=sky, cloud_manager=cloud)
    with pytest.raises(AssertionError):
        m.import_from_xl(str(book))
    assert node.connections == [] and xl.imports == []


@pytest.fixture
def model(tmp_path):
    d = tmp_path / "model"
    d.mkdir()
    (d / "weights.bin").write_bytes(b"\x01" * 3000)
    conf = d / "conf.json"
    conf.write_text('{"artifact_list": ["weights.bin"]}')
    return conf


UUID4 = "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"


@pytest.mark.parametrize("xl_path, stem", [
    ("C:\\out\\Sales.xlsx", "Sales"), ("/home/me/Sales.xlsx", "Sales"), ("model", "model"),
    ("Report.XLSX", "Report.XLSX"), ("a.xlsx.xlsx", "a"), ("my.xlsxdata.xlsx", "mydata"), ("/out/", ""),
])
def test_model_workbook_names(mgr, xl, model, xl_path, stem):
    path, r = mgr.export_to_xl_model(str(model), xl_path, 25)
    assert r.success
    (wid, req), = xl.models
    assert wid == mgr.sock_client.worker_id
    assert re.fullmatch(re.escape(stem) + "_" + UUID4 + r"\.xlsx", req.xl_name)
    assert (req.model_conf_path, req.num_rows) == (str(model), 25)
    assert path == f"~/xl_models/{req.xl_name}"


def test_model_upload_then_request_fresh_uuid_and_failures(mgr, node, workers, xl, model):
    own = mgr.sock_client.worker_id
    mgr.export_to_xl_model(str(model), "/x/Sales.xlsx", 5)
    mgr.export_to_xl_model(str(model), "/x/Sales.xlsx", 5)
    assert join_gateway_threads() == []
    assert xl.models[0][1].xl_name != xl.models[1][1].xl_name
    ups = upload_conns(node)
    assert len(ups) == 2 and all(int(c.worker_id) in workers.killed for c in ups) and own in workers.live
    landed = node.node_path_to_disk(f"{BaseDef.NODE_MODEL_CACHE_PATH}{model.parent / 'weights.bin'}")
    assert Path(landed).read_bytes() == b"\x01" * 3000

    xl.model_reply = Result("error", "no model")
    path, r = mgr.export_to_xl_model(str(model), "/x/Sales.xlsx", 5)
    assert path is None and (r.status, r.msg) == ("error", "no model")
    with pytest.raises(FileNotFoundError, match="^Model conf file /no/conf.json not found$"):
        mgr.export_to_xl_model("/no/conf.json", "/x/Sales.xlsx", 5)
    with pytest.raises(TypeError, match="xl_path"):
        mgr.export_to_xl_model(str(model), 5, 5)
    assert len(xl.models) == 3
