"""Types of moravelcore.model_spec_parser; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations


class ModelSpecParser:
    def __init__(self, model_conf_path: str) -> None: ...
    def get_model_artifact_list(self) -> list[str]: ...
