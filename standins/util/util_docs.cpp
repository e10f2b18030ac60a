// The docstrings of util's helper classes: what help() and an editor's hover
// show, and what the stubs carry.
#include "util_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::util {

// Each class is looked up on m, and a missing one raises AttributeError, so this must run after
// the classes have been added. In every table the first row describes the class itself and the
// later rows pair a method's name with its text.
void add_util_docs(py::module_& m) {
  document(m.attr("OSHelper"),
           {{"", "What the operating system is, and its few services the package needs."},
            {"is_windows", "True on Windows."},
            {"is_mac", "True on macOS."},
            {"is_linux", "True on Linux."},
            {"make_windows_file_hidden",
             "Marks path hidden on Windows; does nothing elsewhere. Raises OSError when Windows refuses."},
            {"get_windows_build_number", "Windows' build number, or None elsewhere."}});
  // Keep these rows in step with object_meta_text_util.cpp. The treatment of None differs by
  // method: the two splitting methods return a pair of None, the profile name is None, and the ARN
  // conversion raises ValueError.
  document(m.attr("ObjectMetaTextUtil"),
           {{"",
             "Texts of object store keys, ARNs and S3 addresses.\n"
             "Example:\n"
             "    ObjectMetaTextUtil.parse_s3_uri(\"s3://my-bucket/exports/customers.csv\")  # "
             "('my-bucket', 'exports/customers.csv')\n"
             "    ObjectMetaTextUtil.split_to_prefix_and_name(\"exports/2024/customers.csv\")  # "
             "('exports/2024/', 'customers.csv')"},
            {"split_to_prefix_and_name",
             "(prefix, name) of an object key: \"a/b/c.csv\" gives (\"a/b/\", \"c.csv\"), \"a/b/\" gives "
             "(\"a/\",\n"
             "\"b\"); None gives (None, None)."},
            {"get_profile_name_from_arn",
             "The text after the ARN's last \"/\" (an instance profile's name); None for None. Raises "
             "ValueError\n"
             "when there is no \"/\"."},
            {"convert_s3_arn_to_s3_uri",
             "\"s3://...\" of an S3 ARN (\"arn:aws:s3:::b/k\" gives \"s3://b/k\"). Raises ValueError for "
             "any\n"
             "other text or None."},
            {"parse_s3_uri",
             "(bucket, key) of an \"s3://\" address (\"s3://b/k/x\" gives (\"b\", \"k/x\")); None gives "
             "(None,\n"
             "None). Raises ValueError for another text."}});
  // In "a/b/c.csv" the slashes stand at 1 and 3, hence the 3. An index of 0 is a real result, so
  // callers must compare with None and not test for truth. A SHA-256 digest has 32 bytes at two
  // hexadecimal digits each, hence the 64.
  document(m.attr("CoreTextUtil"),
           {{"", "Small text helpers."},
            {"get_last_index_of",
             "The last index of sub in text, or None when it is absent or text is None.\n"
             "Example:\n"
             "    CoreTextUtil.get_last_index_of(\"a/b/c.csv\", \"/\")  # 3\n"
             "    CoreTextUtil.get_last_index_of(\"c.csv\", \"/\")  # None"},
            {"get_hashed_text",
             "The SHA-256 of text's UTF-8 bytes, as hexadecimal text. Raises TypeError for a non-text "
             "value.\n"
             "Example:\n"
             "    len(CoreTextUtil.get_hashed_text(\"moravel\"))  # 64"}});
  // Numbers are read in local time, so their result depends on the machine's time zone; the
  // examples use only values that give the same answer everywhere. Unreadable text gives None and
  // no exception, so callers have to check for it.
  document(m.attr("DateUtil"),
           {{"", "Reading dates as the worksheet file stores them."},
            {"parse",
             "A datetime from value: a datetime as it is, a date at midnight, a number (or numeric text) "
             "as a\n"
             "POSIX time in local time, other text as dateutil reads it; None for None, \"\" or what "
             "cannot be\n"
             "read.\n"
             "Example:\n"
             "    DateUtil.parse(\"2024-05-01T10:30:00\").isoformat()  # '2024-05-01T10:30:00'\n"
             "    DateUtil.parse(None)  # None"}});
  // The two examples undo each other: 25 / 200 x 100 is 12.5, and 200 x 12.5 / 100 is 25. They
  // part ways on None: a missing part or whole counts as 100.0, while a missing total raises.
  document(m.attr("MathUtil"),
           {{"", "Percentages of sample sizes."},
            {"to_percentage",
             "part / whole x 100; 100.0 when part is None or whole is None or 0.\n"
             "Example:\n"
             "    MathUtil.to_percentage(25, 200), MathUtil.calculate_with_percentage(200, 12.5)  # (12.5, "
             "25.0)"},
            {"calculate_with_percentage",
             "total x percentage / 100. Raises TypeError \"total is None\" when total is None."}});
  // 12345 keeps its first two digits, 12, and the rest becomes zeros. Half up means that 12500
  // gives 13000, where Python's own round to thousands would give 12000. 987 is below 1000 and
  // stays as it is.
  document(m.attr("NumberUtil"),
           {{"",
             "Readable row counts.\n"
             "Example:\n"
             "    readable = NumberUtil.round_number_to_readable_number\n"
             "    readable(12345), readable(987), readable(None)  # (12000, 987, None)"},
            {"round_number_to_readable_number",
             "n rounded half up to two significant digits from 1000 on (12345 gives 12000), an int; "
             "smaller\n"
             "numbers and None unchanged."}});
  // The second example shows why the parts are numbers: 10 is greater than 4, but as plain text
  // "23.10.0" sorts before "23.4.3", since "1" comes before "4".
  document(m.attr("VersionUtil"),
           {{"",
             "Version texts of the Worker Node image.\n"
             "Example:\n"
             "    VersionUtil.parse_version(\"v23.4.3\")  # (23, 4, 3)\n"
             "    VersionUtil.parse_version(\"23.10.0\") > VersionUtil.parse_version(\"23.4.3\")  # True"},
            {"parse_version",
             "(major, minor, micro) of a version text \"23.4.3\" or \"v23.4.3\". Raises ValueError for "
             "another\n"
             "form, TypeError for a non-text value."}});
  // Making the object counts as the first start, so seconds_passed works without a call to start.
  document(m.attr("MVLTimer"),
           {{"", "A stopwatch, started when it is made: MVLTimer().seconds_passed()."},
            {"start", "Starts the stopwatch again. Returns None."},
            {"seconds_passed", "The seconds since the last start, rounded to 3 decimals."}});
}

}  // namespace mvl::util
