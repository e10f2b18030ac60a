/*
 * Loads the cached index and the numbered text files of one environment into memory, serves them,
 * hashes them and deletes them. read_all parses the index first, then collects the texts by kind,
 * since without an index no text is read. Lookups use only that memory, while generate_hash
 * triggers read_all itself if it has not run. clean_up resets both the memory and the disk, so the
 * next hash reads again.
 */
#include <mvl/files.hpp>

#include "tc_common.hpp"

namespace mvl::team_conf {

namespace {

void team_conf_reader_init(py::handle self, py::handle environment, py::handle config_dir) {
  this_module()("TeamConfReaderWriter").attr("__init__")(self, environment, config_dir);
  self.attr("team_config") = py::none();
  self.attr("_ready") = py::bool_(false);
  self.attr("_config_dict") = py::dict();
}

py::object read_file(py::handle file_path) {
  // Text mode: CR LF and a lone CR both read as LF. Nothing at the path (a
  // dangling link included) gives None; a folder there is an error.
  py::object text = mvl::read_file_if_exists(file_path, "r", "utf-8");
  return text ? text : py::none();
}

// A missing or empty file leaves team_config as it was, None on a new reader; a malformed one
// raises from the TeamConf constructor.
void read_team_config(py::handle self) {
  py::object text = self.attr("_read_file")(self.attr("_team_config_path"));
  if (empty_text(text)) return;
  self.attr("team_config") = this_module()("TeamConf")(self.attr("environment"), text);
}

void read_configs(py::handle self) {
  if (self.attr("team_config").is_none()) return;
  py::dict map = self.attr("_config_dict");
  py::object read = self.attr("_read_file");
  py::object file_name = self.attr("_TeamConfReaderWriter__get_config_file_name");
  py::object join_path = mvl::attr("os.path", "join");
  for (py::handle kind : self.attr("environment").attr("supported_conf_types")()) {
    py::list texts;
    // The first path is asked for as a writer would (it makes the folder);
    // the rest are its neighbours in the same folder.
    py::object folder = mvl::attr("os.path", "dirname")(self.attr("_get_config_path")(kind, py::int_(1)));
    // Counts up from 1 until a file is missing: with app_1, app_2 and app_4 on disk only the first
    // two are read. An empty file does not end the loop, as its text is not None.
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
}

void read_all(py::handle self) {
  self.attr("read_team_config")();
  self.attr("_read_configs")();
  // Set last, so that a read that raises leaves a new reader not ready and generate_hash tries
  // again.
  self.attr("_ready") = py::bool_(true);
}

py::object team_conf_reader_get_config_text_list(py::handle self, py::handle conf_type) {
  py::object key = self.attr("_get_config_dict_key")(conf_type);
  py::dict map = self.attr("_config_dict");
  if (map.size() > 0 && map.contains(key)) return map[key];
  return py::none();
}

py::object generate_hash(py::handle self, double time_stamp) {
  if (!truthy(self.attr("_ready"))) self.attr("read_all")();
  // The host's float text: shortest round-trip digits, as base.conf stores it.
  py::list pieces;
  pieces.append(py::repr(py::float_(time_stamp)));
  // Without an index the hash covers the time alone, whatever files lie in the folder.
  py::object index = self.attr("team_config");
  if (!index.is_none() && !empty_text(index.attr("team_conf_text"))) {
    pieces.append(index.attr("team_conf_text"));
    py::dict map = self.attr("_config_dict");
    // Joined in the dictionary's order, which on a first read is that of supported_conf_types.
    // Changing the order of the kinds can therefore change the hash and cause a new fetch.
    for (auto kv : map)
      for (py::handle text : kv.second) pieces.append(text);
  }
  py::object joined = py::str("").attr("join")(pieces);
  py::object hashed = this_module()("CoreTextUtil").attr("get_hashed_text")(joined);
  if (!is_str(hashed)) type_error("hash must be str, not " + type_name(hashed));
  return hashed;
}

void clean_up(py::handle self) {
  self.attr("team_config") = py::none();
  self.attr("_ready") = py::bool_(false);
  self.attr("_config_dict") = py::dict();
  py::module_ os = mvl::imp("os");
  py::object index = self.attr("_team_config_path");
  // Tests the path itself, not its target, so a dangling link is removed too.
  if (lexists(index)) os.attr("remove")(index);
  py::object folder = self.attr("_get_config_directory_full_path")();
  if (exists(folder)) {
    // rmdir needs an empty folder, and os.remove takes files and links only: a subfolder in here
    // makes this raise, after memory and index are already cleared.
    for (py::handle entry : os.attr("listdir")(folder)) os.attr("remove")(join(folder, entry));
    os.attr("rmdir")(folder);
  }
}

py::object dict_key(py::handle conf_type) {
  py::object key = conf_type.attr("name_to_lower")();
  if (!is_str(key)) type_error("configuration kind name must be str, not " + type_name(key));
  return key;
}

}  // namespace

// Needs TeamConfReaderWriter on the module first, as it is the base class.
void add_team_conf_reader(py::module_& m) {
  ClassBuilder b("TeamConfReader", kModule);
  b.base(m.attr("TeamConfReaderWriter"));
  b.method("__init__", {"self", "environment", Param("config_dir").str()}, impl<&team_conf_reader_init>);
  b.method("read_team_config", {"self"}, impl<&read_team_config>);
  b.method("read_all", {"self"}, impl<&read_all>);
  b.method("get_config_text_list", {"self", "conf_type"}, impl<&team_conf_reader_get_config_text_list>);
  b.method("generate_hash", {"self", Param("time_stamp").flt()}, impl<&generate_hash>);
  b.method("clean_up", {"self"}, impl<&clean_up>);
  b.method("_read_configs", {"self"}, impl<&read_configs>);
  b.static_method("_get_config_dict_key", {"conf_type"}, impl<&dict_key>);
  b.static_method("_read_file", {Param("file_path").str()}, impl<&read_file>);
  m.attr("TeamConfReader") = b.build();
}

}  // namespace mvl::team_conf
