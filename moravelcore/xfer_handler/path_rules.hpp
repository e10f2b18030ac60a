// The target path rules of the transfer directions.
#pragma once

// The folder-wide rules read a source folder as its files' paths name it.
#include <mvl/folder_cut.hpp>

#include "xfer_common.hpp"

namespace mvl::xfer_handler {

// A Worker Node path or S3 key below a local folder: the cut text's first
// occurrence removed, one leading "/" dropped, "/" as "\" on Windows, joined
// with the platform's join.
py::object local_path(py::handle node_path, py::handle client_path, py::handle cut);
py::object local_path(py::handle node_path, py::handle client_path, py::handle cut, const PathCtx& ctx);
// A local file's target on a Worker Node or in S3: cut once, "\" and ":" as
// "/", appended to the folder, "//" reduced in one pass, blanks as "_".
py::object upload_target(py::handle target_dir, py::handle source_path, py::handle cut);
// An S3 key below another prefix: cut once, one leading "/" dropped, appended.
py::object bucket_target(py::handle target_dir, py::handle source_path, py::handle cut);
// A local file's copy below a local folder: cut once, one leading "/" or "\"
// dropped, joined with the platform's join.
py::object local_copy_target(py::handle source_path, py::handle target_dir, py::handle cut);
py::object local_copy_target(py::handle source_path, py::handle target_dir, py::handle cut,
                             const PathCtx& ctx);
// Every occurrence of the cut text removed from each source path, joined to
// the target folder: with "/" for node paths and S3 keys, with the
// platform's join for local paths; one leading separator of what is left is
// dropped first (a backslash only from local paths), as the per-file rules drop
// it, so that the folder listed is the one the files go to.
py::list cut_and_join(py::handle self, bool local_target);

}  // namespace mvl::xfer_handler
