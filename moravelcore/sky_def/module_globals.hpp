// The module's own namespace, read by member bodies at call time.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::sky_def {

// Member bodies reach the module's other classes (and the names it imported)
// through its namespace, mvl::this_module(), at the moment of the call, as a
// function's globals would: a class the load is still building is found, and
// a name a test replaces on the module is seen at once. The add_* functions
// are handed the same namespace.
using Globals = mvl::Globals;

}  // namespace mvl::sky_def
