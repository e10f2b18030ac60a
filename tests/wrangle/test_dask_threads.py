"""Dask from several threads of one process.

Each scenario that can wait for ever runs in an interpreter of its own: a
thread stuck there holds Dask's locks for good, which would stop every later
Dask call of the test run. The child gives up after a bound, printing every
thread's stack and which of Dask's per-class property locks each thread holds
and waits for."""
import contextlib
import faulthandler
import functools
import gc
import json
import linecache
import os
import pickle
import re
import sys
import threading
import time
import weakref

import dask.dataframe as dd
import numpy as np
import pandas as pd
import pytest

from tests.support.dask_race import RaceFreeInstances, mend_expression_cache
from tests.support.fresh import run_fresh
from tests.wrangle.wrangle_helpers import mk

# What a child may take before it reports itself stuck.
CHILD_BOUND = 100
# CPython before 3.12 guards every functools.cached_property with one lock
# per property, shared by all instances of the class that defines it.
SHARED_PROPERTY_LOCKS = sys.version_info < (3, 12)


def property_locks():
    """Per thread: which cached properties it holds (is computing) and which
    one it waits for, innermost first, from the frames of cached_property's
    __get__ (CPython 3.11 takes the lock there)."""
    out = {}
    for ident, frame in sys._current_frames().items():
        chain = []
        f = frame
        while f is not None:
            if f.f_code.co_name == "__get__" and f.f_code.co_filename == functools.__file__:
                prop = f.f_locals.get("self")
                if isinstance(prop, functools.cached_property):
                    # Stopped at the lock's line, the thread waits for it; past it, the
                    # property's function runs under it.
                    waiting = f is frame and f.f_lineno == _lock_line()
                    chain.append(("waits" if waiting else "holds", prop.func.__qualname__))
            f = f.f_back
        if chain:
            out[ident] = chain
    return out


@functools.lru_cache(maxsize=None)
def _lock_line():
    code = functools.cached_property.__get__.__code__
    lines = range(code.co_firstlineno, code.co_firstlineno + 60)
    return next((n for n in lines if "with self.lock" in linecache.getline(code.co_filename, n)), -1)


def _stuck_report(threads):
    locks = property_locks()
    return {t.name: locks.get(t.ident, []) for t in threads if t.is_alive()}


# --- Dask's own lock cycle, with no step of ours -------------------------------------------------------------


_ENTERED, _GO = threading.Event(), threading.Event()


def _held(v):
    _ENTERED.set()
    _GO.wait(CHILD_BOUND)
    return v


def plain_dask_meta_cycle():
    """Two threads work out the metas of two expressions of one frame, with
    the order of their steps pinned down by a function Dask calls while it
    works out the first one. Prints what happened, as JSON."""
    frame = dd.from_pandas(pd.DataFrame({"a": [1.0, None, 3.0], "b": [4.0, None, 6.0]}), npartitions=1)
    base = frame.expr
    a = frame["a"].expr  # its meta is known: reading it takes no lock
    map_type = type(frame["a"].map(abs, meta=("a", "f8")).expr)
    fillna_type = type(frame.fillna(0).expr)
    # Series.fillna(value=Series): Dask's generic elementwise meta reads its
    # operands' metas in order: the first runs `_held`, the second is a
    # column selection whose meta nobody has asked for yet.
    fill = fillna_type(map_type(a, _held), base["b"])
    both = base[["a", "b"]]  # its meta goes through the generic elementwise meta too
    got = {}
    t1 = threading.Thread(target=lambda: got.__setitem__("fill", fill._meta), name="fill", daemon=True)
    t2 = threading.Thread(target=lambda: got.__setitem__("both", both._meta), name="both", daemon=True)
    t1.start()
    assert _ENTERED.wait(CHILD_BOUND)
    t2.start()
    deadline = time.monotonic() + CHILD_BOUND
    while t2.is_alive() and property_locks().get(t2.ident, [None])[0] != ("waits", "Blockwise._meta"):
        assert time.monotonic() < deadline
        time.sleep(0.01)
    _GO.set()
    t1.join(5)
    t2.join(1)
    report = {"finished": not (t1.is_alive() or t2.is_alive()), "stuck": _stuck_report([t1, t2])}
    if report["finished"]:
        report["fill"] = got["fill"].tolist() if hasattr(got["fill"], "tolist") else None
        report["both"] = list(got["both"].columns)
    print(json.dumps(report), flush=True)
    os._exit(0)  # the stuck threads hold Dask's locks: nothing can end them


def test_dask_alone_waits_for_ever_on_cpython_311_when_two_threads_work_out_metas():
    r = run_fresh(f"from {__name__} import plain_dask_meta_cycle; plain_dask_meta_cycle()",
                  timeout=CHILD_BOUND + 60)
    assert r.returncode == 0, r.stderr[-4000:]
    report = json.loads(r.stdout.strip().splitlines()[-1])
    if not SHARED_PROPERTY_LOCKS:
        assert report == {"finished": True, "stuck": {}, "fill": [], "both": ["a", "b"]}, report
        return
    # Each thread holds the lock the other waits for: the column selection's
    # meta calls the generic one of its base class, and the generic one reads
    # the selection's.
    assert report["finished"] is False, report
    fill, both = report["stuck"]["fill"], report["stuck"]["both"]
    assert fill[0] == ["waits", "Projection._meta"] and ["holds", "Blockwise._meta"] in fill, fill
    assert both[0] == ["waits", "Blockwise._meta"] and ["holds", "Projection._meta"] in both, both


# --- worksheets on eight threads -------------------------------------------------------------------------------

WORKSHEET = [
    mk("RUN_FORMULA", NEW_COLUMN_NAME="twice", FORMULA_EXPRESSION="col[spend] * 2"),
    mk("RUN_FILTER", FILTER_EXPRESSION="col[spend] > 10"),
    mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["city"], HANDLE_MISSING_CUSTOM_VALUE="Nowhere"),
    mk("RUN_FORMULA", NEW_COLUMN_NAME="ending", FORMULA_EXPRESSION="RIGHT(col[city], 3)", FORMULA_RETURN_TYPE="Text"),
    mk("SORT", COLUMN_LIST=["spend"], ASCENDING_LIST=[False]),
    mk("GROUP_BY", COLUMN_LIST=["ending"], GROUP_BY_AGG_DICT={"spend": ["sum", "max", "nunique"], "twice": ["mean"]}),
]
THREADS = 8


def _source(seed):
    rng = np.random.default_rng(seed)
    n = 300
    city = pd.Series(rng.choice(["Oslo", "Rome", "Lima", "Nice"], n), dtype=object)
    city[rng.random(n) < 0.2] = None
    return pd.DataFrame({"city": city, "spend": rng.integers(0, 100, n).astype(float)})


def _worksheet(i, on_dask, dask_work):
    """Worksheet i on its own frame; on Dask, the frame made, its steps and
    its compute all inside `dask_work`."""
    from moravelcore.wrangle import WrangleC

    wc = WrangleC()
    frame = _source(i)
    if not on_dask:
        for step in WORKSHEET:
            frame = wc.run_step(frame, step)
        return frame
    with dask_work:
        frame = dd.from_pandas(frame, npartitions=3)
        for step in WORKSHEET:
            frame = wc.run_step(frame, step)
        return frame.compute(scheduler="threads")


def worksheets_on_threads(rounds):
    """Eight threads, each its own worksheet, half of them on Dask; every
    round's results against the same worksheets run one after the other.
    On CPython 3.11 the Dask worksheets take turns, under one lock of the
    host's: Dask's own metas can wait for ever otherwise (above). Prints
    what happened, as JSON."""
    faulthandler.dump_traceback_later(CHILD_BOUND, exit=True)
    host_lock = threading.Lock() if SHARED_PROPERTY_LOCKS else contextlib.nullcontext()
    serial = {i: _worksheet(i, i % 2 == 0, contextlib.nullcontext()) for i in range(THREADS)}
    report = {"rounds": 0, "stuck": {}, "differ": [], "errors": []}
    for _ in range(rounds):
        faulthandler.dump_traceback_later(CHILD_BOUND, exit=True)  # a bound for each round
        got = {}

        def run(i):
            try:
                got[i] = _worksheet(i, i % 2 == 0, host_lock)
            except Exception as e:  # reported with the worksheet's number
                report["errors"].append(f"{i}: {type(e).__name__}: {e}")

        threads = [threading.Thread(target=run, args=(i,), name=f"ws{i}", daemon=True) for i in range(THREADS)]
        for t in threads:
            t.start()
        deadline = time.monotonic() + CHILD_BOUND / 2
        for t in threads:
            t.join(max(0.0, deadline - time.monotonic()))
        report["stuck"] = _stuck_report(threads)
        if report["stuck"] or report["errors"]:
            break
        for i in range(THREADS):
            try:
                pd.testing.assert_frame_equal(got[i], serial[i])
            except AssertionError as e:
                report["differ"].append(f"{i}: {e}")
        report["rounds"] += 1
    faulthandler.cancel_dump_traceback_later()
    print(json.dumps(report), flush=True)
    if report["stuck"]:
        faulthandler.dump_traceback(all_threads=True)
    sys.stdout.flush()
    os._exit(0)


def test_worksheets_on_eight_threads_finish_with_their_serial_results():
    rounds = 4
    r = run_fresh(f"from {__name__} import worksheets_on_threads; worksheets_on_threads({rounds})",
                  timeout=250)  # within the suite's time limit of a test
    assert r.returncode == 0, r.stderr[-8000:]
    report = json.loads(r.stdout.strip().splitlines()[-1])
    assert report == {"rounds": rounds, "stuck": {}, "differ": [], "errors": []}, (report, r.stderr[-8000:])


# --- Dask 2026.11's singleton race -----------------------------------------------------------------------------


def _singleton_lookup():
    """The constructor that hands back the live expression of the same name,
    and the line where it reads it after testing that it is there."""
    expr = dd.from_pandas(pd.DataFrame({"a": [1]}), npartitions=1).expr
    for cls in type(expr).__mro__:
        new = cls.__dict__.get("__new__")
        if new is None:
            continue
        code = getattr(new, "__func__", new).__code__
        for n in range(code.co_firstlineno, code.co_firstlineno + 40):
            line = linecache.getline(code.co_filename, n)
            if re.search(r"return \w+\._instances\[_name\]", line):
                return code, n
    pytest.fail("no expression constructor that reuses a live expression of the same name")


@contextlib.contextmanager
def _cache_of(kind_of_expr, kind):
    """Within the block, the cache that holds the twins of expressions of
    that type is a plain
    WeakValueDictionary (Dask's own) or the tests' mended one, with the same
    entries."""
    mend_expression_cache()
    owner = next(c for c in kind_of_expr.__mro__ if "_instances" in c.__dict__)
    was = owner.__dict__["_instances"]
    owner._instances = (weakref.WeakValueDictionary if kind == "plain" else RaceFreeInstances)(was)
    try:
        yield
    finally:
        owner._instances = was


@pytest.mark.parametrize("cache", ["plain", "mended"])
def test_a_twin_expression_that_dies_while_dask_looks_it_up(cache):
    # Dask reuses the live expression of the same name: it tests that the
    # name is in a table of weak references, then reads it. An expression
    # that dies in between (another thread drops it, or the collector runs)
    # fails that read with a KeyError. With the scheduler in the client's
    # process, that is the read of the graph the client sends: the client's
    # copy of the graph dies as soon as an asynchronous client.compute
    # returns, while the scheduler may be reading it. The collector is
    # forced here, at that line. The tests' mended cache (their own processes
    # compute through it) reads the expression its test found.
    code, line = _singleton_lookup()
    frame = dd.from_pandas(pd.DataFrame({"a": [1.0, 2.0], "b": [3.0, 4.0]}), npartitions=2)
    held = [(frame["a"] + frame["b"]).expr]
    name = held[0]._name
    sent = pickle.dumps(held[0])

    def trace(f, event, arg):
        if f.f_code is not code:
            return None

        def local(f, event, arg):
            if event == "line" and f.f_lineno == line and held and f.f_locals.get("_name") == name:
                held.clear()
                gc.collect()
            return local
        return local

    with _cache_of(type(held[0]), cache):
        sys.settrace(trace)
        try:
            if cache == "plain":
                with pytest.raises(KeyError):
                    pickle.loads(sent)
            else:
                assert pickle.loads(sent)._name == name
        finally:
            sys.settrace(None)
        # Read while the sender still holds its copy, the same graph is read.
        held = [(frame["a"] + frame["b"]).expr]
        assert pickle.loads(sent) is held[0]
