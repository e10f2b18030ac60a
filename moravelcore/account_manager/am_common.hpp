// What the account classes share: call-time lookups of their neighbours, and
// the host's error kinds they tell apart.
#pragma once

#include <mvl/aws_client.hpp>
#include <mvl/mvl.hpp>
#include <string>

namespace mvl::account_manager {

inline constexpr const char* kModule = "moravelcore.account_manager";

// An error class the AWS client models for its service
// (client.exceptions.<name>), for mvl::catch_only.
inline py::object client_error(py::handle client, const char* name) {
  return client.attr("exceptions").attr(name);
}

// The failure result of a guard: its message and trace, no status flag.
inline py::object unknown_result(const char* text) {
  py::object r = mvl::pkg("base_def").attr("OPResult")(py::arg("msg") = text, py::arg("exc_info") = true);
  r.attr("status") = py::str("unknown");
  return r;
}

// The logger an account object holds, and a host value as text.
inline py::object logger(py::handle self) { return self.attr("logger"); }
inline std::string s(py::handle h) { return mvl::str(h); }

constexpr const char* kCheckCredentials = "An error occurred. Please check your credentials and try again";

void add_cloud_user(py::module_& m);
void add_iam_manager(py::module_& m);
void add_aws_iam_manager(py::module_& m);
void add_account_manager(py::module_& m);

}  // namespace mvl::account_manager
