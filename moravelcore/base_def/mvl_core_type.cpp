/*
 * Translates the name of a Python type, given as text, into a catalogue type name by table lookup.
 */
#include "mvl_core_type.hpp"

namespace mvl::base_def {

namespace {

const std::pair<const char*, const char*> kTypeNames[] = {
    {"int", "Integer"}, {"str", "Text"}, {"float", "Decimal"}, {"bool", "Boolean"}, {"datetime", "DateTime"},
};

py::object python_to_mvl_type(py::handle python_type) {
  // None has no strip method, so without this check the caller would see an attribute error
  // instead.
  if (python_type.is_none()) type_error("Argument 'python_type' has incorrect type (expected str, got NoneType)");
  // The host's strip/lower: Unicode white space and case rules.
  std::string t = mvl::str(python_type.attr("strip")().attr("lower")());
  // The whole text has to match: " Int " gives "Integer", but "list[int]" falls through to "Any".
  for (auto& [py_name, mvl_name] : kTypeNames)
    if (t == py_name) return py::str(mvl_name);
  return py::str("Any");
}

}  // namespace

py::object make_mvl_core_type() {
  return ClassBuilder("MVLCoreType", mod("base_def"))
      .static_method("python_to_mvl_type", {Param("python_type").str()}, impl<&python_to_mvl_type>)
      .build();
}

}  // namespace mvl::base_def
