// DiskFile: the local file listing the transfers compare against and the
// readers of local data files; WbkFile: the worksheet file container.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::disk_file {

py::object make_disk_file();
py::object make_wbk_file();
py::object make_wbk_file_content();

// DiskFile's readers (readers.cpp).
py::object load_csv(py::handle self, py::handle file_path, py::handle encoding, py::handle sampling,
                    py::handle samples, py::handle estimated_row_count);
py::object load_non_csv(py::handle self, py::handle path);

}  // namespace mvl::disk_file
