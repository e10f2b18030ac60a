"""Keyword binding of a Func when the keyword names are not the interned
names a call site passes (f(**d) with keys built at run time)."""
import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
import _mvl_probe as p  # noqa: E402


def built(text):
    # A fresh, non-interned str equal to `text`.
    return "".join(list(text))


def test_run_time_keyword_names_bind_like_literal_ones():
    assert p.two(**{built("x"): 1, built("y"): 2}) == (1, 2)
    assert p.full(1, **{built("d"): 4, built("c"): 7}) == (1, 2, 7, (), 4, 5, {})
    assert p.bench_func(**{built("b"): 2, built("a"): 1}) == 1
    with pytest.raises(TypeError, match=r"^two\(\) got an unexpected keyword argument 'z'$"):
        p.two(1, 2, **{built("z"): 3})
    with pytest.raises(TypeError, match=r"^two\(\) got multiple values for keyword argument 'x'$"):
        p.two(1, 2, **{built("x"): 3})


@pytest.mark.parametrize("call", [lambda f: f(1, 2), lambda f: f(1, 2, c=3), lambda f: f(a=1, b=2),
                                  lambda f: f(1, b=2, c=None)])
def test_bench_functions_agree(call):
    assert call(p.bench_func) == call(p.bench_cpp_function) == 1
