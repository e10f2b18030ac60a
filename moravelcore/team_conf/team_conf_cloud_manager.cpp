/*
 * Fetches the organisation's configuration texts from S3 with the user's own keys. The account
 * manager supplies the address of the index, and read_resource loads that object or another one by
 * its address. Its result carries a failure flag beside the text, because None alone cannot tell a
 * failed read from nothing to read. The index reader passes the flag on, while the plain text
 * getters drop it.
 */
#include "tc_common.hpp"

namespace mvl::team_conf {

namespace {

void team_conf_cloud_manager_init(py::handle self, py::handle region, py::handle auth) {
  self.attr("base_conf") = this_module()("base_conf_glbl");
  self.attr("logger") = named_logger("TeamConf");
  self.attr("_region") = region;
  self.attr("_auth") = auth;
  self.attr("_account_manager") = this_module()("AccountManager")();
  // Must come last: creating the client reads the region, the keys, the base configuration and the
  // logger set above.
  self.attr("_s3_client") = self.attr("_create_s3_client")();
}

py::object create_s3_client(py::handle self) {
  py::object auth = self.attr("_auth");
  host_assert(is_instance(auth, this_module()("AWSCloudAuth")));
  py::dict keys;
  keys["aws_access_key_id"] = auth.attr("aws_access_key_id");
  keys["aws_secret_access_key"] = auth.attr("aws_secret_access_key");
  // Temporary and single sign-on keys sign only together with their token.
  keys["aws_session_token"] = auth.attr("aws_session_token");
  return mvl::aws::keyed_client(self.attr("base_conf"), self.attr("logger"), "s3",
                                self.attr("_region").attr("name"), keys);
}

// One object's text, and whether the read failed (None without a failure
// means there was nothing to read).
std::pair<py::object, bool> read_resource(py::handle self, py::handle uri) {
  try {
    self.attr("logger").attr("debug")("Getting resource text from uri : " + mvl::str(uri));
    py::object pair = this_module()("ObjectMetaTextUtil").attr("parse_s3_uri")(uri);
    // This check sits inside the try, so a malformed split is logged and reported as a failed read
    // like an error from S3.
    if (!PyTuple_Check(pair.ptr()) || PyTuple_GET_SIZE(pair.ptr()) != 2)
      value_error("an S3 address must split into bucket and key, not " + mvl::repr(pair));
    py::object bucket = py::tuple(pair)[0], key = py::tuple(pair)[1];
    // An address without a bucket or key counts as nothing to read, not as a failure, and no
    // request is sent.
    if (empty_text(bucket) || empty_text(key)) return {py::none(), false};
    py::object answer =
        self.attr("_s3_client").attr("get_object")(py::arg("Bucket") = bucket, py::arg("Key") = key);
    if (!truthy(answer.attr("__contains__")("Body"))) return {py::none(), false};
    py::object data = answer["Body"].attr("read")();
    // Decoding is strict, so bytes that are not UTF-8 raise and end as a failed read instead of
    // yielding altered text.
    return {data.attr("decode")("utf-8", "strict"), false};
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    Handling h(e);
    self.attr("logger").attr("warning")("Could not read from uri : " + mvl::str(uri),
                                        py::arg("exc_info") = true);
    return {py::none(), true};
  }
}

py::object get_resource_text(py::handle self, py::handle resource_uri) {
  // The flag is dropped here, so callers get None both for a failed read and for an absent text.
  return read_resource(self, resource_uri).first;
}

py::object get_config_text(py::handle self, py::handle uri) { return self.attr("_get_resource_text")(uri); }

py::object read_team_config_index(py::handle self) {
  // This lookup runs outside read_resource's try, so an error in finding the address goes to the
  // caller and is not turned into the flag.
  py::object uri = self.attr("_account_manager")
                       .attr("get_user_team_config_resource_uri")(self.attr("_region"), self.attr("_auth"));
  if (empty_text(uri)) return py::make_tuple(py::none(), false);
  // Calls read_resource directly, as _get_resource_text would lose the flag.
  auto [text, failed] = read_resource(self, uri);
  return py::make_tuple(text, py::bool_(failed));
}

py::object get_my_team_config_text(py::handle self) {
  // Goes through the Python attribute, so a subclass that overrides the index read is respected;
  // element 0 is the text.
  return py::tuple(self.attr("_read_team_config_index")())[0];
}

}  // namespace

void add_team_conf_cloud_manager(py::module_& m) {
  ClassBuilder b("TeamConfCloudManager", kModule);
  b.method("__init__", {"self", "region", "auth"}, impl<&team_conf_cloud_manager_init>);
  b.method("get_my_team_config_text", {"self"}, impl<&get_my_team_config_text>);
  b.method("get_config_text", {"self", Param("uri").str()}, impl<&get_config_text>);
  b.method("_get_resource_text", {"self", Param("resource_uri").str()}, impl<&get_resource_text>);
  // The index and whether its read failed: a failed read keeps the cache,
  // while no address means there is no organisation configuration.
  b.method("_read_team_config_index", {"self"}, impl<&read_team_config_index>);
  b.method("_create_s3_client", {"self"}, impl<&create_s3_client>);
  m.attr("TeamConfCloudManager") = b.build();
}

}  // namespace mvl::team_conf
