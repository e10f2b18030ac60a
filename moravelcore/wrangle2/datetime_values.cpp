// DATE, TIME, NOW, TODAY, DATEVALUE, TIMEVALUE.
#include <mvl/mvl.hpp>

#include "column_helpers.hpp"
#include "datetime_common.hpp"
#include "fn_registry.hpp"

#include <cmath>

namespace mvl::wrangle2 {
namespace {

// The module's own `datetime` name, looked up at call time.
py::object dt_class() { return mvl::this_module()("datetime"); }

py::object host_int(py::handle v) {
  py::object r = py::reinterpret_steal<py::object>(PyNumber_Long(v.ptr()));
  if (!r) throw py::error_already_set();
  return r;
}

py::object date(py::handle year, py::handle month, py::handle day) {
  return dt_class()(host_int(year), host_int(month), host_int(day));
}

py::object time(py::handle hour, py::handle minute, py::handle second) {
  return dt_class()(2000, 1, 1, host_int(hour), host_int(minute), host_int(second));
}

py::object now() { return dt_class().attr("now")(); }

py::object today() {
  return dt_class().attr("now")().attr("replace")(py::arg("hour") = 0, py::arg("minute") = 0,
                                                  py::arg("second") = 0, py::arg("microsecond") = 0);
}

// strptime(text, format); where that fails with ValueError and `shorter`
// reads the text, the shorter form's value: a date without its time of day,
// a time without its seconds, as the spreadsheet function takes them. Any
// other text keeps the first format's error.
py::object parse_or_shorter(py::handle text, const char* format, const char* shorter) {
  py::object cls = dt_class();
  try {
    return cls.attr("strptime")(text, format);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, PyExc_ValueError);
    try {
      return cls.attr("strptime")(text, shorter);
    } catch (py::error_already_set& second) {
      mvl::catch_only(second, PyExc_ValueError);
    }
    throw;
  }
}

constexpr const char* kDateTimeFormat = "%Y-%m-%d %H:%M:%S";

py::object datevalue(py::handle s, py::handle date_format) {
  py::object cls = dt_class();
  py::object parsed;
  if (PyUnicode_Check(date_format.ptr()) && mvl::str(date_format) == kDateTimeFormat)
    parsed = parse_or_shorter(s, kDateTimeFormat, "%Y-%m-%d");
  else
    parsed = cls.attr("strptime")(s, date_format);
  py::object days = (parsed - cls(1900, 1, 1, 0, 0, 0)).attr("days");
  return days + py::int_(2);
}

py::object timevalue(py::handle s) {
  py::object cls = dt_class();
  py::str text = py::str("2000-01-01 ") + py::str(s);
  py::object parsed = parse_or_shorter(text, kDateTimeFormat, "%Y-%m-%d %H:%M");
  py::object secs = (parsed - cls(2000, 1, 1, 0, 0, 0)).attr("seconds");
  return py::reinterpret_steal<py::object>(PyNumber_TrueDivide(secs.ptr(), py::int_(86400).ptr()));
}

// Column arguments of DATE and TIME as whole numbers, paired label by label.
struct Parts {
  NumColumn p[3];
  size_t n = 0;
  DtColumn shape;  // index of the result; no date data
};

Parts int_parts(py::handle engine, py::handle row_count, py::handle p0, py::handle p1, py::handle p2) {
  py::object pdx = get_pdx(engine);
  py::str int_dtype("int");
  // Columns pass through; scalars stay single values that stand for every row.
  std::vector<py::object> cols;
  for (py::handle v : {p0, p1, p2})
    cols.push_back(has_dtype(v) ? get_column(pdx, row_count, int_dtype, v)
                                : py::reinterpret_borrow<py::object>(v));
  align_series(cols);
  Parts r;
  bool have_n = false;
  for (size_t i = 0; i < 3; ++i) {
    r.p[i] = num_column(cols[i], true);
    if (r.p[i].scalar) continue;
    if (!have_n) {
      r.n = r.p[i].size();
      have_n = true;
    } else if (r.p[i].size() != r.n) {
      mvl::value_error("columns of different lengths");
    }
  }
  if (!have_n) {
    long long rows = mvl::as_index(row_count);
    if (rows < 0) mvl::value_error("row_count must not be negative, got " + std::to_string(rows));
    r.n = (size_t)rows;
  }
  py::object idx = series_index({cols[0], cols[1], cols[2]});
  r.shape.index = idx ? idx : pd().attr("RangeIndex")(r.n);
  r.shape.name = py::none();
  r.shape.tz = py::none();
  return r;
}

// The host's own error for parts that make no date-time.
[[noreturn]] void raise_host(std::initializer_list<double> parts) {
  py::tuple args(parts.size());
  size_t i = 0;
  for (double p : parts) {
    PyObject* o = PyLong_FromDouble(p);
    if (!o) throw py::error_already_set();
    PyTuple_SET_ITEM(args.ptr(), i++, o);
  }
  dt_class()(*args);
  mvl::value_error("invalid date-time parts");  // the host accepted what this code refused
}

py::object date_fast(py::handle engine, py::handle row_count, py::handle year, py::handle month,
                     py::handle day) {
  Parts p = int_parts(engine, row_count, year, month, day);
  std::vector<int64_t> out(p.n);
  SignalCheck interrupts;
  for (size_t i = 0; i < p.n; ++i) {
    interrupts.tick();
    double y = p.p[0].at(i), m = p.p[1].at(i), d = p.p[2].at(i);
    if (std::isnan(y) || std::isnan(m) || std::isnan(d)) {
      out[i] = kNaT;
      continue;
    }
    y = std::trunc(y), m = std::trunc(m), d = std::trunc(d);
    if (!(y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= days_in_month((int64_t)y, (int64_t)m)))
      raise_host({y, m, d});
    out[i] = ns_from_days(days_from_civil((int64_t)y, (int64_t)m, (int64_t)d), 0);
  }
  return dt_series(out, p.shape);
}

py::object time_fast(py::handle engine, py::handle row_count, py::handle hour, py::handle minute,
                     py::handle second) {
  Parts p = int_parts(engine, row_count, hour, minute, second);
  const int64_t base = days_from_civil(2000, 1, 1) * kNsPerDay;
  std::vector<int64_t> out(p.n);
  SignalCheck interrupts;
  for (size_t i = 0; i < p.n; ++i) {
    interrupts.tick();
    double h = p.p[0].at(i), m = p.p[1].at(i), s = p.p[2].at(i);
    if (std::isnan(h) || std::isnan(m) || std::isnan(s)) {
      out[i] = kNaT;
      continue;
    }
    h = std::trunc(h), m = std::trunc(m), s = std::trunc(s);
    if (!(h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59)) raise_host({2000, 1, 1, h, m, s});
    out[i] = base + ((int64_t)h * 3600 + (int64_t)m * 60 + (int64_t)s) * kNsPerSec;
  }
  return dt_series(out, p.shape);
}

// One value for the whole column: the moment the formula is evaluated.
py::object now_fast(py::handle /*engine*/, py::handle /*row_count*/) { return now(); }
py::object today_fast(py::handle /*engine*/, py::handle /*row_count*/) { return today(); }

const bool datetime_values_registered = register_bodies({
    {"mvl_date", impl<&date>},
    {"mvl_date_fast", impl<&date_fast>},
    {"mvl_time", impl<&time>},
    {"mvl_time_fast", impl<&time_fast>},
    {"mvl_now", impl<&now>},
    {"mvl_now_fast", impl<&now_fast>},
    {"mvl_today", impl<&today>},
    {"mvl_today_fast", impl<&today_fast>},
    {"mvl_datevalue", impl<&datevalue>},
    {"mvl_timevalue", impl<&timevalue>},
});

}  // namespace
}  // namespace mvl::wrangle2
