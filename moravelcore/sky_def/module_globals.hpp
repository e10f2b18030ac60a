// The module's own namespace, read by member bodies at call time.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::sky_def {

// Member bodies reach the module's other classes (and the names it imported)
// through its namespace at the moment of the call, as a function's globals
// would: a class the load is still building is found, and a name a test
// replaces on the module is seen at once. Set once by the module's init.
using Globals = mvl::Globals;
const Globals& g();
void set_globals(py::module_& m);

// Annotation helpers: the typing names the module imported at load.
inline py::object optional_of(const Globals& g, py::handle t) { return g("Optional")[t]; }
inline py::object list_of(const Globals& g, py::handle t) { return g("List")[t]; }
inline py::object opt_str_hint(const Globals& g) { return optional_of(g, str_type()); }

}  // namespace mvl::sky_def
