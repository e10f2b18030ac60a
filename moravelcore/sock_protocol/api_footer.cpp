#include "api_footer.hpp"

#include <cstring>
#include <mvl/footer_tag.hpp>

namespace mvl::sock_protocol {

namespace {

constexpr char kTag[] = "<)(>";
constexpr Py_ssize_t kTagLen = 4;

constexpr const char* kKeys[] = {
    "COMPRESSION",
    "IS_STR_BEFORE_COMPRESSION",
    "START_MULTI_PART_APP_TO_NODE",
    "STOP_MULTI_PART_APP_TO_NODE",
    "START_MULTI_PART_NODE_TO_APP",
    "STOP_MULTI_PART_NODE_TO_APP",
    "OP_RESULT",
    "OP_RESULT_MSG",
    "OP_RESULT_DETAILS",
    "NODE_PATH",
    "CLOUD_PATH",
    "CLIENT_PATH",
    "FILE_OPERATION",
    "FILE_CHUNK",
    "FILE_MODIFIED_EPOCH",
};

// Lowest candidate position of the opening tag: the search walks at most
// `limit` positions back from n - 8 and never below 0.
Py_ssize_t lowest_candidate(Py_ssize_t first, Py_ssize_t limit) {
  if (limit <= 0) return first + 1;  // no candidate at all
  if (limit > first) return 0;
  return first - limit + 1;
}

Py_ssize_t footer_limit() {
  py::object v = loaded("moravelcore.base_def").attr("BaseDef").attr("API_MAX_MESSAGE_FOOTER_LEN");
  // Clipped, not overflowed: a huge limit just means "the whole message".
  Py_ssize_t n = PyNumber_AsSsize_t(v.ptr(), nullptr);
  if (n == -1 && PyErr_Occurred()) throw py::error_already_set();
  return n;
}

[[noreturn]] void no_opening_tag() {
  system_error("Could not get message footer. Found the end tag but not the opening tag");
}

py::object found(py::object footer_text, Py_ssize_t index) {
  py::object footer = loaded("json").attr("loads")(footer_text);
  // Callers index the footer by key; a list or number would fail far from here.
  if (!PyDict_Check(footer.ptr())) {
    // Cut by code points, never inside a UTF-8 sequence.
    py::str full = py::repr(footer);
    std::string shown = PyUnicode_GET_LENGTH(full.ptr()) > 200
                            ? mvl::str(full[py::slice(0, 200, 1)]) + "..."
                            : mvl::str(full);
    value_error("The message footer is not a JSON object but " + std::string(Py_TYPE(footer.ptr())->tp_name) +
                ": " + shown);
  }
  return py::make_tuple(footer, py::int_(index));
}

py::object locate_text(py::handle msg) {
  PyObject* s = msg.ptr();
  if (PyUnicode_READY(s) < 0) throw py::error_already_set();
  const Py_ssize_t n = PyUnicode_GET_LENGTH(s);
  const int kind = PyUnicode_KIND(s);
  const void* data = PyUnicode_DATA(s);
  if (n < kTagLen) return py::make_tuple(py::none(), py::none());
  for (Py_ssize_t i = 0; i < kTagLen; ++i)
    if (PyUnicode_READ(kind, data, n - kTagLen + i) != (Py_UCS4)kTag[i])
      return py::make_tuple(py::none(), py::none());
  const Py_ssize_t first = n - 2 * kTagLen;
  const Py_ssize_t lo = lowest_candidate(first, footer_limit());
  const Py_ssize_t p = rfind_footer_tag(msg, lo, first);
  if (p < 0) no_opening_tag();
  PyObject* sub = PyUnicode_Substring(s, p + kTagLen, n - kTagLen);
  if (!sub) throw py::error_already_set();
  return found(py::reinterpret_steal<py::object>(sub), p);
}

py::object locate_bytes(py::handle msg) {
  if (!PyObject_CheckBuffer(msg.ptr()))
    type_error("message must be str or a bytes-like object, not " + std::string(Py_TYPE(msg.ptr())->tp_name));
  Buffer b(msg);
  const unsigned char* d = b.data();
  const Py_ssize_t n = b.size();
  if (n < kTagLen || std::memcmp(d + n - kTagLen, kTag, kTagLen) != 0)
    return py::make_tuple(py::none(), py::none());
  const Py_ssize_t first = n - 2 * kTagLen;
  const Py_ssize_t p = rfind_footer_tag(d, n, lowest_candidate(first, footer_limit()), first);
  if (p < 0) no_opening_tag();
  // Only the footer is copied out; the body stays where it is.
  PyObject* sub = PyBytes_FromStringAndSize((const char*)d + p + kTagLen, n - p - 2 * kTagLen);
  if (!sub) throw py::error_already_set();
  return found(py::reinterpret_steal<py::object>(sub), p);
}

py::object generate(py::handle footer_dict) {
  py::str json = loaded("json").attr("dumps")(footer_dict);
  // No value may carry the tag and break framing; "\u003c" decodes to the same "<".
  py::object safe = json.attr("replace")("<", "\\u003c");
  py::str tag(kTag);
  return tag + safe + tag;
}

py::object locate(py::handle msg) {
  if (PyUnicode_Check(msg.ptr())) return locate_text(msg);
  return locate_bytes(msg);
}

}  // namespace

py::object build_api_footer(const std::string& module) {
  ClassBuilder b("APIFooter", module);
  b.attr("NO_BODY", py::str(")NO_BODY("));
  for (const char* k : kKeys) b.attr(k, py::str(k));
  b.static_method("generate",
                  {Param("footer_dict").hint(dict_type())}, impl<&generate>, str_type());
  b.static_method("locate", {"message"}, impl<&locate>);
  return b.build();
}

}  // namespace mvl::sock_protocol
