// Probes of the shared runtime: keyword forms, error catching, collection.
#pragma once
#include <mvl/mvl.hpp>

void add_runtime_funcs(pybind11::module_& m);
