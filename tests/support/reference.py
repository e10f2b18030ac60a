"""The reference of the step kinds (docs/steps.md) and of the formula
functions (docs/functions.md), made from the built modules: the kinds and
parameter keys from StepType's and StepParam's docstrings, which the step
module writes from its own check of the steps, and the functions from the
formula catalogue (WrangleC2.arr_fn).

Each kind's example is a real step: built (so the step check passes it) and,
for the kinds this machine runs, run on the bundled customers.

Regenerate both files from the project root, after a build:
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

# One example step of each kind: its parameter map, keys by their StepParam names.
EXAMPLES = {
    "LOAD": {"CONN_CONF_FILE": "~/connections/customers.conn"},
    "SAVE": {"CONN_CONF_FILE": "~/connections/customers_out.conn"},
    "JOIN": {"CONN_CONF_FILE": "~/connections/orders.conn", "LEFT_KEY_COLUMN_NAME": "customer_id",
             "RIGHT_KEY_COLUMN_NAME": "customer_id", "JOIN_TECHNIQUE": "left",
             "JOIN_SUFFIX_FOR_OVERLAP": "_order", "JOIN_SUMMARY_COLUMN": False},
    "DELETE_COLUMNS": {"COLUMN_LIST": ["segment"]},
    "RENAME_COLUMN": {"FROM_COLUMN_NAME": "spend", "TO_COLUMN_NAME": "total_spend"},
    "CHANGE_COLUMN_TYPE": {"COLUMN_NAME": "signup_date", "COLUMN_TYPE": "Date Time"},
    "RUN_FILTER": {"FILTER_EXPRESSION": "col[spend] > 100"},
    "RUN_FORMULA": {"NEW_COLUMN_NAME": "spend_with_tax", "FORMULA_EXPRESSION": "ROUND(col[spend] * 1.2, 2)",
                    "FORMULA_RETURN_TYPE": "Decimal"},
    "ONE_HOT": {"COLUMN_NAME": "segment", "COLUMN_PREFIX": "segment"},
    "CATEGORICAL_MAP": {"COLUMN_NAME": "city", "COLUMN_SUFFIX": "code"},
    "SPLIT_COLUMN": {"COLUMN_NAME": "name", "SPLIT_USING": " ", "NUMBER_OF_SPLITS": 1},
    "HANDLE_MISSING": {"HANDLE_MISSING_TECHNIQUE": "average", "COLUMN_LIST": ["age"]},
    "UPDATE_VALUES": {"COLUMN_NAME": "city", "OLD_VALUE": "Lima", "NEW_VALUE": "Lima, Peru"},
    "RUN_CODE": {"CODE_BLOCK": ADD_FLAG, "CODE_BLOCK_IS_ENCODED": False},
    "SORT": {"COLUMN_LIST": ["city", "spend"], "ASCENDING_LIST": [True, False]},
    "GROUP_BY": {"COLUMN_LIST": ["city"], "GROUP_BY_AGG_DICT": {"spend": ["sum", "mean"]}},
    "NODE_HANDLE_MISSING_INFER": {"COLUMN_LIST": ["age"]},
    "NODE_PREDICT": {"NEW_COLUMN_NAME": "churn", "COLUMN_LIST": ["age", "spend"],
                     "NODE_MODEL_MLFLOW_TRACKING_URI": "sqlite:////home/ubuntu/mlflow.db",
                     "NODE_MODEL_MLFLOW_MODEL_URI": "models:/churn/1"},
    "NODE_MODEL_BUILD": {"MODEL_CONF_FILE": "~/models/churn.json"},
    "NODE_RUN_SQL": {"CODE_BLOCK": base64.b64encode(SQL.encode()).decode(), "TABLE_NAME": "customers"},
}

# Kinds the step executor runs on this machine (the others need a data source,
# a target or a Worker Node).
RUN_HERE = {"DELETE_COLUMNS", "RENAME_COLUMN", "CHANGE_COLUMN_TYPE", "RUN_FILTER", "RUN_FORMULA", "ONE_HOT",
            "CATEGORICAL_MAP", "SPLIT_COLUMN", "HANDLE_MISSING", "UPDATE_VALUES", "RUN_CODE", "SORT",
            "GROUP_BY"}


def doc_blocks(doc):
    """The reference blocks of an enumeration's docstring: {name: {field: text}}.

    A block is a line holding the name, then indented lines; a line of the form
    "Field: text" starts a field, any other line goes on with the one before."""
    head, _, body = doc.partition("\n\n")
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


def example_steps():
    """Each kind's example as a Step (built, so the step check passes it), run
    on the bundled customers where this machine runs the kind."""
    import pandas as pd
    from moravelcore.steps import Step, StepParam, StepType
    from moravelcore.wrangle import WrangleC

    customers = pd.read_csv(os.path.join(ROOT, "examples", "data", "customers.csv"))
    wc = WrangleC()
    steps = {}
    for kind in StepType:
        params = {StepParam.from_value(k): v for k, v in EXAMPLES[kind.value].items()}
        step = Step(kind, params)
        if kind.value in RUN_HERE:
            # What a step prints (the categorical map prints its mapping) is not the reference's.
            with contextlib.redirect_stdout(io.StringIO()):
                wc.run_step(customers.copy(), step)
        steps[kind.value] = step
    return steps


def steps_md():
    from moravelcore.steps import StepParam, StepType

    kinds_head, kinds_intro, kinds = doc_blocks(StepType.__doc__)
    params_head, _, params = doc_blocks(StepParam.__doc__)
    steps = example_steps()
    out = ["# Step kinds and parameters", "",
           "Made from the code by `tests/support/reference.py` (regenerate it with "
           f"`{REGENERATE}`); do not edit by hand.", "",
           keys_in_code(kinds_head), "", keys_in_code(params_head), "",
           "A step is `Step(StepType.<KIND>, {StepParam.<KEY>: value, ...})` (`moravelcore.steps`), and "
           "`WrangleC().run_step(df, step)` (`moravelcore.wrangle`) applies it to a frame. `Step(...)` checks "
           "the parameters against the kind: a missing or surplus key raises `AssertionError`.", "",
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
        out += ["", "Example" + (" (runs on the bundled customers):" if kind.value in RUN_HERE else ":"), "",
                "```python", step_code(kind.value, EXAMPLES[kind.value]), "```", "",
                f"Its description in the activity log: \"{md_text(step.get_friendly_name())}\"."]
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


def functions_md():
    from moravelcore.wrangle2 import WrangleC2

    entries = WrangleC2.arr_fn
    by_category = {}
    for entry in entries:
        by_category.setdefault(entry[0], []).append(entry)
    out = ["# Formula functions", "",
           "Made from the formula catalogue (`WrangleC2.arr_fn`, `moravelcore.wrangle2`) by "
           f"`tests/support/reference.py` (regenerate it with `{REGENERATE}`); do not edit by hand.", "",
           f"The {len(entries)} functions a formula (`RUN_FORMULA`, `DataPipelineInternal.run_formula`) can "
           "call, by category. A formula names a column as `col[name]`: `ROUND(col[spend] * 1.2, 2)`. "
           "In a call form, `[Name]` may be left out and `Name, ...` takes one or more values. "
           "`help(WrangleC2.mvl_<name>)` shows the same entry.", ""]
    for category, items in by_category.items():
        out.append(f"- [{CATEGORY_TITLES[category]}](#{CATEGORY_TITLES[category].lower().replace(' ', '-')})"
                   f" ({len(items)})")
    for category, items in by_category.items():
        out += ["", f"## {CATEGORY_TITLES[category]}", ""]
        out.append(", ".join(f"[{e[1]}](#{e[1].lower()})" for e in sorted(items, key=lambda e: e[1])))
        for _, name, description, example, link, _, params, ret in items:
            out += ["", f"### {name}", "", f"`{call_form(name, params)}` returns {ret}.", "", md_text(description)]
            if params:
                out += ["", "| Parameter | Type | | Description |", "|---|---|---|---|"]
                for pname, ptype, pdesc in params:
                    how = {"!": "required", "*": "one or more"}.get(pname[:1], "optional")
                    out.append(f"| {cell(pname.lstrip('!*'))} | {ptype} | {how} | {cell(md_text(pdesc))} |")
            if example:
                out += ["", f"Example: {md_text(example)}"]
            if link:
                out += ["", f"See: <{link}>"]
    return "\n".join(out) + "\n"


def main():
    os.makedirs(os.path.dirname(STEPS_MD), exist_ok=True)
    for path, make in ((STEPS_MD, steps_md), (FUNCTIONS_MD, functions_md)):
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(make())
        print("wrote", os.path.relpath(path, ROOT))


if __name__ == "__main__":
    sys.exit(main())
