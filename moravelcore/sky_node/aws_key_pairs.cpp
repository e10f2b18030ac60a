// EC2 key pairs of the Worker Nodes.
#include "sky_node_common.hpp"

namespace mvl::sky_node {

namespace {

// Returns a pair: the private key text with a success result, or None with an error result. EC2
// hands out the private key only in this response, so a caller that drops it cannot fetch it
// again.
py::object create_key_pair(py::handle self, py::handle region, py::handle auth, py::handle key_pair_name,
                           py::handle username) {
  assert_aws_auth(auth);
  try {
    // Made inside the try, so a client error raised here is reported as a result too.
    py::object client = ec2(self, region, auth);
    py::dict t;
    t["Key"] = "moravel_username";
    t["Value"] = username;
    py::list tags;
    tags.append(t);
    py::dict spec;
    // The tag is attached in the creation request itself, so there is no moment when the key pair
    // exists without its username.
    spec["ResourceType"] = "key-pair";
    spec["Tags"] = tags;
    py::list specs;
    specs.append(spec);
    py::object resp = client.attr("create_key_pair")(py::arg("KeyName") = key_pair_name,
                                                     py::arg("TagSpecifications") = specs);
    return py::make_tuple(resp[py::str("KeyMaterial")], base_def("OPResult")(py::arg("success") = true));
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, client_error());
    log_exc(self.attr("logger"), "error",
            py::str("Exception occurred when tyring to create key_pair_name: " + mvl::str(key_pair_name) +
                    " username: " + mvl::str(username)),
            e);
    // Prefers the message EC2 sent and falls back to the exception's own text.
    py::object msg = error_entry(e.value(), "Message");
    if (msg.is_none()) msg = py::str(e.value());
    // Missing permission gets its own error_code so callers can tell it apart; other client errors
    // carry only the message.
    if (mvl::eq(error_entry(e.value(), "Code"), py::str("UnauthorizedOperation")))
      return py::make_tuple(
          py::none(), base_def("OPResult")(py::arg("error") = true, py::arg("msg") = msg,
                                           py::arg("error_code") =
                                               base_def("OPResultErrorCode").attr("UNAUTHORIZED_OPERATION")));
    return py::make_tuple(py::none(), base_def("OPResult")(py::arg("error") = true, py::arg("msg") = msg));
  }
}

// Has no result object: unlike in create_key_pair, an EC2 error goes straight to the caller.
void delete_key_pair(py::handle self, py::handle region, py::handle auth, py::handle key_pair_name) {
  assert_aws_auth(auth);
  ec2(self, region, auth).attr("delete_key_pair")(py::arg("KeyName") = key_pair_name);
}

}  // namespace

void add_aws_key_pairs(ClassBuilder& b) {
  b.method("create_key_pair", {"self", "region", "auth", "key_pair_name", "username"},
           impl<&create_key_pair>);
  b.method("delete_key_pair", {"self", "region", "auth", "key_pair_name"}, impl<&delete_key_pair>);
}

}  // namespace mvl::sky_node
