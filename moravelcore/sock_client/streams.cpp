/*
 * Converts file paths between the App machine and the node, and starts, feeds and ends multi-part
 * streams over the client's connection. The path functions work on text alone and open no file.
 * The stream functions keep nothing here: they call _api_primitive, _send_message, disconnect and
 * reset_multi_part_state on the Python object, which holds the flags and the connection. An upload
 * is started, fed and stopped by separate calls, whereas a stream from the node is over, and its
 * state reset, when api_start_multipart_node_to_app returns.
 */
#include <string_view>

#include "web_socket_client.hpp"

namespace mvl::sock_client {

namespace {

std::string utf8_arg(py::handle v, const char* name) {
  if (!is_str(v))
    type_error(std::string("Argument '") + name + "' has incorrect type (expected str, got " +
               Py_TYPE(v.ptr())->tp_name + ")");
  Py_ssize_t n = 0;
  const char* p = PyUnicode_AsUTF8AndSize(v.ptr(), &n);
  // A str holding a lone surrogate has no UTF-8 form and ends here with Python's own error.
  if (!p) throw py::error_already_set();
  return std::string(p, (size_t)n);
}

// A cut that is None or empty cuts nothing.
std::string cut_arg(py::handle v, const char* name) {
  return v.is_none() ? std::string() : utf8_arg(v, name);
}

// Removes the first match wherever it stands, not only at the start: cutting "/a" from "/b/a/c"
// leaves "/b/c".
void cut_first(std::string& s, const std::string& cut) {
  if (cut.empty()) return;
  size_t pos = s.find(cut);
  if (pos != std::string::npos) s.erase(pos, cut.size());
}

// "\" and ":" become "/", then one left-to-right pass halves runs of "/"
// (as str.replace("//", "/") does), in one walk over the text.
void node_separators(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  auto mapped = [&](size_t i) { return (in[i] == '\\' || in[i] == ':') ? '/' : in[i]; };
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = mapped(i);
    // Skipping the second of a pair halves a run rather than collapsing it: "///" becomes "//",
    // while "C:\a" becomes "C/a".
    if (c == '/' && i + 1 < in.size() && mapped(i + 1) == '/') ++i;
    out += c;
  }
}

py::str to_str(const std::string& s) { return py::str(s.data(), s.size()); }

}  // namespace

void node_path_into(std::string& out, std::string_view node_dir, py::handle client_path,
                    std::string_view cut) {
  if (!is_str(client_path)) utf8_arg(client_path, "client_path");  // raises the argument's error
  Py_ssize_t n = 0;
  const char* p = PyUnicode_AsUTF8AndSize(client_path.ptr(), &n);
  if (!p) throw py::error_already_set();
  thread_local std::string client, mapped;
  client.assign(p, (size_t)n);
  // The cut is matched before separators are mapped, so it has to be spelled as in the client
  // path: "C:\src" cuts "C:\src\a.txt" to "\a.txt", while "C:/src" leaves it whole.
  if (!cut.empty()) {
    size_t pos = client.find(cut);
    if (pos != std::string::npos) client.erase(pos, cut.size());
  }
  node_separators(client, mapped);
  client.assign(node_dir);
  if (mapped.empty() || mapped[0] != '/') client += '/';
  client += mapped;
  // Joining can put two separators side by side, so the whole is mapped again: "/data/" and
  // "/a.txt" give "/data//a.txt", then "/data/a.txt".
  node_separators(client, out);
}

std::string node_path_text(const std::string& node_dir, py::handle client_path, const std::string& cut) {
  std::string out;
  node_path_into(out, node_dir, client_path, cut);
  return out;
}

std::string text_arg(py::handle v, const char* name) { return utf8_arg(v, name); }
std::string cut_text(py::handle v, const char* name) { return cut_arg(v, name); }

py::object path_for_node(py::handle node_path, py::handle client_path, py::handle cut) {
  std::string node = utf8_arg(node_path, "node_path");
  return to_str(node_path_text(node, client_path, cut_arg(cut, "client_path_to_cut")));
}

py::object path_for_local(py::handle node_path, py::handle client_path, py::handle cut) {
  std::string node = utf8_arg(node_path, "node_path");
  utf8_arg(client_path, "client_path");
  cut_first(node, cut_arg(cut, "node_path_to_cut"));
  // A rooted second part would make join drop client_path, so with the cut "/data" the node path
  // "/data/x/a.txt" goes on as "x/a.txt".
  if (!node.empty() && node[0] == '/') node.erase(0, 1);
  const bool windows = is_windows();
  if (windows)
    for (char& c : node)
      if (c == '/') c = '\\';
  // The App machine's own join rule (drive letters and rooted paths on Windows).
  py::object join = windows ? attr("ntpath", "join") : attr("os.path", "join");
  return join(client_path, to_str(node));
}

py::object api_start_multipart_app_to_node(py::handle self, py::handle request, py::handle reconnect,
                                           py::handle compress) {
  py::tuple pair = self.attr("_api_primitive")(request, py::arg("reconnect") = reconnect,
                                               py::arg("start_multi_part_app_to_node") = true,
                                               py::arg("compress") = compress);
  return pair[1];
}

// The stream's state never outlives the call: unread stream messages must
// not become the reply of the next exchange, so a failed stream also drops
// its connection.
py::object api_start_multipart_node_to_app(py::handle self, py::handle request, py::handle reconnect,
                                           py::handle compress) {
  py::object pair;
  try {
    pair = self.attr("_api_primitive")(request, py::arg("reconnect") = reconnect,
                                       py::arg("start_multi_part_node_to_app") = true,
                                       py::arg("compress") = compress);
  } catch (py::error_already_set& e) {
    self.attr("reset_multi_part_state")();
    try {
      self.attr("disconnect")();
    } catch (py::error_already_set& close_error) {
      catch_only(close_error);
    }
    // The inner handler has ended by now, so this rethrows the stream's own error, not one raised
    // by disconnect.
    throw;
  }
  self.attr("reset_multi_part_state")();
  return py::reinterpret_borrow<py::tuple>(pair)[1];
}

void api_send_multipart_app_to_node(py::handle self, py::handle message, py::handle footer_dict,
                                    py::handle compress) {
  self.attr("_send_message")(py::arg("message") = message, py::arg("footer_dict") = footer_dict,
                             py::arg("compress") = compress);
}

void api_stop_multipart_app_to_node(py::handle self) {
  py::dict footer;
  footer["STOP_MULTI_PART_APP_TO_NODE"] = true;
  self.attr("_send_message")(")NO_BODY(", footer);
  self.attr("disconnect")();
}

}  // namespace mvl::sock_client
