// Column-wise formulas: the translated statement evaluated once over a whole
// frame, on the row positions its constant columns are built on.
#include "formula_columnwise.hpp"

#include "formula_scope.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

bool is_default_range(py::handle index, Py_ssize_t n) {
  py::object range_index = mvl::attr("pandas", "RangeIndex");
  if (!py::isinstance(index, range_index)) return false;
  return py::cast<Py_ssize_t>(index.attr("start")) == 0 && py::cast<Py_ssize_t>(index.attr("step")) == 1 &&
         py::len(index) == static_cast<size_t>(n);
}

// pandas 3 never copies for set_axis (and deprecates the keyword).
py::object set_axis_uncopied(py::handle obj, py::handle labels) {
  if (pandas_copies_lazily()) return obj.attr("set_axis")(labels, py::arg("axis") = 0);
  return obj.attr("set_axis")(labels, py::arg("axis") = 0, py::arg("copy") = false);
}

}  // namespace

// Constant columns are built on the positions 0..n-1, so a frame whose rows
// carry other labels (after a filter) is evaluated on positions and the
// result gets the frame's own labels back.
py::object eval_columnwise(py::handle df, py::handle engine, py::handle code, py::dict extra) {
  py::object frame = py::reinterpret_borrow<py::object>(df);
  py::object labels;
  Py_ssize_t n = 0;
  if (eng_is(engine, {"PANDAS", "RAPIDS"})) {
    labels = df.attr("index");
    n = static_cast<Py_ssize_t>(py::len(labels));
    if (is_default_range(labels, n)) {
      labels = py::object();
    } else if (eng_is(engine, {"PANDAS"})) {
      frame = set_axis_uncopied(df, mvl::attr("pandas", "RangeIndex")(n));
    } else {
      frame = df.attr("reset_index")(py::arg("drop") = true);
    }
  }
  py::dict locals;
  locals["df"] = frame;
  locals["WrangleC2"] = wrangle_c2();
  for (auto kv : extra) locals[kv.first] = kv.second;
  py::object result = eval_code(code, bare_globals(), locals);
  if (labels && mvl::has_attr(result, "index") && !py::isinstance<py::str>(result) &&
      mvl::has_attr(result, "__len__") && static_cast<Py_ssize_t>(py::len(result)) == n) {
    if (eng_is(engine, {"PANDAS"}) && py::isinstance(result, mvl::attr("pandas", "Series")))
      result = set_axis_uncopied(result, labels);
    else
      result.attr("index") = labels;
  }
  return result;
}

}  // namespace mvl::wrangle
