"""Types of moravelcore.member_node_conf; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations


class MemberNodeConf:
    def __init__(self, conf_path: str | None = None) -> None: ...
    def get_conf_text(self) -> str: ...

member_node_conf_glbl: MemberNodeConf
