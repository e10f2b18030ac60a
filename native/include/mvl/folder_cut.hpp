// A transfer's source folder and the text its paths drop (the cut): each may
// be given with or without a trailing separator. The files' own paths always
// hold the separator after the folder, so a folder-wide rule (the listing of
// the target folder a retry compares with) must read the folder as they do.
#pragma once

#include <pybind11/pybind11.h>

namespace mvl {
namespace py = pybind11;

// The source folder as the paths of its files name it, where the cut text
// names the folder with a trailing "/" or "\" and the folder is given without
// one ("/data/in" and the cut "/data/in/" give "/data/in/"); otherwise the
// path as given (also when either is not text or the cut is empty).
py::object folder_as_cut(py::handle source_path, py::handle cut);

}  // namespace mvl
