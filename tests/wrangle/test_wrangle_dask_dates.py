""""Date Time" of texts on Dask, as pandas reads the whole column: one format
from the column's first date text, and the zone of its times (exports write
"2013-01-01T10:00:00Z") declared and computed alike, on every Dask form of
the engine table (threads, the session's cluster, a CSV in parts, Parquet).
A column of times in more than one zone is refused when the step runs."""
import dask
import dask.dataframe as dd
import pandas as pd
import pytest

from tests.support.limits import engine_limit
from tests.wrangle.engine_parity import ENGINES, Case, check_case, customers
from tests.wrangle.wrangle_helpers import mk

# The words among the dates are cells the change makes missing: pandas' reference run says so (the warning's
# own tests are in test_step_mistakes.py); these tests compare the values.
pytestmark = [engine_limit, pytest.mark.filterwarnings("ignore::moravelcore.wrangle.StepChangeWarning")]

TO_DATE = mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="seen", COLUMN_TYPE="Date Time")
HALF = 2000  # of the 4,000 customers: the halves lie in different partitions on every form


def stamped(text_of_row):
    """The customers with a column "seen" of time texts, text_of_row(i, day)
    for row i (None: missing); missing where the sign-up date is, and a word
    in some rows."""
    df = customers()
    days = df["signup_date"].tolist()
    seen = [None if pd.isna(t) else text_of_row(i, d) for i, (d, t) in enumerate(zip(days, df["signup"]))]
    df["seen"] = [("not a date" if i % 97 == 5 and v not in (None, "", "NaT") else v) for i, v in enumerate(seen)]
    return df


def at(zone):
    return lambda i, d: f"{d}T{i % 24:02d}:15:00{zone}"


def utc():
    return stamped(at("Z"))


def offset():
    return stamped(at("+05:30"))


def utc_then_naive():
    return stamped(lambda i, d: at("Z" if i < HALF else "")(i, d))


def naive_then_utc():
    return stamped(lambda i, d: at("" if i < HALF else "Z")(i, d))


def utc_after_a_missing_start():
    # No date text in the first partition of any form: missing cells, and
    # texts pandas passes over when it looks for the format.
    return stamped(lambda i, d: [None, "", "NaT"][i % 3] if i < 1500 else at("Z")(i, d))


def two_formats():
    # pandas reads the second half's cells with the first half's format.
    return stamped(lambda i, d: d if i < HALF else f"{d[8:]}/{d[5:7]}/{d[:4]}")


def word_first():
    # No format to read from the first text: pandas reads each cell on its own.
    df = utc()
    df.loc[0, "seen"] = "unknown"
    return df


def utc_and_offset():
    return stamped(lambda i, d: at("Z" if i < HALF else "+01:00")(i, d))


def warned(step):
    """The step on pandas, which says that it read each cell on its own (pandas' own "Could not infer format"
    warning is not passed on)."""
    from moravelcore.wrangle import StepChangeWarning

    def run(frame):
        with pytest.warns(StepChangeWarning, match="so each cell was read on its own") as caught:
            got = mk_run(frame, step)
        assert not any("Could not infer format" in str(w.message) for w in caught)
        return got
    return run


def mk_run(frame, step):
    from moravelcore.wrangle import WrangleC

    return WrangleC().run_step(frame, step)


SEVERAL = r'CHANGE_COLUMN_TYPE "Date Time" on the DASK engine: the column .seen. holds times in more than one zone'

CASES = [
    Case("utc", [TO_DATE], frame=utc, engines=("dask",)),
    Case("offset", [TO_DATE], frame=offset, engines=("dask",)),
    Case("utc-then-naive", [TO_DATE], frame=utc_then_naive, engines=("dask",)),
    Case("naive-then-utc", [TO_DATE], frame=naive_then_utc, engines=("dask",)),
    Case("utc-after-a-missing-start", [TO_DATE], frame=utc_after_a_missing_start, engines=("dask",)),
    Case("two-formats", [TO_DATE], frame=two_formats, engines=("dask",)),
    Case("word-first", [TO_DATE], frame=word_first, reference={"dask": [warned(TO_DATE)]}, engines=("dask",)),
    Case("utc-and-offset", [TO_DATE], frame=utc_and_offset, engines=("dask",),
         raises={"dask": (ValueError, SEVERAL + r" \(UTC, UTC\+01:00\)")}),
]

DASK_ENGINES = [e for e in ENGINES if isinstance(e, str) and e.startswith("dask-")]


@pytest.mark.parametrize("engine", DASK_ENGINES)
@pytest.mark.parametrize("case", CASES, ids=str)
def test_date_time_of_texts_gives_what_pandas_gives_the_whole_column(case, engine, request):
    check_case(case, engine, request)


def test_a_zoned_column_keeps_its_zone_through_later_steps():
    # A sort by the zoned times (Dask reads a zoned key's bounds through an
    # accessor pandas 3.1 deprecates) and a formula beside them: pandas'
    # order, and the zone declared as every partition computes it.
    steps = [TO_DATE, mk("SORT", COLUMN_LIST=["seen"], ASCENDING_LIST=[False]),
             mk("RUN_FORMULA", NEW_COLUMN_NAME="twice", FORMULA_EXPRESSION="col[spend] * 2")]
    source = offset()
    want = source.copy()
    for step in steps:
        want = mk_run(want, step)
    with dask.config.set(scheduler="synchronous"):
        frame = dd.from_pandas(source, npartitions=3)
        for step in steps:
            frame = mk_run(frame, step)
        parts = [p.compute() for p in frame.to_delayed()]
    assert list(frame.columns) == list(want.columns)
    assert {str(p.dtypes["seen"]) for p in parts} == {str(frame.dtypes["seen"])} == {str(want.dtypes["seen"])}
    got = pd.concat(parts)
    assert got["seen"].tolist() == want["seen"].tolist()


def test_zones_mixed_inside_one_partition_are_named_and_refused_when_the_step_runs():
    # Read without pandas' own reading of several zones at once, which
    # pandas 2 warns of (the suite makes that an error) and pandas 3 refuses.
    frame = dd.from_pandas(pd.DataFrame({"seen": ["2013-01-01T10:00:00Z", None, "2013-01-01T10:00:00+01:00",
                                                  "2013-01-02T10:00:00Z"]}), npartitions=1)
    with dask.config.set(scheduler="synchronous"), \
            pytest.raises(ValueError, match=SEVERAL + r" \(UTC, UTC\+01:00\)"):
        mk_run(frame, TO_DATE)


def test_cells_read_one_by_one_in_more_than_one_zone_are_refused_when_the_step_runs():
    # No format in the first text: pandas reads each cell on its own, and
    # the zones (or none) of each partition are those pandas gives it.
    source = word_first()
    source.loc[HALF:, "seen"] = source.loc[HALF:, "seen"].str.replace("Z", "", regex=False)
    with dask.config.set(scheduler="synchronous"), \
            pytest.raises(ValueError, match=SEVERAL + r" \(UTC, no zone\)"):
        mk_run(dd.from_pandas(source, npartitions=2), TO_DATE)
