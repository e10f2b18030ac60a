"""Formula steps for the demo: text, math and date functions of the formula
language, and a user-defined function from the bundled UDF file
(examples/udf/udf_loyalty_tier.py).

A RUN_FORMULA step carries the sources of the UDFs its formula calls
(UDF_DEF_CODE_LIST); formulas call a UDF by its name in capitals.
"""
import os

from moravelcore.wrangle import WrangleC

UDF_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "udf", "udf_loyalty_tier.py")


def formula(new_column, expression, **more):
    params = {"NEW_COLUMN_NAME": new_column, "FORMULA_EXPRESSION": expression}
    params.update(more)
    return {"step_type": "RUN_FORMULA", "step_params": params, "run_on_node": False}


def formula_steps():
    with open(UDF_FILE) as f:
        udf = f.read()
    problems = WrangleC.validate_udf(udf)
    if problems:
        raise SystemExit("The bundled UDF is not valid:\n" + problems)
    return [
        formula("city_code", "UPPER(LEFT(col[city], 3))"),
        formula("spend_with_tax", "ROUND(col[spend] * 1.2, 2)"),
        formula("signup_year", "YEAR(col[signup_date])"),
        formula("days_as_customer", "DAYS(TODAY(), col[signup_date])"),
        formula("tier", "UDF_LOYALTY_TIER(col[spend], col[signup_date])", UDF_DEF_CODE_LIST=[udf]),
    ]
