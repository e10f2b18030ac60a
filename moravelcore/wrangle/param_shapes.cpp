#include "param_shapes.hpp"

#include <string>

#include "step_access.hpp"

namespace mvl::wrangle {

bool is_flag(py::handle v) {
  if (PyBool_Check(v.ptr())) return true;
  if (mvl::is_instance(v, mvl::attr("numpy", "bool_"))) return true;
  if (PyLong_Check(v.ptr())) {
    int overflow = 0;
    long n = PyLong_AsLongAndOverflow(v.ptr(), &overflow);
    if (n == -1 && PyErr_Occurred()) throw py::error_already_set();
    return !overflow && (n == 0 || n == 1);
  }
  return false;
}

namespace {

const char* const kFlags =
    "SORT step parameter ASCENDING_LIST must be a list of flags, one per column of COLUMN_LIST (True for "
    "ascending, False for descending), or one flag for every column; ";

[[noreturn]] void not_flags(const std::string& detail) { mvl::type_error(kFlags + detail); }

}  // namespace

py::object sort_flags(py::handle step, py::handle by) {
  py::object asc = param_or(step, "ASCENDING_LIST", py::list());
  if (asc.is_none()) return py::list();
  if (is_flag(asc)) {
    // One direction for every column, as pandas reads `ascending=False`. A
    // tuple left by the step is one label of several levels: one column.
    py::list flags;
    const bool many = PyList_Check(by.ptr());
    const Py_ssize_t n = many ? PyObject_Length(by.ptr()) : 1;
    if (n < 0) throw py::error_already_set();
    for (Py_ssize_t i = 0; i < n; ++i) flags.append(py::bool_(mvl::truthy(asc)));
    // No column at all: pandas' own error for an empty `by`, unchanged.
    return n ? py::object(flags) : py::reinterpret_borrow<py::object>(asc);
  }
  if (!PyList_Check(asc.ptr()) && !PyTuple_Check(asc.ptr()))
    not_flags("got " + mvl::type_name(asc) + " " + mvl::repr(asc));
  // A tuple is one label of two-level columns to pandas and Spark (several
  // names to Dask): each engine's sort judges its count of flags.
  if (PyList_Check(by.ptr())) {
    const Py_ssize_t flags = PyObject_Length(asc.ptr()), columns = PyObject_Length(by.ptr());
    if (flags < 0 || columns < 0) throw py::error_already_set();
    // No flag at all sorts every column ascending, as the step always has;
    // a count of flags that differs is pandas' ValueError.
    if (flags && flags != columns)
      mvl::value_error(kFlags + std::string("got ") + std::to_string(flags) +
                       (flags == 1 ? " flag" : " flags") + " for " + std::to_string(columns) +
                       (columns == 1 ? " column" : " columns"));
  }
  Py_ssize_t i = 0;
  bool plain = true;
  for (py::handle v : asc) {
    ++i;
    if (PyBool_Check(v.ptr())) continue;
    if (!is_flag(v))
      not_flags("item " + std::to_string(i) + " is " + mvl::repr(v) + " (" + mvl::type_name(v) + ")");
    plain = false;
  }
  if (plain) return asc;
  // 0, 1 and numpy's booleans as the bools every engine's sort takes (Dask
  // asserts on anything else).
  py::list flags;
  for (py::handle v : asc) flags.append(py::bool_(mvl::truthy(v)));
  return flags;
}

py::object agg_lists(py::handle step) {
  py::object agg = param(step, "GROUP_BY_AGG_DICT");
  if (!PyDict_Check(agg.ptr()))
    mvl::type_error("GROUP_BY step parameter GROUP_BY_AGG_DICT must be a mapping from a column name to a list of "
                    "aggregation names, such as {'spend': ['sum', 'mean']}; got " +
                    mvl::type_name(agg) + " " + mvl::repr(agg));
  bool single = false;
  for (auto kv : py::reinterpret_borrow<py::dict>(agg))
    if (PyUnicode_Check(kv.second.ptr())) single = true;
  if (!single) return agg;
  // pandas' {"spend": "sum"}: one aggregation, named spend_sum like the
  // others.
  py::dict out;
  for (auto kv : py::reinterpret_borrow<py::dict>(agg)) {
    if (PyUnicode_Check(kv.second.ptr())) {
      py::list one;
      one.append(kv.second);
      out[kv.first] = one;
    } else {
      out[kv.first] = kv.second;
    }
  }
  return out;
}

}  // namespace mvl::wrangle
