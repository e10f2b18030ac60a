"""Cases of the engine table: sampling, missing values, sort and group by,
split and encodings."""
from tests.wrangle.engine_parity import Case
from tests.wrangle.wrangle_helpers import mk

CASES = [
    Case("filter-and-numeric-sort", [
        mk("RUN_FILTER", FILTER_EXPRESSION="col[spend] > 100"),
        mk("SORT", COLUMN_LIST=["spend"], ASCENDING_LIST=[False]),
    ], order=["spend"]),
    Case("group-by-sum", [
        mk("GROUP_BY", COLUMN_LIST=["segment"], GROUP_BY_AGG_DICT={"spend": ["sum", "max"]}),
    ], order="any"),
]
