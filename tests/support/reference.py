"""The reference of the step kinds (docs/steps.md), of the formula
functions (docs/functions.md) and of the filter language (docs/filters.md),
made from the built modules: the kinds and parameter keys from StepType's
and StepParam's docstrings, which the step module writes from its own check
of the steps, the functions from the formula catalogue (WrangleC2.arr_fn),
and the filter language from the filter step's docstring, which the step
executor writes from the table its check of a filter reads.

Each kind's example is a real step: built (so the step check passes it) and,
for the kinds this machine runs, run on the bundled customers.

Regenerate the files from the project root, after a build:
    PYTHONPATH=. .venv/bin/python -m tests.support.reference
"""
import base64
import contextlib
import io
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
STEPS_MD = os.path.join(ROOT, "docs", "steps.md")
FUNCTIONS_MD = os.path.join(ROOT, "docs", "functions.md")
FILTERS_MD = os.path.join(ROOT, "docs", "filters.md")
REGENERATE = "PYTHONPATH=. .venv/bin/python -m tests.support.reference"

CATEGORY_TITLES = {
    "MATH": "Math and trigonometry",
    "TEXT": "Text",
    "LOGIC": "Logic and information",
    "DATETIME": "Date and time",
    "STATISTICS": "Statistics",
}

ADD_FLAG = "def add_flag(df):\n    df['big_spender'] = df['spend'] > 1000\n    return df\n"
SQL = "SELECT city, SUM(spend) AS spend FROM customers GROUP BY city"



class Code:
    """A parameter value an example writes as code: the page shows the text, and the step gets what it
    gives in the examples' scope (the connection configurations, and `orders`)."""

    def __init__(self, text):
        self.text = text

    def __repr__(self):
        return self.text


# The right-hand data of the JOIN example, as its code makes it.
ORDERS = 'pd.DataFrame({"customer_id": [1, 3, 5], "total": [120.0, 80.5, 42.0]})'
SAVED = "customers_out.csv"

# One example step of each kind: its parameter map, keys by their StepParam names.
EXAMPLES = {
    "LOAD": {"CONN_CONF_FILE": "~/connections/customers.conn"},
    "SAVE": {"CONN_CONF": Code(f"DiskFileConnConf(file_path={SAVED!r})")},
    "JOIN": {"CONN_CONF": Code("InMemoryConnConf(df=orders)"), "LEFT_KEY_COLUMN_NAME": "customer_id",
             "RIGHT_KEY_COLUMN_NAME": "customer_id", "JOIN_TECHNIQUE": "left",
             "JOIN_SUFFIX_FOR_OVERLAP": "_order", "JOIN_SUMMARY_COLUMN": False},
    "DELETE_COLUMNS": {"COLUMN_LIST": ["segment"]},
    "RENAME_COLUMN": {"FROM_COLUMN_NAME": "spend", "TO_COLUMN_NAME": "total_spend"},
    "CHANGE_COLUMN_TYPE": {"COLUMN_NAME": "signup_date", "COLUMN_TYPE": "Date Time"},
    "RUN_FILTER": {"FILTER_EXPRESSION": "col[spend] > 1000"},
    "RUN_FORMULA": {"NEW_COLUMN_NAME": "spend_with_tax", "FORMULA_EXPRESSION": "ROUND(col[spend] * 1.2, 2)",
                    "FORMULA_RETURN_TYPE": "Decimal"},
    "ONE_HOT": {"COLUMN_NAME": "segment", "COLUMN_PREFIX": "segment"},
    "CATEGORICAL_MAP": {"COLUMN_NAME": "city", "COLUMN_SUFFIX": "code"},
    "SPLIT_COLUMN": {"COLUMN_NAME": "name", "SPLIT_USING": " ", "NUMBER_OF_SPLITS": 1},
    "HANDLE_MISSING": {"HANDLE_MISSING_TECHNIQUE": "average", "COLUMN_LIST": ["age"]},
    "UPDATE_VALUES": {"COLUMN_NAME": "city", "OLD_VALUE": "Lima", "NEW_VALUE": "Lima, Peru"},
    "RUN_CODE": {"CODE_BLOCK": ADD_FLAG, "CODE_BLOCK_IS_ENCODED": False},
    "SORT": {"COLUMN_LIST": ["city", "spend"], "ASCENDING_LIST": [True, False]},
    "GROUP_BY": {"COLUMN_LIST": ["segment"], "GROUP_BY_AGG_DICT": {"spend": ["sum", "mean"]}},
    "NODE_HANDLE_MISSING_INFER": {"COLUMN_LIST": ["age"]},
    "NODE_PREDICT": {"NEW_COLUMN_NAME": "churn", "COLUMN_LIST": ["age", "spend"],
                     "NODE_MODEL_MLFLOW_TRACKING_URI": "sqlite:////home/ubuntu/mlflow.db",
                     "NODE_MODEL_MLFLOW_MODEL_URI": "models:/churn/1"},
    "NODE_MODEL_BUILD": {"MODEL_CONF_FILE": "~/models/churn.json"},
    "NODE_RUN_SQL": {"CODE_BLOCK": base64.b64encode(SQL.encode()).decode(), "TABLE_NAME": "customers"},
}

# The reference's notes on a kind: where a step does what its description does not say.
STEP_NOTES = {
    "ONE_HOT": "The new columns hold booleans (True and False, dtype bool), not the 0 and 1 the description "
               "names.",
}

# Kinds the step executor runs on this machine: the others are recorded by a load or need a Worker Node.
RUN_HERE = {"SAVE", "JOIN", "DELETE_COLUMNS", "RENAME_COLUMN", "CHANGE_COLUMN_TYPE", "RUN_FILTER", "RUN_FORMULA",
            "ONE_HOT", "CATEGORICAL_MAP", "SPLIT_COLUMN", "HANDLE_MISSING", "UPDATE_VALUES", "RUN_CODE", "SORT",
            "GROUP_BY"}
NOT_RUN = {"LOAD": "a worksheet's load records it, and the step executor does not run it"}


def doc_blocks(doc):
    """The reference blocks of an enumeration's docstring: {name: {field: text}}.

    A block is a line holding the name, then indented lines; a line of the form
    "Field: text" starts a field, any other line goes on with the one before."""
    head, _, body = doc.partition("\n\n")
    head = head.split("\nExample:\n")[0]  # the reference shows each kind's run example instead
    intro, _, body = body.partition(":\n\n")
    blocks = {}
    for block in body.split("\n\n"):
        lines = block.splitlines()
        fields = {}
        key = "text"
        for line in (item.strip() for item in lines[1:]):
            field = re.match(r"(Needs|May hold|Accepts|Kinds): (.*)", line)
            if field:
                key = field.group(1)
                fields[key] = field.group(2)
            else:
                fields[key] = (fields[key] + " " + line) if key in fields else line
        blocks[lines[0]] = fields
    return head.replace("\n", " "), (intro + ":").replace("\n", " "), blocks


def md_text(text):
    """Text for Markdown: angle brackets shown as they are, never read as tags."""
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def keys_in_code(text):
    """Markdown text with the step kinds and parameter keys it names in `backticks`."""
    from moravelcore.steps import StepParam, StepType

    names = sorted({m.value for m in StepType} | {m.value for m in StepParam}, key=len, reverse=True)
    return re.sub(r"\b(" + "|".join(names) + r")\b", r"`\1`", md_text(text))


def python_value(value):
    if isinstance(value, str) and "\n" in value:
        lines = "\n".join(f"        {line!r}" for line in value.splitlines(keepends=True))
        return "(\n" + lines + "\n    )"
    return repr(value)


def step_code(kind, params):
    lines = [f"Step(StepType.{kind}, {{"]
    for key, value in params.items():
        lines.append(f"    StepParam.{key}: {python_value(value)},")
    lines.append("})")
    return "\n".join(lines)


def example_input():
    """The frame the step examples run on: the first five bundled customers, the second one's age missing."""
    import pandas as pd

    customers = pd.read_csv(os.path.join(ROOT, "examples", "data", "customers.csv"))
    frame = customers.head(5).copy()
    frame.loc[1, "age"] = None
    return frame


def example_scope():
    import pandas as pd

    from moravelcore.req_base import DiskFileConnConf, InMemoryConnConf

    scope = {"pd": pd, "DiskFileConnConf": DiskFileConnConf, "InMemoryConnConf": InMemoryConnConf}
    scope["orders"] = eval(ORDERS, scope)
    return scope


def example_steps():
    """Each kind's example as a Step (built, so the step check passes it), and
    its result on the example input where this machine runs the kind (in a
    scratch folder: SAVE writes its file there); the saved file's text."""
    import tempfile

    from moravelcore.steps import Step, StepParam, StepType
    from moravelcore.wrangle import WrangleC

    frame = example_input()
    scope = example_scope()
    wc = WrangleC()
    steps, results = {}, {}
    with tempfile.TemporaryDirectory() as scratch, contextlib.chdir(scratch):
        for kind in StepType:
            params = {StepParam.from_value(k): eval(v.text, scope) if isinstance(v, Code) else v
                      for k, v in EXAMPLES[kind.value].items()}
            step = Step(kind, params)
            if kind.value in RUN_HERE:
                # What a step prints (the categorical map prints its mapping) is not the reference's.
                with contextlib.redirect_stdout(io.StringIO()):
                    results[kind.value] = wc.run_step(frame.copy(), step)
            steps[kind.value] = step
        with open(SAVED, encoding="utf-8") as f:
            saved = f.read()
    return steps, results, saved


def frame_md(df):
    """A frame as a Markdown table: its index, its columns with their dtypes, its values."""
    import pandas as pd

    def shown(value):
        if value is None or (not isinstance(value, (list, tuple)) and pd.isna(value)):
            return "*" + ("None" if value is None else str(value)) + "*"
        if isinstance(value, pd.Timestamp):
            return str(value)
        return cell(md_text(repr(value.item() if hasattr(value, "item") else value)))

    head = ["", *(f"{cell(md_text(str(c)))} ({df[c].dtype})" for c in df.columns)]
    out = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for index, row in zip(df.index, df.itertuples(index=False)):
        out.append("| " + " | ".join([cell(md_text(str(index)))] + [shown(v) for v in row]) + " |")
    return out


def steps_md():
    import pandas as pd

    from moravelcore.steps import StepParam, StepType

    kinds_head, kinds_intro, kinds = doc_blocks(StepType.__doc__)
    params_head, _, params = doc_blocks(StepParam.__doc__)
    steps, results, saved = example_steps()
    out = ["# Step kinds and parameters", "",
           "Made from the code by `tests/support/reference.py` (regenerate it with "
           f"`{REGENERATE}`); do not edit by hand.", "",
           keys_in_code(kinds_head), "", keys_in_code(params_head), "",
           "A step is `Step(StepType.<KIND>, {StepParam.<KEY>: value, ...})` (`moravelcore.steps`), and "
           "`WrangleC().run_step(df, step)` (`moravelcore.wrangle`) applies it to a frame. `Step(...)` checks "
           "the parameters against the kind: a missing or surplus key raises `AssertionError` (under `python -O` "
           "too), and a key the kind does not take is named after the message, with the key it may stand for "
           "(\"the step has NEW_COLUMN_NAM (did you mean NEW_COLUMN_NAME?)\"). A key near one the kind takes is "
           "refused even where the counts would take it (\"Unknown step parameter FORMULA_RETURN_TYP; ...\"), "
           "so no step runs without a value it was meant to have; a key near none of them passes where the counts "
           "allow it.", "",
           "Each kind's example below was run when this page was made, with pandas "
           f"{pd.__version__}, on the first five bundled customers (`examples/data/customers.csv`), "
           "the second one's age made missing:", ""] + frame_md(example_input()) + ["",
           "| Kind | What it does |", "|---|---|"]
    for kind in StepType:
        first = kinds[kind.value]["text"].split(". ")[0].rstrip(".")
        out.append(f"| [`{kind.value}`](#{kind.value.lower()}) | {keys_in_code(first)}. |")
    for kind in StepType:
        block = kinds[kind.value]
        out += ["", f"## {kind.value}", "", keys_in_code(block["text"]), ""]
        out.append(f"Needs: {keys_in_code(block['Needs'])}." if block["Needs"] != "nothing"
                   else "Needs no parameter.")
        if "May hold" in block:
            out.append(f"May hold besides: {keys_in_code(block['May hold'])}.")
        named = block["Needs"] + " " + block.get("May hold", "")
        mentioned = sorted((p for p in StepParam if re.search(rf"\b{p.value}\b", named)),
                           key=lambda p: re.search(rf"\b{p.value}\b", named).start())
        out += ["", "| Parameter | Value | Accepts |", "|---|---|---|"]
        for p in mentioned:
            info = params[p.value]
            accepts = info.get("Accepts", "")
            out.append(f"| `{p.value}` | {keys_in_code(info['text'])} | {md_text(accepts)} |")
        step = steps[kind.value]
        if kind.value in RUN_HERE:
            ran = " (run on the example customers above):"
        else:
            ran = f" (not run here: {NOT_RUN.get(kind.value, 'it needs a Worker Node')}):"
        out += ["", "Example" + ran, "", "```python", step_code(kind.value, EXAMPLES[kind.value]), "```", ""]
        if kind.value == "JOIN":
            out += [f"where `orders = {ORDERS}`:", ""] + frame_md(example_scope()["orders"]) + [""]
        out.append(f"Its description in the activity log: \"{md_text(step.get_friendly_name())}\".")
        if kind.value == "SAVE":
            out += ["", f"The file {SAVED} it writes (the frame it returns is the one it was given):", "",
                    "```", saved.rstrip("\n"), "```"]
        elif kind.value in results:
            out += ["", "Its result:", ""] + frame_md(results[kind.value])
        if kind.value in STEP_NOTES:
            out += ["", "Note: " + STEP_NOTES[kind.value]]
    return "\n".join(out) + "\n"


def call_form(name, params):
    parts = []
    for pname, _, _ in params:
        if pname.startswith("*"):
            parts.append(pname[1:] + ", ...")
        elif pname.startswith("!"):
            parts.append(pname[1:])
        else:
            parts.append(f"[{pname}]")
    return f"{name}({', '.join(parts)})"


def cell(text):
    return text.replace("|", "\\|").replace("\n", " ")


def code(text):
    """Inline code for a table cell (a backtick in the text lengthens the fence)."""
    text = cell(text)
    fence = "``" if "`" in text else "`"
    return f"{fence}{text}{fence}" if fence == "`" else f"{fence} {text} {fence}"


# The types a catalogue type text stands for, row by row and in a step (dtype kinds).
ROW_TYPES = {"Integer": (int,), "Decimal": (float,), "Text": (str,), "Boolean": (bool,), "GRID": (int,)}
STEP_KINDS = {"Integer": "iu", "Decimal": "f", "Text": "OSUT", "Boolean": "b", "DateTime": "M", "GRID": "iu"}


def example_frame():
    import numpy as np
    import pandas as pd

    from tests.support import reference_functions as rf

    frame = pd.DataFrame(rf.FRAME_COLUMNS)
    rows = len(frame)
    frame["no_number"] = np.full(rows, np.nan)
    frame["no_text"] = pd.Series([None] * rows, dtype=object)
    frame["no_date"] = pd.Series([pd.NaT] * rows, dtype="datetime64[ns]")
    return frame


def formula_tree(formula):
    """The formula as a Python expression tree, a `col[name]` as the cell named."""
    import ast

    return ast.parse(re.sub(r"col\[(\w+)\]", r"__cell__('\1')", formula), mode="eval").body


def row_value(node, cells):
    """The formula's value for one row, each function by its row-wise method."""
    import ast
    import operator

    from moravelcore.wrangle2 import WrangleC2

    ops = {ast.Add: operator.add, ast.Sub: operator.sub, ast.Mult: operator.mul, ast.Div: operator.truediv,
           ast.Lt: operator.lt, ast.LtE: operator.le, ast.Gt: operator.gt, ast.GtE: operator.ge}
    if isinstance(node, ast.Constant):
        return node.value
    if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.USub):
        return -row_value(node.operand, cells)
    if isinstance(node, ast.BinOp):
        return ops[type(node.op)](row_value(node.left, cells), row_value(node.right, cells))
    if isinstance(node, ast.Compare):
        return ops[type(node.ops[0])](row_value(node.left, cells), row_value(node.comparators[0], cells))
    if isinstance(node, ast.Call) and node.func.id == "__cell__":
        return cells[node.args[0].value]
    if isinstance(node, ast.Call):
        args = [row_value(a, cells) for a in node.args]
        return getattr(WrangleC2, "mvl_" + node.func.id.lower())(*args)
    raise ValueError(f"the reference's row evaluator does not take {ast.dump(node)}")


class Outcome:
    """What a formula gave: the values of the rows and their type, or the error."""

    def __init__(self, values=None, type_name=None, error=None):
        self.values, self.type_name, self.error = values, type_name, error

    def shown(self, varies):
        if self.error is not None:
            # a message's further lines (the help that follows it) after a dash: a table cell holds one line
            text = " — ".join(line.strip() for line in str(self.error).splitlines() if line.strip())
            return cell(f"{type(self.error).__name__}: {md_text(text)}")
        if varies:
            return f"{self.type_name} (the value varies)"
        first = self.values[0]
        if all(repr(v) == repr(first) for v in self.values):
            return f"{code(shown_value(first))} ({self.type_name})"
        return f"{code('[' + ', '.join(shown_value(v) for v in self.values) + ']')} ({self.type_name})"


def shown_value(value):
    import datetime

    import pandas as pd

    if isinstance(value, pd.Timestamp):
        return repr(value.to_pydatetime()).replace("datetime.datetime", "datetime")
    if isinstance(value, datetime.datetime):
        return repr(value).replace("datetime.datetime", "datetime")
    if hasattr(value, "item") and not isinstance(value, (str, bytes)):
        value = value.item()
    return repr(value)


def quietly():
    """What a formula prints or warns while the reference runs it is not the reference's."""
    import warnings

    stack = contextlib.ExitStack()
    stack.enter_context(warnings.catch_warnings())
    warnings.simplefilter("ignore")
    stack.enter_context(contextlib.redirect_stdout(io.StringIO()))
    return stack


def in_a_step(wc, frame, formula):
    from moravelcore.steps import Step, StepParam, StepType

    step = Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "result", StepParam.FORMULA_EXPRESSION: formula})
    try:
        with quietly():
            column = wc.run_step(frame.copy(), step)["result"]
    except Exception as error:  # the reference shows what the step raises
        return Outcome(error=error)
    return Outcome(values=column.tolist(), type_name=str(column.dtype))


def row_by_row(frame, formula):
    tree = formula_tree(formula)
    values = []
    try:
        with quietly():
            for cells in frame.to_dict("records"):
                values.append(row_value(tree, cells))
    except Exception as error:  # the reference shows what the row-wise methods raise
        return Outcome(error=error)
    names = sorted({type(v).__name__ for v in values})
    return Outcome(values=values, type_name=", ".join(names))


def missing_formula(entry, formula):
    """The example with its first argument a missing cell: a number's, a date's or a text's."""
    import ast

    tree = formula_tree(formula)
    if not (isinstance(tree, ast.Call) and tree.args):
        return None
    ptype = entry[6][0][1]
    column = ("no_date" if ptype == "DateTime" else
              "no_number" if ("Integer" in ptype or "Decimal" in ptype) and "Text" not in ptype else "no_text")
    rest = [re.sub(r"__cell__\('(\w+)'\)", r"col[\1]", ast.unparse(a)) for a in tree.args[1:]]
    return f"{tree.func.id}({', '.join([f'col[{column}]'] + rest)})"


def declared_note(name, ret, outcomes):
    """Where the types the examples give are not those of the entry's return type text."""
    import ast
    from tests.support import reference_functions as rf

    kinds = [t.strip() for t in ret.split(",")]
    if "Any" in kinds:
        return ""
    want_row = tuple(t for k in kinds for t in ROW_TYPES.get(k, ()))
    want_step = "".join(STEP_KINDS.get(k, "") for k in kinds)
    import datetime

    if "DateTime" in kinds:
        want_row += (datetime.datetime,)
    import numpy as np
    import pandas as pd

    row_off, step_off = set(), set()
    for formula, step, row in outcomes:
        top = formula_tree(formula)
        if formula in rf.VARYING or not (isinstance(top, ast.Call) and top.func.id == name):
            continue
        if row.values is not None:
            for v in row.values:
                if v is None or (isinstance(v, float) and v != v):
                    continue
                if isinstance(v, (bool, np.bool_)) and bool not in want_row:
                    row_off.add(type(v).__name__)
                elif not isinstance(v, want_row):
                    row_off.add(type(v).__name__)
        if step.values is not None and pd.api.types.pandas_dtype(step.type_name).kind not in want_step:
            step_off.add(step.type_name)
    parts = []
    if row_off:
        parts.append(" and ".join(sorted(row_off)) + " row by row")
    if step_off:
        parts.append(" and ".join(sorted(step_off)) + " in a step")
    return f"Documented {ret}; it gives {' and '.join(parts)}." if parts else ""


def function_examples(entry, wc, frame):
    from tests.support import reference_functions as rf

    formulas = list(rf.EXAMPLES[entry[1]])
    missing = missing_formula(entry, formulas[0])
    outcomes = [(f, in_a_step(wc, frame, f), row_by_row(frame, f)) for f in formulas]
    out = ["| Formula | In a step | Row by row |", "|---|---|---|"]
    for f, step, row in outcomes:
        varies = f in rf.VARYING
        out.append(f"| {code(f)} | {step.shown(varies)} | {row.shown(varies)} |")
    if missing:
        step, row = in_a_step(wc, frame, missing), row_by_row(frame, missing)
        out.append(f"| {code(missing)} (a missing cell) | {step.shown(False)} | {row.shown(False)} |")
    return out, declared_note(entry[1], entry[7], outcomes)


def functions_md():
    import numpy as np
    import pandas as pd

    from moravelcore.wrangle import WrangleC
    from moravelcore.wrangle2 import WrangleC2
    from tests.support import reference_functions as rf

    entries = WrangleC2.arr_fn
    wc, frame = WrangleC(), example_frame()
    by_category = {}
    for entry in entries:
        by_category.setdefault(entry[0], []).append(entry)
    out = ["# Formula functions", "",
           "Made from the formula catalogue (`WrangleC2.arr_fn`, `moravelcore.wrangle2`) by "
           f"`tests/support/reference.py` (regenerate it with `{REGENERATE}`); do not edit by hand.", "",
           f"The {len(entries)} functions a formula (`RUN_FORMULA`, `DataPipelineInternal.run_formula`) can "
           "call, by category. A formula names a column as `col[name]`: `ROUND(col[spend] * 1.2, 2)`. "
           "In a call form, `[Name]` may be left out and `Name, ...` takes one or more values. "
           "`help(WrangleC2.mvl_<name>)` shows the same entry.", "",
           "Every example was run when this page was made, on a frame of four rows where `col[n]` is 1, 2, 3 "
           "and 4 and `col[no_number]`, `col[no_text]` and `col[no_date]` are missing cells (NaN, None, NaT), "
           f"with pandas {pd.__version__} and NumPy {np.__version__}: as a `RUN_FORMULA` step (\"In a step\": "
           "the values of the new column and its dtype), and row by row (each function's row-wise method, "
           "`WrangleC2.mvl_<name>`, called with each row's values: the values and their Python types). A step "
           "computes a formula once for whole columns when every function of it has a column form "
           "(`WrangleC2.mvl_<name>_fast`), and row by row otherwise (a function without one, a UDF); where the "
           "two differ, the table shows it. A single value shown stands for every row; an error is what the "
           "call raises. The notes are this reference's: where a function does what its description, or the "
           "spreadsheet function its link names, does not say.", ""]
    for category, items in by_category.items():
        out.append(f"- [{CATEGORY_TITLES[category]}](#{CATEGORY_TITLES[category].lower().replace(' ', '-')})"
                   f" ({len(items)})")
    for category, items in by_category.items():
        out += ["", f"## {CATEGORY_TITLES[category]}", ""]
        out.append(", ".join(f"[{e[1]}](#{e[1].lower()})" for e in sorted(items, key=lambda e: e[1])))
        for entry in items:
            _, name, description, example, link, _, params, ret = entry
            twin = hasattr(WrangleC2, "mvl_" + name.lower() + "_fast")
            out += ["", f"### {name}", "",
                    f"`{call_form(name, params)}` returns {ret}" +
                    ("." if twin else "; it has no column form, so a step computes it row by row."),
                    "", md_text(description)]
            if params:
                out += ["", "| Parameter | Type | | Description |", "|---|---|---|---|"]
                for pname, ptype, pdesc in params:
                    how = {"!": "required", "*": "one or more"}.get(pname[:1], "optional")
                    bare = pname.lstrip("!*")
                    if not pdesc:
                        pdesc_md = "*None in the catalogue; the reference's:* " + md_text(
                            rf.PARAM_TEXTS.get(bare, rf.VALUE_TEXT))
                    else:
                        pdesc_md = md_text(pdesc)
                    out.append(f"| {cell(bare)} | {ptype} | {how} | {cell(pdesc_md)} |")
            if example:
                out += ["", f"The catalogue's example: {md_text(example)}"]
            table, declared = function_examples(entry, wc, frame)
            out += [""] + table
            notes = [n for n in (declared, rf.NOTES.get(name, "")) if n]
            if notes:
                out += ["", "Note: " + " ".join(notes)]
            if link:
                out += ["", f"See: <{link}>"]
    return "\n".join(out) + "\n"


def filter_language():
    """The filter step's docstring: (intro, [(part, [(written, meaning, example)])], closing)."""
    from moravelcore.wrangle import WrangleC

    paragraphs = WrangleC._step_run_filter.__doc__.split("\n\n")
    intro = " ".join(paragraphs[0].split("\n"))
    parts = []
    for block in paragraphs[2:-1]:
        title, *lines = block.split("\n")
        words = []
        for line in lines:
            written, rest = line.strip().split(": ", 1)
            meaning, example = rest.rsplit(". Example: ", 1)
            words.append((written, meaning, example))
        parts.append((title, words))
    return intro, parts, " ".join(paragraphs[-1].split("\n"))


def filter_rows(df, expression):
    from moravelcore.steps import Step, StepParam, StepType
    from moravelcore.wrangle import WrangleC

    return WrangleC().run_step(df, Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: expression}))


def filters_md():
    import pandas as pd

    customers = pd.read_csv(os.path.join(ROOT, "examples", "data", "customers.csv"))
    intro, parts, closing = filter_language()
    out = ["# Filters", "",
           "Made from the code (the filter step's own table) by `tests/support/reference.py` (regenerate it "
           f"with `{REGENERATE}`); do not edit by hand.", "",
           md_text(intro), "",
           "A filter is the `FILTER_EXPRESSION` of a `RUN_FILTER` step: "
           "`Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: \"col[spend] > 1000\"})`. "
           f"Each example below runs on the bundled customers (`examples/data/customers.csv`: {len(customers)} "
           f"rows, {customers['age'].isna().sum()} of them without an age); the last column is how many rows it keeps."]
    for title, words in parts:
        out += ["", f"## {title}", "", "| Written | Meaning | Example | Rows kept |", "|---|---|---|---|"]
        for written, meaning, example in words:
            kept = len(filter_rows(customers.copy(), example))
            out.append(f"| `{cell(written)}` | {cell(md_text(meaning))} | `{cell(example)}` | {kept} |")
    out += ["", md_text(closing)]
    return "\n".join(out) + "\n"


def main():
    os.makedirs(os.path.dirname(STEPS_MD), exist_ok=True)
    for path, make in ((STEPS_MD, steps_md), (FUNCTIONS_MD, functions_md), (FILTERS_MD, filters_md)):
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(make())
        print("wrote", os.path.relpath(path, ROOT))


if __name__ == "__main__":
    sys.exit(main())
