// What the temporary-credential classes share.
#pragma once

#include <mvl/aws_client.hpp>
#include <mvl/mvl.hpp>

namespace mvl::cred_token {

inline constexpr const char* kModule = "moravelcore.cred_token";

// A name of this module's namespace (its classes and what it imported),
// looked up at call time so a test's replacement is seen.
inline py::object own(const char* name) { return mvl::loaded(kModule).attr(name); }

void add_cred_token(py::module_& m);
void add_cred_token_service(py::module_& m);
void add_aws_cred_token_service(py::module_& m);
void add_cred_token_manager(py::module_& m);

}  // namespace mvl::cred_token
