// An exclusive lock between processes of the user on a file of its own, for
// per-user files that are made once or read, changed and written whole
// (flock; msvcrt's byte lock on Windows). The lock goes with its descriptor,
// so a holder that dies lets go.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace mvl {
namespace py = pybind11;

class FileLock {
 public:
  // Opens (creating it with mode 0600, never through a final link) the lock
  // file `path`, whose folder must exist, and takes the lock, polling for at
  // most `wait_sec` seconds while another holds it; then raises TimeoutError
  // "Timed out after <wait_sec> seconds waiting for another process <what>".
  FileLock(py::handle path, double wait_sec, const std::string& what);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Not released: closes the descriptor (which lets go of the lock); never
  // raises, a failure is reported as unraisable.
  ~FileLock();

  // Unlocks and closes; a failure to do so is raised.
  void release();

 private:
  bool try_lock();
  void close_quietly() noexcept;

  py::object os_;
  bool windows_;
  int fd_ = -1;
};

}  // namespace mvl
