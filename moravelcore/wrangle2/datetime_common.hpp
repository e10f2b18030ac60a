// Shared pieces of the date and time formula functions: the row-wise rule
// that parses a date argument only when the computation on it fails, the
// proleptic Gregorian day arithmetic of the native column loops, and the
// conversion of column arguments to flat arrays and back.
#pragma once

#include <cstdint>
#include <functional>
#include <mvl/mvl.hpp>
#include <vector>

namespace mvl::wrangle2 {

namespace py = pybind11;

inline constexpr int64_t kNsPerSec = 1'000'000'000;
inline constexpr int64_t kNsPerDay = 86'400 * kNsPerSec;
// numpy's NaT in the int64 view of datetime64[ns].
inline constexpr int64_t kNaT = INT64_MIN;

// A module by name: the one already in sys.modules, else imported. Row-wise
// functions run once per row, and this keeps the import they make at every
// call to a dictionary lookup.
py::object module_now(const char* name);

// Row-wise date-argument rule: run `compute` on `t` as given; when that raises
// an Exception, parse `t` with dateutil.parser.parse and run it once more. A
// value that already is a date (datetime.date and its subclasses) is not
// parsed: its own error propagates. The parser module is imported first, at
// every call.
py::object with_date_rule(py::handle t, const std::function<py::object(py::handle)>& compute);
// Same, for a computation that fails on pandas' missing date-time marker
// (NaT): that gives `missing()`, as the column-wise form gives a missing
// element, instead of being handed to the parser.
py::object with_date_rule(py::handle t, const std::function<py::object(py::handle)>& compute,
                          const std::function<py::object()>& missing);
// pandas' NaT (false when pandas is not loaded: nothing else makes one).
bool is_nat(py::handle t);

// The date argument of a one-column twin as a date-time column. A Series
// that already holds date-times is used as it is: converting it again gives
// the same values and costs a pass over the column.
py::object dt_column_arg(py::handle engine, py::handle row_count, py::handle col);

// Fields that a naive datetime64[ns] Series yields in one native pass, with
// what its dt accessor gives: int32, or float64 with NaN where a date-time is
// missing.
enum class DtField { Year, Month, Day, Hour, Minute, Second, Microsecond, DayOfYear, DayOfWeek, DaysInMonth };
// The field of every row, or an empty object for any other column (a zone,
// another unit, not a Series), which the accessor then serves.
py::object dt_field_native(py::handle col, DtField f);

// Days since 1970-01-01 of a civil date, and back.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d);
void civil_from_days(int64_t z, int64_t& y, int64_t& m, int64_t& d);
bool is_leap(int64_t y);
int64_t days_in_month(int64_t y, int64_t m);
// Floor division of a nanosecond stamp into days and the time of day.
inline int64_t floor_days(int64_t ns) { return ns >= 0 ? ns / kNsPerDay : -((-(ns + 1)) / kNsPerDay) - 1; }

// Raises pandas' OutOfBoundsDatetime for a civil moment the nanosecond
// date-time type cannot hold.
[[noreturn]] void out_of_bounds(int64_t y, int64_t m, int64_t d, int64_t tod_ns);
// days * kNsPerDay + tod, or out_of_bounds when it leaves the int64 range.
int64_t ns_from_days(int64_t days, int64_t tod_ns);

// Series arguments with differing indexes are reindexed to the union of their
// indexes, as pandas' arithmetic pairs them (label by label).
void align_series(std::vector<py::object>& args);

// A date argument of a several-argument twin as a date-time column. A scalar
// becomes a constant column; given the index of a real column argument of
// the same length, it carries that index, so that it stands for every row of
// the data frame instead of pairing with it label by label.
py::object dt_arg(py::handle pdx, py::handle row_count, py::handle value, py::handle like_index = {});
// The index of the first Series among the arguments, or an empty handle.
py::object series_index(std::initializer_list<py::handle> args);

// A date-time column as naive nanosecond stamps (local wall time for a
// time-zone-aware column).
struct DtColumn {
  py::object index;  // the Series' index, or None for an array
  py::object name;   // the Series' name, or None
  py::object tz;     // None when naive
  py::object keep;   // owns the int64 buffer
  const int64_t* data = nullptr;
  size_t n = 0;
};
// `col` is what get_column returned for "datetime64[ns]".
DtColumn dt_column(py::handle col);
// A Series of datetime64[ns] from stamps, shaped like `like` (tz restored).
py::object dt_series(std::vector<int64_t>& stamps, const DtColumn& like);

// Numbers of a column (or a scalar standing for `n` of them) as doubles,
// missing values as NaN. Object elements go through the host's int() when
// `as_int`, else float().
struct NumColumn {
  std::vector<double> v;
  bool scalar = false;  // one value for every row
  double at(size_t i) const { return scalar ? v[0] : v[i]; }
  size_t size() const { return v.size(); }
};
NumColumn num_column(py::handle col, bool as_int);

}  // namespace mvl::wrangle2
