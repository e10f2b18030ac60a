"""Types of moravelcore.disk_file; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import io as _io
import pandas as _pandas
from moravelcore.req_def import FileStatus
from typing import Any


class DiskFile:
    @staticmethod
    def get_file_status(path: str, recursive: bool = False) -> list[FileStatus]: ...
    def load_csv(self, file_path: str, encoding: str = 'utf-8', sampling: str | None = None, samples: int | None = None, estimated_row_count: int = 0) -> _pandas.DataFrame: ...
    def load_non_csv(self, path: str) -> _pandas.DataFrame: ...


class WbkFileContent:
    wbk_data_dict: dict[str, Any] | None
    original_data_bytes_io: _io.BytesIO | None
    present_data_bytes_io: _io.BytesIO | None
    def __init__(self, wbk_data_dict: dict[str, Any] | None = None, original_data_bytes_io: _io.BytesIO | None = None, present_data_bytes_io: _io.BytesIO | None = None) -> None: ...


class WbkFile:
    @staticmethod
    def save_wbk_file(path: str, wbk_data_json: str, original_df_str_io: _io.StringIO | None = None, present_df_str_io: _io.StringIO | None = None) -> None: ...
    @staticmethod
    def read_wbk_file(file_path: str) -> WbkFileContent: ...
    INFLATE_RATIO_LIMIT: int
    INFLATE_FLOOR_BYTES: int
