"""Types of moravelcore.setup_def; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import enum as _enum
from typing import Self


class ConfType(str, _enum.Enum):
    """The kinds of team configuration: APP, CORE and NODE."""
    APP = 'APP'
    CORE = 'CORE'
    NODE = 'NODE'
    @classmethod
    def from_value(cls, value: str) -> Self:
        """The member equal to value (a member or its value, the text).

        Raises ValueError "<value> is not a valid ConfType" when no member is.
        """
    def name_to_lower(self) -> str:
        """The member's name in lower case ("app")."""


class MVLEnvironment(str, _enum.Enum):
    """The deployment environments: DEV, TEST and PROD."""
    DEV = 'DEV'
    TEST = 'TEST'
    PROD = 'PROD'
    @classmethod
    def from_value(cls, value: str) -> Self:
        """The member equal to value (a member or its value, the text).

        Raises ValueError "<value> is not a valid MVLEnvironment" when no member is.
        """
    def name_to_lower(self) -> str:
        """The member's name in lower case ("dev"): a folder and index section name."""
    def supported_conf_types(self) -> tuple[ConfType, ...]:
        """The configuration kinds the environment fetches: (APP, CORE, NODE)."""
