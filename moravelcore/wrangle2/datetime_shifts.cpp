// EDATE_M, EDATE_Y, EDATE_D, DAYS.
//
// Both forms of each function give the same value for the same date: months
// and years are calendar steps with the day clamped to the end of the target
// month, the time of day carries over, and text dates are parsed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mvl/mvl.hpp>

#include "column_helpers.hpp"
#include "datetime_common.hpp"
#include "fn_registry.hpp"

namespace mvl::wrangle2 {
namespace {

constexpr const char* kFractionalYears =
    "Non-integer years and months are ambiguous and not currently supported.";

py::object shifts_host_int(py::handle v) {
  py::object r = py::reinterpret_steal<py::object>(PyNumber_Long(v.ptr()));
  if (!r) throw py::error_already_set();
  return r;
}

// The whole number of a host int, when it fits.
bool as_int64(py::handle v, int64_t& out) {
  if (!PyLong_Check(v.ptr())) return false;
  int overflow = 0;
  long long x = PyLong_AsLongLongAndOverflow(v.ptr(), &overflow);
  if (x == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (overflow || x > 12LL * 100000 || x < -12LL * 100000) return false;
  out = x;
  return true;
}

// A date moved by whole calendar months through its own replace(): the time
// of day, the time zone and the kind of value stay, the day is clamped to the
// end of the target month and a year outside the type's range fails as the
// type fails. Empty when `t`'s fields are not plain integers (NaT).
py::object replace_months(py::handle t, int64_t months) {
  py::object yo = t.attr("year"), mo = t.attr("month"), dobj = t.attr("day");
  if (!PyLong_CheckExact(yo.ptr()) || !PyLong_CheckExact(mo.ptr()) || !PyLong_CheckExact(dobj.ptr()))
    return {};
  int64_t y = yo.cast<int64_t>(), m = mo.cast<int64_t>(), d = dobj.cast<int64_t>();
  int64_t n = m - 1 + months;
  int64_t q = n >= 0 ? n / 12 : -((-n + 11) / 12);
  y += q;
  m = n - q * 12 + 1;
  d = std::min(d, days_in_month(y, m));
  return t.attr("replace")(py::arg("year") = y, py::arg("month") = m, py::arg("day") = d);
}

// EDATE_M's results are host datetimes: a pandas timestamp is converted, a
// plain date becomes its midnight.
py::object as_datetime(py::object r) {
  py::object mod = module_now("datetime");
  py::object dt_cls = mod.attr("datetime");
  if (Py_TYPE(r.ptr()) == (PyTypeObject*)dt_cls.ptr()) return r;
  if (py::isinstance(r, dt_cls)) return mvl::has_attr(r, "to_pydatetime") ? r.attr("to_pydatetime")() : r;
  if (py::isinstance(r, mod.attr("date"))) return dt_cls(r.attr("year"), r.attr("month"), r.attr("day"));
  return mvl::has_attr(r, "to_pydatetime") ? r.attr("to_pydatetime")() : r;
}

py::object edate_m(py::handle when, py::handle count) {
  py::object months = shifts_host_int(count);
  int64_t m = 0;
  bool small = as_int64(months, m);
  return with_date_rule(when, [&](py::handle t) -> py::object {
    py::object r = small ? replace_months(t, m) : py::object();
    if (!r) {
      py::object offset = module_now("pandas").attr("offsets").attr("DateOffset")(py::arg("months") = months);
      r = py::reinterpret_borrow<py::object>(t) + offset;
    }
    return as_datetime(r);
  });
}

// relativedelta(years=y) refuses a fractional count with this message.
bool whole_years(py::handle y, int64_t& out) {
  if (PyFloat_CheckExact(y.ptr())) {
    double v = PyFloat_AS_DOUBLE(y.ptr());
    if (!std::isfinite(v) || v != std::trunc(v) || std::fabs(v) > 100000) return false;
    out = (int64_t)v;
    return true;
  }
  if (PyLong_CheckExact(y.ptr())) return as_int64(y, out) && std::llabs(out) <= 100000;
  return false;
}

py::object edate_y(py::handle when, py::handle y) {
  int64_t years = 0;
  bool plain = whole_years(y, years);
  return with_date_rule(
      when,
      [&](py::handle t) -> py::object {
        if (plain) {
          py::object r = replace_months(t, years * 12);
          if (r) return r;
        }
        py::object delta = module_now("dateutil.relativedelta").attr("relativedelta")(py::arg("years") = y);
        return py::reinterpret_borrow<py::object>(t) + delta;
      },
      // pandas' NaT moves nowhere: missing, as in the twin and in EDATE_M/EDATE_D.
      [] { return module_now("pandas").attr("NaT"); });
}

py::object edate_d(py::handle when, py::handle d) {
  return with_date_rule(when, [d](py::handle t) -> py::object {
    py::object delta = module_now("datetime").attr("timedelta")(py::arg("days") = d);
    return py::reinterpret_borrow<py::object>(t) + delta;
  });
}

py::object days_between(py::handle end, py::handle start) {
  return (py::reinterpret_borrow<py::object>(end) - py::reinterpret_borrow<py::object>(start)).attr("days");
}

// Both arguments are dates: a failing difference parses whichever of them is
// not a date already, then tries once more.
py::object days(py::handle dt_end, py::handle dt_start) {
  py::object parser = module_now("dateutil.parser");
  try {
    return days_between(dt_end, dt_start);
  } catch (py::error_already_set& e) {
    py::object date_cls = module_now("datetime").attr("date");
    bool both_dates = py::isinstance(dt_end, date_cls) && py::isinstance(dt_start, date_cls);
    mvl::catch_only(e);
    if (both_dates) throw;
    mvl::Handling h(e);
    auto as_date = [&](py::handle v) -> py::object {
      if (py::isinstance(v, date_cls)) return py::reinterpret_borrow<py::object>(v);
      return parser.attr("parse")(v);
    };
    py::object end = as_date(dt_end);
    py::object start = as_date(dt_start);
    return days_between(end, start);
  }
}

// Twin arguments: the date column and the counts, one per row or one for all.
struct Shift {
  DtColumn dt;
  NumColumn count;
};

Shift shift_args(py::handle engine, py::handle row_count, py::handle dt, py::handle count) {
  py::object pdx = get_pdx(engine);
  std::vector<py::object> cols = {py::reinterpret_borrow<py::object>(dt),
                                  py::reinterpret_borrow<py::object>(count)};
  if (is_series(cols[0]) && is_series(cols[1])) align_series(cols);
  py::object like = is_series(cols[1]) ? py::object(cols[1].attr("index")) : py::object();
  Shift s;
  s.dt = dt_column(dt_arg(pdx, row_count, cols[0], like));
  s.count = num_column(cols[1], false);
  if (!s.count.scalar && s.count.size() != s.dt.n) mvl::value_error("columns of different lengths");
  return s;
}

// Calendar months added to a stamp, the day clamped to the month's end.
int64_t add_months(int64_t v, int64_t months) {
  int64_t days = floor_days(v);
  int64_t tod = v - days * kNsPerDay;
  int64_t y, m, d;
  civil_from_days(days, y, m, d);
  int64_t n = m - 1 + months;
  int64_t q = n >= 0 ? n / 12 : -((-n + 11) / 12);
  y += q;
  m = n - q * 12 + 1;
  d = std::min(d, days_in_month(y, m));
  return ns_from_days(days_from_civil(y, m, d), tod);
}

// Far beyond any representable date: refuse before the arithmetic can wrap.
constexpr double kMonthLimit = 12.0 * 1e6;

[[noreturn]] void far_out(double months) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "Out of bounds nanosecond timestamp: shifted by %.0f months", months);
  mvl::raise(mvl::attr("pandas.errors", "OutOfBoundsDatetime"), buf);
}

py::object host_overflow(double x) {
  py::object r = py::reinterpret_steal<py::object>(PyLong_FromDouble(x));
  if (!r) throw py::error_already_set();
  return r;
}

template <bool years>
py::object month_shift_fast(py::handle engine, py::handle row_count, py::handle dt, py::handle count) {
  Shift s = shift_args(engine, row_count, dt, count);
  std::vector<int64_t> out(s.dt.n);
  SignalCheck interrupts;
  for (size_t i = 0; i < s.dt.n; ++i) {
    interrupts.tick();
    int64_t v = s.dt.data[i];
    double c = s.count.at(i);
    if (v == kNaT || std::isnan(c)) {
      out[i] = kNaT;
      continue;
    }
    if (std::isinf(c)) host_overflow(c);  // the host's own error for an endless count
    double months;
    if (years) {
      if (c != std::trunc(c)) mvl::value_error(kFractionalYears);
      months = c * 12;
    } else {
      months = std::trunc(c);  // as int() truncates toward zero
    }
    if (std::fabs(months) > kMonthLimit) far_out(months);
    out[i] = add_months(v, (int64_t)months);
  }
  return dt_series(out, s.dt);
}

// A count of days as nanoseconds, rounded as the host's timedelta rounds it.
int64_t day_count_ns(double c) {
  int64_t days, rest = 0;
  if (c == std::trunc(c) && std::fabs(c) <= 999999999.0) {
    days = (int64_t)c;
  } else {
    py::object td = mvl::attr("datetime", "timedelta")(py::arg("days") = c);
    days = td.attr("days").cast<int64_t>();
    rest = td.attr("seconds").cast<int64_t>() * kNsPerSec + td.attr("microseconds").cast<int64_t>() * 1000;
  }
  int64_t ns;
  if (__builtin_mul_overflow(days, kNsPerDay, &ns) || __builtin_add_overflow(ns, rest, &ns)) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "Out of bounds nanosecond timestamp: shifted by %.0f days", c);
    mvl::raise(mvl::attr("pandas.errors", "OutOfBoundsDatetime"), buf);
  }
  return ns;
}

py::object edate_d_fast(py::handle engine, py::handle row_count, py::handle dt, py::handle d) {
  Shift s = shift_args(engine, row_count, dt, d);
  std::vector<int64_t> out(s.dt.n);
  double last = NAN;
  int64_t last_ns = 0;
  SignalCheck interrupts;
  for (size_t i = 0; i < s.dt.n; ++i) {
    interrupts.tick();
    int64_t v = s.dt.data[i];
    double c = s.count.at(i);
    if (v == kNaT || std::isnan(c)) {
      out[i] = kNaT;
      continue;
    }
    if (c != last) {
      last_ns = day_count_ns(c);
      last = c;
    }
    int64_t r;
    if (__builtin_add_overflow(v, last_ns, &r) || r == kNaT) {
      int64_t y, m, d;
      civil_from_days(floor_days(v) + last_ns / kNsPerDay, y, m, d);
      out_of_bounds(y, m, d, 0);
    }
    out[i] = r;
  }
  return dt_series(out, s.dt);
}

py::object days_fast(py::handle engine, py::handle row_count, py::handle dt_end, py::handle dt_start) {
  py::object pdx = get_pdx(engine);
  std::vector<py::object> cols = {py::reinterpret_borrow<py::object>(dt_end),
                                  py::reinterpret_borrow<py::object>(dt_start)};
  if (is_series(cols[0]) && is_series(cols[1])) align_series(cols);
  py::object end = dt_arg(pdx, row_count, cols[0], series_index({cols[1]}));
  py::object start = dt_arg(pdx, row_count, cols[1], series_index({end}));
  return (end - start).attr("dt").attr("days");
}

const bool datetime_shifts_registered = register_bodies({
    {"mvl_edate_m", impl<&edate_m>},
    {"mvl_edate_m_fast", impl<&month_shift_fast<false>>},
    {"mvl_edate_y", impl<&edate_y>},
    {"mvl_edate_y_fast", impl<&month_shift_fast<true>>},
    {"mvl_edate_d", impl<&edate_d>},
    {"mvl_edate_d_fast", impl<&edate_d_fast>},
    {"mvl_days", impl<&days>},
    {"mvl_days_fast", impl<&days_fast>},
});

}  // namespace
}  // namespace mvl::wrangle2
