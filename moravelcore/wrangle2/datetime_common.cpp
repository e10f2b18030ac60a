/*
 * Implements the date machinery that the row-wise and column-wise formula functions build on. Row
 * values go through date_rule, which tries the computation first and parses the argument after a
 * failure. Column values are brought to a date-time Series by dt_arg or dt_column_arg, flattened
 * by dt_column into int64 nanosecond stamps, and turned back into a Series by dt_series or
 * dt_field_native. The loops between those steps use integer civil-date arithmetic and treat kNaT
 * as missing, so a stamp has to be compared with kNaT before it is split into fields. A DtColumn
 * has to outlive any use of its data pointer.
 */
#include "datetime_common.hpp"

#include <cmath>
#include <cstdio>

#include "column_helpers.hpp"

namespace mvl::wrangle2 {

py::object module_now(const char* name) {
  py::str key(name);
  // Returns a new reference, or null both when the module is not loaded and when the lookup
  // failed, so the error flag has to be checked before falling back to an import.
  PyObject* m = PyImport_GetModule(key.ptr());
  if (m) return py::reinterpret_steal<py::object>(m);
  if (PyErr_Occurred()) throw py::error_already_set();
  return mvl::imp(name);
}

namespace {
py::object date_rule(py::handle t, const std::function<py::object(py::handle)>& compute,
                     const std::function<py::object()>* missing) {
  // Fetched outside the try block, so a failing import of the parser surfaces at once, even for a
  // value that would never need parsing.
  py::object parser = module_now("dateutil.parser");
  try {
    return compute(t);
  } catch (py::error_already_set& e) {
    // Interrupts, exits and memory errors are not a reason to parse; nor is
    // a failure on a value that already is a date, which the parser would
    // only refuse as "not a string", hiding the real error.
    mvl::catch_only(e);
    // Has to come before the date test below: NaT is itself an instance of datetime.date, so the
    // other order would rethrow its error instead of giving the missing result.
    if (missing && is_nat(t)) return (*missing)();
    if (py::isinstance(t, module_now("datetime").attr("date"))) throw;
    // The parser's own failure then carries the first one as its context.
    mvl::Handling h(e);
    // A text such as "2024-03-05" arrives here because it has no date attributes. The second
    // computation is not guarded, so its error reaches the caller.
    py::object parsed = parser.attr("parse")(t);
    return compute(parsed);
  }
}
}  // namespace

py::object with_date_rule(py::handle t, const std::function<py::object(py::handle)>& compute) {
  return date_rule(t, compute, nullptr);
}

py::object with_date_rule(py::handle t, const std::function<py::object(py::handle)>& compute,
                          const std::function<py::object()>& missing) {
  return date_rule(t, compute, &missing);
}

// NaT is a single object, so identity is the test; numpy's own datetime64 NaT does not match.
// Looking in sys.modules avoids importing pandas just to answer no.
bool is_nat(py::handle t) {
  py::str key("pandas");
  PyObject* m = PyImport_GetModule(key.ptr());
  if (!m) {
    if (PyErr_Occurred()) throw py::error_already_set();
    return false;
  }
  py::object pdm = py::reinterpret_steal<py::object>(m);
  return t.is(pdm.attr("NaT"));
}

// Civil-date arithmetic after H. Hinnant's days_from_civil / civil_from_days.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // January and February count as months of the previous year, which puts the leap day at the end
  // of the shifted year.
  y -= m <= 2;
  // Integer division truncates toward zero, so negative years are moved down first to get a floor:
  // year -1 falls in era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days since 1 March, with March as month 0: April gives (153 * 1 + 2) / 5 = 31 days before its
  // first.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 moves day 0 from 0000-03-01 to 1970-01-01. For
  // that date era is 4, doe is 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections take out the leap days before dividing by 365. On the last day of an era,
  // 146096, they give 145999 / 365 = 399; without them the year would come out as 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month formula of days_from_civil. For z = 0, doy is 306, mp is 1532 / 153 = 10, d
  // is 306 - 306 + 1 = 1 and m is 1; the final (m <= 2) then moves 1969 on to 1970.
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2);
}

bool is_leap(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// The month indexes the table directly, so it has to be 1 to 12, as civil_from_days yields.
int64_t days_in_month(int64_t y, int64_t m) {
  static constexpr int64_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// Expects a time of day within one day and drops the fraction of a second: 3661 seconds print as
// 01:01:01.
void out_of_bounds(int64_t y, int64_t m, int64_t d, int64_t tod_ns) {
  int64_t s = tod_ns / kNsPerSec;
  char buf[96];
  std::snprintf(buf, sizeof buf,
                "Out of bounds nanosecond timestamp: %04lld-%02lld-%02lld %02lld:%02lld:%02lld", (long long)y,
                (long long)m, (long long)d, (long long)(s / 3600), (long long)(s / 60 % 60),
                (long long)(s % 60));
  mvl::raise(mvl::attr("pandas.errors", "OutOfBoundsDatetime"), buf);
}

int64_t ns_from_days(int64_t days, int64_t tod_ns) {
  int64_t r;
  // A result equal to kNaT fits in an int64 but would read back as missing, so it is refused like
  // an overflow. At the upper end, 106752 days (2262-04-12) no longer fit.
  if (__builtin_mul_overflow(days, kNsPerDay, &r) || __builtin_add_overflow(r, tod_ns, &r) || r == kNaT) {
    int64_t y, m, d;
    civil_from_days(days, y, m, d);
    out_of_bounds(y, m, d, tod_ns);
  }
  return r;
}

void align_series(std::vector<py::object>& args) {
  py::object first;
  bool differ = false;
  // This pass just detects a difference; the identity test spares comparing labels when the
  // columns share one index object. With equal indexes nothing is rebuilt.
  for (auto& a : args) {
    if (!is_series(a)) continue;
    py::object idx = a.attr("index");
    if (!first)
      first = idx;
    else if (!idx.is(first) && !mvl::truthy(first.attr("equals")(idx)))
      differ = true;
  }
  if (!differ) return;
  py::object all = first;
  for (auto& a : args)
    if (is_series(a)) all = all.attr("union")(a.attr("index"));
  // Replaces the caller's elements in place; scalars and arrays stay as they are. Indexes [0, 1]
  // and [1, 2] both become [0, 1, 2], with a missing value where a column lacked the label.
  for (auto& a : args)
    if (is_series(a)) a = a.attr("reindex")(all);
}

py::object dt_arg(py::handle pdx, py::handle row_count, py::handle value, py::handle like_index) {
  py::object col = get_column(pdx, row_count, py::str("datetime64[ns]"), value);
  // The test is on the original `value`, because the converted column has a dtype either way. A
  // constant column is labelled 0, 1, ..., which would not pair with rows labelled 5 and 7;
  // set_axis relabels it without moving data, and needs equal lengths.
  if (!has_dtype(value) && like_index && is_series(col) && py::len(col) == py::len(like_index))
    col = col.attr("set_axis")(like_index);
  return col;
}

py::object series_index(std::initializer_list<py::handle> args) {
  for (py::handle a : args)
    if (is_series(a)) return a.attr("index");
  return {};
}

py::object dt_column_arg(py::handle engine, py::handle row_count, py::handle col) {
  if (is_series(col)) {
    // Kind "M" also covers zone-aware columns and units other than nanoseconds. These pass through
    // unconverted, and dt_field_native later leaves them to the accessor.
    py::object kind = mvl::attr_or(col.attr("dtype"), "kind", py::none());
    if (PyUnicode_Check(kind.ptr()) && PyUnicode_CompareWithASCIIString(kind.ptr(), "M") == 0)
      return py::reinterpret_borrow<py::object>(col);
  }
  return get_column(get_pdx(engine), row_count, py::str("datetime64[ns]"), col);
}

namespace {
// Contiguous buffer of a numpy array, writable or not.
void* buffer_of(py::handle arr, bool writable) {
  // The buffer view is released on return, so the pointer is good just as long as the caller keeps
  // the array alive.
  py::buffer_info info = py::reinterpret_borrow<py::buffer>(arr).request(writable);
  return info.ptr;
}
}  // namespace

DtColumn dt_column(py::handle col) {
  py::module_ pdm = pd();
  py::object s = py::reinterpret_borrow<py::object>(col);
  if (!is_series(s)) s = pdm.attr("Series")(s);  // an array or an index of date-times
  DtColumn c;
  c.index = s.attr("index");
  c.name = s.attr("name");
  py::object dtype = s.attr("dtype");
  if (py::str(dtype.attr("kind")).cast<std::string>() != "M")
    mvl::type_error("expected a date-time column, got dtype " + mvl::str(dtype));
  c.tz = mvl::attr_or(dtype, "tz", py::none());
  // Drops the zone but keeps the wall time, so 09:00+02:00 stays 09:00. It precedes the unit test
  // because the dtype text of a zone-aware column also carries the zone and would never match.
  if (!c.tz.is_none()) s = s.attr("dt").attr("tz_localize")(py::none());
  if (mvl::str(s.attr("dtype")) != "datetime64[ns]") s = s.attr("astype")("datetime64[ns]");
  // Callers index the stamps as a plain C array, so strided data has to be made contiguous. The
  // int64 view turns NaT into kNaT.
  py::object arr = np().attr("ascontiguousarray")(s.attr("to_numpy")().attr("view")("int64"));
  c.n = py::len(arr);
  c.data = static_cast<const int64_t*>(buffer_of(arr, false));
  // Without this reference the array would be freed on return and `data` would dangle.
  c.keep = arr;
  return c;
}

py::object dt_series(std::vector<int64_t>& stamps, const DtColumn& like) {
  py::object arr = np().attr("empty")(stamps.size(), py::arg("dtype") = "int64");
  if (!stamps.empty()) std::copy(stamps.begin(), stamps.end(), static_cast<int64_t*>(buffer_of(arr, true)));
  py::object s = pd().attr("Series")(arr.attr("view")("datetime64[ns]"), py::arg("index") = like.index,
                                     py::arg("name") = like.name, py::arg("copy") = false);
  // Reads the stamps as wall times of the zone, the reverse of dt_column. With its default
  // settings pandas raises for a time that a clock change skips or repeats.
  if (!like.tz.is_none()) s = s.attr("dt").attr("tz_localize")(like.tz);
  return s;
}

namespace {
int32_t field_of(int64_t ns, DtField f) {
  // The time of day is non-negative before 1970 as well: -1 ns is day -1 with the last nanosecond
  // of the day, so its hour is 23. Time fields and the weekday return before the costlier calendar
  // conversion.
  int64_t days = floor_days(ns), tod = ns - days * kNsPerDay;
  switch (f) {
    case DtField::Hour:
      return (int32_t)(tod / (3600 * kNsPerSec));
    case DtField::Minute:
      return (int32_t)(tod / (60 * kNsPerSec) % 60);
    case DtField::Second:
      return (int32_t)(tod / kNsPerSec % 60);
    case DtField::Microsecond:
      return (int32_t)(tod % kNsPerSec / 1000);
    case DtField::DayOfWeek:
      return (int32_t)(((days % 7) + 7 + 3) % 7);  // 1970-01-01 was a Thursday
    default:
      break;
  }
  int64_t y, m, d;
  civil_from_days(days, y, m, d);
  switch (f) {
    case DtField::Year:
      return (int32_t)y;
    case DtField::Month:
      return (int32_t)m;
    case DtField::Day:
      return (int32_t)d;
    case DtField::DayOfYear:
      // Counts from 1 January as day 1: 1 March 2024 is 60 days after it and gives 61.
      return (int32_t)(days - days_from_civil(y, 1, 1) + 1);
    default:
      return (int32_t)days_in_month(y, m);
  }
}

template <DtField F>
bool fill_field(const int64_t* in, int32_t* out, size_t n) {
  bool missing = false;
  for (size_t i = 0; i < n; ++i) {
    if (in[i] == kNaT) {
      missing = true;
      // A placeholder, since int32 has no missing value; dt_field_native overwrites it with NaN
      // once the returned flag says there is one.
      out[i] = 0;
    } else {
      out[i] = field_of(in[i], F);
    }
  }
  return missing;
}
}  // namespace

py::object dt_field_native(py::handle col, DtField f) {
  if (!is_series(col) || mvl::str(col.attr("dtype")) != "datetime64[ns]") return {};
  DtColumn c = dt_column(col);
  py::object arr = np().attr("empty")(c.n, py::arg("dtype") = "int32");
  int32_t* out = static_cast<int32_t*>(buffer_of(arr, true));
  bool missing = false;
  // The callback handles a range [a, b) of rows and touches raw memory alone; it must stay free of
  // Python calls and objects.
  SignalCheck::released(c.n, [&](size_t a, size_t b) {
    bool m;
    switch (f) {
#define MVL_FIELD(x)                                              \
  case DtField::x:                                                \
    m = fill_field<DtField::x>(c.data + a, out + a, b - a);        \
    break;
      MVL_FIELD(Year)
      MVL_FIELD(Month)
      MVL_FIELD(Day)
      MVL_FIELD(Hour)
      MVL_FIELD(Minute)
      MVL_FIELD(Second)
      MVL_FIELD(Microsecond)
      MVL_FIELD(DayOfYear)
      MVL_FIELD(DayOfWeek)
      default:
        // Also catches any DtField without its own MVL_FIELD line, so a newly added field needs
        // one here and a case in field_of, or it yields the days in the month.
        m = fill_field<DtField::DaysInMonth>(c.data + a, out + a, b - a);
#undef MVL_FIELD
    }
    missing = missing || m;
  });
  if (missing) {
    // As the accessor gives it: floats, NaN for each missing date-time.
    py::object fl = arr.attr("astype")("float64");
    double* p = static_cast<double*>(buffer_of(fl, true));
    for (size_t i = 0; i < c.n; ++i)
      if (c.data[i] == kNaT) p[i] = NAN;
    arr = fl;
  }
  return pd().attr("Series")(arr, py::arg("index") = c.index, py::arg("name") = c.name,
                             py::arg("copy") = false);
}

namespace {
double element_number(py::handle x, bool as_int) {
  // Comes first because int() and float() raise on None.
  if (is_missing_scalar(x)) return NAN;
  if (as_int) {
    py::object i = py::reinterpret_steal<py::object>(PyNumber_Long(x.ptr()));
    if (!i) throw py::error_already_set();
    double d = PyLong_AsDouble(i.ptr());
    // -1.0 is both a valid value and the error signal, so the error flag decides; an integer too
    // large for a double ends up here.
    if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return d;
  }
  py::object f = py::reinterpret_steal<py::object>(PyNumber_Float(x.ptr()));
  if (!f) throw py::error_already_set();
  return PyFloat_AS_DOUBLE(f.ptr());
}

void fill_from_floats(NumColumn& c, py::handle arr) {
  py::object a = np().attr("ascontiguousarray")(arr, py::arg("dtype") = "float64");
  size_t n = py::len(a);
  const double* p = static_cast<const double*>(buffer_of(a, false));
  c.v.assign(p, p + n);
}
}  // namespace

NumColumn num_column(py::handle col, bool as_int) {
  NumColumn c;
  if (is_series(col)) {
    py::object api = mvl::attr("pandas", "api").attr("types");
    py::object dtype = col.attr("dtype");
    if (mvl::truthy(api.attr("is_numeric_dtype")(dtype)) || mvl::truthy(api.attr("is_bool_dtype")(dtype))) {
      // Covers nullable columns too, whose missing values become NaN. `as_int` has no effect on
      // this path: a float column keeps 2.7 as 2.7.
      fill_from_floats(c, col.attr("to_numpy")(py::arg("dtype") = "float64", py::arg("na_value") = NAN));
      return c;
    }
    py::list items = col.attr("tolist")();
    c.v.reserve(items.size());
    for (py::handle x : items) c.v.push_back(element_number(x, as_int));
    return c;
  }
  if (is_ndarray(col)) {
    std::string kind = py::str(col.attr("dtype").attr("kind"));
    bool numeric = kind == "b" || kind == "i" || kind == "u" || kind == "f";
    // An array of no dimension is one value standing for all rows, so it has to be marked scalar
    // before the branches that flatten to a list of rows.
    if (py::int_(col.attr("ndim")).cast<int>() == 0) {
      c.scalar = true;
      c.v.push_back(element_number(col.attr("item")(), as_int));
      return c;
    }
    if (numeric) {
      fill_from_floats(c, col.attr("ravel")());
      return c;
    }
    py::list items = col.attr("ravel")().attr("tolist")();
    for (py::handle x : items) c.v.push_back(element_number(x, as_int));
    return c;
  }
  c.scalar = true;
  c.v.push_back(element_number(col, as_int));
  return c;
}

}  // namespace mvl::wrangle2
