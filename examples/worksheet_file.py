"""Saves a worksheet to a worksheet file (".mvl"), opens it again and replays
its recorded steps on the data stored with it.

A `WorksheetManager` loads the bundled CSV and runs the recorded steps on it
(each step becomes part of the worksheet and of its activity log); the
worksheet is saved with its original and present data, opened by a second
manager, reset to the original data and the steps replayed. The replayed
table equals the one that was saved.

`make demo` runs it after examples/run_steps.py; on its own:
`python examples/worksheet_file.py` with the package installed (`.venv/bin/python
examples/worksheet_file.py` in the development set-up).
"""
import importlib.util
import io
import os
import sys
import tempfile
import time

import pandas as pd

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The package as installed; without one (the development set-up: the modules
# built in place in this checkout), the checkout's. Never the checkout first:
# beside an installed package its sources, which hold no built modules, would
# hide it.
if importlib.util.find_spec("moravelcore") is None:
    sys.path.append(ROOT)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from moravelcore.req_base import DiskFileConnConf  # noqa: E402
from moravelcore.steps import Step, StepType  # noqa: E402
from moravelcore.wbkm import WorksheetManager  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402

DATA = os.path.join(ROOT, "examples", "data", "customers.csv")


def save_open_replay(recorded, folder=None):
    """Run `recorded` (step dictionaries) on the bundled data, save, reopen, replay."""
    folder = folder or tempfile.mkdtemp(prefix="mvl-demo-")
    path = os.path.join(folder, "customers.mvl")
    dpc = WrangleC()

    first = WorksheetManager()
    r = first.load(DiskFileConnConf(file_path=DATA))
    print(r.msg)
    steps = [Step.create_from_dict(d) for d in recorded]
    failed = [x.msgs or "" for x in first.run_step_list(steps, dpc) if not x.success]
    if failed:
        raise SystemExit("A recorded step failed:\n" + "\n".join(failed))
    first.add_comment("Checked by the demo")
    t0 = time.perf_counter()
    r = first.save_wbk(DiskFileConnConf(file_path=path))
    if not r.success:
        raise SystemExit(r.msgs)
    print(f"{r.msg}: {os.path.relpath(path, folder)} in {folder}, {os.path.getsize(path)} bytes, "
          f"{(time.perf_counter() - t0) * 1000:.1f} ms")

    second = WorksheetManager()
    r = second.load(DiskFileConnConf(file_path=path))
    if not r.success:
        raise SystemExit(r.msgs)
    w = second.wbk
    print(f"{r.msg}: {len(w.step_list)} steps, {len(w.activity_log_list)} activity entries, "
          f"{len(w.original_df)} original rows, {len(w.df)} present rows")
    to_replay = [s for s in w.step_list if not StepType.is_load_step(s.step_type)]
    results = second.run_step_list(to_replay, dpc, reset_steps=True)
    for x in results:
        print(f"  replayed: {x.msg}")
    if not all(x.success for x in results):
        raise SystemExit("A replayed step failed")
    # Types come back from the CSV text: compare the replay with the saved table as text.
    # a worksheet holds a frame of any engine; loaded from a local file it is pandas'
    saved_df, replayed_df = first.wbk.df, second.wbk.df
    assert isinstance(saved_df, pd.DataFrame) and isinstance(replayed_df, pd.DataFrame)
    saved = pd.read_csv(io.StringIO(saved_df.to_csv(index=False)))
    replayed = pd.read_csv(io.StringIO(replayed_df.to_csv(index=False)))
    same = saved.equals(replayed)
    print(f"Replayed table {'equals' if same else 'DIFFERS FROM'} the saved one "
          f"({len(replayed)} rows x {len(replayed.columns)} columns)")
    if not same:
        raise SystemExit(1)
    return second


def main():
    from run_steps import RECORDED_STEPS, with_formulas
    with tempfile.TemporaryDirectory(prefix="mvl-demo-") as folder:
        save_open_replay(with_formulas(RECORDED_STEPS), folder)


if __name__ == "__main__":
    main()
