"""Value encoding of messages: to_plain."""
import datetime as dt
import enum

import numpy as np
import pandas as pd
import pytest

from moravelcore.req_base import DiskFileConnConf, PandasEngConf, to_plain
from moravelcore.steps import Step, StepParam, StepType
from tests.support.raising import MESSAGE, PASSING, raiser


class Color(enum.Enum):
    RED = 1


TZ = dt.timezone(dt.timedelta(hours=-5))


@pytest.mark.parametrize("value,expected", [
    (StepType.SAVE, "SAVE"), (Color.RED, 1),
    (None, None), (True, True), (3, 3), (2.5, 2.5), ("é", "é"),
    (np.int64(7), 7), (np.float32(0.5), 0.5), (np.bool_(True), True),
    (dt.datetime(2024, 5, 1, 12, 30, tzinfo=TZ), "2024-05-01T12:30:00-05:00"),
    (dt.datetime(2024, 5, 1, 12, 30), "2024-05-01T12:30:00"), (dt.date(2024, 5, 1), "2024-05-01"),
    ((1, [2, (3,)]), [1, [2, [3]]]),
    ({StepParam.CONN_CONF: 1, 2: "b", None: 0}, {"CONN_CONF": 1, "2": "b", "None": 0}),
    (PandasEngConf(), {"engine": "PANDAS"}),
    (pd.DataFrame({"a": [1]}), None),
])
def test_table(value, expected):
    got = to_plain(value)
    assert got == expected and type(got) is type(expected)


def test_step_dictionary_with_nested_settings():
    s = Step(StepType.SAVE, {StepParam.CONN_CONF: DiskFileConnConf(file_path="/o.csv")})
    assert to_plain([vars(s)]) == [{"step_type": "SAVE", "step_params": {"CONN_CONF": {
        "conn_type": "DISK_FILE", "file_path": "/o.csv", "sampling_method": None, "sample_size": None}},
        "run_on_node": None}]
    # A Step itself goes by its public attributes.
    assert to_plain(s)["step_type"] == "SAVE"


@pytest.mark.parametrize("bad", [b"x", {1, 2}, object(), 1j])
def test_refused(bad):
    with pytest.raises(TypeError, match="is not JSON serializable"):
        to_plain(bad)


def test_deep_nesting_fails_cleanly():
    v = []
    for _ in range(100000):
        v = [v]
    with pytest.raises(RecursionError):
        to_plain(v)


@pytest.mark.parametrize("exc", [*PASSING, ValueError], ids=lambda e: e.__name__)
def test_failing_attribute_lookup_reaches_the_caller(exc):
    """Only AttributeError means a value has no to_dict: any other error of
    the lookup is the caller's, an interrupt or an exit above all."""
    value = type("Lookup", (), {"__getattr__": raiser(exc)})()
    with pytest.raises(exc, match=MESSAGE):
        to_plain(value)
