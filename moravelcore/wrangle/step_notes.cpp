/*
 * Makes the warning class and the context variable, and reports step changes through them. Both
 * reporting functions look these objects up by name on the module at each call, and note_change
 * ends in note_possible, so a list set in the context variable gets the messages of both.
 */
#include "step_notes.hpp"

namespace mvl::wrangle {

py::object make_step_change_warning(const std::string& module) {
  return mvl::make_exception(
      "StepChangeWarning", module, PyExc_UserWarning,
      "A step changed what its parameters did not ask for: cells a type change made missing, texts a\n"
      "Boolean change made True, a column to rename that the frame lacks. The message names the step kind,\n"
      "the column and the first values. The worksheet manager's result and activity log say it too.\n"
      "Example:\n"
      "    import warnings\n"
      "    dates = Step(StepType.CHANGE_COLUMN_TYPE, {\"COLUMN_NAME\": \"d\", \"COLUMN_TYPE\": \"Date "
      "Time\"})\n"
      "    with warnings.catch_warnings(record=True) as caught:\n"
      "        warnings.simplefilter(\"always\")\n"
      "        WrangleC().run_step(pd.DataFrame({\"d\": [\"2021-08-03\", \"soon\"]}), dates)\n"
      "    caught[0].category is StepChangeWarning, \"'soon'\" in str(caught[0].message)  # (True, True)");
}

py::object make_step_notes_var() {
  // Without the None default, get() would raise LookupError where no caller has set a list.
  return mvl::attr("contextvars", "ContextVar")("moravelcore_step_notes", py::arg("default") = py::none());
}

void note_possible(const std::string& msg) {
  py::str text(msg);
  py::object sink = this_module()("_step_notes").attr("get")();
  // With None as the sink the note is dropped; a failed append leaves a Python error set, which
  // must be thrown on.
  if (PyList_Check(sink.ptr()) && PyList_Append(sink.ptr(), text.ptr()) < 0) throw py::error_already_set();
}

void note_change(const std::string& msg) {
  // Comes first, so a warning raised as an error leaves no note; one the filters silence is still
  // noted.
  mvl::attr("warnings", "warn")(py::str(msg), this_module()("StepChangeWarning"), py::arg("stacklevel") = 1);
  note_possible(msg);
}

}  // namespace mvl::wrangle
