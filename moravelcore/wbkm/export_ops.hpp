// The export, import and command-script members of the worksheet manager.
#pragma once

#include "wbkm_common.hpp"

namespace mvl::wbkm {

// command scripts (dp_commands.cpp)
py::object process_dp_commands(py::handle content);

// CSV and JSON (export_files.cpp)
// Raises IsADirectoryError naming `path` when it names a folder (one stands
// there, or the path ends with a separator); None and other values pass, for
// the writer to refuse in its own words.
void refuse_folder_target(py::handle path);
py::object export_to_csv(py::handle self, py::handle path);
py::object export_to_json(py::handle self, py::handle path);

// Excel workbook (export_xl.cpp)
py::object export_to_xl(py::handle self, py::handle path, py::handle sampling_method, py::handle sample_size,
                        py::handle for_xl_prep);

// through the Worker Node (import_xl.cpp)
py::object import_from_xl(py::handle self, py::handle path);
py::object export_to_xl_model(py::handle self, py::handle conf, py::handle xl_path, py::handle num_rows);

}  // namespace mvl::wbkm
