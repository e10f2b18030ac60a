"""Command scripts of an Excel import turned into steps: a table of scripts
with the steps and messages they give, and random scripts checked against a
model of the rules written with Python's own str operations."""
import random

import pytest

from moravelcore.steps import Step, StepParam as SP, StepType as ST
from moravelcore.wbkm import WorksheetManager

run = WorksheetManager.process_dp_commands


def as_plain(steps):
    return [(s.step_type.value, {k.value: v for k, v in s.step_params.items()}) for s in steps]


def rename(a, b):
    return ("RENAME_COLUMN", {"FROM_COLUMN_NAME": a, "TO_COLUMN_NAME": b})


def formula(n, e):
    return ("RUN_FORMULA", {"NEW_COLUMN_NAME": n, "FORMULA_EXPRESSION": e})


def filt(e):
    return ("RUN_FILTER", {"FILTER_EXPRESSION": e})


def update(c, o, n):
    return ("UPDATE_VALUES", {"COLUMN_NAME": c, "OLD_VALUE": o, "NEW_VALUE": n})


def drop(c):
    return ("DELETE_COLUMNS", {"COLUMN_LIST": [c]})


TOO_MANY = '  Too many " characters. Max 4 is supported\n'

CASES = [
    ("", [], ""),
    ("\n  \n\t\n# a comment\nInput_Columns(col[A], col[B])\n", [], ""),
    ("Drop_Column(col[A])\nnonsense\nDrop_Column(col[B])", [drop("A"), drop("B")],
     "Could not process line 2: nonsense\n"),
    # an indented line continues the one above, glued with nothing between
    ("Filter(col[A] >\n   5)", [filt("col[A] >5")], ""),
    # line numbers count logical lines
    ("Filter(col[A] >\n 5)\nbad\n", [filt("col[A] >5")], "Could not process line 2: bad\n"),
    # a blank indented line adds nothing; an empty line ends the command
    ("Filter(col[A] >\n   \n\t5)", [filt("col[A] >5")], ""),
    ("Filter(col[A] > 5)\n\n  zz", [filt("col[A] > 5")], "Could not process line 2: zz\n"),
    ("  Drop_Column(col[A])", [drop("A")], ""),
    ("Drop_Column(col[A])\n  # not a comment", [drop("A# not a comment")], ""),
    ("filter(col[A] > 1)", [], "Could not process line 1: filter(col[A] > 1)\n"),
    ("Rename_Column(col[Unit Price], col[Price])", [rename("Unit Price", "Price")], ""),
    ("Rename_Column(col[A])", [rename("A", "ame_Column(col[A")], ""),
    ("col[Total] = col[A] + col[B] == 2", [formula("Total", "col[A] + col[B] == 2")], ""),
    ("col[A] B", [formula("A", "col[A] B")], ""),
    ("col[A = 1", [formula("A = ", "col[A = 1")], ""),
    ('Update(col[A] "x to y" to "z")', [update("A", "x to y", "z")], ""),
    ("Update(col[A] 1 to 2)", [update("A", "1", "2")], ""),
    ("Update(col[A], 1 to 2)", [update("A", ", 1", "2")], ""),
    ('Update(col[A] " a " to b)', [update("A", " a ", "b")], ""),
    ('Update(col[A] "a" to "b" to "c")\nDrop_Column(col[B])', [drop("B")],
     'Could not process no 1: Update(col[A] "a" to "b" to "c")\n' + TOO_MANY),
    # one quote: the search for " to " starts at the last character
    ('Update(col[A] "x to y)', [update("A", "x to y", 'ate(col[A] x to y')], ""),
    ('Update(col[A] "x" to y")', [update("A", "x", "y")], ""),
    ("Reorder_Columns(col[B], col[A])", [],
     "Reordering of columns as the below will be ignored:\ncol[B], col[A]\n"),
    ("Hide_Column(col[Notes])", [drop("Notes")],
     "Deleting hidden column 'Notes'. Remove this step if column is needed.\n"),
    ("Filter(Filter(x))", [filt("x)")], ""),
    ("FilterX", [filt("FilterX"[:-1])], ""),
    # every line boundary of str.splitlines, CRLF as one boundary
    ("Drop_Column(col[A])\r\nDrop_Column(col[B])\u2028Drop_Column(col[C])\x1cx",
     [drop("A"), drop("B"), drop("C")], "Could not process line 4: x\n"),
    ("Drop_Column(col[A])\r\n\tzz", [drop("Azz")], ""),
    ("\u3000Drop_Column(col[A])\u00a0", [drop("A")], ""),
]


@pytest.mark.parametrize("script, steps, messages", CASES)
def test_script_table(script, steps, messages):
    got_steps, got_messages = run(script)
    assert as_plain(got_steps) == steps
    assert got_messages == messages
    assert all(isinstance(s, Step) and s.run_on_node is None for s in got_steps)


def test_argument_rules():
    with pytest.raises(TypeError, match="dp_content"):
        run(b"Drop_Column(col[A])")
    with pytest.raises(AttributeError):
        run(None)
    with pytest.raises(TypeError):
        run(dp_content="x")


def test_hostile_script_steps_are_refused_when_they_run():
    import pandas as pd

    steps, _ = run("col[x] = __import__('os').system('echo pwned')\nFilter(__import__('os').getcwd())")
    mgr = WorksheetManager()
    mgr.load_df(pd.DataFrame({"a": [1, 2]}))
    for s in steps:
        r = mgr.run_step(s)
        assert r.status == "error"
    assert list(mgr.wbk.df.columns) == ["a"] and len(mgr.wbk.df) == 2


# ---- random scripts against a model of the rules in plain Python ----


def model(content):
    joined = ""
    for line in content.splitlines():
        if line[:1] in (" ", "\t"):
            joined = joined[0:-1]
        joined += line.strip() + "\n"
    steps, msgs = [], ""
    for count, line in enumerate(joined.splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#") or line.startswith("Input_Columns"):
            continue
        if line.startswith("Rename_Column"):
            fb = line.find("col[") + 4
            fe = line.find("]", fb)
            tb = line.find("col[", fe) + 4
            te = line.find("]", tb)
            steps.append(rename(line[fb:fe], line[tb:te]))
        elif line.startswith("col["):
            nb = line.find("col[") + 4
            ne = line.find("]", nb)
            steps.append(formula(line[nb:ne], line[line.find("=", ne) + 1:].lstrip()))
        elif line.startswith("Filter"):
            steps.append(filt(line.replace("Filter(", "")[0:-1]))
        elif line.startswith("Update"):
            cb = line.find("col[") + 4
            ce = line.find("]", cb)
            pos = ce
            if line.count('"') > 0:
                if line.count('"') > 4:
                    msgs += f"Could not process no {count}: {line}\n" + TOO_MANY
                    continue
                pos = line.find('"', line.find('"') + 1)
            tp = line.find(" to ", pos)
            cp = line.rfind(")")
            steps.append(update(line[cb:ce], line[ce + 1:tp].strip().replace('"', ""),
                                line[tp + 4:cp].strip().replace('"', "")))
        elif line.startswith("Reorder_Columns"):
            msgs += "Reordering of columns as the below will be ignored:\n"
            msgs += line.replace("Reorder_Columns(", "").replace(")", "") + "\n"
        elif line.startswith("Drop_Column"):
            steps.append(drop(line.replace("Drop_Column(col[", "").replace("])", "")))
        elif line.startswith("Hide_Column"):
            name = line.replace("Hide_Column(col[", "").replace("])", "")
            steps.append(drop(name))
            msgs += f"Deleting hidden column '{name}'. Remove this step if column is needed.\n"
        else:
            msgs += "Could not process line {0}: {1}\n".format(count, line)
    return steps, msgs


PIECES = ["Rename_Column(", "col[", "]", ")", "=", " to ", '"', "Filter(", "Update(", "Reorder_Columns(",
          "Drop_Column(col[", "Hide_Column(col[", "])", "#", "Input_Columns", " ", "\t", "\n", "\r\n", "\r",
          "\x0b", "\x0c", "\x1c", "\x1d", "\x1e", "\x85", "\u2028", "\u2029", "\u00a0", "\u3000", "\u200a",
          "\u180e", "\u200b", "a", "Zé", "名", "\U0001f600", ",", "\x00"]


def random_text(rnd):
    out = []
    for _ in range(rnd.randint(0, 40)):
        if rnd.random() < 0.8:
            out.append(rnd.choice(PIECES))
        else:
            out.append(chr(rnd.choice([rnd.randint(0, 0x7F), rnd.randint(0x80, 0x3000),
                                       rnd.randint(0x10000, 0x10FFFF)])))
    return "".join(out)


def test_random_scripts_match_python_str():
    rnd = random.Random(20261215)
    for _ in range(3000):
        text = random_text(rnd)
        steps, msgs = run(text)
        want_steps, want_msgs = model(text)
        assert (as_plain(steps), msgs) == (want_steps, want_msgs), repr(text)
