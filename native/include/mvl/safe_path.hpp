// Local paths that come from outside (a node, a bucket, a listing) kept
// inside the folder they are meant for. A text check alone is walked round
// by a link that already stands in the folder, so the parent folder's real
// path is compared too, and the file itself is opened without following a
// final link.
#pragma once

#include <pybind11/pybind11.h>

namespace mvl::safe_path {
namespace py = pybind11;

// `path`, made absolute with "." and ".." resolved, lies strictly below
// `folder` under `path_module`'s case rules (os.path when not given).
// Touches no file.
bool below(py::handle folder, py::handle path, py::handle path_module = py::handle());

// The real path of `parent` (links resolved as far as it exists) is
// `folder`'s real path or lies below it.
bool parent_within(py::handle folder, py::handle parent);

// Both checks for a file's path; the real-path one only where
// `path_module` is the host's own os.path (a foreign path text cannot be
// resolved on this machine).
bool inside(py::handle folder, py::handle path, py::handle path_module = py::handle());

// Opens `path` for binary writing, emptied or for appending, and returns its
// descriptor. A link standing at its place is removed first, so the file
// written is the folder's own; the open itself never follows a final link.
int open_for_write(py::handle path, bool append);

}  // namespace mvl::safe_path
