#include "node_state.hpp"

namespace mvl::sky_def {

void add_node_state(const Globals& g) {
  // Valued by display texts and printed as them ("Shutting-down").
  py::object cls = make_str_enum({.name = "NodeState",
                                  .module = g.module_name(),
                                  .members = {{"UNKNOWN", "Unknown"},
                                              {"PENDING", "Pending"},
                                              {"STARTING", "Starting"},
                                              {"RUNNING", "Running"},
                                              {"STOPPING", "Stopping"},
                                              {"SHUTTING_DOWN", "Shutting-down"},
                                              {"STOPPED", "Stopped"},
                                              {"TERMINATED", "Terminated"}},
                                  .text = EnumText::Value,
                                  .kind_word = "Worker Node state"});
  FuncDef d;
  d.name = "to_display_state";
  d.qualname = "NodeState.to_display_state";
  d.module = g.module_name();
  d.params = {"self"};
  d.return_annotation = py::str("NodeState");
  d.body = [g](Args& a) -> py::object {
    py::object states = g("NodeState");
    if (a[0].is(states.attr("PENDING"))) return states.attr("STARTING");
    return a.obj(0);
  };
  py::setattr(cls, "to_display_state", make_func(std::move(d)));
  g.bind("NodeState", cls);
}

}  // namespace mvl::sky_def
