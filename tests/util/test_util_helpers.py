"""The util stand-in: platform tests, key and address splitting, text
helpers, lenient date parsing, percentages, readable numbers, versions and
the stopwatch."""
import datetime
import hashlib
import sys
import time

import pytest

from tests.support.fresh import run_fresh
from moravelcore import util
from moravelcore.util import (CoreTextUtil, DateUtil, MathUtil, MVLTimer, NumberUtil, ObjectMetaTextUtil, OSHelper,
                              VersionUtil)


@pytest.mark.parametrize(
    "platform, win, mac, linux",
    [("win32", True, False, False), ("darwin", False, True, False), ("linux", False, False, True),
     ("linux2", False, False, True), ("cygwin", False, False, False)],
)
def test_platform_is_read_at_call_time(monkeypatch, platform, win, mac, linux):
    monkeypatch.setattr(sys, "platform", platform)
    assert (OSHelper.is_windows(), OSHelper.is_mac(), OSHelper.is_linux()) == (win, mac, linux)


def test_windows_helpers_off_windows(tmp_path):
    assert OSHelper.make_windows_file_hidden(str(tmp_path)) is None
    assert OSHelper.get_windows_build_number() is None


def test_members_are_patchable_on_the_class(monkeypatch):
    monkeypatch.setattr(util.OSHelper, "is_windows", staticmethod(lambda: True))
    assert util.OSHelper.is_windows() is True


def test_import_needs_only_the_standard_library():
    # moravelcore._mvl is the toolkit's runtime, which every module loads.
    r = run_fresh("import sys, moravelcore.util\n"
                  "print(sorted(m for m in sys.modules if m.startswith('moravelcore.') and m != 'moravelcore._mvl'))")
    assert r.stdout.strip() == "['moravelcore.util']", r.stderr


@pytest.mark.parametrize(
    "key, pair",
    [("a/b/c.csv", ("a/b/", "c.csv")), ("c.csv", ("", "c.csv")), ("a/b/", ("a/", "b")), ("", ("", "")),
     (None, (None, None)), ("/", ("", "")), ("a//", ("a/", "")), ("dür/é.csv", ("dür/", "é.csv"))],
)
def test_split_to_prefix_and_name(key, pair):
    assert ObjectMetaTextUtil.split_to_prefix_and_name(key) == pair


@pytest.mark.parametrize(
    "arn, name",
    [("arn:aws:iam::1:instance-profile/p/x", "x"), ("arn:aws:iam::1:instance-profile/prof", "prof"), (None, None)],
)
def test_profile_name_from_arn(arn, name):
    assert ObjectMetaTextUtil.get_profile_name_from_arn(arn) == name


def test_profile_name_without_slash_is_refused():
    with pytest.raises(ValueError):
        ObjectMetaTextUtil.get_profile_name_from_arn("arn:aws:iam::1:root")


@pytest.mark.parametrize(
    "arn, uri, pair",
    [("arn:aws:s3:::b/k/x.conf", "s3://b/k/x.conf", ("b", "k/x.conf")),
     ("arn:aws-cn:s3:::bucket", "s3://bucket", ("bucket", "")),
     ("arn:aws:s3:::b/", "s3://b/", ("b", ""))],
)
def test_s3_arn_to_uri_and_back(arn, uri, pair):
    assert ObjectMetaTextUtil.convert_s3_arn_to_s3_uri(arn) == uri
    assert ObjectMetaTextUtil.parse_s3_uri(ObjectMetaTextUtil.convert_s3_arn_to_s3_uri(arn)) == pair


@pytest.mark.parametrize("arn", [None, "", "arn:aws:iam::1:user/x", "arn:aws:s3:::", "s3://b/k", 5])
def test_s3_arn_refused(arn):
    with pytest.raises(ValueError):
        ObjectMetaTextUtil.convert_s3_arn_to_s3_uri(arn)


@pytest.mark.parametrize(
    "uri, pair",
    [("s3://b/k/x", ("b", "k/x")), ("S3://b/k", ("b", "k")), ("s3://b", ("b", "")), ("s3://b/", ("b", "")),
     (None, (None, None))],
)
def test_parse_s3_uri(uri, pair):
    assert ObjectMetaTextUtil.parse_s3_uri(uri) == pair


@pytest.mark.parametrize("uri", ["b/k", "http://b/k", "s3:/b/k", "s3://", "s3:///k", ""])
def test_parse_s3_uri_refused(uri):
    with pytest.raises(ValueError):
        ObjectMetaTextUtil.parse_s3_uri(uri)


@pytest.mark.parametrize(
    "text, sub, index",
    [("arn:aws:sts::1:assumed-role/r/user", "/", 29), ("no-slash", "/", None), (None, "/", None),
     ("éé/é", "/", 2)],
)
def test_last_index_of(text, sub, index):
    assert CoreTextUtil.get_last_index_of(text, sub) == index


def test_hashed_text():
    assert CoreTextUtil.get_hashed_text("abc") == hashlib.sha256(b"abc").hexdigest()
    assert CoreTextUtil.get_hashed_text("ü") == hashlib.sha256("ü".encode()).hexdigest()
    with pytest.raises(TypeError):
        CoreTextUtil.get_hashed_text(b"abc")


NOW = datetime.datetime(2024, 5, 6, 7, 8, 9)


@pytest.mark.parametrize(
    "value, expected",
    [
        (NOW, NOW),
        (datetime.date(2024, 5, 6), datetime.datetime(2024, 5, 6)),
        (NOW.timestamp(), NOW),
        (str(NOW.timestamp()), NOW),
        (int(NOW.timestamp()), NOW),
        ("2024-05-06 07:08:09", NOW),
        ("2024-05-06T07:08:09+02:00",
         datetime.datetime(2024, 5, 6, 7, 8, 9, tzinfo=datetime.timezone(datetime.timedelta(hours=2)))),
        (None, None), ("", None), ("   ", None), ("not a date", None), (True, None), ([2024], None),
        (float("nan"), None), (1e300, None), ("1e300", None),
    ],
)
def test_date_parse(value, expected):
    assert DateUtil.parse(value) == expected


def test_date_parse_round_trips_the_worksheet_number_form():
    # The worksheet JSON writes a naive local time as its POSIX number.
    dt = datetime.datetime.now().replace(microsecond=0)
    assert DateUtil.parse(dt.timestamp()) == dt
    assert DateUtil.parse(NOW) is NOW


@pytest.mark.parametrize(
    "part, whole, pct",
    [(1, 4, 25.0), (1, 3, 1 / 3 * 100), (None, 5, 100.0), (5, None, 100.0), (5, 0, 100.0), (0, 5, 0.0),
     (10 ** 20, 10 ** 20, 100.0)],
)
def test_to_percentage(part, whole, pct):
    got = MathUtil.to_percentage(part, whole)
    assert type(got) is float and got == pct


def test_calculate_with_percentage():
    assert MathUtil.calculate_with_percentage(200, 12.5) == 25.0
    assert type(MathUtil.calculate_with_percentage(10, 10)) is float
    with pytest.raises(TypeError, match="^total is None$"):
        MathUtil.calculate_with_percentage(None, 10)


@pytest.mark.parametrize(
    "n, readable",
    [(None, None), (999, 999), (0, 0), (1000, 1000), (12345, 12000), (10001, 10000), (99999, 100000),
     (12500, 13000), (1049, 1000), (1050, 1100), (12345.6, 12000), (10 ** 30 + 5 * 10 ** 28, 11 * 10 ** 29)],
)
def test_round_number_to_readable_number(n, readable):
    got = NumberUtil.round_number_to_readable_number(n)
    assert got == readable
    assert got is None or type(got) is int


@pytest.mark.parametrize(
    "text, version",
    [("23.4.03", (23, 4, 3)), ("v1.2.3", (1, 2, 3)), (" 10.0.1\n", (10, 0, 1))],
)
def test_parse_version(text, version):
    assert VersionUtil.parse_version(text) == version


@pytest.mark.parametrize("text, error", [("1.2", ValueError), ("1.2.3-rc1", ValueError), ("latest", ValueError),
                                         ("V1.2.3", ValueError), (123, TypeError), (None, TypeError)])
def test_parse_version_refused(text, error):
    with pytest.raises(error):
        VersionUtil.parse_version(text)


def test_timer():
    t = MVLTimer()
    time.sleep(0.02)
    first = t.seconds_passed()
    assert type(first) is float and 0.015 <= first < 5 and round(first, 3) == first
    t.start()
    assert t.seconds_passed() < first


class _StripInterrupts(str):
    """A stored text whose strip() is interrupted."""

    exc = KeyboardInterrupt

    def strip(self, *chars):
        raise self.exc()


class _IndexInterrupts(str):
    """A text whose rfind() answers with a value that is interrupted when compared."""

    exc = KeyboardInterrupt

    def rfind(self, *args):
        exc = self.exc

        class Position:
            def __lt__(self, other):
                raise exc()

            def __index__(self):
                raise exc()

        return Position()


@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit])
@pytest.mark.parametrize(
    "kind, call",
    [(_StripInterrupts, lambda v: DateUtil.parse(v)),
     (_IndexInterrupts, lambda v: CoreTextUtil.get_last_index_of(v, "/"))],
    ids=["DateUtil.parse", "get_last_index_of"],
)
def test_interrupts_and_exits_reach_the_caller(kind, call, exc):
    value = type("V", (kind,), {"exc": exc})("2024-05-06/x")
    with pytest.raises(exc):
        call(value)
