/*
 * Holds the outcome of an operation as one status word plus message, details, error code and
 * worker id. The constructor settles the word, either from a given status or from the flags and
 * the exception in hand, and the status properties then only compare or replace that word. to_json
 * writes the attributes under the constructor's own parameter names, which lets from_json pass the
 * parsed object straight back as keyword arguments. Error codes are a separate string enum,
 * reduced to its value on the way out.
 */
#include "op_result.hpp"

namespace mvl::base_def {

namespace {

// Word indexes this array, so both must keep the same order; "unknown" comes last and has no
// enumerator.
const char* const kStatusWords[] = {"success", "warning", "error", "still_working", "unknown"};
enum Word { kSuccess, kWarning, kError, kStillWorking };

// Only None and the empty string count as empty; another falsy value such as 0 is kept as given.
bool non_empty(py::handle h) { return !h.is_none() && !(is_str(h) && PyUnicode_GET_LENGTH(h.ptr()) == 0); }

bool equals(py::handle a, const char* text) { return eq(a, py::str(text)); }

bool is_status_word(py::handle s) {
  for (const char* w : kStatusWords)
    if (equals(s, w)) return true;
  return false;
}

// The flags are read in this order, and only when no status is given.
void op_result_construct(py::handle self, py::handle unknown_flag, py::handle success_flag,
                         py::handle warning_flag, py::handle error_flag, py::handle still_working_flag,
                         py::handle status_given, py::object msg, py::object details, py::handle exc_info,
                         py::handle error_code, py::handle worker_uuid) {
  self.attr("worker_uuid") = worker_uuid;
  if (non_empty(status_given)) {
    // A given status wins over every flag and over exc_info.
    host_assert(is_status_word(status_given));
    self.attr("status") = status_given;
  } else {
    // Flags are three-valued: None (absent) is false, as in the host.
    bool unknown = mvl::truthy(unknown_flag), success = mvl::truthy(success_flag),
         warning = mvl::truthy(warning_flag), error = mvl::truthy(error_flag),
         still = mvl::truthy(still_working_flag);
    (void)unknown;  // "unknown" is the fallback below; a true flag overrides it
    // An exception in hand counts as the error flag, so exc_info=True together with success=True
    // fails the assertion below.
    if (mvl::truthy(exc_info)) {
      error = true;
      py::object ex = handled_exception();
      if (ex.is_none())
        runtime_error("OPResult(exc_info=True) needs an exception being handled; none is");
      // The caller's text comes first: msg "Load failed" with ValueError("bad") becomes "Load
      // failed", a blank line, then "ValueError occurred: bad".
      std::string m = non_empty(msg) ? mvl::str(msg) + "\n\n" : "";
      m += type_name(ex) + " occurred: " + mvl::str(ex);
      std::string d = non_empty(details) ? mvl::str(details) + "\n\n" : "";
      d += format_exc();
      msg = py::str(m);
      details = py::str(d);
    }
    // Without a flag this word stays. success=False with error=False also ends here, because the
    // shortcut below needs the other three flags to be None.
    const char* status = "unknown";
    if (success) {
      status = "success";
      host_assert(!warning && !error && !still);
    } else if (!success_flag.is_none() && warning_flag.is_none() && error_flag.is_none() &&
               still_working_flag.is_none()) {
      // success=False alone reports a failure, not an unknown outcome.
      error = true;
    }
    // error may have been set by exc_info above, so a warning flag with an exception in hand fails
    // this assertion.
    if (warning) {
      status = "warning";
      host_assert(!success && !error && !still);
    }
    if (error) {
      status = "error";
      host_assert(!success && !warning && !still);
    }
    if (still) {
      status = "still_working";
      host_assert(!success && !warning && !error);
    }
    self.attr("status") = py::str(status);
  }
  self.attr("msg") = msg;
  self.attr("details") = details;
  self.attr("error_code") = error_code;
}

template <Word W>
py::object status_is(py::handle self) {
  return py::bool_(equals(self.attr("status"), kStatusWords[W]));
}

// Assigning replaces the word whatever it was: error = False stores "success", success = False
// stores "error".
template <Word WhenTrue, Word WhenFalse>
void status_set(py::handle self, bool value) {
  self.attr("status") = py::str(kStatusWords[value ? WhenTrue : WhenFalse]);
}

py::object msgs(py::handle self) {
  py::object msg = self.attr("msg"), details = self.attr("details");
  // Without details the message is returned as stored, so the result can be None rather than text.
  if (!non_empty(details)) return msg;
  return py::str(mvl::str(msg) + "\nDetails: " + mvl::str(details));
}

py::object to_json(py::handle self) {
  py::dict d;
  for (const char* f : {"worker_uuid", "status", "msg", "details", "error_code"}) d[f] = self.attr(f);
  py::object code = d["error_code"];
  // json.dumps rejects a plain Enum member, so its value is written; after from_json the code is
  // that value, no longer the member.
  if (py::isinstance(code, mvl::attr("enum", "Enum"))) d["error_code"] = code.attr("value");
  // json.dumps defaults: ", " and ": " separators, ASCII output.
  return mvl::attr("json", "dumps")(d);
}

py::object from_json(py::handle json_str) {
  py::object d = mvl::attr("json", "loads")(json_str);
  if (!PyDict_Check(d.ptr())) type_error("OPResult JSON must be an object, not " + type_name(d));
  // Each key has to be a constructor parameter name. A written status takes the constructor's
  // given-status branch, where "unknown" is accepted too.
  PyObject* r = PyObject_Call(this_module()("OPResult").ptr(), py::tuple().ptr(), d.ptr());
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

}  // namespace

py::object make_op_result_error_code() {
  return make_str_enum({.name = "OPResultErrorCode",
                        .module = mod("base_def"),
                        .members = named_members({"OPT_IN_REQUIRED", "DRY_RUN_OPERATION",
                                                  "UNAUTHORIZED_OPERATION", "ACCESS_DENIED", "SSO_ERROR"}),
                        .text = EnumText::Upper,
                        .kind_word = "OPResultErrorCode"});
}

py::object make_op_result() {
  std::vector<Param> params = {"self"};
  for (const char* n : {"unknown", "success", "warning", "error", "still_working", "status", "msg", "details",
                        "exc_info", "error_code", "worker_uuid"})
    params.push_back(Param(n).none());
  // still_working and msgs get no setter, unlike the three outcome properties.
  return ClassBuilder("OPResult", mod("base_def"))
      .method("__init__", std::move(params), impl<&op_result_construct>)
      .prop("success", impl<&status_is<kSuccess>>, impl<&status_set<kSuccess, kError>>)
      .prop("warning", impl<&status_is<kWarning>>, impl<&status_set<kWarning, kSuccess>>)
      .prop("error", impl<&status_is<kError>>, impl<&status_set<kError, kSuccess>>)
      .prop("still_working", impl<&status_is<kStillWorking>>)
      .prop("msgs", impl<&msgs>)
      .method("to_json", {"self"}, impl<&to_json>)
      .static_method("from_json", {"json_str"}, impl<&from_json>)
      .build();
}

}  // namespace mvl::base_def
