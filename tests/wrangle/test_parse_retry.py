"""CPython 3.11's ast module shares its depth counter among threads: a parse that another thread's parse
interrupts fails with "AST constructor recursion depth mismatch" although its text is sound. Steps parse
again then; every other failure of a parse passes through."""
import ast

import pandas as pd
import pytest

from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC

MISMATCH = "AST constructor recursion depth mismatch (before=18, after=13)"

# Each step's text a little different each time (the same meaning): a step already seen may be parsed
# once only.
SPACES = iter(range(1, 10**6))
STEPS = {
    "filter": lambda: Step(StepType.RUN_FILTER,
                           {StepParam.FILTER_EXPRESSION: "col[a] > 1" + " " * next(SPACES) + "and col[b] != BLANK"}),
    "formula": lambda: Step(StepType.RUN_FORMULA, {
        StepParam.NEW_COLUMN_NAME: "c",
        StepParam.FORMULA_EXPRESSION: 'CONCAT(UPPER(col[b]),' + " " * next(SPACES) + '"-")'}),
}


@pytest.fixture
def failing_parses(monkeypatch):
    real = ast.parse
    plan = {"left": 0, "text": MISMATCH}

    def parse(*args, **kwargs):
        if plan["left"]:
            plan["left"] -= 1
            raise SystemError(plan["text"])
        return real(*args, **kwargs)

    monkeypatch.setattr(ast, "parse", parse)
    return plan


def frame():
    return pd.DataFrame({"a": [1, 2, 3], "b": ["x", None, "z"]})


@pytest.mark.parametrize("kind", list(STEPS))
def test_a_parse_broken_by_another_thread_is_parsed_again(failing_parses, kind):
    want = WrangleC().run_step(frame(), STEPS[kind]())
    failing_parses["left"] = 2
    try:
        got = WrangleC().run_step(frame(), STEPS[kind]())
    finally:
        left, failing_parses["left"] = failing_parses["left"], 0
    assert left == 0
    pd.testing.assert_frame_equal(got, want)


@pytest.mark.parametrize("kind", list(STEPS))
def test_other_failures_of_a_parse_pass_through(failing_parses, kind):
    failing_parses.update(left=1, text="a parser fault of another kind")
    try:
        with pytest.raises(Exception, match="a parser fault of another kind"):
            WrangleC().run_step(frame(), STEPS[kind]())
    finally:
        failing_parses["left"] = 0
