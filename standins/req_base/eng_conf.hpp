// Engine settings: EngConf and its six kinds, and EngConfFactory.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::req_base {

void add_eng_confs(py::module_& m);

}  // namespace mvl::req_base
