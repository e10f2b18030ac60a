/*
 * Builds the string enum CloudInstanceFamily and then attaches a to_list class method. The method
 * is added after the enum exists because its return annotation refers to the finished class.
 */
#include "cloud_instance_family.hpp"

namespace mvl::sky_def {

namespace {

// Iterating an Enum class yields its members in definition order, so POPULAR comes first and
// ACCELERATED_COMPUTING last.
py::object to_list(py::object cls) { return py::list(cls); }

}  // namespace

void add_cloud_instance_family(const Globals& g) {
  // Valued by display texts, printed as the host's Enum prints; no from_value.
  py::object cls = make_str_enum({.name = "CloudInstanceFamily",
                                  .module = g.module_name(),
                                  .members = {{"POPULAR", "Popular"},
                                              {"GENERAL_PURPOSE", "General Purpose"},
                                              {"MEMORY_OPTIMIZED", "Memory Optimized"},
                                              {"ACCELERATED_COMPUTING", "Accelerated Computing"}},
                                  .text = EnumText::Default});
  FuncDef d;
  d.name = "to_list";
  d.qualname = "CloudInstanceFamily.to_list";
  d.module = g.module_name();
  d.params = {"cls"};
  d.return_annotation = list_of(cls);
  d.body = impl<&to_list>;
  // Wrapped as a classmethod so that the call on the class supplies cls.
  py::setattr(cls, "to_list", classmethod(make_func(std::move(d))));
  g.bind("CloudInstanceFamily", cls);
}

}  // namespace mvl::sky_def
