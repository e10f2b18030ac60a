#include "sort_group.hpp"

#include "engines/dask/dask_sort_group.hpp"
#include "engines/engine.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

py::object sort(py::handle df, py::handle step) {
  const FrameEngine& eng = frame_engine(df);  // refuses objects of no known engine before anything is read
  py::object by = param(step, "COLUMN_LIST");
  py::object asc = param_or(step, "ASCENDING_LIST", py::list());
  return eng.sort(df, by, asc);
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
  return frame_engine(df).group_by(df, keys, agg, flat);
}

}  // namespace

void add_sort_group_steps(mvl::ClassBuilder& cb) {
  cb.static_method("_step_sort", {"df", "step"}, impl<&sort>);
  cb.static_method("_step_group_by", {"df", "step"}, impl<&group_by>);
  add_dask_group_agg_class(cb);
}

}  // namespace mvl::wrangle
