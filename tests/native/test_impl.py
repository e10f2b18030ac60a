"""mvl::impl: bodies with named, typed parameters, read as the host reads
them, and a table that disagrees with its function failing the import."""
import importlib
import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
import _mvl_probe as p  # noqa: E402


class Counted:
    """float() counts its calls: a .flt() parameter is converted once."""

    def __init__(self, value):
        self.value, self.calls = value, 0

    def __float__(self):
        self.calls += 1
        return self.value


class Raising:
    def __init__(self, exc):
        self.exc = exc

    def __bool__(self):
        raise self.exc

    __float__ = __index__ = __bool__


def test_each_parameter_type_reads_as_the_host_does():
    h, o = object(), []
    f = Counted(2.5)
    assert p.impl_typed(h, o, [0], 3, f, True, 2**62) == (h, o, True, 3.0, 2.5, 1, 2**62)
    assert f.calls == 1
    # Keywords and the default bind as the table says.
    assert p.impl_typed(1, 2, b=0, d=1.5, f=1, i=-4) == (1, 2, False, 1.5, 1.0, -4, 7)


@pytest.mark.parametrize(
    "slot, value, exc",
    [
        ("b", Raising(ValueError("no truth")), ValueError),
        ("b", Raising(KeyboardInterrupt()), KeyboardInterrupt),
        ("d", Raising(ZeroDivisionError()), ZeroDivisionError),
        ("d", "text", TypeError),
        ("f", Raising(SystemExit(3)), SystemExit),
        ("i", Raising(KeyboardInterrupt()), KeyboardInterrupt),
        ("i", 1.5, TypeError),
        ("j", 2**64, OverflowError),
    ],
)
def test_conversion_errors_are_the_hosts_own(slot, value, exc):
    args = dict(h=1, o=2, b=True, d=1.0, f=1.0, i=1, j=1)
    args[slot] = value
    with pytest.raises(exc):
        p.impl_typed(**args)


def test_conversions_run_in_parameter_order():
    with pytest.raises(ValueError):
        p.impl_typed(1, 2, Raising(ValueError()), 1.0, 1.0, Raising(KeyboardInterrupt()))


def test_args_comes_last_for_star_parameters_and_given():
    assert p.impl_args(1) == (1, None, False, (), {})
    assert p.impl_args(1, None, 3, 4, k=5) == (1, None, True, (3, 4), {"k": 5})


def test_a_void_function_returns_none_and_a_method_binds_self():
    assert p.impl_void(1) is None
    s = p.Sized()
    assert s.scale(2) == (3, 2.0)
    with pytest.raises(TypeError, match="must be real number, not str"):
        s.scale("x")


def test_a_table_that_disagrees_with_its_function_fails_the_import():
    with pytest.raises(ImportError, match=r"^_mvl_arity_probe\.Widget\.resize: the parameter table names 3 "
                                          r"\(self, width, height\) but the function takes 2$"):
        importlib.import_module("_mvl_arity_probe")
    assert "_mvl_arity_probe" not in sys.modules
