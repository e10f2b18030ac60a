#include "mvl/files.hpp"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

#include "mvl/host.hpp"

namespace mvl {

namespace {

py::module_ os_mod() { return py::module_::import("os"); }

// A clean-up step on a failure path (`call` returns a new reference or
// nullptr, as the C API does): its own ordinary failure is passed over for
// the error already in flight; an interrupt, exit or memory error replaces it.
template <class Call>
void cleanup(Call&& call) {
  PyObject *t, *v, *tb;
  PyErr_Fetch(&t, &v, &tb);
  PyObject* r = call();
  if (!r) {
    if (must_pass_type(PyErr_Occurred())) {
      Py_XDECREF(t);
      Py_XDECREF(v);
      Py_XDECREF(tb);
      throw py::error_already_set();
    }
    PyErr_Clear();
  }
  Py_XDECREF(r);
  PyErr_Restore(t, v, tb);
}

void close_quietly(py::handle f) {
  cleanup([&] { return PyObject_CallMethod(f.ptr(), "close", nullptr); });
}

void os_call_quietly(py::handle os, const char* name, py::handle a, py::handle b = {}) {
  cleanup([&] {
    return b ? PyObject_CallMethod(os.ptr(), name, "OO", a.ptr(), b.ptr())
             : PyObject_CallMethod(os.ptr(), name, "O", a.ptr());
  });
}

py::object create_flags(py::handle os) {
  py::object flags = os.attr("O_WRONLY") | os.attr("O_CREAT") | os.attr("O_EXCL");
  // A link standing at the name is refused even where O_EXCL alone would
  // not; not inherited by programs started meanwhile; no newline translation
  // of the descriptor where the C library has text mode.
  for (const char* name : {"O_NOFOLLOW", "O_CLOEXEC", "O_NOINHERIT", "O_BINARY"})
    if (py::object f = attr_or_null(os, name)) flags = flags | f;
  return flags;
}

// The most of the target's name kept in the temporary one, in bytes: with
// the writer's tag, the hex and ".tmp" it stays inside the 255 bytes file
// systems allow a name, so a target with a long name can still be written.
constexpr Py_ssize_t kKeptNameBytes = 180;
constexpr size_t kHostTagChars = 32;

py::str kept_name(py::handle os, py::str base) {
  py::object fsencode = os.attr("fsencode");
  if (py::len(fsencode(base)) <= kKeptNameBytes) return base;
  for (Py_ssize_t n = std::min(py::len(base), (size_t)kKeptNameBytes);; --n) {
    py::str cut = base[py::slice(0, n, 1)];
    if (py::len(fsencode(cut)) <= kKeptNameBytes) return cut;
  }
}

// This machine's name as it appears in temporary names: letters, digits and
// "-" only (never a "." or a separator), so a name parses back unambiguously.
std::string host_tag() {
  std::string raw = py::str(py::module_::import("socket").attr("gethostname")());
  std::string tag;
  for (char c : raw) {
    if (tag.size() >= kHostTagChars) break;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') tag += c;
  }
  return tag.empty() ? std::string("host") : tag;
}

long current_pid() {
#ifdef _WIN32
  return (long)_getpid();
#else
  return (long)getpid();
#endif
}

bool all_of(std::string_view s, bool (*pred)(char)) {
  return !s.empty() && std::all_of(s.begin(), s.end(), pred);
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

// The writer's pid when `name` is one of our temporary names, written on this
// host, of the target whose names begin with `prefix` (with `any_target`, of
// any target: `prefix` is then "."); else 0.
long leftover_pid(std::string_view name, std::string_view prefix, std::string_view tag, bool any_target) {
  constexpr std::string_view suffix = ".tmp";
  if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
      name.substr(name.size() - suffix.size()) != suffix)
    return 0;
  std::string_view mid = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // tag "-" pid "-" hex, read from the right: the tag may hold "-" itself.
  size_t dash = mid.rfind('-');
  if (dash == std::string_view::npos || !all_of(mid.substr(dash + 1), is_hex)) return 0;
  mid = mid.substr(0, dash);
  dash = mid.rfind('-');
  if (dash == std::string_view::npos) return 0;
  std::string_view head = mid.substr(0, dash);
  if (any_target) {
    // the target's name, ".", the tag
    if (head.size() < tag.size() + 2 || head.substr(head.size() - tag.size()) != tag ||
        head[head.size() - tag.size() - 1] != '.')
      return 0;
  } else if (head != tag) {
    return 0;
  }
  std::string_view digits = mid.substr(dash + 1);
  if (!all_of(digits, is_digit) || digits.size() > 9 || digits[0] == '0') return 0;
  long pid = 0;
  for (char c : digits) pid = pid * 10 + (c - '0');
  return pid;
}

#ifndef _WIN32
// True only when no process has that pid: a process of another user (EPERM)
// counts as alive, and so does a zombie until it is reaped.
bool pid_gone(long pid) { return pid > 0 && kill((pid_t)pid, 0) != 0 && errno == ESRCH; }
#endif

// Removes what earlier writes of the same target, by processes of this host
// that have since died, left under their temporary names: a write still
// running (another process, another thread of this one) keeps its file, and
// so does a name that is not one of ours. Best effort: an unreadable folder
// or a file that cannot be removed is left as it is. Windows gives no
// liveness check as plain as kill(pid, 0): nothing is removed there.
//
// With `swept`, a folder it holds already is not listed again, and one it
// does not is cleared of every target's left-overs at once.
void remove_dead_leftovers(py::handle os, py::handle folder, py::handle prefix, SweptFolders* swept) {
#ifndef _WIN32
  py::object where = truthy(folder) ? py::reinterpret_borrow<py::object>(folder) : py::object(py::str("."));
  std::string dir = py::bytes(os.attr("fsencode")(where));
  if (swept && !swept->first(dir)) return;
  std::string pre = swept ? std::string(".") : std::string(py::bytes(os.attr("fsencode")(prefix)));
  const std::string tag = host_tag();
  const long self = current_pid();
  const bool any_target = swept != nullptr;
  std::vector<std::string> folders;  // a dead writer's folder of parts (fresh_dir)
  {
    py::gil_scoped_release nogil;
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (struct dirent* e = readdir(d)) {
      long pid = leftover_pid(e->d_name, pre, tag, any_target);
      // A folder refuses unlink: EISDIR on Linux, EPERM where POSIX lets it.
      if (pid > 0 && pid != self && pid_gone(pid) && unlinkat(dirfd(d), e->d_name, 0) != 0 &&
          (errno == EISDIR || errno == EPERM))
        folders.emplace_back(e->d_name);
    }
    closedir(d);
  }
  if (folders.empty()) return;
  // rmtree never follows a link inside the tree; what it cannot remove stays.
  py::object rmtree = py::module_::import("shutil").attr("rmtree");
  py::object join = os.attr("path").attr("join");
  for (const std::string& name : folders) {
    py::object path = join(os.attr("fsdecode")(py::bytes(dir)), os.attr("fsdecode")(py::bytes(name)));
    try {
      rmtree(path, py::arg("ignore_errors") = true);
    } catch (py::error_already_set& e) {
      catch_only(e);
    }
  }
#else
  (void)os;
  (void)folder;
  (void)prefix;
  (void)swept;
#endif
}

// The mode a new file beside `target` is created with: no bit the file
// standing at the target lacks (links followed), so a temporary file is
// never more open than what it replaces; the owner keeps read and write, as
// writers that reopen the path need them.
int creation_mode(py::handle os, py::handle target, int mode) {
  py::object st;
  try {
    st = os.attr("stat")(target);
  } catch (py::error_already_set& e) {
    catch_only(e, PyExc_OSError);
    return mode;
  }
  py::module_ stat = py::module_::import("stat");
  if (!truthy(stat.attr("S_ISREG")(st.attr("st_mode")))) return mode;
  int bits = (int)as_index(stat.attr("S_IMODE")(st.attr("st_mode")));
  return mode & (bits | 0600);
}

// Called in the handler of an error met at a temporary name beside `target`:
// where the folder the target names is not there, that is said of the
// folder, not of the temporary name nobody asked for; else the error goes on.
[[noreturn]] void rethrow_unless_folder_missing(py::handle path, py::handle folder, py::handle target) {
  if (truthy(path.attr("isdir")(truthy(folder) ? folder : py::str(".")))) throw;
  py::object missing = py::reinterpret_borrow<py::object>(PyExc_FileNotFoundError)(
      py::module_::import("errno").attr("ENOENT"),
      py::str("No such folder to write ") + path.attr("basename")(target) + py::str(" into"), folder);
  PyErr_SetObject(PyExc_FileNotFoundError, missing.ptr());
  throw py::error_already_set();
}

// Opens a new file beside `target` under a name nobody else holds:
// "." + the target's name + "." + host + "-" + pid + "-" + random hex +
// ".tmp", the writer's host and pid telling a later write whether it is a
// left-over. Returns (fd, path).
std::pair<int, py::object> open_temporary(py::handle os, py::handle target, int mode, SweptFolders* swept) {
  py::object path = os.attr("path");
  py::object folder = path.attr("dirname")(target);
  py::object prefix = py::str(".") + kept_name(os, path.attr("basename")(target)) + py::str(".");
  remove_dead_leftovers(os, folder, prefix, swept);
  mode = creation_mode(os, target, mode);
  py::str writer(host_tag() + "-" + std::to_string(current_pid()) + "-");
  py::object flags = create_flags(os);
  for (int attempt = 0; attempt < 100; ++attempt) {
    py::str hex = os.attr("urandom")(6).attr("hex")();
    py::object tmp = path.attr("join")(folder, prefix + writer + hex + py::str(".tmp"));
    try {
      return {(int)as_index(os.attr("open")(tmp, flags, mode)), tmp};
    } catch (py::error_already_set& e) {
      catch_only(e, {PyExc_FileExistsError, PyExc_FileNotFoundError, PyExc_NotADirectoryError});
      if (e.matches(PyExc_FileExistsError)) continue;
      rethrow_unless_folder_missing(path, folder, target);
    }
  }
  py::object err = py::reinterpret_borrow<py::object>(PyExc_FileExistsError)(
      py::module_::import("errno").attr("EEXIST"), "No usable temporary file name found");
  PyErr_SetObject(PyExc_FileExistsError, err.ptr());
  throw py::error_already_set();
}

// Each clean-up step runs whatever the one before it met; the first
// interrupt, exit or memory error is raised at the end.
class CleanupSteps {
 public:
  template <class Step>
  void run(Step&& step) {
    try {
      step();
    } catch (py::error_already_set& e) {
      if (!kept_) kept_ = e;
    }
  }
  void finish() {
    if (kept_) throw *kept_;
  }

 private:
  std::optional<py::error_already_set> kept_;
};

py::object open_file(py::handle path, const char* mode, const char* encoding) {
  // Looked up where a test or a host patches it.
  py::object open = py::module_::import("builtins").attr("open");
  if (encoding) return open(path, mode, py::arg("encoding") = encoding);
  return open(path, mode);
}

py::object read_open(const py::object& f) {
  py::object data;
  try {
    data = f.attr("read")();
  } catch (...) {
    close_quietly(f);
    throw;
  }
  f.attr("close")();
  return data;
}

}  // namespace

bool SweptFolders::first(const std::string& folder) { return seen_.insert(folder).second; }

FreshFile::FreshFile(py::handle target, int mode, SweptFolders* swept) {
  py::module_ os = os_mod();
  py::object t = os.attr("fsdecode")(target);
  auto [fd, tmp] = open_temporary(os, t, mode, swept);
  fd_ = fd;
  path_ = std::move(tmp);
  target_ = std::move(t);
}

FreshFile::FreshFile(FreshFile&& o) noexcept
    : target_(std::move(o.target_)),
      path_(std::move(o.path_)),
      file_(std::move(o.file_)),
      fd_(std::exchange(o.fd_, -1)),
      chmodded_(o.chmodded_) {}

FreshFile& FreshFile::operator=(FreshFile&& o) noexcept {
  if (this != &o) {
    discard();
    target_ = std::move(o.target_);
    path_ = std::move(o.path_);
    file_ = std::move(o.file_);
    fd_ = std::exchange(o.fd_, -1);
    chmodded_ = o.chmodded_;
  }
  return *this;
}

FreshFile::~FreshFile() { discard(); }

py::object FreshFile::open(const char* mode, const char* encoding) {
  if (fd_ < 0) throw std::logic_error("FreshFile::open: the descriptor is no longer the guard's");
  py::module_ os = os_mod();
  py::object f =
      encoding ? os.attr("fdopen")(fd_, mode, py::arg("encoding") = encoding) : os.attr("fdopen")(fd_, mode);
  file_ = f;
  fd_ = -1;
  return f;
}

void FreshFile::close(bool sync) {
  py::module_ os = os_mod();
  if (file_) {
    if (sync) {
      file_.attr("flush")();
      os.attr("fsync")(file_.attr("fileno")());
    }
    // Not closed a second time when the close itself fails.
    py::object f = std::move(file_);
    f.attr("close")();
  } else if (fd_ >= 0) {
    // A writer that opened the path itself wrote the same file: syncing
    // through this descriptor takes its data to disk too.
    if (sync) os.attr("fsync")(fd_);
    os.attr("close")(std::exchange(fd_, -1));
  }
}

void FreshFile::commit(const Commit& how) {
  if (!path_) throw std::logic_error("FreshFile::commit: nothing to commit");
  py::module_ os = os_mod();
  try {
    close(how.sync);
    if (how.keep_mode) {
      py::object st;
      try {
        st = os.attr("stat")(target_);
      } catch (py::error_already_set& e) {
        catch_only(e, PyExc_OSError);  // nothing readable stands there: the new file's own mode
      }
      py::module_ stat = py::module_::import("stat");
      if (st && truthy(stat.attr("S_ISREG")(st.attr("st_mode")))) {
        chmodded_ = true;
        os.attr("chmod")(path_, stat.attr("S_IMODE")(st.attr("st_mode")));
      }
    }
    if (how.mode >= 0) {
      chmodded_ = true;
      os.attr("chmod")(path_, how.mode);
    }
    if (how.replace)
      os.attr("replace")(path_, target_);
    else
      os.attr("link")(path_, target_);  // fails when anything stands at the target
  } catch (...) {
    abandon();
    throw;
  }
  py::object tmp = std::move(path_);
  target_ = py::object();
  // The file stands at the target now; only its second name goes.
  if (!how.replace) os_call_quietly(os, "unlink", tmp);
}

void FreshFile::abandon() {
  if (!path_ && !file_ && fd_ < 0) return;
  py::module_ os = os_mod();
  CleanupSteps steps;
  if (file_) {
    py::object f = std::move(file_);
    steps.run([&] { close_quietly(f); });
  } else if (fd_ >= 0) {
    py::int_ fd(std::exchange(fd_, -1));
    steps.run([&] { os_call_quietly(os, "close", fd); });
  }
  if (path_) {
    py::object tmp = std::move(path_);
    target_ = py::object();
    // A read-only file cannot be removed on every system.
    if (chmodded_) steps.run([&] { os_call_quietly(os, "chmod", tmp, py::int_(0600)); });
    steps.run([&] { os_call_quietly(os, "unlink", tmp); });
  }
  steps.finish();
}

void FreshFile::discard() noexcept {
  if (!path_ && !file_ && fd_ < 0) return;
  PyObject *t, *v, *tb;
  PyErr_Fetch(&t, &v, &tb);
  try {
    abandon();
  } catch (py::error_already_set& e) {
    e.discard_as_unraisable("removing a temporary file");
  } catch (...) {
  }
  PyErr_Restore(t, v, tb);
}

py::object fresh_dir(py::handle target) {
  py::module_ os = os_mod();
  py::object t = os.attr("fsdecode")(target);
  py::object path = os.attr("path");
  py::object folder = path.attr("dirname")(t);
  py::object prefix = py::str(".") + kept_name(os, path.attr("basename")(t)) + py::str(".");
  remove_dead_leftovers(os, folder, prefix, nullptr);
  py::str writer(host_tag() + "-" + std::to_string(current_pid()) + "-");
  for (int attempt = 0; attempt < 100; ++attempt) {
    py::str hex = os.attr("urandom")(6).attr("hex")();
    py::object dir = path.attr("join")(folder, prefix + writer + hex + py::str(".tmp"));
    try {
      os.attr("mkdir")(dir, 0700);
      return dir;
    } catch (py::error_already_set& e) {
      catch_only(e, {PyExc_FileExistsError, PyExc_FileNotFoundError, PyExc_NotADirectoryError});
      if (e.matches(PyExc_FileExistsError)) continue;
      rethrow_unless_folder_missing(path, folder, t);
    }
  }
  py::object err = py::reinterpret_borrow<py::object>(PyExc_FileExistsError)(
      py::module_::import("errno").attr("EEXIST"), "No usable temporary folder name found");
  PyErr_SetObject(PyExc_FileExistsError, err.ptr());
  throw py::error_already_set();
}

void write_private(py::handle path, py::handle data, const PrivateWrite& how) {
  const bool text = PyUnicode_Check(data.ptr());
  if (!text && !PyObject_CheckBuffer(data.ptr()))
    type_error("data must be str or bytes-like, not " + type_name(data));
  FreshFile::Commit commit;
  commit.mode = how.final_mode;
  commit.replace = how.replace;
  write_fresh(
      path,
      [&](FreshFile& fresh) {
        py::object f = text && how.encoding ? fresh.open("w", how.encoding) : fresh.open(text ? "w" : "wb");
        f.attr("write")(data);
      },
      commit, how.mode);
}

py::object read_file(py::handle path, const char* mode, const char* encoding) {
  return read_open(open_file(path, mode, encoding));
}

py::object read_file_if_exists(py::handle path, const char* mode, const char* encoding) {
  py::object f;
  try {
    f = open_file(path, mode, encoding);
  } catch (py::error_already_set& e) {
    catch_only(e, PyExc_FileNotFoundError);
    return py::object();
  }
  return read_open(f);
}

void make_private_dir(py::handle path) {
  py::module_ os = os_mod();
  py::object ospath = os.attr("path");
  py::object p = os.attr("fspath")(path);
  if (truthy(ospath.attr("isdir")(p))) return;
  // As os.makedirs walks it, but every folder made here gets 0700, not only
  // the last one.
  py::tuple parts = ospath.attr("split")(p);
  py::object head = parts[0], tail = parts[1];
  if (!truthy(tail)) {
    parts = ospath.attr("split")(head);
    head = parts[0];
    tail = parts[1];
  }
  if (truthy(head) && truthy(tail) && !truthy(ospath.attr("exists")(head))) make_private_dir(head);
  make_dir(p, 0700);
}

void make_dir(py::handle path, int mode) {
  py::module_ os = os_mod();
  try {
    os.attr("mkdir")(path, mode);
  } catch (py::error_already_set& e) {
    // Made meanwhile by another thread or process of the same user.
    catch_only(e, PyExc_FileExistsError);
    if (!truthy(os.attr("path").attr("isdir")(path))) throw;
  }
}

void private_dir(py::handle path) {
  make_private_dir(path);
  // Windows keeps access lists, not these bits.
  if (eq(py::module_::import("os").attr("name"), py::str("nt"))) return;
  py::module_ os = os_mod();
  py::object st_mode = os.attr("stat")(path).attr("st_mode");
  long bits = (long)as_index(py::module_::import("stat").attr("S_IMODE")(st_mode));
  if (bits & 077) os.attr("chmod")(path, bits & 0700);
}

}  // namespace mvl
