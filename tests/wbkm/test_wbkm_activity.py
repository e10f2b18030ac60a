"""The activity log: the writers, the success/error pair, others' comments and
the latency entry of a new worker."""
import types

import pytest

from moravelcore.wbk import ActivityLog, ActivityState, ActivityType

OK, ERR = ActivityState.SUCCESSFUL, ActivityState.ERROR
SYS, COMMENT = ActivityType.SYS_LOG, ActivityType.COMMENT


def entries(m):
    return [(e.activity_state, e.activity_text, e.activity_type, e.activity_username)
            for e in m.wbk.activity_log_list]


@pytest.mark.parametrize("writer, state, kind", [
    ("add_sys_log_loading_success", OK, SYS), ("add_sys_log_success", OK, SYS),
    ("add_sys_log_err", ERR, SYS), ("add_comment", OK, COMMENT)])
def test_writers(mgr, writer, state, kind):
    getattr(mgr, writer)("hello")
    getattr(mgr, writer)(None)
    me = mgr._current_username
    assert entries(mgr) == [(state, "hello", kind, me), (state, None, kind, me)]
    with pytest.raises(TypeError, match="expected str, got int"):
        getattr(mgr, writer)(5)
    assert len(mgr.wbk.activity_log_list) == 2


def test_writers_take_their_parameter_by_name(mgr):
    mgr.add_sys_log_success(success_log_message="a")
    mgr.add_sys_log_err(err_log_message="b")
    mgr.add_comment(comment_text="c")
    assert [e.activity_text for e in mgr.wbk.activity_log_list] == ["a", "b", "c"]


@pytest.mark.parametrize("op, args, text, status, state", [
    ("success", (), "None", "success", OK),
    ("success", ("done", None), "done", "success", OK),
    ("error", ("bad", ""), "bad", "error", ERR),
    ("error", ("bad", "trace"), "bad\nDetails: trace", "error", ERR),
    ("success", (7, 42), "7\nDetails: 42", "success", OK),
])
def test_success_and_error(mgr, op, args, text, status, state):
    r = getattr(mgr, op)(*args)
    (got_state, got_text, kind, _), = entries(mgr)
    assert (got_state, got_text, kind) == (state, text, SYS)
    msg, details = (args + (None, None))[:2]
    assert (r.status, r.msg, r.details, r.error_code, r.worker_uuid) == (status, msg, details, None, None)


def comment(user, kind=COMMENT):
    return ActivityLog(OK, "x", kind, user)


@pytest.mark.parametrize("log, expected", [
    ([], False),
    ([comment("other", SYS), comment(None, SYS)], False),
    ([comment("ME")], False),
    ([comment("ME"), comment("other")], True),
    ([comment(None)], True),
    ([comment("me")], True),  # letter case counts
])
def test_others_comment(mgr, monkeypatch, log, expected):
    monkeypatch.setattr(type(mgr), "_current_username", property(lambda s: "ME"))
    mgr.wbk.activity_log_list = log
    assert mgr.has_others_comment_in_activities is expected
    mgr.wbk.activity_log_list = None
    assert mgr.has_others_comment_in_activities is False


def client(sec):
    node = types.SimpleNamespace(dns_address="10.0.0.5", instance_id="i-123")
    return types.SimpleNamespace(ping_last_result_sec=sec, node=node)


@pytest.mark.parametrize("sec, ms, word", [
    (0.0009, 0, "very fast"), (0.0239, 23, "very fast"), (0.0301, 30, "very fast"), (0.031, 31, "fast"),
    (0.0509, 50, "fast"), (0.051, 51, "medium"), (0.1, 100, "medium"), (0.3009, 300, "slow"),
    (0.301, 301, "very slow"), (2.5, 2500, "very slow")])
def test_latency_bands(mgr, sec, ms, word):
    mgr.timer.start()
    mgr._append_latency_activity_log(client(sec))
    (state, text, kind, _), = entries(mgr)
    secs = text.split(" in ", 1)[1].split(" seconds", 1)[0]
    float(secs)
    assert text == (f"Created a dedicated Worker Node worker for this data tab in {secs} seconds.\n"
                    f"DNS: 10.0.0.5 Instance id: i-123\n"
                    f"Tested network connection quality, API latency is {ms} milliseconds ({word}).")
    assert (state, kind) == (OK, SYS)


@pytest.mark.parametrize("sec", [-1.0, 0, 0.0])
def test_no_latency_entry_without_a_measured_ping(mgr, sec):
    mgr._append_latency_activity_log(client(sec))
    assert mgr.wbk.activity_log_list == []
