"""MVLFunction, the cloud storage addresses, the package exceptions and the
user-question interface."""
import abc
import inspect

import pytest

from moravelcore import base_def as bd
from moravelcore import util


def entry(params, name="SUM", extra=()):
    return ["MATH", name, "Adds numbers", "SUM(1, 2)", "https://help/sum", "", params, "Integer, Decimal", *extra]


def test_function_record_keeps_the_entry_values():
    params = [["!Number", "Integer, Decimal", "first"], ["*Number2", "Integer, Decimal", "more"]]
    f = bd.MVLFunction(entry(params, extra=("ninth",)))
    assert vars(f) == {"category": "MATH", "name": "SUM", "description": "Adds numbers", "example": "SUM(1, 2)",
                       "help_url": "https://help/sum", "keywords": "", "arr_param": params,
                       "return_type": "Integer, Decimal"}
    assert f.arr_param is params and f.arr_param[0][0] == "!Number"


@pytest.mark.parametrize(
    "names",
    [[], ["!Number"], ["!Number", "number"], ["!Text", "*Count", "Start"], ["Number", "Numbers"]],
)
def test_distinct_parameters_pass(names):
    bd.MVLFunction(entry([[n, "Text", ""] for n in names]))


@pytest.mark.parametrize(
    "names",
    [["!Number", "*Number"], ["Text", "Start", "!Text"], ["Nu!mber", "Number*"], ["a", "b", "c", "*b"]],
)
def test_duplicate_parameters_raise_name_error(names):
    with pytest.raises(NameError) as ei:
        bd.MVLFunction(entry([[n, "Text", ""] for n in names], name="MID"))
    assert str(ei.value) == "Function MID has two parameters with the same name"


def test_short_entry_raises_index_error():
    with pytest.raises(IndexError):
        bd.MVLFunction(["MATH", "PI", "", "", "", "", []])


def test_aws_address():
    a = bd.AWSResourceAddress("bucket-1", "data/2024/sales.csv")
    assert isinstance(a, bd.ResourceAddress)
    assert vars(a) == {"cloud": "AWS", "bucket": "bucket-1", "key": "data/2024/sales.csv", "prefix": "data/2024/"}
    assert str(a) == "ResourceAddress - cloud: AWS bucket: bucket-1 key = data/2024/sales.csv"


@pytest.mark.parametrize(
    "args, text",
    [((None, None, "k/x"), "ResourceAddress - cloud: None bucket: None key = k/x"),
     (("GCP", None, "x"), "ResourceAddress - cloud: GCP bucket: None key = x"),
     (("AWS", "b", None), "ResourceAddress - cloud: AWS bucket: b key = None")],
)
def test_address_text_form(args, text):
    a = bd.ResourceAddress(*args)
    assert str(a) == text and not hasattr(a, "name")


def test_prefix_comes_from_the_util_split(monkeypatch):
    calls = []

    def split(key):
        calls.append(key)
        return ("P/", "N")

    monkeypatch.setattr(util.ObjectMetaTextUtil, "split_to_prefix_and_name", staticmethod(split))
    assert bd.AWSResourceAddress("b", "any/key").prefix == "P/" and calls == ["any/key"]
    with pytest.raises(TypeError) as ei:
        bd.AWSResourceAddress("b", 7)
    assert str(ei.value) == "Argument 'key' has incorrect type (expected str, got int)"
    with pytest.raises(TypeError, match="Argument 'cloud'"):
        bd.ResourceAddress(1, 2, 3)
    assert calls == ["any/key"]


@pytest.mark.parametrize(
    "result, message",
    [(("a", "b", "c"), "too many values to unpack (expected 2)"),
     (("a",), "not enough values to unpack (expected 2, got 1)")],
)
def test_split_result_must_be_a_pair(monkeypatch, result, message):
    monkeypatch.setattr(util.ObjectMetaTextUtil, "split_to_prefix_and_name", staticmethod(lambda k: result))
    with pytest.raises(ValueError) as ei:
        bd.ResourceAddress("AWS", "b", "k")
    assert str(ei.value) == message


def test_split_failure_reaches_the_caller(monkeypatch):
    def split(key):
        raise LookupError("no split")

    monkeypatch.setattr(util.ObjectMetaTextUtil, "split_to_prefix_and_name", staticmethod(split))
    with pytest.raises(LookupError):
        bd.ResourceAddress("AWS", "b", "k")


def test_exceptions():
    assert issubclass(bd.MVLException, Exception) and issubclass(bd.SSOException, bd.MVLException)
    assert bd.SSOException.__module__ == "moravelcore.base_def"
    cause = RuntimeError("Token for my-sso does not exist")
    with pytest.raises(bd.MVLException) as ei:
        raise bd.SSOException(cause)
    assert str(ei.value) == str(cause) and ei.value.args == (cause,)


def test_sdk_interaction_is_abstract():
    assert isinstance(bd.SdkInteraction, abc.ABCMeta)
    assert str(inspect.signature(bd.SdkInteraction.yes_no_question)) == "(self, msg, default_yes=True)"
    with pytest.raises(TypeError):
        bd.SdkInteraction()

    class Silent(bd.SdkInteraction):
        pass

    with pytest.raises(TypeError):
        Silent()

    class Asker(bd.SdkInteraction):
        def yes_no_question(self, msg, default_yes=True):
            return (msg, default_yes)

    assert Asker().yes_no_question("Terminate node?") == ("Terminate node?", True)
    assert Asker().yes_no_question(None, False) == (None, False)
