#include <mvl/files.hpp>

#include "tc_common.hpp"

namespace mvl::team_conf {

namespace {

void write_team_config(py::handle self, py::handle team_config_text) {
  write_private_text(self.attr("_team_config_path"), team_config_text);
}

// Numbers of this kind's cached files in the environment's folder.
std::vector<long> numbered_files(py::handle folder, const std::string& kind) {
  std::vector<long> numbers;
  if (!exists(folder)) return numbers;
  const std::string prefix = kind + "_", suffix = ".conf";
  for (py::handle entry : mvl::attr("os", "listdir")(folder)) {
    std::string n = mvl::str(entry);
    if (n.size() <= prefix.size() + suffix.size() || n.compare(0, prefix.size(), prefix) != 0 ||
        n.compare(n.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    std::string digits = n.substr(prefix.size(), n.size() - prefix.size() - suffix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos ||
        (digits.size() > 1 && digits[0] == '0') || digits.size() > 9)
      continue;
    numbers.push_back(std::stol(digits));
  }
  return numbers;
}

void write(py::handle self, py::handle kind, py::handle config_text_list) {
  long count = 0;
  for (py::handle text : config_text_list) {
    ++count;
    py::object path = self.attr("_get_config_path")(kind, py::int_(count));
    // The folder of all environments, above the one each write closes.
    if (count == 1) mvl::private_dir(mvl::attr("os.path", "dirname")(mvl::attr("os.path", "dirname")(path)));
    write_private_text(path, text);
  }
  // Files of an earlier, longer list would be read and served with the new
  // ones: the kind keeps exactly the texts just written.
  py::object folder = self.attr("_get_config_directory_full_path")();
  for (long n : numbered_files(folder, mvl::str(kind.attr("name_to_lower")())))
    if (n > count)
      mvl::attr("os",
                "remove")(join(folder, self.attr("_TeamConfReaderWriter__get_config_file_name")(kind, n)));
}

}  // namespace

void add_team_conf_writer(py::module_& m) {
  ClassBuilder b("TeamConfWriter", kModule);
  b.base(m.attr("TeamConfReaderWriter"));
  b.method("write_team_config", {"self", Param("team_config_text").str()}, impl<&write_team_config>);
  b.method("write", {"self", "conf_type", "config_text_list"}, impl<&write>);
  m.attr("TeamConfWriter") = b.build();
}

}  // namespace mvl::team_conf
