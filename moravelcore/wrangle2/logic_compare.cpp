// IS_EQUAL, IS_UNEQUAL, IS_LT_OR_EQ, IS_GT_OR_EQ, IS_GREATER_THAN,
// IS_LESS_THAN and IS_NTH_ELEMENT: the host's (or pandas') comparison and
// remainder operators applied to the operands as given.
#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "text_column.hpp"

namespace mvl::wrangle2 {
namespace {

py::object compare(py::handle x, py::handle y, int op) {
  return steal(PyObject_RichCompare(x.ptr(), y.ptr(), op));
}

// Text has a remainder operator of its own (printf-style formatting), which
// must never run on data: IS_NTH_ELEMENT takes numbers only.
[[noreturn]] void nth_text(const char* what) {
  mvl::type_error(std::string("IS_NTH_ELEMENT needs numbers, got ") + what);
}

void refuse_text(py::handle v) {
  if (PyUnicode_Check(v.ptr())) nth_text("str");
  if (!is_column(v)) return;
  py::object dtype = v.attr("dtype");
  if (is_text_dtype(dtype)) nth_text("a text column");
  bool object = is_object_dtype(dtype);
  std::string kind = py::str(dtype.attr("kind")).cast<std::string>();
  if (kind == "U" || kind == "S") nth_text("a text column");
  if (!object) return;
  Column c = column_of(v, Need::Any);
  SignalCheck interrupts;
  for (Py_ssize_t i = 0; i < c.n; ++i) {
    interrupts.tick();
    if (PyUnicode_Check(c[i]) || PyBytes_Check(c[i])) nth_text("str");
  }
}

[[noreturn]] void zero_step() {
  mvl::raise(PyExc_ZeroDivisionError, "IS_NTH_ELEMENT needs a step other than 0");
}

py::object nth_values(py::handle col, py::handle nth) {
  refuse_text(col);
  refuse_text(nth);
  py::object r = steal(PyNumber_Remainder(col.ptr(), nth.ptr()));
  return compare(r, py::int_(0), Py_EQ);
}

py::object nth_row(py::handle col, py::handle nth) { return nth_values(col, nth); }

py::object nth_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col, py::handle nth) {
  if (!is_column(col) && !is_column(nth)) return nth_values(col, nth);
  refuse_text(col);
  refuse_text(nth);
  // A zero step has no multiples: refused as in the row-wise form.
  if (is_column(nth)) {
    py::object zero = compare(nth, py::int_(0), Py_EQ);
    if (py::bool_(zero.attr("any")())) zero_step();
  } else if (!missing_scalar(nth) && holds(nth, Py_EQ, py::int_(0))) {
    zero_step();
  }
  py::object r = steal(PyNumber_Remainder(col.ptr(), nth.ptr()));
  return compare(r, py::int_(0), Py_EQ);
}

template <int op>
py::object compare_row(py::handle col1, py::handle col2) {
  // An order with a missing value is false, as the column-wise form (pandas'
  // comparison) gives it, not the host's refusal to order NaN and a text.
  if constexpr (op != Py_EQ && op != Py_NE)
    if (is_missing_scalar(col1) || is_missing_scalar(col2)) return py::bool_(false);
  return compare(col1, col2, op);
}
template <int op>
py::object compare_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col1, py::handle col2) {
  return compare(col1, col2, op);
}

#define MVL_COMPARE(name, op) \
  {"mvl_" name, impl<&compare_row<op>>}, { "mvl_" name "_fast", impl<&compare_fast<op>> }

const bool logic_compare_registered = register_bodies({
    MVL_COMPARE("is_equal", Py_EQ),
    MVL_COMPARE("is_unequal", Py_NE),
    MVL_COMPARE("is_lt_or_eq", Py_LE),
    MVL_COMPARE("is_gt_or_eq", Py_GE),
    MVL_COMPARE("is_greater_than", Py_GT),
    MVL_COMPARE("is_less_than", Py_LT),
    {"mvl_is_nth_element", impl<&nth_row>},
    {"mvl_is_nth_element_fast", impl<&nth_fast>},
});

#undef MVL_COMPARE

}  // namespace
}  // namespace mvl::wrangle2
