// Probes of the toolkit's "did you mean" help and its own labels.
#pragma once
#include <mvl/mvl.hpp>

void add_suggest_funcs(pybind11::module_& m);
