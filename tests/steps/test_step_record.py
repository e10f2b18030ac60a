"""The Step record: fields, constructor, Worker Node flag."""
import pytest

from moravelcore.steps import Step, StepParam, StepType

SORT_PARAMS = {StepParam.COLUMN_LIST: ["a"]}


def test_empty_step_is_not_checked():
    s = Step()
    assert vars(s) == {"step_type": None, "step_params": None, "run_on_node": None}
    assert list(vars(s)) == ["step_type", "step_params", "run_on_node"]
    assert s.will_run_on_node is None


def test_fields_stored_as_given_and_extra_arguments_ignored():
    params = {StepParam.COLUMN_LIST: ["a"]}
    s = Step(StepType.SORT, params, True, 5, note=1)
    assert list(vars(s)) == ["step_type", "step_params", "run_on_node"]
    assert s.step_params is params and s.step_type is StepType.SORT and s.run_on_node is True
    t = Step(step_type="SORT", step_params=params)
    assert type(t.step_type) is str and t.step_type == "SORT"
    assert t.will_run_on_node is None


def test_constructor_raises_what_the_check_raises_and_makes_no_step():
    with pytest.raises(AssertionError, match="^Step parameter COLUMN_LIST is missing$"):
        Step(StepType.SORT, {})
    with pytest.raises(AttributeError, match="^Unknown step type FOO; the kinds are LOAD, SAVE, "):
        Step("FOO", {})


@pytest.mark.parametrize(
    "kind,params,flag,result,after",
    [
        (StepType.NODE_PREDICT,
         {"NODE_MODEL_CONF_PATH": "m.json", "NEW_COLUMN_NAME": "p", "COLUMN_LIST": ["a"]}, False, True, True),
        (StepType.SORT, SORT_PARAMS, None, None, None),
        (StepType.SORT, SORT_PARAMS, True, True, True),
        (StepType.SORT, SORT_PARAMS, False, False, False),
        ("NODE_HANDLE_MISSING_INFER", {}, None, True, True),
    ],
)
def test_will_run_on_node(kind, params, flag, result, after):
    s = Step(kind, params, flag)
    assert s.will_run_on_node is result
    assert s.run_on_node is after


def test_signatures():
    import inspect

    assert str(inspect.signature(Step)) == (
        "(step_type: 'Optional[StepType]' = None, step_params: 'Optional[dict]' = None, "
        "run_on_node: 'Optional[bool]' = None, *args, **kwargs)")
    assert str(inspect.signature(Step.get_method_name_in_code)) == (
        "(code: str, can_start_with_underscore: bool = True) -> str")
    # a step made without run_on_node gives None
    assert str(inspect.signature(Step.will_run_on_node.fget)) == "(self) -> 'Optional[bool]'"
    # Members in their order of definition.
    names = [n for n in vars(Step) if not n.startswith("__")]
    assert names == ["create_from_dict", "will_run_on_node", "validate_step", "is_valid_method_name",
                     "remove_code_comments", "get_method_name_in_code", "get_conn_conf", "get_model_conf",
                     "get_friendly_name", "get_developer_friendly_type", "rename_col_for_spark"]


def test_subclass_check_is_used():
    calls = []

    class Mine(Step):
        def validate_step(self):
            calls.append(self.step_type)

    Mine("ANYTHING", None)
    assert calls == ["ANYTHING"]
