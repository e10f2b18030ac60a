#include "local_files.hpp"

#include <mvl/safe_path.hpp>

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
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
int write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    long long w = raw_write(fd, p, n);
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
#if defined(__linux__)
  // In-kernel copies first; a file system or kernel without them falls back.
  for (;;) {
    ssize_t n = copy_file_range(src, nullptr, dst, nullptr, (size_t)1 << 30, 0);
    if (n > 0) continue;
    if (n == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM) break;
    return errno;
  }
  for (;;) {
    ssize_t n = sendfile(dst, src, nullptr, (size_t)1 << 30);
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
  }
}

}  // namespace

#ifndef _WIN32
namespace {

std::string fs_bytes(py::handle path) {
  PyObject* b = PyUnicode_EncodeFSDefault(path.ptr());
  if (!b) throw py::error_already_set();
  py::bytes owned = py::reinterpret_steal<py::bytes>(b);
  return std::string(PyBytes_AS_STRING(b), (size_t)PyBytes_GET_SIZE(b));
}

std::string part_name(const std::string& target) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
  if (dir.empty()) dir = "/";
  char token[17];
  snprintf(token, sizeof token, "%016llx", (unsigned long long)rng());
  return dir + (dir.back() == '/' ? "" : "/") + ".mvl-" + std::string(token, 12) + ".part";
}

struct CopyFailure {
  int err = 0;
  int which = 0;  // 1 source, 2 temporary file, 3 target
};

// Runs without the GIL.
CopyFailure copy_native(const std::string& source, const std::string& target) {
  CopyFailure f;
  int src = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (src < 0) return {errno, 1};
  std::string temp;
  int dst = -1;
  for (int attempt = 0; attempt < 8 && dst < 0; ++attempt) {
    temp = part_name(target);
    dst = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (dst < 0 && errno != EEXIST) break;
  }
  if (dst < 0) {
    f = {errno, 3};
    ::close(src);
    return f;
  }
  struct stat st;
  if (int e = copy_fd(src, dst)) {
    f = {e, 1};
  } else if (::fstat(src, &st) != 0) {
    f = {errno, 1};
  } else if (::fchmod(dst, st.st_mode & 07777) != 0) {
    f = {errno, 2};
  } else {
    struct timespec times[2] = {st.st_mtim, st.st_mtim};
    if (::futimens(dst, times) != 0) f = {errno, 2};
  }
  if (::close(dst) != 0 && !f.err) f = {errno, 2};
  ::close(src);
  if (!f.err && ::rename(temp.c_str(), target.c_str()) != 0) f = {errno, 3};
  if (f.err) ::unlink(temp.c_str());
  return f;
}

}  // namespace

void copy_file_whole(py::handle source, py::handle target) {
  std::string s = fs_bytes(source), t = fs_bytes(target);
  CopyFailure f;
  {
    py::gil_scoped_release nogil;
    f = copy_native(s, t);
  }
  if (!f.err) return;
  errno = f.err;
  PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, (f.which == 1 ? source : target).ptr());
  throw py::error_already_set();
}
#else
void copy_file_whole(py::handle source, py::handle target) {
  py::object os = os_mod();
  int src = os_int(os.attr("open")(source, os_int(os.attr("O_RDONLY")) | os_flag(os, "O_BINARY")));
  try {
    PartFile part(target);
    part.copy_from_fd(src);
    py::object st = os.attr("fstat")(src);
    py::object mtime = st.attr("st_mtime_ns");
    part.commit(py::make_tuple(mtime, mtime), mvl::attr("stat", "S_IMODE")(st.attr("st_mode")));
  } catch (...) {
    os.attr("close")(src);
    throw;
  }
  os.attr("close")(src);
}
#endif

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

PartFile::PartFile(py::handle final_path) : final_(py::reinterpret_borrow<py::object>(final_path)) {
  py::object os = os_mod();
  py::object pm = local_path_module();
  py::object token = os.attr("urandom")(6).attr("hex")();
  temp_ = pm.attr("join")(pm.attr("dirname")(final_path), py::str(".mvl-") + token + py::str(".part"));
  int flags = os_int(os.attr("O_WRONLY")) | os_int(os.attr("O_CREAT")) | os_int(os.attr("O_EXCL")) |
              os_flag(os, "O_CLOEXEC") | os_flag(os, "O_BINARY") | os_flag(os, "O_NOFOLLOW");
  fd_ = os_int(os.attr("open")(temp_, flags, 0666));
}

PartFile::~PartFile() {
  if (temp_) discard();
}

void PartFile::write(py::handle data) {
  mvl::Buffer view(data);
  int err;
  {
    py::gil_scoped_release nogil;
    err = write_all(fd_, reinterpret_cast<const char*>(view.data()), (size_t)view.size());
  }
  if (err) raise_errno(err);
}

void PartFile::copy_from_fd(int src_fd) {
  int err;
  {
    py::gil_scoped_release nogil;
    err = copy_fd(src_fd, fd_);
  }
  if (err) raise_errno(err);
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

void PartFile::close_fd() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  os_mod().attr("close")(fd);
}

void PartFile::commit(py::handle times_ns, py::handle mode) {
  close_fd();
  py::object os = os_mod();
  if (mode) os.attr("chmod")(temp_, mode);
  if (times_ns) os.attr("utime")(temp_, py::arg("ns") = times_ns);
  os.attr("replace")(temp_, final_);
  temp_ = py::object();
}

void PartFile::commit_epoch(py::handle epoch) {
  close_fd();
  py::object os = os_mod();
  py::int_ zero(0);
  int positive = PyObject_RichCompareBool(epoch.ptr(), zero.ptr(), Py_GT);
  if (positive < 0) throw py::error_already_set();
  if (positive) os.attr("utime")(temp_, py::make_tuple(epoch, epoch));
  os.attr("replace")(temp_, final_);
  temp_ = py::object();
}

void PartFile::discard() noexcept { drop(nullptr); }

void PartFile::discard_or_pass() {
  std::optional<py::error_already_set> kept;
  drop(&kept);
  if (kept) throw *kept;
}

void PartFile::drop(std::optional<py::error_already_set>* keep) noexcept {
  if (!temp_ && fd_ < 0) return;
  PyObject *t, *v, *tb;
  PyErr_Fetch(&t, &v, &tb);
  try {
    py::object os = os_mod();
    if (fd_ >= 0) {
      int fd = fd_;
      fd_ = -1;
      os.attr("close")(fd);
    }
    if (temp_ && truthy(os.attr("path").attr("lexists")(temp_))) os.attr("unlink")(temp_);
  } catch (py::error_already_set& e) {
    // Cleanup never replaces the failure being reported.
    if (keep && must_pass(e))
      *keep = e;
    else
      e.discard_as_unraisable("removing a temporary transfer file");
  } catch (...) {
  }
  temp_ = py::object();
  PyErr_Restore(t, v, tb);
}

}  // namespace mvl::xfer_handler
