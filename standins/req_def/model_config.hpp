// ModelConfig, an open record of a model's settings, and ModelConfFactory.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::req_def {

void add_model_config(py::module_& m);

}  // namespace mvl::req_def
