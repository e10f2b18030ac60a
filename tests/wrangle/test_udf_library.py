"""UDF files, validation, metadata, listing and registration code."""
import os

import pytest

from moravelcore import wrangle
from moravelcore.base_def import BaseDef
from moravelcore.wrangle import WrangleC

W = WrangleC
ONE = "UDFs can should have one function defined. {} was found\n"
OUTSIDE = "UDFs cannot have code or comments outside of function definition\n"
PREFIX = "UDFs need to start with the name udf_\n"

ADD = '''def udf_add(a: float, b: int = 2) -> float:
    """Adds two numbers
    :param a: first number
    :param b: second number
    :return: the sum
    """
    return a + b
'''


@pytest.fixture
def work(tmp_path, monkeypatch):
    """A working folder of its own; the UDF folder is its "udf"."""
    wd = tmp_path / "moravel"
    wd.mkdir()
    monkeypatch.setattr(BaseDef, "WORKING_DIR", str(wd))
    return wd


def udf_dir(work):
    return work / "udf"


@pytest.mark.parametrize(
    "code, err",
    [
        ("\ndef udf_add(a, b):\n\n    return a + b\n\n", ""),
        ("def udf_a(x):\n\t# indented comment\n    return x\n", ""),
        ("", ONE.format(0) + PREFIX),
        ("def udf_a(x):\n    return x\ndef udf_b(x):\n    return x\n", ONE.format(2)),
        ("def udf_a(x):\n    def inner():\n        pass\n    return x\n", ""),
        ("# comment\ndef udf_a(x):\n    return x\n", OUTSIDE),
        ("@decorator\ndef udf_a(x):\n    return x\n", OUTSIDE),
        ("import os\ndef udf_a(x):\n    return x\n", OUTSIDE),
        ("def\tudf_a(x):\n    return x\n", ONE.format(0) + OUTSIDE + PREFIX),
        ("def add(x):\n    return x\n", PREFIX),
        ("def _udf_a(x):\n    return x\n", PREFIX),
        ("#def udf_a(x):\n    return x\n", ONE.format(0) + OUTSIDE + PREFIX),
        ("def udf_a(x):\r\n    return x\r\nx = 1\r\n", OUTSIDE),
    ],
)
def test_validate_udf(code, err):
    assert W.validate_udf(code) == err


def test_validate_udf_arguments():
    with pytest.raises(TypeError):
        W.validate_udf(1)
    with pytest.raises(AttributeError):
        W.validate_udf(None)
    with pytest.raises(TypeError):
        W.validate_udf(code="def udf_a(): pass")


@pytest.mark.parametrize(
    "code, name",
    [
        ("def udf_x(a):", "udf_x"),
        ("def udf_x (a):", "udf_x "),
        ("\ndef udf_x(a):", " udf_x"),
        ("def udf_x", "udf_"),
    ],
)
def test_get_udf_name(code, name):
    assert W._get_udf_name(code) == name


@pytest.mark.parametrize("code", ["def (a):", "(def x", "def x", ""])
def test_get_udf_name_refuses(code):
    with pytest.raises(AttributeError, match="^Could not parse UDF code:\n"):
        W._get_udf_name(code)


def test_save_get_delete(work):
    assert W.get_udf_code("udf_sum") == "" and W.delete_udf("udf_sum") is False
    W.save_udf("UDF_Sum", "def udf_sum(a):\n    return a\n")
    assert os.listdir(udf_dir(work)) == ["udf_sum.py"]  # the folder is made, and no temporary is left
    # the same name rule for all three: what is saved is found and deleted
    assert W.get_udf_code("UDF_Sum") == W.get_udf_code("udf_sum") == "def udf_sum(a):\n    return a\n"
    W.save_udf(udf_name="udf_sum", udf_code="def udf_sum(b):\n    return b\n")
    assert W.get_udf_code("udf_sum") == "def udf_sum(b):\n    return b\n"
    assert W.delete_udf("UDF_SUM") is True and os.listdir(udf_dir(work)) == []
    W.save_udf("x.py", "")
    assert os.listdir(udf_dir(work)) == ["x.py.py"]


def test_save_keeps_the_old_content_when_writing_fails(work):
    W.save_udf("udf_a", "def udf_a(x):\n    return x\n")
    with pytest.raises(UnicodeEncodeError):
        W.save_udf("udf_a", "def udf_a(x):\n    return '\udc80'\n")
    assert W.get_udf_code("udf_a") == "def udf_a(x):\n    return x\n"
    assert os.listdir(udf_dir(work)) == ["udf_a.py"]


def test_save_on_a_fresh_home_makes_every_missing_folder(tmp_path, monkeypatch):
    # Neither the working folder nor its parent exists yet.
    monkeypatch.setattr(BaseDef, "WORKING_DIR", str(tmp_path / "home" / "moravel"))
    W.save_udf("udf_a", "def udf_a(x):\n    return x\n")
    assert os.listdir(tmp_path / "home" / "moravel" / "udf") == ["udf_a.py"]
    assert W.get_udf_code("udf_a") == "def udf_a(x):\n    return x\n"


@pytest.mark.parametrize("name", ["../udf_x", "..", ".", "a/b", "/tmp/udf_x", "udf\x00x", ""])
def test_names_cannot_leave_the_udf_folder(work, name):
    (work / "udf").mkdir()
    (work / "udf_x.py").write_text("outside")
    for call in (lambda: W.save_udf(name, "x"), lambda: W.get_udf_code(name), lambda: W.delete_udf(name)):
        with pytest.raises(ValueError, match="Invalid UDF name"):
            call()
    assert (work / "udf_x.py").read_text() == "outside" and os.listdir(work / "udf") == []


def test_file_argument_checks(work):
    with pytest.raises(TypeError):
        W.save_udf(None, "x")
    with pytest.raises(TypeError):
        W.save_udf("udf_a", None)
    with pytest.raises(TypeError):
        W.get_udf_code(1)
    with pytest.raises(AttributeError):
        W.delete_udf(None)
    assert not udf_dir(work).exists()


# --- metadata -----------------------------------------------------------------


def describe(tmp_path, source, name="udf_t.py"):
    p = tmp_path / name
    p.write_text(source)
    return W._get_udf_function_metadata(str(p))


def test_metadata_worked_example(tmp_path):
    entry, source = describe(tmp_path, ADD)
    assert source == ADD
    assert entry == [
        "UDF", "UDF_ADD", "Adds two numbers\nReturns: the sum", "", "", "",
        [["!a", "Decimal", "first number"], ["b", "Integer", "(Default=2) second number"]], "Decimal",
    ]


@pytest.mark.parametrize(
    "signature, doc, params, ret",
    [
        ("()", None, [["!", "Any", "No description"]], "Any"),
        ("(x, *args, y='q(1)', **kw) -> str", None,
         [["!x", "Any", "No description"], ["!*args", "Any", "No description"],
          ["y", "Any", "(Default='q1') No description"], ["!**kw", "Any", "No description"]], "Text"),
        ("(a, *, b)", None, [["!a", "Any", "No description"], ["!*", "Any", "No description"],
                             ["!b", "Any", "No description"]], "Any"),
        ("(s: str = 'a,b')", None, [["s", "Text", "(Default='a) No description"], ["!b'", "Any", "No description"]],
         "Any"),
        ("(d: datetime, n: bool) -> list", None, [["!d", "Any", "No description"], ["!n", "Boolean", "No description"]],
         "Any"),
        ("(a)", ":param a: first\n", [["!a", "Any", "No description"]], "Any"),
        ("(a)", "x :param a: last line without a break", [["!a", "Any", "last line without a break"]], "Any"),
    ],
)
def test_metadata_signatures(tmp_path, signature, doc, params, ret):
    body = ('    """' + doc.replace("\n", "\n    ") + '"""\n') if doc else ""
    entry, _ = describe(tmp_path, "def udf_t" + signature + ":\n" + body + "    return 1\n")
    assert entry[6] == params and entry[7] == ret


@pytest.mark.parametrize(
    "doc, description",
    [
        (None, "No description"),
        (":param a: x\n", "No description"),
        ("Ratio: a over b\n:param a: x\n", "Ratio"),
        ("Plain words only", "No description"),
        ("Sum\n:return: total", "Sum"),  # no line break after the returns line
        ("Sum\n:return: total\n", "Sum\nReturns: total"),
    ],
)
def test_metadata_descriptions(tmp_path, doc, description):
    body = ('    """' + doc.replace("\n", "\n    ") + '"""\n') if doc else ""
    entry, _ = describe(tmp_path, "def udf_t(a):\n" + body + "    return 1\n")
    assert entry[2] == description


@pytest.mark.parametrize(
    "source, message",
    [
        ("x = 1\n", "UDF not valid {path}\n" + ONE.format(0) + OUTSIDE + PREFIX + "\n"),
        ("def udf_t(a):\n    return 1\n    x = (\n", "UDF not valid {path}\n"),
        ("def udf_t(a: undefined_name):\n    return 1\n", "UDF not valid {path}\nname 'undefined_name' is not defined\n"),
    ],
)
def test_metadata_of_bad_files(tmp_path, capsys, source, message):
    assert describe(tmp_path, source) == (None, None)
    out = capsys.readouterr().out
    assert out.startswith(message.format(path=tmp_path / "udf_t.py"))


def test_metadata_of_missing_file(tmp_path, capsys):
    assert W._get_udf_function_metadata(str(tmp_path / "none.py")) == (None, None)
    assert "No such file" in capsys.readouterr().out
    assert W._get_udf_function_metadata(None) == (None, None)
    with pytest.raises(TypeError):
        W._get_udf_function_metadata(3)


# --- listing ------------------------------------------------------------------


def test_listing(work, capsys):
    d = udf_dir(work)
    d.mkdir()
    (d / "b.py").write_text("def udf_b(x):\n    return x\n")
    (d / "a.py").write_text(ADD)
    (d / "bad.py").write_text("print('hi')\n")
    (d / "notes.txt").write_text("def udf_c(x):\n    return x\n")
    (d / "sub.py").mkdir()
    (d / ".hidden.py").write_text("def udf_a1(x):\n    pass\n")
    (d / "rebind.py").write_text("def udf_ab(x):\n    global pd\n    pd = None\n    return x\n")
    w = WrangleC()
    held = w.arr_udf
    w.populate_arr_udf_related()
    listed = [n for n in os.listdir(d) if n.endswith(".py") and n not in ("bad.py", "sub.py")]
    assert w.arr_udf is held
    assert [f.name for f in w.arr_udf] == ["UDF_A1", "UDF_AB", "UDF_ADD", "UDF_B"]
    assert w.arr_udf_code == [(d / n).read_text() for n in listed]
    out = capsys.readouterr().out
    assert "UDF not valid " + str(d / "bad.py") in out and out.count("UDF not valid") == 1
    # each file ran in a namespace of its own: the module is untouched
    assert not hasattr(wrangle, "udf_b") and wrangle.pd is not None


def test_listing_without_folder(work, capsys):
    w = WrangleC()
    w.arr_udf.append("stale")
    w.populate_arr_udf_related()
    assert w.arr_udf == [] and w.arr_udf_code == [] and capsys.readouterr().out == ""
    assert W._get_udf_lists() == ([], [])


def test_listing_with_duplicate_parameter_names(work):
    d = udf_dir(work)
    d.mkdir()
    (d / "a.py").write_text("def udf_a(s: str = 'x,s=1'):\n    return s\n")
    w = WrangleC()
    with pytest.raises(NameError, match="Function UDF_A has two parameters with the same name"):
        w.populate_arr_udf_related()
    assert len(w.arr_udf_code) == 1


# --- registration code -----------------------------------------------------------


def test_registration_code():
    a = "def udf_a(x):\n    return x\n"
    b = "def udf_b(x):\n    return datetime(2020, 1, x).day + udf_a(1)\n"
    assert W._get_udf_registration_code([]) == ""
    assert W._get_udf_registration_code([a]) == a + "\n\n__udf_dict['udf_a'] = udf_a\n"
    code = W._get_udf_registration_code([a, b])
    assert code == ("from datetime import datetime\n" + a + "\n\n" + b + "\n\n"
                    "__udf_dict['udf_a'] = udf_a\n__udf_dict['udf_b'] = udf_b\n")
    assert W._get_udf_registration_code((b, b)).count("from datetime import datetime") == 1
    table = {}
    exec(code, {"__udf_dict": table})
    assert sorted(table) == ["udf_a", "udf_b"] and table["udf_b"](3) == 4
    # the text is only searched, never understood
    assert W._get_udf_registration_code(["def udf_x():\n    # datetimes\n    pass"]).startswith("from datetime")
    assert not W._get_udf_registration_code(["datetime = 1\ndef udf_x(): pass"]).startswith("from")
    assert W._get_udf_registration_code(["def _udf(): pass"]).endswith("__udf_dict['_udf'] = _udf\n")
    with pytest.raises(TypeError):
        W._get_udf_registration_code([1])
    with pytest.raises(TypeError):
        W._get_udf_registration_code(None)


def udf_registered(x):
    return x


def test_code_registered_udfs():
    w = WrangleC()
    first = w.get_registered_udf_code_list()
    assert first == [] and first is w._arr_non_gui_udf_code
    w.register_udf_code(udf_registered)
    w.register_udf_code(udf=udf_registered)
    assert first == ["def udf_registered(x):\n    return x\n"] * 2
    with pytest.raises(AttributeError, match="^The passed parameter is not a function$"):
        w.register_udf_code(3)
    with pytest.raises(TypeError):
        w.register_udf_code(len)
    assert len(first) == 2
    w.reset_registered_udf_code_list()
    assert w.get_registered_udf_code_list() == [] and len(first) == 2


# Each process saves a UDF of its own the first time, all at once on one new
# home: the UDF folder is made by one of them and kept by the others.
SAVE_SETUP = "import sys\nfrom moravelcore.wrangle import WrangleC"
SAVE_AT_ONCE = """
n = sys.argv[1]
WrangleC.save_udf(f"udf_p{n}", f"def udf_p{n}(x):\\n    return x + {n}\\n")
print(WrangleC.get_udf_code(f"udf_p{n}"), end="")
"""


def test_first_saves_at_once_on_one_home(tmp_path):
    from tests.support.fresh import run_fresh_at_once

    (tmp_path / "moravel").mkdir()
    results = run_fresh_at_once(SAVE_AT_ONCE, 12, tmp_path, setup=SAVE_SETUP)
    for n, (code, out, err) in enumerate(results):
        assert code == 0, err
        assert "Traceback" not in err, err
        assert out == f"def udf_p{n}(x):\n    return x + {n}\n"
    assert sorted(os.listdir(tmp_path / "moravel")) == ["udf"]
    assert sorted(os.listdir(tmp_path / "moravel" / "udf")) == sorted(f"udf_p{n}.py" for n in range(12))
