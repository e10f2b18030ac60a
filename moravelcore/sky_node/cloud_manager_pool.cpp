// The pool of pre-created worker connections. Its lock is waited for at
// most a few seconds: a caller that cannot have it acts as if the pool held
// nothing for it.
#include "cloud_manager.hpp"

namespace mvl::sky_node {

namespace {

constexpr double kPoolLockWaitSec = 3.0;

}  // namespace

// True when the client was pooled; False when the lock was not had in time,
// so the caller can end a worker nobody will take.
py::object cm_add_to_sock_client_pool(py::handle self, py::handle sock_client) {
  Held h(self.attr("sock_client_pool_lock"), kPoolLockWaitSec);
  if (!h.held()) return py::bool_(false);
  py::object pool = self.attr("sock_client_pool");
  if (PyList_Check(pool.ptr())) {
    if (PyList_Append(pool.ptr(), sock_client.ptr()) < 0) throw py::error_already_set();
  } else {
    pool.attr("append")(sock_client);
  }
  h.release();
  return py::bool_(true);
}

// Only the node's most recently added client leaves the pool: its other
// clients stay for later callers, whose workers would otherwise run on
// unreachable.
py::object cm_get_from_sock_client_pool(py::handle self, py::handle node_uuid) {
  Held h(self.attr("sock_client_pool_lock"), kPoolLockWaitSec);
  if (!h.held()) return py::none();
  py::object pool = self.attr("sock_client_pool");
  const Py_ssize_t n = py::len(pool);
  py::object found = py::none();
  for (Py_ssize_t i = n - 1; i >= 0; --i) {
    py::object client = pool[py::int_(i)];
    if (!mvl::eq(client.attr("node").attr("uuid"), node_uuid)) continue;
    if (PySequence_DelItem(pool.ptr(), i) < 0) throw py::error_already_set();
    found = std::move(client);
    break;
  }
  h.release();
  return found;
}

}  // namespace mvl::sky_node
