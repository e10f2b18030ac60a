/*
 * Gives a folder path the trailing separator that a cut such as "docs/" needs in order to match
 * its end.
 */
#include "mvl/folder_cut.hpp"

#include "mvl/host.hpp"

namespace mvl {

namespace {

bool ends_with(py::handle s, py::handle end) {
  Py_ssize_t r = PyUnicode_Tailmatch(s.ptr(), end.ptr(), 0, PY_SSIZE_T_MAX, 1);
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

}  // namespace

py::object folder_as_cut(py::handle source_path, py::handle cut) {
  py::object same = py::reinterpret_borrow<py::object>(source_path);
  if (!is_str(cut) || !is_str(source_path)) return same;
  const Py_ssize_t n = PyUnicode_GetLength(cut.ptr());
  if (n <= 0) return same;
  const Py_UCS4 last = PyUnicode_ReadChar(cut.ptr(), n - 1);
  if (last != '/' && last != '\\') return same;
  // The folder's files already name it so: nothing to add.
  int inside = PyUnicode_Contains(source_path.ptr(), cut.ptr());
  if (inside < 0) throw py::error_already_set();
  if (inside) return same;
  // The cut's own separator is reused, whichever slash it is: "/data/docs" with cut "docs/"
  // becomes "/data/docs/", which ends with the cut, while "/data/other" comes back unchanged.
  py::object separator = steal(PyUnicode_Substring(cut.ptr(), n - 1, n));
  py::object with_separator = steal(PyUnicode_Concat(source_path.ptr(), separator.ptr()));
  return ends_with(with_separator, cut) ? with_separator : same;
}

}  // namespace mvl
