"""Records: FileStatus, ObjectStorageMeta trees, ModelConfig and its factory."""
import datetime as dt
import json

import pytest

from moravelcore.req_def import (FileStatus, ModelConfFactory, ModelConfig, ModelSearchResults, ObjectStorageMeta,
                                 StorageMetaChildrenLoadStatus as Loaded)


def test_file_status():
    a = FileStatus(file_path="/a", file_size=1, file_epoch=2.5)
    assert list(vars(a)) == ["file_path", "file_size", "file_epoch"]
    assert a == FileStatus("/a", 1, 2.5) and a != FileStatus("/a", 1, 2.75) and a != ("/a", 1, 2.5)
    assert FileStatus.from_dict(a.to_dict()) == a
    assert FileStatus.from_dict({"file_path": "/b", "extra": 1}) == FileStatus("/b")
    assert repr(a) == "FileStatus(file_path='/a', file_size=1, file_epoch=2.5)"


def test_object_storage_meta_tree():
    m = ObjectStorageMeta(key="a/", is_folder=True)
    assert list(vars(m)) == ["key", "name", "prefix", "is_folder", "level", "size", "last_modified", "children",
                             "children_loaded"]
    assert (m.level, m.children, m.children_loaded) == (0, [], Loaded.NOT_LOADED)
    assert ObjectStorageMeta().children is not m.children
    t = dt.datetime(2024, 2, 29, 23, 59, 59, 123456, tzinfo=dt.timezone(dt.timedelta(hours=-3, minutes=-30)))
    m.children = [ObjectStorageMeta(key="a/b/", is_folder=True, level=1), ObjectStorageMeta(key="a/x", size=9)]
    m.children[0].children = [ObjectStorageMeta(key="a/b/y", level=2, last_modified=t)]
    m.children_loaded = Loaded.LOADED
    d = json.loads(json.dumps(m.to_dict()))
    assert d["children"][0]["children"][0]["last_modified"] == "2024-02-29T23:59:59.123456-03:30"
    back = ObjectStorageMeta.from_dict(d)
    y = back.children[0].children[0]
    assert y.last_modified == t and y.last_modified.utcoffset() == t.utcoffset()
    assert back.children_loaded is Loaded.LOADED and back.children[1].children_loaded is Loaded.NOT_LOADED
    assert back.to_dict() == m.to_dict()
    # A POSIX number is read as UTC.
    n = ObjectStorageMeta.from_dict({"key": "k", "last_modified": 0})
    assert n.last_modified == dt.datetime(1970, 1, 1, tzinfo=dt.timezone.utc)


def test_children_load_status():
    assert [m.value for m in Loaded] == ["NOT_LOADED", "LOADED"] and str(Loaded.LOADED) == "LOADED"
    with pytest.raises(ValueError, match="^x is not a valid"):
        Loaded.from_value("x")


def test_model_config_is_an_open_record():
    c = ModelConfig(model_name="m", target="y", **{"with space": 1})
    assert list(vars(c)) == ["model_name", "state", "errors", "excel_errors", "score", "excel_score", "model_dir",
                             "target", "with space"]
    assert c.to_dict()["target"] == "y"
    d = {"state": "Completed", "score": 0.91, "excel_score": None, "params": {"depth": 3}, "model_dir": "/m"}
    back = ModelConfig.from_dict(d)
    assert {k: getattr(back, k) for k in d} == d and back.model_name is None
    assert ModelConfig.from_dict(json.loads(json.dumps(back.to_dict()))).to_dict() == back.to_dict()


@pytest.mark.parametrize("value,expected", [
    ({"model_name": "a", "x": 1}, {"model_name": "a", "x": 1}),
    ('{"model_name": "b"}', {"model_name": "b"}),
    (None, None), ("", None), ("   ", None),
    ("[]", (ValueError, "Model configuration JSON must be an object, got list")),
    ("{oops", (json.JSONDecodeError, None)),
    (3.5, (TypeError, "Cannot make a model configuration from float")),
])
def test_model_factory_table(value, expected):
    if isinstance(expected, tuple):
        with pytest.raises(expected[0]) as e:
            ModelConfFactory.create_or_get(value)
        if expected[1]:
            assert str(e.value) == expected[1]
    elif expected is None:
        assert ModelConfFactory.create_or_get(value) is None
    else:
        got = ModelConfFactory.create_or_get(value)
        assert type(got) is ModelConfig and {k: getattr(got, k) for k in expected} == expected


def test_model_factory_identity_and_search_results():
    c = ModelConfig()
    assert ModelConfFactory.create_or_get(c) is c
    r = ModelSearchResults(model_list=[{"name": "m"}])
    assert ModelSearchResults.from_dict(r.to_dict()).model_list == [{"name": "m"}]


def test_import_does_no_io_and_loads_only_what_it_may(tmp_path):
    from tests.support.fresh import run_fresh

    code = ("import sys, os\nimport moravelcore.req_def, moravelcore.steps\n"
            "print(sorted(m for m in sys.modules if m.startswith('moravelcore.')))\n"
            "print(os.listdir(os.path.expanduser('~')))")
    r = run_fresh(code, home=str(tmp_path))
    assert r.returncode == 0, r.stderr
    loaded, listing = r.stdout.splitlines()
    assert "moravelcore.base_conf" not in loaded
    assert listing == "[]"


def _raising_value(exc):
    class Value:
        """Interrupted when compared or when its class is asked for."""

        def __eq__(self, other):
            raise exc()

        __hash__ = object.__hash__

        @property
        def __class__(self):
            raise exc()

    return Value()


@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit])
@pytest.mark.parametrize("call", [
    lambda v: FileStatus(file_path=v) == FileStatus(file_path="/a"),
    lambda v: ObjectStorageMeta.from_dict({"key": "k", "last_modified": v}),
], ids=["FileStatus.__eq__", "last_modified"])
def test_interrupts_and_exits_reach_the_caller(call, exc):
    with pytest.raises(exc):
        call(_raising_value(exc))
