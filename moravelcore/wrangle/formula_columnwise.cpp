// Column-wise formulas: the translated statement evaluated once over a whole
// frame, on the row positions its constant columns are built on.
#include "formula_columnwise.hpp"

#include <optional>

#include "engines/engine.hpp"
#include "formula_scope.hpp"
#include "step_access.hpp"
#include "mvl/names.hpp"

namespace mvl::wrangle {

namespace {

bool is_default_range(py::handle index, Py_ssize_t n) {
  py::object range_index = mvl::loaded("pandas").attr("RangeIndex");
  if (!py::isinstance(index, range_index)) return false;
  return py::cast<Py_ssize_t>(index.attr("start")) == 0 && py::cast<Py_ssize_t>(index.attr("step")) == 1 &&
         py::len(index) == static_cast<size_t>(n);
}

// Whether the code reads any name, itself or in code it holds (a lambda's).
bool names_anything(py::handle code) {
  if (!PyCode_Check(code.ptr())) return true;
  py::object names = code.attr("co_names");
  if (!PyTuple_Check(names.ptr()) || PyTuple_GET_SIZE(names.ptr()) != 0) return true;
  py::object consts = code.attr("co_consts");
  if (!PyTuple_Check(consts.ptr())) return true;
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(consts.ptr()); ++i)
    if (PyCode_Check(PyTuple_GET_ITEM(consts.ptr(), i))) return true;
  return false;
}

}  // namespace

namespace {

// f(all="ignore") through names made once: pybind's keyword call made the
// keyword's dict and both texts anew at every formula step.
py::object numpy_call_all_ignore(py::handle f) {
  static PyObject* kwnames = [] {
    PyObject* names = PyTuple_New(1);
    if (!names) throw py::error_already_set();
    PyTuple_SET_ITEM(names, 0, Py_NewRef(mvl::name<"all">().ptr()));
    return names;
  }();
  PyObject* args[] = {nullptr, mvl::name<"ignore">().ptr()};
  return mvl::steal(PyObject_Vectorcall(f.ptr(), args + 1, PY_VECTORCALL_ARGUMENTS_OFFSET, kwnames));
}

}  // namespace

py::object numpy_quiet() { return numpy_call_all_ignore(mvl::loaded("numpy").attr(mvl::name<"errstate">())); }

namespace {

// Whether numpy's release is before 2, kept per module object.
bool numpy_before_2(py::handle np) {
  static PyObject* of = nullptr;
  static bool before = false;
  if (np.ptr() != of) {
    std::string v = mvl::str(np.attr(mvl::name<"__version__">()));
    bool b = v.size() > 1 && v[0] >= '0' && v[0] < '2' && v[1] == '.';
    Py_XSETREF(of, Py_NewRef(np.ptr()));
    before = b;
  }
  return before;
}

}  // namespace

NumpyQuiet::NumpyQuiet(bool enter) : unwinding_(std::uncaught_exceptions()) {
  if (!enter) return;
  py::object np = mvl::loaded("numpy");
  if (numpy_before_2(np)) {
    // numpy 1's seterr gives the settings it replaced as a dict.
    left_ = py::dict(numpy_call_all_ignore(np.attr(mvl::name<"seterr">())));
    numpy_ = std::move(np);
    return;
  }
  py::object state = numpy_quiet();
  state.attr(mvl::name<"__enter__">())();
  left_ = std::move(state);
}

NumpyQuiet::~NumpyQuiet() noexcept(false) {
  if (!left_) return;  // not entered
  // A new reference, or null with the host's error set.
  auto leave = [&]() -> PyObject* {
    if (!numpy_) return PyObject_CallMethod(left_.ptr(), "__exit__", "OOO", Py_None, Py_None, Py_None);
    PyObject* seterr = PyObject_GetAttrString(numpy_.ptr(), "seterr");
    if (!seterr) return nullptr;
    PyObject* no_args = PyTuple_New(0);
    PyObject* r = no_args ? PyObject_Call(seterr, no_args, left_.ptr()) : nullptr;
    Py_XDECREF(no_args);
    Py_DECREF(seterr);
    return r;
  };
  if (std::uncaught_exceptions() == unwinding_) {
    mvl::steal(leave());
    return;
  }
  // Unwinding: a failure while leaving must not replace the error in flight
  // (nothing can be thrown from here now).
  PyObject *t, *v, *tb;
  PyErr_Fetch(&t, &v, &tb);
  PyObject* r = leave();
  Py_XDECREF(r);
  if (!r) PyErr_Clear();
  PyErr_Restore(t, v, tb);
}

Py_ssize_t kept_rows(py::handle labels, bool* from_zero) {
  // Held weakly: labels may be a large array the frame that had them no
  // longer holds.
  static PyObject* kept = nullptr;  // borrowed: alive while `ref` gives it
  static PyObject* ref = nullptr;   // strong: a weak reference to `kept`
  static Py_ssize_t rows = 0;
  static bool plain = false;
  bool hit = false;
  if (ref && labels.ptr() == kept) {
    // A weak reference's call gives its object or None, and never fails.
    PyObject* alive = PyObject_CallNoArgs(ref);
    hit = alive == kept;
    Py_XDECREF(alive);
  }
  if (!hit) {
    Py_ssize_t n = static_cast<Py_ssize_t>(py::len(labels));
    bool zero = is_default_range(labels, n);
    PyObject* r = PyWeakref_NewRef(labels.ptr(), nullptr);
    if (!r) {
      // Labels of a type without weak references are not kept.
      if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw py::error_already_set();
      PyErr_Clear();
    }
    Py_XSETREF(ref, r);
    kept = r ? labels.ptr() : nullptr;
    rows = n;
    plain = zero;
  }
  if (from_zero) *from_zero = plain;
  return rows;
}

py::object eval_on_positions(py::handle df, const std::function<py::object(py::handle)>& eval,
                             const std::function<py::object(py::handle, Py_ssize_t)>& on_positions,
                             const std::function<py::object(py::object, py::handle)>& relabel) {
  py::object frame = py::reinterpret_borrow<py::object>(df);
  py::object labels = df.attr(mvl::name<"index">());
  bool from_zero = false;
  Py_ssize_t n = kept_rows(labels, &from_zero);
  if (from_zero)
    labels = py::object();
  else
    frame = on_positions(df, n);
  py::object result = eval(frame);
  if (labels && mvl::has_attr(result, "index") && !py::isinstance<py::str>(result) &&
      mvl::has_attr(result, "__len__") && static_cast<Py_ssize_t>(py::len(result)) == n)
    result = relabel(result, labels);
  return result;
}

// Constant columns are built on the positions 0..n-1, so a frame whose rows
// carry other labels (after a filter) is evaluated on positions and the
// result gets the frame's own labels back (as the engine places them).
py::object eval_columnwise(py::handle df, const FrameEngine& engine, py::handle code, py::dict extra) {
  return engine.on_row_positions(df, [&](py::handle frame) {
    py::dict locals;
    if (PyDict_SetItem(locals.ptr(), mvl::name<"df">().ptr(), frame.ptr()) < 0 ||
        PyDict_SetItem(locals.ptr(), mvl::name<"WrangleC2">().ptr(), wrangle_c2().ptr()) < 0)
      throw py::error_already_set();
    for (auto kv : extra) locals[kv.first] = kv.second;
    // A statement that names nothing (a constant) reaches no numpy: it
    // needs no errstate, whose entry costs more than such a step's work.
    // Kept out of the return: leaving the quiet state may raise.
    py::object value;
    {
      NumpyQuiet quiet(names_anything(code));
      value = eval_code(code, bare_globals(), locals);
    }
    return value;
  });
}

}  // namespace mvl::wrangle
