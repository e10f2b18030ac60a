// Recorded steps applied to the worksheet's own data frame, the reset to the
// data as loaded, and the step dictionaries.
#include "wbkm_common.hpp"

namespace mvl::wbkm {

// self, step, dpc, record_step
py::object run_step(Args& a) {
  py::handle self = a[0], step = a[1];
  try {
    py::object dpc = a.obj(2);
    if (dpc.is_none()) dpc = g()("WrangleC")();
    py::object timer = self.attr("timer");
    timer.attr("start")();
    py::object wbk = self.attr("wbk");
    wbk.attr("df") = dpc.attr("run_step")(wbk.attr("df"), step);
    if (truthy(a[3])) wbk.attr("step_list").attr("append")(step);
    std::string msg = text(step.attr("get_friendly_name")()) + " completed in " +
                      text(timer.attr("seconds_passed")()) + " seconds";
    return self.attr("success")(py::str(msg));
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    std::string msg = text(step.attr("get_friendly_name")()) + " failed (" + text(h.value()) + ")";
    py::object details = g()("Err").attr("get_err_traceback")();
    return self.attr("error")(py::str(msg), details);
  }
}

// self, step_list, dpc, reset_steps, record_step
py::object run_step_list(Args& a) {
  py::handle self = a[0];
  py::list results;
  try {
    py::object steps = a.obj(1);
    // The worksheet's own list grows while it is walked when steps are
    // recorded: each of its steps runs once, from a snapshot.
    if (steps.ptr() == self.attr("wbk").attr("step_list").ptr()) steps = as_list(steps);
    if (truthy(a[3])) self.attr("reset_steps")();
    for (py::handle step : steps) {
      results.append(self.attr("run_step")(py::arg("step") = step, py::arg("dpc") = a[2],
                                           py::arg("record_step") = a[4]));
      self.attr("refresh_col_view_stat")();
    }
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    logger(self).attr("error")("Could not run steps", py::arg("exc_info") = true);
    py::object details = g()("Err").attr("get_ex_details")(h.value());
    results.append(g()("OPResult")(py::arg("error") = true, py::arg("msg") = "Could not run steps",
                                   py::arg("details") = details));
  }
  return results;
}

py::object has_node_only_step(Args& a) { return g()("WrangleC").attr("has_node_only_step")(a[0]); }

py::object reset_steps(Args& a) {
  py::handle self = a[0];
  py::object wbk = self.attr("wbk");
  // Without a kept original the reset would put an empty table in place of
  // the working data.
  if (!truthy(wbk.attr("keep_original_df")) || wbk.attr("original_df").is_none())
    value_error("Cannot reset the steps: this worksheet keeps no original data to go back to");
  // Released first, so the old table can be freed before the copy is made.
  wbk.attr("df") = py::none();
  wbk.attr("df") = wbk.attr("original_df").attr("copy")();
  py::object is_load = g()("StepType").attr("is_load_step");
  py::list kept;
  for (py::handle step : wbk.attr("step_list"))
    if (truthy(is_load(step.attr("step_type")))) kept.append(step);
  wbk.attr("step_list") = kept;
  self.attr("reset_col_view_stat_list")();
  return py::none();
}

py::object get_steps_dict(Args& a) {
  py::list out;
  for (py::handle step : a[0].attr("wbk").attr("step_list")) out.append(step.attr("__dict__"));
  return out;
}

// self, step_dict_list
py::object get_steps_from_dict(Args& a) {
  py::list out;
  if (a.is_none(1)) return out;
  py::object create = g()("Step").attr("create_from_dict");
  for (py::handle d : a[1]) {
    try {
      out.append(create(d));
    } catch (py::error_already_set& e) {
      catch_only(e);
      Handling h(e);
      logger(a[0]).attr("error")("Could not load step from dict", py::arg("exc_info") = true);
    }
  }
  return out;
}

}  // namespace mvl::wbkm
