"""Types of moravelcore.model_spec_parser; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

from typing import Any


class ModelSpecParser:
    def __init__(self, model_conf_path: Any) -> None: ...
    def get_model_artifact_list(self) -> Any: ...
