// What the organisation configuration's classes share.
#pragma once

#include <mvl/aws_client.hpp>
#include <mvl/mvl.hpp>
#include <string>

namespace mvl::team_conf {

inline constexpr const char* kModule = "moravelcore.team_conf";

inline bool empty_text(py::handle o) {
  return o.is_none() || (is_str(o) && PyUnicode_GET_LENGTH(o.ptr()) == 0);
}

inline py::object join(py::handle a, py::handle b) { return mvl::attr("os.path", "join")(a, b); }
inline bool exists(py::handle p) { return truthy(mvl::attr("os.path", "exists")(p)); }
inline bool lexists(py::handle p) { return truthy(mvl::attr("os.path", "lexists")(p)); }

// Replaces `path` whole with `text` (UTF-8): a new 0600 file in the same folder,
// renamed into place, so a reader never sees half a file and a CORE text
// (which may hold a proxy password) is never readable by others.
void write_private_text(py::handle path, py::handle text);

void add_team_conf_cloud_manager(py::module_& m);
void add_team_conf_reader_writer(py::module_& m);
void add_team_conf_writer(py::module_& m);
void add_team_conf_reader(py::module_& m);
void add_team_conf(py::module_& m);
void add_team_conf_manager(py::module_& m);

}  // namespace mvl::team_conf
