"""Every step kind on Dask (threads; a cluster of worker processes, both
compute forms; frames made in memory and read from files in parts) and on
pandas-on-Spark gives what pandas gives, or the clear error the case names
when the step runs. One table: cases by engines; and one of pairs of steps."""
import pytest

from tests.wrangle.engine_parity import ENGINES, check_case
from tests.wrangle.parity_cases_pairs import pair_params
from tests.wrangle.parity_cases_steps import CASES as STEP_CASES
from tests.wrangle.parity_cases_types import CASES as TYPE_CASES

CASES = STEP_CASES + TYPE_CASES


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("case", CASES, ids=str)
def test_engine_gives_what_pandas_gives(case, engine, request):
    check_case(case, engine, request)


@pytest.mark.parametrize("case,engine", pair_params())
def test_pair_of_steps_gives_what_pandas_gives(case, engine, request):
    check_case(case, engine, request)
