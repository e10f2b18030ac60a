// The activity log: system entries, comments, the outcome pair success/error,
// the question of others' comments and the latency entry of a new worker.
#include <cmath>

#include "wbkm_common.hpp"

namespace mvl::wbkm {

namespace {

py::object activity(const char* kind, const char* name) { return g()(kind).attr(name); }

void append_entry(py::handle self, const char* state, py::handle text, const char* type) {
  py::object entry = g()("ActivityLog")(activity("ActivityState", state), text,
                                        activity("ActivityType", type), self.attr("_current_username"));
  self.attr("wbk").attr("activity_log_list").attr("append")(entry);
}

// The entry text of an outcome: the message, then the details when they test true.
py::str outcome_text(py::handle msg, py::handle details) {
  std::string t = text(msg);
  if (truthy(details)) t += "\nDetails: " + text(details);
  return py::str(t);
}

}  // namespace

py::object add_sys_log_loading_success(Args& a) {
  append_entry(a[0], "SUCCESSFUL", a[1], "SYS_LOG");
  return py::none();
}
py::object add_sys_log_success(Args& a) {
  append_entry(a[0], "SUCCESSFUL", a[1], "SYS_LOG");
  return py::none();
}
py::object add_sys_log_err(Args& a) {
  append_entry(a[0], "ERROR", a[1], "SYS_LOG");
  return py::none();
}
py::object add_comment(Args& a) {
  append_entry(a[0], "SUCCESSFUL", a[1], "COMMENT");
  return py::none();
}

// self, msg, details
py::object success(Args& a) {
  a[0].attr("add_sys_log_success")(outcome_text(a[1], a[2]));
  return g()("OPResult")(py::arg("success") = true, py::arg("msg") = a[1], py::arg("details") = a[2]);
}
py::object error(Args& a) {
  a[0].attr("add_sys_log_err")(outcome_text(a[1], a[2]));
  return g()("OPResult")(py::arg("error") = true, py::arg("msg") = a[1], py::arg("details") = a[2]);
}

// A success whose activity entry also tells `note` (a warning the result
// itself does not change for).
py::object success_noted(py::handle self, py::handle msg, const std::string& note) {
  self.attr("add_sys_log_success")(py::str(text(msg) + "\n" + note));
  return g()("OPResult")(py::arg("success") = true, py::arg("msg") = msg, py::arg("details") = py::none());
}

py::object has_others_comment(Args& a) {
  py::handle self = a[0];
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

py::object append_latency_activity_log(Args& a) {
  py::handle self = a[0], client = a[1];
  // float() of the reading, its own error kept (a cast would replace it)
  const double sec = as_double(client.attr("ping_last_result_sec"));
  if (!(sec > 0)) return py::none();
  const long long ms = static_cast<long long>(std::trunc(sec * 1000));
  py::object node = client.attr("node");
  std::string t = "Created a dedicated Worker Node worker for this data tab in " +
                  text(self.attr("timer").attr("seconds_passed")()) +
                  " seconds.\nDNS: " + text(node.attr("dns_address")) +
                  " Instance id: " + text(node.attr("instance_id")) +
                  "\nTested network connection quality, API latency is " + std::to_string(ms) +
                  " milliseconds (" + latency_word(ms) + ").";
  self.attr("add_sys_log_success")(py::str(t));
  return py::none();
}

}  // namespace mvl::wbkm
