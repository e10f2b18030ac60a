// Recorded steps applied to the worksheet's own data frame, the reset to the
// data as loaded, and the step dictionaries.
#include "wbkm_common.hpp"

namespace mvl::wbkm {

namespace {

// Collects what the step executor says a step changed unasked (its
// StepChangeWarning texts) while the step runs on this thread.
class StepNotes {
 public:
  StepNotes() : var_(pkg("wrangle").attr("_step_notes")), token_(var_.attr("set")(notes_)) {}
  ~StepNotes() {
    PyObject* r = PyObject_CallMethod(var_.ptr(), "reset", "O", token_.ptr());
    if (r)
      Py_DECREF(r);
    else
      PyErr_Clear();  // a token already used: nothing to restore
  }
  StepNotes(const StepNotes&) = delete;
  StepNotes& operator=(const StepNotes&) = delete;
  std::string text() const {
    std::string out;
    for (py::handle n : notes_) out += ". " + mvl::str(n);
    return out;
  }

 private:
  py::list notes_;
  py::object var_, token_;
};

}  // namespace

py::object run_step(py::handle self, py::handle step, py::object dpc, py::handle record_step) {
  try {
    if (dpc.is_none()) dpc = this_module()("WrangleC")();
    py::object timer = self.attr("timer");
    timer.attr("start")();
    py::object wbk = self.attr("wbk");
    std::string noted;
    {
      StepNotes notes;
      wbk.attr("df") = dpc.attr("run_step")(wbk.attr("df"), step);
      noted = notes.text();
    }
    if (truthy(record_step)) wbk.attr("step_list").attr("append")(step);
    std::string msg = text(step.attr("get_friendly_name")()) + " completed in " +
                      text(timer.attr("seconds_passed")()) + " seconds" + noted;
    return self.attr("success")(py::str(msg));
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    std::string msg = text(step.attr("get_friendly_name")()) + " failed (" + text(h.value()) + ")";
    py::object details = this_module()("Err").attr("get_err_traceback")();
    return self.attr("error")(py::str(msg), details);
  }
}

py::object run_step_list(py::handle self, py::object steps, py::handle dpc, py::handle reset_steps,
                         py::handle record_step) {
  py::list results;
  try {
    // The worksheet's own list grows while it is walked when steps are
    // recorded: each of its steps runs once, from a snapshot.
    if (steps.ptr() == self.attr("wbk").attr("step_list").ptr()) steps = as_list(steps);
    if (truthy(reset_steps)) self.attr("reset_steps")();
    for (py::handle step : steps) {
      results.append(self.attr("run_step")(py::arg("step") = step, py::arg("dpc") = dpc,
                                           py::arg("record_step") = record_step));
      self.attr("refresh_col_view_stat")();
    }
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    logger(self).attr("error")("Could not run steps", py::arg("exc_info") = true);
    py::object details = this_module()("Err").attr("get_ex_details")(h.value());
    results.append(this_module()("OPResult")(py::arg("error") = true, py::arg("msg") = "Could not run steps",
                                             py::arg("details") = details));
  }
  return results;
}

py::object has_node_only_step(py::handle step_list) {
  return this_module()("WrangleC").attr("has_node_only_step")(step_list);
}

void reset_steps(py::handle self) {
  py::object wbk = self.attr("wbk");
  // Without a kept original the reset would put an empty table in place of
  // the working data.
  if (!truthy(wbk.attr("keep_original_df")) || wbk.attr("original_df").is_none())
    value_error("Cannot reset the steps: this worksheet keeps no original data to go back to");
  // Released first, so the old table can be freed before the copy is made.
  wbk.attr("df") = py::none();
  wbk.attr("df") = wbk.attr("original_df").attr("copy")();
  py::object is_load = this_module()("StepType").attr("is_load_step");
  py::list kept;
  for (py::handle step : wbk.attr("step_list"))
    if (truthy(is_load(step.attr("step_type")))) kept.append(step);
  wbk.attr("step_list") = kept;
  self.attr("reset_col_view_stat_list")();
}

py::object get_steps_dict(py::handle self) {
  py::list out;
  for (py::handle step : self.attr("wbk").attr("step_list")) out.append(step.attr("__dict__"));
  return out;
}

py::object get_steps_from_dict(py::handle self, py::handle step_dict_list) {
  py::list out;
  if (step_dict_list.is_none()) return out;
  py::object create = this_module()("Step").attr("create_from_dict");
  for (py::handle d : step_dict_list) {
    try {
      out.append(create(d));
    } catch (py::error_already_set& e) {
      catch_only(e);
      Handling h(e);
      logger(self).attr("error")("Could not load step from dict", py::arg("exc_info") = true);
    }
  }
  return out;
}

}  // namespace mvl::wbkm
