// What the temporary-credential classes share.
#pragma once

#include <mvl/aws_client.hpp>
#include <mvl/mvl.hpp>

namespace mvl::cred_token {

// Each class of the package is built under this module name.
inline constexpr const char* kModule = "moravelcore.cred_token";

void add_cred_token(py::module_& m);
void add_cred_token_service(py::module_& m);
// Reads CredTokenService off m, so add_cred_token_service must run first.
void add_aws_cred_token_service(py::module_& m);
void add_cred_token_manager(py::module_& m);

}  // namespace mvl::cred_token
