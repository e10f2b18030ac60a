#include "op_result.hpp"

namespace mvl::base_def {

namespace {

const char* const kStatusWords[] = {"success", "warning", "error", "still_working", "unknown"};

bool non_empty(py::handle h) { return !h.is_none() && !(is_str(h) && PyUnicode_GET_LENGTH(h.ptr()) == 0); }

bool equals(py::handle a, const char* text) { return eq(a, py::str(text)); }

bool is_status_word(py::handle s) {
  for (const char* w : kStatusWords)
    if (equals(s, w)) return true;
  return false;
}

// Constructor parameters after self, in their public order.
enum Arg { Self, Unknown, Success, Warning, Error, StillWorking, Status, Msg, Details, ExcInfo, ErrorCode, WorkerUuid };

py::object construct(Args& a) {
  py::handle self = a[Self];
  self.attr("worker_uuid") = a[WorkerUuid];
  py::object msg = a.obj(Msg), details = a.obj(Details);
  if (non_empty(a[Status])) {
    // A given status wins over every flag and over exc_info.
    host_assert(is_status_word(a[Status]));
    self.attr("status") = a[Status];
  } else {
    // Flags are three-valued: None (absent) is false, as in the host.
    bool unknown = mvl::truthy(a[Unknown]), success = mvl::truthy(a[Success]), warning = mvl::truthy(a[Warning]),
         error = mvl::truthy(a[Error]), still = mvl::truthy(a[StillWorking]);
    (void)unknown;  // "unknown" is the fallback below; a true flag overrides it
    if (mvl::truthy(a[ExcInfo])) {
      error = true;
      py::object ex = handled_exception();
      if (ex.is_none())
        runtime_error("OPResult(exc_info=True) needs an exception being handled; none is");
      std::string m = non_empty(msg) ? mvl::str(msg) + "\n\n" : "";
      m += type_name(ex) + " occurred: " + mvl::str(ex);
      std::string d = non_empty(details) ? mvl::str(details) + "\n\n" : "";
      d += format_exc();
      msg = py::str(m);
      details = py::str(d);
    }
    const char* status = "unknown";
    if (success) {
      status = "success";
      host_assert(!warning && !error && !still);
    } else if (!a[Success].is_none() && a[Warning].is_none() && a[Error].is_none() && a[StillWorking].is_none()) {
      // success=False alone reports a failure, not an unknown outcome.
      error = true;
    }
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
  self.attr("error_code") = a[ErrorCode];
  return py::none();
}

Body status_is(const char* word) {
  return [word](Args& a) -> py::object { return py::bool_(equals(a[0].attr("status"), word)); };
}

Body status_set(const char* when_true, const char* when_false) {
  return [when_true, when_false](Args& a) -> py::object {
    a[0].attr("status") = py::str(mvl::truthy(a[1]) ? when_true : when_false);
    return py::none();
  };
}

py::object msgs(Args& a) {
  py::object msg = a[0].attr("msg"), details = a[0].attr("details");
  if (!non_empty(details)) return msg;
  return py::str(mvl::str(msg) + "\nDetails: " + mvl::str(details));
}

py::object to_json(Args& a) {
  py::handle self = a[0];
  py::dict d;
  for (const char* f : {"worker_uuid", "status", "msg", "details", "error_code"}) d[f] = self.attr(f);
  py::object code = d["error_code"];
  if (py::isinstance(code, mvl::attr("enum", "Enum"))) d["error_code"] = code.attr("value");
  // json.dumps defaults: ", " and ": " separators, ASCII output.
  return mvl::attr("json", "dumps")(d);
}

py::object from_json(Args& a) {
  py::object d = mvl::attr("json", "loads")(a[0]);
  if (!PyDict_Check(d.ptr())) type_error("OPResult JSON must be an object, not " + type_name(d));
  PyObject* r = PyObject_Call(pkg("base_def").attr("OPResult").ptr(), py::tuple().ptr(), d.ptr());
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
  return ClassBuilder("OPResult", mod("base_def"))
      .method("__init__", std::move(params), construct)
      .prop("success", status_is("success"), status_set("success", "error"))
      .prop("warning", status_is("warning"), status_set("warning", "success"))
      .prop("error", status_is("error"), status_set("error", "success"))
      .prop("still_working", status_is("still_working"))
      .prop("msgs", msgs)
      .method("to_json", {"self"}, to_json)
      .static_method("from_json", {"json_str"}, from_json)
      .build();
}

}  // namespace mvl::base_def
