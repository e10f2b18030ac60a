// A node's life cycle: the launch, the readiness wait, the termination.
#include "gateway_common.hpp"

namespace mvl::gateway_manager {

namespace {

constexpr double kStatusCheckPauseSec = 3;
// Kept short so that a node whose service is not up yet costs little per attempt; the ping loop
// provides the patience.
constexpr int kPingClientTimeoutSec = 2;
constexpr const char* kNotStarting =
    "Node not starting or running. User probably terminated/stopped before it became available";
constexpr const char* kPrivateDns =
    "Could not connect to the Worker Node.\nYou are using a custom VPC (Virtual Private Cloud) which doesn't "
    "have "
    "external access through a public DNS. Please make sure your computer has connectivity to this "
    "internal-only "
    "VPC, most likely through a VPN setup. If you need to disable custom VPC, please open settings/network "
    "dialog "
    "of the app, or update base.conf file directly.\nPrivate DNS address: ";

py::object node_state(const char* name) { return this_module()("NodeState").attr(name); }

// The first record of the list as it stands now whose instance id is `id`.
py::object find_launched(py::handle self, py::handle id) {
  // The list is read anew at each call, since the wait refreshes it between checks. The match is
  // returned as an owned reference, so it stays valid if the list is replaced later.
  py::object list = self.attr("cloud_manager").attr("node_list");
  for (py::handle n : list)
    if (eq(n.attr("instance_id"), id)) return py::reinterpret_borrow<py::object>(n);
  return py::none();
}

std::string seconds_text(double s) { return mvl::str(py::float_(s)); }

}  // namespace

// Returns a pair of node and result. The node is None when the cloud manager reports failure or
// when a caught error ends the launch, so callers test the result before using the node.
py::object launch_node(py::handle self, py::handle region, py::handle type_def, py::handle config,
                       py::handle auth, py::handle username, py::handle wait_until_ready,
                       py::handle wait_until_cloud_provider_ready) {
  try {
    debug(self, "Launching new node");
    // A local region goes without a template, and a template already chosen is kept. Otherwise the
    // default is written into the caller's own config object. The GPU flag follows the core count:
    // 0 cores asks for a plain image, 4 cores for a GPU one.
    if (!truthy(region.attr("is_local")) && config.attr("instance_template").is_none()) {
      bool gpu = py::object(type_def.attr("gpu_cores")) > py::int_(0);
      config.attr("instance_template") = self.attr("_get_default_instance_template")(
          py::arg("region") = region, py::arg("auth") = auth, py::arg("is_gpu") = gpu);
    }
    py::object cm = self.attr("cloud_manager");
    py::tuple res = cm.attr("launch_node")(
        py::arg("region") = region, py::arg("auth") = auth, py::arg("instance_type_def") = type_def,
        py::arg("instance_config") = config, py::arg("username") = username,
        py::arg("wait_until_cloud_provider_ready") = wait_until_cloud_provider_ready);
    py::object node = res[0], r = res[1];
    // The cloud manager's own result is handed back unchanged, so its message reaches the caller.
    if (!success(r)) return py::make_tuple(py::none(), r);
    if (truthy(wait_until_ready)) {
      // The id is kept because the record is looked up again by it after the wait and the refresh;
      // the caller then gets the current record instead of the one made at launch.
      py::object id = node.attr("instance_id");
      self.attr("wait_until_node_to_be_ready")(
          py::arg("region") = region, py::arg("auth") = auth, py::arg("instance_id") = id,
          py::arg("username") = username,
          py::arg("wait_until_cloud_provider_ready") = wait_until_cloud_provider_ready);
      cm.attr("refresh_node_list")(py::arg("region") = region, py::arg("auth") = auth,
                                   py::arg("username") = username);
      node = cm.attr("find_node_by_instance_id")(id);
    }
    return py::make_tuple(
        node, this_module()("OPResult")(py::arg("success") = true, py::arg("msg") = "Launched new node"));
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    error_exc(self, "Could not launch new node");
    return py::make_tuple(py::none(), this_module()("OPResult")(py::arg("msg") = "Could not launch new node",
                                                                py::arg("exc_info") = true));
  }
}

// Works in two stages: poll the node list until the instance runs, then ping it until it answers.
// True means a ping succeeded. False covers a stopped node, used-up attempts and logged errors;
// once an internal DNS address has been noted, errors are raised instead.
py::object wait_until_node_to_be_ready(py::handle self, py::handle region, py::handle id, py::handle auth,
                                       py::handle username, py::object pause,
                                       py::handle wait_until_cloud_provider_ready) {
  // None selects the configured pause, while an explicit 0 skips it. The pause is also skipped
  // when the launch was told to wait for the cloud provider.
  if (pause.is_none()) pause = base_def("LAUNCHING_NODE_INITIAL_SLEEP_SEC");
  if (!truthy(wait_until_cloud_provider_ready) && pause > py::int_(0)) {
    debug(self, "Waiting " + mvl::str(pause) + " secs for new Worker Node to be running");
    this_module()("sleep")(pause);
  }
  // The clock starts after the initial pause, so that pause does not count towards the limits
  // below.
  py::object start = now();
  py::object node = py::none();
  py::object private_dns = py::none();
  py::object cm = self.attr("cloud_manager");
  try {
    // Two limits apply, a number of checks and a time. With a maximum of 10 checks the pauses add
    // up to 30 seconds, and the loop ends then unless the time-out comes first.
    const long long max_checks = as_index(base_def("LAUNCHING_NODE_STATUS_CHECK_MAX_COUNT"));
    for (long long checks = 0; checks < max_checks;) {
      ++checks;
      cm.attr("refresh_node_list")(py::arg("region") = region, py::arg("auth") = auth,
                                   py::arg("username") = username);
      py::object found = find_launched(self, id);
      // An instance not listed yet is no failure; the loop keeps waiting for it. Only a listed
      // instance in a state other than running, starting or pending ends the wait early.
      if (!found.is_none()) {
        py::object state = found.attr("state");
        if (eq(state, node_state("RUNNING"))) {
          node = found;
          debug(self, "New Worker Node is Running");
          break;
        }
        // A new instance is often still pending at the first checks.
        if (!eq(state, node_state("STARTING")) && !eq(state, node_state("PENDING"))) {
          debug(self, kNotStarting);
          return py::bool_(false);
        }
      }
      double waited = elapsed_since(start);
      if (waited >= as_double(base_def("START_LOGGING_NODE_CONNECTION_ISSUES_AFTER_SECS")))
        debug(self, "Waiting for " + seconds_text(waited) + " seconds for the Worker Node to start.. ");
      // Raised inside the try block while no private address is noted yet, so the handler below
      // logs it and the caller sees false, not a time-out error.
      if (waited >= as_double(base_def("TIMEOUT_NODE_CONNECTION_SECS")))
        raise(PyExc_TimeoutError, "Waited for too long for the Worker Node to start. Timing out");
      this_module()("sleep")(kStatusCheckPauseSec);
    }

    // The node is still None when the checks ran out, which skips the pings and leads to the false
    // at the end.
    if (!node.is_none() && eq(node.attr("state"), node_state("RUNNING"))) {
      py::object dns = node.attr("dns_address");
      // Noted before the first ping, so that any later failure to connect can be raised with the
      // VPN advice.
      if (is_str(dns) && contains(dns, "internal")) private_dns = dns;
      const long long max_pings = as_index(base_def("LAUNCHING_NODE_PING_CHECK_MAX_COUNT"));
      for (long long pings = 0; pings < max_pings;) {
        ++pings;
        debug(self, "Pinging new node. Ping request #" + std::to_string(pings));
        py::object r;
        // A client that cannot be made or a ping that raises becomes a failed result, so one
        // refused connection uses up one attempt instead of ending the wait.
        try {
          py::object client =
              this_module()("WebSocketClient")(node, py::arg("client_timeout_sec") = kPingClientTimeoutSec);
          py::tuple res = self.attr("ping")(py::arg("sock_client") = client);
          // Stored before the outcome is checked, so a failed ping that returns normally
          // overwrites the previous value too.
          self.attr("last_ping_sec") = res[0];
          r = res[1];
        } catch (py::error_already_set& e) {
          catch_only(e);
          r = op_error(e.value().attr("__str__")());
        }
        if (success(r)) {
          debug(self, "Pinged new node. Ping time: " + mvl::str(self.attr("last_ping_sec")));
          node.attr("ready") = true;
          break;
        }
        this_module()("sleep")(base_def("LAUNCHING_NODE_PING_SLEEP_SEC"));
        // Checked after the sleep, on the record found by the first loop; this loop does not
        // refresh the list itself.
        if (!eq(node.attr("state"), node_state("RUNNING"))) {
          debug(self, "Node not running. user probably terminated/stopped before it became available");
          return py::bool_(false);
        }
      }
    }

    if (!node.is_none() && truthy(node.attr("ready"))) {
      cm.attr("refresh_node_list")(region, auth, py::arg("username") = username);
      return py::bool_(true);
    }
    // This passes through the handler below, which rethrows it because the private address is set.
    if (!private_dns.is_none()) raise(PyExc_ConnectionError, kPrivateDns + mvl::str(private_dns) + "\n");
    return py::bool_(false);
  } catch (py::error_already_set& e) {
    catch_only(e);
    if (!private_dns.is_none()) throw;
    Handling h(e);
    error_exc(self, "Could not reach node.");
    return py::bool_(false);
  }
}

void terminate_node(py::handle self, py::handle region, py::handle auth, py::handle id) {
  debug(self, "Terminating Worker Node started instance_id = " + mvl::str(id));
  py::object cm = self.attr("cloud_manager");
  py::object node = cm.attr("find_node_by_instance_id")(id);
  if (node.is_none()) {
    self.attr("logger").attr("warning")("Could not find Worker Node with instance " + mvl::str(id) +
                                        " to terminate");
    // A billable instance must not outlive a terminate that reports nothing.
    if (id.is_none()) return;
  }
  // The instance is ended before its local directory is deleted, so if this call raises, the files
  // stay. An id with no record still gets here, but has no uuid to find a directory by.
  cm.attr("terminate_node")(py::arg("region") = region, py::arg("auth") = auth, py::arg("instance_id") = id);
  if (!node.is_none()) this_module()("InstanceFilesManager")().attr("delete_instance_dir")(node.attr("uuid"));
}

}  // namespace mvl::gateway_manager
