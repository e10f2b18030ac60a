/*
 * Holds an exclusive lock between processes on a file, through Python's os, fcntl and msvcrt
 * modules. The constructor opens the file and polls try_lock until it succeeds or the wait runs
 * out; release gives the lock up and reports errors, while the destructor only closes. An fd_ of
 * -1 means nothing is held, so later calls do nothing.
 */
#include "mvl/file_lock.hpp"

#include "mvl/host.hpp"

namespace mvl {

namespace {

constexpr double kPollSec = 0.05;

long flag(py::handle mod, const char* name) { return py::cast<long>(mod.attr(name)); }

}  // namespace

FileLock::FileLock(py::handle path, double wait_sec, const std::string& what)
    : os_(py::module_::import("os")),
      // The real platform decides, not a patched is_windows().
      windows_(eq(os_.attr("name"), py::str("nt"))) {
  long flags = flag(os_, "O_RDWR") | flag(os_, "O_CREAT");
  if (py::hasattr(os_, "O_NOFOLLOW")) flags |= flag(os_, "O_NOFOLLOW");
  fd_ = py::cast<int>(os_.attr("open")(path, flags, 0600));
  try {
    py::object time = py::module_::import("time");
    const double deadline = py::cast<double>(time.attr("monotonic")()) + wait_sec;
    // The lock is tried before the clock is read, so a wait_sec of 0 still gets one attempt.
    while (!try_lock()) {
      if (py::cast<double>(time.attr("monotonic")()) >= deadline)
        raise(PyExc_TimeoutError,
              "Timed out after " + str(py::float_(wait_sec)) + " seconds waiting for another process " + what);
      time.attr("sleep")(kPollSec);
    }
  } catch (...) {
    // A constructor that throws gets no destructor call, so the descriptor has to be closed here.
    close_quietly();
    throw;
  }
}

FileLock::~FileLock() { close_quietly(); }

bool FileLock::try_lock() {
  try {
    if (windows_) {
      py::object m = py::module_::import("msvcrt");
      m.attr("locking")(fd_, m.attr("LK_NBLCK"), 1);
    } else {
      py::object f = py::module_::import("fcntl");
      f.attr("flock")(fd_, flag(f, "LOCK_EX") | flag(f, "LOCK_NB"));
    }
    return true;
  } catch (py::error_already_set& e) {
    // Held by another process (Windows' locking says so with any OSError).
    catch_only(e, windows_ ? PyExc_OSError : PyExc_BlockingIOError);
    return false;
  }
}

void FileLock::release() {
  if (fd_ < 0) return;
  int fd = fd_;
  // Cleared before any call that can throw, so the destructor cannot close the same number again
  // after it has been reused.
  fd_ = -1;
  try {
    if (windows_) {
      py::object m = py::module_::import("msvcrt");
      m.attr("locking")(fd, m.attr("LK_UNLCK"), 1);
    } else {
      py::object f = py::module_::import("fcntl");
      f.attr("flock")(fd, f.attr("LOCK_UN"));
    }
  } catch (py::error_already_set&) {
    os_.attr("close")(fd);
    throw;
  }
  os_.attr("close")(fd);
}

void FileLock::close_quietly() noexcept {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  PyObject *type, *value, *trace;
  // The destructor may run while a Python error is in flight; it is set aside for the call and
  // restored afterwards.
  PyErr_Fetch(&type, &value, &trace);
  PyObject* r = PyObject_CallMethod(os_.ptr(), "close", "i", fd);
  if (r)
    Py_DECREF(r);
  else
    PyErr_WriteUnraisable(os_.ptr());
  PyErr_Restore(type, value, trace);
}

}  // namespace mvl
