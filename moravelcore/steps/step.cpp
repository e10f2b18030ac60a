#include "step.hpp"

#include "step_code_text.hpp"
#include "step_conf.hpp"
#include "step_friendly_name.hpp"
#include "step_validation.hpp"

namespace mvl::steps {

namespace {

py::object init(Args& a) {
  py::handle self = a[0];
  // Stored as given: the step shares the caller's parameter map.
  self.attr("step_type") = a[1];
  self.attr("step_params") = a[2];
  self.attr("run_on_node") = a[3];
  if (!a.is_none(1)) self.attr("validate_step")();
  return py::none();
}

py::object create_from_dict(Args& a) {
  py::handle d = a[0];
  py::module_ steps = pkg("steps");
  py::object step = steps.attr("Step")();
  // The generic loader reports faults in the data and leaves the field unset.
  py::object deserialize = pkg("base_def").attr("MvlDeserializer").attr("deserialize");
  deserialize(step, d, "step_type", py::arg("enum_class") = steps.attr("StepType"));
  deserialize(step, d, "step_params");
  deserialize(step, d, "run_on_node");
  step.attr("validate_step")();
  return step;
}

py::object will_run_on_node(Args& a) {
  py::handle self = a[0];
  if (str(self.attr("step_type")).starts_with("NODE_")) self.attr("run_on_node") = py::bool_(true);
  return self.attr("run_on_node");
}

}  // namespace

py::object make_step_class(const std::string& module) {
  py::object t_str = str_type(), t_bool = bool_type();
  ClassBuilder b("Step", module);
  b.method("__init__",
           {"self", Param("step_type").none().hint("Optional[StepType]"),
            Param("step_params").none().hint("Optional[dict]"), Param("run_on_node").none().hint("Optional[bool]"),
            varargs(), varkw()},
           init);
  b.static_method("create_from_dict", {Param("step_dict").dict()}, create_from_dict,
                  py::str("Step"));
  {
    FuncDef d = b.def("will_run_on_node", {"self"}, will_run_on_node);
    d.return_annotation = t_bool;
    b.attr("will_run_on_node", property(make_func(std::move(d))));
  }
  b.method("validate_step", {"self"}, [](Args& a) -> py::object {
    validate_step(a[0]);
    return py::none();
  });
  b.static_method(
      "is_valid_method_name", {Param("method_name").str()},
      [](Args& a) -> py::object { return py::bool_(is_valid_method_name(a[0])); }, t_bool);
  b.static_method(
      "remove_code_comments", {Param("code").str()},
      [](Args& a) -> py::object { return remove_code_comments(a[0]); }, t_str);
  b.static_method(
      "get_method_name_in_code",
      {Param("code").str(), Param("can_start_with_underscore").def(py::bool_(true)).hint(t_bool)},
      [](Args& a) -> py::object { return get_method_name_in_code(a[0], truthy(a[1])); },
      t_str);
  b.method("get_conn_conf", {"self"}, [](Args& a) -> py::object { return get_conn_conf(a[0]); });
  b.method("get_model_conf", {"self"}, [](Args& a) -> py::object { return get_model_conf(a[0]); });
  b.method(
      "get_friendly_name", {"self"}, [](Args& a) -> py::object { return get_friendly_name(a[0]); }, t_str);
  b.static_method(
      "get_developer_friendly_type", {Param("data_type").str()},
      [](Args& a) -> py::object { return get_developer_friendly_type(a[0]); }, t_str);
  b.static_method(
      "rename_col_for_spark", {Param("col_name").hint(t_str)},
      [](Args& a) -> py::object { return rename_col_for_spark(a[0]); }, t_str);
  return b.build();
}

}  // namespace mvl::steps
