// The column edit steps: delete, rename, change type, update values.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// _step_delete_columns, _step_rename_column, _step_change_column_type,
// _step_update_values (the last is placed by add_update_values).
void add_column_edit_steps(mvl::ClassBuilder& cb);
void add_update_values(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
