// Workers of a node: creation (with the optional readiness ping), the pool
// refill thread, one ping, and the kills.
#include "gateway_common.hpp"

namespace mvl::gateway_manager {

namespace {

// Gives back the request class, not an instance, so callers call the result once more, as in
// req("PingRequest")().
py::object req(const char* name) { return this_module()(name); }

// One atomic step on the shared id list: list.remove of the first equal
// entry, an absent id ignored. Never a test followed by a removal.
void forget_worker(py::handle node, py::handle worker_id) {
  py::object ids = node.attr("worker_id_list");
  try {
    ids.attr("remove")(worker_id);
  } catch (py::error_already_set& e) {
    // list.remove raises ValueError for an absent id, which happens when the worker was never
    // listed or another kill took it off first.
    catch_only(e, PyExc_ValueError);
  }
}

// A None field becomes the word "None", so a result without msg or details can still be joined
// into a message.
std::string text_of(py::handle o) { return o.is_none() ? std::string("None") : mvl::str(o); }

}  // namespace

// Returns (seconds, success) or (None, failed result), so the first item tells the two apart. A
// reply after 0.25 s gives (0.25, success); a refusal gives None with the result of get_op_result
// unchanged.
py::object ping(py::handle self, py::handle node, py::handle worker_id, py::handle sock_client,
                py::handle reconnect, py::handle auto_shutdown) {
  py::object request = req("PingRequest")();
  py::object start = now();
  py::object r =
      self.attr("get_op_result")(request, node, worker_id, sock_client, py::arg("reconnect") = reconnect,
                                 py::arg("auto_shutdown") = auto_shutdown);
  if (success(r)) return py::make_tuple(py::float_(elapsed_since(start)), op_success());
  return py::make_tuple(py::none(), r);
}

namespace {

// The readiness wait of a new worker; true once it answered. `details` gets
// the text of the last failure.
bool wait_for_worker(py::handle self, py::handle client, std::string& details) {
  py::object start = now();
  // The limit is tested only after a failed ping and its pause, so there is at least one try and
  // the wait can run past the limit. With a limit of 10 s and a pause of 0.5 s, a ping that fails
  // at 9.8 s leads to false at about 10.3 s.
  for (;;) {
    bool answered = false;
    try {
      py::tuple res = self.attr("ping")(py::arg("sock_client") = client, py::arg("auto_shutdown") = false);
      py::object t = res[0], r = res[1];
      // A failed ping has None as its time. A time of zero is not taken as an answer either, even
      // with a successful result, and leads to another round.
      if (success(r) && !t.is_none() && as_double(t) > 0) {
        client.attr("ping_last_result_sec") = t;
        answered = true;
      } else {
        details = "status=" + text_of(r.attr("status")) + ", msg=" + text_of(r.attr("msg")) +
                  ", details=" + text_of(r.attr("details"));
      }
    } catch (py::error_already_set& e) {
      // An exception from the ping counts as one failed try and does not end the wait.
      catch_only(e);
      details = mvl::str(e.value());
    }
    if (answered) return true;
    // The next ping opens its own connection; this one is of no further use.
    close_quietly(client);
    // The division is Python's true division, so 500 ms becomes 0.5 s and not 0.
    py::object pause = base_def("API_WAIT_BETWEEN_PING_MSEC") / py::int_(1000);
    this_module()("sleep")(pause);
    if (elapsed_since(start) > as_double(base_def("WAIT_FOR_CREATE_WORKER_TO_FINISH_SEC"))) return false;
  }
}

}  // namespace

// Worker 0 of the node is asked to start the new worker, which then gets a connection of its own.
// A failure that worker 0 reports, or a readiness wait that runs out, comes back as (None, None,
// result); an exception on the way is raised as SystemError.
py::object create_worker_private(py::handle self, py::handle node, py::handle auto_ping) {
  try {
    py::object boss = self.attr("api_get_sock_client")(py::arg("node") = node, py::arg("worker_id") = 0);
    py::object resp = boss.attr("api_get_response")(req("CreateWorkerRequest")());
    py::object r = resp.attr("op_result");
    if (!success(r)) return py::make_tuple(py::none(), py::none(), r);
    py::object worker_id = resp.attr("worker_id");
    py::object client =
        self.attr("api_get_sock_client")(py::arg("node") = node, py::arg("worker_id") = worker_id);
    if (truthy(auto_ping)) {
      std::string details;
      if (!wait_for_worker(self, client, details)) {
        // The worker runs on the node but does not answer on its own
        // connection: worker 0, which started it, ends it.
        close_quietly(client);
        py::list ids;
        ids.append(worker_id);
        // The id is not in the node's list yet, so the removal that follows a successful kill
        // finds nothing and forget_worker ignores that. The result of the kill is not looked at:
        // the caller gets the timeout either way.
        self.attr("kill_workers")(py::arg("node") = node, py::arg("worker_id_list") = ids);
        std::string msg = "Worker created but did not respond within " +
                          mvl::str(base_def("WAIT_FOR_CREATE_WORKER_TO_FINISH_SEC")) +
                          " seconds. Please try again later.";
        return py::make_tuple(py::none(), py::none(),
                              this_module()("OPResult")(py::arg("error") = true, py::arg("msg") = msg,
                                                        py::arg("details") = details));
      }
    }
    // The id is listed only once the readiness wait, if asked for, has passed, so a worker that
    // never answered does not appear in the list.
    node.attr("worker_id_list").attr("append")(worker_id);
    return py::make_tuple(client, worker_id, op_success());
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    py::object err = py::reinterpret_borrow<py::object>(PyExc_SystemError)("Could not create Node worker");
    // Same effect as "raise ... from ...": the Python traceback shows the first exception as the
    // cause of the SystemError.
    err.attr("__cause__") = h.value();
    // error_already_set takes over the pending Python error when it is constructed, so the error
    // has to be set before the throw.
    PyErr_SetObject(PyExc_SystemError, err.ptr());
    throw py::error_already_set();
  }
}

void add_to_worker_pool(py::handle self, py::handle node) {
  start_thread(self.attr("_add_to_worker_pool_async"), py::make_tuple(node));
}

// Body of the refill thread. No caller waits for its outcome, so failures end in the log. It asks
// for no ping, so a worker is pooled without a readiness check.
void add_to_worker_pool_async(py::handle self, py::handle node) {
  try {
    py::tuple res = self.attr("_create_worker")(py::arg("node") = node, py::arg("auto_ping") = false);
    py::object client = res[0], worker_id = res[1], r = res[2];
    if (success(r)) {
      py::object pooled = self.attr("cloud_manager").attr("add_to_sock_client_pool")(client);
      // A worker the pool could not take would run on unreachable.
      if (pooled.ptr() == Py_False) {
        // This kill also takes the id off the node's list, where _create_worker has just put it.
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
}

py::object create_worker(py::handle self, py::handle node, py::handle auto_ping, py::handle pool_arg) {
  if (truthy(auto_ping))
    return self.attr("_create_worker")(py::arg("node") = node, py::arg("auto_ping") = auto_ping);
  // `pool` is read only when no ping is asked for: a pinged worker is never pooled.
  const bool pool = truthy(pool_arg);
  py::object pooled = py::none();
  // The pool is asked by node uuid; None means that it has no worker to give, and one is created
  // below.
  if (pool) pooled = self.attr("cloud_manager").attr("get_from_sock_client_pool")(node.attr("uuid"));
  py::object res;
  if (!pooled.is_none()) {
    // A pooled worker was listed on the node when it was created, so its id is not appended again.
    res = py::make_tuple(pooled, pooled.attr("worker_id"), op_success());
  } else {
    res = self.attr("_create_worker")(py::arg("node") = node, py::arg("auto_ping") = auto_ping);
  }
  // The refill starts whether the worker came from the pool or was just created, and after the
  // take, so this call never waits for it. An exception from the creation skips it.
  if (pool) self.attr("_add_to_worker_pool")(node);
  return res;
}

py::object kill_worker(py::handle self, py::handle node, py::handle worker_id, bool kill_async,
                       py::handle worker_uuid) {
  // Success here means only that the thread was started; the real outcome of the kill does not
  // reach the caller.
  if (kill_async) {
    start_thread(self.attr("_kill_worker_sync"), py::make_tuple(node, worker_id, worker_uuid));
    return op_success();
  }
  return self.attr("_kill_worker_sync")(py::arg("node") = node, py::arg("worker_id") = worker_id,
                                        py::arg("worker_uuid") = worker_uuid);
}

// The request goes over the connection of the very worker that is to end, unlike
// kill_workers_sync, which asks worker 0. After a failed kill the id stays in the node's list.
py::object kill_worker_sync(py::handle self, py::handle node, py::handle worker_id, py::handle worker_uuid) {
  py::object client =
      self.attr("api_get_sock_client")(py::arg("node") = node, py::arg("worker_id") = worker_id);
  py::object request =
      req("KillWorkerRequest")(py::arg("worker_id") = worker_id, py::arg("worker_uuid") = worker_uuid);
  py::object r = client.attr("api_get_op_result")(request);
  if (success(r)) forget_worker(node, worker_id);
  return r;
}

py::object kill_workers(py::handle self, py::handle node, py::handle worker_id_list, bool kill_async) {
  if (kill_async) {
    // The thread gets the caller's list itself, not a copy, so changes made before the request is
    // built affect which workers are killed.
    start_thread(self.attr("_kill_workers_sync"), py::make_tuple(node, worker_id_list));
    return op_success();
  }
  return self.attr("_kill_workers_sync")(py::arg("node") = node, py::arg("worker_id_list") = worker_id_list);
}

// One request and one result cover the whole batch: if it fails, no id is removed from the node's
// list, and ids that are not listed are passed over.
py::object kill_workers_sync(py::handle self, py::handle node, py::handle ids) {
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
