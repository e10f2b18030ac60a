// Models on the Worker Node: build and wait, register, search, predict.
#include "runflow_common.hpp"

namespace mvl::runflow {

namespace {

py::object req(const char* name) { return imp("moravelcore.req_def").attr(name); }

// The method named by how decides the shape of the answer: callers of get_response find success
// under op_result, while the caller of get_op_result reads it directly.
py::object send(py::handle wbkm, const char* how, py::handle request) {
  return wbkm.attr("gateway_manager")
      .attr(how)(py::arg("sock_client") = wbkm.attr("sock_client"), py::arg("request") = request);
}

bool completed(py::handle response) {
  return eq(response.attr("model_config").attr("state"),
            this_module()("BaseDef").attr("MODEL_STATE_COMPLETED"));
}

// None and empty values, such as an empty string or list, both count as absent.
bool present(py::handle v) { return !v.is_none() && truthy(v); }

void print_items(const char* lead, py::handle v) { println(std::string(lead) + " " + text(v)); }

}  // namespace

// Sends one build request, then asks for the status until the model is completed, the time is up
// or too many checks fail in a row. Returns the model configuration of the last response.
py::object build_model(py::handle self, py::handle model_conf_file, py::object model_conf_json,
                       py::handle timeout_min) {
  println("Starting to build AI model");
  // If both arguments are given the JSON text wins and the file is not read.
  if (!present(model_conf_json)) {
    if (!present(model_conf_file))
      attribute_error(
          "if model_conf_json parameter is not provided, model_conf_file parameter must be provided");
    model_conf_json = self.attr("_read_conn_conf_json")(model_conf_file);
  }
  py::object wbkm = wbkm_of(self, "build_model");
  py::object conf = req("ModelConfFactory").attr("create_or_get")(model_conf_json);
  py::object request =
      req("CreateModelRequest")(py::arg("model_config") = conf, py::arg("status_check") = false);
  py::object resp = send(wbkm, "get_response", request);
  // Stored before it is checked, and again after each status check, so register_model judges the
  // latest answer even when this call ends in an error.
  self.attr("create_model_response") = resp;
  if (!truthy(resp.attr("op_result").attr("success")))
    system_error("Could not build model.\n" + text(resp.attr("op_result").attr("msgs")));
  if (!completed(resp)) {
    // Built once from the first response's configuration and sent again unchanged at each check;
    // status_check is what sets it apart from a new build.
    py::object check = req("CreateModelRequest")(py::arg("model_config") = resp.attr("model_config"),
                                                 py::arg("status_check") = true);
    int retry = 0;
    const double start = as_double(loaded("time").attr("time")());
    for (;;) {
      // The pause comes first because the build was reported unfinished a moment ago.
      loaded("time").attr("sleep")(py::int_(20));
      resp = send(wbkm, "get_response", check);
      self.attr("create_model_response") = resp;
      if (!truthy(resp.attr("op_result").attr("success"))) {
        // Three failed checks in a row are tolerated and the fourth raises: retry goes 0, 1, 2, 3
        // and is then caught by this test. A failed check skips the time-out test below.
        if (retry >= 3) system_error("Could not build model.\n" + text(resp.attr("op_result").attr("msgs")));
        ++retry;
        continue;
      }
      // Any good answer clears the count, so only consecutive failures add up.
      retry = 0;
      // Completion is tested before the time limit, so a build found finished late still counts as
      // a success.
      if (completed(resp)) break;
      // Cut down to whole minutes: with timeout_min at 60, a check at 60 minutes 50 seconds gives
      // 60, which is not over, and the error comes from minute 61 on.
      const long long current_min =
          static_cast<long long>((as_double(loaded("time").attr("time")()) - start) / 60.0);
      // Compared as Python objects, so timeout_min may be an int or a float; -1 means the
      // comparison itself raised, as it does for None.
      const int over = PyObject_RichCompareBool(py::int_(current_min).ptr(), timeout_min.ptr(), Py_GT);
      if (over < 0) throw py::error_already_set();
      if (over)
        raise(
            PyExc_TimeoutError,
            "AI Model building did not finish in " + std::to_string(current_min) +
                " minutes. Please do one or more of the following:\n- Increase time-out minutes by passing "
                "timeout_min=xxx parameter\n- Check model log files on Worker Node under "
                "~/models/model_name/date/logs/*.log\n- Check model configuration and limit algorithms for "
                "complex "
                "problems to speed up training\n- Check training data to make sure it contains relevant and "
                "sufficient data\n");
    }
  }
  println("AI model build completed");
  py::object mc = resp.attr("model_config");
  // Errors reported inside a completed model are written out but do not raise, and the
  // configuration is still returned. Those in errors make register_model refuse later; those in
  // excel_errors do not.
  if (present(mc.attr("errors")))
    write_stderr("Error occurred while building full-fledged model:\n" + text(mc.attr("errors")) + "\n");
  if (present(mc.attr("excel_errors")))
    write_stderr("Error occurred while building Excel model:\n" + text(mc.attr("excel_errors")) + "\n");
  if (!mc.attr("score").is_none()) print_items("Model score: ", mc.attr("score"));
  if (!mc.attr("excel_score").is_none()) print_items("Excel model score: ", mc.attr("excel_score"));
  return mc;
}

void register_model(py::handle self) {
  // The checks run from the broadest to the narrowest, since the later ones read fields of the
  // response that the first has shown to exist.
  py::object resp = self.attr("create_model_response");
  if (resp.is_none()) system_error("Cannot register model. There is no previously built AI model");
  if (!truthy(resp.attr("op_result").attr("success")))
    system_error("Cannot register model. The latest AI model build was not successful");
  // A build that timed out left an unfinished model.
  if (!completed(resp)) system_error("Cannot register model. The latest AI model build did not complete");
  if (present(resp.attr("model_config").attr("errors")))
    system_error("Cannot register model. The latest AI model build had errors");
  println("Registering last built AI model\n(Using mlflow database which was configured during model build)");
  py::object wbkm = wbkm_of(self, "register_model");
  py::object request =
      req("RegisterModelRequest")(py::arg("model_dir") = resp.attr("model_config").attr("model_dir"));
  // A registration the node turns down is written to stderr and does not raise, unlike the checks
  // above.
  py::object op = send(wbkm, "get_op_result", request);
  if (truthy(op.attr("success")))
    println("AI model registered successfully");
  else
    write_stderr("Could not register AI model.\n" + text(op.attr("msgs")) + "\n");
}

py::object find_model(py::handle self, py::handle model_text) {
  py::object wbkm = wbkm_of(self, "find_model");
  // The search text travels in base64, as the field filter_string_b64 expects.
  py::object filter = b64_text(model_text);
  py::object uri = this_module()("base_conf_glbl").attr("mlflow__db_conn_str");
  py::object request =
      req("SearchModelsRequest")(py::arg("mlflow_tracking_uri") = uri, py::arg("filter_string_b64") = filter,
                                 py::arg("max_results") = 100);
  py::object resp = send(wbkm, "get_response", request);
  // A failed search gives None instead of raising, so callers must tell it apart from a search
  // that found nothing.
  if (truthy(resp.attr("op_result").attr("success"))) return resp.attr("model_search_results");
  return py::none();
}

void predict(py::handle self, py::handle mlflow_model_uri, py::handle new_column_name,
             py::handle column_names) {
  // Nothing is sent to the node directly here; the prediction is handed to run_new_step as a
  // pipeline step with its parameters.
  py::dict params;
  params[step_param("NODE_MODEL_MLFLOW_TRACKING_URI")] =
      this_module()("base_conf_glbl").attr("mlflow__db_conn_str");
  params[step_param("NODE_MODEL_MLFLOW_MODEL_URI")] = mlflow_model_uri;
  params[step_param("NEW_COLUMN_NAME")] = new_column_name;
  params[step_param("COLUMN_LIST")] = column_names;
  run_new_step(self, "NODE_PREDICT", params);
}

}  // namespace mvl::runflow
