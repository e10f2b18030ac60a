"""The formula functions probe a value's attributes (dtype) to tell a column
from a single value. An interrupt or exit raised by the probe reaches the
caller; a missing attribute still reads as "not a column"."""
import pandas as pd
import pytest

from moravelcore.wrangle2 import WrangleC2 as W


def probed(exc):
    """A value whose dtype attribute raises `exc`."""

    class Probed:
        @property
        def dtype(self):
            raise exc("raised by dtype")

    return Probed()


CALLS = {
    "CBRT": lambda v: W.mvl_cbrt(v),
    "ABS column": lambda v: W.mvl_abs_fast("pandas", 2, v),
    "AROUND column": lambda v: W.mvl_around_fast("pandas", 2, v),
    "SUM column": lambda v: W.mvl_sum_fast("pandas", 2, v, 1),
    "UPPER column": lambda v: W.mvl_upper_fast("pandas", 2, v),
    "YEAR column": lambda v: W.mvl_year_fast("pandas", 2, v),
    "get_column": lambda v: W.get_column(pd, 2, "datetime64[ns]", v),
}


@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit, MemoryError], ids=lambda e: e.__name__)
@pytest.mark.parametrize("name", list(CALLS))
def test_interrupts_in_the_probe_reach_the_caller(name, exc):
    with pytest.raises(BaseException) as e:
        CALLS[name](probed(exc))
    assert type(e.value) is exc and e.value.args == ("raised by dtype",)


# The probe reads as the host's hasattr: an AttributeError means a single
# value, whose refusal by the function is what the caller sees; any other
# error of the probe is the caller's to see.
@pytest.mark.parametrize(
    "name, refusal",
    [("CBRT", "'<' not supported"), ("ABS column", "bad operand type for abs()"), ("AROUND column", "loop of ufunc")],
)
def test_a_missing_attribute_reads_as_a_single_value_other_errors_propagate(name, refusal):
    with pytest.raises(TypeError, match=refusal.replace("(", r"\(").replace(")", r"\)")):
        CALLS[name](probed(AttributeError))
    with pytest.raises(ValueError, match="raised by dtype"):
        CALLS[name](probed(ValueError))
