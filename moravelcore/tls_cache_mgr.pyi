"""Types of moravelcore.tls_cache_mgr; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations


class SSLSessionManager:
    """Makes the TLS certificates of a new Worker Node, keeping the App's own in cache_dir
    (the per-user tls_cache folder by default, mode 0700): SSLSessionManager(cache_dir=None).
    """
    def __init__(self, cache_dir: str | None = None) -> None: ...
    def get_final_package(self) -> tuple[str, str, str, str, str]:
        """Five PEM texts: the server certificate and key (new), the App CA certificate, the node's root
        CA certificate (new) and the App user certificate with its key.
        """
