#include "step_access.hpp"

namespace mvl::wrangle {

py::object param_key(const char* name) { return mvl::pkg("steps").attr("StepParam").attr(name); }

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

py::object engine_of(py::handle df) { return mvl::pkg("base_def").attr("MVLEng").attr("get_eng")(df); }

bool host_eq(py::handle a, py::handle b) {
  int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

bool eng_is(py::handle eng, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (host_eq(eng, py::str(n))) return true;
  return false;
}

bool is_conf(py::handle obj, const char* cls) {
  py::object c = mvl::pkg("req_base").attr(cls);
  int r = PyObject_IsInstance(obj.ptr(), c.ptr());
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

py::object resolve_conn_conf(py::handle step) {
  py::object conf = step.attr("get_conn_conf")();
  return mvl::pkg("req_base").attr("ConnConfFactory").attr("create_or_get")(conf);
}

bool truthy(py::handle o) {
  int r = PyObject_IsTrue(o.ptr());
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

py::object call_kw(py::handle f, py::tuple args, Kw& kw) {
  PyObject* r = PyObject_Call(f.ptr(), args.ptr(), kw.dict().ptr());
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

HostContext::~HostContext() {
  // A failure while leaving must not replace the error in flight.
  PyObject *t, *v, *tb;
  PyErr_Fetch(&t, &v, &tb);
  PyObject* r = PyObject_CallMethod(cm_.ptr(), "__exit__", "OOO", Py_None, Py_None, Py_None);
  Py_XDECREF(r);
  if (!r) PyErr_Clear();
  PyErr_Restore(t, v, tb);
}

void set_column(py::handle df, py::handle key, py::handle value) {
  HostContext quiet(mvl::attr("pandas", "option_context")("mode.chained_assignment", py::none()));
  if (PyObject_SetItem(df.ptr(), key.ptr(), value.ptr()) < 0) throw py::error_already_set();
}

}  // namespace mvl::wrangle
