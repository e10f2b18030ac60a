// Docstrings given to what is already built: the enumerations, dataclasses
// and exception classes the toolkit makes (which take no member_doc), classes
// built elsewhere, and module-level functions. A module keeps its texts in a
// table of its own (<module>_docs.cpp) and applies them at the end of its init.
#pragma once
#include <pybind11/pybind11.h>

#include <initializer_list>

namespace mvl {

namespace py = pybind11;

// `name` is one of the owner's own members (a method, static or class method,
// property or function), or "" for the owner's own docstring.
struct DocEntry {
  const char* name;
  const char* doc;
};

// `owner`: a class or a module. Fails on a name the owner does not hold.
void document(py::handle owner, std::initializer_list<DocEntry> entries);

}  // namespace mvl
