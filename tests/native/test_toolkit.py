"""The toolkit's contract, shown on the probe module built from it."""
import abc
import inspect
import os
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
import _mvl_probe as p  # noqa: E402


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: p.full(), "full() takes at least 1 positional argument (0 given)"),
        (lambda: p.full(1, 2, 3, 4), "full() needs keyword-only argument d"),
        (lambda: p.two(1), "two() takes exactly 2 positional arguments (1 given)"),
        (lambda: p.two(1, 2, 3), "two() takes exactly 2 positional arguments (3 given)"),
        (lambda: p.two(1, 2, z=2), "two() got an unexpected keyword argument 'z'"),
        (lambda: p.two(1, 2, x=2), "two() got multiple values for keyword argument 'x'"),
        (lambda: p.typed(), "typed() takes at least 1 positional argument (0 given)"),
        (lambda: p.typed(1, 2, 3), "typed() takes at most 2 positional arguments (3 given)"),
        (lambda: p.one(), "one() takes exactly one argument (0 given)"),
        (lambda: p.one(1, 2), "one() takes exactly one argument (2 given)"),
        (lambda: p.one(z=1), "one() got an unexpected keyword argument 'z'"),
        (lambda: p.one(1, n=1), "one() got multiple values for keyword argument 'n'"),
        (lambda: p.one_po(n=1), "one_po() takes no keyword arguments"),
        (lambda: p.one_po(), "one_po() takes exactly one argument (0 given)"),
        (lambda: p.po_hinted(d={}), "po_hinted() takes no keyword arguments"),
        (lambda: p.po_hinted({}, z=1), "po_hinted() takes no keyword arguments"),
        (lambda: p.po_hinted(), "po_hinted() takes exactly 1 positional argument (0 given)"),
        (lambda: p.po_hinted({}, {}), "po_hinted() takes exactly 1 positional argument (2 given)"),
        (lambda: p.po_result(z=1), "po_result() takes no keyword arguments"),
        (lambda: p.po_default(n=1), "po_default() takes no keyword arguments"),
        (lambda: p.po_pair(1, b=2), "po_pair() takes no keyword arguments"),
        (lambda: p.po_pair(1, 2, 3), "po_pair() takes exactly 2 positional arguments (3 given)"),
        (lambda: p.none(1), "none() takes no arguments (1 given)"),
        (lambda: p.none(k=1), "none() takes no keyword arguments"),
        (lambda: p.star(k=1), "star() got an unexpected keyword argument 'k'"),
        (lambda: p.typed(1), "Argument 't' has incorrect type (expected str, got int)"),
        (lambda: p.typed(type("S", (str,), {})("x")), "Argument 't' has incorrect type (expected str, got S)"),
        (lambda: p.typed("a", "b"), "must be real number, not str"),
        (lambda: p.ret_str(1), "Expected str, got int"),
        (lambda: p.typed2([]), "Argument 'd' has incorrect type (expected dict, got list)"),
        (lambda: p.typed2(__import__("collections").OrderedDict()), "Argument 'd' has incorrect type (expected dict, got collections.OrderedDict)"),
    ],
)
def test_argument_errors(call, message):
    with pytest.raises(TypeError) as ei:
        call()
    assert str(ei.value) == message


def test_binding_of_every_parameter_kind():
    assert p.full(1, d=4) == (1, 2, 3, (), 4, 5, {})
    # One parameter that is not positional-only is taken by name too.
    assert p.one(n=7) == 7 and p.one(7) == 7 and p.one_po(7) == 7
    assert p.po_hinted({}) == {} and p.po_default() == 0 and p.po_pair(1, 2) == (1, 2)
    assert p.full(1, 2, 3, 9, 9, d=4, e=6, z=1) == (1, 2, 3, (9, 9), 4, 6, {"z": 1})
    assert p.full(1, c=7, d=0) == (1, 2, 7, (), 0, 5, {})
    # A keyword naming a positional-only parameter goes to **kwargs.
    assert p.full(1, a=5, d=0)[6] == {"a": 5}
    assert p.typed("a", 2) == ("a", 2.0) and p.typed(None) == (None, 1.0)
    assert type(p.typed("a", 2)[1]) is float
    assert p.ret_str(None) is None and p.ret_str("x") == "x"
    from decimal import Decimal

    assert p.typed2({}, 1) == ({}, Decimal(1)) and type(p.typed2(None, "2.5")[1]) is Decimal
    assert p.typed2(None) == (None, None)
    d = Decimal("1.1")
    assert p.typed2(None, d)[1] is d


def test_metadata_and_signature():
    f = p.full
    assert (f.__name__, f.__qualname__, f.__module__, f.__doc__) == ("full", "full", "_mvl_probe", "All parameter kinds.")
    assert f.__defaults__ == (2, 3) and f.__kwdefaults__ == {"e": 5}
    assert f.__annotations__ == {"return": "tuple"}
    assert str(inspect.signature(f)) == "(a, b=2, /, c=3, *args, d, e=5, **kwargs) -> 'tuple'"
    assert str(inspect.signature(p.typed)) == "(t: str, x: float = 1)"
    assert p.two.__defaults__ is None


def test_classes_methods_properties_and_subclasses():
    pt = p.Point(3, y=-4)
    assert vars(pt) == {"x": 3, "y": -4} and list(vars(pt)) == ["x", "y"]
    assert pt.norm1 == 7
    with pytest.raises(AttributeError):
        pt.norm1 = 1
    assert p.Point.origin().x == 0
    assert p.Point.__module__ == "_mvl_probe" and p.Point.__init__.__qualname__ == "Point.__init__"
    assert str(inspect.signature(p.Point)) == "(x, y=0)"

    class P3(p.Point):
        def __init__(self, x, y, z):
            super().__init__(x, y)
            self.z = z

    assert vars(P3(1, 2, 3)) == {"x": 1, "y": 2, "z": 3}
    # Bound methods and unbound calls behave as Python functions do.
    bound = pt.__class__.__dict__["__init__"].__get__(pt)
    bound(5)
    assert vars(pt) == {"x": 5, "y": 0}


def test_abstract_base_refuses_instantiation():
    assert isinstance(p.Shape, abc.ABCMeta)
    with pytest.raises(TypeError):
        p.Shape()

    class Half(p.Shape):
        pass

    with pytest.raises(TypeError):
        Half()

    class Square(p.Shape):
        def area(self):
            return 4

    assert Square().describe() == "area=4"


def test_str_enum_dataclass_exception():
    C = p.Color
    assert C.RED == "RED" and isinstance(C.RED, str)
    assert str(C.RED) == "RED" and f"{C.GREEN}" == "GREEN" and format(C.RED, ">5") == "  RED"
    assert C.from_value("GREEN") is C.GREEN and C.from_value(C.RED) is C.RED
    with pytest.raises(ValueError, match="^x is not a valid Color$"):
        C.from_value("x")
    with pytest.raises(ValueError, match="^None is not a valid Color$"):
        C.from_value(None)
    assert [m.name for m in C] == ["RED", "GREEN"]
    r = p.Rec("a")
    assert (r.name, r.size) == ("a", 0) and p.Rec.__module__ == "_mvl_probe"
    import dataclasses

    assert dataclasses.is_dataclass(r) and dataclasses.asdict(r) == {"name": "a", "size": 0}
    assert issubclass(p.ProbeError, Exception) and p.ProbeError.__module__ == "_mvl_probe"


def test_caught_exception_is_the_one_in_hand():
    name, trace = p.caught_trace(lambda: 1 / 0)
    assert name == "ZeroDivisionError"
    assert trace.startswith("Traceback (most recent call last):")
    assert trace.endswith("ZeroDivisionError: division by zero\n")
    # After the scope, nothing is being handled any more.
    assert sys.exc_info() == (None, None, None)


@pytest.mark.parametrize("optimize, fails", [(False, True), (True, False)])
def test_host_assertions_follow_optimize_flag(optimize, fails):
    code = "import _mvl_probe as p\ntry:\n    p.check(False)\n    print('passed')\nexcept AssertionError as e:\n    print('raised', e)\n"
    cmd = [sys.executable] + (["-O"] if optimize else []) + ["-c", code]
    # The probe loads the toolkit's runtime from the package.
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    env = dict(os.environ, PYTHONPATH=root + os.pathsep + os.environ.get("PYTHONPATH", ""))
    out = subprocess.run(cmd, cwd=os.path.dirname(__file__), env=env, capture_output=True, text=True,
                         timeout=60).stdout
    assert out.strip() == ("raised probe check failed" if fails else "passed")


def test_class_members_take_docstrings():
    assert p.Point.__init__.__doc__ == "A point at (x, y)."
    assert p.Point.norm1.__doc__ == "|x| + |y|." and inspect.getdoc(p.Point.origin) == "The point (0, 0)."
    assert p.class_documenting("run").run.__doc__ == "Runs."
    # a fault of the module's own table: it fails the import, here the call that builds the class
    with pytest.raises(SystemError, match="docstring for Documented.runn, which has no member"):
        p.class_documenting("runn")
