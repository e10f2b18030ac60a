// Column-wise formulas: the translated statement evaluated once over a whole
// frame, on the row positions its constant columns are built on.
#include "formula_columnwise.hpp"

#include <optional>

#include "engines/engine.hpp"
#include "formula_scope.hpp"
#include "step_access.hpp"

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

py::object numpy_quiet() { return mvl::loaded("numpy").attr("errstate")(py::arg("all") = "ignore"); }

py::object eval_on_positions(py::handle df, const std::function<py::object(py::handle)>& eval,
                             const std::function<py::object(py::handle, Py_ssize_t)>& on_positions,
                             const std::function<py::object(py::object, py::handle)>& relabel) {
  py::object frame = py::reinterpret_borrow<py::object>(df);
  py::object labels = df.attr("index");
  Py_ssize_t n = static_cast<Py_ssize_t>(py::len(labels));
  if (is_default_range(labels, n))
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
    locals["df"] = frame;
    locals["WrangleC2"] = wrangle_c2();
    for (auto kv : extra) locals[kv.first] = kv.second;
    // A statement that names nothing (a constant) reaches no numpy: it
    // needs no errstate, whose entry costs more than such a step's work.
    std::optional<HostContext> quiet;
    if (names_anything(code)) quiet.emplace(numpy_quiet());
    return eval_code(code, bare_globals(), locals);
  });
}

}  // namespace mvl::wrangle
