"""The step executor tests' own fixtures and clean-up."""
import os
import sys

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


@pytest.fixture
def ps(spark):
    """pandas-on-Spark, over the run's session, whose Python workers import
    the package from this checkout."""
    env = spark.sparkContext.environment
    if ROOT not in env.get("PYTHONPATH", ""):
        env["PYTHONPATH"] = os.pathsep.join(p for p in (ROOT, env.get("PYTHONPATH")) if p)
    import pyspark.pandas

    return pyspark.pandas


@pytest.fixture(scope="session", autouse=True)
def _engine_parity_files():
    """The CSV files the engine tables read their inputs from (written once a
    run) are removed when the run ends, not left to the interpreter's exit."""
    yield
    parity = sys.modules.get("tests.wrangle.engine_parity")
    if parity is not None:
        parity.remove_written()
