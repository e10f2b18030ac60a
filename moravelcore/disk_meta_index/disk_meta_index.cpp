/*
 * Lists folders of the local disk as a tree of ObjectStorageMeta records. get_tree chooses the
 * starting folders and hands them to _get_tree_internal, which gathers what the entries share into
 * a Walk; walk then recurses with that Walk until max_level is reached. One fstatat per entry
 * supplies kind, size and time, and the Python probes _get_size and _get_last_modified are called
 * for files only when a subclass or patch has replaced them. That test compares against the
 * functions remembered by add_disk_meta_index when the class is built.
 */
#include "disk_meta_index.hpp"

#include <datetime.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace mvl::disk_meta_index {

namespace {

const char* kModule = "moravelcore.disk_meta_index";

// The platform's join of two texts: the host's ntpath on Windows; on other
// systems posixpath's rule, done here because the walk forms one key a file.
py::object join_key(py::handle prefix, py::handle name, bool windows) {
  if (windows) return imp("ntpath").attr("join")(prefix, name);
  if (!is_str(prefix) || !is_str(name)) return imp("posixpath").attr("join")(prefix, name);
  Py_ssize_t pn = PyUnicode_GET_LENGTH(prefix.ptr());
  Py_ssize_t nn = PyUnicode_GET_LENGTH(name.ptr());
  // As in posixpath, an absolute name discards the prefix: "/a" and "/b" give "/b".
  if ((nn > 0 && PyUnicode_READ_CHAR(name.ptr(), 0) == '/') || pn == 0)
    return py::reinterpret_borrow<py::object>(name);
  // A separator is added only when missing: "/" and "a" give "/a", "/x" and "a" give "/x/a".
  if (PyUnicode_READ_CHAR(prefix.ptr(), pn - 1) == '/')
    return steal(PyUnicode_Concat(prefix.ptr(), name.ptr()));
  py::object with_sep = steal(PyUnicode_Concat(prefix.ptr(), py::str("/").ptr()));
  return steal(PyUnicode_Concat(with_sep.ptr(), name.ptr()));
}

// The record's constructor takes its fields by position in this order
// (key, name, prefix, is_folder, level, size, last_modified); positional
// calls skip the keyword binding on every record.
py::object call_kw(py::handle f, std::initializer_list<PyObject*> args, py::handle) {
  std::vector<PyObject*> v(args);
  PyObject* r = PyObject_Vectorcall(f.ptr(), v.data(), v.size(), nullptr);
  return steal(r);
}

py::object folder_meta(py::handle name, py::handle prefix, py::handle level, bool windows) {
  static const char* names[] = {"key", "name", "prefix", "is_folder", "level"};
  py::tuple kw(5);
  for (int i = 0; i < 5; ++i) kw[i] = py::str(names[i]);
  py::object key = join_key(prefix, name, windows);
  return call_kw(attr("moravelcore.req_def", "ObjectStorageMeta"),
                 {key.ptr(), name.ptr(), prefix.ptr(), Py_True, level.ptr()}, kw);
}

py::object file_meta(py::handle name, py::handle prefix, py::handle level, py::handle size,
                     py::handle modified, bool windows) {
  static const char* names[] = {"key", "name", "prefix", "is_folder", "level", "size", "last_modified"};
  py::tuple kw(7);
  for (int i = 0; i < 7; ++i) kw[i] = py::str(names[i]);
  py::object key = join_key(prefix, name, windows);
  return call_kw(attr("moravelcore.req_def", "ObjectStorageMeta"),
                 {key.ptr(), name.ptr(), prefix.ptr(), Py_False, level.ptr(), size.ptr(), modified.ptr()},
                 kw);
}

// What one walk needs, fetched once instead of once a folder or a file.
struct Walk {
  py::object cls, loaded, tz, fromtimestamp, get_size, get_modified;  // the last two: overrides only
  py::tuple folder_kw, file_kw;
  py::str children{"children"}, children_loaded{"children_loaded"};
  bool windows = false;
  bool utc = false;  // time_zone is exactly dateutil's tzutc
  // Entries are numbered from level 0, and a folder is opened only while its level is below this.
  long max_level = 1;
  mutable SignalCheck interrupts;  // a walk through linked folders can list millions of entries
};

py::tuple names_tuple(std::initializer_list<const char*> names) {
  py::tuple t(names.size());
  size_t i = 0;
  for (const char* n : names) t[i++] = py::str(n);
  return t;
}

py::object fs_text(py::handle path) {
  py::object p = steal(PyOS_FSPath(path.ptr()));
  if (PyBytes_Check(p.ptr()))
    p = steal(PyUnicode_DecodeFSDefaultAndSize(PyBytes_AS_STRING(p.ptr()), PyBytes_GET_SIZE(p.ptr())));
  return p;
}

std::string fs_bytes(py::handle text) {
  py::object b = steal(PyUnicode_EncodeFSDefault(text.ptr()));
  return std::string(PyBytes_AS_STRING(b.ptr()), PyBytes_GET_SIZE(b.ptr()));
}

bool permission_errno(int e) { return e == EACCES || e == EPERM; }

// Takes the error number as an argument because calls made since the failure may have changed
// errno. Python picks the OSError subclass from it, for example FileNotFoundError for ENOENT.
[[noreturn]] void raise_errno(int e, const std::string& path) {
  errno = e;
  py::object name = steal(PyUnicode_DecodeFSDefaultAndSize(path.data(), (Py_ssize_t)path.size()));
  PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name.ptr());
  throw py::error_already_set();
}

// std::round moves halves away from zero, so a tie is redone on half the value: 2.5 first gives 3,
// then 2 * round(1.25) = 2.
double round_half_even(double x) {
  double r = std::round(x);
  if (std::fabs(x - r) == 0.5) r = 2.0 * std::round(x / 2.0);
  return r;
}

// datetime.fromtimestamp(ts, tzutc()) without the round trip through the
// zone's Python fromutc, which gives its argument back unchanged for UTC:
// the same split and rounding of the float as the host's own.
PyObject* utc_datetime(double ts, PyObject* zone) {
  double whole;
  double frac = std::modf(ts, &whole);
  frac = round_half_even(frac * 1e6);
  // Rounding can fill a whole second: 1.9999999 gives 1 and 1000000 microseconds, carried to 2 and
  // 0. A time before 1970 can have a negative fraction: -0.25 gives -250000, borrowed to second -1
  // and 750000, since the microsecond field takes 0 to 999999.
  if (frac >= 1e6) {
    frac -= 1e6;
    whole += 1.0;
  } else if (frac < 0) {
    frac += 1e6;
    whole -= 1.0;
  }
  time_t t = (time_t)whole;
  struct tm tm;
  // This null comes without a Python exception, while a date the constructor below rejects comes
  // with one; modified_time handles both.
  if (!gmtime_r(&t, &tm)) return nullptr;
  return PyDateTimeAPI->DateTime_FromDateAndTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                                 tm.tm_min, tm.tm_sec, (int)frac, zone,
                                                 PyDateTimeAPI->DateTimeType);
}

py::object modified_time(const Walk& w, const struct stat& st) {
  double ts = (double)st.st_mtim.tv_sec + (double)st.st_mtim.tv_nsec * 1e-9;
  if (w.utc) {
    PyObject* r = utc_datetime(ts, w.tz.ptr());
    if (r) return py::reinterpret_steal<py::object>(r);
    clear_only();  // out of the C library's range: the host's own call below decides
  }
  py::object f = steal(PyFloat_FromDouble(ts));
  PyObject* args[] = {f.ptr(), w.tz.ptr()};
  PyObject* r = PyObject_Vectorcall(w.fromtimestamp.ptr(), args, 2, nullptr);
  if (!r) {
    clear_only();
    return py::none();
  }
  return py::reinterpret_steal<py::object>(r);
}

// raw keeps the name's exact bytes for system calls, name is the text put in records, and lower is
// the sort key, made once rather than at each comparison.
struct Entry {
  std::string raw;
  py::object name, lower;
};

// Lists one folder; `dir` is its path for the system, `prefix` its text.
py::list walk(const Walk& w, const std::string& dir, py::handle prefix, long level) {
  py::list out;
  // A missing or unreadable folder is an empty list, not an error; a readable path that is no
  // folder gets past this and raises after opendir.
  if (access(dir.c_str(), R_OK) != 0) return out;
  DIR* d = opendir(dir.c_str());
  if (!d) {
    int e = errno;
    if (permission_errno(e)) return out;
    raise_errno(e, dir);
  }
  std::vector<Entry> entries;
  // readdir returns null at the end and on failure alike, so errno is cleared beforehand and
  // inspected after the loop.
  errno = 0;
  while (struct dirent* de = readdir(d)) {
    const char* n = de->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    try {
      // The Closer below does not exist yet, so this exit has to close the folder itself.
      w.interrupts.tick();
    } catch (...) {
      closedir(d);
      throw;
    }
    Entry en;
    en.raw = n;
    PyObject* s = PyUnicode_DecodeFSDefault(n);
    if (!s) {
      closedir(d);
      throw py::error_already_set();
    }
    en.name = py::reinterpret_steal<py::object>(s);
    PyObject* lo = PyObject_CallMethod(s, "lower", nullptr);
    if (!lo) {
      closedir(d);
      throw py::error_already_set();
    }
    en.lower = py::reinterpret_steal<py::object>(lo);
    entries.push_back(std::move(en));
    errno = 0;
  }
  // Saved at once, before another call can overwrite it.
  int read_err = errno;
  // The entry tests go relative to the open folder: no walk of the whole
  // path for every entry.
  struct Closer {
    DIR* d;
    ~Closer() { closedir(d); }
  } closer{d};
  // This descriptor belongs to d and stays valid until closer runs; since that is after the
  // recursion, each nested level holds one folder open.
  int dfd = dirfd(d);
  if (read_err) {
    if (permission_errno(read_err)) return out;
    raise_errno(read_err, dir);
  }
  bool failed = false;
  // Names compare in lower case, so "a" comes before "B", and names differing only in case keep
  // the order the system listed them in. PyUnicode_Compare returns -1 for less and for failure
  // alike; the flag carries a failure out of the sort.
  std::stable_sort(entries.begin(), entries.end(), [&failed](const Entry& a, const Entry& b) {
    int c = PyUnicode_Compare(a.lower.ptr(), b.lower.ptr());
    if (c == -1 && PyErr_Occurred()) failed = true;
    return c < 0;
  });
  if (failed) throw py::error_already_set();

  py::object lvl = steal(PyLong_FromLong(level));
  std::string base = dir;
  if (base.empty() || base.back() != '/') base.push_back('/');
  for (Entry& en : entries) {
    w.interrupts.tick();
    // Unreadable entries are left out, as are links whose target is gone, because the check
    // follows links.
    if (faccessat(dfd, en.raw.c_str(), R_OK, 0) != 0) continue;
    if (en.raw[0] == '.') continue;
    struct stat st;
    // With flags 0 a link to a folder counts as that folder, so max_level is what bounds a cycle
    // of links.
    bool stat_ok = fstatat(dfd, en.raw.c_str(), &st, 0) == 0;
    // A permission error here ends this folder's list with the records gathered so far, whereas
    // after another stat failure the entry goes on as a file record.
    if (!stat_ok && permission_errno(errno)) return out;
    if (stat_ok && S_ISDIR(st.st_mode)) {
      py::object rec = call_kw(
          w.cls,
          {join_key(prefix, en.name, w.windows).ptr(), en.name.ptr(), prefix.ptr(), Py_True, lvl.ptr()},
          w.folder_kw);
      // With max_level 1, folders found at level 0 are opened and those at level 1 are not; the
      // latter keep children and children_loaded as the constructor set them.
      if (level < w.max_level) {
        // The next prefix is joined with "/" on Windows too, while keys follow the platform.
        py::object child_prefix = join_key(prefix, en.name, false);
        py::list kids = walk(w, base + en.raw, child_prefix, level + 1);
        if (PyObject_SetAttr(rec.ptr(), w.children.ptr(), kids.ptr()) < 0) throw py::error_already_set();
        if (PyObject_SetAttr(rec.ptr(), w.children_loaded.ptr(), w.loaded.ptr()) < 0)
          throw py::error_already_set();
      }
      out.append(rec);
      continue;
    }
    py::object key = join_key(prefix, en.name, w.windows);
    py::object size, modified;
    if (w.get_size) {
      size = w.get_size(join_key(prefix, en.name, false));
    } else {
      size = stat_ok ? steal(PyLong_FromLongLong((long long)st.st_size)) : py::none();
    }
    if (w.get_modified) {
      modified = w.get_modified(join_key(prefix, en.name, false));
    } else {
      modified = stat_ok ? modified_time(w, st) : py::none();
    }
    out.append(call_kw(
        w.cls, {key.ptr(), en.name.ptr(), prefix.ptr(), Py_False, lvl.ptr(), size.ptr(), modified.ptr()},
        w.file_kw));
  }
  return out;
}

// The probes as the class was built, so a subclass or a patch that replaces
// one is still called by the walk.
py::object& own_get_size() {
  // Never deleted, so no Python reference is released by exit-time destructors once the
  // interpreter is gone.
  static py::object* f = new py::object();
  return *f;
}
py::object& own_get_modified() {
  static py::object* f = new py::object();
  return *f;
}

py::object tree_internal(py::handle self, py::handle path, py::handle level_obj) {
  Walk w;
  w.cls = attr("moravelcore.req_def", "ObjectStorageMeta");
  w.loaded = attr("moravelcore.req_def", "StorageMetaChildrenLoadStatus").attr("LOADED");
  w.tz = self.attr("time_zone");
  // PyDateTimeAPI is null until imported, and utc_datetime reads it without a check.
  if (!PyDateTimeAPI) PyDateTime_IMPORT;
  if (!PyDateTimeAPI) throw py::error_already_set();
  // The exact type is required: a subclass could convert differently, so it takes the slower
  // fromtimestamp call.
  w.utc = Py_TYPE(w.tz.ptr()) == (PyTypeObject*)attr("dateutil.tz", "tzutc").ptr();
  w.fromtimestamp = attr("datetime", "datetime").attr("fromtimestamp");
  w.folder_kw = names_tuple({"key", "name", "prefix", "is_folder", "level"});
  w.file_kw = names_tuple({"key", "name", "prefix", "is_folder", "level", "size", "last_modified"});
  w.windows = is_windows();
  w.max_level = (long)as_index(self.attr("max_level"));
  py::object cls = py::reinterpret_borrow<py::object>((PyObject*)Py_TYPE(self.ptr()));
  // Read from the class, as at build time, so that an unreplaced probe is the very same object. A
  // replaced _get_last_modified is fetched again from self to be bound; _get_size is static and
  // needs no self.
  py::object size_f = cls.attr("_get_size"), modified_f = cls.attr("_get_last_modified");
  if (!size_f.is(own_get_size())) w.get_size = size_f;
  if (!modified_f.is(own_get_modified())) w.get_modified = self.attr("_get_last_modified");
  long level = (long)as_index(level_obj);
  py::object text = fs_text(path);
  py::object prefix = attr("pathlib", "PurePosixPath")(text).attr("__str__")();
  // The records hold no cycles: collections triggered by their allocation
  // would only rescan the growing tree.
  struct GcPause {
    // PyGC_Disable tells whether collection was on, and the destructor restores just that, also
    // when walk throws.
    int was = PyGC_Disable();
    ~GcPause() {
      if (was) PyGC_Enable();
    }
  } pause;
  return walk(w, fs_bytes(text), prefix, level);
}

py::object home_text() { return py::str(attr("pathlib", "Path").attr("home")()); }

// Makes a root record with its listing attached. For the home folder, name and prefix are the same
// absolute path, and the join yields that path once. The children also start at level 0, the
// walk's default.
py::object loaded_root(py::handle self, py::handle name, py::handle prefix, py::handle folder) {
  py::object rec = folder_meta(name, prefix, py::int_(0), is_windows());
  rec.attr("children") = self.attr("_get_tree_internal")(attr("pathlib", "Path")(folder));
  rec.attr("children_loaded") = attr("moravelcore.req_def", "StorageMetaChildrenLoadStatus").attr("LOADED");
  return rec;
}

void init(py::handle self, py::handle max_level, py::handle get_dates_in_utc) {
  self.attr("logger") = attr("moravelcore.base_conf", "log_manager_glbl").attr("get_logger")();
  self.attr("max_level") = max_level;
  py::object tz = imp("dateutil.tz");
  self.attr("time_zone") = tz.attr("tzutc")();
  // gettz() without a name gives the local zone; times then go through fromtimestamp rather than
  // the UTC shortcut.
  if (!truthy(get_dates_in_utc)) self.attr("time_zone") = tz.attr("gettz")();
}

py::object get_tree(py::handle self, py::handle prefix) {
  // None and an empty prefix both fall through to the defaults. The IS_SKY_NODE test comes before
  // the platform test, so its fixed folder wins on any system.
  if (truthy(prefix)) return self.attr("_get_tree_internal")(attr("pathlib", "Path")(prefix));
  if (truthy(attr("moravelcore.base_def", "BaseDef").attr("IS_SKY_NODE")))
    return self.attr("_get_tree_internal")(attr("pathlib", "Path")("/home/ubuntu"));
  if (is_windows()) return self.attr("_get_windows_root_tree")();
  return self.attr("_get_unix_root_tree")();
}

py::object home_folder_tree(py::handle self) {
  py::object home = home_text();
  return loaded_root(self, home, home, home);
}

py::object windows_root_tree(py::handle self) {
  py::list out;
  out.append(self.attr("_get_home_folder_tree")());
  py::object exists = attr("os.path", "exists");
  for (char c = 'A'; c <= 'Z'; ++c) {
    py::str drive(std::string(1, c) + ":\\");
    if (!truthy(exists(drive))) continue;
    out.append(loaded_root(self, drive, py::str(""), drive));
  }
  return out;
}

py::object unix_root_tree(py::handle self) {
  py::list out;
  out.append(self.attr("_get_home_folder_tree")());
  // The entries of /Volumes are added directly, without a record for /Volumes itself; where it is
  // missing the walk gives an empty list.
  py::object vols = self.attr("_get_tree_internal")(attr("pathlib", "Path")("/Volumes"));
  for (py::handle r : vols) out.append(r);
  return out;
}

py::object get_last_modified(py::handle self, py::handle full_path) {
  try {
    py::object ts = imp("os").attr("stat")(full_path).attr("st_mtime");
    return attr("datetime", "datetime").attr("fromtimestamp")(ts, self.attr("time_zone"));
  } catch (py::error_already_set& err) {
    mvl::catch_only(err);
    return py::none();
  }
}

py::object get_size(py::handle full_path) {
  try {
    return imp("os").attr("stat")(full_path).attr("st_size");
  } catch (py::error_already_set& err) {
    mvl::catch_only(err);
    return py::none();
  }
}

// Looks at the last part only: "/a/.b" is hidden, "/a/.b/c" is not.
py::object is_hidden(py::handle path) {
  py::object name = attr("pathlib", "PurePath")(path).attr("name");
  return py::bool_(truthy(name.attr("startswith")(".")));
}

py::object create_folder_meta(py::handle name, py::handle prefix, py::handle level) {
  return folder_meta(name, prefix, level, is_windows());
}

py::object create_file_meta(py::handle name, py::handle prefix, py::handle level, py::handle size,
                            py::handle last_modified_utc) {
  return file_meta(name, prefix, level, size, last_modified_utc, is_windows());
}

}  // namespace

void add_disk_meta_index(py::module_& m) {
  ClassBuilder b("DiskMetaIndex", kModule);
  b.method("__init__",
           {"self", Param("max_level").def(py::int_(1)).hint(int_type()),
            Param("get_dates_in_utc").def(py::bool_(true)).hint(bool_type())},
           impl<&init>);
  b.method("get_tree", {"self", Param("prefix").none()}, impl<&get_tree>);
  b.method("_get_home_folder_tree", {"self"}, impl<&home_folder_tree>);
  b.method("_get_windows_root_tree", {"self"}, impl<&windows_root_tree>);
  b.method("_get_unix_root_tree", {"self"}, impl<&unix_root_tree>);
  b.method("_get_tree_internal", {"self", "path", Param("level").def(py::int_(0))}, impl<&tree_internal>);
  b.method("_get_last_modified", {"self", "full_path"}, impl<&get_last_modified>);
  b.static_method("_get_size", {"full_path"}, impl<&get_size>);
  b.static_method("_is_hidden", {"path"}, impl<&is_hidden>);
  b.static_method("_create_folder_meta", {"name", "prefix", "level"}, impl<&create_folder_meta>);
  b.static_method("_create_file_meta", {"name", "prefix", "level", "size", "last_modified_utc"},
                  impl<&create_file_meta>);
  py::object cls = b.build();
  // Must be read from the finished class, the way _get_tree_internal reads them; any other object
  // would fail the identity test and send each file through the Python probes.
  own_get_size() = cls.attr("_get_size");
  own_get_modified() = cls.attr("_get_last_modified");
  m.attr("DiskMetaIndex") = cls;
}

}  // namespace mvl::disk_meta_index
