// The docstrings of the organisation's team configuration (team_conf_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::team_conf {
void add_team_conf_docs(py::module_& m);
}
