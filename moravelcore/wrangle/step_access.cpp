#include "step_access.hpp"

#include <charconv>

namespace mvl::wrangle {

py::object param_key(const char* name) {
  return mvl::loaded("moravelcore.steps").attr("StepParam").attr(name);
}

py::object param(py::handle step, const char* name) {
  py::object params = step.attr("step_params");
  return params[param_key(name)];
}

bool has_param(py::handle step, const char* name) {
  py::object params = step.attr("step_params");
  int r = PySequence_Contains(params.ptr(), param_key(name).ptr());
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

py::object param_or(py::handle step, const char* name, py::object fallback) {
  if (!has_param(step, name)) return fallback;
  return param(step, name);
}

py::object engine_of(py::handle df) {
  return mvl::loaded("moravelcore.base_def").attr("MVLEng").attr("get_eng")(df);
}

bool eng_is(py::handle eng, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (mvl::eq(eng, py::str(n))) return true;
  return false;
}

bool is_conf(py::handle obj, const char* cls) {
  return mvl::is_instance(obj, mvl::pkg("req_base").attr(cls));
}

py::object resolve_conn_conf(py::handle step) {
  py::object conf = step.attr("get_conn_conf")();
  return mvl::pkg("req_base").attr("ConnConfFactory").attr("create_or_get")(conf);
}

py::object call_kw(py::handle f, py::tuple args, Kw& kw) {
  PyObject* r = PyObject_Call(f.ptr(), args.ptr(), kw.dict().ptr());
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

HostContext::~HostContext() noexcept(false) {
  if (std::uncaught_exceptions() == unwinding_) {
    cm_.attr("__exit__")(py::none(), py::none(), py::none());
    return;
  }
  // Unwinding: a failure while leaving must not replace the error in flight
  // (nothing can be thrown from here now).
  PyObject *t, *v, *tb;
  PyErr_Fetch(&t, &v, &tb);
  PyObject* r = PyObject_CallMethod(cm_.ptr(), "__exit__", "OOO", Py_None, Py_None, Py_None);
  Py_XDECREF(r);
  if (!r) PyErr_Clear();
  PyErr_Restore(t, v, tb);
}

namespace {

// pandas looks at its chained-assignment option, on an assignment into a
// frame, only when the frame records the frame it was taken from
// (`_is_copy`); a pandas frame that records none cannot warn, and needs no
// option context (the context costs more than a small assignment). Read
// without the frame's own attribute fallback, which would find a column.
bool may_warn_on_assign(py::handle df) {
  if (!mvl::is_instance(df, mvl::loaded("pandas").attr("DataFrame"))) return true;
  py::str name("_is_copy");
  PyObject* origin = PyObject_GenericGetAttr(df.ptr(), name.ptr());
  if (!origin) {
    mvl::clear_only();
    return true;
  }
  bool none = origin == Py_None;
  Py_DECREF(origin);
  return !none;
}

}  // namespace

bool pandas_copies_lazily() {
  return !mvl::attr_or_null(mvl::loaded("pandas.errors"), "SettingWithCopyWarning");
}

bool pandas_at_least(int major, int minor) {
  std::string v = mvl::str(mvl::loaded("pandas").attr("__version__"));
  int got_major = 0, got_minor = 0;
  const char* end = v.data() + v.size();
  auto [dot, ec] = std::from_chars(v.data(), end, got_major);
  if (ec == std::errc() && dot < end && *dot == '.') std::from_chars(dot + 1, end, got_minor);
  return got_major > major || (got_major == major && got_minor >= minor);
}

// A new column of a frame whose columns have several levels: pandas puts a
// name of one level on the first and leaves the others empty, and pandas 3
// deprecates being given less than a full key. The full key says the same.
py::object full_key(py::handle df, py::handle key) {
  py::object columns = df.attr("columns");
  if (py::isinstance<py::tuple>(key) || !mvl::is_instance(columns, mvl::attr("pandas", "MultiIndex")) ||
      PySequence_Contains(columns.ptr(), key.ptr()) != 0)
    return py::reinterpret_borrow<py::object>(key);
  py::list parts;
  parts.append(key);
  for (long i = 1; i < py::cast<long>(columns.attr("nlevels")); ++i) parts.append(py::str(""));
  return py::tuple(parts);
}

void set_column(py::handle df, py::handle key, py::handle value) {
  py::object k = full_key(df, key);
  if (!may_warn_on_assign(df) || pandas_copies_lazily()) {
    if (PyObject_SetItem(df.ptr(), k.ptr(), value.ptr()) < 0) throw py::error_already_set();
    return;
  }
  HostContext quiet(mvl::attr("pandas", "option_context")("mode.chained_assignment", py::none()));
  if (PyObject_SetItem(df.ptr(), k.ptr(), value.ptr()) < 0) throw py::error_already_set();
}

bool is_partitioned(py::handle df) {
  return PyObject_HasAttrString(reinterpret_cast<PyObject*>(Py_TYPE(df.ptr())), "npartitions") == 1;
}

py::object join_left(py::handle df, py::handle parts, py::handle eng) {
  if (!eng_is(eng, {"SPARK"})) return df.attr("join")(parts, py::arg("how") = "left");
  py::object out = df.attr("copy")();
  for (py::handle label : parts.attr("columns")) set_column(out, label, parts[label]);
  return out;
}

}  // namespace mvl::wrangle
