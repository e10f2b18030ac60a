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
// A tuple as the name a step gives a column (`key` of `kind`), among the
// one-level columns of a Spark frame: refused, since pandas-on-Spark reads
// a tuple label as levels.
void refuse_spark_tuple_name(py::handle df, py::handle name, std::string_view kind, std::string_view key,
                             std::string_view example);

}  // namespace mvl::wrangle
