// The workers the gateways parked in a cloud manager's pool, ended when the
// program exits: a parked worker that nobody takes would otherwise run on
// the node after the App is gone, also when its gateway and cloud manager
// were dropped long before.
#include <mutex>
#include <vector>

#include "gateway_common.hpp"

namespace mvl::gateway_manager {

namespace {

// Each node's kill exchange, and all of them together: the exit must not
// wait on a node that does not answer.
constexpr double kExitRequestSec = 2.0;
constexpr double kExitAllSec = 4.0;
// At exit nobody else should hold the pool lock; a holder that never lets go
// does not stop the kill.
constexpr double kExitPoolLockSec = 1.0;

struct Parked {
  py::object pool_owner;  // the cloud manager, kept while its client is parked
  py::object client;
};

// Changed only as whole swaps or appends under the mutex, with no host call
// in between, so a host call that lets another thread run never sees it half
// changed. Never destroyed: it may hold host objects when the process ends.
std::mutex parked_mu;
std::vector<Parked>* parked = new std::vector<Parked>;

std::vector<Parked> take_all() {
  std::vector<Parked> out;
  std::lock_guard<std::mutex> l(parked_mu);
  out.swap(*parked);
  return out;
}

void put_back(std::vector<Parked>& keep) {
  std::lock_guard<std::mutex> l(parked_mu);
  for (Parked& p : keep) parked->push_back(std::move(p));
}

// The index of `client` (by identity) in `pool`, or -1.
Py_ssize_t index_in(py::handle pool, py::handle client) {
  const Py_ssize_t n = py::len(pool);
  for (Py_ssize_t i = 0; i < n; ++i) {
    py::object c = pool[py::int_(i)];
    if (c.ptr() == client.ptr()) return i;
  }
  return -1;
}

bool still_parked(const Parked& p) {
  return try_host([&] { return index_in(p.pool_owner.attr("sock_client_pool"), p.client) >= 0; },
                  [](py::error_already_set&) { return false; });
}

// Takes the client out of its pool; false when a caller took it first (it is
// theirs then).
bool take_out(const Parked& p) {
  py::object lock = p.pool_owner.attr("sock_client_pool_lock");
  const bool held = truthy(lock.attr("acquire")(py::arg("timeout") = kExitPoolLockSec));
  bool found = false;
  try {
    py::object pool = p.pool_owner.attr("sock_client_pool");
    Py_ssize_t i = index_in(pool, p.client);
    if (i >= 0) {
      if (PySequence_DelItem(pool.ptr(), i) < 0) throw py::error_already_set();
      found = true;
    }
  } catch (...) {
    if (held) lock.attr("release")();
    throw;
  }
  if (held) lock.attr("release")();
  return found;
}

py::object exit_logger() { return this_module()("log_manager_glbl").attr("get_logger")(); }

std::string batch_text(py::handle node, py::handle ids) {
  return "pooled workers " + mvl::str(ids) + " on node " + mvl::str(node.attr("uuid"));
}

// One kill of the node's parked workers through its worker 0, with a short
// time-out. Logs a failure; raises nothing.
void end_parked_batch(py::handle node, py::handle ids) {
  try {
    py::object client = this_module()("WebSocketClient")(node, 0, kExitRequestSec);
    py::object r = client.attr("api_get_op_result")(
        this_module()("KillWorkersRequest")(py::arg("worker_id_list") = ids));
    if (success(r)) {
      for (py::handle id : py::list(py::reinterpret_borrow<py::object>(ids))) {
        try {
          node.attr("worker_id_list").attr("remove")(id);
        } catch (py::error_already_set& e) {
          catch_only(e, PyExc_ValueError);
        }
      }
    } else {
      exit_logger().attr("error")("Could not end the " + batch_text(node, ids) + " at exit: " +
                                  (r.attr("msg").is_none() ? std::string("None") : mvl::str(r.attr("msg"))));
    }
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    try {
      exit_logger().attr("error")("Could not end the " + batch_text(node, ids) + " at exit",
                                  py::arg("exc_info") = true);
    } catch (py::error_already_set& e2) {
      catch_only(e2);
    }
  }
}

struct Batch {
  py::object node;
  py::list ids;
  py::object thread;
};

void end_parked_workers() {
  std::vector<Parked> all = take_all();
  std::vector<Batch> batches;
  for (const Parked& p : all) {
    try {
      if (!take_out(p)) continue;
      py::object node = p.client.attr("node");
      py::object id = p.client.attr("worker_id");
      Batch* b = nullptr;
      for (Batch& x : batches)
        if (x.node.ptr() == node.ptr()) b = &x;
      if (b == nullptr) {
        batches.push_back(Batch{node, py::list(), py::none()});
        b = &batches.back();
      }
      b->ids.append(id);
    } catch (py::error_already_set& e) {
      catch_only(e);
      Handling h(e);
      exit_logger().attr("error")("Could not read a pooled worker at exit", py::arg("exc_info") = true);
    }
  }
  // One thread a node, so a silent node costs its own time-out only; daemon
  // threads, so the process can end while one still waits.
  // Built here, once a process: the hook runs once.
  py::object target = make_func({.name = "_end_parked_batch",
                                  .module = kModule,
                                  .params = {"node", "worker_id_list"},
                                  .body = impl<&end_parked_batch>});
  for (Batch& b : batches) {
    try {
      py::object t =
          this_module()("threading")
              .attr("Thread")(py::arg("target") = target, py::arg("args") = py::make_tuple(b.node, b.ids),
                              py::arg("name") = "GatewayManager exit kill", py::arg("daemon") = true);
      t.attr("start")();
      b.thread = t;
    } catch (py::error_already_set& e) {
      // A host that starts no thread at exit: the kill runs here, bounded
      // by its own time-out.
      catch_only(e, PyExc_RuntimeError);
      target(b.node, b.ids);
    }
  }
  py::object clock = mvl::attr("time", "monotonic");
  const double end = as_double(clock()) + kExitAllSec;
  for (Batch& b : batches) {
    if (b.thread.is_none()) continue;
    double left = end - as_double(clock());
    b.thread.attr("join")(left > 0 ? left : 0.0);
    if (truthy(b.thread.attr("is_alive")()))
      exit_logger().attr("error")("Could not end the " + batch_text(b.node, b.ids) +
                                  " at exit: no answer within " + mvl::str(py::float_(kExitAllSec)) +
                                  " seconds");
  }
}

}  // namespace

void note_parked(py::handle cloud_manager, py::handle client) {
  // Entries whose client a caller has taken are dropped on the way.
  std::vector<Parked> old = take_all();
  std::vector<Parked> keep;
  for (Parked& p : old)
    if (still_parked(p)) keep.push_back(std::move(p));
  keep.push_back(
      Parked{py::reinterpret_borrow<py::object>(cloud_manager), py::reinterpret_borrow<py::object>(client)});
  put_back(keep);
}

py::object build_exit_hook() {
  return make_func({.name = "_end_parked_workers",
                    .module = kModule,
                    .params = {},
                    .body = impl<&end_parked_workers>});
}

}  // namespace mvl::gateway_manager
