"""The toolkit's one runtime: one function type in the process, functions
that pickle by name and that the collector sees through, and host errors
that a catch site never swallows."""
import gc
import os
import pickle
import sys
import weakref

import pytest

sys.path.insert(0, os.path.dirname(__file__))
import _mvl_pairing_probe as pairing  # noqa: E402
import _mvl_probe as p  # noqa: E402

from moravelcore import _mvl, base_conf, base_def, steps, wrangle2  # noqa: E402

W = wrangle2.WrangleC2


def test_one_function_type_across_modules():
    fs = [W.mvl_upper, base_def.OPResult.__init__, steps.Step.__init__, base_conf.data_class_to_dict, p.one]
    assert {type(f) for f in fs} == {_mvl.function}
    assert all(isinstance(f, type(p.one)) for f in fs)


PICKLED = {
    "row-wise method": lambda: W.mvl_upper,
    "column-wise twin": lambda: W.mvl_upper_fast,
    "module function": lambda: base_conf.data_class_to_dict,
    "method of a host class": lambda: base_def.OPResult.__init__,
    "probe module function": lambda: p.one,
}


@pytest.mark.parametrize("protocol", range(pickle.HIGHEST_PROTOCOL + 1))
@pytest.mark.parametrize("what", PICKLED)
def test_functions_pickle_by_qualified_name(what, protocol):
    f = PICKLED[what]()
    assert pickle.loads(pickle.dumps(f, protocol)) is f


def test_bound_method_pickles_and_unknown_names_fail():
    h = p.Holder()
    m = pickle.loads(pickle.dumps(h.get))
    assert m() is not h and type(m()) is p.Holder
    built = p.make_cycle()  # module attribute "cyc" does not exist
    with pytest.raises(pickle.PicklingError):
        pickle.dumps(built)


def test_collector_sees_defaults_and_frees_cycles():
    assert any(type(r) is list for r in gc.get_referents(p.with_default))
    f = p.make_cycle()
    ref = weakref.ref(f)
    del f
    gc.collect()
    assert ref() is None


def raiser(kind):
    def fn():
        raise kind("from the host")

    return fn


PASS_THROUGH = [KeyboardInterrupt, SystemExit, GeneratorExit, MemoryError]


@pytest.mark.parametrize("site", [p.swallow_value_error, p.swallow_any, p.clear_any], ids=lambda f: f.__name__)
@pytest.mark.parametrize("kind", PASS_THROUGH, ids=lambda k: k.__name__)
def test_catch_sites_let_the_four_pass(site, kind):
    with pytest.raises(kind, match="from the host"):
        site(raiser(kind))


def test_catch_sites_handle_only_what_they_mean():
    assert p.swallow_value_error(raiser(ValueError)) == "caught"
    with pytest.raises(TypeError):
        p.swallow_value_error(raiser(TypeError))
    assert p.swallow_any(raiser(LookupError)) == p.clear_any(raiser(OSError)) == "caught"
    assert p.swallow_any(lambda: 3) == p.clear_any(lambda: 3) == 3


def test_truthy_propagates_the_hosts_error():
    class Bad:
        def __bool__(self):
            raise KeyboardInterrupt

    assert p.truthy([1]) is True and p.truthy("") is False
    with pytest.raises(KeyboardInterrupt):
        p.truthy(Bad())


class Raising:
    """A value whose every probe raises `kind` (AttributeError for a missing name)."""

    def __init__(self, kind):
        self.kind = kind

    def __getattr__(self, name):
        raise self.kind("from the host")

    def __float__(self):
        raise self.kind("from the host")

    def __index__(self):
        raise self.kind("from the host")


@pytest.mark.parametrize("kind", PASS_THROUGH + [ValueError], ids=lambda k: k.__name__)
@pytest.mark.parametrize(
    "call",
    [
        lambda v: p.has_attr(v, "x"),
        lambda v: p.attr_or(v, "x", None),
        lambda v: p.as_double(v),
        lambda v: p.as_index(v),
    ],
    ids=["has_attr", "attr_or", "as_double", "as_index"],
)
def test_lookups_and_conversions_keep_the_hosts_error(call, kind):
    # Only AttributeError means "missing"; every other error, ordinary or
    # not, reaches the caller as itself (pybind11's casts and hasattr-style
    # probes turned them into cast errors or answers).
    with pytest.raises(kind, match="from the host"):
        call(Raising(kind))


def test_lookups_and_conversions_answer_as_the_host():
    assert p.has_attr(Raising(AttributeError), "x") is False
    assert p.has_attr(1, "real") is True
    fallback = object()
    assert p.attr_or(Raising(AttributeError), "x", fallback) is fallback
    assert p.as_double(3) == 3.0 and p.as_double(2.5) == 2.5
    assert p.as_index(True) == 1 and p.as_index(-(2**63)) == -(2**63)
    with pytest.raises(OverflowError):
        p.as_index(2**63)
    with pytest.raises(TypeError):
        p.as_index(1.5)
    assert p.utf8_len("h\u00e9") == 3
    with pytest.raises(UnicodeEncodeError):
        p.utf8_len("\ud800")


def test_module_names_are_read_at_call_time():
    import types

    m = types.ModuleType("probe_ns")
    m.value = 1
    assert p.global_of(m, "value") == 1
    m.value = 2
    assert p.global_of(m, "value") == 2
    with pytest.raises(NameError, match="name 'absent' is not defined"):
        p.global_of(m, "absent")


def test_a_module_another_thread_is_still_importing_is_waited_for():
    # the module is in sys.modules, half made, while its code runs: the
    # toolkit's look-up waits for the import as the import system does, then
    # takes the finished module from the table, and sees one put in its place
    import importlib.abc
    import importlib.util
    import threading
    import types

    name = "_mvl_probe_slow_import"
    started, go, got = threading.Event(), threading.Event(), {}

    class Loader(importlib.abc.Loader):
        def create_module(self, module_spec):
            return None

        def exec_module(self, module):
            started.set()
            assert go.wait(30)
            module.value = "made"

    class Finder:
        def find_spec(self, fullname, path=None, target=None):
            return importlib.util.spec_from_loader(fullname, Loader()) if fullname == name else None

    def read(key, fn):
        try:
            got[key] = fn()
        except Exception as e:  # compared below
            got[key] = e

    finder = Finder()
    sys.meta_path.insert(0, finder)
    try:
        importer = threading.Thread(target=read, args=("import", lambda: __import__(name).value))
        importer.start()
        assert started.wait(30)
        readers = [threading.Thread(target=read, args=("attr", lambda: p.module_attr(name, "value")))]
        for r in readers:
            r.start()
            r.join(0.3)  # waiting on the import
        go.set()
        for t in [importer] + readers:
            t.join(30)
        assert got == {"import": "made", "attr": "made"}
        assert p.module_attr(name, "value") == "made" and p.loaded_module(name) is sys.modules[name]
        other = types.ModuleType(name)
        other.value = "other"
        sys.modules[name] = other
        assert p.module_attr(name, "value") == "other" and p.loaded_module(name) is other
    finally:
        sys.meta_path.remove(finder)
        sys.modules.pop(name, None)


def test_wrangle2_rows_and_bodies_pair_up():
    pairing.check(["mvl_a", "mvl_a_fast", "mvl_b"])
    with pytest.raises(ImportError) as ei:
        pairing.check(["mvl_a", "mvl_c", "mvl_d_fast"])
    assert str(ei.value) == (
        "moravelcore.wrangle2: the formula catalogue and its bodies do not match; catalogue rows without a body: "
        "mvl_c, mvl_d_fast; bodies without a catalogue row: mvl_a_fast, mvl_b"
    )


def test_twin_called_by_reference_on_the_distributed_scheduler(dask_client):
    dd = pytest.importorskip("dask.dataframe")
    import pandas as pd

    frame = pd.DataFrame({"t": ["ab", "Cd", "x y", "éf"] * 5})
    want = W.mvl_upper_fast("pandas", len(frame), frame["t"])
    # Shipped to the worker processes by pickle: the function by name.
    got = dd.from_pandas(frame, npartitions=2).map_partitions(
        lambda part, fn: fn("pandas", len(part), part["t"]).to_frame("t"),
        W.mvl_upper_fast, meta={"t": object}).compute(scheduler=dask_client)
    assert got["t"].tolist() == list(want)
