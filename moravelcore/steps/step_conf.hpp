// A step's connection and model configurations, held or read from a file.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::steps {

py::object get_conn_conf(py::handle step);
py::object get_model_conf(py::handle step);

}  // namespace mvl::steps
