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


# Steps naming columns labelled True and False, which pandas and
# pandas-on-Spark read as a mask where a list holds them.
TRUTH_LABEL_CASES = [
    ("fill listed", "HANDLE_MISSING",
     {"HANDLE_MISSING_TECHNIQUE": "custom", "COLUMN_LIST": [True, "b"], "HANDLE_MISSING_CUSTOM_VALUE": 0.0}),
    ("fill by mapping", "HANDLE_MISSING",
     {"HANDLE_MISSING_TECHNIQUE": "custom", "HANDLE_MISSING_CUSTOM_VALUE": {True: 9.0, False: "q"}}),
    ("fill listed by mapping", "HANDLE_MISSING",
     {"HANDLE_MISSING_TECHNIQUE": "custom", "COLUMN_LIST": [False, "b"],
      "HANDLE_MISSING_CUSTOM_VALUE": {False: "q", "b": 1.0}}),
    ("group by both", "GROUP_BY", {"COLUMN_LIST": [True, False], "GROUP_BY_AGG_DICT": {"b": ["sum"]}}),
    ("group by False", "GROUP_BY", {"COLUMN_LIST": [False], "GROUP_BY_AGG_DICT": {True: ["max", "count"]}}),
    ("group by a text and True", "GROUP_BY", {"COLUMN_LIST": ["b", True], "GROUP_BY_AGG_DICT": {False: ["max"]}}),
]
_TRUTH_TEXTS = {True: "T", False: "F"}


def truth_labelled():
    return pd.DataFrame({True: [None, 1.0, 3.0, 1.0], False: ["a", None, "c", "a"], "b": [None, 2.0, 5.0, 4.0]})


def truth_label_reference(kind, params):
    """The step's result on the same frame with the truths' columns under
    texts, labelled back: what the step must give under the truths."""
    def text(v):
        return _TRUTH_TEXTS[v] if isinstance(v, bool) else v

    def texts(v):
        if isinstance(v, list):
            return [text(x) for x in v]
        return {text(k): x for k, x in v.items()} if isinstance(v, dict) else v

    step = mk(kind, **{k: texts(v) for k, v in params.items()})
    got = wrangle.WrangleC().run_step(truth_labelled().rename(columns=_TRUTH_TEXTS), step)
    back = {"T": True, "F": False}
    return got.set_axis([back.get(c, c) if c in back else
                         (str(back[c[0]]) + c[1:] if c[:2] in ("T_", "F_") else c) for c in got.columns], axis=1)
