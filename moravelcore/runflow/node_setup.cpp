// Worker Nodes from task parameters: the local container service or a new
// AWS node; binding a pipeline to a node, ending it, releasing the worker.
#include "runflow_common.hpp"

namespace mvl::runflow {

namespace {

// Exactly n items, with the host's unpacking texts.
py::list unpack(py::handle seq, Py_ssize_t n) {
  // Accepts any iterable and returns a new reference, which items takes over; null means a Python
  // error is already set.
  PyObject* l = PySequence_List(seq.ptr());
  if (!l) throw py::error_already_set();
  py::list items = py::reinterpret_steal<py::list>(l);
  const Py_ssize_t got = PyList_GET_SIZE(items.ptr());
  // With n at 5, six items give "expected 5" and four give "need more than 4 values to unpack".
  if (got > n) value_error("too many values to unpack (expected " + std::to_string(n) + ")");
  if (got < n)
    value_error("need more than " + std::to_string(got) + " value" + (got == 1 ? "" : "s") + " to unpack");
  return items;
}

void need_dict(py::handle d) {
  // Only None is refused here, up front, so it fails with this text and not at the first key
  // lookup.
  if (d.is_none()) type_error("'NoneType' object is not iterable");
}
// The cast to dict is unchecked, so d must really be one; a missing key raises KeyError.
py::object item(py::handle d, const char* key) { return py::reinterpret_borrow<py::dict>(d)[key]; }
bool has_key(py::handle d, const char* key) {
  // For a dict this tests the keys. A negative result is an error and must not be read as "not
  // there".
  int r = PySequence_Contains(d.ptr(), py::str(key).ptr());
  if (r < 0) throw py::error_already_set();
  return r == 1;
}
Py_ssize_t length(py::handle o) {
  Py_ssize_t n = PyObject_Length(o.ptr());
  if (n < 0) throw py::error_already_set();
  return n;
}

// Python mangles double-underscore names inside a class, so callers here must spell out the full
// _DataPipelineInternal__ form.
py::object private_static(const char* name) { return this_module()("DataPipelineInternal").attr(name); }

// Walks the list in order and returns the first entry whose cloud and field both match; a name
// that exists only under another cloud is not found and raises AttributeError.
py::object scan(const char* list_owner, const char* list_name, const char* field, py::handle cloud,
                py::handle name, const std::string& label) {
  for (py::handle e : this_module()(list_owner).attr(list_name))
    if (eq(e.attr("cloud"), cloud) && eq(e.attr(field), name)) return py::reinterpret_borrow<py::object>(e);
  attribute_error(label + text(name) + " could not recognised");
}

}  // namespace

py::object create_auth(py::handle cloud, py::handle access_key_id, py::handle secret_access_key) {
  // Exact and case-sensitive: "aws" or an instance of a str subclass is refused.
  if (!is_exact_str(cloud) || cloud.cast<std::string>() != "AWS")
    raise(PyExc_OSError, "Cloud : " + text(cloud) + " is not supported");
  return this_module()("AWSCloudAuth")(py::arg("aws_access_key_id") = access_key_id,
                                       py::arg("aws_secret_access_key") = secret_access_key);
}

py::object get_region(py::handle cloud, py::handle region_name) {
  return scan("CloudRegions", "region_list", "name", cloud, region_name, "Region Name : ");
}

py::object get_instance_type(py::handle cloud, py::handle instance_type_name) {
  return scan("CloudInstances", "instance_type_list", "instance_type", cloud, instance_type_name,
              "Instance Type Name : ");
}

py::object is_local_moravel_svc_active() {
  py::object node = pkg("sky_def").attr("LocalTestSkyNode")();
  // A bounded ping: a local process that accepts and stays silent must not
  // hold the set-up for the client's default of hours.
  py::object client = pkg("sock_client").attr("WebSocketClient")(node, py::arg("client_timeout_sec") = 2);
  py::object op = client.attr("api_get_op_result")(pkg("req_def").attr("PingRequest")());
  // Reduced to a plain Python bool, so callers do not depend on the type of success.
  return py::bool_(truthy(op.attr("success")));
}

// Reads and checks the parameters first, then resolves region and instance type, gathers
// certificates and a key pair, and launches last. Bad input thus fails before anything is started
// in the cloud. Returns an ActiveNodeConfig or raises.
py::object launch_node(py::handle task_params) {
  need_dict(task_params);
  py::object cloud = has_key(task_params, "cloud") ? item(task_params, "cloud") : py::str("AWS");
  py::object region_name = item(task_params, "region_name");
  py::object instance_type = item(task_params, "instance_type");
  // Converts as int() does, so the text "100" becomes 100, while "1.5" raises ValueError.
  PyObject* ds = PyNumber_Long(item(task_params, "disk_size").ptr());
  if (!ds) throw py::error_already_set();
  py::object disk_size = py::reinterpret_steal<py::object>(ds);
  // The key must be present even when the default is wanted: an empty or None value is replaced
  // further down, a missing key raises.
  py::object user_name = item(task_params, "user_name");
  py::object key_id = item(task_params, "access_key_id");
  py::object secret = item(task_params, "secret_access_key");
  // Tests the length, so an empty string gives this message, while None raises TypeError from
  // length.
  host_assert(length(key_id) > 0 && length(secret) > 0, "access_key_id / secret_access_key not provided");
  py::object instance_name = has_key(task_params, "instance_name")
                                 ? item(task_params, "instance_name")
                                 : py::str("Automation Worker Node for Moravel AI");
  host_assert(eq(cloud.attr("upper")(), py::str("AWS")), "Only AWS cloud is supported");
  if (!truthy(user_name))
    user_name = this_module()("base_conf_glbl").attr("get_default_sky_conf")().attr("user_name");

  // Must come before the key pair step and the launch, which both need auth and region. The
  // helpers are reached through the class, not called directly.
  py::object auth = private_static("_DataPipelineInternal__create_auth")(cloud, key_id, secret);
  py::object region = private_static("_DataPipelineInternal__get_region")(cloud, region_name);
  py::object type_def = private_static("_DataPipelineInternal__get_instance_type")(cloud, instance_type);

  // The order of the five parts matters: 0 to 2 go to the node in its launch settings, 3 and 4 are
  // kept on this side by save_certificates.
  py::list tls = unpack(pkg("tls_cache_mgr").attr("SSLSessionManager")().attr("get_final_package")(), 5);
  py::dict settings;
  settings["srv.crt"] = tls[0];
  settings["srv.key"] = tls[1];  // the node reads its key here
  settings["app_ca.crt"] = tls[2];
  settings["member_node_conf_text"] =
      pkg("member_node_conf").attr("member_node_conf_glbl").attr("get_conf_text")();

  py::object kpm = pkg("keypair_store")
                       .attr("KeyPairManager")(this_module()("base_conf_glbl").attr("get_key_pairs_dir")());
  // Item 0 is the pair's name and item 1 its path; the third is only counted. is_temp asks for a
  // temporary pair, the kind terminate_node deletes again.
  py::list kp = unpack(
      kpm.attr("get_latest_key_pair_name_and_path")(region, auth, user_name, py::arg("is_temp") = true), 3);
  py::object config = this_module()("CloudInstanceConfig")(
      py::arg("launch_instance_settings") = settings, py::arg("disk_size") = disk_size,
      py::arg("key_pair_name") = kp[0], py::arg("name") = instance_name);
  // Done before the launch and filed under the configuration's uuid, so the certificates and key
  // path are already stored if the launch fails while an instance is running.
  this_module()("InstanceFilesManager")().attr("save_certificates")(
      py::arg("uuid") = config.attr("uuid"), py::arg("srv_rootCA_pem") = tls[3],
      py::arg("app_user_pem") = tls[4], py::arg("key_pair_full_path") = kp[1]);
  // Gives 1 for a type with GPU cores, 0 without and -1 on error. Only a type with GPU cores makes
  // the launch also wait for the cloud provider's readiness.
  const int gpu = PyObject_RichCompareBool(type_def.attr("gpu_cores").ptr(), py::int_(0).ptr(), Py_GT);
  if (gpu < 0) throw py::error_already_set();
  py::tuple res = this_module()("GatewayManager")().attr("launch_node")(
      py::arg("region") = region, py::arg("auth") = auth, py::arg("instance_type_def") = type_def,
      py::arg("instance_config") = config, py::arg("username") = user_name,
      py::arg("wait_until_ready") = true, py::arg("wait_until_cloud_provider_ready") = py::bool_(gpu == 1));
  // The launch answers with the node and the result, in that order.
  py::list pair = unpack(res, 2);
  py::object node = pair[0], op = pair[1];
  if (truthy(op.attr("success"))) {
    // A success without a node record leaves the caller nothing to end.
    if (node.is_none())
      system_error(
          "Couldn't launch node. Error : the launch reported success without a node record\nNew node uuid: " +
          text(config.attr("uuid")));
    return this_module()("ActiveNodeConfig")(py::arg("node") = node, py::arg("auth") = auth);
  }
  // The uuid names the instance's tag: an instance may be running.
  system_error("Couldn't launch node. Error : " + text(op.attr("msg")) + " " + text(op.attr("details")) +
               "\nNew node uuid: " + text(config.attr("uuid")));
}

// Uses the local service when it is asked for and answers the ping, and otherwise launches a new
// node. The result is a plain dict, which connect_to_existing_node and terminate_node turn back
// with from_dict.
py::object setup_node(py::handle task_params) {
  need_dict(task_params);
  py::object conf;
  bool local = false;
  if (has_key(task_params, "try_local_svc") &&
      eq(py::str(item(task_params, "try_local_svc")).attr("lower")(), py::str("true")))
    local = truthy(this_module()("DataPipelineInternal").attr("is_local_moravel_svc_active")());
  if (local)
    conf = this_module()("ActiveNodeConfig")(py::arg("node") = pkg("sky_def").attr("LocalTestSkyNode")(),
                                             py::arg("auth") = this_module()("LocalCloudAuth")());
  else
    conf = this_module()("DataPipelineInternal").attr("launch_node")(task_params);
  return conf.attr("to_dict")();
}

void terminate_node(py::handle active_node_config_dict) {
  // Works from the dict alone, so a node can be ended without the pipeline that started it.
  py::object conf = this_module()("ActiveNodeConfig").attr("from_dict")(active_node_config_dict);
  py::object node = conf.attr("node"), auth = conf.attr("auth");
  // The local service was not launched by setup_node, so it is left running.
  if (py::isinstance(node, pkg("sky_def").attr("LocalTestSkyNode"))) {
    println("Skipping to terminate local Moravel AI Worker Node service");
    return;
  }
  py::object gm = this_module()("GatewayManager")();
  gm.attr("cloud_manager")
      .attr("refresh_node_list")(py::arg("region") = node.attr("region"), py::arg("auth") = auth);
  // The key pair goes only once the terminate call has returned: a failing
  // terminate must not leave a billed node without its key.
  gm.attr("terminate_node")(py::arg("region") = node.attr("region"), py::arg("auth") = auth,
                            py::arg("instance_id") = node.attr("instance_id"));
  py::object kpm = pkg("keypair_store")
                       .attr("KeyPairManager")(this_module()("base_conf_glbl").attr("get_key_pairs_dir")());
  py::object name = node.attr("key_pair_name");
  // Only a pair marked temporary is deleted; any other may still be in use elsewhere. A node
  // without a key pair name skips the step.
  if (!name.is_none() && truthy(kpm.attr("is_key_pair_temp")(name)))
    kpm.attr("delete_key_pair")(node.attr("region"), auth, name);
}

void terminate_active_node(py::handle self) {
  py::object d = self.attr("active_node_config_dict");
  // The dict is put on the pipeline by connect_to_existing_node; without it there is nothing to
  // end.
  if (d.is_none())
    attribute_error("No active Worker Node configuration defined. Are you using a Worker Node?");
  this_module()("DataPipelineInternal").attr("terminate_node")(d);
}

void connect_to_existing_node(py::handle self, py::handle active_node_config_dict) {
  // Kept in the form it was given, because terminate_active_node passes it on to terminate_node,
  // which decodes it again.
  self.attr("active_node_config_dict") = active_node_config_dict;
  py::object conf = this_module()("ActiveNodeConfig").attr("from_dict")(active_node_config_dict);
  self.attr("wbkm") = this_module()("WorksheetManager")(py::arg("node") = conf.attr("node"));
}

void kill_worker(py::handle self, py::handle kill_async) {
  py::object log = self.attr("logger");
  py::object wbkm = self.attr("wbkm");
  // The manager is tested first, so its attributes are not read when it is None.
  if (!truthy(wbkm) || !truthy(wbkm.attr("gateway_manager")) || !truthy(wbkm.attr("node")) ||
      !truthy(wbkm.attr("sock_client"))) {
    log.attr("warning")("Could not kill worker process! Have missing params for runflow");
    return;
  }
  // Releasing the worker is best effort: a refusal and a caught exception both end as a warning in
  // the log, so the caller's own clean-up can go on.
  try {
    py::object op =
        wbkm.attr("gateway_manager")
            .attr("kill_worker")(py::arg("node") = wbkm.attr("node"),
                                 py::arg("worker_id") = wbkm.attr("sock_client").attr("worker_id"),
                                 py::arg("kill_async") = kill_async);
    if (truthy(op.attr("success")))
      log.attr("info")("Killed worker process..");
    else
      log.attr("warning")("Could not kill worker process! " + text(op.attr("msgs")));
  } catch (py::error_already_set& e) {
    catch_only(e);
    // logging takes exc_info from the exception being handled in Python, which a C++ catch does
    // not set by itself, so h has to stay in scope for the warning.
    Handling h(e);
    log.attr("warning")("Could not kill worker process!", py::arg("exc_info") = true);
  }
}

}  // namespace mvl::runflow
