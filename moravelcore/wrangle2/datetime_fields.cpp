// YEAR, MONTH, DAY, HOUR, MINUTE, SECOND, MILLISECOND.
#include <mvl/mvl.hpp>

#include "column_helpers.hpp"
#include "datetime_common.hpp"
#include "fn_registry.hpp"

namespace mvl::wrangle2 {
namespace {

using mvl::Args;

py::object floor_div(py::handle a, long b) {
  py::object r = py::reinterpret_steal<py::object>(PyNumber_FloorDivide(a.ptr(), py::int_(b).ptr()));
  if (!r) throw py::error_already_set();
  return r;
}

// Row-wise: the field of the value, or of the parsed text.
template <const char* Field>
py::object field(Args& a) {
  return with_date_rule(a[0], [](py::handle t) -> py::object { return t.attr(Field); });
}

// Milliseconds, 0 to 999, in both forms.
py::object millisecond(Args& a) {
  return with_date_rule(a[0],
                        [](py::handle t) -> py::object { return floor_div(t.attr("microsecond"), 1000); });
}

py::object dt_col(Args& a) { return dt_column_arg(a[0], a[1], a[2]); }

// One native pass for a naive nanosecond column; the accessor otherwise.
template <const char* Field, DtField F>
py::object field_fast(Args& a) {
  py::object col = dt_col(a);
  py::object r = dt_field_native(col, F);
  return r ? r : col.attr("dt").attr(Field);
}

py::object millisecond_fast(Args& a) {
  py::object col = dt_col(a);
  py::object us = dt_field_native(col, DtField::Microsecond);
  if (!us) us = col.attr("dt").attr("microsecond");
  return floor_div(us, 1000);
}

constexpr char kYear[] = "year", kMonth[] = "month", kDay[] = "day", kHour[] = "hour", kMinute[] = "minute",
               kSecond[] = "second";

const bool registered = register_bodies({
    {"mvl_year", field<kYear>},
    {"mvl_year_fast", field_fast<kYear, DtField::Year>},
    {"mvl_month", field<kMonth>},
    {"mvl_month_fast", field_fast<kMonth, DtField::Month>},
    {"mvl_day", field<kDay>},
    {"mvl_day_fast", field_fast<kDay, DtField::Day>},
    {"mvl_hour", field<kHour>},
    {"mvl_hour_fast", field_fast<kHour, DtField::Hour>},
    {"mvl_minute", field<kMinute>},
    {"mvl_minute_fast", field_fast<kMinute, DtField::Minute>},
    {"mvl_second", field<kSecond>},
    {"mvl_second_fast", field_fast<kSecond, DtField::Second>},
    {"mvl_millisecond", millisecond},
    {"mvl_millisecond_fast", millisecond_fast},
});

}  // namespace
}  // namespace mvl::wrangle2
