// The user's EC2 Worker Nodes: listing, start or reboot, stop, terminate.
#include "sky_node_common.hpp"

namespace mvl::sky_node {

namespace {

// Plain subscription, so a missing key raises. Fields that EC2 may omit are tested with has or
// read with get first.
py::object item(py::handle mapping, const char* key) {
  return py::reinterpret_borrow<py::object>(mapping)[py::str(key)];
}
bool has(py::handle mapping, const char* key) { return py::bool_(mapping.attr("__contains__")(key)); }

py::object list_instances(py::handle self, py::handle region, py::handle auth, py::handle username) {
  assert_aws_auth(auth);
  py::object client = ec2(self, region, auth);
  py::list filters;
  // EC2 does the selection by owner: only instances whose moravel_username tag equals the given
  // name come back.
  filters.append(filter_of("tag:moravel_username", username));
  py::object resp = client.attr("describe_instances")(py::arg("Filters") = filters);
  py::object states = sky_def("NodeState");
  py::object node_type = sky_def("AWSSkyNode");
  py::object profile_name = mvl::pkg("util").attr("ObjectMetaTextUtil").attr("get_profile_name_from_arn");
  py::list result;
  // EC2 groups instances under the reservation that launched them; the two loops flatten the
  // groups into one list.
  for (py::handle reservation : item(resp, "Reservations")) {
    for (py::handle inst : item(reservation, "Instances")) {
      py::object type_name = item(inst, "InstanceType");
      // Stays None when the type is not in instance_type_list; the node is still listed.
      py::object type_def = py::none();
      for (py::handle t : sky_def("CloudInstances").attr("instance_type_list")) {
        if (mvl::eq(t.attr("instance_type"), type_name)) {
          type_def = py::reinterpret_borrow<py::object>(t);
          break;
        }
      }
      // EC2 reports states in lower case, so "running" becomes "Running" and "shutting-down"
      // becomes "Shutting-down" before NodeState.from_value sees them.
      py::object state = item(item(inst, "State"), "Name").attr("capitalize")();
      // The dash stands in for a missing tag, so an instance without tags still has text in both
      // fields.
      py::object uuid = py::str("-"), name = py::str("-");
      if (has(inst, "Tags")) {
        for (py::handle t : item(inst, "Tags")) {
          if (mvl::eq(item(t, "Key"), py::str("moravel_uuid"))) uuid = item(t, "Value");
          if (mvl::eq(item(t, "Key"), py::str("Name"))) name = item(t, "Value");
        }
      }
      // EC2 leaves the DNS names out while an instance has no address (stopped, pending): none is empty.
      py::object pub = inst.attr("get")("PublicDnsName");
      // The type test comes first because len would raise on None. A public name of four
      // characters or fewer counts as missing, and the private name is used, or an empty text when
      // that is absent too.
      py::object dns = (mvl::is_str(pub) && py::len(pub) > 4) ? pub : inst.attr("get")("PrivateDnsName", "");
      py::object profile = py::none();
      if (has(inst, "IamInstanceProfile"))
        profile = profile_name(item(item(inst, "IamInstanceProfile"), "Arn"));
      // An instance launched without a key pair has no KeyName at all.
      py::object key_name = has(inst, "KeyName") ? item(inst, "KeyName") : py::none();
      result.append(
          node_type(py::arg("region") = region, py::arg("instance_id") = item(inst, "InstanceId"),
                    py::arg("uuid") = uuid, py::arg("name") = name, py::arg("instance_type_def") = type_def,
                    py::arg("dns_address") = dns, py::arg("state") = states.attr("from_value")(state),
                    py::arg("instance_profile_name") = profile, py::arg("key_pair_name") = key_name));
    }
  }
  return result;
}

// The EC2 calls and the waiter take a list of ids even for a single instance.
py::list ids_of(py::handle instance_id) {
  py::list ids;
  ids.append(instance_id);
  return ids;
}

// The flags are read where the steps need them, after the client is made.
void start_node(py::handle self, py::handle region, py::handle auth, py::handle instance_id,
                py::handle wait_until_ready, py::handle reboot) {
  assert_aws_auth(auth);
  py::object client = ec2(self, region, auth);
  // Both calls take the same arguments, so only the method name differs. Rebooting is for a
  // running instance, starting for a stopped one.
  const char* op = truthy(reboot) ? "reboot_instances" : "start_instances";
  py::object resp = client.attr(op)(py::arg("InstanceIds") = ids_of(instance_id), py::arg("DryRun") = false);
  log_to(self.attr("logger"), "debug", resp);
  // Without the flag the method returns once EC2 has accepted the request, usually before the node
  // can be used.
  if (!truthy(wait_until_ready)) return;
  log_to(self.attr("logger"), "debug", py::str("Waiting until AWS states Worker Node is ready"));
  // Callers rely on start returning; the next listing tells the state.
  try {
    // This waiter blocks the calling thread until the instance's status checks pass, which comes
    // later than the "running" state.
    client.attr("get_waiter")("instance_status_ok")
        .attr("wait")(py::arg("InstanceIds") = ids_of(instance_id));
    log_to(self.attr("logger"), "debug", py::str("AWS stated Worker Node is ready"));
  } catch (py::error_already_set& e) {
    // Only the wait is inside the try. A wait that fails or times out is logged, since the start
    // was already accepted, while an error from the start request itself reaches the caller.
    mvl::catch_only(e);
    log_exc(self.attr("logger"), "error", py::str("AWS wait failed."), e);
  }
}

// Returns on EC2's reply and does not wait for the stopped state. With Hibernate false, the
// contents of memory are not kept.
void stop_node(py::handle self, py::handle region, py::handle auth, py::handle instance_id) {
  assert_aws_auth(auth);
  py::object client = ec2(self, region, auth);
  // A normal stop: a forced one skips the node's file-system flush.
  py::object resp = client.attr("stop_instances")(py::arg("InstanceIds") = ids_of(instance_id),
                                                  py::arg("Hibernate") = false, py::arg("DryRun") = false,
                                                  py::arg("Force") = false);
  log_to(self.attr("logger"), "debug", resp);
}

// Unlike a stop this is final: a terminated instance cannot be started again. It too returns
// without waiting for the end state.
void terminate_node(py::handle self, py::handle region, py::handle auth, py::handle instance_id) {
  assert_aws_auth(auth);
  py::object client = ec2(self, region, auth);
  py::object resp = client.attr("terminate_instances")(py::arg("InstanceIds") = ids_of(instance_id),
                                                       py::arg("DryRun") = false);
  log_to(self.attr("logger"), "debug", resp);
}

}  // namespace

void add_aws_instances(ClassBuilder& b) {
  b.method("list_instances", {"self", "region", Param("auth").none(), Param("username").none()},
           impl<&list_instances>);
  // Python callers use the keyword wait_until_cloud_provider_ready, while the C++ parameter is
  // called wait_until_ready. Keep the order of this list equal to that of start_node's parameters.
  b.method(
      "start_node",
      {"self", "region", "auth", Param("instance_id").str(),
       Param("wait_until_cloud_provider_ready").def(py::bool_(false)), Param("reboot").def(py::bool_(false))},
      impl<&start_node>);
  b.method("stop_node", {"self", "region", "auth", Param("instance_id").str()}, impl<&stop_node>);
  b.method("terminate_node", {"self", "region", "auth", Param("instance_id").str()}, impl<&terminate_node>);
}

}  // namespace mvl::sky_node
