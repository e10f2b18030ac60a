#include "split_step.hpp"

#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

// Dask declares one column per segment the limit allows, but each partition's
// split makes only the segments its own cells have, so a later step would
// look for columns that were never computed. Every partition gets all the
// declared columns (missing where a cell has fewer segments), in the type
// pandas' split gives texts of the column's type.
py::object declare_every_segment(py::handle column, py::object parts, py::handle pat, py::handle n) {
  py::module_ pd = mvl::imp("pandas");
  py::list one;
  one.append(py::str("x"));
  py::object sample = pd.attr("Series")(one, py::arg("dtype") = column.attr("dtype"));
  py::object dtype = sample.attr("str")
                         .attr("split")(py::arg("pat") = pat, py::arg("n") = n, py::arg("expand") = true)
                         .attr("dtypes")
                         .attr("iloc")[py::int_(0)];
  py::object labels = parts.attr("columns");
  py::object declared = parts.attr("_meta");
  py::object frame = pd.attr("DataFrame");
  py::object all =
      parts.attr("map_partitions")(frame.attr("reindex"), py::arg("columns") = labels,
                                   py::arg("fill_value") = py::none(), py::arg("meta") = declared);
  return all.attr("map_partitions")(frame.attr("astype"), dtype,
                                    py::arg("meta") = declared.attr("astype")(dtype));
}

py::object split_column(py::handle df, py::handle step) {
  py::object eng = engine_of(df);
  py::object name = param(step, "COLUMN_NAME");
  py::object pat = param(step, "SPLIT_USING");
  py::object n = param_or(step, "NUMBER_OF_SPLITS", py::int_(-1));
  // Dask must know the number of result columns before it computes.
  if (mvl::eq(n, py::int_(-1)) && eng_is(eng, {"DASK", "RAPIDS_DASK"})) n = py::int_(10);
  // pandas-on-Spark expands only with a positive limit: "no limit" becomes
  // the largest number of separators in the column. Spark reads every
  // pattern as a regular expression; pandas reads a one-character separator
  // as itself, so that one is escaped for the count and the split.
  bool spark_one = false;
  if (eng_is(eng, {"SPARK"})) {
    if (py::isinstance<py::str>(pat) && py::len(pat) == 1) pat = mvl::attr("re", "escape")(pat);
    if (mvl::eq(n, py::int_(-1))) {
      py::object most = df[name].attr("str").attr("count")(pat).attr("max")();
      n = py::int_(1);
      if (!truthy(mvl::attr("pandas", "isna")(most))) {
        if (most > py::int_(1)) n = mvl::attr("builtins", "int")(most);
        spark_one = !(most > py::int_(0));
      } else {
        spark_one = true;
      }
    }
  }
  py::object parts =
      df[name].attr("str").attr("split")(py::arg("pat") = pat, py::arg("n") = n, py::arg("expand") = true);
  // No cell holds the separator: pandas gives the one segment, Spark's
  // smallest expansion two.
  if (spark_one) {
    py::list first;
    first.append(parts.attr("columns")[py::int_(0)]);
    parts = parts[first];
  }
  if (eng_is(eng, {"DASK"})) parts = declare_every_segment(df[name], parts, pat, n);
  std::string prefix = mvl::str(name) + "_";
  py::dict names;
  for (py::handle label : parts.attr("columns"))
    names[label] = py::str(prefix + mvl::str(label.attr("__add__")(1)));
  parts = parts.attr("rename")(py::arg("columns") = names);
  return join_left(df, parts, eng);
}

}  // namespace

void add_split_step(mvl::ClassBuilder& cb) {
  cb.static_method("_step_split_column", {"df", "step"}, impl<&split_column>);
}

}  // namespace mvl::wrangle
