"""A pipeline script: loads the bundled customers, records steps through the
data pipeline and prints the activity log and the result.

Run it from the project root (the package is built in place, so the root goes on the path):
`PYTHONPATH=. .venv/bin/python examples/pipeline_script.py`.
"""
import pandas as pd

from moravelcore.runflow import DataPipelineInternal

dp = DataPipelineInternal(pd.read_csv("examples/data/customers.csv"))
dp.filter("col[spend] > 100")
dp.run_formula("spend_with_tax", "ROUND(col[spend] * 1.2, 2)")
dp.sort_column(["spend"], [False])
print(dp.get_wbk_activity_log())
print(dp.get_df_copy().head())
