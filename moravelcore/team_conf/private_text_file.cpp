#include <mvl/files.hpp>

#include "tc_common.hpp"

namespace mvl::team_conf {

void write_private_text(py::handle path, py::handle text) {
  // The folder of the cache holds what the organisation shares with its users.
  mvl::private_dir(mvl::attr("os.path", "dirname")(path));
  mvl::PrivateWrite how;
  how.encoding = "utf-8";
  mvl::write_private(path, text, how);
}

}  // namespace mvl::team_conf
