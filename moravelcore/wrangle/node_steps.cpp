#include "node_steps.hpp"

#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

bool kind_is_node(py::handle step) {
  py::str text(step.attr("step_type"));
  return truthy(text.attr("startswith")("NODE_"));
}

py::object has_node_only_step(py::handle step_list) {
  for (py::handle step : step_list) {
    // Reading the property marks NODE_ kinds as run_on_node.
    if (truthy(step.attr("will_run_on_node"))) return py::bool_(true);
    if (kind_is_node(step)) return py::bool_(true);
    // A JOIN counts unless its connection resolves to the in-memory kind.
    if (mvl::eq(step.attr("step_type"), py::str("JOIN")) &&
        !is_conf(resolve_conn_conf(step), "InMemoryConnConf"))
      return py::bool_(true);
  }
  return py::bool_(false);
}

py::object analyze_node_sync_steps(py::handle cur, py::handle neu) {
  bool any_node = truthy(this_module()("WrangleC").attr("has_node_only_step")(neu));
  size_t n_cur = py::len(cur), n_new = py::len(neu);
  // Fewer new steps means some were removed; stopping here also keeps neu[i] in range below.
  bool rerun = n_cur > n_new;
  for (size_t i = 0; !rerun && i < n_cur; ++i) {
    py::object c = cur[py::int_(i)], n = neu[py::int_(i)];
    // Steps are compared by their attributes, not identity: [A, B] against [A, C] sets rerun at i
    // = 1.
    if (!mvl::eq(c.attr("__dict__"), n.attr("__dict__"))) rerun = true;
  }
  bool to_run = false;
  if (rerun) {
    to_run = any_node;
  } else {
    // With the earlier steps unchanged, only the appended ones are looked at: [A] to [A, NODE_X]
    // gives (True, True, False).
    for (size_t i = n_cur; i < n_new; ++i)
      if (kind_is_node(neu[py::int_(i)])) to_run = true;
  }
  return py::make_tuple(py::bool_(any_node), py::bool_(to_run), py::bool_(rerun));
}

py::object node_handle_missing_infer(py::handle /*df*/, py::handle /*step*/) {
  mvl::system_error("Handling missing values using AI (infer) requires a Worker Node");
}

}  // namespace

void add_node_handle_missing_infer(mvl::ClassBuilder& cb) {
  cb.static_method("_step_node_handle_missing_infer", {"df", "step"}, impl<&node_handle_missing_infer>);
}

void add_node_step_analysis(mvl::ClassBuilder& cb) {
  cb.static_method("has_node_only_step", {"step_list"}, impl<&has_node_only_step>);
  cb.static_method("analyze_node_sync_steps", {"current_steps_list", "new_steps_list"},
                   impl<&analyze_node_sync_steps>);
}

}  // namespace mvl::wrangle
