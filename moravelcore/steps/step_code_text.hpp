// Code-text helpers of steps: comments, function names, type and column names.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::steps {

// `code` is a str (None fails as the host does for a missing value).
py::object remove_code_comments(py::handle code);
bool is_valid_method_name(py::handle name);
py::object get_method_name_in_code(py::handle code, bool can_start_with_underscore);
py::object get_developer_friendly_type(py::handle data_type);
py::object rename_col_for_spark(py::handle col_name);

}  // namespace mvl::steps
