/*
 * Turns lists of paths into flat lists of file status records, read from the local disk, from a
 * node, or from object storage. The two remote loaders build a request, send it through ask, and
 * test reply_ok and then the reply's class before they read its body. Object storage replies
 * arrive as a tree, which flatten reduces to its files. The loaders become Python classes in
 * add_file_status_loaders, where the abstract base has to be bound first because the other three
 * look it up by name.
 */
#include "file_status_loader.hpp"

#include <utility>
#include <vector>

namespace mvl::xfer_handler {

namespace {

py::object req_def(const char* name) { return mvl::pkg("req_def").attr(name); }

py::object ask(py::handle sock_client, py::handle request) {
  return sock_client.attr("api_get_response")(request, py::arg("reconnect") = true,
                                              py::arg("auto_shutdown") = false);
}

bool reply_ok(py::handle response) { return truthy(response.attr("op_result").attr("success")); }

// The epoch comes from last_modified.timestamp(), so for a datetime it is a float of seconds,
// fractions included.
py::object to_file_status(py::handle meta) {
  py::object key = meta.attr("key");
  py::object size = meta.attr("size");
  py::object epoch = meta.attr("last_modified").attr("timestamp")();
  return req_def("FileStatus")(py::arg("file_path") = key, py::arg("file_size") = size,
                               py::arg("file_epoch") = epoch);
}

// Depth first, pre-order, without recursion: a deep tree from a node cannot
// exhaust the stack.
py::list flatten(py::handle meta_list) {
  // Folders get no record of their own: [a, folder[b, c], d] gives a, b, c, d, and an empty folder
  // adds nothing.
  py::list out;
  std::vector<py::object> stack;  // iterators, innermost last
  stack.push_back(py::reinterpret_steal<py::object>(PyObject_GetIter(meta_list.ptr())));
  if (!stack.back()) throw py::error_already_set();
  while (!stack.empty()) {
    PyObject* item = PyIter_Next(stack.back().ptr());
    if (!item) {
      // PyIter_Next returns null both at the end and on an error; only the error indicator tells
      // them apart, so it is checked before the level is popped.
      if (PyErr_Occurred()) throw py::error_already_set();
      stack.pop_back();
      continue;
    }
    py::object meta = py::reinterpret_steal<py::object>(item);
    if (truthy(meta.attr("is_folder"))) {
      py::object it = py::reinterpret_steal<py::object>(PyObject_GetIter(meta.attr("children").ptr()));
      if (!it) throw py::error_already_set();
      // The parent's iterator keeps its position underneath, so its remaining entries follow once
      // this folder is exhausted.
      stack.push_back(std::move(it));
    } else {
      out.append(to_file_status(meta));
    }
  }
  return out;
}

py::object disk_load(py::handle /*self*/, py::handle path_list) {
  py::object get_status = mvl::pkg("disk_file").attr("DiskFile").attr("get_file_status");
  py::list out;
  for (py::handle path : path_list) {
    // One path may yield many records; they are joined in path order, and overlapping paths keep
    // their duplicates.
    py::object records = get_status(path, py::arg("recursive") = true);
    for (py::handle r : records) out.append(r);
  }
  return out;
}

void node_init(py::handle self, py::handle sock_client) { self.attr("sock_client") = sock_client; }

py::object node_load(py::handle self, py::handle path_list) {
  py::object request =
      req_def("GetFileStatusRequest")(py::arg("node_path_list") = path_list, py::arg("recursive") = true);
  py::object response = ask(self.attr("sock_client"), request);
  // None marks a failed request, which a caller can tell from the empty list of a successful one.
  if (!reply_ok(response)) return py::none();
  // A success without a body lists nothing.
  if (!mvl::is_instance(response, req_def("GetFileStatusResponse"))) return py::list();
  py::object records = response.attr("file_status_list");
  return records.is_none() ? py::list() : records;
}

void cloud_init(py::handle self, py::handle sock_client, py::handle conn_conf) {
  self.attr("sock_client") = sock_client;
  self.attr("conn_conf") = conn_conf;
}

py::object cloud_load(py::handle self, py::handle path_list) {
  py::list out;
  for (py::handle path : path_list) {
    py::object request = req_def("GetObjectStorageMetaRequest")(py::arg("conn_conf") = self.attr("conn_conf"),
                                                                py::arg("prefix") = path);
    py::object response = ask(self.attr("sock_client"), request);
    // Each path has its own request, so a failed one adds nothing and the loop goes on to the next
    // path.
    if (!reply_ok(response)) continue;
    if (!mvl::is_instance(response, req_def("GetObjectStorageMetaResponse"))) continue;
    py::object meta_list = response.attr("meta_list");
    if (meta_list.is_none()) continue;
    // Called through self, so a subclass that overrides _convert_recursive changes what load
    // returns.
    py::object records = self.attr("_convert_recursive")(meta_list);
    for (py::handle r : records) out.append(r);
  }
  return out;
}

py::object cloud_convert_recursive(py::handle /*self*/, py::handle meta_list) { return flatten(meta_list); }

}  // namespace

void add_file_status_loaders(const Globals& ns) {
  const std::string& mod = ns.module_name();
  {
    ClassBuilder b("FileStatusLoader", mod);
    b.base(mvl::attr("abc", "ABC"));
    b.abstract_method("load", {"self", "path_list"}, returns_none);
    ns.bind("FileStatusLoader", b.build());
  }
  {
    ClassBuilder b("DiskFileStatusLoader", mod);
    b.base(ns("FileStatusLoader"));
    b.method("load", {"self", "path_list"}, impl<&disk_load>);
    ns.bind("DiskFileStatusLoader", b.build());
  }
  {
    ClassBuilder b("NodeFileStatusLoader", mod);
    b.base(ns("FileStatusLoader"));
    b.method("__init__", {"self", "sock_client"}, impl<&node_init>);
    b.method("load", {"self", "path_list"}, impl<&node_load>);
    ns.bind("NodeFileStatusLoader", b.build());
  }
  {
    ClassBuilder b("CloudFileStatusLoader", mod);
    b.base(ns("FileStatusLoader"));
    b.method("__init__", {"self", "sock_client", "conn_conf"}, impl<&cloud_init>);
    b.method("load", {"self", "path_list"}, impl<&cloud_load>);
    b.method("_convert_recursive", {"self", "meta_list"}, impl<&cloud_convert_recursive>);
    // flatten calls the C++ function directly, so overriding this static method does not affect
    // load.
    b.static_method("_convert_to_file_status", {Param("meta").posonly()}, impl<&to_file_status>);
    ns.bind("CloudFileStatusLoader", b.build());
  }
}

}  // namespace mvl::xfer_handler
