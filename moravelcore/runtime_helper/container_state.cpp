// What the engine knows about the local Worker Node container.
#include "runtime_helper.hpp"

namespace mvl::runtime_helper {

namespace {

// The image of the container named "moravel" (the listing's last column),
// or None. Another container listed first, or one whose other columns only
// mention the name, is not it.
py::object moravel_image(py::handle self, const char* suffix, const char* failure_text) {
  // A failed query and a listing without the container both end in None; the debug log entry is
  // what tells them apart.
  try {
    std::string cmd = engine(self) + suffix;
    py::object out = self.attr("_run_command")(cmd, py::arg("timeout") = query_limit(self));
    // _run_command returns the repr of the output bytes, a text like b'...' with its newlines
    // escaped, so it goes through output_lines instead of a plain split.
    std::vector<std::string> lines = output_lines(out.cast<std::string>());
    for (size_t i = 1; i < lines.size(); ++i) {
      std::vector<std::string> f = fields(lines[i]);
      if (f.empty()) continue;
      // A single column leaves no image to read at f[1]. The error is caught below, so the caller
      // sees None.
      if (f.size() < 2) mvl::value_error("Unexpected line in the container listing: " + lines[i]);
      // The whole last field must match: "a1 repo/img:1.0 ... moravel" gives "repo/img:1.0", while
      // a container named "moravel-old" is passed over.
      if (f.back() == "moravel") return py::str(f[1]);
    }
    return py::none();
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    log_exc(self.attr("logger"), "debug", py::str(failure_text), e);
    return py::none();
  }
}

bool container_state_nonempty_text(py::handle o) {
  return mvl::is_str(o) && PyUnicode_GET_LENGTH(o.ptr()) > 0;
}

py::object local_node(py::handle state) {
  return mvl::pkg("sky_def").attr("LocalTestSkyNode")(py::arg("state") = state,
                                                      py::arg("instance_id") = "localhost");
}

// The order of the two queries matters: "ps -a" lists running containers too, so asking it first
// would report a running one as STOPPED. None means neither query found the container, which
// includes an engine that could not be asked.
py::object get_local_node(py::handle self) {
  try {
    py::object states = mvl::pkg("sky_def").attr("NodeState");
    if (container_state_nonempty_text(self.attr("get_running_mvl_container_image_full_name")()))
      return local_node(states.attr("RUNNING"));
    if (container_state_nonempty_text(self.attr("get_not_running_mvl_container_image_full_name")()))
      return local_node(states.attr("STOPPED"));
    return py::none();
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    log_exc(self.attr("logger"), "error",
            py::str("Exception occurred while getting moravel container status from container engine."), e);
    return py::none();
  }
}

// Looks for the heading word "CONTAINER" in the output of "ps", not for the name "moravel". The
// heading is printed even with no containers, so true means that the engine answered.
py::object container_is_running(py::handle self) {
  try {
    std::string cmd = engine(self) + " ps";
    py::object out = self.attr("_run_command")(cmd, py::arg("timeout") = query_limit(self));
    return py::bool_(out.cast<std::string>().find("CONTAINER") != std::string::npos);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    log_exc(self.attr("logger"), "debug", py::str("Error occurred while getting container status."), e);
    return py::bool_(false);
  }
}

// The tag is what follows the last ":" behind the last "/"; a colon before
// it belongs to a registry port.
py::object version_from_full_image_name(py::handle image_full_name) {
  // "localhost:5000/img:1.2" has its last slash at 14 and last colon at 18, giving "1.2".
  // "localhost:5000/img" has its last colon at 9, before the slash, and gives None, as does "img:"
  // with nothing after the colon.
  if (!mvl::is_str(image_full_name)) return py::none();
  std::string s = image_full_name.cast<std::string>();
  size_t slash = s.rfind('/');
  size_t from = slash == std::string::npos ? 0 : slash + 1;
  size_t colon = s.rfind(':');
  if (colon == std::string::npos || colon < from || colon + 1 == s.size()) return py::none();
  return py::str(s.substr(colon + 1));
}

py::object get_existing_node(py::handle self) { return self.attr("_get_local_node")(); }

// Built on the "ps -a" query, so a running container counts as existing. A failed query reads as
// false.
py::object container_exists(py::handle self) {
  return py::bool_(!self.attr("get_not_running_mvl_container_image_full_name")().is_none());
}

py::object running_image_name(py::handle self) {
  return moravel_image(self, " ps", "Error occurred while getting running containers image name.");
}

// "-a" adds stopped containers to the running ones, so despite the name this can return the image
// of a running container.
py::object not_running_image_name(py::handle self) {
  return moravel_image(self, " ps -a", "Error occurred while getting not running containers image name.");
}

}  // namespace

// get_local_node and its neighbours reach each other through these registered names, so renaming
// one here means changing the attr calls above as well.
void add_state_queries(ClassBuilder& b) {
  b.method("get_existing_node", {"self"}, impl<&get_existing_node>);
  b.method("moravel_container_exists", {"self"}, impl<&container_exists>);
  b.method("container_is_running", {"self"}, impl<&container_is_running>);
  b.method("get_running_mvl_container_image_full_name", {"self"}, impl<&running_image_name>);
  b.method("get_not_running_mvl_container_image_full_name", {"self"}, impl<&not_running_image_name>);
  b.method("_get_local_node", {"self"}, impl<&get_local_node>);
  b.static_method("_get_version_from_full_image_name", {"image_full_name"},
                  impl<&version_from_full_image_name>);
}

}  // namespace mvl::runtime_helper
