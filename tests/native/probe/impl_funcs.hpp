// Probes of mvl::impl: each parameter type the template reads.
#pragma once
#include <mvl/mvl.hpp>

void add_impl_funcs(pybind11::module_& m);
