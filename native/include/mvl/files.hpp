// Whole-file reads and writes, and folders kept to their owner. Every call
// goes through the host's os and io modules, so paths are taken as the host
// takes them (str, bytes or path-like) and errors are the host's own.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <unordered_set>

namespace mvl {
namespace py = pybind11;

// A new file beside a target, for writers that need a path (a frame's to_csv,
// a workbook's save) or a descriptor: created exclusively under a random name
// in the target's folder ("." + the target's name + "." + host + "-" + pid +
// "-" + hex + ".tmp"), so no existing file or link is ever opened, and not
// inherited by programs started meanwhile. Until commit() the guard owns the
// file: destroying it, or abandon(), closes what it holds and removes the file.
//
// A writer killed part way cannot remove its file; the host and pid in the
// name let the next write of the same target tell such a left-over from a
// write still running: before creating its own file, it removes those of
// writers of this host whose process is gone (never one of a live process,
// this one's other threads included). The new file gets no mode bit that the
// file standing at the target lacks (the owner keeps read and write), so a
// temporary copy is never more open than what it replaces.
//
// The descriptor stays the guard's while a writer writes the path itself, so
// commit() can sync the file through it; open() hands it to a file object,
// which the guard then holds and closes instead. Every call goes through the
// host's os module, as write_private does.
// The folders a run of many writes (a transfer of a tree) has cleared of dead
// writers' left-overs: each folder is listed once a run, for every target in
// it, rather than once a file. Not shared between threads.
class SweptFolders {
 public:
  // True the first time `folder` (its bytes) is asked for.
  bool first(const std::string& folder);

 private:
  std::unordered_set<std::string> seen_;
};

class FreshFile {
 public:
  // `mode` as given to os.open (the umask may remove bits). Raises the
  // host's error when the folder is missing or the target is not a path.
  // With `swept`, the left-overs are cleared as SweptFolders says.
  explicit FreshFile(py::handle target, int mode = 0666, SweptFolders* swept = nullptr);
  FreshFile(FreshFile&& o) noexcept;
  FreshFile& operator=(FreshFile&& o) noexcept;
  FreshFile(const FreshFile&) = delete;
  FreshFile& operator=(const FreshFile&) = delete;
  // Not committed: removes the file; a failure to do so is reported as
  // unraisable, never raised.
  ~FreshFile();

  // The temporary name, and the target as a str; null once committed or
  // abandoned.
  const py::object& path() const { return path_; }
  const py::object& target() const { return target_; }
  // The descriptor while the guard holds it itself, else -1.
  int fd() const { return fd_; }
  // os.fdopen(fd, mode[, encoding]): the file object takes the descriptor.
  py::object open(const char* mode, const char* encoding = nullptr);

  struct Commit {
    // Written data flushed and synced to disk before the rename: for files
    // rewritten whole.
    bool sync = true;
    // When >= 0, the mode the file gets before the rename.
    int mode = -1;
    // The permission bits of a regular file standing at the target (links
    // followed) are given to the new one.
    bool keep_mode = false;
    // False: os.link, which fails when anything stands at the target (a
    // dangling link included) and leaves it as it was.
    bool replace = true;
  };
  // Closes what the guard holds, synced to disk first when asked (a file
  // object flushed before); the file stays the guard's. For a writer that
  // sets the file's times last.
  void close(bool sync = true);
  // close(how.sync), the mode, then the rename onto the target. On failure
  // the file is abandoned and the error raised.
  void commit(const Commit& how);
  void commit() { commit(Commit{}); }
  // For a catch block: closes and removes the file. Its own ordinary failure
  // is passed over for the error in flight; an interrupt, exit or memory
  // error met meanwhile replaces it.
  void abandon();
  // The same for destructors and unwinding: never raises, an interrupt met
  // while cleaning up is reported as unraisable.
  void discard() noexcept;

 private:
  py::object target_, path_, file_;
  int fd_ = -1;
  bool chmodded_ = false;
};

// Runs write(fresh) on a FreshFile beside `target` and commits it with `how`;
// on any failure the file is abandoned and the error raised.
template <class Write>
void write_fresh(py::handle target, Write&& write, const FreshFile::Commit& how = {}, int mode = 0666) {
  FreshFile fresh(target, mode);
  try {
    write(fresh);
    fresh.commit(how);
  } catch (...) {
    fresh.abandon();
    throw;
  }
}

// A new folder beside `target` under the name FreshFile would give a file
// (the same left-over rule: a dead writer's folder goes, with what it holds,
// at the next write of the target), made with mode 0700, for writers whose
// output is a folder of parts (Spark's). Returns its path; the caller removes
// it when done.
py::object fresh_dir(py::handle target);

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
// os.mkdir(path, mode): the last level only, its parent must exist. A folder
// that stands there by then (another process of the user made it first) is
// kept; anything else there raises the host's FileExistsError.
void make_dir(py::handle path, int mode = 0777);
// make_private_dir, and an existing folder that group or others may enter is
// made owner-only: call it before writing a secret into the folder.
void private_dir(py::handle path);

}  // namespace mvl
