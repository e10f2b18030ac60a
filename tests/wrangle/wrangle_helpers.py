"""Shared helpers of the step executor tests."""
import pandas as pd
import pytest

from moravelcore import wrangle
from moravelcore.steps import Step, StepParam, StepType


def mk(kind, **params):
    """A validated step: mk("SORT", COLUMN_LIST=["a"])."""
    return Step(StepType[kind], {StepParam[k]: v for k, v in params.items()})


def raw(kind, params):
    """A step that skips the per-kind check (for parameters the check would refuse)."""
    s = Step()
    s.step_type = kind
    s.step_params = params
    return s


@pytest.fixture
def wc():
    return wrangle.WrangleC()


@pytest.fixture
def people():
    return pd.DataFrame(
        {
            "city": ["Oslo", "Rome", None, "Oslo", "Rome"],
            "age": [31, 25, 47, 19, 25],
            "name": ["Ann", "Bob", None, "Al", "Cy"],
            "score": [1.5, None, 3.0, 4.5, None],
        }
    )
