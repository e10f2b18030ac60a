// The record of steps run with recording on: listing, deleting, resetting,
// re-running, the activity log and the worksheet file.
#include "runflow_common.hpp"

namespace mvl::runflow {

namespace {
// Compared as the host compares: step numbers may be any whole number.
bool cmp(py::handle n, Py_ssize_t v, int op) {
  int r = PyObject_RichCompareBool(n.ptr(), py::int_(v).ptr(), op);
  if (r < 0) throw py::error_already_set();
  return r == 1;
}
}  // namespace

py::object show_recorded_steps(Args& a) {
  py::object wbkm = wbkm_of(a[0], "show_recorded_steps");
  long n = 1;
  for (py::handle step : wbkm.attr("wbk").attr("step_list"))
    println(std::to_string(n++) + ") " + text(step.attr("get_friendly_name")()));
  return py::none();
}

// self, *step_numbers
py::object delete_recorded_steps(Args& a) {
  py::object wbk = wbkm_of(a[0], "delete_recorded_steps").attr("wbk");
  py::list steps = wbk.attr("step_list");
  const Py_ssize_t count = PyList_GET_SIZE(steps.ptr());
  const Py_ssize_t nargs = a.n_varargs();
  py::list kept;
  for (Py_ssize_t i = 0; i < count; ++i) {
    py::int_ number(i + 1);
    bool drop = false;
    for (Py_ssize_t k = 0; k < nargs && !drop; ++k) {
      py::handle arg = a.vararg(k);
      PyObject* n = PyObject_CallOneArg((PyObject*)&PyLong_Type, arg.ptr());
      if (!n) throw py::error_already_set();
      py::object nn = py::reinterpret_steal<py::object>(n);
      if (!eq(nn, arg) || cmp(nn, 1, Py_LT) || cmp(nn, count, Py_GT))
        attribute_error("Step number needs to be between 1 and " + std::to_string(count));
      drop = eq(arg, number);
    }
    if (!drop) kept.append(PyList_GET_ITEM(steps.ptr(), i));
  }
  wbk.attr("step_list") = kept;
  return py::none();
}

py::object reset_recorded_steps(Args& a) {
  wbkm_of(a[0], "reset_recorded_steps").attr("wbk") = g()("Worksheet")();
  return py::none();
}

py::object run_recorded_steps(Args& a) {
  py::handle self = a[0];
  py::object steps = wbkm_of(self, "run_recorded_steps").attr("wbk").attr("step_list");
  for (py::handle step : steps) self.attr("run_step")(step, py::arg("record_step") = false);
  return py::none();
}

// self, file_path, sampling_method, sample_size
py::object save_wbk(Args& a) {
  py::handle self = a[0];
  py::object wbkm = wbkm_of(self, "save_wbk");
  if (using_node(self) && !a.is_none(2)) wbkm.attr("wbk").attr("df") = self.attr("get_df_copy")();
  py::object dest = g()("DiskFileConnConf")(py::arg("file_path") = a[1], py::arg("sampling_method") = a[2],
                                            py::arg("sample_size") = a[3]);
  py::object op = wbkm.attr("save_wbk")(dest);
  // An unwritten file is a failure, not a quiet return.
  if (!truthy(op.attr("success"))) system_error("Could not save Worksheet. Error: " + text(op.attr("msgs")));
  return py::none();
}

// self, use_markdown
py::object get_wbk_activity_log(Args& a) {
  return wbkm_of(a[0], "get_wbk_activity_log")
      .attr("wbk")
      .attr("get_activity_text")(py::arg("use_markdown") = a[1]);
}

}  // namespace mvl::runflow
