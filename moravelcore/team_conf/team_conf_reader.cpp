#include <mvl/files.hpp>

#include "tc_common.hpp"

namespace mvl::team_conf {

namespace {

py::object init(Args& a) {
  py::handle self = a[0];
  own("TeamConfReaderWriter").attr("__init__")(self, a[1], a[2]);
  self.attr("team_config") = py::none();
  self.attr("_ready") = py::bool_(false);
  self.attr("_config_dict") = py::dict();
  return py::none();
}

py::object read_file(Args& a) {
  // Text mode: CR LF and a lone CR both read as LF. Nothing at the path (a
  // dangling link included) gives None; a folder there is an error.
  py::object text = mvl::read_file_if_exists(a[0], "r", "utf-8");
  return text ? text : py::none();
}

py::object read_team_config(Args& a) {
  py::handle self = a[0];
  py::object text = self.attr("_read_file")(self.attr("_team_config_path"));
  if (empty_text(text)) return py::none();
  self.attr("team_config") = own("TeamConf")(self.attr("environment"), text);
  return py::none();
}

py::object read_configs(Args& a) {
  py::handle self = a[0];
  if (self.attr("team_config").is_none()) return py::none();
  py::dict map = self.attr("_config_dict");
  py::object read = self.attr("_read_file");
  py::object file_name = self.attr("_TeamConfReaderWriter__get_config_file_name");
  py::object join_path = mvl::attr("os.path", "join");
  for (py::handle kind : self.attr("environment").attr("supported_conf_types")()) {
    py::list texts;
    // The first path is asked for as a writer would (it makes the folder);
    // the rest are its neighbours in the same folder.
    py::object folder = mvl::attr("os.path", "dirname")(self.attr("_get_config_path")(kind, py::int_(1)));
    for (long n = 1;; ++n) {
      py::object text = read(join_path(folder, file_name(kind, py::int_(n))));
      if (text.is_none()) break;
      texts.append(text);
    }
    py::object key = self.attr("_get_config_dict_key")(kind);
    if (py::len(texts) > 0)
      map[key] = texts;
    else if (map.contains(key))
      // A kind without files serves nothing, not what an earlier read found.
      PyDict_DelItem(map.ptr(), key.ptr());
  }
  return py::none();
}

py::object read_all(Args& a) {
  a[0].attr("read_team_config")();
  a[0].attr("_read_configs")();
  a[0].attr("_ready") = py::bool_(true);
  return py::none();
}

py::object get_config_text_list(Args& a) {
  py::object key = a[0].attr("_get_config_dict_key")(a[1]);
  py::dict map = a[0].attr("_config_dict");
  if (map.size() > 0 && map.contains(key)) return map[key];
  return py::none();
}

py::object generate_hash(Args& a) {
  py::handle self = a[0];
  if (!truthy(self.attr("_ready"))) self.attr("read_all")();
  // The host's float text: shortest round-trip digits, as base.conf stores it.
  py::list pieces;
  pieces.append(py::repr(py::float_(a.f(1))));
  py::object index = self.attr("team_config");
  if (!index.is_none() && !empty_text(index.attr("team_conf_text"))) {
    pieces.append(index.attr("team_conf_text"));
    py::dict map = self.attr("_config_dict");
    for (auto kv : map)
      for (py::handle text : kv.second) pieces.append(text);
  }
  py::object joined = py::str("").attr("join")(pieces);
  py::object hashed = own("CoreTextUtil").attr("get_hashed_text")(joined);
  if (!is_str(hashed)) type_error("hash must be str, not " + type_name(hashed));
  return hashed;
}

py::object clean_up(Args& a) {
  py::handle self = a[0];
  self.attr("team_config") = py::none();
  self.attr("_ready") = py::bool_(false);
  self.attr("_config_dict") = py::dict();
  py::module_ os = mvl::imp("os");
  py::object index = self.attr("_team_config_path");
  if (lexists(index)) os.attr("remove")(index);
  py::object folder = self.attr("_get_config_directory_full_path")();
  if (exists(folder)) {
    for (py::handle entry : os.attr("listdir")(folder)) os.attr("remove")(join(folder, entry));
    os.attr("rmdir")(folder);
  }
  return py::none();
}

py::object dict_key(Args& a) {
  py::object key = a[0].attr("name_to_lower")();
  if (!is_str(key)) type_error("configuration kind name must be str, not " + type_name(key));
  return key;
}

}  // namespace

void add_team_conf_reader(py::module_& m) {
  ClassBuilder b("TeamConfReader", kModule);
  b.base(m.attr("TeamConfReaderWriter"));
  b.method("__init__", {"self", "environment", Param("config_dir").str()}, init);
  b.method("read_team_config", {"self"}, read_team_config);
  b.method("read_all", {"self"}, read_all);
  b.method("get_config_text_list", {"self", "conf_type"}, get_config_text_list);
  b.method("generate_hash", {"self", Param("time_stamp").flt()}, generate_hash);
  b.method("clean_up", {"self"}, clean_up);
  b.method("_read_configs", {"self"}, read_configs);
  b.static_method("_get_config_dict_key", {"conf_type"}, dict_key);
  b.static_method("_read_file", {Param("file_path").str()}, read_file);
  m.attr("TeamConfReader") = b.build();
}

}  // namespace mvl::team_conf
