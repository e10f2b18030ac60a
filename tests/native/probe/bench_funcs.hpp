// Functions for bench/func_call.py: the same signature as a toolkit Func and
// as a pybind11 cpp_function.
#pragma once
#include <mvl/mvl.hpp>

void add_bench_funcs(pybind11::module_& m);
