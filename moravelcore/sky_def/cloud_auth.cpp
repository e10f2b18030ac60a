#include "cloud_auth.hpp"

namespace mvl::sky_def {

void add_cloud_auth(const Globals& g) {
  ClassBuilder b("CloudAuth", g.module_name());
  b.base(g("ABC"));
  b.abstract_method("to_dict", {"self"});  // NotImplementedError without a message
  b.abstract_method("get_ready", {"self"}, returns_none);
  // An abstract property whose own getter answers None.
  FuncDef ready = b.def("is_ready", {"self"}, returns_none);
  ready.return_annotation = bool_type();
  py::object getter = make_func(std::move(ready));
  py::setattr(getter, "__isabstractmethod__", py::bool_(true));
  b.func("is_ready", property(getter));
  g.bind("CloudAuth", b.build());
}

}  // namespace mvl::sky_def
