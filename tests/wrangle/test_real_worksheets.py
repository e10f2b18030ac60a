"""Worksheets as a user records them, on real public tables (tests/data:
flights out of New York in 2013, their airlines, Palmer penguins), replayed on
every engine and compared with the plain pandas a user would write instead;
then saved to a worksheet file, opened again and replayed from it.

Each worksheet reads its file as pandas reads it (times with a zone are ISO
texts, whole numbers with missing cells are floats) and runs 4 to 8 steps.
The engines: pandas; Dask on the threads scheduler from the frame in memory
and from the CSV read in parts (row labels restart in every part), and the
session's cluster on the CSV in parts; Spark from the pandas frame and from
Spark's own reader (whole numbers with missing cells as integers, as Spark
infers them). Dask's and Spark's declared types are held to the computed ones."""
import dataclasses
import os
from typing import Callable, Optional

import dask
import numpy as np
import pandas as pd
import pytest

from moravelcore.req_base import DiskFileConnConf, InMemoryConnConf
from moravelcore.steps import StepParam, StepType
from moravelcore.wbkm import WorksheetManager
from moravelcore.wrangle import WrangleC
from tests.support.limits import engine_limit
from tests.wrangle.engine_parity import Case, assert_same
from tests.wrangle.wrangle_helpers import mk

pytestmark = engine_limit

DATA = os.path.join(os.path.dirname(__file__), "..", "data")
FLIGHTS = os.path.join(DATA, "flights.csv")
AIRLINES = os.path.join(DATA, "airlines.csv")
PENGUINS = os.path.join(DATA, "penguins.csv")
PARTS = 4

# Cases that fail until a fix elsewhere lands: case id (or fnmatch pattern)
# -> why. The coordinator deletes an entry once its fix is merged.
PENDING = {
}


def formula(expr, new):
    return mk("RUN_FORMULA", NEW_COLUMN_NAME=new, FORMULA_EXPRESSION=expr)


def change_type(column, kind):
    return mk("CHANGE_COLUMN_TYPE", COLUMN_NAME=column, COLUMN_TYPE=kind)


def group(keys, agg):
    return mk("GROUP_BY", COLUMN_LIST=keys, GROUP_BY_AGG_DICT=agg)


def sort(cols, asc=None):
    return mk("SORT", COLUMN_LIST=cols, ASCENDING_LIST=asc or [True] * len(cols))


def fill(technique, cols, value=None):
    extra = {} if value is None else {"HANDLE_MISSING_CUSTOM_VALUE": value}
    return mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE=technique, COLUMN_LIST=cols, **extra)


@dataclasses.dataclass
class Sheet:
    """One recorded worksheet.

    steps: builds the steps (a join holds its right-hand frame, given in the
        engine's own kind).
    plain: what a pandas user writes instead, from the frame as read.
    order: "rows", or the sort's keys (rows among ties in any order).
    spark: Spark's documented results, from plain pandas' (its one-hot
        columns are 0/1 integers).
    spark_refuses: the text of the error Spark raises at a step, as its
        documented difference (pandas-on-Spark holds no dates with a zone).
    """
    name: str
    path: str
    steps: Callable
    plain: Callable
    order: object = "rows"
    spark: Optional[Callable] = None
    spark_refuses: Optional[str] = None

    def __str__(self):
        return self.name


# -- late departures by carrier: a zoned time, a text made by a formula and
# a filter on it, truths made by a comparison and summed, distinct counts over
# two keys, then a sort by a text.
def late_steps(right):
    return [
        change_type("time_hour", "Date Time"),
        formula('CONCAT(col[carrier], "-", col[flight])', "tag"),
        mk("RUN_FILTER", FILTER_EXPRESSION="col[tag].startswith('UA') or col[tag].contains('-1')"),
        formula("col[dep_delay] > 2", "late"),
        formula("MONTH(col[time_hour])", "utc_month"),
        group(["carrier", "origin"], {"late": ["sum"], "dep_delay": ["mean"], "utc_month": ["nunique"]}),
        sort(["carrier", "origin"]),
    ]


def late_plain(df):
    df["time_hour"] = pd.to_datetime(df["time_hour"])
    df["tag"] = df["carrier"] + "-" + df["flight"].astype(str)
    df = df[df["tag"].str.startswith("UA") | df["tag"].str.contains("-1")].copy()
    df["late"] = df["dep_delay"] > 2
    df["utc_month"] = df["time_hour"].dt.month
    out = df.groupby(["carrier", "origin"]).agg(late_sum=("late", "sum"), dep_delay_mean=("dep_delay", "mean"),
                                                utc_month_nunique=("utc_month", "nunique")).reset_index()
    return out.sort_values(["carrier", "origin"], ignore_index=True)


# -- airline names joined from a frame in memory, delays filled, speeds.
def named_steps(right):
    return [
        fill("custom", ["dep_delay", "arr_delay"], "0"),
        mk("JOIN", CONN_CONF=InMemoryConnConf(df=right), LEFT_KEY_COLUMN_NAME="carrier",
           RIGHT_KEY_COLUMN_NAME="carrier", JOIN_TECHNIQUE="left", JOIN_SUFFIX_FOR_OVERLAP="_airline",
           JOIN_SUMMARY_COLUMN=False),
        mk("RENAME_COLUMN", FROM_COLUMN_NAME="name", TO_COLUMN_NAME="airline"),
        formula("ROUND(col[distance] / col[air_time] * 60, 1)", "mph"),
        change_type("time_hour", "Date Time"),
        sort(["mph", "flight"], [False, True]),
    ]


def named_plain(df):
    df[["dep_delay", "arr_delay"]] = df[["dep_delay", "arr_delay"]].fillna(0.0)
    df = df.merge(pd.read_csv(AIRLINES), how="left", on="carrier").rename(columns={"name": "airline"})
    df["mph"] = (df["distance"] / df["air_time"] * 60).round(1)
    df["time_hour"] = pd.to_datetime(df["time_hour"])
    return df.sort_values(["mph", "flight"], ascending=[False, True], ignore_index=True)


# -- a route table: the time's text cut at "T" and its date parsed (no
# zone), the flight number as a text, a route made by a formula, the origins
# one-hot, a few columns dropped.
def route_steps(right):
    return [
        mk("SPLIT_COLUMN", COLUMN_NAME="time_hour", SPLIT_USING="T", NUMBER_OF_SPLITS=1),
        change_type("time_hour_1", "Date Time"),
        change_type("flight", "Text"),
        formula('CONCAT(col[origin], "-", col[dest])', "route"),
        mk("ONE_HOT", COLUMN_NAME="origin", COLUMN_PREFIX="from"),
        mk("DELETE_COLUMNS", COLUMN_LIST=["year", "month", "day", "time_hour_2"]),
    ]


def route_plain(df):
    parts = df["time_hour"].str.split("T", n=1, expand=True)
    df["time_hour_1"] = pd.to_datetime(parts[0])
    df["time_hour_2"] = parts[1]
    df["flight"] = df["flight"].astype(str)
    df["route"] = df["origin"] + "-" + df["dest"]
    df = df.join(pd.get_dummies(df["origin"], prefix="from"))
    return df.drop(columns=["year", "month", "day", "time_hour_2"])


def _indicators_as_numbers(frame):
    return frame.astype({c: "int64" for c in frame.columns if c.startswith("from_")})


# -- penguins by species and island: rows without a sex dropped, the mass
# as a whole number, a ratio, heavy birds counted.
def species_steps(right):
    return [
        fill("delete", ["sex"]),
        change_type("body_mass_g", "Integer"),
        formula("ROUND(col[bill_length_mm] / col[bill_depth_mm], 3)", "bill_ratio"),
        formula("col[body_mass_g] > 4000", "heavy"),
        group(["species", "island"], {"body_mass_g": ["mean"], "heavy": ["sum"], "flipper_length_mm": ["max"],
                                      "bill_ratio": ["median"]}),
        sort(["species", "island"]),
    ]


def species_plain(df):
    df = df.dropna(subset=["sex"]).copy()
    df["body_mass_g"] = df["body_mass_g"].astype("int64")
    df["bill_ratio"] = (df["bill_length_mm"] / df["bill_depth_mm"]).round(3)
    df["heavy"] = df["body_mass_g"] > 4000
    out = df.groupby(["species", "island"]).agg(
        body_mass_g_mean=("body_mass_g", "mean"), heavy_sum=("heavy", "sum"),
        flipper_length_mm_max=("flipper_length_mm", "max"), bill_ratio_median=("bill_ratio", "median"))
    return out.reset_index().sort_values(["species", "island"], ignore_index=True)


# -- penguins cleaned: averages and a word for the missing cells, an island
# renamed, a size word made by a formula and filtered on, the year a text.
def cleaned_steps(right):
    return [
        fill("average", ["bill_length_mm", "bill_depth_mm"]),
        fill("custom", ["sex"], "unknown"),
        mk("UPDATE_VALUES", COLUMN_NAME="island", OLD_VALUE="Torgersen", NEW_VALUE="Torgersen Island"),
        formula('IF(col[body_mass_g] > 4000, "large", "small")', "size"),
        mk("RUN_FILTER", FILTER_EXPRESSION="col[size].startswith('l') and col[island] != 'Dream'"),
        change_type("year", "Text"),
    ]


def cleaned_plain(df):
    for c in ("bill_length_mm", "bill_depth_mm"):
        df[c] = df[c].fillna(df[c].mean())
    df["sex"] = df["sex"].fillna("unknown")
    df["island"] = df["island"].replace("Torgersen", "Torgersen Island")
    df["size"] = np.where(df["body_mass_g"] > 4000, "large", "small")
    df = df[df["size"].str.startswith("l") & (df["island"] != "Dream")].copy()
    df["year"] = df["year"].astype(str)
    return df


ZONED = "CHANGE_COLUMN_TYPE to 'Date Time' of column 'time_hour' on the Spark engine: the dates have a time zone"

SHEETS = [
    Sheet("late-by-carrier", FLIGHTS, late_steps, late_plain, order=["carrier", "origin"], spark_refuses=ZONED),
    Sheet("airline-names", FLIGHTS, named_steps, named_plain, order=["mph"], spark_refuses=ZONED),
    Sheet("routes", FLIGHTS, route_steps, route_plain, spark=_indicators_as_numbers),
    Sheet("penguin-species", PENGUINS, species_steps, species_plain, order=["species", "island"]),
    Sheet("penguins-cleaned", PENGUINS, cleaned_steps, cleaned_plain),
]

ENGINES = ["pandas", "dask-threads", "dask-files-threads", "dask-files-cluster",
           pytest.param("spark", marks=pytest.mark.slow), pytest.param("spark-reader", marks=pytest.mark.slow)]


def _pending(test_id):
    import fnmatch

    reasons = [r for p, r in PENDING.items() if fnmatch.fnmatchcase(test_id, p)]
    return [pytest.mark.xfail(strict=False, reason=reasons[0])] if reasons else []


def _params(engines):
    out = []
    for sheet in SHEETS:
        for e in engines:
            name, marks = (e.values[0], list(e.marks)) if hasattr(e, "values") else (e, [])
            test_id = f"{sheet}-{name}"
            out.append(pytest.param(sheet, name, id=test_id, marks=marks + _pending(test_id)))
    return out


def read(path):
    return pd.read_csv(path)


def _in_parts(path):
    import dask.dataframe as dd
    from dask.dataframe.utils import pyarrow_strings_enabled

    # The types pandas reads (Dask's guess from the first block may miss a
    # column's later missing cells); texts as the Arrow texts Dask declares
    # them (its reads would keep objects in the partitions).
    texts = "string[pyarrow]" if pyarrow_strings_enabled() else object
    types = {c: (texts if t == object else t) for c, t in read(path).dtypes.items()}
    return dd.read_csv(path, blocksize=os.path.getsize(path) // PARTS + 1, dtype=types)


def _by_spark_reader(spark, path):
    names = {"int64": "long", "float64": "double", "object": "string"}
    source = read(path)

    def spark_type(c):
        t = str(source[c].dtype)
        # Whole numbers with missing cells, as Spark's inference reads them.
        if t == "float64" and (source[c].dropna() % 1 == 0).all():
            return "int"
        return names[t]

    schema = ", ".join(f"`{c}` {spark_type(c)}" for c in source.columns)
    return spark.read.csv(path, header=True, schema=schema, nullValue="NA").pandas_api()


def _declared(frame):
    return {c: str(t) for c, t in frame.dtypes.items()}


def replay_on(engine, sheet, request, session=None):
    """The computed pandas frame of the worksheet's steps on the engine, its
    declared types checked against it; Spark's on `session` where given (a
    cluster's, a Connect server's), else on the run's local one."""
    wc = WrangleC()
    right = pd.read_csv(AIRLINES)
    if engine == "pandas":
        frame = read(sheet.path)
        for step in sheet.steps(right):
            frame = wc.run_step(frame, step)
        return frame
    if engine.startswith("spark"):
        if session is None:
            session = request.getfixturevalue("spark")  # skips where pyspark is not installed
        import pyspark.pandas as ps

        frame = ps.from_pandas(read(sheet.path)) if engine == "spark" else _by_spark_reader(session, sheet.path)
        # A mismatch the input already shows (a Spark integer column with
        # nulls computes as floats) is pandas-on-Spark's own.
        before = {(c, t, u) for (c, t), u in zip(_declared(frame).items(), _declared(frame.to_pandas()).values())}
        for step in sheet.steps(ps.from_pandas(right)):
            frame = wc.run_step(frame, step)
        got = frame.to_pandas()
        bad = {c: (t, u) for (c, t), u in zip(_declared(frame).items(), _declared(got).values())
               if t != u and (c, t, u) not in before}
        assert list(frame.columns) == list(got.columns) and not bad, f"declared vs computed: {bad}"
        return got
    import dask.dataframe as dd

    frame = _in_parts(sheet.path) if "-files-" in engine else dd.from_pandas(read(sheet.path), npartitions=PARTS)
    client = request.getfixturevalue("dask_client") if engine.endswith("-cluster") else None
    with dask.config.set(scheduler=client or "threads"):
        for step in sheet.steps(right):
            frame = wc.run_step(frame, step)
        got = client.compute(frame).result() if client else frame.compute()
    assert _declared(got) == _declared(frame), "declared vs computed types"
    return got


def compare(got, want, sheet):
    assert_same(got, want, Case(sheet.name, [], order=sheet.order))


@pytest.mark.parametrize("sheet,engine", _params(ENGINES))
def test_worksheet_gives_what_plain_pandas_gives(sheet, engine, request):
    check_worksheet(sheet, engine, request)


def check_worksheet(sheet, engine, request, session=None):
    if engine.startswith("spark") and sheet.spark_refuses:
        with pytest.raises(ValueError, match=sheet.spark_refuses):
            replay_on(engine, sheet, request, session)
        return
    want = sheet.plain(read(sheet.path))
    got = replay_on(engine, sheet, request, session)
    if engine.startswith("spark") and sheet.spark:
        want = sheet.spark(want)
    compare(got, want, sheet)


@pytest.mark.parametrize("sheet", [pytest.param(s, id=f"{s}-file", marks=_pending(f"{s}-file")) for s in SHEETS])
def test_worksheet_file_replays(sheet, tmp_path):
    """Recorded through the worksheet manager, saved, opened by another
    manager and replayed there from the data as loaded."""
    mgr = WorksheetManager()
    assert mgr.load(DiskFileConnConf(file_path=sheet.path)).success
    for step in sheet.steps(pd.read_csv(AIRLINES)):
        r = mgr.run_step(step)
        assert r.success, r.msgs
    path = tmp_path / f"{sheet}.mvl"
    assert mgr.save_wbk(DiskFileConnConf(file_path=str(path))).success
    other = WorksheetManager()
    r = other.load_wbk(DiskFileConnConf(file_path=str(path)))
    assert r.success, r.msgs
    steps = other.wbk.step_list
    assert [s.step_type for s in steps] == [s.step_type for s in mgr.wbk.step_list]
    # The file keeps no frame held in memory: the load says which join needs
    # its frame again, and the user gives it back.
    joins = [s for s in steps if s.step_type == StepType.JOIN]
    assert ("joins a data frame held in memory" in (r.msg or "")) == bool(joins)
    for s in joins:
        s.step_params[StepParam.CONN_CONF] = InMemoryConnConf(df=pd.read_csv(AIRLINES))
    replayed = [s for s in steps if not StepType.is_load_step(s.step_type)]
    results = other.run_step_list(replayed, reset_steps=True)
    assert [(r.status, r.msg) for r in results if not r.success] == []
    want = sheet.plain(read(sheet.path))
    compare(other.wbk.df, want, sheet)
    compare(mgr.wbk.df, want, sheet)
