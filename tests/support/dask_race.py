"""Dask's expression cache, mended for the tests' own processes.

Dask keeps one instance of each expression by name in a WeakValueDictionary
and reads it as `name in cache` and then `cache[name]` (dask-expr's
`Expr.__new__`, and Dask 2025.4 on, `dask._expr.SingletonExpr.__new__`). The
entry can die between the two: another thread drops the last reference, or
the cycle collector runs, which happens when a cluster's scheduler runs in the
same process as its client (it deserialises the graph while the client's
thread optimises the next one). The compute then fails with "Error during
deserialization of the task graph" from a KeyError there. The mended cache
keeps the object its `in` found alive in that thread until the read that
follows it, so the two agree; everything else is Dask's own dictionary.
"""
import sys
import threading
import types
import weakref


class RaceFreeInstances(weakref.WeakValueDictionary):
    """A WeakValueDictionary whose `key in d` followed by `d[key]` in one
    thread finds the same object, whatever frees it in between. What a check
    found is held until the thread's next read or write of the dictionary:
    Dask follows each check with one or the other."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self._found = threading.local()

    def __contains__(self, key):
        o = self.get(key)
        # Held until this thread's next look-up of the cache.
        self._found.pair = (key, o) if o is not None else None
        return o is not None

    def __setitem__(self, key, value):
        # Dask's other way on from its check: the entry is replaced.
        self._found.pair = None
        super().__setitem__(key, value)

    def __getitem__(self, key):
        o = self.get(key)
        pair = getattr(self._found, "pair", None)
        self._found.pair = None
        if o is None:
            if pair is None or pair[0] != key:
                raise KeyError(key)
            o = pair[1]
        return o


def _subclasses(cls):
    seen, todo = set(), [cls]
    while todo:
        c = todo.pop()
        if c not in seen:
            seen.add(c)
            todo.extend(c.__subclasses__())
    return seen


_mended = False


def mend_expression_cache():
    """Puts a RaceFreeInstances in place of each expression cache of the Dask
    this process has imported (keeping the entries), and makes the caches
    Dask makes later of that kind; does nothing where Dask is not imported or
    has no such cache, and nothing a second time."""
    global _mended
    if _mended or "dask" not in sys.modules:
        return
    import importlib

    try:
        module = importlib.import_module("dask._expr")
    except ImportError:
        module = None
    if module is not None and hasattr(module, "SingletonExpr"):
        # A class's cache is made when the class first finds none, from the
        # module's own `weakref`: the module gets one whose
        # WeakValueDictionary is the mended one, everything else as it was.
        if not isinstance(module.weakref, _MendedWeakref):
            module.weakref = _MendedWeakref()
        for cls in _subclasses(module.SingletonExpr):
            _mend(cls)
    try:
        core = importlib.import_module("dask_expr._core")
    except ImportError:
        core = None
    if core is not None:
        # dask-expr: one cache for every expression, on its base class.
        _mend(core.Expr)
    _mended = True


def _mend(cls):
    cache = cls.__dict__.get("_instances")
    if cache is not None and not isinstance(cache, RaceFreeInstances):
        cls._instances = RaceFreeInstances(cache)


class _MendedWeakref(types.ModuleType):
    """The weakref module, but for its WeakValueDictionary."""

    def __init__(self):
        super().__init__("weakref")
        self.__dict__.update({k: v for k, v in vars(weakref).items() if not k.startswith("__")})
        self.WeakValueDictionary = RaceFreeInstances
