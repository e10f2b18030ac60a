/*
 * Works out where the cached index and texts lie on disk, so that the reader and the writer built
 * on it agree on every path. The index sits directly in config_dir and the texts in a folder for
 * each environment. For config_dir cfg, environment prod, kind app and order 2 the text's path is
 * cfg/team_conf_files/prod/app_2.conf.
 */
#include <mvl/files.hpp>

#include "tc_common.hpp"

namespace mvl::team_conf {

namespace {

void team_conf_reader_writer_init(py::handle self, py::handle environment, py::handle config_dir) {
  self.attr("environment") = environment;
  self.attr("config_dir") = config_dir;
}

py::object team_config_path(py::handle self) {
  return join(self.attr("config_dir"), self.attr("TEAM_CONF_FILE_NAME"));
}

// Creates the environment's folder as a side effect, also when a reader asks.
// _get_config_directory_full_path gives the folder without making it, which suits clean-up.
py::object get_config_path(py::handle self, py::handle conf_type, py::handle order) {
  py::object folder = self.attr("_get_config_directory_full_path")();
  // Owner-only, as the folders above it; another process of the same user
  // may make it meanwhile.
  if (!lexists(folder)) mvl::make_private_dir(folder);
  return join(folder, self.attr("_TeamConfReaderWriter__get_config_file_name")(conf_type, order));
}

py::object config_directory_full_path(py::handle self) {
  return join(self.attr("config_dir"), self.attr("_TeamConfReaderWriter__get_config_folder")());
}

py::object config_folder(py::handle self) {
  return join(self.attr("TEAM_CONF_FILES_DIR"), self.attr("environment").attr("name_to_lower")());
}

py::object config_file_name(py::handle conf_type, py::handle order) {
  py::object kind = conf_type.attr("name_to_lower")();
  return kind + py::str("_") + py::str(order) + py::str(".conf");
}

}  // namespace

void add_team_conf_reader_writer(py::module_& m) {
  ClassBuilder b("TeamConfReaderWriter", kModule);
  b.base(mvl::attr("abc", "ABC"));
  b.attr("TEAM_CONF_FILE_NAME", py::str("team.conf"));
  b.attr("TEAM_CONF_FILES_DIR", py::str("team_conf_files"));
  b.method("__init__", {"self", "environment", Param("config_dir").str()},
           impl<&team_conf_reader_writer_init>);
  b.prop("_team_config_path", impl<&team_config_path>);
  b.method("_get_config_path", {"self", "conf_type", Param("order").hint("int")}, impl<&get_config_path>);
  b.method("_get_config_directory_full_path", {"self"}, impl<&config_directory_full_path>);
  // The name is spelled as Python would mangle __get_config_folder inside the class. Nothing
  // mangles it here, so callers, subclasses included, use this full form.
  b.method("_TeamConfReaderWriter__get_config_folder", {"self"}, impl<&config_folder>);
  b.static_method("_TeamConfReaderWriter__get_config_file_name", {"conf_type", Param("order").hint("int")},
                  impl<&config_file_name>);
  m.attr("TeamConfReaderWriter") = b.build();
}

}  // namespace mvl::team_conf
