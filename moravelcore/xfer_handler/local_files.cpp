#include "local_files.hpp"

#include <cerrno>
#include <mvl/safe_path.hpp>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/sendfile.h>
#endif

namespace mvl::xfer_handler {

namespace {

py::object os_mod() { return mvl::imp("os"); }

// An int from the os module (a flag, a descriptor) read with the host error
// kept: a patched os whose value fails to convert fails as itself.
int os_int(py::handle v) { return (int)as_index(v); }

// os.<name> when this platform has the flag, else 0.
int os_flag(py::handle os, const char* name) {
  py::object v = attr_or_null(os, name);
  return v ? os_int(v) : 0;
}

[[noreturn]] void refuse(py::handle folder, py::handle local, py::handle source) {
  mvl::value_error("Refused " + mvl::repr(source) + ": its local path " + mvl::repr(local) +
                   " lies outside the target folder " + mvl::repr(folder));
}

[[noreturn]] void raise_errno(int err) {
  errno = err;
  PyErr_SetFromErrno(PyExc_OSError);
  throw py::error_already_set();
}

#ifdef _WIN32
long long raw_write(int fd, const char* p, size_t n) {
  return _write(fd, p, (unsigned)(n > (1u << 30) ? (1u << 30) : n));
}
long long raw_read(int fd, char* p, size_t n) { return _read(fd, p, (unsigned)n); }
#else
long long raw_write(int fd, const char* p, size_t n) { return ::write(fd, p, n); }
long long raw_read(int fd, char* p, size_t n) { return ::read(fd, p, n); }
#endif

// 0 or an errno; runs without the GIL.
// Writes and copies run without the GIL, a piece at a time: between pieces
// the GIL is taken back for the signal check, so Ctrl-C stops a copy of
// gigabytes at once (the part file is discarded by the unwinding).
constexpr size_t kPiece = size_t(64) << 20;

int write_all(int fd, const char* p, size_t n) {
  SignalCheck poll(1);
  while (n > 0) {
    if (poll.due()) SignalCheck::check_released();
    long long w = raw_write(fd, p, n < kPiece ? n : kPiece);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
    n -= (size_t)w;
  }
  return 0;
}

int copy_fd(int src, int dst) {
  SignalCheck poll(1);
#if defined(__linux__)
  // In-kernel copies first; a file system or kernel without them falls back.
  for (;;) {
    ssize_t n = copy_file_range(src, nullptr, dst, nullptr, kPiece, 0);
    if (poll.due()) SignalCheck::check_released();
    if (n > 0) continue;
    if (n == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM) break;
    return errno;
  }
  for (;;) {
    ssize_t n = sendfile(dst, src, nullptr, kPiece);
    if (poll.due()) SignalCheck::check_released();
    if (n > 0) continue;
    if (n == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EINVAL || errno == ENOSYS) break;
    return errno;
  }
#endif
  static constexpr size_t kBuf = 1 << 20;
  std::unique_ptr<char[]> buf(new char[kBuf]);
  for (;;) {
    long long n = raw_read(src, buf.get(), kBuf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    if (int e = write_all(dst, buf.get(), (size_t)n)) return e;
    if (poll.due()) SignalCheck::check_released();
  }
}

}  // namespace

void copy_file_whole(py::handle source, py::handle target, mvl::SweptFolders* swept) {
  py::object os = os_mod();
  int src = os_int(os.attr("open")(
      source, os_int(os.attr("O_RDONLY")) | os_flag(os, "O_CLOEXEC") | os_flag(os, "O_BINARY")));
  try {
    PartFile part(target, swept);
    part.copy_from_fd(src, source);
    py::object st = os.attr("fstat")(src);
    py::object mtime = st.attr("st_mtime_ns");
    part.commit(py::make_tuple(mtime, mtime), mvl::attr("stat", "S_IMODE")(st.attr("st_mode")));
  } catch (...) {
    os.attr("close")(src);
    throw;
  }
  os.attr("close")(src);
}

void require_inside(py::handle folder, py::handle local, py::handle source) {
  if (!mvl::safe_path::inside(folder, local, local_path_module())) refuse(folder, local, source);
}

bool text_inside(py::handle folder, py::handle local, py::handle source) {
  if (!mvl::safe_path::below(folder, local, local_path_module())) refuse(folder, local, source);
  py::object ospath = os_mod().attr("path");
  return ospath.is(local_path_module());
}

void require_parent_within(py::handle folder, py::handle parent, py::handle local, py::handle source) {
  if (!mvl::safe_path::parent_within(folder, parent)) refuse(folder, local, source);
}

void make_parent_folder(py::handle path) {
  py::object pm = local_path_module();
  py::object folder = pm.attr("dirname")(path);
  if (!truthy(folder)) return;
  py::object os = os_mod();
  if (!truthy(os.attr("path").attr("exists")(folder)))
    os.attr("makedirs")(folder, py::arg("exist_ok") = true);
}

PartFile::PartFile(py::handle final_path, mvl::SweptFolders* swept)
    : final_(py::reinterpret_borrow<py::object>(final_path)), fresh_(final_path, 0666, swept) {}

void PartFile::write(py::handle data) {
  mvl::Buffer view(data);
  int err;
  {
    py::gil_scoped_release nogil;
    err = write_all(fresh_.fd(), reinterpret_cast<const char*>(view.data()), (size_t)view.size());
  }
  if (err) raise_errno(err);
}

void PartFile::copy_from_fd(int src_fd, py::handle name) {
  int err, dst = fresh_.fd();
  {
    py::gil_scoped_release nogil;
    err = copy_fd(src_fd, dst);
  }
  if (!err) return;
  if (!name) raise_errno(err);
  errno = err;
  PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name.ptr());
  throw py::error_already_set();
}

void PartFile::seed_from_target() {
  py::object os = os_mod();
  // A link at the target's place is replaced by the commit, never read.
  py::object ospath = os.attr("path");
  if (truthy(ospath.attr("islink")(final_)) || !truthy(ospath.attr("isfile")(final_))) return;
  int flags = os_int(os.attr("O_RDONLY")) | os_flag(os, "O_CLOEXEC") | os_flag(os, "O_BINARY") |
              os_flag(os, "O_NOFOLLOW");
  int src = os_int(os.attr("open")(final_, flags));
  try {
    copy_from_fd(src);
  } catch (...) {
    os.attr("close")(src);
    throw;
  }
  os.attr("close")(src);
}

// No sync: a transfer's copies are many and their sources stay; the times
// are set once the descriptor is closed, which some file systems count as a
// write.
void PartFile::commit(py::handle times_ns, py::handle mode) {
  fresh_.close(false);
  if (times_ns) os_mod().attr("utime")(fresh_.path(), py::arg("ns") = times_ns);
  mvl::FreshFile::Commit how;
  how.sync = false;
  if (mode) how.mode = os_int(mode);
  fresh_.commit(how);
}

void PartFile::commit_epoch(py::handle epoch) {
  fresh_.close(false);
  py::int_ zero(0);
  int positive = PyObject_RichCompareBool(epoch.ptr(), zero.ptr(), Py_GT);
  if (positive < 0) throw py::error_already_set();
  if (positive) os_mod().attr("utime")(fresh_.path(), py::make_tuple(epoch, epoch));
  mvl::FreshFile::Commit how;
  how.sync = false;
  fresh_.commit(how);
}

void PartFile::discard() noexcept { fresh_.discard(); }

void PartFile::discard_or_pass() { fresh_.abandon(); }

}  // namespace mvl::xfer_handler
