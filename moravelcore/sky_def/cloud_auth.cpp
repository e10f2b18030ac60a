#include "cloud_auth.hpp"

namespace mvl::sky_def {

namespace {

// The abstract members' own bodies answer None (an empty body would raise).
py::object no_answer(py::handle /*self*/) { return py::none(); }

}  // namespace

void add_cloud_auth(const Globals& g) {
  ClassBuilder b("CloudAuth", g.module_name());
  b.base(g("ABC"));
  b.abstract_method("to_dict", {"self"});  // NotImplementedError without a message
  b.abstract_method("get_ready", {"self"}, impl<&no_answer>);
  // An abstract property whose own getter answers None.
  FuncDef ready = b.def("is_ready", {"self"}, impl<&no_answer>);
  ready.return_annotation = bool_type();
  py::object getter = make_func(std::move(ready));
  py::setattr(getter, "__isabstractmethod__", py::bool_(true));
  b.func("is_ready", property(getter));
  g.bind("CloudAuth", b.build());
}

}  // namespace mvl::sky_def
