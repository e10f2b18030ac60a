#include <mvl/files.hpp>

#include "tc_common.hpp"

namespace mvl::team_conf {

namespace {

py::object init(Args& a) {
  a[0].attr("environment") = a[1];
  a[0].attr("config_dir") = a[2];
  return py::none();
}

py::object team_config_path(Args& a) {
  return join(a[0].attr("config_dir"), a[0].attr("TEAM_CONF_FILE_NAME"));
}

py::object get_config_path(Args& a) {
  py::object folder = a[0].attr("_get_config_directory_full_path")();
  // Owner-only, as the folders above it; another process of the same user
  // may make it meanwhile.
  if (!lexists(folder)) mvl::make_private_dir(folder);
  return join(folder, a[0].attr("_TeamConfReaderWriter__get_config_file_name")(a[1], a[2]));
}

py::object config_directory_full_path(Args& a) {
  return join(a[0].attr("config_dir"), a[0].attr("_TeamConfReaderWriter__get_config_folder")());
}

py::object config_folder(Args& a) {
  return join(a[0].attr("TEAM_CONF_FILES_DIR"), a[0].attr("environment").attr("name_to_lower")());
}

py::object config_file_name(Args& a) {
  py::object kind = a[0].attr("name_to_lower")();
  return kind + py::str("_") + py::str(a[1]) + py::str(".conf");
}

}  // namespace

void add_team_conf_reader_writer(py::module_& m) {
  ClassBuilder b("TeamConfReaderWriter", kModule);
  b.base(mvl::attr("abc", "ABC"));
  b.attr("TEAM_CONF_FILE_NAME", py::str("team.conf"));
  b.attr("TEAM_CONF_FILES_DIR", py::str("team_conf_files"));
  b.method("__init__", {"self", "environment", Param("config_dir").str()}, init);
  b.prop("_team_config_path", team_config_path);
  b.method("_get_config_path", {"self", "conf_type", Param("order").hint("int")}, get_config_path);
  b.method("_get_config_directory_full_path", {"self"}, config_directory_full_path);
  b.method("_TeamConfReaderWriter__get_config_folder", {"self"}, config_folder);
  b.static_method("_TeamConfReaderWriter__get_config_file_name", {"conf_type", Param("order").hint("int")},
                  config_file_name);
  m.attr("TeamConfReaderWriter") = b.build();
}

}  // namespace mvl::team_conf
