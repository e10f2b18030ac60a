// How the variadic statistics functions read their values.
#pragma once

#include <mvl/mvl.hpp>

#include <vector>

namespace mvl::wrangle2 {

namespace py = pybind11;

// float(v) of the host, raising its error.
double plain_float(py::handle v);
// The A-rule as a number: False 0, True 1, else float(v), or 0 when that fails.
double a_float(py::handle v);

// Lists of values in argument order, for the host's statistics functions.
// plain: float() of each, the first failure raises.
py::list plain_list(const py::tuple& args, size_t from, size_t to);
inline py::list plain_list(const py::tuple& args) { return plain_list(args, 0, py::len(args)); }
// A-rule: the integers 0 and 1 for False and True, float() of others, 0
// where float() fails.
py::list a_list(const py::tuple& args);
// skipping: float() of each, values float() refuses are left out.
py::list skipping_list(const py::tuple& args);

// The error of indexing an empty argument tuple at its last place.
[[noreturn]] void no_arguments();

}  // namespace mvl::wrangle2
