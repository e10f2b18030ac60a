"""The HTML reference (`make docs`) builds whole: every stub loads, every
function shows a signature, no text is read as a tag, every link lands, and
the reference pages of docs/ are in it."""
import re

import pytest

from tests.support import htmldocs


def test_the_reference_builds_whole(tmp_path):
    out = tmp_path / "docs"
    assert htmldocs.build(out) == []
    root = (out / "moravelcore.html").read_text(encoding="utf-8")
    for name, title in htmldocs.PAGES:
        if (htmldocs.ROOT / "docs" / name).is_file():
            assert f'href="reference/{name[:-3]}.html"' in root
            page = (out / "reference" / f"{name[:-3]}.html").read_text(encoding="utf-8")
            assert f"<title>{title} - moravelcore</title>" in page
    for module in ("wrangle", "wrangle2", "steps", "wbkm", "runflow", "xfer_mgr", "base_def"):
        assert (out / "moravelcore" / f"{module}.html").is_file()
    assert not (out / "moravelcore" / "_mvl.html").exists()
    # a placeholder shown as written, not read as a tag
    steps = (out / "moravelcore" / "steps.html").read_text(encoding="utf-8")
    assert "named &lt;COLUMN_PREFIX>_&lt;value>." in steps
    functions = (out / "reference" / "functions.html").read_text(encoding="utf-8")
    # the anchors the function index links to, and the links the catalogue gives
    assert 'id="round"' in functions and 'href="#round"' in functions
    assert re.search(r'<a href="https://support\.microsoft\.com/[^"]*ROUND', functions)


@pytest.mark.parametrize("markdown, html", [
    ("named <COLUMN_PREFIX>_<value>.", "named &lt;COLUMN_PREFIX>_&lt;value>."),
    ("a <s> b </s>", "a &lt;s> b &lt;/s>"),
    ("in code `<s>` and\n```\nx = '<b>'\n```\n>>> f('<i>')", "in code `<s>` and\n```\nx = '<b>'\n```\n>>> f('<i>')"),
    ("See: <https://example.org/a>, 1 < 2", "See: <https://example.org/a>, 1 < 2"),
])
def test_escape_placeholders(markdown, html):
    assert htmldocs.escape_placeholders(markdown) == html


def test_a_docstrings_definitions_keep_their_lines():
    text = ("Kinds:\n\nLOAD\n    Brings the data in\n    from a source.\n    Needs: CONN_CONF\n    May hold: NODE_ENG_CONF\n\n"
            "Example:\n    >>> f('<s>')\n\n```\nTERM\n    kept\n```\n\nParameters:\n    Number (Integer, required): The\n"
            "    number. See https://x.org/a\n    Digits (Integer): The digits.")
    assert htmldocs.definition_lists(text) == (
        "Kinds:\n\n**LOAD**  \nBrings the data in from a source.  \nNeeds: CONN_CONF  \nMay hold: NODE_ENG_CONF\n\n"
        "Example:\n    >>> f('<s>')\n\n```\nTERM\n    kept\n```\n\n**Parameters:**  \nNumber (Integer, required): The "
        "number. See https://x.org/a  \nDigits (Integer): The digits.\n")


def test_a_docstrings_example_is_shown_as_code():
    text = 'Built with keywords.\nExample:\n    r = f(msg="<s>")\n\n    r.success  # True\n\nAfter.\nExample: inline\n'
    assert htmldocs.example_blocks(text) == (
        'Built with keywords.\n\nExample:\n\n```python\nr = f(msg="<s>")\n\nr.success  # True\n```\n\n\n'
        'After.\nExample: inline\n')


def test_a_broken_page_is_reported(tmp_path):
    page = tmp_path / "m.html"
    page.write_text('<html><body><p>named <column_prefix>_</p><s>struck</s><a href="#nowhere">x</a>'
                    '<a href="other.html">y</a><a id="here" href="#here">z</a></body></html>', encoding="utf-8")
    assert htmldocs.page_problems(tmp_path, page) == [
        "m.html: <column_prefix> (a text read as a tag)", "m.html: <s> (a text read as a tag)",
        "m.html: a link to #nowhere, which the page does not have", "m.html: a link to other.html, which is no page"]
