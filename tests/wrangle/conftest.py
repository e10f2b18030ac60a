"""The step executor tests' own clean-up."""
import sys

import pytest


@pytest.fixture(scope="session", autouse=True)
def _engine_parity_files():
    """The CSV files the engine tables read their inputs from (written once a
    run) are removed when the run ends, not left to the interpreter's exit."""
    yield
    parity = sys.modules.get("tests.wrangle.engine_parity")
    if parity is not None:
        parity.remove_written()
