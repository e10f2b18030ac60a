"""Steps on a dask.distributed cluster: a LocalCluster of worker processes on
this machine, or a cluster elsewhere by its scheduler's address.

Run it from the project root (the package is built in place, so the root goes on the path):
`PYTHONPATH=. .venv/bin/python examples/dask_cluster.py`.
"""
import dask.dataframe as dd
import pandas as pd
from dask.distributed import Client, LocalCluster

from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC


def main():
    # A cluster elsewhere instead: client = Client("tcp://scheduler:8786")
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True) as cluster, Client(cluster) as client:
        wc = WrangleC()
        ddf = dd.from_pandas(pd.read_csv("examples/data/customers.csv"), npartitions=4)
        ddf = wc.run_step(ddf, Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: "col[spend] > 100"}))
        ddf = wc.run_step(ddf, Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "spend_with_tax",
                                                           StepParam.FORMULA_EXPRESSION: "ROUND(col[spend] * 1.2, 2)"}))
        ddf = wc.run_step(ddf, Step(StepType.SORT, {StepParam.COLUMN_LIST: ["city", "spend"],
                                                    StepParam.ASCENDING_LIST: [True, False]}))
        df = client.compute(ddf, sync=True)  # or ddf.compute(): the client is the default scheduler
        print(df[["city", "spend", "spend_with_tax"]].head())
        print(len(df), "rows")


if __name__ == "__main__":
    main()
