"""Types of moravelcore.disk_meta_index; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

from moravelcore.req_def import ObjectStorageMeta


class DiskMetaIndex:
    """Lists this machine's folders and files as ObjectStorageMeta trees for a file picker:
    DiskMetaIndex(max_level=1, get_dates_in_utc=True); folders are loaded max_level deep.
    Example:
        tree = DiskMetaIndex().get_tree("data")
        [(m.name, m.is_folder) for m in tree]  # [('customers.csv', False)]
    """
    def __init__(self, max_level: int = 1, get_dates_in_utc: bool = True) -> None: ...
    def get_tree(self, prefix: str | None = None) -> list[ObjectStorageMeta]:
        """A new list of the entries of the folder prefix, or of the machine's roots (the home folder,
        and the drives or volumes) when prefix is None.
        """
