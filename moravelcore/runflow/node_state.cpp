// The node worksheet's state mirrored locally, the wait for a free node
// worksheet, and the pipeline's current data.
#include "runflow_common.hpp"

namespace mvl::runflow {

namespace {
// Both parts are joined by one space whatever they hold, so an empty details leaves a trailing
// space; run_step in the pipeline adds details only when there are some.
std::string msg_and_details(py::handle op) { return text(op.attr("msg")) + " " + text(op.attr("details")); }
}  // namespace

// One round trip to the node: its steps replace the local ones and its busy flag is returned.
// wait_for_free_sec is only passed on in the request; nothing here waits by itself.
py::object refresh_node_wbk_state(py::handle self, py::handle wait_for_free_sec) {
  py::object wbkm = wbkm_of(self, "_refresh_node_wbk_state");
  py::object req =
      pkg("req_def").attr("GetWBKStateRequest")(py::arg("wait_for_free_sec") = wait_for_free_sec);
  py::object resp =
      wbkm.attr("gateway_manager")
          .attr("get_response")(py::arg("sock_client") = wbkm.attr("sock_client"), py::arg("request") = req);
  py::object op = resp.attr("op_result");
  // Checked before anything local changes, so a failed answer raises and leaves the mirrored steps
  // as they were.
  if (!truthy(op.attr("success")))
    system_error("Could not load state from Worker Node. " + msg_and_details(op));
  py::object busy = resp.attr("busy");
  py::object steps = wbkm.attr("get_steps_from_dict")(resp.attr("step_dict_list"));
  // The steps are mirrored even when the node is still busy, so each poll of
  // wait_until_wbk_is_free also brings the local list up to date.
  wbkm.attr("update_steps")(py::arg("new_step_list") = steps);
  return busy;
}

// Polls the node until it reports that it is not busy. The time limit is tested only after a busy
// answer and a pause, so at least one poll is made even with a timeout of 0, and a free answer
// wins over an expired limit.
void wait_until_wbk_is_free(py::handle self, py::handle timeout_min) {
  if (!using_node(self)) return;
  // The clock and the pause are the host's, looked up at each use.
  auto now = [] { return as_double(loaded("time").attr("time")()); };
  const double start = now();
  // Minutes become seconds to match the clock: the default of 600 gives 36000.
  const double limit = as_double(timeout_min) * 60.0;
  // The first request asks with 3 seconds so that the waiting message appears soon; later ones ask
  // with 60, which also marks a repeated round and adds "still " to the message.
  int wait_sec = 3;
  for (;;) {
    if (!truthy(self.attr("_refresh_node_wbk_state")(py::int_(wait_sec)))) return;
    println(std::string("Worker Node is ") + (wait_sec == 60 ? "still " : "") +
            "busy executing steps. Waiting.. ");
    loaded("time").attr("sleep")(py::int_(3));
    // The limit is not a hard stop. With timeout_min 1, a check at 59 seconds passes and one more
    // request is sent, so the error can come later than the limit by that request and its 3 second
    // pause.
    if (now() - start > limit)
      raise(PyExc_TimeoutError,
            "Timed out waiting for Worker Node to be free. Please fix or change using timeout_min=");
    wait_sec = 60;
  }
}

// Fetches the frame without waiting for running steps; get_df_copy does the waiting first. The
// gateway answers with a pair, the frame at 0 and the operation's result at 1, and the frame is
// handed out only once the result reports success.
py::object get_df_from_node(py::handle self) {
  py::object wbkm = wbkm_of(self, "_get_df_from_node");
  py::object req = pkg("req_def").attr("GetDFRequest")();
  py::tuple pair =
      wbkm.attr("gateway_manager")
          .attr("get_df")(py::arg("sock_client") = wbkm.attr("sock_client"), py::arg("request") = req);
  py::object op = pair[1];
  if (!truthy(op.attr("success")))
    system_error("Could not load dataframe from Worker Node. \n" + msg_and_details(op));
  return pair[0];
}

// On a node the wait must come before the fetch, or the frame could be taken while steps are still
// running. Locally timeout_min is unused and the frame is copied, so the caller's edits do not
// reach the worksheet.
py::object get_df_copy(py::handle self, py::handle timeout_min) {
  if (using_node(self)) {
    self.attr("wait_until_wbk_is_free")(timeout_min);
    return self.attr("_get_df_from_node")();
  }
  return self.attr("wbkm").attr("wbk").attr("df").attr("copy")();
}

}  // namespace mvl::runflow
