// The package's exceptions.
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::base_def {
py::object make_mvl_exception();
// `base` is the class from make_mvl_exception, so that one is built first.
py::object make_sso_exception(py::handle base);
}
