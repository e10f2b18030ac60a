"""Types of moravelcore.util; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import datetime as _datetime


class OSHelper:
    """What the operating system is, and its few services the package needs."""
    @staticmethod
    def is_windows() -> bool:
        """True on Windows."""
    @staticmethod
    def is_mac() -> bool:
        """True on macOS."""
    @staticmethod
    def is_linux() -> bool:
        """True on Linux."""
    @staticmethod
    def make_windows_file_hidden(path: str) -> None:
        """Marks path hidden on Windows; does nothing elsewhere. Raises OSError when Windows refuses."""
    @staticmethod
    def get_windows_build_number() -> int | None:
        """Windows' build number, or None elsewhere."""


class ObjectMetaTextUtil:
    """Texts of object store keys, ARNs and S3 addresses.
    Example:
        ObjectMetaTextUtil.parse_s3_uri("s3://my-bucket/exports/customers.csv")  # ('my-bucket', 'exports/customers.csv')
        ObjectMetaTextUtil.split_to_prefix_and_name("exports/2024/customers.csv")  # ('exports/2024/', 'customers.csv')
    """
    @staticmethod
    def split_to_prefix_and_name(key: str) -> tuple[str, str]:
        """(prefix, name) of an object key: "a/b/c.csv" gives ("a/b/", "c.csv"), "a/b/" gives ("a/",
        "b"); None gives (None, None).
        """
    @staticmethod
    def get_profile_name_from_arn(arn: str | None) -> str | None:
        """The text after the ARN's last "/" (an instance profile's name); None for None. Raises ValueError
        when there is no "/".
        """
    @staticmethod
    def convert_s3_arn_to_s3_uri(arn: str) -> str:
        """"s3://..." of an S3 ARN ("arn:aws:s3:::b/k" gives "s3://b/k"). Raises ValueError for any
        other text or None.
        """
    @staticmethod
    def parse_s3_uri(uri: str | None) -> tuple[str | None, str | None]:
        """(bucket, key) of an "s3://" address ("s3://b/k/x" gives ("b", "k/x")); None gives (None,
        None). Raises ValueError for another text.
        """


class CoreTextUtil:
    """Small text helpers."""
    @staticmethod
    def get_last_index_of(text: str | None, sub: str) -> int | None:
        """The last index of sub in text, or None when it is absent or text is None.
        Example:
            CoreTextUtil.get_last_index_of("a/b/c.csv", "/")  # 3
            CoreTextUtil.get_last_index_of("c.csv", "/")  # None
        """
    @staticmethod
    def get_hashed_text(text: str) -> str:
        """The SHA-256 of text's UTF-8 bytes, as hexadecimal text. Raises TypeError for a non-text value.
        Example:
            len(CoreTextUtil.get_hashed_text("moravel"))  # 64
        """


class DateUtil:
    """Reading dates as the worksheet file stores them."""
    @staticmethod
    def parse(value: object) -> _datetime.datetime | None:
        """A datetime from value: a datetime as it is, a date at midnight, a number (or numeric text) as a
        POSIX time in local time, other text as dateutil reads it; None for None, "" or what cannot be
        read.
        Example:
            DateUtil.parse("2024-05-01T10:30:00").isoformat()  # '2024-05-01T10:30:00'
            DateUtil.parse(None)  # None
        """


class MathUtil:
    """Percentages of sample sizes."""
    @staticmethod
    def to_percentage(part: float | None, whole: float | None) -> float:
        """part / whole x 100; 100.0 when part is None or whole is None or 0.
        Example:
            MathUtil.to_percentage(25, 200), MathUtil.calculate_with_percentage(200, 12.5)  # (12.5, 25.0)
        """
    @staticmethod
    def calculate_with_percentage(total: float, percentage: float) -> float:
        """total x percentage / 100. Raises TypeError "total is None" when total is None."""


class NumberUtil:
    """Readable row counts.
    Example:
        readable = NumberUtil.round_number_to_readable_number
        readable(12345), readable(987), readable(None)  # (12000, 987, None)
    """
    @staticmethod
    def round_number_to_readable_number(n: int | None) -> int | None:
        """n rounded half up to two significant digits from 1000 on (12345 gives 12000), an int; smaller
        numbers and None unchanged.
        """


class VersionUtil:
    """Version texts of the Worker Node image.
    Example:
        VersionUtil.parse_version("v23.4.3")  # (23, 4, 3)
        VersionUtil.parse_version("23.10.0") > VersionUtil.parse_version("23.4.3")  # True
    """
    @staticmethod
    def parse_version(text: str) -> tuple[int, int, int]:
        """(major, minor, micro) of a version text "23.4.3" or "v23.4.3". Raises ValueError for another
        form, TypeError for a non-text value.
        """


class MVLTimer:
    """A stopwatch, started when it is made: MVLTimer().seconds_passed()."""
    def __init__(self) -> None: ...
    def start(self) -> None:
        """Starts the stopwatch again. Returns None."""
    def seconds_passed(self) -> float:
        """The seconds since the last start, rounded to 3 decimals."""
