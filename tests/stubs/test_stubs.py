"""The type stubs (moravelcore/<module>.pyi) say what the built modules are:
every public name of a module is in its stub and nothing else, every class
member likewise, and each function's parameters (names, kinds, defaults) and
docstring agree. When a module's names, signatures or docstrings change, or
stub_types.py does, regenerate the stubs (after the in-place build):

    PYTHONPATH=. .venv/bin/python -m tests.support.stubgen
"""
import ast
import dataclasses
import enum
import importlib
import inspect
import os

import pytest

import moravelcore
from tests.support import stubgen
from tests.support.stub_types import TABLE

REGENERATE = "regenerate the stubs: PYTHONPATH=. .venv/bin/python -m tests.support.stubgen"
MODULES = stubgen.module_names()
P = inspect.Parameter


def parse(name):
    with open(stubgen.stub_path(name), encoding="utf-8") as f:
        return ast.parse(f.read())


def bound_names(body):
    """Names a stub's module or class body binds: {name: node}."""
    out = {}
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            out.setdefault(node.name, []).append(node)
        elif isinstance(node, ast.Import):
            for a in node.names:
                if a.asname == a.name:  # re-exported
                    out.setdefault(a.asname, []).append(node)
        elif isinstance(node, ast.ImportFrom):
            for a in node.names:
                if a.asname == a.name:
                    out.setdefault(a.asname, []).append(node)
        elif isinstance(node, ast.AnnAssign):
            out.setdefault(node.target.id, []).append(node)
        elif isinstance(node, ast.Assign):
            for t in node.targets:
                out.setdefault(t.id, []).append(node)
    return {k: v for k, v in out.items() if not k.startswith("_") or k in stubgen.DUNDERS}


def module_public(mod):
    """The names a stub states: never a module or another library's name the module imports."""
    return {k for k, v in vars(mod).items() if stubgen.stated(mod, k, v)}


def stated_default(node):
    """A stub parameter's default: its literal, Ellipsis for `...`, or the text of an enumeration member
    (`Kind.MEMBER`)."""
    if isinstance(node, ast.Attribute):
        return ast.unparse(node)
    value = ast.literal_eval(node)
    return value


def stub_params(fn):
    a = fn.args
    out = []
    positional = a.posonlyargs + a.args
    defaults = [None] * (len(positional) - len(a.defaults)) + list(a.defaults)
    for i, (arg, d) in enumerate(zip(positional, defaults)):
        kind = P.POSITIONAL_ONLY if i < len(a.posonlyargs) else P.POSITIONAL_OR_KEYWORD
        out.append((arg.arg, kind, P.empty if d is None else stated_default(d)))
    if a.vararg:
        out.append((a.vararg.arg, P.VAR_POSITIONAL, P.empty))
    for arg, d in zip(a.kwonlyargs, a.kw_defaults):
        out.append((arg.arg, P.KEYWORD_ONLY, P.empty if d is None else stated_default(d)))
    if a.kwarg:
        out.append((a.kwarg.arg, P.VAR_KEYWORD, P.empty))
    return out


def built_params(func):
    out = []
    for p in inspect.signature(func).parameters.values():
        default = p.default
        if isinstance(default, enum.Enum):
            default = f"{type(default).__name__}.{default.name}"
        elif default is not P.empty and stubgen.simple_literal(default) is None:
            default = Ellipsis
        out.append((p.name, p.kind, default))
    return out


def decorators(fn):
    return {d.id if isinstance(d, ast.Name) else d.attr for d in fn.decorator_list}


def docstring(node):
    return ast.get_docstring(node, clean=True)


def built_doc(obj):
    text = getattr(obj, "__doc__", None)
    return inspect.cleandoc(text) if isinstance(text, str) and text.strip() else None


def check_function(where, fn, func, kind, problems, doc_of=None):
    want = {"static": {"staticmethod"}, "class": {"classmethod"}, "property": {"property"}}.get(kind, set())
    got = decorators(fn) - {"abstractmethod", "overload"}
    if got != want:
        problems.append(f"{where}: decorated {sorted(got)}, the module has a {kind}")
    built = built_params(func)
    stub = stub_params(fn)
    if kind in ("method", "class", "property") and built and stub:
        # the instance or class: named as the module names it, its type implied
        built, stub = built[1:], stub[1:]
    if built != stub:
        problems.append(f"{where}: parameters {stub} in the stub, {built} in the module")
    if docstring(fn) != built_doc(func if doc_of is None else doc_of):
        problems.append(f"{where}: the docstring differs from the module's")
    if bool(getattr(func, "__isabstractmethod__", False)) != ("abstractmethod" in decorators(fn)):
        problems.append(f"{where}: abstract in one of stub and module only")


def check_class(where, node, cls, problems):
    stated = bound_names(node.body)
    fields = set(TABLE["fields"].get(where, {}))
    members = dict(stubgen.class_members(cls))
    if dataclasses.is_dataclass(cls):
        members.pop("__init__", None)
        for f in dataclasses.fields(cls):
            members.setdefault(f.name, None)
    if isinstance(cls, enum.EnumMeta):
        for m in cls.__members__:
            members.setdefault(m, None)
    if docstring(node) != built_doc(cls):
        problems.append(f"{where}: the docstring differs from the module's")
    extra = set(stated) - set(members) - fields
    missing = set(members) - set(stated)
    if extra:
        problems.append(f"{where}: the stub states {sorted(extra)}, which the class lacks")
    if missing:
        problems.append(f"{where}: the stub lacks {sorted(missing)}")
    for k in set(stated) & set(members):
        v = members[k]
        if v is None:
            continue
        kind, func = stubgen.unwrap(v)
        defs = [n for n in stated[k] if isinstance(n, ast.FunctionDef)]
        if isinstance(v, type):
            check_class(f"{where}.{k}", stated[k][0], v, problems)
        elif kind != "method" or stubgen.is_function(func):
            if not defs:
                problems.append(f"{where}.{k}: a function in the module, not in the stub")
                continue
            check_function(f"{where}.{k}", defs[0], func, kind, problems, v if kind == "property" else None)
            if kind == "property" and (v.fset is not None) != (len(defs) > 1):
                problems.append(f"{where}.{k}: settable in one of stub and module only")
        elif defs:
            problems.append(f"{where}.{k}: a value in the module, a function in the stub")


@pytest.mark.parametrize("name", MODULES)
def test_the_stub_states_the_module(name):
    mod = importlib.import_module(f"moravelcore.{name}")
    tree = parse(name)
    stated = bound_names(tree.body)
    problems = []
    extra = set(stated) - module_public(mod)
    missing = module_public(mod) - set(stated)
    if extra:
        problems.append(f"the stub states {sorted(extra)}, which the module lacks")
    if missing:
        problems.append(f"the stub lacks {sorted(missing)}")
    for k in set(stated) & module_public(mod):
        v = getattr(mod, k)
        node = stated[k][0]
        if isinstance(v, type) and v.__module__ == mod.__name__:
            if not isinstance(node, ast.ClassDef):
                problems.append(f"{name}.{k}: a class in the module, not in the stub")
                continue
            check_class(f"{name}.{k}", node, v, problems)
        elif stubgen.is_function(v) and v.__module__ == mod.__name__:
            if not isinstance(node, ast.FunctionDef):
                problems.append(f"{name}.{k}: a function in the module, not in the stub")
                continue
            check_function(f"{name}.{k}", node, v, "function", problems)
    assert not problems, "\n".join(problems + [REGENERATE])


@pytest.mark.parametrize("name", MODULES)
def test_the_stub_is_what_the_generator_writes(name):
    """The types come from the modules and the table: a stub edited by hand drifts."""
    with open(stubgen.stub_path(name), encoding="utf-8") as f:
        assert f.read() == stubgen.render(name), REGENERATE


def test_every_module_has_a_stub_and_the_package_is_typed():
    root = os.path.dirname(moravelcore.__file__)
    assert os.path.isfile(os.path.join(root, "py.typed"))
    stubs = {f[:-4] for f in os.listdir(root) if f.endswith(".pyi")}
    assert stubs == set(MODULES) | {"__init__"}


def test_the_package_reports_the_projects_version():
    import tomllib

    root = os.path.dirname(os.path.dirname(moravelcore.__file__))
    with open(os.path.join(root, "pyproject.toml"), "rb") as f:
        assert moravelcore.__version__ == tomllib.load(f)["project"]["version"]
    (node,) = [n for n in parse("__init__").body if isinstance(n, ast.AnnAssign)]
    assert (node.target.id, ast.unparse(node.annotation)) == ("__version__", "str")


def test_every_entry_of_the_type_table_names_a_function_and_its_parameters():
    """An entry left behind by a renamed function or parameter would type nothing."""
    problems = []
    for key, types_ in TABLE.items():
        if key in ("imports", "prelude", "fields", "attrs", "ignores", "rules", "overloads"):
            continue
        module, qual = key.split(".", 1)
        obj = importlib.import_module(f"moravelcore.{module}")
        for part in qual.split("."):
            obj = vars(obj).get(part) if isinstance(obj, type) else getattr(obj, part, None)
            if obj is None:
                break
        if obj is None:
            problems.append(f"{key}: no such function")
            continue
        _, func = stubgen.unwrap(obj)
        names = {("*" if p.kind is P.VAR_POSITIONAL else "**" if p.kind is P.VAR_KEYWORD else "") + p.name
                 for p in inspect.signature(func).parameters.values()}
        extra = set(types_) - names - {"return", "value"}
        if extra:
            problems.append(f"{key}: no parameters {sorted(extra)}")
    for key in [*TABLE["fields"], *TABLE["ignores"], *TABLE["overloads"]]:
        module, qual = key.split(".", 1)
        obj = importlib.import_module(f"moravelcore.{module}")
        for part in qual.split("."):
            obj = getattr(obj, part, None)
        if obj is None:
            problems.append(f"{key}: no such class or function")
    assert not problems, "\n".join(problems)


@pytest.mark.parametrize("name", MODULES)
def test_the_stub_runs_as_a_module(name, monkeypatch):
    """Documentation tools run a stub to read it: a class named before it is defined, or an engine the
    default install lacks, would stop them."""
    import sys
    import types

    mod = types.ModuleType(f"_stub_of_{name}")
    monkeypatch.setitem(sys.modules, mod.__name__, mod)  # a dataclass looks its module up
    # the engines a stub names absent, as in the default install
    for engine in ("pyspark", "dask", "distributed"):
        monkeypatch.setitem(sys.modules, engine, None)
    with open(stubgen.stub_path(name), encoding="utf-8") as f:
        exec(compile(f.read(), stubgen.stub_path(name), "exec"), mod.__dict__)  # noqa: S102 - our own stub
