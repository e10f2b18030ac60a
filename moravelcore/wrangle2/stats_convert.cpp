/*
 * Turns formula arguments into host floats under three policies for a value float() refuses: the
 * plain functions raise its error, the A-rule ones count it as 0, and the skipping one drops it.
 * The list builders hand each new object to append_steal.
 */
#include "stats_convert.hpp"

namespace mvl::wrangle2 {

namespace {
// float(v), or an empty handle with the host's error set.
PyObject* number_float(py::handle v) { return PyNumber_Float(v.ptr()); }

// Takes over the caller's reference to o, which must not be null. PyList_Append adds its own
// reference, so ours is dropped even when the append fails.
void append_steal(py::list& l, PyObject* o) {
  int r = PyList_Append(l.ptr(), o);
  Py_DECREF(o);
  if (r < 0) throw py::error_already_set();
}
}  // namespace

double plain_float(py::handle v) {
  if (PyFloat_CheckExact(v.ptr())) return PyFloat_AS_DOUBLE(v.ptr());
  PyObject* f = number_float(v);
  if (!f) throw py::error_already_set();
  double d = PyFloat_AS_DOUBLE(f);
  Py_DECREF(f);
  return d;
}

double a_float(py::handle v) {
  if (v.ptr() == Py_False) return 0.0;
  if (v.ptr() == Py_True) return 1.0;
  PyObject* f = number_float(v);
  if (!f) {
    mvl::clear_only();  // a value without a number counts as 0; interrupts still propagate
    return 0.0;
  }
  double d = PyFloat_AS_DOUBLE(f);
  Py_DECREF(f);
  return d;
}

// Reads the half-open range [from, to); an empty range gives an empty list.
py::list plain_list(const py::tuple& args, size_t from, size_t to) {
  py::list out;
  for (size_t i = from; i < to; ++i) {
    PyObject* f = number_float(args[i]);
    if (!f) throw py::error_already_set();
    append_steal(out, f);
  }
  return out;
}

py::list a_list(const py::tuple& args) {
  py::list out;
  for (py::handle v : args) {
    PyObject* f;
    if (v.ptr() == Py_False) {
      f = PyLong_FromLong(0);
    } else if (v.ptr() == Py_True) {
      f = PyLong_FromLong(1);
    } else {
      f = number_float(v);
      if (!f) {
        // The refused value keeps its place, so it still counts in the length: 4 and "abc" give
        // [4.0, 0], whose mean is 2.0.
        mvl::clear_only();
        f = PyLong_FromLong(0);
      }
    }
    append_steal(out, f);
  }
  return out;
}

py::list skipping_list(const py::tuple& args) {
  py::list out;
  for (py::handle v : args) {
    PyObject* f = number_float(v);
    if (!f) {
      // The error must be cleared before the loop makes further host calls.
      mvl::clear_only();
      continue;
    }
    append_steal(out, f);
  }
  return out;
}

void no_arguments() { mvl::raise(PyExc_IndexError, "tuple index out of range"); }

}  // namespace mvl::wrangle2
