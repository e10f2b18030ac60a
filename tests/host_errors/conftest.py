"""Fixtures of the host error tests: settings of a private home made to order (tests/support/home.py)."""
from tests.support.home import home, make_conf  # noqa: F401
