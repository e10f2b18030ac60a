#include "date_util.hpp"

namespace mvl::util {

namespace {

py::object parse_value(py::handle v) {
  py::module_ dt = imp("datetime");
  py::object datetime = dt.attr("datetime");
  if (v.is_none()) return py::none();
  if (py::isinstance(v, datetime)) return py::reinterpret_borrow<py::object>(v);
  if (py::isinstance(v, dt.attr("date"))) return datetime.attr("combine")(v, dt.attr("time")());
  if (PyBool_Check(v.ptr())) return py::none();
  if (PyLong_Check(v.ptr()) || PyFloat_Check(v.ptr())) return datetime.attr("fromtimestamp")(v);
  if (!is_str(v)) return py::none();
  py::object text = py::reinterpret_borrow<py::object>(v).attr("strip")();
  if (py::len(text) == 0) return py::none();
  // Numeric text is a POSIX time, the form the worksheet JSON writes.
  PyObject* num = PyFloat_FromString(text.ptr());
  if (num) return datetime.attr("fromtimestamp")(py::reinterpret_steal<py::object>(num));
  PyErr_Clear();
  return mvl::attr("dateutil.parser", "parse")(v);
}

}  // namespace

py::object make_date_util() {
  return ClassBuilder("DateUtil", mod("util"))
      .static_method("parse", {"value"},
                     [](Args& a) -> py::object {
                       // Callers test for None; nothing a stored value holds may raise here.
                       try {
                         return parse_value(a[0]);
                       } catch (py::error_already_set&) {
                         return py::none();
                       } catch (std::exception&) {
                         return py::none();
                       }
                     })
      .build();
}

}  // namespace mvl::util
