// Workers of a node: creation (with the optional readiness ping), the pool
// refill thread, one ping, and the kills.
#include "gateway_common.hpp"

namespace mvl::gateway_manager {

namespace {

py::object req(const char* name) { return g()(name); }

// One atomic step on the shared id list: list.remove of the first equal
// entry, an absent id ignored. Never a test followed by a removal.
void forget_worker(py::handle node, py::handle worker_id) {
  py::object ids = node.attr("worker_id_list");
  try {
    ids.attr("remove")(worker_id);
  } catch (py::error_already_set& e) {
    catch_only(e, PyExc_ValueError);
  }
}

std::string text_of(py::handle o) { return o.is_none() ? std::string("None") : mvl::str(o); }

}  // namespace

// self, node, worker_id, sock_client, reconnect, auto_shutdown
py::object ping(Args& a) {
  py::handle self = a[0];
  py::object request = req("PingRequest")();
  py::object start = now();
  py::object r = self.attr("get_op_result")(request, a[1], a[2], a[3], py::arg("reconnect") = a[4],
                                            py::arg("auto_shutdown") = a[5]);
  if (success(r)) return py::make_tuple(py::float_(elapsed_since(start)), op_success());
  return py::make_tuple(py::none(), r);
}

namespace {

// The readiness wait of a new worker; true once it answered. `details` gets
// the text of the last failure.
bool wait_for_worker(py::handle self, py::handle client, std::string& details) {
  py::object start = now();
  for (;;) {
    bool answered = false;
    try {
      py::tuple res = self.attr("ping")(py::arg("sock_client") = client, py::arg("auto_shutdown") = false);
      py::object t = res[0], r = res[1];
      if (success(r) && !t.is_none() && as_double(t) > 0) {
        client.attr("ping_last_result_sec") = t;
        answered = true;
      } else {
        details = "status=" + text_of(r.attr("status")) + ", msg=" + text_of(r.attr("msg")) +
                  ", details=" + text_of(r.attr("details"));
      }
    } catch (py::error_already_set& e) {
      catch_only(e);
      details = mvl::str(e.value());
    }
    if (answered) return true;
    // The next ping opens its own connection; this one is of no further use.
    close_quietly(client);
    py::object pause = base_def("API_WAIT_BETWEEN_PING_MSEC") / py::int_(1000);
    g()("sleep")(pause);
    if (elapsed_since(start) > as_double(base_def("WAIT_FOR_CREATE_WORKER_TO_FINISH_SEC"))) return false;
  }
}

}  // namespace

// self, node, auto_ping
py::object create_worker_private(Args& a) {
  py::handle self = a[0], node = a[1];
  try {
    py::object boss = self.attr("api_get_sock_client")(py::arg("node") = node, py::arg("worker_id") = 0);
    py::object resp = boss.attr("api_get_response")(req("CreateWorkerRequest")());
    py::object r = resp.attr("op_result");
    if (!success(r)) return py::make_tuple(py::none(), py::none(), r);
    py::object worker_id = resp.attr("worker_id");
    py::object client =
        self.attr("api_get_sock_client")(py::arg("node") = node, py::arg("worker_id") = worker_id);
    if (truthy(a[2])) {
      std::string details;
      if (!wait_for_worker(self, client, details)) {
        // The worker runs on the node but does not answer on its own
        // connection: worker 0, which started it, ends it.
        close_quietly(client);
        py::list ids;
        ids.append(worker_id);
        self.attr("kill_workers")(py::arg("node") = node, py::arg("worker_id_list") = ids);
        std::string msg = "Worker created but did not respond within " +
                          mvl::str(base_def("WAIT_FOR_CREATE_WORKER_TO_FINISH_SEC")) +
                          " seconds. Please try again later.";
        return py::make_tuple(
            py::none(), py::none(),
            g()("OPResult")(py::arg("error") = true, py::arg("msg") = msg, py::arg("details") = details));
      }
    }
    node.attr("worker_id_list").attr("append")(worker_id);
    return py::make_tuple(client, worker_id, op_success());
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    py::object err = py::reinterpret_borrow<py::object>(PyExc_SystemError)("Could not create Node worker");
    err.attr("__cause__") = h.value();
    PyErr_SetObject(PyExc_SystemError, err.ptr());
    throw py::error_already_set();
  }
}

// self, node
py::object add_to_worker_pool(Args& a) {
  start_thread(a[0].attr("_add_to_worker_pool_async"), py::make_tuple(a[1]));
  return py::none();
}

py::object add_to_worker_pool_async(Args& a) {
  py::handle self = a[0], node = a[1];
  try {
    py::tuple res = self.attr("_create_worker")(py::arg("node") = node, py::arg("auto_ping") = false);
    py::object client = res[0], worker_id = res[1], r = res[2];
    if (success(r)) {
      py::object pooled = self.attr("cloud_manager").attr("add_to_sock_client_pool")(client);
      // A worker the pool could not take would run on unreachable.
      if (pooled.ptr() == Py_False) {
        self.attr("_kill_worker_sync")(py::arg("node") = node, py::arg("worker_id") = worker_id);
      } else {
        note_parked(self.attr("cloud_manager"), client);
      }
    } else {
      self.attr("logger").attr("error")("Could not create worker for worker pool. " + text_of(r.attr("msg")) +
                                        "\n" + text_of(r.attr("details")));
    }
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    error_exc(self, "Could not create worker");
  }
  return py::none();
}

// self, node, auto_ping, pool
py::object create_worker(Args& a) {
  py::handle self = a[0], node = a[1];
  if (truthy(a[2])) return self.attr("_create_worker")(py::arg("node") = node, py::arg("auto_ping") = a[2]);
  const bool pool = truthy(a[3]);
  py::object pooled = py::none();
  if (pool) pooled = self.attr("cloud_manager").attr("get_from_sock_client_pool")(node.attr("uuid"));
  py::object res;
  if (!pooled.is_none()) {
    res = py::make_tuple(pooled, pooled.attr("worker_id"), op_success());
  } else {
    res = self.attr("_create_worker")(py::arg("node") = node, py::arg("auto_ping") = a[2]);
  }
  if (pool) self.attr("_add_to_worker_pool")(node);
  return res;
}

// self, node, worker_id, kill_async, worker_uuid
py::object kill_worker(Args& a) {
  py::handle self = a[0];
  if (truthy(a[3])) {
    start_thread(self.attr("_kill_worker_sync"), py::make_tuple(a[1], a[2], a[4]));
    return op_success();
  }
  return self.attr("_kill_worker_sync")(py::arg("node") = a[1], py::arg("worker_id") = a[2],
                                        py::arg("worker_uuid") = a[4]);
}

// self, node, worker_id, worker_uuid
py::object kill_worker_sync(Args& a) {
  py::handle self = a[0], node = a[1], worker_id = a[2];
  py::object client =
      self.attr("api_get_sock_client")(py::arg("node") = node, py::arg("worker_id") = worker_id);
  py::object request =
      req("KillWorkerRequest")(py::arg("worker_id") = worker_id, py::arg("worker_uuid") = a[3]);
  py::object r = client.attr("api_get_op_result")(request);
  if (success(r)) forget_worker(node, worker_id);
  return r;
}

// self, node, worker_id_list, kill_async
py::object kill_workers(Args& a) {
  py::handle self = a[0];
  if (truthy(a[3])) {
    start_thread(self.attr("_kill_workers_sync"), py::make_tuple(a[1], a[2]));
    return op_success();
  }
  return self.attr("_kill_workers_sync")(py::arg("node") = a[1], py::arg("worker_id_list") = a[2]);
}

// self, node, worker_id_list
py::object kill_workers_sync(Args& a) {
  py::handle self = a[0], node = a[1], ids = a[2];
  py::object client = self.attr("api_get_sock_client")(py::arg("node") = node, py::arg("worker_id") = 0);
  py::object r = client.attr("api_get_op_result")(req("KillWorkersRequest")(py::arg("worker_id_list") = ids));
  if (success(r)) {
    // A snapshot: the caller's list may change while the removals run.
    py::list order(py::reinterpret_borrow<py::object>(ids));
    for (py::handle id : order) forget_worker(node, id);
  }
  return r;
}

}  // namespace mvl::gateway_manager
