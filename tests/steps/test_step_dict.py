"""The step dictionary: create_from_dict and the round trip through JSON."""
import json
import logging

import pytest

from moravelcore.req_base import ConnConfFactory, DiskFileConnConf, S3ConnConf
from moravelcore.steps import Step, StepParam, StepType
from tests.support.log_stream import log_fixture


# (level name, message, whether an exception is attached) of what the package logger logs. Configuring
# logging (at the configuration module's import) replaces the logger's handlers: it is loaded before listening.
log = log_fixture("moravel", configured=True,
                  entry=lambda r: (r.levelname, r.getMessage(), bool(r.exc_info) and r.exc_info[0] is not None))


MISSING = "Potential deserialization issue: {} is not in serialized_dict\nAre you using a newer version of the App to load .mvl file?"
SORT = {"COLUMN_LIST": ["a"]}

# (dictionary, expected fields or the error, log records as (level, message))
OUTCOMES = [
    ({"step_type": "SORT", "step_params": SORT, "run_on_node": True},
     {"step_type": StepType.SORT, "step_params": SORT, "run_on_node": True}, []),
    ({"step_type": StepType.SORT, "step_params": SORT, "run_on_node": False, "extra": 1},
     {"step_type": StepType.SORT, "step_params": SORT, "run_on_node": False}, []),
    ({"step_type": "SORT", "step_params": SORT},
     {"step_type": StepType.SORT, "step_params": SORT, "run_on_node": None},
     [("WARNING", MISSING.format("run_on_node"))]),
    ({"step_type": "SORT", "step_params": SORT, "run_on_node": None},
     {"step_type": StepType.SORT, "step_params": SORT, "run_on_node": None}, []),
    ({"step_params": SORT, "run_on_node": None}, (AttributeError, "Unknown step type None"),
     [("WARNING", MISSING.format("step_type"))]),
    ({"step_type": None, "step_params": SORT, "run_on_node": None}, (AttributeError, "Unknown step type None"), []),
    ({"step_type": "sort", "step_params": SORT, "run_on_node": None},
     (AttributeError, "Unknown step type None; the step dictionary's step_type is 'sort', which is no kind; did you "
      "mean SORT? the kinds are " + ", ".join(StepType)[:-len(", NODE_RUN_SQL")] + " and NODE_RUN_SQL"),
     [("ERROR", "Could deserialize step_type")]),
    ({"step_type": "SORT", "step_params": None, "run_on_node": None},
     (AttributeError, "'NoneType' object has no attribute 'keys'"), []),
    ({"step_type": "SORT", "run_on_node": None}, (AttributeError, "'NoneType' object has no attribute 'keys'"),
     [("WARNING", MISSING.format("step_params"))]),
    ({"step_type": "SORT", "step_params": {"X": 1}, "run_on_node": None},
     (AssertionError, "Step parameter COLUMN_LIST is missing; the step has X, which a SORT step does not take; a SORT "
      "step takes COLUMN_LIST, and may take ASCENDING_LIST"), []),
    (None, (AttributeError, "'NoneType' object has no attribute 'keys'"),
     [("WARNING", "Potential deserialization issue: serialized_dict is none")] * 3),
]


@pytest.mark.parametrize("d,expected,logged", OUTCOMES, ids=[str(i) for i in range(len(OUTCOMES))])
def test_create_from_dict_outcomes(d, expected, logged, log):
    if isinstance(expected, dict):
        s = Step.create_from_dict(d)
        assert type(s) is Step and vars(s) == expected
        assert type(s.step_type) is StepType
    else:
        with pytest.raises(expected[0]) as e:
            Step.create_from_dict(d)
        assert str(e.value) == expected[1]
    assert [(lvl, msg) for lvl, msg, _ in log] == logged
    # Only the failed conversion carries the exception's details.
    assert [exc for lvl, _, exc in log] == [lvl == "ERROR" for lvl, _, _ in log]


@pytest.mark.parametrize("bad", [[], "SORT", 3, ("a",), [{"step_type": "SORT", "step_params": SORT}]])
def test_non_dict_refused_before_anything(bad, log):
    with pytest.raises(TypeError) as e:
        Step.create_from_dict(bad)
    assert str(e.value) == ("Step.create_from_dict takes a step dictionary (step_dict), a dict with the keys "
                            f"step_type, step_params and run_on_node; got {type(bad).__name__} {bad!r}")
    assert log == []


def test_parameter_map_is_shared_not_copied():
    d = {"step_type": "SORT", "step_params": {"COLUMN_LIST": ["a"]}, "run_on_node": None}
    s = Step.create_from_dict(d)
    assert s.step_params is d["step_params"]
    s.step_params["ASCENDING_LIST"] = [True]
    assert d["step_params"]["ASCENDING_LIST"] == [True]


def test_round_trip_through_json_writers():
    conn = S3ConnConf(aws_region="eu-west-1", aws_access_key_id="AK", aws_secret_access_key="SK",
                      s3_bucket="b", s3_key="k.csv")
    s = Step(StepType.JOIN, {StepParam.CONN_CONF: conn, StepParam.LEFT_KEY_COLUMN_NAME: "id",
                             StepParam.RIGHT_KEY_COLUMN_NAME: "cid", StepParam.JOIN_TECHNIQUE: "inner",
                             StepParam.JOIN_SUFFIX_FOR_OVERLAP: "_r", StepParam.JOIN_SUMMARY_COLUMN: True}, True)
    # The worksheet JSON writes objects as their fields.
    text = json.dumps(vars(s), default=lambda o: vars(o))
    d = json.loads(text)
    assert list(d) == ["step_type", "step_params", "run_on_node"]
    back = Step.create_from_dict(d)
    assert back.step_type is StepType.JOIN and back.run_on_node is True
    assert list(back.step_params) == [k.value for k in s.step_params]
    assert all(type(k) is str for k in back.step_params)
    assert back.step_params[StepParam.JOIN_TECHNIQUE] == "inner"
    # The dictionary form of the configuration resolves again.
    again = back.get_conn_conf()
    assert type(again) is S3ConnConf and again.to_dict() == conn.to_dict()


def test_round_trip_of_a_kindless_dictionary_form():
    s = Step(StepType.SAVE, {StepParam.CONN_CONF: DiskFileConnConf(file_path="/tmp/o.csv")})
    d = json.loads(json.dumps({"step_type": s.step_type, "step_params": {"CONN_CONF": s.step_params["CONN_CONF"].to_dict()},
                               "run_on_node": s.run_on_node}))
    back = Step.create_from_dict(d)
    assert back.get_friendly_name() == "Saving Local Files /tmp/o.csv"
    assert ConnConfFactory.create_or_get(back.step_params["CONN_CONF"]).file_path == "/tmp/o.csv"
