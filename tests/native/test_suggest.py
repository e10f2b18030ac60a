"""The toolkit's "did you mean" help, shown on the probe module."""
import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
import _mvl_probe as p  # noqa: E402

COLUMNS = ["spend", "city", "Spend Total", "visits", "day"]


@pytest.mark.parametrize(
    "given, choices, near",
    [
        ("spnd", COLUMNS, "spend"),  # a letter left out
        ("sepnd", COLUMNS, "spend"),  # two neighbours swapped: one edit
        ("SPEND", COLUMNS, "spend"),  # case alone is nearest
        ("Spend total", COLUMNS, "Spend Total"),
        ("vistis", COLUMNS, "visits"),
        ("COUNTT", ["COUNT", "COUNTA", "COUNTIF"], "COUNT"),
        ("NEW_COLUMN_NAM", ["NEW_COLUMN_NAME", "FORMULA_EXPRESSION"], "NEW_COLUMN_NAME"),
        ("citÿ", ["city", "cité"], "city"),  # non-ASCII: code points, not bytes; ties in list order
        ("cité", ["cité", "citë"], "citë"),  # the name itself is never offered
        ("zzzz", COLUMNS, None),
        ("x", ["y", "z"], None),  # one letter is near nothing
        ("", COLUMNS, None),
        ("spend", [], None),
    ],
)
def test_nearest_name(given, choices, near):
    assert p.did_you_mean(given, choices) == near


def test_near_names_best_first_and_bounded():
    names = ["date", "data", "Date", "dates", "daft", "x"]
    assert p.near_names("date", names, 3) == ["Date", "data", "dates"]
    # "daft" is two edits from "date": too far for a four-letter name.
    assert p.near_names("date", names, 10) == ["Date", "data", "dates"]
    assert p.near_names("dateline", ["datelines", "deadline", "daytime"], 5) == ["datelines", "deadline"]


def test_non_text_names_are_compared_by_their_text():
    assert p.did_you_mean("2021", [2020, 1999]) == 2020


@pytest.mark.parametrize(
    "given, choices, shown, help_",
    [
        ("spnd", ["spend", "city"], 12, "did you mean 'spend'? the columns are 'spend', 'city'"),
        ("zz", ["spend", "city"], 12, "the columns are 'spend', 'city'"),
        ("c0", [f"c{i}" for i in range(30)], 3, "did you mean 'c1'? the columns are 'c0', 'c1', 'c2' ... (30 in all)"),
        ("a'b", ["a\"b", "it's\n"], 12, "did you mean 'a\"b'? the columns are 'a\"b', \"it's\\n\""),
        ("x", [], 12, "there are no columns"),
    ],
)
def test_name_help(given, choices, shown, help_):
    assert p.name_help(given, choices, "columns", shown) == help_
