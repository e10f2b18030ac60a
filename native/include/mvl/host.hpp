// Host services: raising host exceptions with exact texts, host assertions,
// the exception in hand, call-time lookups, standard streams, environment.
#pragma once

#include <pybind11/pybind11.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace mvl {
namespace py = pybind11;

// Raise a host exception of `type` with `msg` (thrown as error_already_set).
[[noreturn]] void raise(py::handle type, std::string_view msg);
[[noreturn]] void raise(py::handle type, py::handle value);  // value is the argument object
[[noreturn]] inline void value_error(std::string_view m) { raise(PyExc_ValueError, m); }
[[noreturn]] inline void type_error(std::string_view m) { raise(PyExc_TypeError, m); }
[[noreturn]] inline void name_error(std::string_view m) { raise(PyExc_NameError, m); }
[[noreturn]] inline void system_error(std::string_view m) { raise(PyExc_SystemError, m); }
[[noreturn]] inline void runtime_error(std::string_view m) { raise(PyExc_RuntimeError, m); }
[[noreturn]] inline void attribute_error(std::string_view m) { raise(PyExc_AttributeError, m); }
[[noreturn]] inline void key_error(py::handle key) { raise(PyExc_KeyError, key); }
[[noreturn]] inline void not_implemented(std::string_view m) { raise(PyExc_NotImplementedError, m); }
// Raise an AssertionError without a message.
[[noreturn]] void assertion_error();
[[noreturn]] void assertion_error(std::string_view msg);

// True when the interpreter runs with assertions on (sys.flags.optimize == 0),
// read at call time.
bool assertions_on();
// A host assertion: skipped under `python -O`, else raises AssertionError.
inline void host_assert(bool cond) { if (!cond && assertions_on()) assertion_error(); }
inline void host_assert(bool cond, std::string_view msg) { if (!cond && assertions_on()) assertion_error(msg); }

// The exception in hand. A C++ catch block leaves sys.exc_info() empty; a
// Handling scope makes the caught exception the one being handled, so host
// code that formats "the current exception" (traceback.format_exc(),
// logging with exc_info=True) sees it. Restores the previous one on exit.
class Handling {
 public:
  explicit Handling(py::error_already_set& e);
  explicit Handling(py::handle exc_value);
  ~Handling();
  Handling(const Handling&) = delete;
  Handling& operator=(const Handling&) = delete;
  py::object value() const { return value_; }

 private:
  py::object value_;
  PyObject* prev_;
};

// The exception being handled on this thread (sys.exc_info()[1]) or None.
py::object handled_exception();
// The host's trace text of the exception being handled
// (traceback.format_exc()).
std::string format_exc();
// The exception type's own name (no module prefix).
std::string type_name(py::handle exc_or_obj);

// Call-time lookups: never cache modules or their members in C++ statics.
py::module_ imp(const char* module);
py::object attr(const char* module, const char* name);
// A module from sys.modules when it is loaded already (a dictionary lookup,
// cheap enough for per-row calls), imported otherwise. Still a call-time
// lookup: a module replaced in sys.modules is seen at the next call.
py::object loaded(const char* module);
inline py::module_ pkg(const char* sub) { return imp((std::string("moravelcore.") + sub).c_str()); }
// A module's init binding names of another module, in order, as
// `from <from> import a, b` does.
void bind_from(py::module_& m, py::handle from, std::initializer_list<const char*> names);

// Ctrl-C in a long native loop. The loop calls tick() once per element (a
// counter); every few elements the clock is read, and after each 20 ms of
// work the host's signal handlers run (PyErr_CheckSignals) and what they raise
// (KeyboardInterrupt, or the host handler's own error) is thrown. The clock is
// read about once a millisecond whatever an element costs, so the count
// between reads adapts. A loop without the GIL asks due() per element and,
// when it answers true, calls check_released(), which takes the GIL for the
// check alone.
class SignalCheck {
 public:
  // `stride`: the elements before the first clock read.
  explicit SignalCheck(Py_ssize_t stride = 16);
  void tick() {
    if (--left_ <= 0) poll(true);
  }
  void tick(Py_ssize_t n) {
    left_ -= n;
    if (left_ <= 0) poll(true);
  }
  // With the GIL released: true when the handlers are due.
  bool due() { return --left_ <= 0 && poll(false); }
  // Runs the host's signal handlers now (GIL held); throws what they raise.
  static void check();
  // The same from a thread that let the GIL go.
  static void check_released();
  // f(from, to) over [0, n) in blocks, with the GIL let go; between two
  // blocks the GIL is taken back for the check when one is due. f touches no
  // host object.
  template <class F>
  static void released(size_t n, F&& f, size_t block = size_t(1) << 20);

 private:
  bool poll(bool run);
  Py_ssize_t left_, stride_;
  long long last_ns_, next_ns_;
};

template <class F>
void SignalCheck::released(size_t n, F&& f, size_t block) {
  SignalCheck poll(1);
  PyThreadState* ts = PyEval_SaveThread();
  try {
    for (size_t at = 0; at < n; at += block) {
      f(at, n - at < block ? n : at + block);
      if (n - at > block && poll.due()) {
        PyEval_RestoreThread(ts);
        ts = nullptr;
        check();
        ts = PyEval_SaveThread();
      }
    }
  } catch (...) {
    if (ts) PyEval_RestoreThread(ts);
    throw;
  }
  PyEval_RestoreThread(ts);
}


void write_stdout(std::string_view s);
void write_stderr(std::string_view s);

// os.environ access.
py::object getenv(const char* name);  // None when unset
void setenv(const char* name, py::handle value);
void unsetenv(const char* name);

// a == b as the host compares (PyObject_RichCompareBool: identity first).
bool eq(py::handle a, py::handle b);
// bool(o) as the host decides it; an error raised by __bool__ or __len__
// propagates.
inline bool truthy(py::handle o) {
  int r = PyObject_IsTrue(o.ptr());
  if (r < 0) throw py::error_already_set();
  return r == 1;
}
// Owns a new reference returned by the C API; nullptr means the call failed
// with the host error set, which is thrown.
inline py::object steal(PyObject* o) {
  if (!o) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(o);
}

// The host's built-in types by name (new references).
inline py::object host_type(PyTypeObject* t) { return py::reinterpret_borrow<py::object>((PyObject*)t); }
inline py::object str_type() { return host_type(&PyUnicode_Type); }
inline py::object int_type() { return host_type(&PyLong_Type); }
inline py::object float_type() { return host_type(&PyFloat_Type); }
inline py::object bool_type() { return host_type(&PyBool_Type); }
inline py::object dict_type() { return host_type(&PyDict_Type); }
inline py::object list_type() { return host_type(&PyList_Type); }
inline py::object range_type() { return host_type(&PyRange_Type); }
inline py::object type_type() { return host_type(&PyType_Type); }
inline py::object object_type() { return host_type(&PyBaseObject_Type); }

// isinstance(o, cls), item access o[key] and list(o) as the host does them;
// errors raised by the objects propagate.
inline bool is_instance(py::handle o, py::handle cls) {
  int r = PyObject_IsInstance(o.ptr(), cls.ptr());
  if (r < 0) throw py::error_already_set();
  return r == 1;
}
inline py::object item(py::handle o, py::handle key) { return steal(PyObject_GetItem(o.ptr(), key.ptr())); }
inline py::object item(py::handle o, const char* key) { return item(o, py::str(key)); }
inline py::list as_list(py::handle o) { return py::reinterpret_steal<py::list>(steal(PySequence_List(o.ptr())).release()); }
// getattr(o, name) or a null object when the attribute is missing: only
// AttributeError means "missing" (hasattr would also swallow an interrupt
// raised by a property or __getattr__).
inline py::object attr_or_null(py::handle o, const char* name) {
  PyObject* v = PyObject_GetAttrString(o.ptr(), name);
  if (!v) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw py::error_already_set();
    PyErr_Clear();
    return py::object();
  }
  return py::reinterpret_steal<py::object>(v);
}
inline bool has_attr(py::handle o, const char* name) { return static_cast<bool>(attr_or_null(o, name)); }
// getattr(o, name, fallback), with the same rule.
inline py::object attr_or(py::handle o, const char* name, py::object fallback) {
  py::object v = attr_or_null(o, name);
  return v ? v : fallback;
}
// float(o) as a C double; the host's error (from __float__ or __index__)
// propagates as itself.
inline double as_double(py::handle o) {
  double v = PyFloat_AsDouble(o.ptr());
  if (v == -1.0 && PyErr_Occurred()) throw py::error_already_set();
  return v;
}
// operator.index(o) as a C long long; OverflowError beyond 64 bits.
inline long long as_index(py::handle o) {
  py::object i = steal(PyNumber_Index(o.ptr()));
  long long v = PyLong_AsLongLong(i.ptr());
  if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
  return v;
}
// The UTF-8 text of a host str; the host's error (a lone surrogate's
// UnicodeEncodeError, MemoryError) propagates as itself.
inline std::string utf8(py::handle s) {
  Py_ssize_t n = 0;
  const char* p = PyUnicode_AsUTF8AndSize(s.ptr(), &n);
  if (!p) throw py::error_already_set();
  return std::string(p, static_cast<size_t>(n));
}
// str(o) as a host str (str subclasses' __str__ honoured).
inline py::str host_str(py::handle o) { return py::reinterpret_steal<py::str>(steal(PyObject_Str(o.ptr())).release()); }
// logging.getLogger(name), looked up at call time.
inline py::object named_logger(py::handle name) { return attr("logging", "getLogger")(name); }
inline py::object named_logger(const char* name) { return named_logger(py::str(name)); }
// logger.<level>(msg); log_exc logs with the caught exception in hand
// (exc_info=True), so the record carries its trace.
inline void log_to(py::handle logger, const char* level, py::handle msg) { logger.attr(level)(msg); }
inline void log_exc(py::handle logger, const char* level, py::handle msg, py::error_already_set& e) {
  Handling h(e);
  logger.attr(level)(msg, py::arg("exc_info") = true);
}

// util.OSHelper.is_windows(), read at each call so tests can patch it.
inline bool is_windows() { return truthy(loaded("moravelcore.util").attr("OSHelper").attr("is_windows")()); }

// Annotations as the host's typing module spells them: Optional[t], List[t].
inline py::object optional_of(py::handle t) { return attr("typing", "Optional")[t]; }
inline py::object list_of(py::handle t) { return attr("typing", "List")[t]; }

// The bytes of a bytes-like object (PyBUF_SIMPLE: contiguous), released when
// the guard goes out of scope.
class Buffer {
 public:
  explicit Buffer(py::handle o) {
    if (PyObject_GetBuffer(o.ptr(), &view_, PyBUF_SIMPLE) < 0) throw py::error_already_set();
  }
  ~Buffer() { PyBuffer_Release(&view_); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  const unsigned char* data() const { return static_cast<const unsigned char*>(view_.buf); }
  Py_ssize_t size() const { return view_.len; }

 private:
  Py_buffer view_{};
};

// A module's namespace read as a function's globals are: a name a test or a
// caller rebinds on the module is seen at the next call; an unbound name
// raises NameError as the host words it.
class Globals {
 public:
  Globals() = default;
  explicit Globals(py::module_& m)
      : ns_(py::reinterpret_borrow<py::dict>(PyModule_GetDict(m.ptr()))),
        module_(py::cast<std::string>(m.attr("__name__"))) {}
  py::object operator()(const char* name) const {
    PyObject* v = lookup(name);  // borrowed
    if (!v) name_error(std::string("name '") + name + "' is not defined");
    return py::reinterpret_borrow<py::object>(v);
  }
  bool has(const char* name) const { return ns_ && lookup(name) != nullptr; }
  void bind(const char* name, py::object value) const { ns_[name] = std::move(value); }
  const std::string& module_name() const { return module_; }
  py::dict dict() const { return ns_; }

 private:
  PyObject* lookup(const char* name) const {
    PyObject* v = PyDict_GetItemWithError(ns_.ptr(), py::str(name).ptr());
    if (!v && PyErr_Occurred()) throw py::error_already_set();
    return v;
  }
  py::dict ns_;
  std::string module_;
};

// Catching host errors. KeyboardInterrupt, SystemExit, GeneratorExit and
// MemoryError are never a site's to handle: they always pass through.
//
//   try { ... } catch (py::error_already_set& e) {
//     mvl::catch_only(e, PyExc_ValueError);  // rethrows anything else
//     ... handle the ValueError ...
//   }
//
// True for the four errors that always pass through.
bool must_pass(const py::error_already_set& e);
bool must_pass_type(PyObject* exc_type);
// Rethrows `e` unless it is an instance of one of `types` (Exception when
// none is given) and not one of the four.
void catch_only(py::error_already_set& e);
void catch_only(py::error_already_set& e, py::handle type);
void catch_only(py::error_already_set& e, std::initializer_list<py::handle> types);
// The C API form: with a host error set (a call returned NULL), clears it
// and returns true when it is one of `types` (Exception when empty) and not
// one of the four; else throws it as error_already_set.
bool clear_only(py::handle type = {});
// fn(); a host error of `types` (Exception by default, never the four) is
// handed to on_error, whose result is returned.
template <class F, class H>
auto try_host(F&& fn, H&& on_error, py::handle type = {}) -> decltype(fn()) {
  try {
    return fn();
  } catch (py::error_already_set& e) {
    if (type)
      catch_only(e, type);
    else
      catch_only(e);
    return on_error(e);
  }
}

// str(o) and repr(o) as std::string (a str, or a str subclass, is taken as it
// is; the host errors of the conversion propagate as themselves).
std::string str(py::handle o);
std::string repr(py::handle o);
// Exactly a str (not a subclass).
inline bool is_exact_str(py::handle o) { return PyUnicode_CheckExact(o.ptr()); }
inline bool is_str(py::handle o) { return PyUnicode_Check(o.ptr()); }

// The module's namespace for a function defined at module level.
inline std::string mod(const char* name) { return std::string("moravelcore.") + name; }

}  // namespace mvl
