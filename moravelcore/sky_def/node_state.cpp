/*
 * Builds the NodeState enum and adds one method that maps a state to the one shown to users. The
 * method is attached after the enum exists and before the class is bound in the module.
 */
#include "node_state.hpp"

namespace mvl::sky_def {

namespace {

// PENDING is shown as STARTING, and every other state is returned unchanged. Enum members are
// single objects, so an identity test is enough.
py::object to_display_state(py::handle self) {
  py::object states = this_module()("NodeState");
  if (self.is(states.attr("PENDING"))) return states.attr("STARTING");
  return py::reinterpret_borrow<py::object>(self);
}

}  // namespace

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
  // The enum does not come from a ClassBuilder, so the function's name, qualified name and module
  // are filled in by hand.
  FuncDef d;
  d.name = "to_display_state";
  d.qualname = "NodeState.to_display_state";
  d.module = g.module_name();
  d.params = {"self"};
  d.return_annotation = py::str("NodeState");
  d.body = impl<&to_display_state>;
  py::setattr(cls, "to_display_state", make_func(std::move(d)));
  g.bind("NodeState", cls);
}

}  // namespace mvl::sky_def
