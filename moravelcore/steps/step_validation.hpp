// The per-kind parameter rules of a step.
#pragma once

#include <mvl/mvl.hpp>

#include <string>
#include <vector>

#include "step_enums.hpp"

namespace mvl::steps {

void validate_step(py::handle step);

// What follows "Unknown step type X": the near kind, if any, and the kinds;
// "" for an unset kind.
std::string unknown_kind_help(py::handle step_type);

// The parameters a kind's rules name, in words: each entry of `needs` is a
// key, or the keys of which one must be there ("CONN_CONF or
// CONN_CONF_FILE"); `may` lists the keys a step may hold besides.
struct KindParams {
  std::vector<std::string> needs, may;
  bool mentions(const std::string& key) const;
};
KindParams kind_params(Kind kind);

}  // namespace mvl::steps
