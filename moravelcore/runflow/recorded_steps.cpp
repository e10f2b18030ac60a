// The record of steps run with recording on: listing, deleting, resetting,
// re-running, the activity log and the worksheet file.
#include "runflow_common.hpp"

namespace mvl::runflow {

namespace {
// Compared as the host compares: step numbers may be any whole number.
bool cmp(py::handle n, Py_ssize_t v, int op) {
  // PyObject_RichCompareBool gives 1, 0 or -1; on -1 the Python error is already set, so it is
  // rethrown instead of being read as "false".
  int r = PyObject_RichCompareBool(n.ptr(), py::int_(v).ptr(), op);
  if (r < 0) throw py::error_already_set();
  return r == 1;
}
}  // namespace

// Numbers start at 1, the same numbering delete_recorded_steps takes.
void show_recorded_steps(py::handle self) {
  py::object wbkm = wbkm_of(self, "show_recorded_steps");
  long n = 1;
  for (py::handle step : wbkm.attr("wbk").attr("step_list"))
    println(std::to_string(n++) + ") " + text(step.attr("get_friendly_name")()));
}

// Numbers refer to the list as it stood before the call: (1, 2) drops the first two steps, with no
// shift after the first. A repeated number changes nothing, and no numbers keep the whole list.
void delete_recorded_steps(py::handle self, Args& a) {
  py::object wbk = wbkm_of(self, "delete_recorded_steps").attr("wbk");
  py::list steps = wbk.attr("step_list");
  const Py_ssize_t count = PyList_GET_SIZE(steps.ptr());
  const Py_ssize_t nargs = a.n_varargs();
  py::list kept;
  for (Py_ssize_t i = 0; i < count; ++i) {
    py::int_ number(i + 1);
    bool drop = false;
    for (Py_ssize_t k = 0; k < nargs && !drop; ++k) {
      py::handle arg = a.vararg(k);
      // int(arg) may itself raise, for instance on a text that is not a number.
      PyObject* n = PyObject_CallOneArg((PyObject*)&PyLong_Type, arg.ptr());
      if (!n) throw py::error_already_set();
      py::object nn = py::reinterpret_steal<py::object>(n);
      // The converted value must equal the argument: 2.0 passes as 2, while 2.5 becomes 2 and "2"
      // is not equal to 2, so both are refused.
      if (!eq(nn, arg) || cmp(nn, 1, Py_LT) || cmp(nn, count, Py_GT))
        attribute_error("Step number needs to be between 1 and " + std::to_string(count));
      drop = eq(arg, number);
    }
    if (!drop) kept.append(PyList_GET_ITEM(steps.ptr(), i));
  }
  // Assigned after the loop has finished, so an argument error leaves the recorded list untouched.
  wbk.attr("step_list") = kept;
}

// Swaps in a fresh Worksheet instead of emptying step_list, so whatever else the old one held goes
// too.
void reset_recorded_steps(py::handle self) {
  wbkm_of(self, "reset_recorded_steps").attr("wbk") = this_module()("Worksheet")();
}

// Replays in recorded order; a step that raises ends the replay with the earlier ones already run.
// record_step is false so that a replay does not record its steps again.
void run_recorded_steps(py::handle self) {
  py::object steps = wbkm_of(self, "run_recorded_steps").attr("wbk").attr("step_list");
  for (py::handle step : steps) self.attr("run_step")(step, py::arg("record_step") = false);
}

void save_wbk(py::handle self, py::handle file_path, py::handle sampling_method, py::handle sample_size) {
  py::object wbkm = wbkm_of(self, "save_wbk");
  // In node mode a sampled save needs the rows here, so the data frame is fetched into the
  // worksheet before the file is written.
  if (using_node(self) && !sampling_method.is_none())
    wbkm.attr("wbk").attr("df") = self.attr("get_df_copy")();
  py::object dest = this_module()("DiskFileConnConf")(py::arg("file_path") = file_path,
                                                      py::arg("sampling_method") = sampling_method,
                                                      py::arg("sample_size") = sample_size);
  py::object op = wbkm.attr("save_wbk")(dest);
  // An unwritten file is a failure, not a quiet return.
  if (!truthy(op.attr("success"))) system_error("Could not save Worksheet. Error: " + text(op.attr("msgs")));
}

py::object get_wbk_activity_log(py::handle self, py::handle use_markdown) {
  return wbkm_of(self, "get_wbk_activity_log")
      .attr("wbk")
      .attr("get_activity_text")(py::arg("use_markdown") = use_markdown);
}

}  // namespace mvl::runflow
