"""The engine table's files: a worksheet holding a Dask or pandas-on-Spark
frame saved to a worksheet file and opened again, its exports (CSV, JSON,
Excel) and the SAVE step. Each writes the one file named, on this machine,
holding what pandas writes for the same rows (the sampled rows, for the
worksheet file); the frames are those of the engine table (engine_parity)
after a filter and a formula, and that frame persisted on the cluster by a
Client that is not the current one (Dask's own scheduler here would take its
Futures for the rows)."""
import contextlib
import json
import os

import pandas as pd
import pytest

from moravelcore.req_base import DiskFileConnConf
from moravelcore.wbkm import WorksheetManager
from moravelcore.wrangle import WrangleC
from tests.support.limits import engine_limit
from tests.wrangle.engine_parity import customers, engine_context, engine_input, family, replay
from tests.wrangle.wrangle_helpers import mk

pytestmark = engine_limit

ENGINES = [
    "dask-threads",
    "dask-cluster-compute",
    "dask-cluster-client",
    "dask-cluster-persisted",
    "dask-files-threads",
    "dask-files-cluster-client",
    pytest.param("spark", marks=pytest.mark.slow),
    pytest.param("spark-reader", marks=pytest.mark.slow),
]
STEPS = [mk("RUN_FILTER", FILTER_EXPRESSION="col[age] > 30"),
         mk("RUN_FORMULA", NEW_COLUMN_NAME="twice", FORMULA_EXPRESSION="col[spend] * 2")]


@pytest.fixture(params=ENGINES)
def sheets(request):
    """(a manager holding the engine's frame after STEPS, one holding
    pandas' frame after them), inside the engine's context."""
    engine = request.param
    persisted = engine == "dask-cluster-persisted"
    ctx = contextlib.nullcontext() if persisted else engine_context(engine, request)[0]
    with ctx:
        source = customers()
        frame = replay(engine_input(engine, source, "customers", request), STEPS)
        if persisted:
            frame = request.getfixturevalue("dask_client").persist(frame)
        ours, theirs = WorksheetManager(), WorksheetManager()
        ours.load_df(frame)
        theirs.load_df(replay(source, STEPS))
        ours.engine = engine
        yield ours, theirs


def only(folder, names):
    assert sorted(os.listdir(folder)) == sorted(names), "a file other than the one named"


@pytest.mark.parametrize("method,size", [(None, None), ("TOP", 7), ("BOTTOM", 5), ("RANDOM", 9)])
def test_worksheet_file_keeps_the_sampled_rows(sheets, method, size, tmp_path):
    ours, theirs = sheets
    opened = []
    for m, name in ((ours, "ours.mvl"), (theirs, "theirs.mvl")):
        dest = DiskFileConnConf(file_path=str(tmp_path / name), sampling_method=method, sample_size=size)
        r = m.save_wbk(dest)
        assert (r.status, r.msg) == ("success", "Completed saving Worksheet"), r.details
        back = WorksheetManager()
        r = back.load(DiskFileConnConf(file_path=dest.file_path))
        assert r.status == "success", r.msg
        assert type(back.wbk.df) is pd.DataFrame
        opened.append(back.wbk.df)
    got, want = opened
    only(tmp_path, ["ours.mvl", "theirs.mvl"])
    if method != "RANDOM":
        pd.testing.assert_frame_equal(got, want)
        return
    # 9 distinct rows of the frame (its customer ids are its own).
    ids = got["customer_id"]
    assert len(got) == 9 and ids.is_unique and set(ids) <= set(theirs.wbk.df["customer_id"])


def test_exports_write_what_pandas_writes(sheets, tmp_path):
    ours, theirs = sheets
    for m, tag in ((ours, "ours"), (theirs, "theirs")):
        for kind, export in (("csv", m.export_to_csv), ("json", m.export_to_json)):
            r = export(str(tmp_path / f"{tag}.{kind}"))
            assert (r.status, r.msg) == ("success", f"Completed saving to {kind}"), r.details
        r = m.export_to_xl(str(tmp_path / f"{tag}.xlsx"), "TOP", 50)
        assert r.status == "success", r.msg
    only(tmp_path, [f"{t}.{k}" for t in ("ours", "theirs") for k in ("csv", "json", "xlsx")])
    assert (tmp_path / "ours.csv").read_bytes() == (tmp_path / "theirs.csv").read_bytes()
    got, want = (json.loads((tmp_path / f"{t}.json").read_text()) for t in ("ours", "theirs"))
    if ours.engine.startswith("dask-files-"):
        # Read in parts, the frame's row labels restart in every part: the
        # rows are numbered by their places, the values are pandas'.
        assert list(got) == list(want)
        assert {c: list(v.values()) for c, v in got.items()} == {c: list(v.values()) for c, v in want.items()}
        assert list(got[next(iter(got))]) == [str(i) for i in range(len(theirs.wbk.df))]
    else:
        assert got == want
    openpyxl = pytest.importorskip("openpyxl")
    sheets_of = []
    for t in ("ours", "theirs"):
        book = openpyxl.load_workbook(tmp_path / f"{t}.xlsx", read_only=True)
        sheets_of.append({s.title: [list(r) for r in s.iter_rows(values_only=True)] for s in book.worksheets})
        book.close()
    assert sheets_of[0] == sheets_of[1] and len(sheets_of[0]["Data"]) == 51


def test_save_step_writes_every_row_to_the_one_file(sheets, tmp_path):
    ours, theirs = sheets
    wc = WrangleC()
    for m, name in ((ours, "ours.csv"), (theirs, "theirs.csv")):
        wc.run_step(m.wbk.df, mk("SAVE", CONN_CONF=DiskFileConnConf(file_path=str(tmp_path / name))))
    only(tmp_path, ["ours.csv", "theirs.csv"])
    if family(ours.engine) == "dask":
        assert (tmp_path / "ours.csv").read_bytes() == (tmp_path / "theirs.csv").read_bytes()
        return
    # Spark writes with its own writer: its texts of times differ from pandas'.
    got, want = pd.read_csv(tmp_path / "ours.csv"), pd.read_csv(tmp_path / "theirs.csv")
    texts = [c for c in want.columns if c not in ("signup",)]
    assert list(got.columns) == list(want.columns)
    pd.testing.assert_frame_equal(got[texts], want[texts], check_dtype=False)


def a_part_spark_cannot_read_is_named(spark, read, tmp_path):
    """A file of the frame's folder gone before its rows are computed:
    Spark's FAILED_READ_FILE.FILE_NOT_EXIST (in a Py4J trace, or Connect's
    error) reaches the user as a FileNotFoundError naming the file, Spark's
    error its cause, in an export and the SAVE step; nothing is written."""
    import pyspark.pandas as ps

    folder = tmp_path / "in"
    folder.mkdir()
    source = customers()[["customer_id", "city", "age", "spend"]]
    for i, part in enumerate((source[:2000], source[2000:])):
        part.to_csv(folder / f"part {i}.csv", index=False)
    df = ps.read_csv(str(folder)) if read == "ps.read_csv" else \
        spark.read.csv(str(folder), header=True, inferSchema=True).pandas_api()
    gone = folder / "part 1.csv"
    gone.unlink()
    m = WorksheetManager()
    m.load_df(replay(df, STEPS))
    said = (f"Spark's workers cannot find the file {str(gone)!r}, which Spark listed as the frame was read: it was "
            "moved or deleted since, or it is the workers' side that lacks it. Read it from a folder every host "
            "shares (the same path on each), or from S3")
    r = m.export_to_csv(str(tmp_path / "out.csv"))
    assert r.msg.startswith(f"Could not save to csv\n\nFileNotFoundError occurred: [Errno 2] {said}: "), r.msg
    with pytest.raises(FileNotFoundError) as got:
        WrangleC().run_step(m.wbk.df, mk("SAVE", CONN_CONF=DiskFileConnConf(file_path=str(tmp_path / "s.csv"))))
    assert (got.value.strerror, got.value.filename) == (said, str(gone))
    assert "FAILED_READ_FILE.FILE_NOT_EXIST" in str(got.value.__cause__)
    only(tmp_path, ["in"])
    only(folder, ["part 0.csv"])


@pytest.mark.slow
@pytest.mark.parametrize("read", ["ps.read_csv", "spark.read.csv"])
def test_a_part_spark_cannot_read_is_named(spark, read, tmp_path):
    a_part_spark_cannot_read_is_named(spark, read, tmp_path)
