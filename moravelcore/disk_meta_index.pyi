"""Types of moravelcore.disk_meta_index; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

from moravelcore.req_def import ObjectStorageMeta


class DiskMetaIndex:
    def __init__(self, max_level: int = 1, get_dates_in_utc: bool = True) -> None: ...
    def get_tree(self, prefix: str | None = None) -> list[ObjectStorageMeta]: ...
