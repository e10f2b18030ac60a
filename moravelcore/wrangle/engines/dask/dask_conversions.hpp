// Dask's column conversions for "Change Type".
#pragma once

#include <mvl/mvl.hpp>
#include <string>

namespace mvl::wrangle {

// The Dask column converted to `kind` ("text", "integer", "number",
// "date-time", "boolean"), one pandas partition at a time, every partition
// in the one type the frame declares.
py::object dask_change_type(py::handle column, const std::string& kind, py::handle name, py::handle type);
// A pandas column's truths as a "Boolean" change reads them on every engine
// (a missing text as the running pandas' own missing text; nullable numbers
// as pandas' nullable truths, a missing one kept missing).
py::object column_truths(py::handle part);
// The partition callable, as WrangleC._ColumnConversion.
void add_dask_conversion_class(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
