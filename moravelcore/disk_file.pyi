"""Types of moravelcore.disk_file; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import io as _io
import pandas as _pandas
from moravelcore.req_def import FileStatus
from typing import Any


class DiskFile:
    """Reads data files on this machine: DiskFile().
    Example:
        top = DiskFile().load_csv("data/customers.csv", "utf-8", "TOP", 5)
        top.shape, top["customer_id"].tolist()  # ((5, 7), [1, 2, 3, 4, 5])
    """
    @staticmethod
    def get_file_status(path: str, recursive: bool = False) -> list[FileStatus]:
        """A FileStatus of the file path, or of each file of the folder path (every depth when
        recursive), names sorted.
        Example:
            found = DiskFile.get_file_status("data", recursive=True)
            [(s.file_path, s.file_size > 0) for s in found]  # [('data/customers.csv', True)]
        """
    def load_csv(self, file_path: str, encoding: str = 'utf-8', sampling: str | None = None, samples: int | None = None, estimated_row_count: int = 0) -> _pandas.DataFrame:
        """The CSV file_path as a pandas frame, in encoding; sampling "TOP", "BOTTOM" or "RANDOM" (any
        case) reads samples rows of it.
        Example:
            DiskFile().load_csv("data/customers.csv", "utf-8", 4000).shape  # (4000, 7)
        """
    def load_non_csv(self, path: str) -> _pandas.DataFrame:
        """The file path as a pandas frame by its ending: Parquet, Excel (the first sheet), JSON, Feather or
        CSV. Raises ValueError "Unsupported file type: ..." for another.
        """


class WbkFileContent:
    """What a worksheet file holds: wbk_data_dict (its JSON), original_data_bytes_io and
    present_data_bytes_io (the CSV bytes, or None).
    """
    wbk_data_dict: dict[str, Any] | None
    original_data_bytes_io: _io.BytesIO | None
    present_data_bytes_io: _io.BytesIO | None
    def __init__(self, wbk_data_dict: dict[str, Any] | None = None, original_data_bytes_io: _io.BytesIO | None = None, present_data_bytes_io: _io.BytesIO | None = None) -> None: ...


class WbkFile:
    """The worksheet file (.mvl): a ZIP of worksheet.json and the original and present data as CSV.
    Example:
        mgr = WorksheetManager()
        mgr.load(DiskFileConnConf(file_path="data/customers.csv")).success  # True
        mgr.save_wbk(DiskFileConnConf(file_path="customers.mvl")).success  # True
        content = WbkFile.read_wbk_file("customers.mvl")
        len(content.wbk_data_dict["step_list"]), pd.read_csv(content.original_data_bytes_io).shape  # (1, (4000, 7))
    """
    @staticmethod
    def save_wbk_file(path: str, wbk_data_json: str, original_df_str_io: _io.StringIO | None = None, present_df_str_io: _io.StringIO | None = None) -> None:
        """Writes the worksheet file path from wbk_data_json and the two CSV streams (each left out when
        None), through a temporary file renamed into place. Returns None.
        """
    @staticmethod
    def read_wbk_file(file_path: str) -> WbkFileContent:
        """The WbkFileContent of the worksheet file file_path. Raises zipfile.BadZipFile for another file,
        KeyError when it has no worksheet.json.
        Example:
            mgr = WorksheetManager()
            mgr.load_df(pd.DataFrame({"city": ["Lima"]}))
            mgr.save_wbk(DiskFileConnConf(file_path="cities.mvl")).success  # True
            content = WbkFile.read_wbk_file("cities.mvl")
            sorted(vars(content))  # ['original_data_bytes_io', 'present_data_bytes_io', 'wbk_data_dict']
        """
    INFLATE_RATIO_LIMIT: int
    INFLATE_FLOOR_BYTES: int
