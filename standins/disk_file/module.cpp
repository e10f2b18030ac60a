#include <mvl/mvl.hpp>

#include "disk_file.hpp"
#include "disk_file_docs.hpp"

MVL_MODULE(disk_file, m) {
  // Bound at load, as the callers rely on: a missing record class fails the import.
  mvl::pkg("req_def").attr("FileStatus");
  m.attr("DiskFile") = mvl::disk_file::make_disk_file();
  m.attr("WbkFileContent") = mvl::disk_file::make_wbk_file_content();
  m.attr("WbkFile") = mvl::disk_file::make_wbk_file();
  mvl::disk_file::add_disk_file_docs(m);
}
