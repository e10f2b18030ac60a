"""Fixtures of the base_conf tests: a private home folder per test and user settings made to order
(tests/support/home.py), and the package log."""
from tests.support.home import home, make_conf  # noqa: F401
from tests.support.log_stream import log_fixture

# The Kept handler of every record of the package loggers ("moravel", "moravelAudit"); their levels stay.
logs = log_fixture("moravel", "moravelAudit", lower=(), handler=True)
