// MVLConn: kinds of data connection, with their display names and icons.
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::base_def {
py::object make_mvl_conn();
// The holder classes of the display tables; `conn` is the MVLConn class.
py::object make_mvl_conn_names(py::handle conn);
py::object make_mvl_conn_icons(py::handle conn);
}
