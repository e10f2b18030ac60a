"""Every step kind on Dask (threads; a cluster of worker processes, both
compute forms; frames made in memory and read from files in parts or from
Parquet files) and on pandas-on-Spark (from pandas, and from a CSV) gives
what pandas gives, or the clear error the case names when the step runs. One table: cases by engines; and one of pairs of steps."""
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


@pytest.mark.parametrize("case,engine", matrix_params(CASES))
def test_engine_gives_what_pandas_gives(case, engine, request):
    check_case(case, engine, request)


@pytest.mark.parametrize("case,engine", pair_params())
def test_pair_of_steps_gives_what_pandas_gives(case, engine, request):
    check_case(case, engine, request)
