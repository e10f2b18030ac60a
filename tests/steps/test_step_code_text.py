"""Code-text helpers: comments, function names, type names, unnamed columns."""
import pytest

from moravelcore.steps import Step


@pytest.mark.parametrize("code,expected", [
    ("", ""),
    ("    x = 1  # note", "x = 1  \n"),
    ("# c\n\n  y = 2", "\ny = 2\n"),
    ("s = 'a#b'", "s = 'a\n"),
    ("a\r\nb", "a\nb\n"),
    ("a\rb\u2028c\u2029d\x0be\x85f", "a\nb\nc\nd\ne\nf\n"),
    ("# only\n   # comments", ""),
    ("\u3000\tdef f(x):  # ideographic space is white space", "def f(x):  \n"),
])
def test_remove_code_comments(code, expected):
    assert Step.remove_code_comments(code) == expected


@pytest.mark.parametrize("name,valid", [
    ("fn", True), ("_x", True), ("__", True), ("a1_B", True),
    ("f", False), ("9a", False), ("a-b", False), ("main ", False), ("", False), (None, False), ("né", False),
])
def test_is_valid_method_name(name, valid):
    assert Step.is_valid_method_name(name) is valid


@pytest.mark.parametrize("code,kw,expected", [
    ("# def a(df):\n# more", {}, ""),
    ("x = 1", {}, ""),
    ("def main(df):\n  return df", {}, "main"),
    ("def f(x):\n  pass\ndef main(df):\n  pass", {}, "main"),
    ("def f(df):", {}, "f"),
    ("def _prep(df):\ndef main(df):", {}, "_prep"),
    ("def _prep(df):\ndef main(df):", {"can_start_with_underscore": False}, "main"),
    ("def _prep(df):", {"can_start_with_underscore": False}, "_prep"),
    ("async def run(df):", {}, "run"),
    ("#def main(df):", {}, ""),
    ("class A:\n    def method(self):", {}, "method"),
    ("def\tmain(df):", {}, ""),
    ("def main\n(df):", {}, "main"),
    ("s = 'def ab(' ", {}, "ab"),
    ("def main  (df):\r\n", {}, "main"),
])
def test_get_method_name_in_code(code, kw, expected):
    assert Step.get_method_name_in_code(code, **kw) == expected


def test_scan_bound_counts_passes():
    rejected = "def f(x):\n" * 999
    assert Step.get_method_name_in_code(rejected + "def good(df):\n") == "good"
    assert Step.get_method_name_in_code(rejected) == "f"
    with pytest.raises(SystemError, match=r"^Could not exit loop\.\.$"):
        Step.get_method_name_in_code(rejected + "def f(x):\ndef good(df):\n")


@pytest.mark.parametrize("value,expected", [
    ("Text", "String"), ("Decimal", "Double"), ("Date Time", "DateTime"),
    ("text", "text"), ("Integer", "Integer"), (None, None),
])
def test_get_developer_friendly_type(value, expected):
    assert Step.get_developer_friendly_type(value) == expected


@pytest.mark.parametrize("name,expected", [
    ("Unnamed: 12", "_c12"), ("Unnamed:12", "Unnamed:12"), ("Name", "Name"),
    ("Unnamed: 1 Unnamed: 2", "_c1 _c2"), ("x Unnamed: 1", "x Unnamed: 1"),
])
def test_rename_col_for_spark(name, expected):
    assert Step.rename_col_for_spark(name) == expected


@pytest.mark.parametrize("fn,args,exc,message", [
    (Step.remove_code_comments, (5,), TypeError, "Argument 'code' has incorrect type (expected str, got int)"),
    (Step.is_valid_method_name, (b"ab",), TypeError, "Argument 'method_name' has incorrect type (expected str, got bytes)"),
    (Step.get_method_name_in_code, (["def ab("],), TypeError,
     "Argument 'code' has incorrect type (expected str, got list)"),
    (Step.get_developer_friendly_type, (1,), TypeError,
     "Argument 'data_type' has incorrect type (expected str, got int)"),
    (Step.remove_code_comments, (None,), AttributeError, "'NoneType' object has no attribute 'splitlines'"),
    (Step.get_method_name_in_code, (None,), AttributeError, "'NoneType' object has no attribute 'splitlines'"),
    (Step.rename_col_for_spark, (3,), AttributeError, "'int' object has no attribute 'startswith'"),
])
def test_argument_errors(fn, args, exc, message):
    with pytest.raises(exc) as e:
        fn(*args)
    assert str(e.value) == message
