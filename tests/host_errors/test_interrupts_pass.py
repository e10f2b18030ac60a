"""KeyboardInterrupt, SystemExit and MemoryError raised inside a value's
__float__, __str__, __index__ or __eq__ reach the caller unchanged: from
every formula function family (row-wise and column-wise forms), from formula
steps, from the settings readers and writers, and from the step readers.
Every other error a site handles may still be converted; these never are."""
import datetime

import pandas as pd
import pytest

import moravelcore.base_conf as bc
from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC
from moravelcore.wrangle2 import WrangleC2 as W

ERRORS = [KeyboardInterrupt, SystemExit, MemoryError]
WHEN = datetime.datetime(2024, 1, 31, 10, 20, 30)
SORT = {"COLUMN_LIST": ["a"]}


def raising(dunder, exc):
    """A value whose one special method is `dunder`, raising `exc`."""

    def boom(self, *args):
        raise exc("raised in " + dunder)

    ns = {dunder: boom}
    if dunder == "__eq__":
        ns["__hash__"] = None  # as a class defining __eq__ alone is
    return type("Raises" + dunder.strip("_").title(), (), ns)()


def cells(v):
    """An object column whose cells carry the value."""
    return pd.Series([v, v], dtype=object)


def formula(df, text):
    step = Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: text})
    return WrangleC().run_step(df, step)


def stored_with_check(conf, check):
    return conf()._get("team_config", "refresh_interval", int, (check, "Must pass"))


# (where, the dunder that raises, call(value, conf factory))
ROWS = [
    # MATH
    ("SQRT", "__float__", lambda v, c: W.mvl_sqrt(v)),
    ("SQRT", "__index__", lambda v, c: W.mvl_sqrt(v)),
    ("FACT", "__index__", lambda v, c: W.mvl_fact(v)),
    ("N", "__float__", lambda v, c: W.mvl_n(v)),
    ("N", "__index__", lambda v, c: W.mvl_n(v)),
    ("BASE radix", "__eq__", lambda v, c: W.mvl_base(5, v)),
    ("BASE number", "__index__", lambda v, c: W.mvl_base(v, 2)),
    ("ROUND places", "__index__", lambda v, c: W.mvl_round(2.5, v)),
    ("REPLACE_EMPTY_NUM", "__eq__", lambda v, c: W.mvl_replace_empty_num(v, 0)),
    ("RANDBETWEEN", "__float__", lambda v, c: W.mvl_randbetween(v, 9)),
    ("ISNUMBER", "__str__", lambda v, c: W.mvl_isnumber(v)),
    ("ISNUMBER column", "__str__", lambda v, c: W.mvl_isnumber_fast("pandas", 2, cells(v))),
    ("SUM column", "__float__", lambda v, c: W.mvl_sum_fast("pandas", 2, cells(v), 1)),
    ("CEILING2 column", "__index__", lambda v, c: W.mvl_ceiling2_fast("pandas", 2, cells(v))),
    ("CREATE_INDICES rows", "__index__", lambda v, c: W.mvl_create_indices_fast("pandas", v)),
    # TEXT
    ("STR", "__str__", lambda v, c: W.mvl_str(v)),
    ("STR column", "__str__", lambda v, c: W.mvl_str_fast("pandas", 2, cells(v))),
    ("CONCAT", "__str__", lambda v, c: W.mvl_concat("a", v)),
    ("CONCAT column", "__str__", lambda v, c: W.mvl_concat_fast("pandas", 2, "a", cells(v))),
    ("TEXTJOIN", "__str__", lambda v, c: W.mvl_textjoin(",", True, "a", v)),
    ("TEXTJOIN2 column", "__str__", lambda v, c: W.mvl_textjoin2_fast("pandas", 2, cells(v), "b")),
    ("LEFT", "__index__", lambda v, c: W.mvl_left("abc", v)),
    ("LEFT rows", "__index__", lambda v, c: W.mvl_left_fast("pandas", v, "abc", 2)),
    ("REPT", "__index__", lambda v, c: W.mvl_rept("ab", v)),
    ("REPT", "__float__", lambda v, c: W.mvl_rept("ab", v)),
    ("SUBSTITUTE instance", "__eq__", lambda v, c: W.mvl_substitute("aXa", "a", "b", v)),
    ("SUBSTITUTE instance", "__index__", lambda v, c: W.mvl_substitute("aXa", "a", "b", v)),
    ("SLICE", "__index__", lambda v, c: W.mvl_slice("abcdef", v, 4, 1)),
    ("CHAR", "__index__", lambda v, c: W.mvl_char(v)),
    ("CHAR column", "__float__", lambda v, c: W.mvl_char_fast("pandas", 2, cells(v))),
    # LOGIC
    ("IS_EQUAL", "__eq__", lambda v, c: W.mvl_is_equal(v, "x")),
    ("IS_EQUAL column", "__eq__", lambda v, c: W.mvl_is_equal_fast("pandas", 2, cells(v), "x")),
    ("IS_UNEQUAL", "__eq__", lambda v, c: W.mvl_is_unequal(v, "x")),
    ("IS_NTH_ELEMENT column", "__eq__", lambda v, c: W.mvl_is_nth_element_fast("pandas", 2, pd.Series([2, 4]), v)),
    # DATETIME
    ("DATE", "__index__", lambda v, c: W.mvl_date(v, 1, 31)),
    ("DATE column", "__index__", lambda v, c: W.mvl_date_fast("pandas", 2, cells(v), 1, 31)),
    ("DATE rows", "__index__", lambda v, c: W.mvl_date_fast("pandas", v, 2024, 1, 31)),
    ("TIME", "__index__", lambda v, c: W.mvl_time(10, v, 0)),
    ("EDATE_M", "__index__", lambda v, c: W.mvl_edate_m(WHEN, v)),
    ("EDATE_M column", "__float__", lambda v, c: W.mvl_edate_m_fast("pandas", 2, pd.Series([WHEN, WHEN]), cells(v))),
    ("EDATE_Y", "__index__", lambda v, c: W.mvl_edate_y(WHEN, v)),
    # STATISTICS
    ("STDEV", "__float__", lambda v, c: W.mvl_stdev(v, 2, 3)),
    ("STDEV_S", "__index__", lambda v, c: W.mvl_stdev_s(v, 2, 3)),
    ("STDEVA", "__float__", lambda v, c: W.mvl_stdeva(v, 2, 3)),
    ("AVERAGEA", "__index__", lambda v, c: W.mvl_averagea(v, 2, 3)),
    ("MAXA", "__float__", lambda v, c: W.mvl_maxa(v, 2, 3)),
    ("VARPA", "__float__", lambda v, c: W.mvl_varpa(v, 2, 3)),
    ("PERCENTILE", "__float__", lambda v, c: W.mvl_percentile(v, 2, 3, 0.5)),
    ("RANK", "__index__", lambda v, c: W.mvl_rank(v, 2, 3)),
    ("PERMUT", "__index__", lambda v, c: W.mvl_permut(v, 2)),
    # formula steps: the row-wise plan, the compiled expression and a column twin
    ("formula STDEV", "__float__", lambda v, c: formula(pd.DataFrame({"a": cells(v)}), "STDEV(col[a], 1, 2)")),
    ("formula STDEVP + 1", "__float__", lambda v, c: formula(pd.DataFrame({"a": cells(v)}), "STDEVP(col[a]) + 1")),
    ("formula STR", "__str__", lambda v, c: formula(pd.DataFrame({"a": cells(v)}), "UPPER(STR(col[a]))")),
    # settings: conversions of the typed reads, checks, setters and section lists
    ("settings int", "__index__", lambda v, c: bc.BaseConf._convert_key_value(v, int)),
    ("settings float", "__float__", lambda v, c: bc.BaseConf._convert_key_value(v, float)),
    ("settings bool", "__str__", lambda v, c: bc.BaseConf._convert_key_value(v, bool)),
    ("settings key type", "__str__", lambda v, c: c()._get("team_config", "refresh_interval", v)),
    ("settings check", "__eq__", lambda v, c: stored_with_check(c, lambda x: x == v)),
    ("settings refresh interval", "__str__",
     lambda v, c: setattr(c(), "team_config__refresh_interval_in_minutes", v)),
    ("settings last check date", "__float__", lambda v, c: setattr(c(), "team_config__last_check_date", v)),
    ("settings marketplace flag", "__str__", lambda v, c: setattr(c(), "aws_mp_verified__cpu_payg", v)),
    ("settings section list", "__str__", lambda v, c: c()._save_section_list("sky_config_", [{"k": v}])),
    # steps: from a dictionary, their description and their configuration file
    ("step type from dict", "__eq__",
     lambda v, c: Step.create_from_dict({"step_type": v, "step_params": SORT, "run_on_node": None})),
    ("step friendly name", "__str__",
     lambda v, c: Step(StepType.RENAME_COLUMN, {"FROM_COLUMN_NAME": v, "TO_COLUMN_NAME": "b"}).get_friendly_name()),
    ("step conn conf file", "__str__", lambda v, c: Step(StepType.LOAD, {"CONN_CONF_FILE": v}).get_conn_conf()),
]


@pytest.mark.parametrize("exc", ERRORS, ids=lambda e: e.__name__)
@pytest.mark.parametrize("where, dunder, call", ROWS, ids=["%s %s" % (w, d) for w, d, _ in ROWS])
def test_interrupts_and_exits_reach_the_caller(where, dunder, call, exc, make_conf):
    v = raising(dunder, exc)
    with pytest.raises(BaseException) as e:
        call(v, make_conf)
    assert type(e.value) is exc, (where, repr(e.value))
    assert e.value.args == ("raised in " + dunder,)
