// The toolkit every module includes.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "mvl/cls.hpp"
#include "mvl/func.hpp"
#include "mvl/host.hpp"
#include "mvl/module.hpp"

namespace mvl {

// Module helper: `m.def_func(FuncDef)` style for module-level functions.
inline py::object add_func(py::module_& m, FuncDef def) {
  if (def.module.empty()) def.module = py::cast<std::string>(m.attr("__name__"));
  std::string n = def.name;
  py::object f = make_func(std::move(def));
  m.attr(n.c_str()) = f;
  return f;
}

}  // namespace mvl
