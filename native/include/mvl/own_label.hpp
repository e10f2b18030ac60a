// A label for a column of our own, set beside the user's for a while (a
// sort key, a row order, a type tag): it must name none of theirs.
#pragma once

#include <pybind11/pybind11.h>

#include <initializer_list>
#include <string>

namespace mvl {
namespace py = pybind11;

// `base` with as many "_" after it as make it a label none of `taken` (a
// frame's columns, any container) holds; each is asked by its `in`.
std::string own_label(std::string base, std::initializer_list<py::handle> taken);

// `base` lengthened so, until `taken(label)` is false: a stem that must
// stand apart from other texts than labels.
template <class Taken>
std::string own_label_by(std::string base, Taken taken) {
  while (taken(base)) base += "_";
  return base;
}

}  // namespace mvl
