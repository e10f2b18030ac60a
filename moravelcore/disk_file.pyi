"""Types of moravelcore.disk_file; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

from typing import Any


class DiskFile:
    @staticmethod
    def get_file_status(path: Any, recursive: bool = False) -> Any: ...
    def load_csv(self, file_path: Any, encoding: Any = 'utf-8', sampling: Any = None, samples: Any = None, estimated_row_count: Any = 0) -> Any: ...
    def load_non_csv(self, path: Any) -> Any: ...


class WbkFileContent:
    def __init__(self, wbk_data_dict: Any = None, original_data_bytes_io: Any = None, present_data_bytes_io: Any = None) -> None: ...


class WbkFile:
    @staticmethod
    def save_wbk_file(path: Any, wbk_data_json: Any, original_df_str_io: Any = None, present_df_str_io: Any = None) -> Any: ...
    @staticmethod
    def read_wbk_file(file_path: Any) -> Any: ...
    INFLATE_RATIO_LIMIT: int
    INFLATE_FLOOR_BYTES: int
