// The column edit steps: delete, rename, change type, update values.
#pragma once

#include <mvl/mvl.hpp>
#include <string>

namespace mvl::wrangle {

// _step_delete_columns, _step_rename_column, _step_change_column_type,
// _step_update_values (the last is placed by add_update_values).
void add_column_edit_steps(mvl::ClassBuilder& cb);
void add_update_values(mvl::ClassBuilder& cb);
// The first few cells of a pandas column that an "integer" or "number"
// change cannot take, as "'a', 'b' and 'c' (3 cells in all) are no
// numbers", or "" when none is found that way.
std::string cells_refused(py::handle column, const std::string& kind);

}  // namespace mvl::wrangle
