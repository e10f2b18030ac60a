"""validate_step: the per-kind rules on the presence and number of parameter keys, and the parameters that
hold code or a formula, which must hold text."""
import pytest

from tests.support.fresh import run_fresh
from moravelcore.steps import Step, StepParam, StepType

JOIN6 = ["CONN_CONF", "LEFT_KEY_COLUMN_NAME", "RIGHT_KEY_COLUMN_NAME", "JOIN_TECHNIQUE",
         "JOIN_SUFFIX_FOR_OVERLAP", "JOIN_SUMMARY_COLUMN"]
PRED = ["NEW_COLUMN_NAME", "COLUMN_LIST"]
MLFLOW = ["NODE_MODEL_MLFLOW_TRACKING_URI", "NODE_MODEL_MLFLOW_MODEL_URI"]
M6 = "Optional parameter(s) can only be NODE_ENG_CONF, RIGHT_WBK_UUID or RIGHT_WBK_NAME"
M12 = ("NODE_PREDICT step needs NODE_MODEL_CONF_PATH, or both NODE_MODEL_MLFLOW_TRACKING_URI "
       "and NODE_MODEL_MLFLOW_MODEL_URI")

CODE_KEYS = {"CODE_BLOCK": "", "FORMULA_EXPRESSION": "", "FILTER_EXPRESSION": "", "UDF_DEF_CODE_LIST": []}

KINDS = ", ".join(StepType)[:-len(", NODE_RUN_SQL")] + " and NODE_RUN_SQL"
# Keys that no kind takes.
FOREIGN = {"X", "Y", "A", "B", "C", "ANYTHING"}

# (kind, keys, None to pass or the assertion message)
CASES = [
    ("LOAD", ["CONN_CONF"], None),
    ("LOAD", ["CONN_CONF_FILE", "NODE_ENG_CONF"], None),
    ("LOAD", ["NODE_ENG_CONF"], "Must have step parameter CONN_CONF or CONN_CONF_FILE"),
    ("LOAD", ["CONN_CONF", "CONN_CONF_FILE"], "Optional second load parameter can only be NODE_ENG_CONF"),
    ("LOAD", ["CONN_CONF", "NODE_ENG_CONF", "X"], "LOAD step expects 1 or 2 parameters, got 3"),
    ("SAVE", ["CONN_CONF_FILE"], None),
    ("SAVE", ["CONN_CONF", "X"], "SAVE step expects 1 parameter(s), got 2"),
    ("JOIN", JOIN6, None),
    ("JOIN", JOIN6[1:] + ["CONN_CONF_FILE"], None),
    ("JOIN", JOIN6 + ["CONN_CONF_FILE"], M6),
    ("JOIN", JOIN6 + ["NODE_ENG_CONF", "X"], None),
    ("JOIN", JOIN6 + ["RIGHT_WBK_UUID", "RIGHT_WBK_NAME", "NODE_ENG_CONF"], None),
    ("JOIN", JOIN6 + ["NODE_ENG_CONF", "A", "B", "C"], "JOIN step expects 6 to 9 parameters, got 10"),
    ("JOIN", JOIN6[:3] + JOIN6[4:], "Step parameter JOIN_TECHNIQUE is missing"),
    ("DELETE_COLUMNS", ["COLUMN_LIST"], None),
    ("DELETE_COLUMNS", ["COLUMN_LIST", "X"], "DELETE_COLUMNS step expects 1 parameter(s), got 2"),
    ("RENAME_COLUMN", ["FROM_COLUMN_NAME", "TO_COLUMN_NAME"], None),
    ("RENAME_COLUMN", ["FROM_COLUMN_NAME", "A", "B"], "Step parameter TO_COLUMN_NAME is missing"),
    ("CHANGE_COLUMN_TYPE", ["COLUMN_NAME", "COLUMN_TYPE", "X"], "CHANGE_COLUMN_TYPE step expects 2 parameters, got 3"),
    ("RUN_FILTER", ["FILTER_EXPRESSION"], None),
    ("RUN_FILTER", ["FILTER_EXPRESSION", "X"], "RUN_FILTER step expects 1 parameter, got 2"),
    ("RUN_FORMULA", ["NEW_COLUMN_NAME", "FORMULA_EXPRESSION"], None),
    ("RUN_FORMULA", ["NEW_COLUMN_NAME", "FORMULA_EXPRESSION", "UDF_DEF_CODE_LIST"], None),
    ("RUN_FORMULA", ["NEW_COLUMN_NAME", "FORMULA_EXPRESSION", "X"],
     "2nd or 3rd parameters need to be UDF_DEF_CODE_LIST or FORMULA_RETURN_TYPE"),
    ("RUN_FORMULA", ["NEW_COLUMN_NAME", "FORMULA_EXPRESSION", "FORMULA_RETURN_TYPE", "X"], None),
    ("RUN_FORMULA", ["NEW_COLUMN_NAME", "FORMULA_EXPRESSION", "FORMULA_RETURN_TYPE", "X", "Y"],
     "RUN_FORMULA step expects 4 or less parameters, got 5"),
    ("ONE_HOT", ["COLUMN_NAME", "COLUMN_PREFIX"], None),
    ("ONE_HOT", ["COLUMN_NAME"], "Step parameter COLUMN_PREFIX is missing"),
    ("CATEGORICAL_MAP", ["COLUMN_NAME", "COLUMN_SUFFIX", "X"], "CATEGORICAL_MAP step expects 2 parameters, got 3"),
    ("SPLIT_COLUMN", ["COLUMN_NAME", "SPLIT_USING"], None),
    ("SPLIT_COLUMN", ["COLUMN_NAME", "SPLIT_USING", "NUMBER_OF_SPLITS"], None),
    ("SPLIT_COLUMN", ["COLUMN_NAME", "SPLIT_USING", "X"], "3rd step parameter can be NUMBER_OF_SPLITS"),
    ("SPLIT_COLUMN", ["COLUMN_NAME", "SPLIT_USING", "NUMBER_OF_SPLITS", "X"],
     "SPLIT_COLUMN step expects 3 or less parameters, got 4"),
    ("HANDLE_MISSING", ["HANDLE_MISSING_TECHNIQUE"], None),
    ("HANDLE_MISSING", ["HANDLE_MISSING_TECHNIQUE", "HANDLE_MISSING_CUSTOM_VALUE", "X"], None),
    ("HANDLE_MISSING", ["HANDLE_MISSING_TECHNIQUE", "X"],
     "2nd or 3rd parameters need to be COLUMN_LIST or HANDLE_MISSING_CUSTOM_VALUE"),
    ("HANDLE_MISSING", ["HANDLE_MISSING_TECHNIQUE", "COLUMN_LIST", "A", "B"],
     "HANDLE_MISSING step expects 3 or less parameters, got 4"),
    ("UPDATE_VALUES", ["COLUMN_NAME", "OLD_VALUE", "NEW_VALUE"], None),
    ("UPDATE_VALUES", ["COLUMN_NAME", "OLD_VALUE", "NEW_VALUE", "X"], "UPDATE_VALUES step expects 3 parameters, got 4"),
    ("RUN_CODE", ["CODE_BLOCK", "CODE_BLOCK_IS_ENCODED"], None),
    ("RUN_CODE", ["CODE_BLOCK"], "Step parameter CODE_BLOCK_IS_ENCODED is missing"),
    ("RUN_CODE", ["CODE_BLOCK", "CODE_BLOCK_IS_ENCODED", "X"], "RUN_CODE step expects 2 or less parameters, got 3"),
    ("SORT", ["COLUMN_LIST"], None),
    ("SORT", ["COLUMN_LIST", "ASCENDING_LIST"], None),
    ("SORT", ["COLUMN_LIST", "X"], "Second parameter can only be ASCENDING_LIST"),
    ("SORT", ["COLUMN_LIST", "ASCENDING_LIST", "X"], "SORT step expects 2 or less parameters, got 3"),
    ("GROUP_BY", ["COLUMN_LIST", "GROUP_BY_AGG_DICT", "X"], "GROUP_BY step expects 2 parameters, got 3"),
    ("NODE_HANDLE_MISSING_INFER", [], None),
    ("NODE_HANDLE_MISSING_INFER", ["ANYTHING"], None),
    ("NODE_HANDLE_MISSING_INFER", ["COLUMN_LIST", "X"], None),
    ("NODE_HANDLE_MISSING_INFER", ["A", "B"],
     "2nd parameters need to be COLUMN_LIST, or there shouldn't be a 2nd parameter to apply to all columns"),
    ("NODE_HANDLE_MISSING_INFER", ["COLUMN_LIST", "A", "B"],
     "NODE_HANDLE_MISSING_INFER step expects 2 or less parameters, got 3"),
    ("NODE_PREDICT", MLFLOW + PRED, None),
    ("NODE_PREDICT", ["NODE_MODEL_CONF_PATH"] + PRED, None),
    ("NODE_PREDICT", MLFLOW[:1] + PRED, M12),
    ("NODE_PREDICT", ["NODE_MODEL_CONF_PATH", "COLUMN_LIST"], "Step parameter NEW_COLUMN_NAME is missing"),
    ("NODE_PREDICT", MLFLOW + PRED + ["X"], "NODE_PREDICT step expects 3 or 4 parameters"),
    ("NODE_MODEL_BUILD", ["MODEL_CONF_FILE"], None),
    ("NODE_MODEL_BUILD", [], "Must have step parameter MODEL_CONF or MODEL_CONF_FILE"),
    ("NODE_MODEL_BUILD", ["MODEL_CONF", "MODEL_CONF_FILE"], "NODE_MODEL_BUILD step expects 1 parameter(s), got 2"),
    ("NODE_RUN_SQL", ["CODE_BLOCK", "TABLE_NAME"], None),
    ("NODE_RUN_SQL", ["CODE_BLOCK", "TABLE_NAME", "X"], "NODE_RUN_SQL step expects 2 parameters, got 3"),
]


@pytest.mark.parametrize("kind,keys,message", CASES, ids=[f"{c[0]}-{len(c[1])}-{i}" for i, c in enumerate(CASES)])
def test_rules(kind, keys, message):
    # Values play no part in these rules: empty and null values count as present. The parameters that
    # hold code or a formula must hold text whatever their value (test_code_parameters_must_be_text).
    params = {k: CODE_KEYS.get(k) for k in keys}
    for step_type in (kind, StepType.from_value(kind)):
        if message is None:
            Step(step_type, dict(params))
        else:
            with pytest.raises(AssertionError) as e:
                Step(step_type, dict(params))
            # The rule's message first; keys the kind does not take are named after it.
            foreign = [k for k in keys if k in FOREIGN]
            if not foreign:
                assert str(e.value) == message
            else:
                said = str(e.value)
                assert said.startswith(message + "; the step has " + foreign[0] + ", which a " + kind
                                       + " step does not take"), said
                assert all(f"the step has {k}, " in said for k in foreign)
                assert f"; a {kind} step takes " in said


# A slip in a key: the rule's message, then the key given, the near one and what the kind takes.
@pytest.mark.parametrize("kind,params,message", [
    ("RUN_FORMULA", {"NEW_COLUMN_NAM": "n", "FORMULA_EXPRESSION": "1"},
     "Step parameter NEW_COLUMN_NAME is missing; the step has NEW_COLUMN_NAM (did you mean NEW_COLUMN_NAME?); a "
     "RUN_FORMULA step takes NEW_COLUMN_NAME and FORMULA_EXPRESSION, and may take UDF_DEF_CODE_LIST or "
     "FORMULA_RETURN_TYPE"),
    ("SORT", {"COLUMN_LIST": ["a"], "ASCENDNG_LIST": [True]},
     "Second parameter can only be ASCENDING_LIST; the step has ASCENDNG_LIST (did you mean ASCENDING_LIST?); a "
     "SORT step takes COLUMN_LIST, and may take ASCENDING_LIST"),
    ("RENAME_COLUMN", {"FROM_COLUMN_NAME": "a", "to_column_name": "b"},
     "Step parameter TO_COLUMN_NAME is missing; the step has to_column_name (did you mean TO_COLUMN_NAME?); a "
     "RENAME_COLUMN step takes FROM_COLUMN_NAME and TO_COLUMN_NAME"),
    ("GROUP_BY", {"COLUMN_LIST": ["a"], "GROUP_BY_AGG_DIC": {"b": ["sum"]}},
     "Step parameter GROUP_BY_AGG_DICT is missing; the step has GROUP_BY_AGG_DIC (did you mean GROUP_BY_AGG_DICT?); a "
     "GROUP_BY step takes COLUMN_LIST and GROUP_BY_AGG_DICT"),
    # A key of another kind.
    ("DELETE_COLUMNS", {"COLUMN_NAME": "a"},
     "Step parameter COLUMN_LIST is missing; the step has COLUMN_NAME (did you mean COLUMN_LIST?); a DELETE_COLUMNS "
     "step takes COLUMN_LIST"),
    ("SAVE", {"CONN_CONF": {}, "LEFT_KEY_COLUMN_NAME": "a"},
     "SAVE step expects 1 parameter(s), got 2; the step has LEFT_KEY_COLUMN_NAME, which a SAVE step does not take; "
     "a SAVE step takes CONN_CONF or CONN_CONF_FILE"),
    ("HANDLE_MISSING", {"HANDLE_MISSING_TECHNIQUES": "average"},
     "Step parameter HANDLE_MISSING_TECHNIQUE is missing; the step has HANDLE_MISSING_TECHNIQUES (did you mean "
     "HANDLE_MISSING_TECHNIQUE?); a HANDLE_MISSING step takes HANDLE_MISSING_TECHNIQUE, and may take COLUMN_LIST or "
     "HANDLE_MISSING_CUSTOM_VALUE"),
])
def test_a_misspelt_key_is_named_with_the_near_one(kind, params, message):
    with pytest.raises(AssertionError) as e:
        Step(kind, params)
    assert str(e.value) == message


# One right step of each kind; each of its keys is misspelt in turn below.
RIGHT = {
    "LOAD": ["CONN_CONF", "NODE_ENG_CONF"], "SAVE": ["CONN_CONF_FILE"], "JOIN": JOIN6,
    "DELETE_COLUMNS": ["COLUMN_LIST"], "RENAME_COLUMN": ["FROM_COLUMN_NAME", "TO_COLUMN_NAME"],
    "CHANGE_COLUMN_TYPE": ["COLUMN_NAME", "COLUMN_TYPE"], "RUN_FILTER": ["FILTER_EXPRESSION"],
    "RUN_FORMULA": ["NEW_COLUMN_NAME", "FORMULA_EXPRESSION", "FORMULA_RETURN_TYPE"],
    "ONE_HOT": ["COLUMN_NAME", "COLUMN_PREFIX"], "CATEGORICAL_MAP": ["COLUMN_NAME", "COLUMN_SUFFIX"],
    "SPLIT_COLUMN": ["COLUMN_NAME", "SPLIT_USING", "NUMBER_OF_SPLITS"],
    "HANDLE_MISSING": ["HANDLE_MISSING_TECHNIQUE", "COLUMN_LIST"],
    "UPDATE_VALUES": ["COLUMN_NAME", "OLD_VALUE", "NEW_VALUE"], "RUN_CODE": ["CODE_BLOCK", "CODE_BLOCK_IS_ENCODED"],
    "SORT": ["COLUMN_LIST", "ASCENDING_LIST"], "GROUP_BY": ["COLUMN_LIST", "GROUP_BY_AGG_DICT"],
    # One key of any name is a right NODE_HANDLE_MISSING_INFER step: a slip shows beside a second key.
    "NODE_HANDLE_MISSING_INFER": ["COLUMN_LIST"],
    "NODE_PREDICT": ["NODE_MODEL_CONF_PATH"] + PRED, "NODE_MODEL_BUILD": ["MODEL_CONF"],
    "NODE_RUN_SQL": ["CODE_BLOCK", "TABLE_NAME"],
}
SLIPS = [(kind, key) for kind, keys in RIGHT.items() for key in keys]


def test_every_kind_has_a_right_step_here():
    assert sorted(RIGHT) == sorted(StepType) and all(Step(k, {x: CODE_KEYS.get(x) for x in v}) for k, v in RIGHT.items())


@pytest.mark.parametrize("kind,key", SLIPS, ids=[f"{k}-{x}" for k, x in SLIPS])
@pytest.mark.parametrize("slip", [lambda k: k[:-1], lambda k: k.lower(), lambda k: k[:3] + k[4:]],
                         ids=["cut", "lower", "dropped"])
def test_a_slip_in_any_key_of_any_kind_names_the_key_meant(kind, key, slip):
    params = {k: CODE_KEYS.get(k) for k in RIGHT[kind] if k != key}
    written = slip(key)
    params[written] = CODE_KEYS.get(key)
    if kind == "NODE_HANDLE_MISSING_INFER":
        params["HANDLE_MISSING_TECHNIQUE"] = "mean"
    with pytest.raises(AssertionError) as e:
        Step(kind, params)
    said = str(e.value)
    assert f"; the step has {written} (did you mean {key}?)" in said, said
    assert f"; a {kind} step takes " in said


# Steps the kinds' counts accept with a slip in an optional key: the slipped key is counted like any
# other, so the step would run without the value it meant to give. A key near none of the kind's keys
# (CASES' X, ANYTHING) still passes, as the rules have it.
ACCEPTED_BY_THE_COUNTS = [
    # kind, the keys beside the slip, the key meant
    ("HANDLE_MISSING", ["HANDLE_MISSING_TECHNIQUE", "COLUMN_LIST"], "HANDLE_MISSING_CUSTOM_VALUE"),
    ("HANDLE_MISSING", ["HANDLE_MISSING_TECHNIQUE", "HANDLE_MISSING_CUSTOM_VALUE"], "COLUMN_LIST"),
    ("RUN_FORMULA", ["NEW_COLUMN_NAME", "FORMULA_EXPRESSION", "UDF_DEF_CODE_LIST"], "FORMULA_RETURN_TYPE"),
    ("RUN_FORMULA", ["NEW_COLUMN_NAME", "FORMULA_EXPRESSION", "FORMULA_RETURN_TYPE"], "UDF_DEF_CODE_LIST"),
    ("JOIN", JOIN6 + ["NODE_ENG_CONF"], "RIGHT_WBK_UUID"),
    ("JOIN", JOIN6 + ["RIGHT_WBK_UUID", "NODE_ENG_CONF"], "RIGHT_WBK_NAME"),
    ("JOIN", JOIN6 + ["RIGHT_WBK_NAME"], "NODE_ENG_CONF"),
    # One key of any name passes the rules; one near COLUMN_LIST is a slip.
    ("NODE_HANDLE_MISSING_INFER", [], "COLUMN_LIST"),
]
SLIP_FORMS = [lambda k: k[:-1], lambda k: k.lower(), lambda k: k[:3] + k[4:]]


@pytest.mark.parametrize("kind,keys,meant", ACCEPTED_BY_THE_COUNTS,
                         ids=[f"{c[0]}-{c[2]}" for c in ACCEPTED_BY_THE_COUNTS])
@pytest.mark.parametrize("slip", SLIP_FORMS, ids=["cut", "lower", "dropped"])
def test_a_slip_the_counts_accept_is_refused_when_the_step_is_made(kind, keys, meant, slip):
    written = slip(meant)
    params = {k: CODE_KEYS.get(k) for k in keys}
    Step(kind, {**params, meant: CODE_KEYS.get(meant)})  # right as meant
    params[written] = CODE_KEYS.get(meant)
    with pytest.raises(AssertionError) as e:
        Step(kind, dict(params))
    said = str(e.value)
    assert said.startswith(f"Unknown step parameter {written}; the step has {written} (did you mean {meant}?); "
                           f"a {kind} step takes "), said
    # And when it is read from a step dictionary (a worksheet file, a node's answer).
    with pytest.raises(AssertionError) as e:
        Step.create_from_dict({"step_type": kind, "step_params": dict(params), "run_on_node": None})
    assert str(e.value) == said


def test_a_slip_is_named_beside_an_unrelated_key():
    params = {k: "v" for k in JOIN6 + ["NODE_ENG_CONF", "RIGHT_WBK_NAM"]}
    with pytest.raises(AssertionError) as e:
        Step("JOIN", {**params, "X": 1})
    assert str(e.value).startswith("Unknown step parameter RIGHT_WBK_NAM; the step has RIGHT_WBK_NAM (did you mean "
                                   "RIGHT_WBK_NAME?); the step has X, which a JOIN step does not take; a JOIN step "
                                   "takes CONN_CONF or CONN_CONF_FILE, ")


@pytest.mark.parametrize("kind,message", [
    ("SORTT", "Unknown step type SORTT; did you mean SORT? the kinds are LOAD, SAVE, JOIN, "),
    ("sort", "Unknown step type sort; did you mean SORT? the kinds are LOAD, "),
    ("BUILD_PLANE", "Unknown step type BUILD_PLANE; the kinds are LOAD, SAVE, "),
])
def test_an_unknown_kind_is_named_with_the_kinds(kind, message):
    with pytest.raises(AttributeError) as e:
        Step(kind, {"COLUMN_LIST": ["a"]})
    assert str(e.value).startswith(message) and str(e.value).endswith(", NODE_MODEL_BUILD and NODE_RUN_SQL")
    # From a step dictionary the reader leaves the kind unset: the check's message names what was written.
    with pytest.raises(AttributeError) as e:
        Step.create_from_dict({"step_type": kind, "step_params": {"COLUMN_LIST": ["a"]}, "run_on_node": None})
    assert str(e.value).startswith(f"Unknown step type None; the step dictionary's step_type is {kind!r}, which is "
                                   "no kind; " + message.split("; ", 1)[1])


def test_keys_may_be_members_or_texts():
    Step(StepType.JOIN, {StepParam.CONN_CONF: {}, "LEFT_KEY_COLUMN_NAME": "a", StepParam.RIGHT_KEY_COLUMN_NAME: "b",
                         "JOIN_TECHNIQUE": "inner", "JOIN_SUFFIX_FOR_OVERLAP": "_r", "JOIN_SUMMARY_COLUMN": False})


@pytest.mark.parametrize("kind,params,exc,message", [
    ("FOO", {}, AttributeError, "Unknown step type FOO"),
    ("sort", {"COLUMN_LIST": []}, AttributeError, "Unknown step type sort"),
    (5, {}, AttributeError, "Unknown step type 5"),
    (None, {}, AttributeError, "Unknown step type None"),
    # The map is counted before the kind is looked at.
    ("FOO", None, AttributeError, "'NoneType' object has no attribute 'keys'"),
    (StepType.SORT, None, AttributeError, "'NoneType' object has no attribute 'keys'"),
])
def test_kind_and_map_errors(kind, params, exc, message):
    s = Step()
    s.step_type, s.step_params = kind, params
    with pytest.raises(exc) as e:
        s.validate_step()
    # The kinds follow the message of an unknown kind.
    assert str(e.value).split("; ")[0] == message


def test_check_runs_on_demand_and_changes_nothing():
    s = Step()
    s.step_type, s.step_params = StepType.SORT, {"COLUMN_LIST": ["a"], "X": 1}
    with pytest.raises(AssertionError, match="Second parameter can only be ASCENDING_LIST"):
        s.validate_step()
    assert vars(s) == {"step_type": "SORT", "step_params": {"COLUMN_LIST": ["a"], "X": 1}, "run_on_node": None}


B64 = "ZGVmIGYoZGYpOiByZXR1cm4gZGY="  # "def f(df): return df"
F = {"NEW_COLUMN_NAME": "n", "FORMULA_EXPRESSION": "1"}


@pytest.mark.parametrize("kind,params,message", [
    # A one-item list of Base64 text: shown as the list, decoded and run as the code it holds.
    ("RUN_CODE", {"CODE_BLOCK": [B64], "CODE_BLOCK_IS_ENCODED": True},
     "RUN_CODE step parameter CODE_BLOCK must be text (str), got list"),
    ("RUN_CODE", {"CODE_BLOCK": 7, "CODE_BLOCK_IS_ENCODED": False},
     "RUN_CODE step parameter CODE_BLOCK must be text (str), got int"),
    ("RUN_CODE", {"CODE_BLOCK": B64.encode(), "CODE_BLOCK_IS_ENCODED": True},
     "RUN_CODE step parameter CODE_BLOCK must be text (str), got bytes"),
    ("NODE_RUN_SQL", {"CODE_BLOCK": None, "TABLE_NAME": "t"},
     "NODE_RUN_SQL step parameter CODE_BLOCK must be text (str), got NoneType"),
    ("RUN_FORMULA", {**F, "FORMULA_EXPRESSION": ["1"]},
     "RUN_FORMULA step parameter FORMULA_EXPRESSION must be text (str), got list"),
    # A text would be taken one character at a time.
    ("RUN_FORMULA", {**F, "UDF_DEF_CODE_LIST": "def UDF_A(x): return x"},
     "RUN_FORMULA step parameter UDF_DEF_CODE_LIST must be a list of code texts, got str"),
    ("RUN_FORMULA", {**F, "UDF_DEF_CODE_LIST": {"def UDF_A(x): return x": 1}},
     "RUN_FORMULA step parameter UDF_DEF_CODE_LIST must be a list of code texts, got dict"),
    ("RUN_FORMULA", {**F, "UDF_DEF_CODE_LIST": ["def UDF_A(x): return x", 3]},
     "UDF_DEF_CODE_LIST entries are code texts, got int"),
    ("RUN_FILTER", {"FILTER_EXPRESSION": {"a": 1}},
     "RUN_FILTER step parameter FILTER_EXPRESSION must be text (str), got dict"),
])
def test_code_parameters_must_be_text(kind, params, message):
    for step_type in (kind, StepType.from_value(kind)):
        with pytest.raises(TypeError) as e:
            Step(step_type, dict(params))
        assert str(e.value) == message
        # Also when a step is read from a step dictionary (a worksheet file).
        with pytest.raises(TypeError, match="code texts|must be text"):
            Step.create_from_dict({"step_type": kind, "step_params": dict(params), "run_on_node": None})


def test_code_parameters_may_be_text_of_any_kind():
    class Text(str):
        pass

    Step("RUN_CODE", {"CODE_BLOCK": Text("def f(df): return df"), "CODE_BLOCK_IS_ENCODED": False})
    Step("RUN_FORMULA", {**F, "UDF_DEF_CODE_LIST": ("def UDF_A(x): return x", Text(""))})
    Step("RUN_FORMULA", {**F, "UDF_DEF_CODE_LIST": []})


def test_under_optimize_the_rules_hold_all_the_same():
    code = """
from moravelcore.steps import Step
for kind, params in (("SORT", {"X": 1, "Y": 2, "Z": 3}), ("NODE_PREDICT", {}),
                     ("RENAME_COLUMN", {"FROM_COLUMN_NAME": "a"}),
                     ("HANDLE_MISSING", {"HANDLE_MISSING_TECHNIQUE": "custom", "COLUMN_LIST": ["a"],
                                         "HANDLE_MISSING_CUSTOM_VALU": 1})):
    try:
        Step(kind, params)
    except AssertionError as e:
        print(type(e).__name__, e)
try:
    Step("RUN_CODE", {"CODE_BLOCK": ["ZGVm"], "CODE_BLOCK_IS_ENCODED": True})
except TypeError as e:
    print(type(e).__name__, e)
for kind, params in (("FOO", {}), ("SORT", None)):
    try:
        Step(kind, params)
    except AttributeError as e:
        print(type(e).__name__, e)
"""
    r = run_fresh(code, optimize=True)
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == ["AssertionError Step parameter COLUMN_LIST is missing; the step has X, which a "
                                     "SORT step does not take; the step has Y, which a SORT step does not take; the "
                                     "step has Z, which a SORT step does not take; a SORT step takes COLUMN_LIST, and "
                                     "may take ASCENDING_LIST",
                                     "AssertionError " + M12,
                                     "AssertionError Step parameter TO_COLUMN_NAME is missing",
                                     "AssertionError Unknown step parameter HANDLE_MISSING_CUSTOM_VALU; the step has "
                                     "HANDLE_MISSING_CUSTOM_VALU (did you mean HANDLE_MISSING_CUSTOM_VALUE?); a "
                                     "HANDLE_MISSING step takes HANDLE_MISSING_TECHNIQUE, and may take COLUMN_LIST or "
                                     "HANDLE_MISSING_CUSTOM_VALUE",
                                     "TypeError RUN_CODE step parameter CODE_BLOCK must be text (str), got list",
                                     "AttributeError Unknown step type FOO; the kinds are " + KINDS,
                                     "AttributeError 'NoneType' object has no attribute 'keys'"]
