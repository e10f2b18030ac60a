"""docs/steps.md and docs/functions.md are what the code gives, and the values
the reference says a step accepts are the ones the steps take."""
import os
import re

import pandas as pd
import pytest

from tests.support import reference


@pytest.mark.parametrize("path, make", [(reference.STEPS_MD, reference.steps_md),
                                        (reference.FUNCTIONS_MD, reference.functions_md),
                                        (reference.FILTERS_MD, reference.filters_md)],
                         ids=["steps.md", "functions.md", "filters.md"])
def test_reference_is_what_the_code_gives(path, make):
    import numpy as np

    with open(path, encoding="utf-8") as f:
        written = f.read()
    made_here = make()
    # The examples' results are written as the pinned set gives them (another
    # pandas names its dtypes otherwise).
    for name, version in (("pandas", pd.__version__), ("NumPy", np.__version__)):
        made = re.search(rf"with {name} (\S+?)[ ,:]", written)
        if made and made.group(1) != version:
            pytest.skip(f"{os.path.basename(path)} was made with {name} {made.group(1)}; this is {version}")
    assert written == made_here, f"{path} differs from the code: regenerate it with `{reference.REGENERATE}`"


def test_every_kind_and_function_is_in_the_reference():
    from moravelcore.steps import StepType
    from moravelcore.wrangle2 import WrangleC2

    steps, functions = reference.steps_md(), reference.functions_md()
    assert all(f"\n## {kind.value}\n" in steps for kind in StepType)
    assert [m for m in re.findall(r"^### (\S+)$", functions, re.M)] == [e[1] for e in WrangleC2.arr_fn]


def test_every_function_has_an_example_and_every_note_a_function():
    from moravelcore.wrangle2 import WrangleC2
    from tests.support import reference_functions as rf

    names = [e[1] for e in WrangleC2.arr_fn]
    assert sorted(rf.EXAMPLES) == sorted(names)
    assert all(rf.EXAMPLES[n] for n in names)
    assert set(rf.NOTES) <= set(names)
    # an example names the function it shows (TODAY's and NOW's relations name both)
    assert all(any(f.startswith(n + "(") for f in rf.EXAMPLES[n]) for n in names)


def accepted(key):
    from moravelcore.steps import StepParam

    _, _, params = reference.doc_blocks(StepParam.__doc__)
    return [v for v in re.findall(r'"([^"]*)"', params[key]["Accepts"]) if v]


@pytest.fixture
def frame():
    df = pd.read_csv(os.path.join(reference.ROOT, "examples", "data", "customers.csv")).head(30)
    df.loc[[3, 7], "age"] = None
    return df


def run(df, kind, **params):
    from moravelcore.steps import Step, StepParam
    from moravelcore.wrangle import WrangleC

    return WrangleC().run_step(df, Step(kind, {StepParam.from_value(k): v for k, v in params.items()}))


def test_the_accepted_values_are_what_the_steps_take(frame):
    from moravelcore.req_base import InMemoryConnConf

    for type_name in accepted("COLUMN_TYPE"):
        run(frame.copy(), "CHANGE_COLUMN_TYPE", COLUMN_NAME="customer_id", COLUMN_TYPE=type_name)
    for type_name in accepted("FORMULA_RETURN_TYPE"):
        run(frame.copy(), "RUN_FORMULA", NEW_COLUMN_NAME="x", FORMULA_EXPRESSION="col[customer_id]",
            FORMULA_RETURN_TYPE=type_name)
    for technique in accepted("HANDLE_MISSING_TECHNIQUE"):
        out = run(frame.copy(), "HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE=technique, COLUMN_LIST=["age"])
        # the cells made missing are filled, or their rows gone
        assert not out["age"].loc[out.index.intersection([3, 7])].isna().any()
    right = pd.DataFrame({"customer_id": [1, 2, 99], "orders": [3, 1, 7]})
    for technique in accepted("JOIN_TECHNIQUE"):
        for written in (technique, technique.upper()):
            run(frame.copy(), "JOIN", CONN_CONF=InMemoryConnConf(df=right), LEFT_KEY_COLUMN_NAME="customer_id",
                RIGHT_KEY_COLUMN_NAME="customer_id", JOIN_TECHNIQUE=written, JOIN_SUFFIX_FOR_OVERLAP="_r",
                JOIN_SUMMARY_COLUMN=False)
    names = accepted("GROUP_BY_AGG_DICT")
    out = run(frame.copy(), "GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT={"spend": names})
    assert [f"spend_{n}" for n in names] == [c for c in out.columns if c.startswith("spend_")]


def test_values_outside_the_accepted_ones_are_refused(frame):
    with pytest.raises(AttributeError, match="Unknown data type Money"):
        run(frame.copy(), "CHANGE_COLUMN_TYPE", COLUMN_NAME="age", COLUMN_TYPE="Money")
    with pytest.raises(AttributeError, match="Unknown technique sometimes"):
        run(frame.copy(), "HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="sometimes", COLUMN_LIST=["age"])
    with pytest.raises(ValueError, match="^GROUP_BY_AGG_DICT asks for the aggregation 'plot' of the column 'spend'; "
                                         "the aggregations are sum, "):
        run(frame.copy(), "GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT={"spend": ["sum", "plot"]})


def test_the_filter_reference_is_the_language_the_check_takes(frame):
    """Every word the reference lists is let through (its example runs), and
    operators it does not list are refused, naming themselves."""
    _, parts, _ = reference.filter_language()
    written = {w for _, words in parts for w, _, _ in words}
    assert {"==", "!=", "<", "<=", ">", ">=", "in", "not in", "and", "or", "not", "+", "-", "*", "/",
            "== BLANK", "!= BLANK", ".startswith('x')", ".endswith('x')", ".contains('x')"} <= written
    for _, words in parts:
        for _, _, example in words:
            reference.filter_rows(frame.copy(), example)
    for refused, named in [("col[age] >> 1 > 0", "RShift"), ("col[age] is None", "Is"),
                           ("col[name].upper() == 'A'", "upper"), ("col[age] @ 2", "MatMult")]:
        with pytest.raises(ValueError, match=named):
            reference.filter_rows(frame.copy(), refused)
