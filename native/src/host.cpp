#include "mvl/host.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <unordered_map>

#include "mvl/names.hpp"

namespace mvl {

void raise(py::handle type, std::string_view msg) {
  PyObject* s = PyUnicode_FromStringAndSize(msg.data(), (Py_ssize_t)msg.size());
  if (!s) throw py::error_already_set();
  PyErr_SetObject(type.ptr(), s);
  Py_DECREF(s);
  throw py::error_already_set();
}

void raise(py::handle type, py::handle value) {
  // KeyError and friends take the argument object itself.
  PyObject* exc = PyObject_CallOneArg(type.ptr(), value.ptr());
  if (!exc) throw py::error_already_set();
  PyErr_SetObject(type.ptr(), exc);
  Py_DECREF(exc);
  throw py::error_already_set();
}

void assertion_error() {
  PyErr_SetNone(PyExc_AssertionError);
  throw py::error_already_set();
}

void assertion_error(std::string_view msg) { raise(PyExc_AssertionError, msg); }

bool assertions_on() {
  // sys is always loaded: no trip through the import system on every check.
  py::object flags = loaded("sys").attr(name<"flags">());
  return py::cast<long>(flags.attr(name<"optimize">())) == 0;
}

PyObject* interned(const char* text) {
  PyObject* s = PyUnicode_InternFromString(text);
  if (!s) throw py::error_already_set();
  return s;
}

Handling::Handling(py::error_already_set& e) : Handling(e.value()) {
  // Make sure the traceback travels with the value.
  if (e.trace() && value_ && PyExceptionInstance_Check(value_.ptr()))
    PyException_SetTraceback(value_.ptr(), e.trace().ptr());
}

Handling::Handling(py::handle exc_value) : value_(py::reinterpret_borrow<py::object>(exc_value)) {
  prev_ = PyErr_GetHandledException();
  PyErr_SetHandledException(value_.ptr());
}

Handling::~Handling() {
  PyErr_SetHandledException(prev_);
  Py_XDECREF(prev_);
}

py::object handled_exception() {
  PyObject* e = PyErr_GetHandledException();
  if (!e) return py::none();
  return py::reinterpret_steal<py::object>(e);
}

std::string format_exc() {
  return utf8(py::module_::import("traceback").attr("format_exc")());
}

std::string type_name(py::handle o) {
  PyTypeObject* t = PyType_Check(o.ptr()) ? (PyTypeObject*)o.ptr() : Py_TYPE(o.ptr());
  // The type's own name, without module prefix (tp_name may carry one).
  return utf8(py::str(py::handle((PyObject*)t).attr("__name__")));
}

namespace {
// A module's name as the modules' table keys it, made once (an interned
// text keeps its hash: a look-up of a name made from the C text each time
// was most of a look-up's cost), and the module object last found there
// finished importing. A module object that has finished does not start
// importing again (a reload runs its code in the same object without
// marking it), so that object is taken as it is; any other object under the
// name (a fresh import, one a test put there) is asked once.
struct KnownModule {
  PyObject* key = nullptr;   // owned
  PyObject* done = nullptr;  // owned, or null
};

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

KnownModule& known(const char* module) {
  // Never destroyed: modules stay referenced until the process ends.
  static auto* table = new std::unordered_map<std::string, KnownModule, NameHash, std::equal_to<>>();
  // The callers' names are mostly literals: the entry last found for the
  // same pointer, its text compared (a pointer may be a buffer used again
  // for another name), before the table hashes the text. The table's
  // entries never move.
  struct Seen {
    const char* text = nullptr;
    const std::string* name = nullptr;
    KnownModule* entry = nullptr;
  };
  static Seen seen[64];
  Seen& last = seen[(reinterpret_cast<uintptr_t>(module) >> 3) % std::size(seen)];
  if (last.text == module && *last.name == module) return *last.entry;
  std::string_view name(module);
  auto it = table->find(name);
  if (it != table->end()) {
    last = {module, &it->first, &it->second};
    return it->second;
  }
  PyObject* key = PyUnicode_InternFromString(module);
  if (!key) throw py::error_already_set();
  // (Made meanwhile by a collection that making the text ran, perhaps.)
  KnownModule& k = (*table)[std::string(name)];
  if (!k.key) std::swap(k.key, key);
  Py_XDECREF(key);
  return k;
}

// The module an import would give, straight from sys.modules once it is
// imported: the import system's own path (builtins.__import__ with a
// fromlist) costs microseconds, which a formula step on a small frame pays
// dozens of times. A module another thread is still importing is left to
// the import, which waits for it, as the import system tells (its spec's
// `_initializing`; a module without one is finished, as the import system
// takes it). An interrupt while asking passes. Borrowed, or null.
PyObject* imported(const char* module) {
  KnownModule& k = known(module);
  PyObject* m = PyDict_GetItem(PyImport_GetModuleDict(), k.key);  // borrowed
  if (!m || m == Py_None) return nullptr;
  if (m == k.done) return m;
  PyObject* module_spec = PyObject_GetAttrString(m, "__spec__");
  if (module_spec) {
    PyObject* busy = PyObject_GetAttrString(module_spec, "_initializing");
    Py_DECREF(module_spec);
    if (busy) {
      int initializing = PyObject_IsTrue(busy);
      Py_DECREF(busy);
      if (initializing < 0) clear_only();
      if (initializing > 0) return nullptr;
    } else {
      clear_only();
    }
  } else {
    clear_only();
  }
  PyObject* before = k.done;
  k.done = Py_NewRef(m);
  Py_XDECREF(before);
  return m;
}
}  // namespace

py::module_ imp(const char* module) {
  if (PyObject* m = imported(module)) return py::reinterpret_borrow<py::module_>(m);
  return py::module_::import(module);
}

py::object loaded(const char* module) {
  PyObject* m = PyDict_GetItem(PyImport_GetModuleDict(), known(module).key);  // borrowed
  if (m && m != Py_None) return py::reinterpret_borrow<py::object>(m);
  return py::module_::import(module);
}

py::object attr(const char* module, const char* name) { return imp(module).attr(name); }

void bind_from(py::module_& m, py::handle from, std::initializer_list<const char*> names) {
  for (const char* n : names) m.attr(n) = from.attr(n);
}

namespace {
constexpr long long kSignalEveryNs = 20'000'000;  // run the handlers this often
constexpr long long kClockEveryNs = 1'000'000;    // read the clock about this often
constexpr Py_ssize_t kMaxStride = Py_ssize_t(1) << 22;

long long now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

SignalCheck::SignalCheck(Py_ssize_t stride) : left_(stride), stride_(stride) {
  last_ns_ = now_ns();
  next_ns_ = last_ns_ + kSignalEveryNs;
}

bool SignalCheck::poll(bool run) {
  long long t = now_ns();
  long long dt = t - last_ns_;
  if (dt < kClockEveryNs / 2 && stride_ < kMaxStride)
    stride_ *= 2;
  else if (dt > 2 * kClockEveryNs && stride_ > 1)
    stride_ /= 2;
  left_ = stride_;
  last_ns_ = t;
  if (t < next_ns_) return false;
  next_ns_ = t + kSignalEveryNs;
  if (run) check();
  return true;
}

void SignalCheck::check() {
  if (PyErr_CheckSignals() < 0) throw py::error_already_set();
}

void SignalCheck::check_released() {
  PyGILState_STATE g = PyGILState_Ensure();
  if (PyErr_CheckSignals() < 0) {
    py::error_already_set e;  // fetched with the GIL; released safely by its own deleter
    PyGILState_Release(g);
    throw e;
  }
  PyGILState_Release(g);
}

// As print() finds its stream: a host without consoles (pythonw, a windowed
// App, a process started with its standard descriptors closed) has None
// there, and the text goes nowhere; a stream deleted from sys is the host's
// "lost sys.stdout".
static void write_stream(const char* name, std::string_view s) {
  PyObject* stream = PySys_GetObject(name);  // borrowed
  if (!stream) mvl::runtime_error(std::string("lost sys.") + name);
  if (stream == Py_None) return;
  py::object keep = py::reinterpret_borrow<py::object>(stream);
  keep.attr("write")(py::str(s.data(), s.size()));
}

void write_stdout(std::string_view s) { write_stream("stdout", s); }
void write_stderr(std::string_view s) { write_stream("stderr", s); }

py::object getenv(const char* name) { return py::module_::import("os").attr("environ").attr("get")(name); }

void setenv(const char* name, py::handle value) { py::module_::import("os").attr("environ")[name] = value; }

void unsetenv(const char* name) {
  py::object env = py::module_::import("os").attr("environ");
  if (env.contains(name)) env.attr("__delitem__")(name);
}

bool eq(py::handle a, py::handle b) {
  int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

bool must_pass_type(PyObject* t) {
  return t && (PyErr_GivenExceptionMatches(t, PyExc_KeyboardInterrupt) ||
               PyErr_GivenExceptionMatches(t, PyExc_SystemExit) ||
               PyErr_GivenExceptionMatches(t, PyExc_GeneratorExit) ||
               PyErr_GivenExceptionMatches(t, PyExc_MemoryError));
}

bool must_pass(const py::error_already_set& e) { return must_pass_type(e.type().ptr()); }

void catch_only(py::error_already_set& e) { catch_only(e, {py::handle(PyExc_Exception)}); }
void catch_only(py::error_already_set& e, py::handle type) { catch_only(e, {type}); }

void catch_only(py::error_already_set& e, std::initializer_list<py::handle> types) {
  if (must_pass(e)) throw e;
  for (py::handle t : types)
    if (e.matches(t)) return;
  throw e;
}

bool clear_only(py::handle type) {
  PyObject* t = PyErr_Occurred();
  if (!t) return false;
  if (must_pass_type(t) || !PyErr_GivenExceptionMatches(t, type ? type.ptr() : PyExc_Exception))
    throw py::error_already_set();
  PyErr_Clear();
  return true;
}

std::string str(py::handle o) { return utf8(py::str(o)); }
std::string repr(py::handle o) { return utf8(steal(PyObject_Repr(o.ptr()))); }

}  // namespace mvl
