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
# Type changes whose texts become True or cells missing, on purpose: see engine_parity.replay.
pytestmark = [engine_limit, pytest.mark.filterwarnings("ignore::moravelcore.wrangle.StepChangeWarning")]

# Cases that fail until a fix elsewhere lands: case id (an fnmatch pattern)
# -> why. The coordinator deletes an entry once its fix is merged.
PENDING = {
    # The type decision's made-up rows of a text column hold no number text,
    # so the widening of INT2's integers by a missing text is never seen.
    "formula-numbers-of-texts-spark": "Spark: INT2 of number texts with missing cells declares int64, computes "
                                      "float64",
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
