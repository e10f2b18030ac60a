/*
 * Builds the string enum of deployment environments, then sets two functions on the finished
 * class. Setting them afterwards keeps them apart from the member list given to the enum builder.
 * One function is shared with ConfType; the other gives the same tuple of kinds for DEV, TEST and
 * PROD, as it ignores self.
 */
#include "setup_def.hpp"

namespace mvl::setup_def {

namespace {

// Every environment uses the three kinds, in this order (the order of the
// organisation configuration's fetch and of its cache hash).
py::object supported_conf_types(py::handle /*self*/) {
  // Looked up at call time, so the tuple holds members of the class the module publishes; calling
  // make_conf_type() again would build a separate class.
  py::object kinds = this_module()("ConfType");
  return py::make_tuple(kinds.attr("APP"), kinds.attr("CORE"), kinds.attr("NODE"));
}

}  // namespace

py::object make_mvl_environment() {
  const std::string M = mod("setup_def");
  py::object cls = make_str_enum({.name = "MVLEnvironment",
                                  .module = M,
                                  .members = named_members({"DEV", "TEST", "PROD"}),
                                  .text = EnumText::Value,
                                  .kind_word = "MVLEnvironment"});
  py::setattr(cls, "name_to_lower",
              make_func({.name = "name_to_lower",
                         .qualname = "MVLEnvironment.name_to_lower",
                         .module = M,
                         .params = {"self"},
                         .body = impl<&name_to_lower>}));
  py::setattr(cls, "supported_conf_types",
              make_func({.name = "supported_conf_types",
                         .qualname = "MVLEnvironment.supported_conf_types",
                         .module = M,
                         .params = {"self"},
                         .body = impl<&supported_conf_types>}));
  return cls;
}

}  // namespace mvl::setup_def
