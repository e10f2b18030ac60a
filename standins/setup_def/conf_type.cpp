#include "setup_def.hpp"

namespace mvl::setup_def {

// The member's name in lower case: names a cache file's kind and a map key.
py::object name_to_lower(py::handle self) { return self.attr("name").attr("lower")(); }

py::object make_conf_type() {
  const std::string M = mod("setup_def");
  py::object cls = make_str_enum({.name = "ConfType",
                                  .module = M,
                                  .members = named_members({"APP", "CORE", "NODE"}),
                                  .text = EnumText::Value,
                                  .kind_word = "ConfType"});
  py::setattr(cls, "name_to_lower",
              make_func({.name = "name_to_lower",
                         .qualname = "ConfType.name_to_lower",
                         .module = M,
                         .params = {"self"},
                         .body = impl<&name_to_lower>}));
  return cls;
}

}  // namespace mvl::setup_def
