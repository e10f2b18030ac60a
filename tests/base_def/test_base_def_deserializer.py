"""MvlDeserializer: one attribute at a time from a saved dictionary, never
raising for data, reporting through the package log (or stderr without it)."""
import datetime
import logging
import sys
import types

import pytest

from tests.support.fresh import run_fresh
from tests.support.log_stream import Kept, kept
from moravelcore.base_def import MVLEng, MvlDeserializer


class Capture(Kept):
    @property
    def seen(self):
        """(level, message, type of the attached exception or None)."""
        return [(r.levelname, r.getMessage(), r.exc_info[0] if r.exc_info and r.exc_info[0] else None)
                for r in self.records]


@pytest.fixture
def log(monkeypatch):
    """A stand-in configuration module whose log manager hands out adapters
    over a private logger, as the real one does over "moravel"."""
    logger = logging.getLogger("mvl-test-deserializer")
    logger.propagate = False

    class LogManager:
        def get_logger(self):
            return logging.LoggerAdapter(logger, {"user_name": None})

    fake = types.ModuleType("moravelcore.base_conf")
    fake.log_manager_glbl = LogManager()
    monkeypatch.setitem(sys.modules, "moravelcore.base_conf", fake)
    with kept(logger.name, handler=Capture()) as cap:
        yield cap


class Level(str):
    """An enumeration-like class with from_value."""

    @classmethod
    def from_value(cls, v):
        if v not in ("LOW", "HIGH"):
            raise ValueError(f"{v} is not a valid Level")
        return cls(v)


class Child:
    def __init__(self, d=None):
        self.d = d

    @classmethod
    def create_from_dict(cls, d):
        if d == "bad":
            raise KeyError("broken child")
        return cls(d)


class NoFactory:
    pass


class Target:
    def __init__(self):
        self.title = "default"
        self.child = "old child"
        self.items = ["old"]
        self.level = "old level"
        self.when = "old date"


def load(data, name, **opts):
    t = Target()
    MvlDeserializer.deserialize(t, data, name, **opts)
    return t


@pytest.mark.parametrize(
    "data, name, opts, attr, check",
    [
        ({"title": "Sales"}, "title", {}, "title", lambda v: v == "Sales"),
        ({"items": [1, 2]}, "items", {"is_list": True}, "items", lambda v: v == [1, 2]),
        ({"items": []}, "items", {"is_list": True}, "items", lambda v: v == []),
        ({"items": [{"a": 1}, {"b": 2}]}, "items", {"is_list": True, "child_class": Child}, "items",
         lambda v: [c.d for c in v] == [{"a": 1}, {"b": 2}]),
        ({"child": {"a": 1}}, "child", {"child_class": Child}, "child", lambda v: isinstance(v, Child) and v.d == {"a": 1}),
        ({"level": "HIGH"}, "level", {"enum_class": Level}, "level", lambda v: v == "HIGH" and type(v) is Level),
        ({"level": "PANDAS"}, "level", {"enum_class": MVLEng}, "level", lambda v: v is MVLEng.PANDAS),
        ({"when": "2024-03-01 10:20:30"}, "when", {"is_date": True}, "when",
         lambda v: v == datetime.datetime(2024, 3, 1, 10, 20, 30)),
        ({"title": "x"}, "title", {"is_date": False, "unused": 1}, "title", lambda v: v == "x"),
    ],
)
def test_values_are_loaded(log, data, name, opts, attr, check):
    assert check(getattr(load(data, name, **opts), attr))
    assert log.seen == []


def test_plain_value_is_the_stored_object_and_extra_arguments_are_ignored(log):
    stored = {"k": [1]}
    t = Target()
    MvlDeserializer.deserialize(t, {"title": stored}, "title", None, False, None, False, "extra", more=1)
    assert t.title is stored and log.seen == []


def test_none_value_keeps_the_default_silently(log):
    assert load({"title": None}, "title").title == "default"
    assert log.seen == []


WRONG = "Potential deserialization issue: "


@pytest.mark.parametrize(
    "data, name, opts, attr, seen",
    [
        (None, "title", {}, "title",
         [("WARNING", WRONG + "serialized_dict is none", None)]),
        ({}, "title", {}, "title",
         [("WARNING", WRONG + "title is not in serialized_dict\nAre you using a newer version of the App to load "
           ".mvl file?", None)]),
        ({"x": 1}, None, {}, None,
         [("WARNING", WRONG + "None is not in serialized_dict\nAre you using a newer version of the App to load "
           ".mvl file?", None)]),
        ({"colour": "red"}, "colour", {}, "colour",
         [("WARNING", WRONG + "Cannot find colour in Target\nAre you using an older App version to load a newer "
           ".mvl file?", None)]),
        ({"child": {}}, "child", {"child_class": NoFactory}, "child",
         [("ERROR", "Deserialization failed for NoFactory since it did not implement create_from_dict", None)]),
        ({"child": {}}, "child", {"child_class": object()}, "child",
         [("ERROR", "Deserialization failed for Unknown since it did not implement create_from_dict", None)]),
        ({"level": "LOW"}, "level", {"enum_class": NoFactory}, "level",
         [("ERROR", "Deserialization failed for NoFactory enum since it did not implement from_value", None)]),
        ({"level": ["LOW"]}, "level", {"enum_class": NoFactory, "is_list": True}, "level",
         [("ERROR", "Enum lists are not implemented", None)]),
        ({"when": "not a date at all"}, "when", {"is_date": True}, "when",
         [("ERROR", "Couldn't convert date value : not a date at all", None)]),
        ({"level": "MEDIUM"}, "level", {"enum_class": Level}, "level",
         [("ERROR", "Could deserialize level", ValueError)]),
        ({"items": [{}, {}, "bad", {}]}, "items", {"is_list": True, "child_class": Child}, "items",
         [("ERROR", "Could deserialize items", KeyError)]),
        ({"items": 5}, "items", {"is_list": True}, "items", [("ERROR", "Could deserialize items", TypeError)]),
        ({"child": {}}, "child", {"child_class": Child, "enum_class": Level}, "child",
         [("ERROR", "Could deserialize child", AssertionError)]),
        (42, "title", {}, "title", [("ERROR", "Could deserialize title", TypeError)]),
    ],
)
def test_problems_are_reported_and_the_attribute_keeps_its_value(log, data, name, opts, attr, seen):
    before = vars(Target())
    t = load(data, name, **opts)
    assert vars(t) == before
    assert log.seen == seen


def test_catch_all_details_carry_the_cause(log):
    load({"child": {}}, "child", child_class=Child, enum_class=Level)
    record = log.records[0]
    assert str(record.exc_info[1]) == "Cannot use both child_class and enum_class"
    text = logging.Formatter().formatException(record.exc_info)
    assert text.endswith("AssertionError: Cannot use both child_class and enum_class")
    # The handler scope ended with the call.
    assert sys.exc_info() == (None, None, None)


def test_failing_attribute_write_is_caught(log):
    class ReadOnly:
        title = property(lambda self: "fixed")

    obj = ReadOnly()
    MvlDeserializer.deserialize(obj, {"title": "new"}, "title")
    assert obj.title == "fixed" and log.seen == [("ERROR", "Could deserialize title", AttributeError)]


def test_property_name_of_another_type_is_the_one_raised_failure(log):
    with pytest.raises(TypeError) as ei:
        MvlDeserializer.deserialize(Target(), {"1": 1}, 1)
    assert str(ei.value) == "Argument 'property_name' has incorrect type (expected str, got int)"
    assert log.seen == []


@pytest.mark.parametrize(
    "call, level, exc",
    [(lambda: MvlDeserializer.report_error("e1"), "ERROR", True),
     (lambda: MvlDeserializer.report_error("e2", exc_info=False), "ERROR", False),
     (lambda: MvlDeserializer.report_warning("w1"), "WARNING", False),
     (lambda: MvlDeserializer.report_warning("w2", True), "WARNING", True)],
)
def test_reporters_pass_level_and_exc_info(log, call, level, exc):
    try:
        raise OSError("disk gone")
    except OSError:
        call()
    (lv, _, exc_type), = log.seen
    assert lv == level and (exc_type is OSError) == exc


def test_reporters_refuse_non_text(log):
    for report in (MvlDeserializer.report_error, MvlDeserializer.report_warning):
        with pytest.raises(TypeError):
            report(3)
    MvlDeserializer.report_warning(None)
    assert log.seen == [("WARNING", "None", None)]


@pytest.mark.parametrize("missing", ["module", "log_manager", "logger_fails"])
def test_without_the_package_log_reports_go_to_stderr(monkeypatch, capsys, missing):
    if missing == "module":
        monkeypatch.setitem(sys.modules, "moravelcore.base_conf", None)
    else:
        fake = types.ModuleType("moravelcore.base_conf")
        if missing == "logger_fails":
            class Broken:
                def get_logger(self):
                    raise RuntimeError("logging not configured")

            fake.log_manager_glbl = Broken()
        monkeypatch.setitem(sys.modules, "moravelcore.base_conf", fake)
    try:
        raise OSError("disk gone")
    except OSError:
        MvlDeserializer.report_error("lost error")
    MvlDeserializer.report_warning("lost warning")
    load(None, "title")
    assert capsys.readouterr() == ("", "lost error\nlost warning\n"
                                       "Potential deserialization issue: serialized_dict is none\n")


def test_fallback_in_a_fresh_interpreter_without_the_configuration_module():
    r = run_fresh(
        "import sys\nsys.modules['moravelcore.base_conf'] = None\n"
        "from moravelcore.base_def import MvlDeserializer as D\n"
        "D.report_error('only this line')\n"
        "class T:\n    level = 'x'\n"
        "D.deserialize(T(), {'level': 'nope'}, 'level', enum_class=__import__('moravelcore.base_def').base_def.MVLEng)\n"
        "print('returned')\n"
    )
    assert r.returncode == 0 and r.stdout == "returned\n"
    assert r.stderr == "only this line\nCould deserialize level\n"


def test_reports_reach_the_real_package_log():
    base_conf = pytest.importorskip("moravelcore.base_conf")
    with kept("moravel", handler=Capture(), lower=()) as cap:
        assert isinstance(base_conf.log_manager_glbl.get_logger(), logging.LoggerAdapter)
        load({"level": "MEDIUM"}, "level", enum_class=Level)
    assert cap.seen == [("ERROR", "Could deserialize level", ValueError)]
