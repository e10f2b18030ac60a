// DAYS_IN_MONTH, DAY_OF_YEAR, DAY_OF_WEEK, WEEK_OF_YEAR, IS_LEAP_YEAR,
// MONTH_NAME, DAY_NAME.
#include <cmath>
#include <mvl/mvl.hpp>

#include "column_helpers.hpp"
#include "datetime_common.hpp"
#include "fn_registry.hpp"

namespace mvl::wrangle2 {
namespace {

// PySequence_GetItem hands back a new reference, so it is stolen here rather than borrowed; a null
// result means a Python error is already set, and it is rethrown as a C++ exception.
py::object item(py::handle seq, Py_ssize_t i) {
  py::object r = py::reinterpret_steal<py::object>(PySequence_GetItem(seq.ptr(), i));
  if (!r) throw py::error_already_set();
  return r;
}

// pandas' NaT has no calendar: missing in, missing out, as in the twins (a
// name is a text or None).
py::object missing_number() { return py::float_(NAN); }
py::object missing_text() { return py::none(); }

// monthrange returns a pair, the weekday of the first of the month and the number of days, hence
// index 1: for February 2024 it gives (3, 29) and the result is 29. A text has no `year`, so the
// first attempt raises and with_date_rule repeats it on the parsed date.
py::object days_in_month_row(py::handle when) {
  py::object cal = module_now("calendar");
  return with_date_rule(
      when,
      [&cal](py::handle t) -> py::object {
        return item(cal.attr("monthrange")(t.attr("year"), t.attr("month")), 1);
      },
      missing_number);
}

// No missing handler is passed because NaT does not fail here: its year is a NaN, the remainder
// tests in isleap come out false, and the row gets False.
py::object is_leap_year_row(py::handle when) {
  py::object cal = module_now("calendar");
  return with_date_rule(when,
                        [&cal](py::handle t) -> py::object { return cal.attr("isleap")(t.attr("year")); });
}

py::object day_of_year_row(py::handle when) {
  return with_date_rule(
      when, [](py::handle t) -> py::object { return t.attr("timetuple")().attr("tm_yday"); }, missing_number);
}

// Monday is 0 and Sunday 6, the same numbering as DtField::DayOfWeek. NaT's weekday() returns NaN
// by itself, so the form without a missing handler is enough.
py::object day_of_week_row(py::handle when) {
  return with_date_rule(when, [](py::handle t) -> py::object { return t.attr("weekday")(); });
}

// Index 1 of isocalendar is the ISO week, which can belong to the neighbouring year: 2021-01-01
// gives (2020, 53, 5) and so 53.
py::object week_of_year_row(py::handle when) {
  return with_date_rule(
      when, [](py::handle t) -> py::object { return item(t.attr("isocalendar")(), 1); }, missing_number);
}

// NaT refuses strftime with an error, which is what leads with_date_rule to missing_text and a
// None.
py::object month_name_row(py::handle when) {
  return with_date_rule(
      when, [](py::handle t) -> py::object { return t.attr("strftime")("%B"); }, missing_text);
}

py::object day_name_row(py::handle when) {
  return with_date_rule(
      when, [](py::handle t) -> py::object { return t.attr("strftime")("%A"); }, missing_text);
}

py::object dt_col(py::handle engine, py::handle row_count, py::handle col) {
  return dt_column_arg(engine, row_count, col);
}

// One native pass for a naive nanosecond column; the accessor otherwise.
py::object native_or(py::handle engine, py::handle row_count, py::handle col_arg, DtField f,
                     const char* attr) {
  py::object col = dt_col(engine, row_count, col_arg);
  // An empty object means the native pass declined the column. Either path may serve a call, so
  // `attr` has to name the same field as `f`.
  py::object r = dt_field_native(col, f);
  return r ? r : col.attr("dt").attr(attr);
}

py::object days_in_month_fast(py::handle engine, py::handle row_count, py::handle col) {
  return native_or(engine, row_count, col, DtField::DaysInMonth, "days_in_month");
}
py::object day_of_year_fast(py::handle engine, py::handle row_count, py::handle col) {
  return native_or(engine, row_count, col, DtField::DayOfYear, "day_of_year");
}
py::object day_of_week_fast(py::handle engine, py::handle row_count, py::handle col) {
  return native_or(engine, row_count, col, DtField::DayOfWeek, "day_of_week");
}
// DtField has no leap-year entry, so this goes straight to the accessor, which gives False for a
// missing date as the row form does.
py::object is_leap_year_fast(py::handle engine, py::handle row_count, py::handle col) {
  return dt_col(engine, row_count, col).attr("dt").attr("is_leap_year");
}

// Whole weeks as integers; a missing date stays missing (the column is then
// of floats) rather than failing the whole formula.
py::object week_of_year_fast(py::handle engine, py::handle row_count, py::handle col) {
  py::object week =
      dt_col(engine, row_count, col).attr("dt").attr("isocalendar")().attr("__getitem__")("week");
  // pandas returns the week as a nullable integer column, and a plain integer type has no room for
  // a missing value: weeks 53 and missing become 53.0 and NaN, while a complete column becomes
  // integers.
  if (mvl::truthy(week.attr("hasnans"))) return week.attr("astype")("float64");
  return week.attr("astype")(mvl::int_type());
}

constexpr const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
// Starts at Monday to fit the weekday arithmetic in names_fast; reordering it would shift the
// names.
constexpr const char* kDays[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                  "Friday", "Saturday", "Sunday"};

// English names in one native pass; the pandas accessor builds each name
// through a slower generic path. Zone-aware columns keep the accessor, which
// names the local day.
template <bool months>
py::object names_fast(py::handle engine, py::handle row_count, py::handle col_arg) {
  py::object col = dt_col(engine, row_count, col_arg);
  if (!is_series(col) || !mvl::attr_or(col.attr("dtype"), "tz", py::none()).is_none())
    return col.attr("dt").attr(months ? "month_name" : "day_name")();
  DtColumn c = dt_column(col);
  // The names are created once and shared, so a row costs a reference to an existing string
  // instead of a new one.
  std::vector<py::str> names;
  for (size_t i = 0; i < (months ? 12u : 7u); ++i) names.emplace_back(months ? kMonths[i] : kDays[i]);
  py::float_ missing(NAN);
  py::object arr = np().attr("empty")(c.n, py::arg("dtype") = "object");
  PyObject** out = static_cast<PyObject**>(py::reinterpret_borrow<py::buffer>(arr).request(true).ptr);
  SignalCheck interrupts;
  // The loop changes reference counts of Python objects, so it has to run with the interpreter
  // lock held.
  for (size_t i = 0; i < c.n; ++i) {
    interrupts.tick();
    int64_t v = c.data[i];
    PyObject* o;
    if (v == kNaT) {
      o = missing.ptr();
    } else {
      // Floor division keeps moments before 1970 on their own day: a stamp of -1 ns gives day -1,
      // which is 1969-12-31, where plain division would give day 0.
      int64_t days = floor_days(v);
      if (months) {
        int64_t y, m, d;
        civil_from_days(days, y, m, d);
        o = names[m - 1].ptr();
      } else {
        // The remainder can be negative, so 7 is added before the shift by 3: day 0 gives index 3,
        // Thursday, and day -1 gives 9 % 7 = 2, Wednesday.
        o = names[((days % 7) + 7 + 3) % 7].ptr();  // 1970-01-01 was a Thursday
      }
    }
    // The array slot owns its reference, so the new object is counted before it is stored and
    // whatever the slot held is released.
    Py_INCREF(o);
    Py_XDECREF(out[i]);
    out[i] = o;
  }
  // The accessor's type: pandas 3's `str` (no rows and all-missing included).
  if (pandas_major() >= 3)
    return pd().attr("Series")(arr, py::arg("index") = c.index, py::arg("name") = c.name,
                               py::arg("dtype") = "str");
  // Before pandas 3 the names stay an object column, with a float NaN for a missing date. The
  // array was built here, so the Series can take it without a copy.
  return pd().attr("Series")(arr, py::arg("index") = c.index, py::arg("name") = c.name,
                             py::arg("copy") = false);
}

// The constant exists for its initializer, which registers the bodies during static
// initialization. Names ending in _fast get the column form and the others the row form.
const bool datetime_calendar_registered = register_bodies({
    {"mvl_days_in_month", impl<&days_in_month_row>},
    {"mvl_days_in_month_fast", impl<&days_in_month_fast>},
    {"mvl_day_of_year", impl<&day_of_year_row>},
    {"mvl_day_of_year_fast", impl<&day_of_year_fast>},
    {"mvl_day_of_week", impl<&day_of_week_row>},
    {"mvl_day_of_week_fast", impl<&day_of_week_fast>},
    {"mvl_week_of_year", impl<&week_of_year_row>},
    {"mvl_week_of_year_fast", impl<&week_of_year_fast>},
    {"mvl_is_leap_year", impl<&is_leap_year_row>},
    {"mvl_is_leap_year_fast", impl<&is_leap_year_fast>},
    {"mvl_month_name", impl<&month_name_row>},
    {"mvl_month_name_fast", impl<&names_fast<true>>},
    {"mvl_day_name", impl<&day_name_row>},
    {"mvl_day_name_fast", impl<&names_fast<false>>},
});

}  // namespace
}  // namespace mvl::wrangle2
