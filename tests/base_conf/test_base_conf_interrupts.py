"""The settings reads that fall back, log or reword a failure do so for
ordinary errors only: KeyboardInterrupt, SystemExit and MemoryError raised
beneath them reach the caller unchanged."""
import configparser
import logging
import os

import pytest

from tests.support.home import user_path

PASSING = [KeyboardInterrupt, SystemExit, MemoryError]


def raising(exc):
    def boom(*args, **kwargs):
        raise exc("raised beneath")

    return boom


class FailingSections(configparser.ConfigParser):
    """The user's settings, whose every section lookup raises `exc`."""

    exc = None

    def __getitem__(self, section):
        raise self.exc("raised beneath")


def failing_sections(conf, home, exc):
    cp = FailingSections()
    cp.read(user_path(home), encoding="utf-8")
    cp.exc = exc
    conf.config = cp


class Index:
    """A stored value whose int() raises `exc`."""

    def __init__(self, exc):
        self.exc = exc

    def __index__(self):
        raise self.exc("raised beneath")


class Record:
    """A log record lacking the context fields; looking one up raises `exc`."""

    def __init__(self, exc):
        self.__dict__["exc"] = exc

    def __getattr__(self, name):
        raise self.exc("raised beneath")


def context_filter():
    for lg in [logging.getLogger(), *logging.Logger.manager.loggerDict.values()]:
        for h in getattr(lg, "handlers", []):
            for f in h.filters:
                if getattr(f, "__name__", "") == "_context_defaults":
                    return f
    raise AssertionError("no handler carries the context filter")


def read_with_failing_sections(prop):
    def arrange(conf, home, exc, monkeypatch):
        failing_sections(conf, home, exc)
        return lambda: getattr(conf, prop)

    return arrange


def k8s_secret_read(conf, home, exc, monkeypatch):
    get = conf.config.get

    def secret_fails(section, key, **kw):
        if key == "password":
            raise exc("raised beneath")
        return get(section, key, **kw)

    monkeypatch.setattr(conf.config, "get", secret_fails)
    return lambda: conf.k8s_config_list


def proxy_setup_fails(method):
    def arrange(conf, home, exc, monkeypatch):
        monkeypatch.setattr(conf, "_get_proxy_setup", raising(exc))
        return getattr(conf, method)

    return arrange


def stored_value_fails(conf, home, exc, monkeypatch):
    conf.config = {"team_config": {"refresh_interval": Index(exc)}}
    return lambda: conf.team_config__refresh_interval_in_minutes


def record_lookup_fails(conf, home, exc, monkeypatch):
    f, rec = context_filter(), Record(exc)
    return lambda: f(rec)


def cleanup_fails(conf, home, exc, monkeypatch):
    monkeypatch.setattr(os, "replace", raising(OSError))
    monkeypatch.setattr(os, "unlink", raising(exc))
    return lambda: setattr(conf, "mlflow__db_conn_str", "sqlite://")


# (site, arrange(conf, home, exc, monkeypatch) -> call, what an ordinary
# error (ValueError) gives there: a value, or the error type raised)
ROWS = [
    ("typed read fallback", read_with_failing_sections("mlflow__db_conn_str"), None),
    ("debug mode", read_with_failing_sections("debug_mode"), False),
    ("developer setting", read_with_failing_sections("development_settings__profiler_node_second"), 0),
    ("latest node number", read_with_failing_sections("cloud_latest_node_number"), 0),
    ("stored value conversion", stored_value_fails, 1440),
    ("secret of a cloud section", k8s_secret_read, configparser.InterpolationError),
    ("proxy URL pair", proxy_setup_fails("get_proxy_conf_tuple"), (None, None)),
    ("proxy ssh option", proxy_setup_fails("get_proxy_conf_for_ssh"), None),
    ("log record context fields", record_lookup_fails, True),
    ("clean-up of a failed save", cleanup_fails, OSError),
]
IDS = [r[0] for r in ROWS]


@pytest.mark.parametrize("exc", PASSING, ids=lambda e: e.__name__)
@pytest.mark.parametrize("site,arrange,ordinary", ROWS, ids=IDS)
def test_interrupts_and_exits_pass(make_conf, home, monkeypatch, site, arrange, ordinary, exc):
    conf = make_conf({"k8s_config_0": {"username": "ann", "password": "pw"}})
    call = arrange(conf, home, exc, monkeypatch)
    with pytest.raises(BaseException) as e:
        call()
    assert type(e.value) is exc, (site, repr(e.value))
    assert e.value.args == ("raised beneath",)


@pytest.mark.parametrize("site,arrange,ordinary", ROWS, ids=IDS)
def test_ordinary_errors_keep_their_handling(make_conf, home, monkeypatch, site, arrange, ordinary):
    conf = make_conf({"k8s_config_0": {"username": "ann", "password": "pw"}})
    call = arrange(conf, home, ValueError, monkeypatch)
    if isinstance(ordinary, type) and issubclass(ordinary, BaseException):
        with pytest.raises(ordinary):
            call()
    else:
        assert call() == ordinary
