"""Interrupts, exits and memory errors raised by a value's __bool__ or
__hash__, by a property or by a patched callee reach the caller of the
worksheet model unchanged: the settings and step readers never take them for
a false flag, a missing attribute or an invalid step."""
import pandas as pd
import pytest

from moravelcore import steps, wbk
from tests.support.raising import MESSAGE, raiser

SP, ST = steps.StepParam, steps.StepType
W = wbk.Worksheet
ERRORS = [KeyboardInterrupt, SystemExit, MemoryError]


def flag(exc):
    return type("Flag", (), {"__bool__": raiser(exc)})()


def read_step_list(exc, mp):
    mp.setattr(steps.Step, "create_from_dict", staticmethod(raiser(exc)))
    W.create_from_dict({"step_list": [{"step_type": "SORT", "step_params": {}}]})


def secure_steps(exc, mp):
    secret_holder = type("Conf", (), {"copy_secure": property(raiser(exc))})()
    step = steps.Step(ST.SORT, {SP.COLUMN_LIST: ["a"]})
    step.step_params = {SP.COLUMN_LIST: [secret_holder]}
    w = W()
    w.step_list = [step]
    w.get_trimmed_wbk_for_json()


def activity_text(exc, mp):
    W().get_activity_text(use_markdown=flag(exc))


def keep_original(exc, mp):
    W(keep_original_df=flag(exc)).load_df(pd.DataFrame({"a": [1]}))


def encoded_code(exc, mp):
    step = steps.Step(ST.SORT, {SP.COLUMN_LIST: ["a"]})
    step.step_type = ST.RUN_CODE
    step.step_params = {SP.CODE_BLOCK: "def f(df):\n    return df\n", SP.CODE_BLOCK_IS_ENCODED: flag(exc)}
    w = W()
    w.step_list = [step]
    w.get_all_custom_code_to_review()


def busy_lock(exc, mp):
    w = W()
    w.busy_internal_lock = type("Lock", (), {"acquire": lambda self, timeout: flag(exc), "release": lambda self: None})()
    w.busy


def sample_size_app(exc, mp):
    wbk.SamplingSettings(total_rows=1000).change_with_sample_size_app(10, round_rows=flag(exc))


def sample_size_node(exc, mp):
    wbk.SamplingSettings(total_rows=1000).change_with_sample_size_node(10, round_rows=flag(exc))


def sample_sizes(exc, mp):
    wbk.SamplingSettings(total_rows=1000)._set_sample_size_app_and_node(10, round_rows=flag(exc))


SITES = [read_step_list, secure_steps, activity_text, keep_original, encoded_code, busy_lock, sample_size_app,
         sample_size_node, sample_sizes]


@pytest.mark.parametrize("exc", ERRORS, ids=lambda e: e.__name__)
@pytest.mark.parametrize("site", SITES, ids=lambda f: f.__name__)
def test_interrupts_reach_the_caller(site, exc, monkeypatch, moravel_records):
    with pytest.raises(exc, match=MESSAGE):
        site(exc, monkeypatch)
    assert not [r for r in moravel_records if "step_list" in r.getMessage()]


def test_an_unhashable_label_is_still_compared(moravel_records):
    w = W()
    w.load_df(pd.DataFrame({"a": [1]}))
    w.col_view_stat_list = [wbk.ColViewStat(["x", 1], 0, False, False)]
    w.update_col_view_stat_list_for_new_columns()
    assert [s.col_name for s in w.col_view_stat_list] == [["x", 1], "a"]
