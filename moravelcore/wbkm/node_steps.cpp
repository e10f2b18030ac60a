// Steps run on the worksheet's Worker Node worker, the model files of
// prediction steps uploaded first, and the profile request.
#include "wbkm_common.hpp"

namespace mvl::wbkm {

// self, model_conf_path
py::object upload_model_files(Args& a) {
  py::handle self = a[0];
  py::object parser = g()("ModelSpecParser")(py::arg("model_conf_path") = a[1]);
  py::object files = parser.attr("get_model_artifact_list")();
  // A failed upload raises: nothing is sent to the worksheet's worker then.
  self.attr("gateway_manager")
      .attr("upload_files")(py::arg("client_path_list") = files,
                            py::arg("node_path") = g()("BaseDef").attr("NODE_MODEL_CACHE_PATH"),
                            py::arg("client_path_to_cut") = py::none(), py::arg("recursive") = false,
                            py::arg("skip_unmodified_files") = true,
                            py::arg("sock_client") = self.attr("sock_client"));
  return op_success();
}

py::object run_step_list_on_node_pre_processing(Args& a) {
  py::handle self = a[0];
  py::object predict = step_type("NODE_PREDICT");
  py::object conf_key = step_param("NODE_MODEL_CONF_PATH");
  for (py::handle step : a[1]) {
    if (!eq(step.attr("step_type"), predict)) continue;
    py::object params = step.attr("step_params");
    if (params.is_none()) continue;
    int has = PySequence_Contains(params.ptr(), conf_key.ptr());
    if (has < 0) throw py::error_already_set();
    if (!has) continue;  // a model named by its tracking and model addresses
    py::object r = self.attr("_upload_model_files")(params[conf_key]);
    if (!truthy(r.attr("success"))) return r;
  }
  return op_success();
}

// self, step_list, reset_steps
py::object run_step_list_on_node(Args& a) {
  py::handle self = a[0];
  py::object pre = self.attr("_run_step_list_on_node_pre_processing")(py::arg("step_list") = a[1]);
  if (!truthy(pre.attr("success"))) {
    py::object details = pre.attr("details");
    pre.attr("details") = py::str("Could not run pre processing for Worker Node steps.\n" +
                                  (details.is_none() ? std::string() : text(details)));
    return pre;
  }
  py::list dicts;
  for (py::handle step : a[1]) dicts.append(step.attr("__dict__"));
  py::object request =
      g()("RunStepsRequest")(py::arg("step_dict_list") = dicts, py::arg("reset_steps") = a[2]);
  return self.attr("gateway_manager")
      .attr("get_op_result")(py::arg("sock_client") = self.attr("sock_client"), py::arg("request") = request);
}

// self, sock_client, profile_uuid, profile_title, compare_to_original
py::object create_profile(Args& a) {
  host_assert(truthy(a[1]));
  py::object request = g()("ProfileWBKRequest")(py::arg("profile_uuid") = a[2], py::arg("title") = a[3],
                                                py::arg("compare_to_original") = a[4]);
  return a[0]
      .attr("gateway_manager")
      .attr("get_op_result")(py::arg("request") = request, py::arg("sock_client") = a[1]);
}

}  // namespace mvl::wbkm
