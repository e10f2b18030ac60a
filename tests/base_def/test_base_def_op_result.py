"""OPResult: status from flags or an explicit status, the exception in hand,
properties, and the JSON form."""
import json
import os
import sys

import pytest

from tests.support.fresh import run_fresh
from moravelcore.base_def import OPResult, OPResultErrorCode

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(__file__)), "native"))
import _mvl_probe as probe  # noqa: E402

FIELDS = ["worker_uuid", "status", "msg", "details", "error_code"]


@pytest.mark.parametrize(
    "kwargs, status",
    [
        ({}, "unknown"),
        ({"success": True}, "success"),
        ({"success": False}, "error"),
        ({"success": False, "error": False}, "unknown"),
        ({"success": False, "warning": False}, "unknown"),
        ({"warning": True}, "warning"),
        ({"error": True}, "error"),
        ({"still_working": True}, "still_working"),
        ({"unknown": True}, "unknown"),
        ({"unknown": True, "warning": True}, "warning"),
        ({"status": "warning", "error": True}, "warning"),
        ({"status": "", "success": True}, "success"),
        ({"status": "still_working", "success": True, "warning": True}, "still_working"),
        ({"error": False, "warning": False}, "unknown"),
    ],
)
def test_status_from_flags(kwargs, status):
    assert OPResult(**kwargs).status == status


def test_fields_in_constructor_order_and_positional_arguments():
    r = OPResult(None, None, None, True, None, None, "m", "d", None, OPResultErrorCode.SSO_ERROR, "w-1")
    assert list(vars(r)) == FIELDS
    assert vars(r) == {"worker_uuid": "w-1", "status": "error", "msg": "m", "details": "d",
                       "error_code": "SSO_ERROR"}
    assert r.error_code is OPResultErrorCode.SSO_ERROR
    empty = OPResult()
    assert (empty.msg, empty.details, empty.error_code, empty.worker_uuid, empty.msgs) == (None,) * 5


@pytest.mark.parametrize(
    "kwargs",
    [
        {"success": True, "warning": True},
        {"warning": True, "error": True},
        {"error": True, "still_working": True},
        {"success": True, "still_working": True},
        {"status": "done"},
        {"status": "Success"},
    ],
)
def test_conflicting_flags_or_unknown_status_fail_the_assertion(kwargs):
    with pytest.raises(AssertionError) as ei:
        OPResult(**kwargs)
    assert ei.value.args == ()


def test_exc_info_with_success_fails_the_assertion():
    try:
        raise KeyError("k")
    except KeyError:
        with pytest.raises(AssertionError):
            OPResult(success=True, exc_info=True)


def test_with_assertions_off_the_last_true_flag_decides():
    r = run_fresh(
        "from moravelcore.base_def import OPResult as R\n"
        "print(R(success=True, warning=True).status, R(warning=True, error=True, still_working=True).status,"
        " R(status='done').status)\n",
        optimize=True,
    )
    assert r.stdout.split() == ["warning", "still_working", "done"], r.stderr


def raise_value_error():
    raise ValueError("bad value")


@pytest.mark.parametrize(
    "msg, details, want_msg, details_prefix",
    [
        (None, None, "ValueError occurred: bad value", ""),
        ("", "", "ValueError occurred: bad value", ""),
        ("Load failed", "step 3", "Load failed\n\nValueError occurred: bad value", "step 3\n\n"),
    ],
)
def test_exc_info_folds_in_the_exception_being_handled(msg, details, want_msg, details_prefix):
    try:
        raise_value_error()
    except ValueError:
        r = OPResult(error=False, msg=msg, details=details, exc_info=True)
    assert r.status == "error" and r.msg == want_msg
    assert r.details.startswith(details_prefix + "Traceback (most recent call last):")
    assert "raise_value_error" in r.details and r.details.endswith("ValueError: bad value\n")


def test_exc_info_inside_a_cpp_handler_sees_the_caught_exception():
    # What another module does: build the result inside mvl::Handling.
    r = probe.handling_call(raise_value_error, lambda: OPResult(msg="from C++", exc_info=True))
    assert r.msg == "from C++\n\nValueError occurred: bad value"
    assert r.details.endswith("ValueError: bad value\n") and "raise_value_error" in r.details
    assert sys.exc_info() == (None, None, None)


def test_exc_info_with_explicit_status_keeps_texts_as_passed():
    try:
        raise_value_error()
    except ValueError:
        r = OPResult(status="success", msg="m", details=None, exc_info=True)
    assert (r.status, r.msg, r.details) == ("success", "m", None)


def test_exc_info_without_an_exception_in_hand_fails():
    with pytest.raises(RuntimeError, match="no.*exception|exception.*none"):
        OPResult(exc_info=True)


@pytest.mark.parametrize(
    "prop, value, status",
    [("success", True, "success"), ("success", False, "error"), ("warning", True, "warning"),
     ("warning", False, "success"), ("error", True, "error"), ("error", False, "success")],
)
def test_writable_properties(prop, value, status):
    r = OPResult(still_working=True)
    setattr(r, prop, value)
    assert r.status == status and getattr(r, prop) is (status == prop)


def test_read_only_properties():
    r = OPResult(still_working=True)
    assert (r.still_working, r.success, r.warning, r.error) == (True, False, False, False)
    for prop in ("still_working", "msgs"):
        with pytest.raises(AttributeError):
            setattr(r, prop, True)


@pytest.mark.parametrize(
    "msg, details, msgs",
    [("m", None, "m"), ("m", "", "m"), (None, "d", "None\nDetails: d"), ("m", "d", "m\nDetails: d"),
     (None, None, None)],
)
def test_msgs(msg, details, msgs):
    assert OPResult(error=True, msg=msg, details=details).msgs == msgs


def test_to_json_exact_text():
    assert OPResult(success=True).to_json() == (
        '{"worker_uuid": null, "status": "success", "msg": null, "details": null, "error_code": null}')
    r = OPResult(error=True, msg="Fehler: Größe", details='a "b"\nc', error_code=OPResultErrorCode.DRY_RUN_OPERATION)
    assert r.to_json() == ('{"worker_uuid": null, "status": "error", "msg": "Fehler: Gr\\u00f6\\u00dfe", '
                           '"details": "a \\"b\\"\\nc", "error_code": "DRY_RUN_OPERATION"}')


@pytest.mark.parametrize(
    "rec",
    [OPResult(success=True), OPResult(warning=True, msg="w", details="d"),
     OPResult(error=True, msg="ü", error_code=OPResultErrorCode.ACCESS_DENIED, worker_uuid="u1"),
     OPResult(still_working=True), OPResult()],
)
def test_json_round_trip(rec):
    back = OPResult.from_json(rec.to_json())
    assert vars(back) == vars(rec) and list(vars(back)) == FIELDS


@pytest.mark.parametrize(
    "text, error",
    [("{", json.JSONDecodeError), ("null", TypeError), ("[1]", TypeError), ('{"colour": "red"}', TypeError),
     ('{"status": "fine"}', AssertionError)],
)
def test_from_json_refuses_bad_text(text, error):
    with pytest.raises(error):
        OPResult.from_json(text)


def test_error_codes():
    assert [m.value for m in OPResultErrorCode] == [
        "OPT_IN_REQUIRED", "DRY_RUN_OPERATION", "UNAUTHORIZED_OPERATION", "ACCESS_DENIED", "SSO_ERROR"]
    assert OPResultErrorCode.DRY_RUN_OPERATION == "DRY_RUN_OPERATION" and isinstance(OPResultErrorCode.SSO_ERROR, str)
    assert str(OPResultErrorCode.ACCESS_DENIED) == "ACCESS_DENIED"
