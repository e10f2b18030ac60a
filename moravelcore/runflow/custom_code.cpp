// Code brought by the caller: custom code steps, UDF texts for formulas,
// and SQL steps for the node.
#include "runflow_common.hpp"

namespace mvl::runflow {

py::object get_custom_function_code(Args& a) {
  try {
    py::module_ inspect = imp("inspect");
    if (!PyCallable_Check(a[0].ptr()))
      attribute_error("Parameter passed as custom code is not a function (not callable)");
    return inspect.attr("getsource")(a[0]);
  } catch (py::error_already_set& e) {
    catch_only(e);
    py::raise_from(e, PyExc_AttributeError, "Could not capture custom code");
    throw py::error_already_set();
  }
}

// self, udf
py::object register_udf_code(Args& a) {
  py::module_ inspect = imp("inspect");
  if (!PyCallable_Check(a[1].ptr())) attribute_error("The passed parameter is not a function");
  py::object code = inspect.attr("getsource")(a[1]);
  a[0].attr("_arr_non_gui_udf_code").attr("append")(code);
  return py::none();
}

py::object get_registered_udf_code_list(Args& a) { return a[0].attr("_arr_non_gui_udf_code"); }

// self, custom_function
py::object run_custom_code(Args& a) {
  py::handle self = a[0];
  py::object code = self.attr("_get_custom_function_code")(a[1]);
  if (!truthy(code)) return py::none();
  py::dict params;
  const bool node = using_node(self);
  params[step_param("CODE_BLOCK")] = node ? b64_text(code) : code;
  params[step_param("CODE_BLOCK_IS_ENCODED")] = py::bool_(node);
  run_new_step(self, "RUN_CODE", params);
  return py::none();
}

// self, custom_sql, sql_table_name
py::object run_custom_sql(Args& a) {
  py::dict params;
  params[step_param("CODE_BLOCK")] = b64_text(a[1]);
  params[step_param("TABLE_NAME")] = a[2];
  run_new_step(a[0], "NODE_RUN_SQL", params);
  return py::none();
}

}  // namespace mvl::runflow
