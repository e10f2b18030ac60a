"""Types of moravelcore.setup_def; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import enum as _enum
from typing import Self


class ConfType(str, _enum.Enum):
    APP = 'APP'
    CORE = 'CORE'
    NODE = 'NODE'
    @classmethod
    def from_value(cls, value: str) -> Self:
        """The member equal to value (a member or its value, the text).

        Raises ValueError "<value> is not a valid ConfType" when no member is.
        """
    def name_to_lower(self) -> str: ...


class MVLEnvironment(str, _enum.Enum):
    DEV = 'DEV'
    TEST = 'TEST'
    PROD = 'PROD'
    @classmethod
    def from_value(cls, value: str) -> Self:
        """The member equal to value (a member or its value, the text).

        Raises ValueError "<value> is not a valid MVLEnvironment" when no member is.
        """
    def name_to_lower(self) -> str: ...
    def supported_conf_types(self) -> list[ConfType]: ...
