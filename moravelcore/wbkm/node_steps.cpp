// Steps run on the worksheet's Worker Node worker, the model files of
// prediction steps uploaded first, and the profile request.
#include <mvl/saved_dates.hpp>

#include "wbkm_common.hpp"

namespace mvl::wbkm {

py::object upload_model_files(py::handle self, py::handle model_conf_path) {
  py::object parser = this_module()("ModelSpecParser")(py::arg("model_conf_path") = model_conf_path);
  py::object files = parser.attr("get_model_artifact_list")();
  // A failed upload raises: nothing is sent to the worksheet's worker then.
  self.attr("gateway_manager")
      .attr("upload_files")(py::arg("client_path_list") = files,
                            py::arg("node_path") = this_module()("BaseDef").attr("NODE_MODEL_CACHE_PATH"),
                            py::arg("client_path_to_cut") = py::none(), py::arg("recursive") = false,
                            py::arg("skip_unmodified_files") = true,
                            py::arg("sock_client") = self.attr("sock_client"));
  return op_success();
}

py::object run_step_list_on_node_pre_processing(py::handle self, py::handle step_list) {
  py::object predict = step_type("NODE_PREDICT");
  py::object conf_key = step_param("NODE_MODEL_CONF_PATH");
  for (py::handle step : step_list) {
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

py::object run_step_list_on_node(py::handle self, py::handle step_list, py::handle reset_steps) {
  py::object pre = self.attr("_run_step_list_on_node_pre_processing")(py::arg("step_list") = step_list);
  if (!truthy(pre.attr("success"))) {
    py::object details = pre.attr("details");
    pre.attr("details") = py::str("Could not run pre processing for Worker Node steps.\n" +
                                  (details.is_none() ? std::string() : text(details)));
    return pre;
  }
  // Dates and durations go in the form a worksheet file keeps, which the
  // worker's Step.create_from_dict reads back as the same values: the
  // message's own encoding would send a date as untagged ISO text, which the
  // worker would take for a text, and a duration not at all.
  py::list dicts;
  for (py::handle step : step_list) {
    py::object fields = step.attr("__dict__");
    py::object params = fields.attr("get")("step_params");
    py::object saved = params_with_saved_dates(params);
    if (!saved) {
      dicts.append(fields);
      continue;
    }
    py::object sent = fields.attr("copy")();  // the step keeps its own values
    sent["step_params"] = saved;
    dicts.append(sent);
  }
  py::object request = this_module()("RunStepsRequest")(py::arg("step_dict_list") = dicts,
                                                        py::arg("reset_steps") = reset_steps);
  return self.attr("gateway_manager")
      .attr("get_op_result")(py::arg("sock_client") = self.attr("sock_client"), py::arg("request") = request);
}

py::object create_profile(py::handle self, py::handle sock_client, py::handle profile_uuid,
                          py::handle profile_title, py::handle compare_to_original) {
  host_assert(truthy(sock_client));
  py::object request = this_module()("ProfileWBKRequest")(
      py::arg("profile_uuid") = profile_uuid, py::arg("title") = profile_title,
      py::arg("compare_to_original") = compare_to_original);
  return self.attr("gateway_manager")
      .attr("get_op_result")(py::arg("request") = request, py::arg("sock_client") = sock_client);
}

}  // namespace mvl::wbkm
