/*
 * Gathers the top-level modules that a piece of work names, and checks that a Dask client's
 * workers can find them. One collector pickles an object and notes the modules met on the way, the
 * other parses source code for its imports. The check takes such names, drops those that need no
 * question, asks the workers about the rest and raises one ModuleNotFoundError for what is
 * lacking. Modules found on the workers are remembered per client for the life of the process.
 */
#include "mvl/worker_modules.hpp"

#include <memory>
#include <set>

#include "mvl/func.hpp"
#include "mvl/host.hpp"

namespace mvl {

namespace {

// The top-level package of a dotted module name.
std::string top_of(const std::string& name) { return name.substr(0, name.find('.')); }

// A null handle (no such attribute) or a value that is no text, such as a __module__ of None, is
// passed over; "pandas.core.frame" is kept as "pandas".
void add_module(std::set<std::string>& seen, py::handle name) {
  if (name && PyUnicode_Check(name.ptr())) seen.insert(top_of(utf8(name)));
}

bool begins(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

std::vector<std::string> as_vector(const std::set<std::string>& s) { return {s.begin(), s.end()}; }

// What this process learnt of each client's workers: the modules they have.
// A missing one is asked again, as the user may have sent it since.
py::object& workers_have() {
  // Weak keys let an entry go with its client. The dictionary itself is never freed, so no Python
  // object is released by static destructors after the interpreter has ended.
  static py::object* known = new py::object(attr("weakref", "WeakKeyDictionary")());
  return *known;
}

// The names must not be empty: the error's name attribute takes the first, its message lists them
// all.
[[noreturn]] void raise_missing(const std::vector<std::string>& names, py::handle cause) {
  py::object err = attr("builtins", "ModuleNotFoundError")(py::str(worker_module_message(names)),
                                                           py::arg("name") = py::str(names.front()));
  // PyException_SetCause steals the reference, hence the release.
  if (cause) PyException_SetCause(err.ptr(), py::reinterpret_borrow<py::object>(cause).release().ptr());
  PyErr_SetObject((PyObject*)Py_TYPE(err.ptr()), err.ptr());
  throw py::error_already_set();
}

}  // namespace

// The pickler calls persistent_id for each object it meets, before writing it. None lets it go on
// into the object; another value is written in the object's place. Only the names noted matter:
// the pickle is thrown away.
std::vector<std::string> pickled_modules(py::handle obj) {
  // Shared with the callback, which stays valid however long Python keeps the function object.
  auto seen = std::make_shared<std::set<std::string>>();
  FuncDef d;
  d.name = "persistent_id";
  d.module = "moravelcore";
  d.params = {Param("obj")};
  d.body = [seen](Args& a) -> py::object {
    PyObject* o = a[0].ptr();
    if (PyModule_Check(o)) {
      add_module(*seen, attr_or_null(a[0], "__name__"));
      return py::none();
    }
    // Pickled by name: the module is imported as it is read.
    if (PyType_Check(o) || PyFunction_Check(o) || PyCFunction_Check(o) || is_func(a[0])) {
      add_module(*seen, attr_or_null(a[0], "__module__"));
      return py::none();
    }
    py::object m = attr_or_null((PyObject*)Py_TYPE(o), "__module__");
    add_module(*seen, m);
    // A frame's or an array's values name no module: not walked.
    const std::string from = m && PyUnicode_Check(m.ptr()) ? utf8(m) : std::string();
    // The library's own name is already noted above; only its contents are skipped.
    if (begins(from, "pandas") || begins(from, "numpy") || begins(from, "pyarrow")) return py::int_(0);
    return py::none();
  };
  py::object sink = attr("io", "BytesIO")();
  try {
    py::object pickler = attr("cloudpickle", "Pickler")(sink, py::arg("protocol") = 5);
    pickler.attr("persistent_id") = make_func(std::move(d));
    pickler.attr("dump")(obj);
  } catch (py::error_already_set& e) {
    // Dask has serialisers of its own for what pickle refuses.
    catch_only(e);
  }
  return as_vector(*seen);
}

// Looks at the module's top-level statements alone, so an import inside a function, an if or a try
// is not found. "import a.b, c" gives a and c; code that does not parse gives nothing.
std::vector<std::string> imported_modules(py::handle code) {
  py::object tree;
  try {
    tree = attr("ast", "parse")(code);
  } catch (py::error_already_set& e) {
    catch_only(e, {PyExc_SyntaxError, PyExc_ValueError});
    return {};
  }
  py::object import_t = attr("ast", "Import"), from_t = attr("ast", "ImportFrom");
  std::set<std::string> seen;
  for (py::handle stmt : tree.attr("body")) {
    if (is_instance(stmt, import_t)) {
      // A relative import (level 1 or more) names no top-level package.
      for (py::handle alias : stmt.attr("names")) add_module(seen, alias.attr("name"));
    } else if (is_instance(stmt, from_t) && py::cast<long>(stmt.attr("level")) == 0) {
      add_module(seen, stmt.attr("module"));
    }
  }
  return as_vector(seen);
}

bool here_has_module(py::handle name) {
  try {
    // For a top-level name this only looks the module up, without importing it.
    return !attr("importlib.util", "find_spec")(name).is_none();
  } catch (py::error_already_set& e) {
    // A module of this process whose __spec__ is None (the main script's).
    catch_only(e, {PyExc_ValueError, PyExc_ImportError});
    return false;
  }
}

std::string worker_module_message(const std::vector<std::string>& names) {
  std::string which;
  for (const std::string& n : names) which += (which.empty() ? "'" : ", '") + n + "'";
  return std::string("Dask's workers cannot import the module") + (names.size() > 1 ? "s " : " ") + which +
         ", which this machine has: it is the workers' side that lacks " + (names.size() > 1 ? "them" : "it") +
         ". Install " + (names.size() > 1 ? "them" : "it") +
         " on every worker, send its file to the workers with the Client's upload_file, or put the code in a UDF "
         "file (the UDF folder's files travel with the steps)";
}

void check_worker_modules(py::handle client, const std::vector<std::string>& names) {
  // An asynchronous client's run gives something to await, not the answers read below.
  if (names.empty() || truthy(attr_or(client, "asynchronous", py::bool_(false)))) return;
  py::object sys = loaded("sys");
  py::object stdlib = attr_or(sys, "stdlib_module_names", attr("builtins", "frozenset")());
  py::object builtin = sys.attr("builtin_module_names");
  py::object known = workers_have().attr("get")(client);
  if (known.is_none()) {
    known = py::set();
    // The same set object is stored and filled below, so later calls see what is added.
    workers_have()[client] = known;
  }
  py::object find_spec = attr("importlib.util", "find_spec");
  py::object import_error = attr("builtins", "ImportError");
  std::vector<std::string> missing;
  for (const std::string& n : names) {
    py::str name(n);
    if (n.empty() || n == "__main__" || known.contains(name) || stdlib.contains(name) || builtin.contains(name))
      continue;
    // What this process cannot find either is not a lack of the workers alone, as the message
    // claims.
    if (!here_has_module(name)) continue;
    py::object answers;
    try {
      // With on_error "return" a worker's exception comes back as its answer, so one failing
      // worker does not hide the others.
      answers = client.attr("run")(find_spec, name, py::arg("on_error") = "return");
    } catch (py::error_already_set& e) {
      // A cluster that cannot be asked is left to answer the work itself.
      catch_only(e);
      return;
    }
    bool lacks = false;
    // One worker without the module is enough, as the work may land on it.
    for (py::handle got : answers.attr("values")()) lacks = lacks || got.is_none() || is_instance(got, import_error);
    if (lacks)
      missing.push_back(n);
    else if (py::len(answers) > 0)
      known.attr("add")(name);
  }
  // Raised after the loop, so that one error names all the missing modules.
  if (!missing.empty()) raise_missing(missing, py::handle());
}

}  // namespace mvl
