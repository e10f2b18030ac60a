#include "module_globals.hpp"

namespace mvl::sky_def {

namespace {
const Globals* globals = nullptr;
}

const Globals& g() { return *globals; }

void set_globals(py::module_& m) {
  // Lives as long as the process: the module cannot be unloaded.
  globals = new Globals(m);
}

}  // namespace mvl::sky_def
