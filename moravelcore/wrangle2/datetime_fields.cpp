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

py::object dt_accessor(Args& a) {
  py::object pdx = get_pdx(a[0]);
  return get_column(pdx, a[1], py::str("datetime64[ns]"), a[2]).attr("dt");
}

template <const char* Field>
py::object field_fast(Args& a) {
  return dt_accessor(a).attr(Field);
}

py::object millisecond_fast(Args& a) { return floor_div(dt_accessor(a).attr("microsecond"), 1000); }

constexpr char kYear[] = "year", kMonth[] = "month", kDay[] = "day", kHour[] = "hour", kMinute[] = "minute",
               kSecond[] = "second";

const bool registered = register_bodies({
    {"mvl_year", field<kYear>},
    {"mvl_year_fast", field_fast<kYear>},
    {"mvl_month", field<kMonth>},
    {"mvl_month_fast", field_fast<kMonth>},
    {"mvl_day", field<kDay>},
    {"mvl_day_fast", field_fast<kDay>},
    {"mvl_hour", field<kHour>},
    {"mvl_hour_fast", field_fast<kHour>},
    {"mvl_minute", field<kMinute>},
    {"mvl_minute_fast", field_fast<kMinute>},
    {"mvl_second", field<kSecond>},
    {"mvl_second_fast", field_fast<kSecond>},
    {"mvl_millisecond", millisecond},
    {"mvl_millisecond_fast", millisecond_fast},
});

}  // namespace
}  // namespace mvl::wrangle2
