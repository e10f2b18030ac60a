#include "sort_group.hpp"

#include "engines/dask/dask_sort_group.hpp"
#include "engines/engine.hpp"
#include "formula_help.hpp"
#include "param_shapes.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

py::object sort(py::handle df, py::handle step) {
  const FrameEngine& eng = frame_engine(df);  // refuses objects of no known engine before anything is read
  py::object by = listed_names(df, param(step, "COLUMN_LIST"));
  py::object asc = sort_flags(step, by);
  try {
    return eng.sort(df, by, asc);
  } catch (py::error_already_set& e) {
    explain_missing_column(e, df, by);
    throw;
  }
}

// The aggregations pandas names for a group-by's agg that give one value
// per group. Any other name would choose which method of the group object
// runs (plot, hist, __reduce__, ...), so it is refused on every engine before
// the frame is touched.
constexpr const char* kAggNames[] = {"sum",  "mean", "median", "min",  "max",   "count",  "nunique",
                                     "std",  "var",  "sem",    "skew", "kurt",  "prod",   "first",
                                     "last", "size", "any",    "all",  "idxmin", "idxmax", "quantile"};

void check_agg_name(py::handle column, py::handle fn) {
  if (PyUnicode_Check(fn.ptr()))
    for (const char* name : kAggNames)
      if (PyUnicode_CompareWithASCIIString(fn.ptr(), name) == 0) return;
  std::string names;
  for (const char* name : kAggNames) names += std::string(names.empty() ? "" : ", ") + name;
  mvl::value_error("GROUP_BY_AGG_DICT asks for the aggregation " + mvl::repr(fn) + " of the column " +
                   mvl::repr(column) + "; the aggregations are " + names);
}

}  // namespace

void check_agg_names(py::handle agg) {
  for (py::handle item : agg.attr("items")()) {
    py::tuple kv = py::reinterpret_borrow<py::tuple>(item);
    py::object fns = kv[1];
    // A single text is one name, as pandas reads it.
    if (PyUnicode_Check(fns.ptr())) {
      check_agg_name(kv[0], fns);
    } else if (PyList_Check(fns.ptr()) || PyTuple_Check(fns.ptr())) {
      for (py::handle fn : fns) check_agg_name(kv[0], fn);
    } else {
      mvl::value_error("GROUP_BY_AGG_DICT maps the column " + mvl::repr(kv[0]) + " to a " +
                       mvl::type_name(fns) + ", not to a list of aggregation names");
    }
  }
}

namespace {

// An aggregation pandas cannot take of a column's cells (the mean of texts)
// fails in words about its own calls ("agg function failed [how->mean,
// dtype->object]"): the help names each aggregation asked of a column that
// holds no numbers. The error's type and text stay.
void explain_agg_kinds(py::error_already_set& e, py::handle df, py::handle agg) {
  explain_step_error(
      e,
      [&]() -> std::string {
        py::object dtypes = df.attr("dtypes");
        std::string asked;
        for (py::handle item : agg.attr("items")()) {
          py::tuple kv = py::reinterpret_borrow<py::tuple>(item);
          const std::string kind = column_kind(dtypes, kv[0]);
          if (kind.empty() || kind.rfind("numbers:", 0) == 0 || kind.rfind("truths:", 0) == 0) continue;
          for (py::handle fn : kv[1])
            asked +=
                (asked.empty() ? "" : ", ") + mvl::str(fn) + " of " + mvl::repr(kv[0]) + " (" + kind + ")";
        }
        if (asked.empty()) return "";
        return "GROUP_BY_AGG_DICT asks for " + asked +
               "; mean, median, std, var, sem, skew, kurt and prod take numbers, and count, nunique, size, "
               "first, last, min and max cells of any kind; or change the column's type first (a "
               "CHANGE_COLUMN_TYPE step)";
      },
      false);
}

py::object group_by(py::handle df, py::handle step) {
  py::object keys = listed_names(df, param(step, "COLUMN_LIST"));
  py::object agg = agg_lists(step);
  check_agg_names(agg);
  py::list flat;
  for (py::handle item : agg.attr("items")()) {
    py::tuple kv = py::reinterpret_borrow<py::tuple>(item);
    std::string col = mvl::str(kv[0]);
    for (py::handle fn : kv[1]) flat.append(py::str(col + "_" + mvl::str(fn)));
  }
  // Without an aggregation pandas gives an empty frame and Dask a frame of
  // its row labels: every row would be lost without a word.
  if (py::len(flat) == 0)
    mvl::value_error("GROUP_BY step parameter GROUP_BY_AGG_DICT names no aggregation; give a mapping from a "
                     "column name to a list of aggregation names, such as {'spend': ['sum', 'mean']}; got " +
                     mvl::repr(param(step, "GROUP_BY_AGG_DICT")));
  try {
    return frame_engine(df).group_by(df, keys, agg, flat);
  } catch (py::error_already_set& e) {
    explain_missing_column(e, df, keys);
    explain_missing_column(e, df, agg);
    explain_agg_kinds(e, df, agg);
    throw;
  }
}

}  // namespace

void add_sort_group_steps(mvl::ClassBuilder& cb) {
  cb.static_method("_step_sort", {"df", "step"}, impl<&sort>);
  cb.static_method("_step_group_by", {"df", "step"}, impl<&group_by>);
  add_dask_classes(cb);
}

}  // namespace mvl::wrangle
