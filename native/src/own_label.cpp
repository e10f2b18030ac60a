/*
 * Has own_label_by treat a candidate label as taken when any of the given containers holds it.
 */
#include "mvl/own_label.hpp"

namespace mvl {

std::string own_label(std::string base, std::initializer_list<py::handle> taken) {
  return own_label_by(std::move(base), [&taken](const std::string& label) {
    py::str text(label);
    for (py::handle t : taken)
      if (t.contains(text)) return true;
    return false;
  });
}

}  // namespace mvl
