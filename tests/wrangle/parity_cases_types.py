"""Cases of the engine table: column edits and type changes, joins, and the
declared result types of formulas."""
from tests.wrangle.engine_parity import Case
from tests.wrangle.wrangle_helpers import mk

CASES = [
    Case("rename-and-delete", [
        mk("RENAME_COLUMN", FROM_COLUMN_NAME="spend", TO_COLUMN_NAME="yearly"),
        mk("DELETE_COLUMNS", COLUMN_LIST=["signup_date"]),
    ]),
]
