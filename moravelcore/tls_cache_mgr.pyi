"""Types of moravelcore.tls_cache_mgr; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations


class SSLSessionManager:
    def __init__(self, cache_dir: str | None = None) -> None: ...
    def get_final_package(self) -> tuple[str, str, str, str, str]: ...
