/*
 * Reduces a Python value to what json.dumps accepts, calling itself on the contents of containers
 * and on the results of to_dict. The order of the tests decides the outcome wherever a value fits
 * several of them, so a new case has to be placed with care. Values that fit none raise TypeError.
 */
#include "to_plain.hpp"

#include <algorithm>
#include <cctype>

namespace mvl::req_base {

namespace {

// Turns runaway nesting, such as a list that contains itself, into a RecursionError. If the
// constructor throws, the destructor does not run, so enter and leave stay paired.
struct Depth {
  Depth() {
    if (Py_EnterRecursiveCall(" while converting a message value")) throw py::error_already_set();
  }
  ~Depth() { Py_LeaveRecursiveCall(); }
};

// Goes by the type's name, so no data frame library has to be imported.
bool is_data_frame(py::handle v) {
  std::string name = Py_TYPE(v.ptr())->tp_name;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.find("dataframe") != std::string::npos;
}

// Public attributes of the package's own records (Step and the like).
bool is_package_record(py::handle v) {
  if (PyType_Check(v.ptr()) || !has_attr(v, "__dict__")) return false;
  py::object mod = py::handle((PyObject*)Py_TYPE(v.ptr())).attr("__module__");
  return PyUnicode_Check(mod.ptr()) && str(mod).starts_with("moravelcore.");
}

}  // namespace

py::object to_plain(py::handle v) {
  Depth guard;
  PyObject* o = v.ptr();
  // Enumerations first: str-valued members are texts too.
  if (is_instance(v, attr("enum", "Enum"))) return to_plain(v.attr("value"));
  if (o == Py_None || PyLong_Check(o) || PyFloat_Check(o) || PyUnicode_Check(o))
    return py::reinterpret_borrow<py::object>(v);
  // numpy is only consulted when it is loaded: otherwise no value can be one.
  py::object np = imp("sys").attr("modules").attr("get")("numpy");
  if (!np.is_none() && is_instance(v, np.attr("generic"))) return to_plain(v.attr("item")());
  // datetime is a subclass of date, so this covers both.
  if (is_instance(v, attr("datetime", "date"))) return v.attr("isoformat")();
  if (PyList_Check(o) || PyTuple_Check(o)) {
    py::list out;
    for (py::handle item : v) out.append(to_plain(item));
    return out;
  }
  if (PyDict_Check(o)) {
    py::dict out;
    // Keys become text, so {1: "a"} gives {"1": "a"}; if two keys end up as the same text, the
    // later one wins.
    for (auto [k, val] : py::reinterpret_borrow<py::dict>(v)) out[py::str(to_plain(k))] = to_plain(val);
    return out;
  }
  // Must come before the to_dict test, because a pandas data frame has a to_dict method too and
  // would be written out in full.
  if (is_data_frame(v)) return py::none();
  if (!PyType_Check(o) && has_attr(v, "to_dict")) return to_plain(v.attr("to_dict")());
  if (is_package_record(v)) {
    py::dict out;
    for (auto [k, val] : py::dict(v.attr("__dict__"))) {
      if (str(k).starts_with("_")) continue;
      out[k] = to_plain(val);
    }
    return out;
  }
  type_error(std::string("Object of type ") + type_name(v) + " is not JSON serializable");
}

py::object dumps(py::handle value) { return attr("json", "dumps")(to_plain(value)); }

}  // namespace mvl::req_base
