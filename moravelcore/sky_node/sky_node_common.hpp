// What the back-end classes share: the module's namespace, read at call time,
// and small helpers over the host objects they pass around.
#pragma once

#include <mvl/mvl.hpp>
#include <string>

namespace mvl::sky_node {

// The module's globals, as a function's globals would be: a name a test
// replaces on the module is seen at the next call.
class Globals {
 public:
  explicit Globals(py::module_& m) : ns_(py::reinterpret_borrow<py::dict>(PyModule_GetDict(m.ptr()))) {}
  py::object operator()(const char* name) const {
    PyObject* v = PyDict_GetItemString(ns_.ptr(), name);  // borrowed
    if (!v) name_error(std::string("name '") + name + "' is not defined");
    return py::reinterpret_borrow<py::object>(v);
  }
  void bind(const char* name, py::object value) const { ns_[name] = std::move(value); }
  const std::string& module_name() const { return module_; }

 private:
  py::dict ns_;
  std::string module_ = "moravelcore.sky_node";
};

void add_node_manager(const Globals& g);
void add_sky_node_manager(const Globals& g);
void add_aws_node_manager(const Globals& g);
void add_local_container_node_manager(const Globals& g);

// The AWS back end's operations, one family a file.
void add_aws_client(const Globals& g, ClassBuilder& b);
void add_aws_images(const Globals& g, ClassBuilder& b);
void add_aws_launch(const Globals& g, ClassBuilder& b);
void add_aws_instances(const Globals& g, ClassBuilder& b);
void add_aws_key_pairs(const Globals& g, ClassBuilder& b);
void add_aws_security_group(const Globals& g, ClassBuilder& b);

// ---- helpers ----
// Host errors a catch may handle; interrupts, exits and memory errors pass.
inline bool ordinary(py::error_already_set& e) {
  return e.matches(PyExc_Exception) && !e.matches(PyExc_MemoryError);
}
inline bool truthy(py::handle o) {
  int t = PyObject_IsTrue(o.ptr());
  if (t < 0) throw py::error_already_set();
  return t == 1;
}
inline bool nonempty_text(py::handle o) { return mvl::is_str(o) && PyUnicode_GET_LENGTH(o.ptr()) > 0; }
inline py::object sky_def(const char* name) { return mvl::imp("moravelcore.sky_def").attr(name); }
inline py::object base_def(const char* name) { return mvl::imp("moravelcore.base_def").attr(name); }

// Every AWS operation first insists on AWS credentials (an assertion, as the
// host's assert statement: skipped under -O).
inline void assert_aws_auth(py::handle auth) {
  mvl::host_assert(py::isinstance(auth, sky_def("AWSCloudAuth")));
}
inline py::object ec2(py::handle self, py::handle region, py::handle auth) {
  return self.attr("_get_client")(region, auth);
}
inline bool is_client_error(py::error_already_set& e) {
  return e.matches(mvl::attr("botocore.exceptions", "ClientError"));
}
// The "Error" record's entry of a client error's response, or None.
py::object error_entry(py::handle client_error, const char* key);

void log(py::handle self, const char* level, py::handle msg);
void log_exc(py::handle self, const char* level, py::handle msg, py::error_already_set& e);

// The custom network is in use only when both settings are non-empty text.
bool custom_network(py::handle self, py::object* vpc = nullptr, py::object* subnet = nullptr);

// A mapping {"Name": name, "Values": [value]}.
py::dict filter_of(const char* name, py::handle value);

}  // namespace mvl::sky_node
