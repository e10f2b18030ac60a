// Writing into a local target folder: the confinement check, files built
// under a temporary name and renamed onto their target when whole, and the
// native copy of one file.
#pragma once

#include <mvl/files.hpp>

#include "xfer_common.hpp"

namespace mvl::xfer_handler {

// Refuses (ValueError naming `source`) a mapped local path that, with its "."
// and ".." parts resolved or through a link already inside the folder, lies
// outside `folder`: its parent's real path must lie within the folder's. A
// link at the file's own place is no escape: the file replaces it on commit.
// Nothing is created.
void require_inside(py::handle folder, py::handle local, py::handle source);
// The two halves, for loops that check one parent folder for many files:
// the text check (true when the real-path check applies on this machine),
// then the real path of `parent` (the folder of `local`).
bool text_inside(py::handle folder, py::handle local, py::handle source);
void require_parent_within(py::handle folder, py::handle parent, py::handle local, py::handle source);

// The folder of `path` with its missing parents.
void make_parent_folder(py::handle path);

// One local file copied onto `target` through a temporary file beside it:
// content and permission bits, both times set to the source's modification
// time as the disk has it after the copy, then the rename. OSError on failure,
// with nothing left under the temporary name. `swept`: the run's folders
// cleared of left-overs already (FreshFile).
void copy_file_whole(py::handle source, py::handle target, mvl::SweptFolders* swept = nullptr);

// A file being built in its target's folder (the toolkit's FreshFile: never
// an existing file or link is opened, and an unfinished one is removed).
class PartFile {
 public:
  explicit PartFile(py::handle final_path, mvl::SweptFolders* swept = nullptr);

  void write(py::handle data);
  // Continues with the content of the existing target (append mode).
  void seed_from_target();
  // A failure names `name` when given (the source of a copy).
  void copy_from_fd(int src_fd, py::handle name = py::handle());
  // Mode bits and times set first, then renamed onto the target.
  void commit(py::handle times_ns, py::handle mode = py::handle());
  void commit_epoch(py::handle epoch);  // times only when epoch > 0
  // Removes the temporary file; keeps the error in hand, if any. For
  // destructors and unwinding: a failure to clean up is reported as
  // unraisable.
  void discard() noexcept;
  // The same in the ordinary flow, where an interrupt, exit or memory error
  // met while cleaning up reaches the caller.
  void discard_or_pass();

  const py::object& final_path() const { return final_; }

 private:
  py::object final_;
  mvl::FreshFile fresh_;
};

}  // namespace mvl::xfer_handler
