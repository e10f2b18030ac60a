// YEAR, MONTH, DAY, HOUR, MINUTE, SECOND, MILLISECOND.
#include <mvl/mvl.hpp>

#include "column_helpers.hpp"
#include "datetime_common.hpp"
#include "fn_registry.hpp"

namespace mvl::wrangle2 {
namespace {

// Uses the host's // operator, so the same helper serves a Python int and a whole Series.
py::object floor_div(py::handle a, long b) {
  py::object r = py::reinterpret_steal<py::object>(PyNumber_FloorDivide(a.ptr(), py::int_(b).ptr()));
  if (!r) throw py::error_already_set();
  return r;
}

// Row-wise: the field of the value, or of the parsed text.
template <const char* Field>
py::object field(py::handle when) {
  // No missing handler is needed, since NaT answers these attributes with NaN instead of raising.
  return with_date_rule(when, [](py::handle t) -> py::object { return t.attr(Field); });
}

// Milliseconds, 0 to 999, in both forms.
py::object millisecond(py::handle when) {
  // Floor division drops the remaining microseconds: 456789 gives 456.
  return with_date_rule(when,
                        [](py::handle t) -> py::object { return floor_div(t.attr("microsecond"), 1000); });
}

py::object fields_dt_col(py::handle engine, py::handle row_count, py::handle col) {
  return dt_column_arg(engine, row_count, col);
}

// One native pass for a naive nanosecond column; the accessor otherwise.
template <const char* Field, DtField F>
py::object field_fast(py::handle engine, py::handle row_count, py::handle col_arg) {
  py::object col = fields_dt_col(engine, row_count, col_arg);
  py::object r = dt_field_native(col, F);
  // `Field` and `F` are independent template arguments and nothing checks that they agree,
  // although either may decide the result.
  return r ? r : col.attr("dt").attr(Field);
}

py::object millisecond_fast(py::handle engine, py::handle row_count, py::handle col_arg) {
  py::object col = fields_dt_col(engine, row_count, col_arg);
  // There is no millisecond field, so microseconds are fetched and divided. With missing rows the
  // column is float64, where 456789.0 gives 456.0 and NaN stays NaN.
  py::object us = dt_field_native(col, DtField::Microsecond);
  if (!us) us = col.attr("dt").attr("microsecond");
  return floor_div(us, 1000);
}

// Named arrays because a string literal cannot be a template argument.
constexpr char kYear[] = "year", kMonth[] = "month", kDay[] = "day", kHour[] = "hour", kMinute[] = "minute",
               kSecond[] = "second";

// Runs at static initialization. Each _fast entry pairs an attribute name with its DtField, and
// the two have to match for the native pass and the accessor to give the same field.
const bool datetime_fields_registered = register_bodies({
    {"mvl_year", impl<&field<kYear>>},
    {"mvl_year_fast", impl<&field_fast<kYear, DtField::Year>>},
    {"mvl_month", impl<&field<kMonth>>},
    {"mvl_month_fast", impl<&field_fast<kMonth, DtField::Month>>},
    {"mvl_day", impl<&field<kDay>>},
    {"mvl_day_fast", impl<&field_fast<kDay, DtField::Day>>},
    {"mvl_hour", impl<&field<kHour>>},
    {"mvl_hour_fast", impl<&field_fast<kHour, DtField::Hour>>},
    {"mvl_minute", impl<&field<kMinute>>},
    {"mvl_minute_fast", impl<&field_fast<kMinute, DtField::Minute>>},
    {"mvl_second", impl<&field<kSecond>>},
    {"mvl_second_fast", impl<&field_fast<kSecond, DtField::Second>>},
    {"mvl_millisecond", impl<&millisecond>},
    {"mvl_millisecond_fast", impl<&millisecond_fast>},
});

}  // namespace
}  // namespace mvl::wrangle2
