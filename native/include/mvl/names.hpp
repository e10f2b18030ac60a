// Attribute names made once, for reads on a hot path.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>

#include "mvl/host.hpp"

namespace mvl {

namespace py = pybind11;

// A name given as C text is made into a text and hashed at each read; one
// made once and interned is neither (and a dictionary finds it by
// identity): `o.attr(mvl::name<"dtype">())`.
template <size_t N>
struct NameText {
  char text[N];
  constexpr NameText(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

// An interned text of `text` (a new reference, kept by the caller).
PyObject* interned(const char* text);

template <NameText S>
py::handle name() {
  static PyObject* const made = interned(S.text);
  return made;
}

// getattr(o, name) or a null object when the attribute is missing: only
// AttributeError means "missing", as mvl::attr_or_null.
inline py::object attr_or_null(py::handle o, py::handle name) {
  PyObject* v = PyObject_GetAttr(o.ptr(), name.ptr());
  if (!v) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw py::error_already_set();
    PyErr_Clear();
    return py::object();
  }
  return py::reinterpret_steal<py::object>(v);
}

// A module's global under a name made once (Globals makes the text at each
// look-up), as Globals answers: NameError where it is not there.
inline py::object global(const Globals& g, py::handle name) {
  PyObject* v = PyDict_GetItemWithError(g.dict().ptr(), name.ptr());  // borrowed
  if (!v) {
    if (PyErr_Occurred()) throw py::error_already_set();
    name_error("name '" + py::cast<std::string>(name) + "' is not defined");
  }
  return py::reinterpret_borrow<py::object>(v);
}

}  // namespace mvl
