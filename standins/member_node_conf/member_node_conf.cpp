#include "member_node_conf.hpp"

#include <mvl/files.hpp>

namespace mvl::member_node_conf {

namespace {

constexpr const char* kFileName = "member_node.conf";

void init(py::handle self, py::handle conf_path) { self.attr("conf_path") = conf_path; }

// The file is read at every call, so an edit shows at the next launch.
py::object get_conf_text(py::handle self) {
  py::object path = self.attr("conf_path");
  if (path.is_none()) {
    py::object dir = mvl::pkg("base_conf").attr("base_conf_glbl").attr("get_config_dir")();
    path = mvl::attr("os.path", "join")(dir, kFileName);
  }
  py::object text = mvl::read_file_if_exists(path, "r", "utf-8");
  return text ? text : py::str("");
}

}  // namespace

py::object make_member_node_conf() {
  ClassBuilder b("MemberNodeConf", mod("member_node_conf"));
  b.method("__init__", {"self", Param("conf_path").none()}, impl<&init>);
  b.method("get_conf_text", {"self"}, impl<&get_conf_text>, str_type());
  return b.build();
}

}  // namespace mvl::member_node_conf
