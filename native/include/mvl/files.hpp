// Whole-file reads and writes, and folders kept to their owner. Every call
// goes through the host's os and io modules, so paths are taken as the host
// takes them (str, bytes or path-like) and errors are the host's own.
#pragma once

#include <pybind11/pybind11.h>

namespace mvl {
namespace py = pybind11;

struct PrivateWrite {
  // Mode of the temporary file from its creation (the umask may remove bits).
  int mode = 0600;
  // When >= 0, the mode the file gets before it is renamed into place (0400
  // for a key copy).
  int final_mode = -1;
  // False: an existing file at the path is never replaced; the write fails
  // with FileExistsError and leaves it as it was.
  bool replace = true;
  // Text data is written as open(path, "w", encoding=...) writes it; nullptr
  // is the host's default for text files.
  const char* encoding = nullptr;
};

// Replaces the file at `path` whole with `data` (bytes-like, or str written in
// text mode): a new file in the same folder, created exclusively with its
// mode, written, synced to disk, then renamed over `path`. A reader sees the
// old file or the new one, never half of one; on failure the old file stays
// and the temporary file is removed, and the write's own error is raised.
void write_private(py::handle path, py::handle data, const PrivateWrite& how = {});

// open(path, mode, encoding=encoding).read(), the file closed on every path.
// The read's error is the one raised when it fails (a failed close then only
// counts when it is an interrupt, exit or memory error); after a good read a
// failed close is raised.
py::object read_file(py::handle path, const char* mode = "rb", const char* encoding = nullptr);
// The same, or a null object when open() finds no file (FileNotFoundError;
// a dangling link included). Every other error is raised.
py::object read_file_if_exists(py::handle path, const char* mode = "rb", const char* encoding = nullptr);

// Creates the folder `path` and its missing parents with mode 0700; an
// existing folder is left as it is.
void make_private_dir(py::handle path);
// make_private_dir, and an existing folder that group or others may enter is
// made owner-only: call it before writing a secret into the folder.
void private_dir(py::handle path);

}  // namespace mvl
