"""Writes the type stubs of the package (moravelcore/<module>.pyi) from the
built modules: every public name, class, member and signature as the module
has it, the annotations its functions carry, the types of the hand table
(stub_types.py) where a function carries none, and each docstring.

Regenerate after changing a module's names, signatures or docstrings:

    PYTHONPATH=. .venv/bin/python -m tests.support.stubgen

(the in-place build first). tests/stubs checks the stubs against the modules.
"""
import abc
import dataclasses
import enum
import inspect
import importlib
import os
import re
import sys
import types
import typing

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PKG = "moravelcore"
P = inspect.Parameter


def module_names():
    """The package's public modules: a folder each under moravelcore/ or standins/."""
    names = set()
    for top in ("moravelcore", "standins"):
        for entry in os.listdir(os.path.join(ROOT, top)):
            if os.path.isfile(os.path.join(ROOT, top, entry, "CMakeLists.txt")):
                names.add(entry)
    return sorted(names)


def stub_path(name):
    return os.path.join(ROOT, PKG, name + ".pyi")


def public(name):
    return not name.startswith("_")


# the special members a stub states besides the public ones
DUNDERS = ("__init__", "__call__", "__del__")


def class_members(cls):
    """The members a stub states: the public ones, the constructor, the call and the finaliser."""
    return [(k, v) for k, v in vars(cls).items() if public(k) or k in DUNDERS]


def simple_literal(value):
    """The literal text of a default a stub can state, or None."""
    if value is None or isinstance(value, (bool, int, float, str, bytes)) and type(value) in (
            bool, int, float, str, bytes):
        if isinstance(value, float) and (value != value or value in (float("inf"), float("-inf"))):
            return None
        text = repr(value)
        return text if len(text) <= 80 else None
    if type(value) is tuple and all(simple_literal(v) is not None for v in value):
        text = repr(value)
        return text if len(text) <= 80 else None
    return None


def member_default(value, ann):
    """An enumeration member as a default, `Kind.MEMBER`, where the annotation names its class (so the stub
    has the name); otherwise None. A reader then sees which member it is, not `...`."""
    kind = type(value).__name__
    if isinstance(value, enum.Enum) and re.search(rf"(?<![\w.]){kind}\b", ann):
        return f"{kind}.{value.name}"
    return None


def unwrap(member):
    """(kind, function) of a class member: 'static', 'class', 'property' or 'method'."""
    if isinstance(member, staticmethod):
        return "static", member.__func__
    if isinstance(member, classmethod):
        return "class", member.__func__
    if isinstance(member, property):
        return "property", member.fget
    return "method", member


def is_function(obj):
    return isinstance(obj, (types.FunctionType, types.BuiltinFunctionType)) or \
        type(obj).__module__ == PKG and type(obj).__name__ == "function"


class Writer:
    """One stub: the imports it needs and its lines."""

    def __init__(self, mod, table):
        self.mod = mod
        self.name = mod.__name__.rsplit(".", 1)[1]
        self.table = table
        self.imports = {}  # line -> None, in order
        self.lines = []

    # --- types -----------------------------------------------------------
    def need(self, line):
        self.imports.setdefault(line, None)

    def ref(self, obj):
        """The text that names a class or alias in this stub."""
        if obj is type(None) or obj is None:
            return "None"
        if obj is typing.Any:
            self.need("from typing import Any")
            return "Any"
        modname = getattr(obj, "__module__", None)
        qual = getattr(obj, "__qualname__", None) or getattr(obj, "__name__", None)
        if isinstance(obj, types.ModuleType):
            self.need("from typing import Any")
            return "Any"
        if modname == "builtins":
            return qual
        if modname == self.mod.__name__:
            return qual
        if modname and modname.startswith(PKG + "."):
            top = qual.split(".")[0]
            if getattr(self.mod, top, None) is getattr(sys.modules[modname], top):
                return qual  # bound here under its own name
            short = modname.split(".", 1)[1]
            self.need(f"import {modname} as _{short}")
            return f"_{short}.{qual}"
        if modname == "pandas.core.frame":
            modname = "pandas"
        if (modname, qual) == ("_thread", "lock"):
            qual = "LockType"  # the lock type's name on every CPython typeshed knows
        # an outside name under a private alias: the stub re-exports nothing of another library
        alias = "_" + modname.replace(".", "_")
        self.need(f"import {modname} as {alias}")
        return f"{alias}.{qual}"

    def text(self, hint):
        """The stub text of an annotation the module carries."""
        if hint is inspect.Parameter.empty:
            return None
        if isinstance(hint, str):
            return self.text_of_string(hint)
        if isinstance(hint, typing.ForwardRef):
            return self.text_of_string(hint.__forward_arg__)
        origin = typing.get_origin(hint)
        if origin is not None:
            args = typing.get_args(hint)
            if origin is typing.Union:
                parts = [self.text(a) for a in args]
                if "Any" in parts:
                    return "Any"
                return " | ".join(dict.fromkeys(parts))
            if origin is collections_abc_callable():
                self.need("from typing import Any, Callable")
                return "Callable[..., Any]"
            name = {list: "list", dict: "dict", tuple: "tuple", set: "set", frozenset: "frozenset",
                    type: "type"}.get(origin)
            if name is None:
                return self.ref(origin)
            return f"{name}[{', '.join(self.text(a) for a in args)}]"
        if hint is typing.Callable:
            self.need("from typing import Any, Callable")
            return "Callable[..., Any]"
        if hint in (list, dict, tuple, set):
            self.need("from typing import Any")
            return {list: "list[Any]", dict: "dict[Any, Any]", tuple: "tuple[Any, ...]",
                    set: "set[Any]"}[hint]
        if isinstance(hint, type) or hint is typing.Any or hint is None:
            return self.ref(hint)
        if isinstance(hint, types.ModuleType):
            self.need("from typing import Any")
            return "Any"
        raise TypeError(f"{self.mod.__name__}: no stub text for annotation {hint!r}")

    def text_of_string(self, text):
        """A text annotation: read as the module would read it."""
        if text == "unicode":  # the text type of the formula functions' declarations
            return "str"
        if text in FRAMES:
            return self.frame_alias(text)
        ns = dict(vars(typing))
        ns.update(vars(self.mod))
        ns.update(vars(__import__("builtins")))
        try:
            value = eval(text, ns)  # noqa: S307 - annotation texts of our own modules
        except NameError:
            for mod in list(sys.modules.values()):
                if getattr(mod, "__name__", "").startswith(PKG + ".") and hasattr(mod, text):
                    return self.ref(getattr(mod, text))
            raise
        return self.text(value)

    def frame_alias(self, name):
        self.aliases[name] = FRAMES[name]
        return "_" + name

    aliases = None

    def annotation(self, qual, param, hint, default=P.empty):
        """A parameter's or result's type: the table's, else the module's own annotation, else
        bool for a flag (a parameter whose default is True or False), else Any."""
        given = self.table.get(f"{self.name}.{qual}", {}).get(param)
        if given is not None:
            return given
        for module, pattern, types_ in self.table.get("rules", ()):
            if module == self.name and re.fullmatch(pattern, qual) and param in types_:
                return types_[param]
        if param == "return" and qual.endswith(".from_value") and isinstance(
                getattr(self.mod, qual.split(".")[0], None), enum.EnumMeta):
            self.need("from typing import Self")
            return "Self"  # the member of the stored text
        got = self.text(hint)
        if got is not None:
            return got
        inherited = self.inherited(qual, param)
        if inherited is not None:
            return inherited
        if type(default) is bool:
            return "bool"
        self.need("from typing import Any")
        return "Any"

    def inherited(self, qual, param):
        """The type a base class gives the same parameter (or result) of the method it declares."""
        owner, _, method = qual.rpartition(".")
        cls = getattr(self.mod, owner, None) if owner and "." not in owner else None
        if not isinstance(cls, type):
            return None
        for base in cls.__mro__[1:]:
            member = vars(base).get(method)
            if member is None or not base.__module__.startswith(PKG + "."):
                continue
            key = f"{base.__module__.split('.', 1)[1]}.{base.__qualname__}.{method}"
            given = self.table.get(key, {}).get(param)
            if given is not None:
                if base.__module__ != self.mod.__name__:
                    return None  # a table text names things as the base's own stub does
                return given
            _, func = unwrap(member)
            try:
                sig = inspect.signature(func)
            except (TypeError, ValueError):
                return None
            hint = sig.return_annotation if param == "return" else \
                sig.parameters[param].annotation if param in sig.parameters else P.empty
            if hint is not P.empty:
                return self.text(hint)
        return None

    # --- members ---------------------------------------------------------
    def signature(self, qual, func, kind):
        sig = inspect.signature(func)
        params = list(sig.parameters.values())
        out = []
        slash = star = False
        for i, p in enumerate(params):
            if p.kind is not P.POSITIONAL_ONLY and any(q.kind is P.POSITIONAL_ONLY for q in params[:i]) \
                    and not slash:
                out.append("/")
                slash = True
            if p.kind is P.KEYWORD_ONLY and not star:
                out.append("*")
                star = True
            first = i == 0 and kind in ("method", "class", "property")
            if p.kind is P.VAR_POSITIONAL:
                star = True
                out.append(f"*{p.name}: {self.annotation(qual, '*' + p.name, p.annotation)}")
                continue
            if p.kind is P.VAR_KEYWORD:
                out.append(f"**{p.name}: {self.annotation(qual, '**' + p.name, p.annotation)}")
                continue
            if first:
                out.append(p.name)
                continue
            ann = self.annotation(qual, p.name, p.annotation, p.default)
            if p.default is None and ann != "Any" and not optional(ann):
                ann += " | None"  # what the function takes when the argument is left out
            if p.default is P.empty:
                out.append(f"{p.name}: {ann}")
            else:
                lit = simple_literal(p.default) or member_default(p.default, ann)
                out.append(f"{p.name}: {ann} = {lit if lit is not None else '...'}")
        if params and all(p.kind is P.POSITIONAL_ONLY for p in params) and not slash:
            out.append("/")
        if qual.endswith(("__init__", "__del__")):
            ret = "None"
        else:
            ret = self.annotation(qual, "return", sig.return_annotation)
        return f"({', '.join(out)}) -> {ret}"

    def doc(self, obj, indent):
        text = getattr(obj, "__doc__", None)
        if not isinstance(text, str) or not text.strip():
            return []
        body = inspect.cleandoc(text).replace("\\", "\\\\").replace('"""', '\\"\\"\\"')
        lines = body.split("\n")
        if len(lines) == 1:
            return [f'{indent}"""{lines[0]}"""']
        return [f'{indent}"""{lines[0]}'] + [f"{indent}{x}" if x else "" for x in lines[1:]] + [f'{indent}"""']

    def function(self, name, func, qual, kind, indent, doc_of=None):
        body = self.doc(func if doc_of is None else doc_of, indent + "    ")
        lines = []
        if getattr(func, "__isabstractmethod__", False):
            self.need("from abc import abstractmethod")
            lines.append(f"{indent}@abstractmethod")
        lines.append(f"{indent}def {name}{self.signature(qual, func, kind)}:" + ("" if body else " ..."))
        return lines + body

    def value_type(self, value):
        if isinstance(value, bool) or value is None:
            return "bool" if value is not None else "None"
        if type(value) in (int, float, str, bytes):
            return type(value).__name__
        if type(value) in (list, tuple, set, frozenset):
            inner = sorted({self.value_type(v) for v in value}) or ["Any"]
            if "Any" in inner:
                self.need("from typing import Any")
            inner_text = " | ".join(inner)
            return {list: f"list[{inner_text}]", tuple: f"tuple[{inner_text}, ...]",
                    set: f"set[{inner_text}]", frozenset: f"frozenset[{inner_text}]"}[type(value)]
        if type(value) is dict:
            keys = sorted({self.value_type(v) for v in value}) or ["Any"]
            vals = sorted({self.value_type(v) for v in value.values()}) or ["Any"]
            if "Any" in keys + vals:
                self.need("from typing import Any")
            return f"dict[{' | '.join(keys)}, {' | '.join(vals)}]"
        if isinstance(value, type):
            return f"type[{self.ref(value)}]"
        return self.ref(type(value))

    def klass(self, cls, indent=""):
        bases = [self.ref(b) for b in cls.__bases__ if b is not object]
        if type(cls) is abc.ABCMeta and not any(isinstance(b, abc.ABCMeta) for b in cls.__bases__):
            self.need("import abc")
            bases.append("metaclass=abc.ABCMeta")
        is_enum = isinstance(cls, enum.EnumMeta)
        is_dc = dataclasses.is_dataclass(cls)
        lines = []
        if is_dc:
            self.need("from dataclasses import dataclass")
            lines.append(f"{indent}@dataclass")
        lines.append(f"{indent}class {cls.__name__}" + (f"({', '.join(bases)})" if bases else "") + ":")
        inner = indent + "    "
        body = self.doc(cls, inner)
        members = dict(class_members(cls))
        if is_enum:
            for m in cls.__members__.values():
                body.append(f"{inner}{m.name} = {simple_literal(m.value) or '...'}")
                members.pop(m.name, None)
        fields = set()
        if is_dc:
            for f in dataclasses.fields(cls):
                fields.add(f.name)
                ann = self.text(f.type)
                if f.default is not dataclasses.MISSING:
                    lit = simple_literal(f.default)
                    body.append(f"{inner}{f.name}: {ann} = {lit if lit is not None else '...'}")
                elif f.default_factory is not dataclasses.MISSING:
                    body.append(f"{inner}{f.name}: {ann} = ...")
                else:
                    body.append(f"{inner}{f.name}: {ann}")
        for fname, ftype in self.table.get("fields", {}).get(f"{self.name}.{cls.__qualname__}", {}).items():
            if fname not in members:
                body.append(f"{inner}{fname}: {ftype}")
        for k, v in members.items():
            if k in fields or is_dc and k == "__init__":
                continue
            qual = f"{cls.__qualname__}.{k}"
            kind, func = unwrap(v)
            if isinstance(v, type):
                body += self.klass(v, inner)
            elif isinstance(v, property):
                self.need("from typing import Any")
                body.append(f"{inner}@property")
                # the property's own text: what help() and an editor's hover show
                body += self.function(k, func, qual, kind, inner, doc_of=v)
                if v.fset is not None:
                    # a setting's setter takes what its text form can be made of
                    ann = self.table.get(f"{self.name}.{qual}", {}).get("value", "Any")
                    self.need("from typing import Any")
                    body.append(f"{inner}@{k}.setter")
                    body.append(f"{inner}def {k}(self, value: {ann}) -> None: ...")
            elif kind in ("static", "class") or is_function(func):
                forms = self.table.get("overloads", {}).get(f"{self.name}.{qual}")
                if forms:
                    # what each form of argument gives, one signature a form (the parameters as the module's)
                    self.need("from typing import overload")
                    doc = self.doc(func, inner + "    ")
                    for form in forms:
                        body.append(f"{inner}@overload")
                        if kind in ("static", "class"):
                            body.append(f"{inner}@{kind}method")
                        body.append(f"{inner}def {k}{form}:" + ("" if doc else " ..."))
                        body += doc
                    continue
                if kind == "static":
                    body.append(f"{inner}@staticmethod")
                elif kind == "class":
                    body.append(f"{inner}@classmethod")
                body += self.function(k, func, qual, kind, inner)
                note = self.table.get("ignores", {}).get(f"{self.name}.{qual}")
                if note:
                    i = next(j for j in range(len(body) - 1, -1, -1) if body[j].lstrip().startswith("def "))
                    body[i] += f"  # {note}"
            else:
                typ = self.table.get("attrs", {}).get(f"{self.name}.{qual}") or self.value_type(v)
                body.append(f"{inner}{k}: {typ}")
        if not body:
            body = [f"{inner}..."]
        return lines + body

    # --- the module ------------------------------------------------------
    def render(self):
        self.aliases = {}
        mod = self.mod
        for k, v in vars(mod).items():
            if not stated(mod, k, v):
                continue
            home = getattr(v, "__module__", None)
            if isinstance(v, type) and home == mod.__name__:
                self.lines.append("")
                self.lines += self.klass(v)
            elif (isinstance(v, type) or callable(v)) and home and home != mod.__name__ \
                    and getattr(sys.modules.get(home), getattr(v, "__name__", ""), None) is v:
                self.lines.append(f"from {home} import {v.__name__} as {k}")
            elif is_function(v) and home == mod.__name__:
                self.lines.append("")
                self.lines += self.function(k, v, k, "function", "")
            else:
                owner = sys.modules.get(type(v).__module__)
                if owner is not None and owner is not mod and getattr(owner, k, None) is v:
                    self.lines.append(f"from {owner.__name__} import {k} as {k}")
                else:
                    typ = self.table.get("attrs", {}).get(f"{self.name}.{k}") or self.value_type(v)
                    self.lines.append(f"{k}: {typ}")
        if isinstance(vars(mod).get("__all__"), (list, tuple)):
            self.lines[:0] = ["", "__all__ = ["] + [f"    {n!r}," for n in mod.__all__] + ["]"]
        if "TYPE_CHECKING" in vars(mod):
            # not stated, yet known: stubtest takes a module's plain value for its own
            self.need("from typing import TYPE_CHECKING")
        head = [f'"""Types of {mod.__name__}; written by tests/support/stubgen.py from the built module."""']
        doc = self.doc(mod, "")
        if doc:
            head = doc
        # the frames the table's texts name, and those the frames they name are made of
        used = "\n".join(self.lines + self.table.get("prelude", {}).get(self.name, []))
        for name in FRAMES:
            if re.search(rf"\b_{name}\b", used):
                self.frame_alias(name)
        for name in list(self.aliases):
            for part in re.findall(r"\b_(\w+)", FRAMES[name][0]):
                if part in FRAMES:
                    self.frame_alias(part)
        alias_lines = []
        engines = []
        for name in FRAMES:  # the order of FRAMES: an alias after the ones it names
            if name not in self.aliases:
                continue
            text, imports_ = FRAMES[name]
            for line in imports_:
                if line.startswith("import pandas"):
                    self.need(line)
                else:
                    engines.append(line)
            if "Any" in text:
                self.need("from typing import Any")
            # text: the engines are read by a checker only, and a tool that runs the stub has none of them
            line = f'_{name}: TypeAlias = "{text}"'
            if name == "DaskDataFrame":
                # Dask 2024's dask.dataframe binds DataFrame without exporting it, which a strict check refuses
                line += "  # type: ignore[name-defined, unused-ignore]"
            alias_lines.append(line)
        imports = sorted(self.imports, key=lambda s: (not s.startswith("import"), s))
        if alias_lines:
            imports.append("from typing import TypeAlias")
        if engines:
            imports.append("from typing import TYPE_CHECKING")
            # an engine the default install lacks: a checker without it reads its frames as Any, and a
            # tool that runs the stub (pdoc) never imports it
            alias_lines = ["if TYPE_CHECKING:"] + [
                f"    {line}  # type: ignore[import-not-found, unused-ignore]" for line in sorted(set(engines))
            ] + [""] + alias_lines
        body = [x for x in self.lines]
        prelude = self.table.get("prelude", {}).get(self.name, [])
        used = "\n".join(body + prelude + alias_lines)
        bound = set(bound_here(body))
        for line in self.table.get("imports", {}).get(self.name, ()):
            imports += used_imports(line, used, bound)
        imports = sorted(set(imports), key=lambda s: (not s.startswith("import"), s))
        # module imports and neighbours' names first, then the definitions
        binds = [x for x in body if x.startswith(("import ", "from "))]
        defs = [x for x in body if not x.startswith(("import ", "from "))]
        # annotations stay text when the stub is run: a class may name one defined below it
        out = head + ["", "from __future__ import annotations", ""] + imports + [""] + binds + ([""] + alias_lines if alias_lines else []) \
            + ([""] + prelude if prelude else []) + defs
        text = "\n".join(out).strip() + "\n"
        while "\n\n\n" in text:
            text = text.replace("\n\n\n", "\n\n")
        text = re.sub(r"\n(    [^\n]*)\n(?=[A-Za-z_])", "\\n\\1\\n\\n", text)  # a class body ends with a blank line
        return text.replace("\n\nclass ", "\n\n\nclass ").replace("\n\ndef ", "\n\n\ndef ") \
            .replace("\n\n@dataclass", "\n\n\n@dataclass")


def in_package(name):
    return isinstance(name, str) and name.startswith(PKG + ".")


def stated(mod, k, v):
    """Whether a module's public name belongs in its stub: its own classes, functions and values, and
    the package's names it binds. A module, or another library's name it imports for its own use
    (os, cast, TYPE_CHECKING, boto's clients), is no name of its interface: a stub that stated it
    would offer it to every completion list."""
    if not public(k) or isinstance(v, types.ModuleType) or k == "TYPE_CHECKING":
        return False
    home = getattr(v, "__module__", None)
    if (isinstance(v, type) or callable(v)) and isinstance(home, str) and home != mod.__name__:
        return in_package(home)
    owner = sys.modules.get(type(v).__module__)
    if owner is not None and owner is not mod and getattr(owner, k, None) is v:
        return in_package(owner.__name__)
    return True


def bound_here(lines):
    """Names the stub's own import lines bind."""
    for line in lines:
        m = re.match(r"(?:from \S+ )?import (\S+) as (\w+)$", line)
        if m:
            yield m.group(2)


def used_imports(line, text, bound):
    """The part of a table's import line that the stub's text uses and does not bind itself."""
    m = re.match(r"import (\S+) as (\w+)$", line)
    if m:
        return [line] if re.search(rf"\b{m.group(2)}\.", text) and m.group(2) not in bound else []
    m = re.match(r"from (\S+) import (.+)$", line)
    if m:
        names = [n.strip() for n in m.group(2).split(",")]
        keep = [n for n in names if n not in bound and re.search(rf"(?<![\w.]){n}\b", text)]
        return [f"from {m.group(1)} import {', '.join(keep)}"] if keep else []
    m = re.match(r"import (\S+)$", line)
    if m:
        return [line] if re.search(rf"\b{re.escape(m.group(1))}\.", text) else []
    raise ValueError(f"an import line stubgen cannot read: {line}")


def optional(text):
    """Whether a type text admits None at its top level."""
    depth, part, parts = 0, "", []
    for ch in text:
        depth += ch == "["
        depth -= ch == "]"
        if ch == "|" and depth == 0:
            parts.append(part.strip())
            part = ""
        else:
            part += ch
    parts.append(part.strip())
    return "None" in parts or text.startswith("Optional[")


def collections_abc_callable():
    import collections.abc

    return collections.abc.Callable


# The data frame of every engine, as the step executor declares its frames;
# an engine whose library is absent here (RAPIDS) is Any.
# (type text, the imports it needs): every engine but pandas is an extra the default install lacks,
# imported for a checker only; one absent reads as Any. Dask's frame is the class dask.dataframe
# names in the release installed (Dask's own or dask-expr's).
FRAMES = {
    "PandasDataFrame": ("_pandas.DataFrame", ("import pandas as _pandas",)),
    "DaskDataFrame": ("_dask_dataframe.DataFrame", ("import dask.dataframe as _dask_dataframe",)),
    "RapidsDataFrame": ("_cudf.DataFrame", ("import cudf as _cudf",)),
    "RapidsDaskDataFrame": ("_dask_cudf.DataFrame", ("import dask_cudf as _dask_cudf",)),
    "SparkPandasDataFrame": ("_pyspark_pandas.DataFrame[Any]", ("import pyspark.pandas as _pyspark_pandas",)),
    # a frame of any engine: what a worksheet holds
    "Frame": ("_PandasDataFrame | _DaskDataFrame | _RapidsDataFrame | _RapidsDaskDataFrame | _SparkPandasDataFrame",
              ()),
}


def render(name):
    from tests.support.stub_types import TABLE

    mod = importlib.import_module(f"{PKG}.{name}")
    return Writer(mod, TABLE).render()


def main():
    for name in module_names():
        with open(stub_path(name), "w", encoding="utf-8") as f:
            f.write(render(name))
    print(f"wrote {len(module_names())} stubs in {PKG}/")


if __name__ == "__main__":
    main()
