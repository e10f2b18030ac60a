"""Every step kind on Dask (threads; a cluster of worker processes, both
compute forms; frames made in memory and read from files in parts or from
Parquet files) and on pandas-on-Spark (from pandas, and from a CSV) gives
what pandas gives, or the clear error the case names when the step runs. One table: cases by engines; and one of pairs of steps."""
import fnmatch

import pytest

from tests.support.limits import engine_limit
from tests.wrangle.engine_parity import check_case, matrix_params
from tests.wrangle.parity_cases_pairs import pair_params
from tests.wrangle.parity_cases_steps import CASES as STEP_CASES
from tests.wrangle.parity_cases_types import CASES as TYPE_CASES

CASES = STEP_CASES + TYPE_CASES

# Each case may start the session's cluster or Spark; one that gets stuck
# fails by name after the engines' limit, and its worker goes on.
pytestmark = engine_limit

# Cases that fail until a fix elsewhere lands: case id (an fnmatch pattern)
# -> why. The coordinator deletes an entry once its fix is merged.
PENDING = {
    "*type-date-time*-spark*": "items 1 and 7 of issue 66: Spark's \"Date Time\" declares datetime64 without a "
                               "unit (computed datetime64[ns]); no formula or filter runs after it",
    "*type-zoned*-spark*": "item 2 of issue 66: Spark's \"Date Time\" of ISO texts with a zone (Type "
                           "datetime64[ns, UTC] was not understood); item 1 for the formulas and filters after it",
    "*type-zoned*-dask-*": "item 2 of issue 66: Dask declares \"Date Time\" of ISO texts with a zone as "
                           "datetime64[ns] ([us] on pandas 3) while its partitions compute datetime64[ns, UTC]",
    # The sort is read at the step where a distributed Client is in the
    # process (CPython 3.11): Dask 2024.8 warns as it lowers the text sort's
    # mask, Dask 2026.11 cannot align it.
    "group-by-nunique-then-sort-text-dask-*": "item 5 of issue 66: Dask SORT by a text after a GROUP_BY with "
                                              "nunique over two keys",
    "formula-text-then-filter-text-spark*": "item 3 of issue 66: Spark filter with .startswith( / .contains( on a "
                                            "column made by a text formula",
    "formula-truth-then-group-by-truths-spark*": "item 4 of issue 66: Spark GROUP_BY sum of a Boolean column made "
                                                 "by a comparison",
    # Declared types of formula results on Spark (issue 68).
    "formula-today-column-wide-spark": "issue 68 / item 1 of issue 66: Spark's TODAY() column declares datetime64 "
                                       "without a unit (computed datetime64[ns])",
    "formula-column-wise-typed-spark": "issue 68: Spark's LEN of a text with missing cells under \"Integer\" "
                                       "declares int64, computes float64",
    "formula-*text-tests-with-missing-spark*": "issue 68: Spark's STARTSWITH of a missing text declares bool, "
                                               "computes object (NaN)",
    # A row-by-row text formula on Spark: transform_batch's `str` return
    # hint declares numpy's '<U0', the batches compute objects.
    **{p: "issue 68: Spark's row-by-row text formula declares '<U0', computes object"
       for p in ("*formula-rows*-spark*", "*-then-formulas-spark*", "formula-rows-then-delete-columns-spark*")},
}


def pending(params):
    """The params, those PENDING names marked as expected to fail (not strictly)."""
    out = []
    for p in params:
        reasons = [r for pattern, r in PENDING.items() if fnmatch.fnmatchcase(p.id, pattern)]
        if reasons:
            p = pytest.param(*p.values, id=p.id, marks=[*p.marks, pytest.mark.xfail(strict=False, reason=reasons[0])])
        out.append(p)
    return out


@pytest.mark.parametrize("case,engine", pending(matrix_params(CASES)))
def test_engine_gives_what_pandas_gives(case, engine, request):
    check_case(case, engine, request)


@pytest.mark.parametrize("case,engine", pending(pair_params()))
def test_pair_of_steps_gives_what_pandas_gives(case, engine, request):
    check_case(case, engine, request)
