#include "bench_funcs.hpp"

#include <structmember.h>

namespace py = pybind11;

namespace {

// def f(a, b, c=None) as a C extension function is written on the documented
// API: METH_FASTCALL | METH_KEYWORDS, keywords matched against interned names
// (positional calls skip that).
PyObject* bench_fastcall(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static PyObject* names[3] = {PyUnicode_InternFromString("a"), PyUnicode_InternFromString("b"),
                               PyUnicode_InternFromString("c")};
  Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  if (nargs > 3) {
    PyErr_Format(PyExc_TypeError, "bench_fastcall() takes at most 3 arguments (%zd given)", nargs + nkw);
    return nullptr;
  }
  PyObject* got[3] = {nullptr, nullptr, nullptr};
  for (Py_ssize_t i = 0; i < nargs; ++i) got[i] = args[i];
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    PyObject* key = PyTuple_GET_ITEM(kwnames, k);
    int at = -1;
    for (int j = 0; j < 3 && at < 0; ++j)
      if (key == names[j]) at = j;
    for (int j = 0; j < 3 && at < 0; ++j)
      if (PyUnicode_Compare(key, names[j]) == 0) at = j;
    if (at < 0) {
      PyErr_Format(PyExc_TypeError, "bench_fastcall() got an unexpected keyword argument '%U'", key);
      return nullptr;
    }
    if (got[at]) {
      PyErr_Format(PyExc_TypeError, "argument for bench_fastcall() given by name ('%U') and position (%d)",
                   key, at + 1);
      return nullptr;
    }
    got[at] = args[nargs + k];
  }
  if (!got[0] || !got[1]) {
    PyErr_SetString(PyExc_TypeError, "bench_fastcall() missing required argument");
    return nullptr;
  }
  Py_INCREF(got[0]);
  return got[0];
}

PyMethodDef bench_fastcall_def = {"bench_fastcall", (PyCFunction)(void (*)())bench_fastcall,
                                  METH_FASTCALL | METH_KEYWORDS, nullptr};

// The least a callable of its own type can do: vectorcall returning its first
// argument. The host's call sites specialise only for its own function and
// builtin types, so this is the floor of any other function type.
struct BareCallable {
  PyObject_HEAD vectorcallfunc vectorcall;
};

PyObject* bare_call(PyObject*, PyObject* const* args, size_t nargsf, PyObject*) {
  if (PyVectorcall_NARGS(nargsf) < 1) {
    PyErr_SetString(PyExc_TypeError, "bare() needs an argument");
    return nullptr;
  }
  Py_INCREF(args[0]);
  return args[0];
}

PyObject* bare_callable() {
  static PyMemberDef members[] = {
      {"__vectorcalloffset__", T_PYSSIZET, offsetof(BareCallable, vectorcall), READONLY, nullptr},
      {nullptr, 0, 0, 0, nullptr}};
  static PyType_Slot slots[] = {
      {Py_tp_call, (void*)PyVectorcall_Call}, {Py_tp_members, (void*)members}, {0, nullptr}};
  static PyType_Spec spec = {"_mvl_probe.bare", sizeof(BareCallable), 0,
                             Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_VECTORCALL, slots};
  PyObject* t = PyType_FromSpec(&spec);
  if (!t) throw py::error_already_set();
  auto* o = PyObject_New(BareCallable, (PyTypeObject*)t);
  Py_DECREF(t);
  if (!o) throw py::error_already_set();
  o->vectorcall = bare_call;
  return (PyObject*)o;
}

py::object first_of(py::object a, py::handle, py::handle) { return a; }

}  // namespace

// def f(a, b, c=None): return a  -- the shape of a row-wise formula function.
void add_bench_funcs(py::module_& m) {
  mvl::add_func(m, {.name = "bench_func",
                    .module = "_mvl_probe",
                    .params = {"a", "b", mvl::Param("c").none()},
                    .body = mvl::impl<&first_of>});
  m.def(
      "bench_cpp_function", [](py::object a, py::object, py::object) { return a; }, py::arg("a"),
      py::arg("b"), py::arg("c") = py::none());
  m.attr("bench_bare") = py::reinterpret_steal<py::object>(bare_callable());
  m.attr("bench_fastcall") = py::reinterpret_steal<py::object>(PyCFunction_New(&bench_fastcall_def, nullptr));
  // A Func that calls back into a callable: the exception-in-hand probe.
  mvl::add_func(m, {.name = "handling_call",
                    .module = "_mvl_probe",
                    .doc = "Calls fn(); if it raises, calls then() with that exception in hand.",
                    .params = {"fn", "then"},
                    .body = [](mvl::Args& a) -> py::object {
                      try {
                        return a[0]();
                      } catch (py::error_already_set& e) {
                        mvl::Handling h(e);
                        return a[1]();
                      }
                    }});
}
