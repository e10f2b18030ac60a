"""Replays a list of recorded steps on the bundled customer data.

Each step is a step dictionary, the form in which a worksheet records its
steps; `WrangleC.run_step` applies one at a time. The script prints every
step's description with the time it took, then the resulting table.

Then the same steps go through a worksheet: saved to a worksheet file, opened
again and replayed (examples/worksheet_file.py).

Run it with `make demo`, or `python examples/run_steps.py` with the package installed
(`.venv/bin/python examples/run_steps.py` in the development set-up).
"""
import importlib.util
import os
import sys
import time

import pandas as pd

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The package as installed; without one (the development set-up: the modules
# built in place in this checkout), the checkout's. Never the checkout first:
# beside an installed package its sources, which hold no built modules, would
# hide it.
if importlib.util.find_spec("moravelcore") is None:
    sys.path.append(ROOT)

from moravelcore.steps import Step  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from formula_steps import formula_steps  # noqa: E402

DATA = os.path.join(ROOT, "examples", "data", "customers.csv")

RECORDED_STEPS = [
    {"step_type": "RUN_FILTER",
     "step_params": {"FILTER_EXPRESSION": "col[city] != BLANK and col[spend] > 100"}, "run_on_node": False},
    {"step_type": "CHANGE_COLUMN_TYPE",
     "step_params": {"COLUMN_NAME": "signup_date", "COLUMN_TYPE": "Date Time"}, "run_on_node": False},
    {"step_type": "HANDLE_MISSING",
     "step_params": {"HANDLE_MISSING_TECHNIQUE": "average", "COLUMN_LIST": ["age"]}, "run_on_node": False},
    {"step_type": "SPLIT_COLUMN",
     "step_params": {"COLUMN_NAME": "name", "SPLIT_USING": " "}, "run_on_node": False},
    {"step_type": "ONE_HOT",
     "step_params": {"COLUMN_NAME": "segment", "COLUMN_PREFIX": "is"}, "run_on_node": False},
    {"step_type": "SORT",
     "step_params": {"COLUMN_LIST": ["city", "spend"], "ASCENDING_LIST": [True, False]}, "run_on_node": False},
    {"step_type": "GROUP_BY",
     "step_params": {"COLUMN_LIST": ["city"],
                     "GROUP_BY_AGG_DICT": {"spend": ["count", "sum", "mean"], "age": ["mean"],
                                           "is_Enterprise": ["sum"], "spend_with_tax": ["sum"],
                                           "days_as_customer": ["mean"]}}, "run_on_node": False},
]


def with_formulas(recorded):
    """The recorded steps with the formula steps after the date conversion."""
    at = next(i for i, s in enumerate(recorded) if s["step_type"] == "CHANGE_COLUMN_TYPE") + 1
    return recorded[:at] + formula_steps() + recorded[at:]


def describe(step):
    try:
        return step.get_friendly_name()
    except AttributeError:  # descriptions are optional for the demo
        return str(step.step_type)


def main():
    df = pd.read_csv(DATA)
    print(f"Loaded {len(df)} rows x {len(df.columns)} columns from {os.path.relpath(DATA, ROOT)}\n")
    wrangler = WrangleC()
    total = 0.0
    for recorded in with_formulas(RECORDED_STEPS):
        step = Step.create_from_dict(recorded)
        t0 = time.perf_counter()
        df = wrangler.run_step(df, step)
        took = time.perf_counter() - t0
        total += took
        print(f"{took * 1000:8.2f} ms  {describe(step)}  -> {len(df)} rows x {len(df.columns)} columns")
    print(f"{total * 1000:8.2f} ms  in all\n")
    with pd.option_context("display.width", 120, "display.max_columns", 20, "display.precision", 2):
        print(df)
    print("\nThe worksheet file:")
    import worksheet_file
    worksheet_file.main()


if __name__ == "__main__":
    main()
