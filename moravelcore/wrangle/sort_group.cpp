#include "sort_group.hpp"

#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

py::object sort(py::handle df, py::handle step) {
  engine_of(df);  // refuses objects of no known engine before anything is read
  py::object by = param(step, "COLUMN_LIST");
  py::object asc = param_or(step, "ASCENDING_LIST", py::list());
  // Dask sorts with a shuffle; its own error (for example on options it
  // cannot honour) reaches the caller instead of an unsorted frame.
  if (truthy(asc)) return df.attr("sort_values")(py::arg("by") = by, py::arg("ascending") = asc);
  return df.attr("sort_values")(py::arg("by") = by);
}

py::object group_by(py::handle df, py::handle step) {
  py::object keys = param(step, "COLUMN_LIST");
  py::object agg = param(step, "GROUP_BY_AGG_DICT");
  py::list flat;
  for (py::handle item : agg.attr("items")()) {
    py::tuple kv = py::reinterpret_borrow<py::tuple>(item);
    std::string col = mvl::str(kv[0]);
    for (py::handle fn : kv[1]) flat.append(py::str(col + "_" + mvl::str(fn)));
  }
  py::object res = df.attr("groupby")(keys).attr("agg")(agg);
  res.attr("columns") = flat;
  return res.attr("reset_index")();
}

}  // namespace

void add_sort_group_steps(mvl::ClassBuilder& cb) {
  cb.static_method("_step_sort", {"df", "step"}, impl<&sort>);
  cb.static_method("_step_group_by", {"df", "step"}, impl<&group_by>);
}

}  // namespace mvl::wrangle
