"""Every built module offers the names and signatures its users rely on."""
import ast
import importlib
import inspect

import pytest

from tests.public_names.names_table import (ABSTRACT, BASES, CLASS_ORDER, CONSTANTS, NAMES, ORDER,
                                            SIGNATURES)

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
    ("sky_node", "PingRequest", "req_def", "PingRequest"), ("sky_node", "SkyConfManager", "sky_conf", "SkyConfManager"),
    *[("sky_node", n, "sky_def", n) for n in (
        "CloudInstanceTypeDef", "CloudRegionDef", "CloudInstanceConfig", "CloudInstances", "CloudAuth", "AWSCloudAuth",
        "SkyNode", "AWSSkyNode", "NodeState", "SecurityGroupRule", "SecurityGroupRules", "InstanceTemplate",
        "MpSubscription", "CpuPaygMpSubscription", "InstanceTemplatePayType", "GpuPaygMpSubscription",
        "CpuByolMpSubscription", "GpuByolMpSubscription", "CloudRegions")],
    *[("sky_node", n, "base_conf", n) for n in ("base_conf_glbl", "log_manager_glbl")],
    *[("sky_node", n, "base_def", n) for n in ("OPResult", "OPResultErrorCode", "SdkInteraction")],
    ("sky_node", "RuntimeHelper", "runtime_helper", "RuntimeHelper"),
    ("sky_node", "ObjectMetaTextUtil", "util", "ObjectMetaTextUtil"),
    ("sky_node", "WebSocketClient", "sock_client", "WebSocketClient"),
    ("sky_node", "Session", "boto3.session", "Session"), ("sky_node", "BaseClient", "botocore.client", "BaseClient"),
    ("gateway_manager", "pd", "pandas", None),
    *[("gateway_manager", n, "req_base", n) for n in ("MVLRequest", "MVLResponse")],
    *[("gateway_manager", n, "req_def", n) for n in (
        "PingRequest", "ViewLogsRequest", "ViewLogsResponse", "CloneLogsRequest", "CreateWorkerRequest",
        "CreateWorkerResponse", "KillWorkerRequest", "KillWorkersRequest", "RestartNodeSvcRequest",
        "ReplicateNodeRequest")],
    *[("gateway_manager", n, "sky_def", n) for n in (
        "SkyNode", "CloudRegionDef", "CloudAuth", "CloudInstanceTypeDef", "CloudInstanceConfig", "InstanceTemplate",
        "NodeState", "InstanceTemplatePayType")],
    ("gateway_manager", "CloudManager", "sky_node", "CloudManager"),
    *[("gateway_manager", n, "base_conf", n) for n in ("log_manager_glbl", "base_conf_glbl")],
    *[("gateway_manager", n, "base_def", n) for n in ("OPResult", "BaseDef")],
    ("gateway_manager", "InstanceFilesManager", "host_files_mgr", "InstanceFilesManager"),
    ("gateway_manager", "member_node_conf_glbl", "member_node_conf", "member_node_conf_glbl"),
    ("gateway_manager", "WebSocketClient", "sock_client", "WebSocketClient"),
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


CONST_ROWS = [pytest.param(m, q, v, id=f"{m}.{q}") for m, rows in CONSTANTS.items() for q, v in rows]


@pytest.mark.parametrize("module, qual, value", CONST_ROWS)
def test_constants(module, qual, value):
    got = lookup(module, qual)
    assert type(got) is type(value) and got == value


CLASS_ROWS = [(m, c) for m, classes in BASES.items() for c in classes]


@pytest.mark.parametrize("module, cls", CLASS_ROWS, ids=[f"{m}.{c}" for m, c in CLASS_ROWS])
def test_bases(module, cls):
    assert [b.__name__ for b in lookup(module, cls).__bases__] == BASES[module][cls]


ABSTRACT_ROWS = [(m, c) for m, classes in ABSTRACT.items() for c in classes]


@pytest.mark.parametrize("module, cls", ABSTRACT_ROWS, ids=[f"{m}.{c}" for m, c in ABSTRACT_ROWS])
def test_abstract_operations(module, cls):
    klass = lookup(module, cls)
    want = ABSTRACT[module][cls]
    assert sorted(getattr(klass, "__abstractmethods__", ())) == sorted(want)
    if want:
        with pytest.raises(TypeError, match="abstract"):
            klass.__new__(klass)


def unmangled(cls, name):
    prefix = f"_{cls.__name__}__"
    return name[len(prefix) - 2:] if name.startswith(prefix) else name


ORDER_ROWS = [(m, c) for m, classes in ORDER.items() for c in classes]


@pytest.mark.parametrize("module, cls", ORDER_ROWS, ids=[f"{m}.{c}" for m, c in ORDER_ROWS])
def test_members_are_defined_in_order(module, cls):
    klass = lookup(module, cls)
    want = ORDER[module][cls]
    own = [unmangled(klass, n) for n in vars(klass)]
    assert [n for n in own if n in want] == want


@pytest.mark.parametrize("module", CLASS_ORDER)
def test_classes_are_defined_in_order(module):
    mod = load(module)
    own = [n for n, v in vars(mod).items() if isinstance(v, type) and v.__module__ == mod.__name__]
    assert own == CLASS_ORDER[module]
