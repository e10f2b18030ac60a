// Bodies of the formula methods of WrangleC2, registered by name.
//
// The catalogue table (catalogue.cpp) fixes every method's name, parameters,
// hints and defaults; each category's source file registers the C++ bodies of
// its methods here, keyed by method name ("mvl_upper", "mvl_upper_fast").
// Registration runs during static initialisation, so it must not touch host
// objects: a body is only stored, and first called after the module is built.
#pragma once

#include <mvl/mvl.hpp>

#include <string>
#include <utility>
#include <vector>

namespace mvl::wrangle2 {

using Entry = std::pair<const char*, mvl::Body>;

// Returns true so it can initialise a namespace-scope constant:
//   static const bool registered = register_bodies({{"mvl_upper", upper}, ...});
bool register_bodies(std::vector<Entry> entries);

// The body registered for `method`, or an empty Body.
const mvl::Body* find_body(const std::string& method);

// Rows and bodies meet by method name: raises ImportError naming every
// catalogue row without a body and every body without a row, so neither
// waits unnoticed for its first call.
void check_pairing(const std::vector<std::string>& row_methods);

}  // namespace mvl::wrangle2
