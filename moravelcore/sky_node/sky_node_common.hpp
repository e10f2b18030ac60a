// What the back-end classes share: small helpers over the host objects they
// pass around.
#pragma once

#include <mvl/aws_client.hpp>
#include <mvl/mvl.hpp>
#include <string>

namespace mvl::sky_node {

void add_node_manager(const Globals& g);
void add_sky_node_manager(const Globals& g);
void add_aws_node_manager(const Globals& g);
void add_local_container_node_manager(const Globals& g);

// The AWS back end's operations, one family a file.
void add_aws_client(ClassBuilder& b);
void add_aws_images(ClassBuilder& b);
void add_aws_launch(ClassBuilder& b);
void add_aws_instances(ClassBuilder& b);
void add_aws_key_pairs(ClassBuilder& b);
void add_aws_security_group(ClassBuilder& b);

// ---- helpers ----
inline bool nonempty_text(py::handle o) { return mvl::is_str(o) && PyUnicode_GET_LENGTH(o.ptr()) > 0; }
inline py::object sky_def(const char* name) { return mvl::imp("moravelcore.sky_def").attr(name); }
inline py::object base_def(const char* name) { return mvl::imp("moravelcore.base_def").attr(name); }

// Every AWS operation first insists on AWS credentials (an assertion, as the
// host's assert statement: skipped under -O).
inline void assert_aws_auth(py::handle auth) {
  mvl::host_assert(mvl::is_instance(auth, sky_def("AWSCloudAuth")));
}
inline py::object ec2(py::handle self, py::handle region, py::handle auth) {
  return self.attr("_get_client")(region, auth);
}
// botocore's ClientError, the one error of a request a step handles.
inline py::object client_error() { return mvl::attr("botocore.exceptions", "ClientError"); }
// The "Error" record's entry of a client error's response, or None.
py::object error_entry(py::handle client_error, const char* key);

// The custom network is in use only when both settings are non-empty text.
bool custom_network(py::handle self, py::object* vpc = nullptr, py::object* subnet = nullptr);

// A mapping {"Name": name, "Values": [value]}.
py::dict filter_of(const char* name, py::handle value);

}  // namespace mvl::sky_node
