/*
 * Runs one transfer as a Python class whose whole state lives in instance attributes. A transfer
 * first gets ready if it is still INITIAL: the direction picks a handler class, a worker is made
 * where that handler needs one, and both sides are listed. The handler then moves the files. Each
 * worker obtained is noted in a list on the instance, so that success, failure and a repeated
 * get_ready can end the right ones. A transfer that fails stays IN_PROGRESS, and neither it nor a
 * finished one can start again before another get_ready.
 */
#include "transfer_manager.hpp"

#include <vector>

namespace mvl::xfer_mgr {

namespace {

const char* kWorkers = "_workers";  // (node, worker id) of every worker obtained and not yet ended

// Gives the instance's own list, not a copy, so appending to it or cutting it changes the record.
// A missing or foreign value is replaced by a new list stored back on the instance; without that,
// later appends would be lost.
py::list workers_of(py::handle self) {
  py::object w = attr_or(self, kWorkers, py::none());
  if (w.is_none() || !PyList_Check(w.ptr())) {
    w = py::list();
    self.attr(kWorkers) = w;
  }
  return py::reinterpret_borrow<py::list>(w);
}

// Ends the workers from index `from` on and forgets them. The gateway sends
// each kill in the background; a failure to hand one over is logged and never
// replaces the outcome of the transfer.
void end_workers(py::handle self, Py_ssize_t from, Py_ssize_t to = -1) {
  py::list list = workers_of(self);
  Py_ssize_t n = PyList_GET_SIZE(list.ptr());
  // A negative `to` means the end of the list. With three workers, from 0 and to 1 end the first
  // and keep the other two.
  if (to < 0 || to > n) to = n;
  if (from >= to) return;
  py::list ended = py::reinterpret_steal<py::list>(PyList_GetSlice(list.ptr(), from, to));
  // The workers leave the list before the first kill is sent, so a second call cannot end the same
  // one again.
  if (PyList_SetSlice(list.ptr(), from, to, nullptr) < 0) throw py::error_already_set();
  for (py::handle pair : ended) {
    py::tuple t = py::reinterpret_borrow<py::tuple>(pair);
    try {
      self.attr("gateway_manager").attr("kill_worker")(t[0], t[1]);
    } catch (py::error_already_set& e) {
      mvl::catch_only(e);
      // Logging may raise as well; it has its own guard so that the remaining workers still get
      // their turn.
      try {
        attr("moravelcore.base_conf", "log_manager_glbl")
            .attr("get_logger")()
            .attr("warning")("Could not end transfer worker " + str(t[1]) + ": " + str(e.value()));
      } catch (py::error_already_set& err) {
        mvl::catch_only(err);
      }
    }
  }
}

// Runs f; when it raises, ends the workers obtained since `mark` and lets the
// error pass on unchanged.
template <class F>
py::object ending_new_workers_on_error(py::handle self, Py_ssize_t mark, F&& f) {
  // `mark` is the length of the worker list before f ran. Workers are appended, so those obtained
  // by f sit from that index on and earlier ones are left alone. The caught exception object holds
  // the Python error, which leaves end_workers free to call Python before the rethrow.
  try {
    return f();
  } catch (py::error_already_set& e) {
    end_workers(self, mark);
    throw;
  }
}

py::object handler_cls(const char* name) { return attr("moravelcore.xfer_handler", name); }

py::object get_handler(py::handle self) {
  py::object def = self.attr("file_transfer_def");
  auto is = [&](const char* m) { return eq(def.attr("file_transfer_type"), transfer_type(m)); };
  // Goes through the Python method, which records the worker in the list, and not straight to the
  // gateway.
  auto sock = [&](const char* side) { return self.attr("_create_sock_client")(def.attr(side)); };
  // Puts the five arguments common to the handlers after the leading ones: LOCAL_TO_LOCAL passes 5
  // in all, LOCAL_TO_NODE 6 and CLOUD_TO_CLOUD 8. The order is the handlers' positional order.
  auto five = [&](std::vector<py::object> lead) {
    lead.push_back(def.attr("source_path_list"));
    lead.push_back(def.attr("target_dir_path"));
    lead.push_back(self.attr("on_file_package_transferred"));
    lead.push_back(def.attr("source_path_to_cut"));
    lead.push_back(def.attr("skip_unmodified_files"));
    py::tuple t(lead.size());
    for (size_t i = 0; i < lead.size(); ++i) t[i] = lead[i];
    return t;
  };
  auto build = [](const char* cls, const py::tuple& args) {
    return py::reinterpret_steal<py::object>(PyObject_Call(handler_cls(cls).ptr(), args.ptr(), nullptr));
  };
  // PyObject_Call gives null when the constructor raised; here that becomes a C++ exception, so no
  // empty object is returned as a handler.
  auto made = [](py::object h) {
    if (!h) throw py::error_already_set();
    return h;
  };
  if (is("LOCAL_TO_NODE")) {
    py::object c = sock("target_node");
    return made(build("LocalToNodeXferHandler", five({c})));
  }
  if (is("NODE_TO_LOCAL")) {
    py::object c = sock("source_node");
    return made(build("NodeToLocalXferHandler", five({c})));
  }
  if (is("LOCAL_TO_LOCAL")) return made(build("LocalToLocalXferHandler", five({})));
  // The worker for an upload from this machine is made on target_node, while the other bucket
  // directions use source_node.
  if (is("LOCAL_TO_CLOUD")) {
    py::object c = sock("target_node");
    return made(build("LocalToCloudXferHandler", five({c, def.attr("target_conn_conf")})));
  }
  if (is("CLOUD_TO_CLOUD")) {
    py::object c = sock("source_node");
    // The type was derived when the definition was constructed, but its attributes can be set
    // later, so the connections are tested again.
    host_assert(conf_is(def.attr("source_conn_conf"), "S3ConnConf"));
    host_assert(conf_is(def.attr("target_conn_conf"), "S3ConnConf"));
    return made(build("CloudToCloudXferHandler",
                      five({c, def.attr("source_conn_conf"), def.attr("target_conn_conf")})));
  }
  if (is("CLOUD_TO_LOCAL")) {
    py::object c = sock("source_node");
    host_assert(conf_is(def.attr("source_conn_conf"), "S3ConnConf"));
    host_assert(conf_is(def.attr("target_conn_conf"), "DiskFileConnConf"));
    return made(build("CloudToLocalXferHandler",
                      five({c, def.attr("source_conn_conf"), def.attr("target_conn_conf")})));
  }
  if (is("NODE_TO_SAME_NODE")) {
    // The checks come before the worker is made, so a failed one leaves nothing to end.
    host_assert(eq(def.attr("source_node"), def.attr("target_node")));
    host_assert(conf_is(def.attr("source_conn_conf"), "NodeFileConnConf"));
    host_assert(conf_is(def.attr("target_conn_conf"), "NodeFileConnConf"));
    py::object c = sock("source_node");
    return made(build("NodeToSameNodeXferHandler", five({c, def.attr("source_conn_conf")})));
  }
  if (is("NODE_TO_CLOUD")) {
    host_assert(conf_is(def.attr("source_conn_conf"), "NodeFileConnConf"));
    host_assert(conf_is(def.attr("target_conn_conf"), "S3ConnConf"));
    py::object c = sock("source_node");
    return made(build("NodeToCloudXferHandler", five({c, def.attr("target_conn_conf")})));
  }
  // Reached only when file_transfer_type was changed after construction, as each type classify can
  // give is handled above.
  not_implemented("File transfer type: " + str(def.attr("file_transfer_type")) + " not supported.");
}

void tm_init(py::handle self, py::handle gateway_manager, py::handle file_transfer_def,
             py::handle on_file_package_transferred) {
  self.attr("gateway_manager") = gateway_manager;
  self.attr("file_transfer_def") = file_transfer_def;
  self.attr("on_file_package_transferred") = on_file_package_transferred;
  self.attr("status") = transfer_status("INITIAL");
  self.attr("handler") = py::none();
  self.attr(kWorkers) = py::list();
}

void tm_get_ready(py::handle self) {
  Py_ssize_t mark = PyList_GET_SIZE(workers_of(self).ptr());
  py::object h = ending_new_workers_on_error(self, mark, [&] { return self.attr("_get_handler")(); });
  self.attr("handler") = h;
  // The new handler is in place before the old worker goes, so a failure to make it leaves the
  // earlier one usable. With one old worker the mark is 1 and the list holds old, new: only index
  // 0 is ended. On a first call the mark is 0 and nothing happens.
  end_workers(self, 0, mark);  // the replaced handler's worker
  h.attr("load_source_file_status")();
  h.attr("load_target_file_status")();
  // Set only after both listings succeed; an error in either leaves the status as it was.
  self.attr("status") = transfer_status("READY");
}

void tm_transfer(py::handle self) {
  if (eq(self.attr("status"), transfer_status("INITIAL"))) self.attr("get_ready")();
  // The status is read again because get_ready may just have changed it.
  if (!eq(self.attr("status"), transfer_status("READY")) || self.attr("handler").is_none())
    system_error("Couldn't start transfer");
  self.attr("status") = transfer_status("IN_PROGRESS");
  try {
    self.attr("handler").attr("transfer")();
  } catch (py::error_already_set&) {
    end_workers(self, 0);
    throw;
  }
  // The kills are handed over before the status says FINISHED.
  end_workers(self, 0);
  self.attr("status") = transfer_status("FINISHED");
}

py::object tm_create_sock_client(py::handle self, py::handle node) {
  py::object triple = self.attr("gateway_manager").attr("create_worker")(node);
  py::tuple t = py::tuple(triple);
  if (t.size() != 3) value_error("create_worker must give (client, worker id, result)");
  py::object client = t[0], worker_id = t[1], result = t[2];
  // A refused worker is reported with the gateway's own message and is not recorded.
  if (truthy(result.attr("error")) || client.is_none()) raise(PyExc_SystemError, result.attr("msg"));
  // The pair's order matters: end_workers passes it to kill_worker as node, then worker id.
  workers_of(self).append(py::make_tuple(node, worker_id));
  return client;
}

py::object tm_get_handler(py::handle self) {
  // Guarded here too, so that a direct call cleans up after itself. Under get_ready this inner
  // guard empties the list back to the mark, and the outer one then finds nothing to end.
  Py_ssize_t mark = PyList_GET_SIZE(workers_of(self).ptr());
  return ending_new_workers_on_error(self, mark, [&] { return get_handler(self); });
}

}  // namespace

void add_transfer_manager(py::module_& m) {
  ClassBuilder b("FileTransferManager", kModule);
  b.method("__init__",
           {"self", "gateway_manager", "file_transfer_def", Param("on_file_package_transferred").none()},
           impl<&tm_init>);
  b.method("get_ready", {"self"}, impl<&tm_get_ready>);
  b.method("transfer", {"self"}, impl<&tm_transfer>);
  // These two are methods because get_ready and get_handler call them by name on the instance.
  b.method("_create_sock_client", {"self", "node"}, impl<&tm_create_sock_client>);
  b.method("_get_handler", {"self"}, impl<&tm_get_handler>);
  b.doc(
      "Runs one FileTransferDef through the gateway_manager: the workers a side needs are made for the\n"
      "transfer and ended after it. on_file_package_transferred, when given, is told of each file's\n"
      "progress.\n"
      "Example:\n"
      "    here = DiskFileConnConf()\n"
      "    copy = FileTransferDef(here, None, here, None, [\"data\"], \"copy\", \"data/\")\n"
      "    manager = FileTransferManager(GatewayManager(), copy)\n"
      "    manager.transfer()\n"
      "    manager.status, os.listdir(\"copy\")  # (FileTransferStatus.FINISHED, ['customers.csv'])");
  b.member_doc("get_ready",
               "Makes the transfer's handler (and the workers it needs) and lists the source and target files;\n"
               "the status becomes READY. Raises SystemError when a worker cannot be made.\n"
               "Example:\n"
               "    here = DiskFileConnConf()\n"
               "    sent = []\n"
               "    copy = FileTransferDef(here, None, here, None, [\"data\"], \"copy\", \"data/\")\n"
               "    manager = FileTransferManager(GatewayManager(), copy, lambda path, size: "
               "sent.append(path))\n"
               "    manager.get_ready()\n"
               "    manager.status  # FileTransferStatus.READY\n"
               "    manager.transfer()\n"
               "    manager.status, sent  # (FileTransferStatus.FINISHED, ['data/customers.csv'])");
  b.member_doc("transfer",
               "Moves the files (after get_ready when that has not run) and returns when the last is sent; the\n"
               "status becomes FINISHED. Files the target holds unchanged are skipped when the definition says\n"
               "so. Raises SystemError \"Couldn't start transfer\" when it is not ready, and the transfer's errors;\n"
               "its workers are ended either way.\n"
               "Example:\n"
               "    here = DiskFileConnConf()\n"
               "    sent = []\n"
               "    copy = FileTransferDef(here, None, here, None, [\"data\"], \"copy\", \"data/\")\n"
               "    told = lambda path, size: sent.append(path)\n"
               "    FileTransferManager(GatewayManager(), copy, told).transfer()\n"
               "    FileTransferManager(GatewayManager(), copy, told).transfer()  # the file is unchanged: skipped\n"
               "    sent, os.listdir(\"copy\")  # (['data/customers.csv'], ['customers.csv'])");
  m.attr("FileTransferManager") = b.build();
}

}  // namespace mvl::xfer_mgr
