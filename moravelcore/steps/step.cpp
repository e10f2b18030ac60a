#include "step.hpp"

#include <mvl/saved_dates.hpp>

#include "step_code_text.hpp"
#include "step_conf.hpp"
#include "step_docs.hpp"
#include "step_friendly_name.hpp"
#include "step_validation.hpp"

namespace mvl::steps {

namespace {

// *args and **kwargs are accepted and ignored.
void init(py::handle self, py::handle step_type, py::handle step_params, py::handle run_on_node) {
  // Stored as given: the step shares the caller's parameter map.
  self.attr("step_type") = step_type;
  self.attr("step_params") = step_params;
  self.attr("run_on_node") = run_on_node;
  if (!step_type.is_none()) self.attr("validate_step")();
}

py::object create_from_dict(py::handle d) {
  // Before anything is read or logged, in the reader's words. None is the
  // loader's own case: it warns, and the check fails on the missing map.
  if (!d.is_none() && !PyDict_CheckExact(d.ptr()))
    type_error("Step.create_from_dict takes a step dictionary (step_dict), a dict with the keys step_type, "
               "step_params and run_on_node; got " + type_name(d) + " " + mvl::repr(d));
  py::object step = this_module()("Step")();
  // The generic loader reports faults in the data and leaves the field unset.
  py::object deserialize = pkg("base_def").attr("MvlDeserializer").attr("deserialize");
  deserialize(step, d, "step_type", py::arg("enum_class") = this_module()("StepType"));
  deserialize(step, d, "step_params");
  // Dates come back as the values they were, not as the file's texts; the
  // map read stays as read, for a step kept unreplayed.
  if (py::object dated = params_with_read_dates(step.attr("step_params")))
    step.attr("step_params") = dated;
  deserialize(step, d, "run_on_node");
  // A kind the reader did not know leaves the kind unset; the check's
  // "Unknown step type None" then names what the dictionary holds.
  py::object stored = py::none();
  if (step.attr("step_type").is_none() && PyDict_Check(d.ptr())) {
    PyObject* v = PyDict_GetItemString(d.ptr(), "step_type");
    if (v) stored = py::reinterpret_borrow<py::object>(v);
  }
  if (stored.is_none()) {
    step.attr("validate_step")();
    return step;
  }
  try {
    step.attr("validate_step")();
  } catch (py::error_already_set& e) {
    catch_only(e, PyExc_AttributeError);
    Handling h(e);
    const std::string said = str(h.value());
    if (!said.starts_with("Unknown step type ")) throw;
    attribute_error(said + "; the step dictionary's step_type is " + mvl::repr(stored) + ", which is no kind" +
                    unknown_kind_help(stored));
  }
  return step;
}

py::object will_run_on_node(py::handle self) {
  if (str(self.attr("step_type")).starts_with("NODE_")) self.attr("run_on_node") = py::bool_(true);
  return self.attr("run_on_node");
}

py::object valid_method_name(py::handle method_name) { return py::bool_(is_valid_method_name(method_name)); }

}  // namespace

py::object make_step_class(const std::string& module) {
  py::object t_str = str_type(), t_bool = bool_type();
  ClassBuilder b("Step", module);
  b.method("__init__",
           {"self", Param("step_type").none().hint("Optional[StepType]"),
            Param("step_params").none().hint("Optional[dict]"),
            Param("run_on_node").none().hint("Optional[bool]"), varargs(), varkw()},
           impl<&init>);
  b.static_method("create_from_dict", {Param("step_dict").hint(dict_type())}, impl<&create_from_dict>,
                  py::str("Step"));
  {
    FuncDef d = b.def("will_run_on_node", {"self"}, impl<&will_run_on_node>);
    d.return_annotation = py::str("Optional[bool]");  // None when the step was made without run_on_node
    b.attr("will_run_on_node", property(make_func(std::move(d))));
  }
  b.method("validate_step", {"self"}, impl<&validate_step>);
  b.static_method("is_valid_method_name", {Param("method_name").str()}, impl<&valid_method_name>, t_bool);
  b.static_method("remove_code_comments", {Param("code").str()}, impl<&remove_code_comments>, t_str);
  b.static_method("get_method_name_in_code",
                  {Param("code").str(), Param("can_start_with_underscore").def(py::bool_(true)).hint(t_bool)},
                  impl<&get_method_name_in_code>, t_str);
  b.method("get_conn_conf", {"self"}, impl<&get_conn_conf>);
  b.method("get_model_conf", {"self"}, impl<&get_model_conf>);
  b.method("get_friendly_name", {"self"}, impl<&get_friendly_name>, t_str);
  b.static_method("get_developer_friendly_type", {Param("data_type").str()},
                  impl<&get_developer_friendly_type>, t_str);
  b.static_method("rename_col_for_spark", {Param("col_name").hint(t_str)}, impl<&rename_col_for_spark>,
                  t_str);
  add_step_docs(b);
  return b.build();
}

}  // namespace mvl::steps
