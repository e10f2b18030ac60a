// The activity log: system entries, comments, the outcome pair success/error,
// the question of others' comments and the latency entry of a new worker.
#include <cmath>

#include "wbkm_common.hpp"

namespace mvl::wbkm {

namespace {

py::object activity(const char* kind, const char* name) { return this_module()(kind).attr(name); }

void append_entry(py::handle self, const char* state, py::handle text, const char* type) {
  py::object entry = this_module()("ActivityLog")(
      activity("ActivityState", state), text, activity("ActivityType", type), self.attr("_current_username"));
  self.attr("wbk").attr("activity_log_list").attr("append")(entry);
}

// The entry text of an outcome: the message, then the details when they test true.
py::str outcome_text(py::handle msg, py::handle details) {
  std::string t = text(msg);
  if (truthy(details)) t += "\nDetails: " + text(details);
  return py::str(t);
}

}  // namespace

void add_sys_log_loading_success(py::handle self, py::handle success_log_message) {
  append_entry(self, "SUCCESSFUL", success_log_message, "SYS_LOG");
}
void add_sys_log_success(py::handle self, py::handle success_log_message) {
  append_entry(self, "SUCCESSFUL", success_log_message, "SYS_LOG");
}
void add_sys_log_err(py::handle self, py::handle err_log_message) {
  append_entry(self, "ERROR", err_log_message, "SYS_LOG");
}
void add_comment(py::handle self, py::handle comment_text) {
  append_entry(self, "SUCCESSFUL", comment_text, "COMMENT");
}

py::object success(py::handle self, py::handle msg, py::handle details) {
  self.attr("add_sys_log_success")(outcome_text(msg, details));
  return this_module()("OPResult")(py::arg("success") = true, py::arg("msg") = msg,
                                   py::arg("details") = details);
}
py::object error(py::handle self, py::handle msg, py::handle details) {
  self.attr("add_sys_log_err")(outcome_text(msg, details));
  return this_module()("OPResult")(py::arg("error") = true, py::arg("msg") = msg,
                                   py::arg("details") = details);
}

// A success whose activity entry also tells `note` (a warning the result
// itself does not change for).
py::object success_noted(py::handle self, py::handle msg, const std::string& note) {
  self.attr("add_sys_log_success")(py::str(text(msg) + "\n" + note));
  return this_module()("OPResult")(py::arg("success") = true, py::arg("msg") = msg,
                                   py::arg("details") = py::none());
}

py::object has_others_comment(py::handle self) {
  py::object log = self.attr("wbk").attr("activity_log_list");
  if (log.is_none() || !truthy(log)) return py::bool_(false);
  py::object me = self.attr("_current_username");
  for (py::handle entry : log) {
    if (!truthy(entry.attr("is_comment"))) continue;
    if (!truthy(entry.attr("belongs_to")(me))) return py::bool_(true);
  }
  return py::bool_(false);
}

namespace {

const char* latency_word(long long ms) {
  if (ms <= 30) return "very fast";
  if (ms <= 50) return "fast";
  if (ms <= 100) return "medium";
  if (ms <= 300) return "slow";
  return "very slow";
}

}  // namespace

void append_latency_activity_log(py::handle self, py::handle client) {
  // float() of the reading, its own error kept (a cast would replace it)
  const double sec = as_double(client.attr("ping_last_result_sec"));
  if (!(sec > 0)) return;
  const long long ms = static_cast<long long>(std::trunc(sec * 1000));
  py::object node = client.attr("node");
  std::string t = "Created a dedicated Worker Node worker for this data tab in " +
                  text(self.attr("timer").attr("seconds_passed")()) +
                  " seconds.\nDNS: " + text(node.attr("dns_address")) +
                  " Instance id: " + text(node.attr("instance_id")) +
                  "\nTested network connection quality, API latency is " + std::to_string(ms) +
                  " milliseconds (" + latency_word(ms) + ").";
  self.attr("add_sys_log_success")(py::str(t));
}

}  // namespace mvl::wbkm
