"""Types of moravelcore.util; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import datetime as _datetime


class OSHelper:
    @staticmethod
    def is_windows() -> bool: ...
    @staticmethod
    def is_mac() -> bool: ...
    @staticmethod
    def is_linux() -> bool: ...
    @staticmethod
    def make_windows_file_hidden(path: str) -> None: ...
    @staticmethod
    def get_windows_build_number() -> int | None: ...


class ObjectMetaTextUtil:
    @staticmethod
    def split_to_prefix_and_name(key: str) -> tuple[str, str]: ...
    @staticmethod
    def get_profile_name_from_arn(arn: str | None) -> str | None: ...
    @staticmethod
    def convert_s3_arn_to_s3_uri(arn: str) -> str: ...
    @staticmethod
    def parse_s3_uri(uri: str | None) -> tuple[str | None, str | None]: ...


class CoreTextUtil:
    @staticmethod
    def get_last_index_of(text: str | None, sub: str) -> int | None: ...
    @staticmethod
    def get_hashed_text(text: str) -> str: ...


class DateUtil:
    @staticmethod
    def parse(value: object) -> _datetime.datetime | None: ...


class MathUtil:
    @staticmethod
    def to_percentage(part: float | None, whole: float | None) -> float: ...
    @staticmethod
    def calculate_with_percentage(total: float, percentage: float) -> float: ...


class NumberUtil:
    @staticmethod
    def round_number_to_readable_number(n: int | None) -> int | None: ...


class VersionUtil:
    @staticmethod
    def parse_version(text: str) -> tuple[int, int, int]: ...


class MVLTimer:
    def __init__(self) -> None: ...
    def start(self) -> None: ...
    def seconds_passed(self) -> float: ...
