/*
 * Keeps a local copy of an organisation's configuration, an index and the texts it points to, and
 * fetches it again when the copy fails a check. configure loads the cache through the reader and
 * asks _configs_are_valid; on a no, _configure downloads the index and texts, saves them through
 * the writer and reads them back. Runs are tied together by a time and a hash on the base
 * configuration, stored after a fetch and compared at the next check. The steps call each other
 * through Python attributes, so a subclass can replace them.
 */
#include "tc_common.hpp"

namespace mvl::team_conf {

namespace {

py::object logger(py::handle self) { return self.attr("logger"); }

void team_conf_manager_init(py::handle self, py::handle environment, py::handle base_conf,
                            py::handle sky_conf_manager) {
  self.attr("logger") = named_logger("TeamConf");
  self.attr("_environment") = environment;
  self.attr("_base_conf") = base_conf;
  self.attr("sky_conf_manager") = sky_conf_manager;
  self.attr("_config_dir") = base_conf.attr("get_config_dir")();
  self.attr("configured") = py::bool_(false);
  self.attr("_team_conf_cloud_manager") = py::none();
  self.attr("_reader") = py::none();
  self.attr("_writer") = py::none();
  // Looked up once: if this is None, configure keeps returning early on this object, and a cloud
  // configuration added later needs a new manager.
  self.attr("_sky_config") = sky_conf_manager.attr("get_default_sky_conf")();
}

void configure(py::handle self) {
  py::object sky = self.attr("_sky_config");
  if (sky.is_none()) {
    logger(self).attr("debug")("No Cloud Config exist. So no need to configure Team Config.");
    return;
  }
  // The cloud reader is built only when a fetch needs it (below): a valid
  // cache then needs neither the network nor credentials that can be
  // resolved (an expired single sign-on session would fail its S3 client).
  self.attr("_team_conf_cloud_manager") = py::none();
  self.attr("_reader") = this_module()("TeamConfReader")(self.attr("_environment"), self.attr("_config_dir"));
  self.attr("_writer") = this_module()("TeamConfWriter")(self.attr("_environment"), self.attr("_config_dir"));
  // Loaded before the check, since the hash covers what the reader holds; with a valid cache these
  // are also the texts served afterwards.
  self.attr("_reader").attr("read_all")();
  if (!truthy(self.attr("_configs_are_valid")())) self.attr("_configure")();
  // An exception in any step above skips this, so after a failed first run get_config_text_list
  // still raises.
  self.attr("configured") = py::bool_(true);
}

// Expects configure to have set _reader and _writer, which are None until then.
void do_configure(py::handle self) {
  py::object reader = self.attr("_reader"), writer = self.attr("_writer");
  logger(self).attr("debug")("Started configuring OrganizationConfig ");
  py::object sky = self.attr("_sky_config");
  py::object cloud =
      this_module()("TeamConfCloudManager")(sky.attr("cloud_region_def"), sky.attr("cloud_auth"));
  self.attr("_team_conf_cloud_manager") = cloud;
  // A pair: the index text, and a flag that tells a passing failure from an organisation that has
  // no index. Without the flag a network error would wipe the cache below.
  py::tuple index = cloud.attr("_read_team_config_index")();
  py::object text = index[0];
  if (truthy(index[1])) {
    // A passing S3, network or decoding failure: keep what is cached and
    // leave the stamp, so the next configure tries again.
    logger(self).attr("debug")(
        "Finished configuring OrganizationConfig. The team config could not be read; "
        "the cached one is kept");
    return;
  }
  if (empty_text(text)) {
    reader.attr("clean_up")();
    // clean_up left the reader not ready, so the hash reads the emptied cache again and covers the
    // time alone. The stamp lets later runs skip the fetch until the interval ends.
    self.attr("_set_base_conf_for_last_check")();
    logger(self).attr("debug")("Finished configuring OrganizationConfig. There is no team config");
    return;
  }
  // Parsed before it replaces team.conf: a malformed index raises here and
  // leaves the cache and the stamp as they were.
  this_module()("TeamConf")(self.attr("_environment"), text);
  writer.attr("write_team_config")(text);
  reader.attr("read_team_config")();
  py::object parsed = reader.attr("team_config");
  if (parsed.is_none()) {
    self.attr("_set_base_conf_for_last_check")();
    logger(self).attr("debug")(
        "Finished configuring OrganizationConfig. There is no team config. Probably it is empty");
    return;
  }
  for (py::handle kind : self.attr("_environment").attr("supported_conf_types")()) {
    py::object uris = parsed.attr("get_uri_list")(kind);
    py::list texts;
    if (!uris.is_none()) {  // no section for this environment: nothing of any kind
      for (py::handle uri : uris) {
        py::object t = cloud.attr("get_config_text")(uri);
        // Skipped texts leave no gap in the numbering: if the second of three addresses fails, the
        // first and third are saved as 1 and 2. The reader stops at the first missing number, so a
        // gap would hide the third.
        if (is_str(t) && !empty_text(t))
          texts.append(t);
        else
          logger(self).attr("warning")("Team Config not found in uri: " + mvl::str(uri));
      }
    }
    // Called for an empty list too, which removes the files an earlier index left for this kind.
    writer.attr("write")(kind, texts);
  }
  // Must precede the stamp: the hash is taken from the reader's memory, which still holds the old
  // texts here.
  reader.attr("read_all")();
  self.attr("_set_base_conf_for_last_check")();
  logger(self).attr("debug")("Finished configuring OrganizationConfig");
}

py::object configs_are_valid(py::handle self) {
  py::object bc = self.attr("_base_conf");
  py::object stored = bc.attr("team_config__hash_value");
  if (empty_text(stored)) return py::bool_(false);
  py::object last = bc.attr("team_config__last_check_date");
  if (last.is_none() || !truthy(last)) return py::bool_(false);
  // Hashed with the stored time, not the current one, so an untouched cache gives the stored value
  // again and an edited file does not.
  py::object generated = self.attr("_reader").attr("generate_hash")(last);
  if (!eq(generated, stored)) {
    logger(self).attr("debug")("Offline Config hashes does not match.");
    return py::bool_(false);
  }
  py::object dt = this_module()("datetime");
  py::object passed = dt.attr("now")() - dt.attr("fromtimestamp")(last);
  py::object minutes = passed.attr("total_seconds")() / py::float_(60.0);
  py::object interval = bc.attr("team_config__refresh_interval_in_minutes");
  // With an interval of 60, exactly 60 minutes still counts as valid and 60.1 does not.
  if (minutes > interval) {
    logger(self).attr("debug")("Offline Config is not valid " + mvl::str(interval) +
                               " minutes passed from last online team config.");
    return py::bool_(false);
  }
  logger(self).attr("debug")("Offline Config is valid. Hash matched.");
  return py::bool_(true);
}

// The same ts goes into the date and the hash. Two separate clock readings would store a pair that
// fails the next check.
void set_last_check(py::handle self) {
  py::object ts = this_module()("datetime").attr("now")().attr("timestamp")();
  py::object bc = self.attr("_base_conf");
  bc.attr("team_config__last_check_date") = ts;
  bc.attr("team_config__hash_value") = self.attr("_reader").attr("generate_hash")(ts);
}

py::object has_team_config(py::handle self) {
  py::object reader = self.attr("_reader");
  return py::bool_(!self.attr("_sky_config").is_none() && !reader.is_none() &&
                   !reader.attr("team_config").is_none());
}

py::object get_config_text_list(py::handle self, py::handle conf_type) {
  if (!truthy(self.attr("configured"))) raise(PyExc_OSError, "You must configure TeamConfManager first.");
  return self.attr("_reader").attr("get_config_text_list")(conf_type);
}

}  // namespace

// The underscored functions are registered as well because the others find them by name on self; a
// rename here breaks those calls only at run time.
void add_team_conf_manager(py::module_& m) {
  ClassBuilder b("TeamConfManager", kModule);
  b.method("__init__", {"self", "environment", "base_conf", "sky_conf_manager"},
           impl<&team_conf_manager_init>);
  b.method("configure", {"self"}, impl<&configure>);
  b.prop("has_team_config", impl<&has_team_config>);
  b.method("get_config_text_list", {"self", "conf_type"}, impl<&get_config_text_list>);
  b.method("_configure", {"self"}, impl<&do_configure>);
  b.method("_configs_are_valid", {"self"}, impl<&configs_are_valid>);
  b.method("_set_base_conf_for_last_check", {"self"}, impl<&set_last_check>);
  m.attr("TeamConfManager") = b.build();
}

}  // namespace mvl::team_conf
