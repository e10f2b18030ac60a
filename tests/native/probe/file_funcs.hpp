// Probes of the toolkit's file helpers, the transfer folder rule and node-address checks.
#pragma once
#include <mvl/mvl.hpp>

void add_file_funcs(pybind11::module_& m);
