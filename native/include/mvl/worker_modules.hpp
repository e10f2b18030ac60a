// Modules that a Dask cluster's workers cannot import and this machine can.
// Code only the client has (a UDF file importing a module of the client's,
// a custom code step handing the workers a function of one) fails on the
// workers as they unpickle the task: Dask drops the worker, and a cluster
// without nannies waits for ever. So the modules are named before the work
// is sent.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace mvl {
namespace py = pybind11;

// The top-level modules `obj` refers to as it pickles: those of the
// functions and classes it holds by name, of its objects' types, and the
// modules it holds. The values of pandas, NumPy and Arrow objects are not
// walked. What cannot be pickled ends the walk with what was seen.
std::vector<std::string> pickled_modules(py::handle obj);

// The top-level modules that Python code imports as it runs its own
// statements (not those of its functions, nor those under a try). Code
// that does not parse imports nothing.
std::vector<std::string> imported_modules(py::handle code);

// Raises ModuleNotFoundError naming those of `names` that this machine can
// import and some worker of the dask.distributed `client` cannot. The
// workers are asked once per client for a module they have.
void check_worker_modules(py::handle client, const std::vector<std::string>& names);

// The message that a module `name` this machine has is missing on the
// workers, with what works instead.
std::string worker_module_message(const std::vector<std::string>& names);

// True when this machine can import the module `name` (no import is run).
bool here_has_module(py::handle name);

}  // namespace mvl
