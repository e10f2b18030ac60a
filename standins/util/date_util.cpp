#include "date_util.hpp"

namespace mvl::util {

namespace {

py::object parse_value(py::handle v) {
  py::module_ dt = imp("datetime");
  py::object datetime = dt.attr("datetime");
  if (v.is_none()) return py::none();
  if (is_instance(v, datetime)) return py::reinterpret_borrow<py::object>(v);
  if (is_instance(v, dt.attr("date"))) return datetime.attr("combine")(v, dt.attr("time")());
  if (PyBool_Check(v.ptr())) return py::none();
  if (PyLong_Check(v.ptr()) || PyFloat_Check(v.ptr())) return datetime.attr("fromtimestamp")(v);
  if (!is_str(v)) return py::none();
  py::object text = py::reinterpret_borrow<py::object>(v).attr("strip")();
  if (py::len(text) == 0) return py::none();
  // Numeric text is a POSIX time, the form the worksheet JSON writes.
  PyObject* num = PyFloat_FromString(text.ptr());
  if (num) return datetime.attr("fromtimestamp")(py::reinterpret_steal<py::object>(num));
  clear_only(PyExc_ValueError);
  return mvl::attr("dateutil.parser", "parse")(v);
}

// Callers test for None: a value that is not a date, or that fails to parse,
// is None; interrupts and exits still reach the caller.
py::object parse(py::handle value) {
  try {
    return parse_value(value);
  } catch (py::error_already_set& e) {
    catch_only(e);
    return py::none();
  } catch (std::exception&) {
    return py::none();
  }
}

}  // namespace

py::object make_date_util() {
  return ClassBuilder("DateUtil", mod("util")).static_method("parse", {"value"}, impl<&parse>).build();
}

}  // namespace mvl::util
