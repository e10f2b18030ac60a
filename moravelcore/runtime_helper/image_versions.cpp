// The versions of the Worker Node image that the local engine holds.
#include "runtime_helper.hpp"

namespace mvl::runtime_helper {

namespace {

// Reads the engine's image listing and returns the tags in listing order. A tag starting with a
// digit is kept as it is, a named tag only under the condition checked below. A caught Python
// error is logged at debug level and gives None, so callers must tell None from an empty list.
py::object list_versions(py::handle self) {
  std::string name = mvl::str(self.attr("MVL_CONTAINER_IMAGE_NAME"));
  try {
    std::string cmd = engine(self) + " images " + shell_quote(name);
    py::object out = self.attr("_run_command")(cmd, py::arg("timeout") = query_limit(self));
    std::string text = out.cast<std::string>();
    std::vector<std::string> segments;
    for (size_t start = 0;;) {
      // The output arrives with its line breaks escaped, so the search is for the two characters
      // backslash and n, and the next segment starts two characters further on.
      size_t at = text.find("\\n", start);
      segments.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
      if (at == std::string::npos) break;
      start = at + 2;
    }
    // Without a single separator the text is no listing, and the answer is None. A heading with no
    // matching row below it passes this test and gives an empty list.
    if (segments.size() < 2) return py::none();
    std::vector<std::string> tags, ids;
    for (const std::string& seg : segments) {
      // Drops the heading row and the empty piece after the last separator, as neither starts with
      // the image name.
      if (seg.compare(0, name.size(), name) != 0) continue;
      std::vector<std::string> cols = fields(seg);
      if (cols.size() < 3) mvl::value_error("Unexpected line in the image listing: " + seg);
      // The second column is the tag and the third the image id. Both lists grow together, so one
      // index names the same row in each.
      tags.push_back(cols[1]);
      ids.push_back(cols[2]);
    }
    py::list result;
    for (size_t i = 0; i < tags.size(); ++i) {
      const std::string& tag = tags[i];
      if (!tag.empty() && tag[0] >= '0' && tag[0] <= '9') {
        result.append(py::str(tag));
        continue;
      }
      if (tag == "<none>") continue;
      // A named tag ("latest") only for an image that carries no other tag.
      bool other_image_with_same_id_exists = false;
      // With rows 23.5.0/abc and latest/abc, "latest" is dropped because row 0 shares its id. With
      // latest/def as the only row for def, it is kept.
      for (size_t j = 0; j < ids.size(); ++j)
        if (j != i && ids[j] == ids[i]) other_image_with_same_id_exists = true;
      if (!other_image_with_same_id_exists) result.append(py::str(tag));
    }
    return result;
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    log_exc(self.attr("logger"), "debug",
            py::str("Error occurred while getting moravel container images. image_name : " + name), e);
    return py::none();
  }
}

}  // namespace

void add_image_versions(ClassBuilder& b) {
  b.method("list_mvl_container_image_versions", {"self"}, impl<&list_versions>);
}

}  // namespace mvl::runtime_helper
