// The export, import and command-script members of the worksheet manager and
// the temporary-file helpers the exports share.
#pragma once

#include "wbkm_common.hpp"

namespace mvl::wbkm {

// command scripts (dp_commands.cpp)
py::object process_dp_commands(py::handle content);

// CSV and JSON (export_files.cpp)
py::object export_to_csv(py::handle self, py::handle path);
py::object export_to_json(py::handle self, py::handle path);

// Excel workbook (export_xl.cpp)
py::object export_to_xl(py::handle self, py::handle path, py::handle sampling_method, py::handle sample_size,
                        py::handle for_xl_prep);

// through the Worker Node (import_xl.cpp)
py::object import_from_xl(py::handle self, py::handle path);
py::object export_to_xl_model(py::handle self, py::handle conf, py::handle xl_path, py::handle num_rows);

// A new file beside `target`, created exclusively (never an existing file or
// a planted link), named "<target>.<random>.tmp"; raises like the host when
// the folder is missing or the target is not a path.
py::str create_temp_beside(py::handle target);
// Moves a written temporary file onto the target in one step.
void replace_onto(py::handle tmp, py::handle target);
// Removes a temporary file after a failure; its own failure is ignored.
void discard_temp(py::handle tmp);

}  // namespace mvl::wbkm
