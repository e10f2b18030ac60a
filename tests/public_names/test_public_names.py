"""Every built module offers the names and signatures its users rely on."""
import ast
import importlib
import inspect

import pytest

from tests.public_names.names_table import NAMES, SIGNATURES

P = inspect.Parameter
ANY = object()  # a default whose value the table does not fix

# Names a module binds from a neighbour: (module, name, home module, name there).
IMPORTS = [
    *[("wbk", n, "req_base", n) for n in ("ConnConf", "ConnConfFactory", "EngConf", "DaskEngConf", "RapidsEngConf",
                                          "RapidsDaskEngConf", "SparkEngConf", "PandasEngConf", "AutoEngConf")],
    *[("wbk", n, "base_def", n) for n in ("MVLEng", "BaseDef", "MvlDeserializer")],
    *[("wbk", n, "steps", n) for n in ("Step", "StepType", "StepParam")],
    *[("wbk", n, "util", n) for n in ("MathUtil", "NumberUtil")],
    ("wbk", "threading", "threading", None), ("wbk", "uuid", "uuid", None),
    ("wbk", "datetime", "datetime", "datetime"), ("wbk", "Enum", "enum", "Enum"), ("wbk", "pd", "pandas", None),
    ("wrangle", "pd", "pandas", None),
    *[("wrangle", n, "req_base", n) for n in ("ConnConfFactory", "InMemoryConnConf", "DiskFileConnConf")],
    *[("wrangle", n, "base_def", n) for n in ("MVLCoreType", "MVLFunction", "MVLEng", "BaseDef")],
    ("wrangle", "WrangleC2", "wrangle2", "WrangleC2"),
    *[("wrangle", n, "steps", n) for n in ("Step", "StepType", "StepParam")],
    ("sky_def", "datetime", "datetime", None), ("sky_def", "threading", "threading", None),
    ("sky_def", "ABC", "abc", "ABC"), ("sky_def", "abstractmethod", "abc", "abstractmethod"),
    ("sky_def", "Enum", "enum", "Enum"),
    *[("sky_def", n, "typing", n) for n in ("List", "Optional", "Union", "Tuple")],
    ("sky_def", "uuid4", "uuid", "uuid4"), ("sky_def", "base_conf_glbl", "base_conf", "base_conf_glbl"),
    ("sky_def", "BaseDef", "base_def", "BaseDef"), ("sky_def", "SSOException", "base_def", "SSOException"),
    ("sky_def", "SysCmd", "sock_protocol", "SysCmd"),
]


def load(name):
    try:
        return importlib.import_module("moravelcore." + name)
    except ModuleNotFoundError:
        return importlib.import_module(name)


def lookup(module, dotted):
    obj = load(module)
    for part in dotted.split("."):
        obj = getattr(obj, part)
    return obj


@pytest.mark.parametrize("module, name, home, home_name", IMPORTS, ids=[f"{m}.{n}" for m, n, _, _ in IMPORTS])
def test_bound_imports_are_the_home_modules_objects(module, name, home, home_name):
    got = getattr(load(module), name)
    want = load(home) if home_name is None else getattr(load(home), home_name)
    assert got is want


NAME_ROWS = [(m, owner, n) for m, owners in NAMES.items() for owner, ns in owners.items() for n in ns]


@pytest.mark.parametrize("module, owner", [(m, o) for m, owners in NAMES.items() for o in owners])
def test_defined_names_exist(module, owner):
    where = lookup(module, owner) if owner else load(module)
    missing = [n for n in NAMES[module][owner] if not hasattr_path(where, n)]
    assert missing == []


def hasattr_path(obj, dotted):
    try:
        for part in dotted.split("."):
            obj = getattr(obj, part)
    except AttributeError:
        return False
    return True


def expected(text):
    """(name, kind, default) of each parameter of a Python parameter list."""
    args = ast.parse(f"def f{text}: pass").body[0].args
    out = []
    pos = args.posonlyargs + args.args
    defaults = [None] * (len(pos) - len(args.defaults)) + args.defaults
    for i, (a, d) in enumerate(zip(pos, defaults)):
        kind = P.POSITIONAL_ONLY if i < len(args.posonlyargs) else P.POSITIONAL_OR_KEYWORD
        out.append((a.arg, kind, value_of(d)))
    if args.vararg:
        out.append((args.vararg.arg, P.VAR_POSITIONAL, P.empty))
    for a, d in zip(args.kwonlyargs, args.kw_defaults):
        out.append((a.arg, P.KEYWORD_ONLY, value_of(d)))
    if args.kwarg:
        out.append((args.kwarg.arg, P.VAR_KEYWORD, P.empty))
    return out


def value_of(node):
    if node is None:
        return P.empty
    value = ast.literal_eval(node)
    return ANY if value is Ellipsis else value


def actual(obj, want):
    params = list(inspect.signature(obj).parameters.values())
    # An instance method read from its class still lists its instance.
    if params and params[0].name == "self" and not isinstance(obj, type) and (not want or want[0][0] != "self"):
        params = params[1:]
    return params


def refuses_keywords(f):
    """A function that binds its one argument by position alone says so."""
    try:
        f(_no_such_parameter=1)
    except TypeError as e:
        return str(e).endswith("takes no keyword arguments")
    return False


SIG_ROWS = [pytest.param(m, q, t, id=f"{m}.{q}") for m, rows in SIGNATURES.items() for q, t in rows]


@pytest.mark.parametrize("module, qual, text", SIG_ROWS)
def test_signatures(module, qual, text):
    obj = lookup(module, qual)
    want = expected(text)
    got = actual(obj, want)
    assert [p.name for p in got] == [n for n, _, _ in want]
    ours = type(obj).__module__ == "moravelcore" or isinstance(obj, type)
    for p, (name, kind, default) in zip(got, want):
        assert p.kind == kind, name
        # The signature tells the truth: a lone parameter it lists as
        # positional-or-keyword is accepted by name, a positional-only one is not.
        if len(got) == 1 and ours and name != "self":
            assert refuses_keywords(obj) == (kind == P.POSITIONAL_ONLY), name
        if default is ANY:
            assert p.default is not P.empty, f"{name} needs a default"
        elif default is P.empty:
            assert p.default is P.empty, f"{name} has no default"
        else:
            assert type(p.default) is type(default) and p.default == default, name
