// Requests carry private keys (a node's key pair to replicate) and connection
// secrets; the traffic log is for reading message shapes, not those values.
#include "traffic_log.hpp"

#include <string>

namespace mvl::sock_client {

namespace {

constexpr const char* kHidden = "***";
// Parts of field names that mark a secret: source_node_pem_data,
// aws_secret_access_key, aws_session_token, proxy_pwd, ...
const char* const kSecretParts[] = {"pem_data", "private_key", "secret", "password",
                                    "passwd",   "pwd",         "token"};

bool secret_field(py::handle key) {
  if (!is_str(key)) return false;
  std::string k = utf8(key.attr("lower")());
  for (const char* part : kSecretParts)
    if (k.find(part) != std::string::npos) return true;
  return false;
}

bool looks_like_json(py::handle text) {
  Py_ssize_t n = PyUnicode_GET_LENGTH(text.ptr());
  for (Py_ssize_t i = 0; i < n; ++i) {
    Py_UCS4 c = PyUnicode_READ_CHAR(text.ptr(), i);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    return c == '{' || c == '[';
  }
  return false;
}

// The parsed JSON value of `text`, or a null object when it is none.
py::object parse(py::handle text) {
  if (!looks_like_json(text)) return py::object();
  try {
    return attr("json", "loads")(text);
  } catch (py::error_already_set& e) {
    catch_only(e, {py::handle(PyExc_ValueError), py::handle(PyExc_RecursionError)});
    return py::object();
  }
}

py::object scrubbed(py::handle v, bool& changed);

// A JSON text inside a value (a connection setting given as text) is scrubbed
// in the same way.
py::object scrubbed_text(py::handle s, bool& changed) {
  py::object inner = parse(s);
  if (!inner) return py::reinterpret_borrow<py::object>(s);
  bool inner_changed = false;
  py::object out = scrubbed(inner, inner_changed);
  if (!inner_changed) return py::reinterpret_borrow<py::object>(s);
  changed = true;
  return attr("json", "dumps")(out);
}

py::object scrubbed(py::handle v, bool& changed) {
  if (PyDict_Check(v.ptr())) {
    py::dict out;
    for (auto [k, item] : py::reinterpret_borrow<py::dict>(v)) {
      if (secret_field(k) && !item.is_none()) {
        out[k] = kHidden;
        changed = true;
      } else {
        out[k] = scrubbed(item, changed);
      }
    }
    return out;
  }
  if (PyList_Check(v.ptr())) {
    py::list out;
    for (py::handle item : py::reinterpret_borrow<py::list>(v)) out.append(scrubbed(item, changed));
    return out;
  }
  if (PyUnicode_Check(v.ptr())) return scrubbed_text(v, changed);
  return py::reinterpret_borrow<py::object>(v);
}

}  // namespace

py::object shown_in_log(py::handle message) {
  const bool text = is_str(message);
  py::object s;
  if (text) {
    s = py::reinterpret_borrow<py::object>(message);
  } else {
    try {
      s = steal(PyBytes_FromObject(message.ptr())).attr("decode")("utf-8");
    } catch (py::error_already_set& e) {
      catch_only(e, PyExc_ValueError);  // not text: nothing of ours to hide
      return py::reinterpret_borrow<py::object>(message);
    }
  }
  bool changed = false;
  py::object shown = scrubbed_text(s, changed);
  if (!changed) return py::reinterpret_borrow<py::object>(message);
  return text ? shown : shown.attr("encode")("utf-8");
}

}  // namespace mvl::sock_client
