// The EC2 launch of one Worker Node, with its boot script and tags.
#include "sky_node_common.hpp"

namespace mvl::sky_node {

namespace {

// The node image reads this script and the launch settings as they are.
std::string boot_script(py::handle self, py::handle settings) {
  // The settings travel as base64 of their JSON text, which holds no blanks or quotes, so the
  // shell takes them as one unquoted argument. For example {"a": 1} becomes eyJhIjogMX0=.
  std::string doc = mvl::attr("json", "dumps")(settings).cast<std::string>();
  std::string b64 =
      mvl::attr("base64", "b64encode")(py::bytes(doc)).attr("decode")("ascii").cast<std::string>();
  py::object seconds = self.attr("base_conf").attr("development_settings__profiler_node_second");
  std::string profiler;
  // The comparison runs under the host's rules and has three outcomes: 1, 0, or -1 with the host's
  // error set. A setting of None cannot be compared with 0, so it ends in the throw below instead
  // of counting as "no profiler".
  int later = PyObject_RichCompareBool(seconds.ptr(), py::int_(0).ptr(), Py_GT);
  if (later < 0) throw py::error_already_set();
  if (later) {
    std::string n = mvl::str(seconds);
    log_to(self.attr("logger"), "warning",
           py::str("Profiler requested! Node will run profiler for " + n + " seconds and quit"));
    // This line comes before the prepare script in the boot script, so the request file is in
    // place when that script starts. A setting of 30 writes the text 30 into it.
    profiler = "echo '" + n + "' > /home/ubuntu/.moravel/profile.requested";
  }
  // User data is run as a script only when it begins with the #! line, so nothing may be put ahead
  // of it. Without a profiler request its place is just an empty line.
  return "#!/bin/bash\n\n" + profiler + "\nsh /home/ubuntu/.moravel/prepare_sky_node.sh " + b64 + "\n\n";
}

py::dict tag(const char* key, py::handle value) {
  py::dict t;
  t["Key"] = key;
  t["Value"] = value;
  return t;
}

// The wait flag's truth is tested only after the launch request.
py::object launch(py::handle self, py::handle region, py::handle auth, py::handle type_def, py::handle config,
                  py::handle group_id, py::handle username, py::handle dry_run, py::handle wait_until_ready) {
  assert_aws_auth(auth);
  py::object op_result = base_def("OPResult");
  try {
    py::object client = ec2(self, region, auth);
    // Built before any launch request goes out, so settings that cannot be turned into JSON fail
    // while no instance exists yet.
    std::string script = boot_script(self, config.attr("launch_instance_settings"));

    py::dict ebs;
    ebs["VolumeSize"] = config.attr("disk_size");
    ebs["VolumeType"] = "gp3";
    py::dict device;
    // EC2 matches the mapping to the image by device name: the size applies to the root volume
    // only if the image's root device has this same name.
    device["DeviceName"] = "/dev/sda1";
    device["Ebs"] = ebs;
    py::list devices;
    devices.append(device);
    py::list tags;
    tags.append(tag("moravel_uuid", config.attr("uuid")));
    tags.append(tag("Name", config.attr("name")));
    tags.append(tag("moravel_username", username));
    py::dict spec;
    // The tags go out with the launch request itself, so the instance carries them from its start.
    // They apply to the instance, not to its volume.
    spec["ResourceType"] = "instance";
    spec["Tags"] = tags;
    py::list specs;
    specs.append(spec);
    py::list groups;
    groups.append(group_id);

    // Empty means not set: EC2 may refuse the empty values and botocore a
    // None key name.
    py::dict kw;
    kw["BlockDeviceMappings"] = devices;
    // With a true flag EC2 launches nothing and answers with an error even when the launch would
    // be allowed, so a dry run ends in the catch block below.
    kw["DryRun"] = dry_run;
    kw["ImageId"] = config.attr("instance_template").attr("instance_template_id");
    kw["InstanceType"] = type_def.attr("instance_type");
    py::object key_name = config.attr("key_pair_name");
    if (nonempty_text(key_name)) kw["KeyName"] = key_name;
    // Equal minimum and maximum mean one instance or an error, which is why the first entry of
    // Instances can be read without a length check.
    kw["MaxCount"] = 1;
    kw["MinCount"] = 1;
    // Passed as plain text, because botocore does the base64 encoding of UserData for this call.
    kw["UserData"] = script;
    kw["SecurityGroupIds"] = groups;
    py::object profile = config.attr("get_safe_instance_profile_name")();
    if (nonempty_text(profile)) {
      py::dict p;
      p["Name"] = profile;
      kw["IamInstanceProfile"] = p;
    }
    // The subnet goes with the custom network, so group and subnet share a VPC.
    py::object subnet;
    if (custom_network(self, nullptr, &subnet)) kw["SubnetId"] = subnet;
    kw["TagSpecifications"] = specs;

    py::object resp = client.attr("run_instances")(**kw);
    log_to(self.attr("logger"), "debug", py::str("Launch Worker Node response:\n " + mvl::str(resp)));
    py::object inst = resp[py::str("Instances")][py::int_(0)];
    py::object instance_id = inst[py::str("InstanceId")];
    py::object pub = inst.attr("get")("PublicDnsName");
    py::object dns;
    // The type is tested first because a missing name is None, which has no length. EC2 gives an
    // empty name to an instance without a public address, so a length of 0 leads to the private
    // name.
    if (mvl::is_str(pub) && py::len(pub) > 4) {
      dns = pub;
    } else {
      py::object priv = inst.attr("get")("PrivateDnsName");
      if (!mvl::is_str(priv) || py::len(priv) <= 5)
        mvl::raise(
            PyExc_ConnectionError,
            "Could not receive a public or private dns address from AWS.\n\nIf you are using a custom VPC "
            "please make sure you have connectivity (e.g. using AWS VPC)");
      log_to(self.attr("logger"), "info",
             py::str("Using private dns address: " + mvl::str(priv) +
                     "\n** Please make sure your computer has private network connectivity, such as AWS VPN "
                     "setup **"));
      dns = priv;
    }
    // The record starts as STARTING whether or not the wait below is asked for. Its uuid and name
    // are the values that went into the tags.
    py::object node = sky_def("AWSSkyNode")(
        py::arg("region") = region, py::arg("instance_id") = instance_id,
        py::arg("instance_type_def") = type_def, py::arg("uuid") = config.attr("uuid"),
        py::arg("name") = config.attr("name"), py::arg("dns_address") = dns,
        py::arg("state") = sky_def("NodeState").attr("STARTING"), py::arg("key_pair_name") = key_name);
    if (truthy(wait_until_ready)) {
      log_to(self.attr("logger"), "debug", py::str("Waiting until AWS states Worker Node is ready"));
      py::list ids;
      ids.append(instance_id);
      // The waiter polls EC2 and blocks the calling thread until the instance passes its status
      // checks.
      client.attr("get_waiter")("instance_status_ok").attr("wait")(py::arg("InstanceIds") = ids);
      log_to(self.attr("logger"), "debug", py::str("AWS stated Worker Node is ready"));
    }
    return py::make_tuple(node, op_result(py::arg("success") = true));
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, client_error());
    py::object codes = base_def("OPResultErrorCode");
    py::object code = error_entry(e.value(), "Code");
    // This is the good outcome of a dry run, yet it is reported with error set: a caller has to
    // look at the error code to tell it from a refused launch.
    if (mvl::eq(code, py::str("DryRunOperation")))
      return py::make_tuple(py::none(), op_result(py::arg("error") = true,
                                                  py::arg("error_code") = codes.attr("DRY_RUN_OPERATION")));
    if (mvl::eq(code, py::str("OptInRequired"))) {
      log_exc(self.attr("logger"), "error", py::str("Exception occurred when launching node"), e);
      return py::make_tuple(py::none(), op_result(py::arg("error") = true,
                                                  py::arg("error_code") = codes.attr("OPT_IN_REQUIRED")));
    }
    log_exc(self.attr("logger"), "error", py::str("Exception occurred when tyring to launch node"), e);
    py::object msg = error_entry(e.value(), "Message");
    // An error response without a message falls back to the exception's own text, so the result
    // still says what happened.
    if (msg.is_none()) msg = py::str(e.value());
    return py::make_tuple(py::none(), op_result(py::arg("error") = true, py::arg("msg") = msg));
  }
}

}  // namespace

void add_aws_launch(ClassBuilder& b) {
  b.method("_launch_node",
           {"self", "region", "auth", "instance_type_def", "instance_config", "security_group_id", "username",
            Param("dry_run").def(py::bool_(false)),
            Param("wait_until_cloud_provider_ready").def(py::bool_(false))},
           impl<&launch>);
}

}  // namespace mvl::sky_node
