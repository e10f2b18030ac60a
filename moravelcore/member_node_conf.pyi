"""Types of moravelcore.member_node_conf; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations


class MemberNodeConf:
    """The settings a new Worker Node is given, in member_node.conf of the per-user folder (or
    conf_path): MemberNodeConf(conf_path=None).
    """
    def __init__(self, conf_path: str | None = None) -> None: ...
    def get_conf_text(self) -> str:
        """The file's text, read at each call, or "" when it does not exist."""

member_node_conf_glbl: MemberNodeConf
