// Code brought by the caller: custom code steps, UDF texts for formulas,
// and SQL steps for the node.
#include "runflow_common.hpp"

namespace mvl::runflow {

py::object get_custom_function_code(py::handle custom_function) {
  try {
    py::module_ inspect = imp("inspect");
    // This error is raised inside the try, so it too reaches the caller as "Could not capture
    // custom code", with the original as its cause.
    if (!PyCallable_Check(custom_function.ptr()))
      attribute_error("Parameter passed as custom code is not a function (not callable)");
    return inspect.attr("getsource")(custom_function);
  } catch (py::error_already_set& e) {
    catch_only(e);
    // raise_from only sets the Python error; the throw below carries it out.
    py::raise_from(e, PyExc_AttributeError, "Could not capture custom code");
    throw py::error_already_set();
  }
}

void register_udf_code(py::handle self, py::handle udf) {
  py::module_ inspect = imp("inspect");
  if (!PyCallable_Check(udf.ptr())) attribute_error("The passed parameter is not a function");
  // Source that cannot be found, as for a built-in, raises here without the rewording
  // get_custom_function_code does.
  py::object code = inspect.attr("getsource")(udf);
  self.attr("_arr_non_gui_udf_code").attr("append")(code);
}

py::object get_registered_udf_code_list(py::handle self) { return self.attr("_arr_non_gui_udf_code"); }

void run_custom_code(py::handle self, py::handle custom_function) {
  py::object code = self.attr("_get_custom_function_code")(custom_function);
  // Empty source adds no step.
  if (!truthy(code)) return;
  py::dict params;
  const bool node = using_node(self);
  // The text and its flag must follow the same node value, since the flag tells the reader of the
  // step whether to decode.
  params[step_param("CODE_BLOCK")] = node ? b64_text(code) : code;
  params[step_param("CODE_BLOCK_IS_ENCODED")] = py::bool_(node);
  run_new_step(self, "RUN_CODE", params);
}

void run_custom_sql(py::handle self, py::handle custom_sql, py::handle sql_table_name) {
  py::dict params;
  // SQL is encoded unconditionally, so no flag goes with it.
  params[step_param("CODE_BLOCK")] = b64_text(custom_sql);
  params[step_param("TABLE_NAME")] = sql_table_name;
  run_new_step(self, "NODE_RUN_SQL", params);
}

}  // namespace mvl::runflow
