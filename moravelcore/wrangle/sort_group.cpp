#include "sort_group.hpp"

#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

py::list as_list(py::handle v) {
  if (py::isinstance<py::str>(v)) {
    py::list one;
    one.append(v);
    return one;
  }
  return py::list(py::reinterpret_borrow<py::object>(v));
}

py::list tail_of(py::list l) {
  py::list rest;
  for (size_t i = 1; i < py::len(l); ++i) rest.append(l[i]);
  return rest;
}

// Dask's division step compares the first key's values and fails on a missing
// text (pd.NA has no truth value), at compute or when a later step lowers the
// graph. Only the rows that have the first key are sorted by Dask; the rows
// missing it follow, in the order of the next keys, as pandas puts missing
// keys last in both directions. Numbers and their NaN sort as they are.
py::object dask_sort(py::handle df, py::list by, py::list asc) {
  py::object key = df[by[0]];
  if (truthy(mvl::attr("pandas.api.types", "is_numeric_dtype")(key.attr("dtype"))))
    return df.attr("sort_values")(py::arg("by") = by, py::arg("ascending") = asc);
  py::object missing = key.attr("isna")();
  py::object present = df[missing.attr("__invert__")()];
  present = present.attr("sort_values")(py::arg("by") = by, py::arg("ascending") = asc);
  py::object rest = df[missing];
  if (py::len(by) > 1) rest = dask_sort(rest, tail_of(by), tail_of(asc));
  py::list both;
  both.append(present);
  both.append(rest);
  return mvl::attr("dask.dataframe", "concat")(both);
}

py::object sort(py::handle df, py::handle step) {
  py::object eng = engine_of(df);  // refuses objects of no known engine before anything is read
  py::object by = param(step, "COLUMN_LIST");
  py::object asc = param_or(step, "ASCENDING_LIST", py::list());
  if (eng_is(eng, {"DASK"})) {
    py::list keys = as_list(by);
    py::list flags;
    if (truthy(asc))
      flags = as_list(asc);
    else
      for (size_t i = 0; i < py::len(keys); ++i) flags.append(py::bool_(true));
    // Dask's own error for flags that do not fit the keys, before any split.
    if (py::len(flags) != py::len(keys) || py::len(keys) == 0)
      return df.attr("sort_values")(py::arg("by") = by, py::arg("ascending") = asc);
    return dask_sort(df, keys, flags);
  }
  // Dask on RAPIDS sorts with a shuffle; its own error (for example on options
  // it cannot honour) reaches the caller instead of an unsorted frame.
  if (truthy(asc)) return df.attr("sort_values")(py::arg("by") = by, py::arg("ascending") = asc);
  return df.attr("sort_values")(py::arg("by") = by);
}

// Aggregation names pandas knows under a name the engine spells otherwise:
// pandas-on-Spark hands them to Spark SQL, which has no `var` (its `variance`
// is the sample variance, as pandas' var).
py::object engine_agg(py::object agg, py::handle df) {
  bool any_var = false;
  for (py::handle fns : agg.attr("values")())
    if (!py::isinstance<py::str>(fns))
      for (py::handle fn : fns) any_var = any_var || mvl::eq(fn, py::str("var"));
  if (!any_var || !eng_is(engine_of(df), {"SPARK"})) return agg;
  py::dict mapped;
  for (py::handle item : agg.attr("items")()) {
    py::tuple kv = py::reinterpret_borrow<py::tuple>(item);
    if (py::isinstance<py::str>(kv[1])) {
      mapped[kv[0]] = kv[1];
      continue;
    }
    py::list fns;
    for (py::handle fn : kv[1]) fns.append(mvl::eq(fn, py::str("var")) ? py::str("variance") : fn);
    mapped[kv[0]] = fns;
  }
  return mapped;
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
  py::object res = df.attr("groupby")(keys).attr("agg")(engine_agg(agg, df));
  res.attr("columns") = flat;
  return res.attr("reset_index")();
}

}  // namespace

void add_sort_group_steps(mvl::ClassBuilder& cb) {
  cb.static_method("_step_sort", {"df", "step"}, impl<&sort>);
  cb.static_method("_step_group_by", {"df", "step"}, impl<&group_by>);
}

}  // namespace mvl::wrangle
