"""Custom code step, re-indenting, and capturing a function's source."""
import base64

import numpy as np
import pandas as pd
import pytest

from moravelcore import wrangle

from tests.wrangle.wrangle_helpers import mk, wc  # noqa: F401

W = wrangle.WrangleC

DROP_MISSING = "def drop_missing(df):\n    return df.dropna()\n"


def code_step(code, encoded=False):
    return mk("RUN_CODE", CODE_BLOCK=code, CODE_BLOCK_IS_ENCODED=encoded)


@pytest.fixture
def holes():
    return pd.DataFrame({"a": [1.0, None, 3.0, None, 5.0]})


def b64(text):
    return base64.b64encode(text.encode("utf-8")).decode("ascii")


def test_function_result_with_rows_renumbered(wc, holes):
    got = wc.run_step(holes, code_step(DROP_MISSING))
    assert got["a"].tolist() == [1.0, 3.0, 5.0] and got.index.tolist() == [0, 1, 2]
    assert holes.shape == (5, 1)


def test_encoded_source(wc, holes):
    got = wc.run_step(holes, code_step(b64(DROP_MISSING), encoded=1))
    assert got.index.tolist() == [0, 1, 2]
    with pytest.raises(AttributeError, match="^Could not locate a main function name not starting with underscore"):
        wc.run_step(holes, code_step(b64(DROP_MISSING), encoded=False))
    utf8 = "def f_é(df):\n    return df.assign(t='ü')\n"
    assert wc.run_step(holes, code_step(b64(utf8), encoded="yes"))["t"].iloc[0] == "ü"


@pytest.mark.parametrize(
    "code, marker",
    [
        ("def _hidden(df):\n    return df.assign(m='hidden')\n\ndef shown(df):\n    return df.assign(m='shown')\n", "shown"),
        ("def _only(df):\n    return df.assign(m='only')\n", "only"),
        ("def f(df):\n    return df.assign(m='f')\n", "f"),
        ("def main(df):\n    return df.assign(m=pd.Series(['pd'] * len(df)))\n", "pd"),
    ],
)
def test_main_function_choice(wc, holes, code, marker):
    assert set(wc.run_step(holes, code_step(code))["m"]) == {marker}


def test_no_function_definition(wc, holes):
    msg = "Could not locate a main function name not starting with underscore (_) e.g.\n def some_function(df): \n    return df"
    with pytest.raises(AttributeError) as e:
        wc.run_step(holes, code_step("x = 1  # def f(df): nothing\n"))
    assert str(e.value) == msg


def test_source_captured_inside_another_function(wc, holes):
    def outer():
        def captured(df):
            return df.fillna(0)

        return captured

    code = W._get_custom_function_code(outer())
    assert code.startswith("        def captured(df):")
    assert wc.run_step(holes, code_step(code))["a"].tolist() == [1.0, 0.0, 3.0, 0.0, 5.0]


def test_decorated_function_inside_a_class_runs(wc, holes):
    code = (
        "    @staticmethod\n"
        "    def count(df):\n"
        "        # keeps the  inner  spacing\n"
        "        return df.assign(c='a  b')\n"
    )
    assert wc.run_step(holes, code_step(code))["c"].iloc[0] == "a  b"


def test_helpers_and_imports_beside_the_main_function(wc, holes):
    code = (
        "import numpy as np\n"
        "SCALE = 10\n"
        "def main(df):\n"
        "    return _scaled(df)\n"
        "def _scaled(df):\n"
        "    return df.assign(b=np.float64(SCALE) * df['a'])\n"
    )
    assert wc.run_step(holes, code_step(code))["b"].tolist()[:1] == [10.0]


def test_none_result_and_odd_index(wc, holes, capsys):
    assert wc.run_step(holes, code_step("def nothing(df):\n    return None\n")) is None
    assert capsys.readouterr().err.startswith("Could not reset index. ")
    code = "def pick(df):\n    return pd.DataFrame({'v': [1, 2, 3]}, index=[5, 7, 9])\n"
    assert wc.run_step(holes, code_step(code)).index.tolist() == [0, 1, 2]


def test_registry_tampering(wc, holes):
    code = "def own(df):\n    return df\n__func_registry.append(own)\n"
    with pytest.raises(SystemError, match=r"^Could not register function own\(\)\. Please try again$"):
        wc.run_step(holes, code_step(code))
    code = "def own(df):\n    return df\n__func_registry = []\n"
    with pytest.raises(SystemError, match=r"^Could not register function own\(\)"):
        wc.run_step(holes, code_step(code))


def test_errors_of_the_source_propagate(wc, holes):
    with pytest.raises(SyntaxError):
        wc.run_step(holes, code_step("def broken(df)\n    return df\n"))
    with pytest.raises(ZeroDivisionError):
        wc.run_step(holes, code_step("def boom(df):\n    return 1 / 0\n"))
    with pytest.raises(ValueError):
        wc.run_step(holes, code_step("abc", encoded=True))


def test_code_cannot_rebind_names_for_later_steps(wc, holes):
    rebinding = "pd = None\nos = None\ndef spoil(df):\n    global WrangleC\n    WrangleC = None\n    return df\n"
    wc.run_step(holes, code_step(rebinding))
    assert wrangle.pd is pd and wrangle.WrangleC is W
    uses_pd = "def later(df):\n    return pd.concat([df, df])\n"
    assert len(wc.run_step(holes, code_step(uses_pd))) == 10


@pytest.mark.skipif(not hasattr(pd.errors, "SettingWithCopyWarning"),
                    reason="pandas 3 copies lazily and has no chained-assignment warning to silence")
def test_code_runs_under_the_hosts_pandas_option(wc, holes):
    before = pd.get_option("mode.chained_assignment")
    code = "def opt(df):\n    return df.assign(o=str(pd.get_option('mode.chained_assignment')))\n"
    assert wc.run_step(holes, code_step(code))["o"].iloc[0] == str(before)
    assert pd.get_option("mode.chained_assignment") == before
    with pytest.raises(ZeroDivisionError):
        wc.run_step(holes, code_step("def boom(df):\n    return 1 / 0\n"))
    assert pd.get_option("mode.chained_assignment") == before


@pytest.mark.parametrize(
    "code, expected",
    [
        ("", ""),
        ("    def f(df):\r\n        return df", "def f(df):\n    return df\n"),
        ("  # first line\n    def f(df):\n        return df\n", "  # first line\ndef f(df):\n    return df\n"),
        ("  def f(df):\n  x  = 1  # two blanks inside stay\n", "def f(df):\nx  = 1  # two blanks inside stay\n"),
        ("# undefined\n\tdef f(df):\n\t\treturn df\n", "# undefined\ndef f(df):\n\treturn df\n"),
        ("x = 1\ny = 2", "x = 1\ny = 2\n"),
        ("    async def f(df):\n        return df\n", "async def f(df):\n    return df\n"),
        ("    @dec\n    def f(df):\n  short\n", "@dec\ndef f(df):\n  short\n"),
    ],
)
def test_remove_indents(code, expected):
    assert W.remove_indents(code) == expected


def test_remove_indents_argument_errors():
    with pytest.raises(TypeError, match="Argument 'code' has incorrect type"):
        W.remove_indents(5)
    with pytest.raises(AttributeError, match="splitlines"):
        W.remove_indents(None)


def test_capturing_code(capsys):
    assert W._get_custom_function_code("text") == "" and W._get_custom_function_code(5) == ""
    assert capsys.readouterr().out == ""
    assert W._get_custom_function_code(len) == ""
    assert capsys.readouterr().out.startswith(
        "Could not capture code, and therefore cannot create a step. Code execution completed as usual. "
    )
    assert "def test_capturing_code" in W._get_custom_function_code(test_capturing_code)
