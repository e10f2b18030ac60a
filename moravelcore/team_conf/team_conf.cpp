/*
 * Defines TeamConf, which parses the organisation's index text as INI and lists the addresses it
 * holds for one configuration type. The constructor parses once and keeps the parser, and
 * get_uri_list then reads the section named after the environment.
 */
#include "tc_common.hpp"

namespace mvl::team_conf {

namespace {

void init(py::handle self, py::handle environment, py::handle team_conf_text) {
  // The host's INI reader with its default options: the index's dialect.
  py::object config = mvl::attr("configparser", "ConfigParser")();
  config.attr("read_string")(team_conf_text.is_none() ? py::str("")
                                                      : py::reinterpret_borrow<py::str>(team_conf_text));
  self.attr("_environment") = environment;
  self.attr("team_conf_text") = team_conf_text;
  self.attr("_config") = config;
}

// Returns None when the environment has no section, but an empty list when the section holds no
// matching key. For CORE, the keys base_conf_1 and base_conf_2 yield their two values, and
// app_conf_1 is passed over.
py::object get_uri_list(py::handle self, py::handle conf_type) {
  py::object section = self.attr("_environment").attr("name_to_lower")();
  if (!section.is_none() && !is_str(section))
    type_error("environment name must be str or None, not " + type_name(section));
  py::object config = self.attr("_config");
  if (!truthy(config.attr("has_section")(section))) return py::none();
  py::list uris;
  for (py::handle key : config.attr("options")(section)) {
    py::object prefix = self.attr("_TeamConf__get_key_prefix")(conf_type);
    // The parser lowercases option names by default, so the lowercase prefixes also match keys
    // written in capitals. get applies its interpolation, so a literal percent sign in an address
    // must be doubled in the index.
    if (truthy(key.attr("startswith")(prefix))) uris.append(config.attr("get")(section, key));
  }
  return uris;
}

py::object get_key_prefix(py::handle conf_type) {
  py::object kinds = this_module()("ConfType");
  const std::pair<const char*, const char*> prefixes[] = {
      {"APP", "app_conf_"}, {"CORE", "base_conf_"}, {"NODE", "node_conf_"}};
  for (auto& [member, prefix] : prefixes)
    if (eq(conf_type, kinds.attr(member))) return py::str(prefix);
  py::object text = mvl::attr("builtins", "format")(conf_type, "");
  raise(PyExc_OSError, "ConfType : " + mvl::str(text) + " not supported for organisation config");
}

}  // namespace

void add_team_conf(py::module_& m) {
  ClassBuilder b("TeamConf", kModule);
  b.method("__init__", {"self", "environment", Param("team_conf_text").str()}, impl<&init>);
  b.method("get_uri_list", {"self", "conf_type"}, impl<&get_uri_list>);
  b.static_method("_TeamConf__get_key_prefix", {"conf_type"}, impl<&get_key_prefix>);
  m.attr("TeamConf") = b.build();
}

}  // namespace mvl::team_conf
