// Whole-file writes of files that may hold secrets: owner-only from the
// start, written beside the target and renamed into place, so a crash never
// leaves a truncated file.
#pragma once

#include <mvl/files.hpp>
#include <mvl/mvl.hpp>

namespace mvl::base_conf {

// Writes `data` (bytes) to `path` through a temporary file in the same
// folder (mode 0600), synced to disk, then renamed over `path`; the folder is
// made owner-only first.
void write_file_secure(py::handle path, py::handle data);

// Copies the content (only) of `src` to `dst` the same way, unless a file
// stands at `dst` by then: another process of the user made it first, and its
// copy (perhaps already changed) is kept.
void copy_file_secure(py::handle src, py::handle dst);

// Refuses, with a RuntimeError naming `path`, a settings file that exists but
// is not a regular file or cannot be opened: the host's INI readers skip such
// a file silently and leave an empty document.
void check_settings_file(py::handle path);

// Raises a RuntimeError with `msg`, caused by `cause`.
[[noreturn]] void settings_file_error(const std::string& msg, py::handle cause);

}  // namespace mvl::base_conf
