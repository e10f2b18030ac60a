#include "split_step.hpp"

#include "partition_columns.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

// The segments of one partition's cells (args: column, pattern, limit,
// names, type). A partition's own split makes only the segments its cells
// have: every partition gets all the limit allows, missing where a cell has
// fewer, in the one type pandas' split gives texts of the column's type.
py::object split_part(py::handle part, py::handle args) {
  py::object names = args[py::int_(3)];
  py::object parts = part[args[py::int_(0)]].attr("str").attr("split")(
      py::arg("pat") = args[py::int_(1)], py::arg("n") = args[py::int_(2)], py::arg("expand") = true);
  py::object frame = mvl::attr("pandas", "DataFrame");
  py::object every = mvl::attr("builtins", "range")(py::len(names));
  parts = frame.attr("reindex")(parts, py::arg("columns") = every, py::arg("fill_value") = py::none());
  parts = parts.attr("astype")(args[py::int_(4)]);
  parts.attr("columns") = names;
  return parts;
}

// The type of pandas' split of texts of the column's type.
py::object segment_type(py::handle column, py::handle pat, py::handle n) {
  py::list one;
  one.append(py::str("x"));
  py::object sample = mvl::attr("pandas", "Series")(one, py::arg("dtype") = column.attr("dtype"));
  return sample.attr("str")
      .attr("split")(py::arg("pat") = pat, py::arg("n") = n, py::arg("expand") = true)
      .attr("dtypes")
      .attr("iloc")[py::int_(0)];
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
  std::string prefix = mvl::str(name) + "_";
  // Dask: the limit's segments, made in each partition (a frame read from
  // files repeats its row labels, which a join by label would multiply).
  if (eng_is(eng, {"DASK"})) {
    py::list names;
    long count = py::cast<long>(mvl::attr("builtins", "int")(n)) + 1;
    for (long i = 1; i <= count; ++i) names.append(py::str(prefix + std::to_string(i)));
    py::object dtype = segment_type(df[name], pat, n);
    return add_partition_columns(df, "split", py::make_tuple(name, pat, n, names, dtype));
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
  py::dict names;
  for (py::handle label : parts.attr("columns"))
    names[label] = py::str(prefix + mvl::str(label.attr("__add__")(1)));
  parts = parts.attr("rename")(py::arg("columns") = names);
  return join_left(df, parts, eng);
}

}  // namespace

void add_split_step(mvl::ClassBuilder& cb) {
  register_partition_maker("split", &split_part);
  cb.static_method("_step_split_column", {"df", "step"}, impl<&split_column>);
}

}  // namespace mvl::wrangle
