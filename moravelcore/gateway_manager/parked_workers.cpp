// The workers the gateways parked in a cloud manager's pool, ended once
// nobody can take them: when the cloud manager holding the pool is collected
// (a pipeline that makes and drops managers), and, for the pools still held,
// when the program exits. A parked worker nobody ends runs on the node owned
// by nothing.
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "gateway_common.hpp"

namespace mvl::gateway_manager {

namespace {

// Each node's kill exchange, and all of them together: neither a collection
// nor the exit waits long on a node that does not answer.
constexpr double kKillRequestSec = 2.0;
constexpr double kKillAllSec = 4.0;
// Nobody else should hold a dropped pool's lock, nor any lock at exit; a
// holder that never lets go does not stop the kill.
constexpr double kPoolLockSec = 1.0;

// One cloud manager's pool and the clients the refills parked in it. The
// manager is held weakly, so the record never keeps it alive; its list and
// lock, held here, outlive it until its parked workers are ended.
struct Owner {
  py::object ref;  // weakref.ref(manager, callback); the manager itself when it takes no weak reference
  bool weak = true;
  py::object pool;
  py::object lock;
  std::vector<py::object> clients;
};

// Under `mu` the records are only moved, never released and never passed to
// the host: a host call, or a release that frees an object, may run a
// collection whose callback comes back here on the same thread. Never
// destroyed: they may hold host objects when the process ends.
std::mutex mu;
static_assert(std::is_nothrow_move_constructible_v<Owner>, "a record moved under the lock is never copied");
std::vector<Owner>* owners = new std::vector<Owner>;
// The kills of collected pools still under way, waited for at exit.
std::vector<py::object>* dropped_kills = new std::vector<py::object>;

// The owner's object (None once collected), for comparing addresses only.
PyObject* referent(const Owner& o) {
  if (!o.weak) return o.ref.ptr();
#if PY_VERSION_HEX >= 0x030D0000
  PyObject* r = nullptr;
  if (PyWeakref_GetRef(o.ref.ptr(), &r) < 0) throw py::error_already_set();
  Py_XDECREF(r);  // still held by whoever keeps it alive
  return r ? r : Py_None;
#else
  return PyWeakref_GetObject(o.ref.ptr());
#endif
}
bool collected(const Owner& o) { return referent(o) == Py_None; }

template <class T>
std::vector<T> take(std::vector<T>* from) {
  std::vector<T> out;
  std::lock_guard<std::mutex> l(mu);
  out.swap(*from);
  return out;
}

template <class T>
void put_back(std::vector<T>* to, std::vector<T>& keep) {
  std::lock_guard<std::mutex> l(mu);
  for (T& x : keep) to->push_back(std::move(x));
  keep.clear();
}

// The records whose manager has been collected, taken out.
std::vector<Owner> take_collected() {
  std::vector<Owner> gone, keep;
  std::lock_guard<std::mutex> l(mu);
  for (Owner& o : *owners) (collected(o) ? gone : keep).push_back(std::move(o));
  owners->swap(keep);
  return gone;
}

// The records taken out for a while are put back however the taker leaves.
struct Taken {
  std::vector<Owner> all = take(owners);
  ~Taken() { put_back(owners, all); }
};

// The index of `client` (by identity) in `pool`, or -1.
Py_ssize_t index_in(py::handle pool, py::handle client) {
  const Py_ssize_t n = py::len(pool);
  for (Py_ssize_t i = 0; i < n; ++i) {
    py::object c = pool[py::int_(i)];
    if (c.ptr() == client.ptr()) return i;
  }
  return -1;
}

bool still_parked(py::handle pool, py::handle client) {
  return try_host([&] { return index_in(pool, client) >= 0; }, [](py::error_already_set&) { return false; });
}

// Takes the client out of its pool; false when a caller took it first (it is
// theirs then).
bool take_out(py::handle pool, py::handle lock, py::handle client) {
  const bool held = truthy(lock.attr("acquire")(py::arg("timeout") = kPoolLockSec));
  bool found = false;
  try {
    Py_ssize_t i = index_in(pool, client);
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

py::object logger() { return this_module()("log_manager_glbl").attr("get_logger")(); }

void log_error(const std::string& msg, bool exc_info) {
  try {
    if (exc_info)
      logger().attr("error")(msg, py::arg("exc_info") = true);
    else
      logger().attr("error")(msg);
  } catch (py::error_already_set& e) {
    catch_only(e);
  }
}

std::string batch_text(py::handle node, py::handle ids) {
  return "pooled workers " + mvl::str(ids) + " on node " + mvl::str(node.attr("uuid"));
}

// One kill of the node's parked workers through its worker 0, with a short
// time-out. Logs a failure; raises nothing.
void end_parked_batch(py::handle node, py::handle ids, py::handle when) {
  try {
    py::object client = this_module()("WebSocketClient")(node, 0, kKillRequestSec);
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
      log_error("Could not end the " + batch_text(node, ids) + " " + mvl::str(when) + ": " +
                    (r.attr("msg").is_none() ? std::string("None") : mvl::str(r.attr("msg"))),
                false);
    }
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    log_error("Could not end the " + batch_text(node, ids) + " " + mvl::str(when), true);
  }
}

struct Batch {
  py::object node;
  py::list ids;
  py::object thread;
};

// The parked clients still in their pools, taken out and grouped by node:
// one kill request a node.
void gather(py::handle pool, py::handle lock, py::handle clients, std::vector<Batch>& batches) {
  for (py::handle c : clients) {
    try {
      if (!take_out(pool, lock, c)) continue;
      py::object node = c.attr("node");
      Batch* b = nullptr;
      for (Batch& x : batches)
        if (x.node.ptr() == node.ptr()) b = &x;
      if (b == nullptr) {
        batches.push_back(Batch{node, py::list(), py::none()});
        b = &batches.back();
      }
      b->ids.append(c.attr("worker_id"));
    } catch (py::error_already_set& e) {
      catch_only(e);
      Handling h(e);
      log_error("Could not read a pooled worker", true);
    }
  }
}

py::object start_daemon(py::handle target, py::tuple args, const char* name) {
  py::object t = this_module()("threading")
                     .attr("Thread")(py::arg("target") = target, py::arg("args") = args,
                                     py::arg("name") = name, py::arg("daemon") = true);
  t.attr("start")();
  return t;
}

// Each node's kill on its own daemon thread, so a silent node costs its own
// time-out only and the process can end while one still waits; all of them
// waited for until `end` on the monotonic clock.
void run_batches(std::vector<Batch>& batches, const std::string& when, double end) {
  if (batches.empty()) return;
  py::object target = make_func({.name = "_end_parked_batch",
                                 .module = kModule,
                                 .params = {"node", "worker_id_list", "when"},
                                 .body = impl<&end_parked_batch>});
  for (Batch& b : batches) {
    try {
      b.thread =
          start_daemon(target, py::make_tuple(b.node, b.ids, when), "GatewayManager._end_parked_batch");
    } catch (py::error_already_set& e) {
      // A host that starts no more threads (it is shutting down): the kill
      // runs here, bounded by its own time-out.
      catch_only(e, PyExc_RuntimeError);
      end_parked_batch(b.node, b.ids, py::str(when));
    }
  }
  py::object clock = mvl::attr("time", "monotonic");
  for (Batch& b : batches) {
    if (b.thread.is_none()) continue;
    double left = end - as_double(clock());
    b.thread.attr("join")(left > 0 ? left : 0.0);
    if (truthy(b.thread.attr("is_alive")()))
      log_error("Could not end the " + batch_text(b.node, b.ids) + " " + when + ": no answer within " +
                    mvl::str(py::float_(kKillAllSec)) + " seconds",
                false);
  }
}

double deadline() { return as_double(mvl::attr("time", "monotonic")()) + kKillAllSec; }

constexpr const char* kDropped = "of a dropped cloud manager";

// The work of a collected pool's kill thread: `owners` holds (pool, lock,
// parked clients) for each collected manager.
void end_dropped_pools(py::handle dropped) {
  try {
    std::vector<Batch> batches;
    for (py::handle o : dropped) gather(o[py::int_(0)], o[py::int_(1)], o[py::int_(2)], batches);
    run_batches(batches, kDropped, deadline());
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    log_error("Could not end the pooled workers " + std::string(kDropped), true);
  }
}

// Ends the parked workers of the managers collected so far, on a thread of
// its own: a collection runs wherever the last reference goes, on any
// thread and at any point, where waiting on a node is wrong.
void end_collected() {
  std::vector<Owner> gone = take_collected();
  if (gone.empty()) return;
  py::list dropped;
  for (Owner& o : gone) {
    py::list clients;
    for (py::object& c : o.clients) clients.append(c);
    dropped.append(py::make_tuple(o.pool, o.lock, clients));
  }
  py::object target = make_func({.name = "_end_dropped_pools",
                                 .module = kModule,
                                 .params = {"owners"},
                                 .body = impl<&end_dropped_pools>});
  py::object t;
  try {
    t = start_daemon(target, py::make_tuple(dropped), "GatewayManager._end_dropped_pools");
  } catch (py::error_already_set& e) {
    catch_only(e, PyExc_RuntimeError);
    end_dropped_pools(dropped);
    return;
  }
  // Kills that have finished are dropped from the list on the way.
  std::vector<py::object> running = take(dropped_kills);
  std::vector<py::object> keep;
  for (py::object& k : running)
    if (truthy(k.attr("is_alive")())) keep.push_back(std::move(k));
  keep.push_back(std::move(t));
  put_back(dropped_kills, keep);
}

// The weak reference's callback: a manager holding parked workers is gone.
// Runs inside a collection, so it raises nothing.
void on_collected(py::handle) {
  try {
    end_collected();
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    log_error("Could not end the pooled workers " + std::string(kDropped), true);
  }
}

py::object weak_to(py::handle manager, bool& weak) {
  py::object callback = make_func(
      {.name = "_pool_owner_collected", .module = kModule, .params = {"ref"}, .body = impl<&on_collected>});
  try {
    weak = true;
    return mvl::attr("weakref", "ref")(manager, callback);
  } catch (py::error_already_set& e) {
    // A manager that takes no weak reference is kept until exit.
    catch_only(e, PyExc_TypeError);
    weak = false;
    return py::reinterpret_borrow<py::object>(manager);
  }
}

void end_parked_workers() {
  const double end = deadline();
  std::vector<Batch> batches;
  {
    Taken t;
    for (Owner& o : t.all) {
      py::list clients;
      for (py::object& c : o.clients) clients.append(c);
      gather(o.pool, o.lock, clients, batches);
    }
    // The records go with the hook: no collection after it starts a kill.
    std::vector<Owner> done;
    done.swap(t.all);
  }
  run_batches(batches, "at exit", end);
  py::object clock = mvl::attr("time", "monotonic");
  for (py::object& k : take(dropped_kills)) {
    double left = end - as_double(clock());
    k.attr("join")(left > 0 ? left : 0.0);
    if (truthy(k.attr("is_alive")()))
      log_error("Could not end the pooled workers " + std::string(kDropped) + " at exit: no answer within " +
                    mvl::str(py::float_(kKillAllSec)) + " seconds",
                false);
  }
}

}  // namespace

void note_parked(py::handle cloud_manager, py::handle client) {
  py::object pool = cloud_manager.attr("sock_client_pool");
  py::object lock = cloud_manager.attr("sock_client_pool_lock");
  {
    Taken t;
    Owner* mine = nullptr;
    for (Owner& o : t.all) {
      // Clients a caller has taken are theirs: dropped from the record.
      std::vector<py::object> keep;
      for (py::object& c : o.clients)
        if (still_parked(o.pool, c)) keep.push_back(std::move(c));
      o.clients.swap(keep);
      if (referent(o) == cloud_manager.ptr()) mine = &o;
    }
    if (mine == nullptr) {
      Owner o;
      o.ref = weak_to(cloud_manager, o.weak);
      t.all.push_back(std::move(o));
      mine = &t.all.back();
    }
    mine->pool = std::move(pool);
    mine->lock = std::move(lock);
    mine->clients.push_back(py::reinterpret_borrow<py::object>(client));
  }
  // A manager collected while its record was taken out here found nothing
  // to end; it is ended now.
  end_collected();
}

py::object build_exit_hook() {
  return make_func(
      {.name = "_end_parked_workers", .module = kModule, .params = {}, .body = impl<&end_parked_workers>});
}

}  // namespace mvl::gateway_manager
