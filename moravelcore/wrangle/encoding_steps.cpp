#include "encoding_steps.hpp"

#include "partition_columns.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

// The indicator columns of one partition, over the categories of the whole
// column (args: column, prefix, categories); the column itself keeps its type.
py::object one_hot_part(py::handle part, py::handle args) {
  py::object known = mvl::attr("pandas", "CategoricalDtype")(args[py::int_(2)]);
  py::object coded = part[args[py::int_(0)]].attr("astype")(known);
  return mvl::attr("pandas", "get_dummies")(coded, py::arg("prefix") = args[py::int_(1)]);
}

// The engine's get_dummies joined on the index, for frames that have no
// one_hot_encoding of their own (pandas-on-Spark, recent cuDF).
py::object dummies_join(py::handle df, py::handle col, py::handle prefix, const char* module,
                        py::handle eng) {
  py::object dummies = mvl::attr(module, "get_dummies")(df[col], py::arg("prefix") = prefix);
  return join_left(df, dummies, eng);
}

py::object one_hot(py::object df, py::handle step) {
  py::object col = param(step, "COLUMN_NAME");
  py::object prefix = param(step, "COLUMN_PREFIX");
  py::object eng = engine_of(df);
  if (eng_is(eng, {"PANDAS"})) return dummies_join(df, col, prefix, "pandas", eng);
  if (eng_is(eng, {"RAPIDS", "RAPIDS_DASK", "SPARK"})) {
    if (mvl::has_attr(df, "one_hot_encoding")) {
      py::object uniq = df[col].attr("unique")();
      return df.attr("one_hot_encoding")(col, prefix, uniq);
    }
    if (eng_is(eng, {"SPARK"})) return dummies_join(df, col, prefix, "pyspark.pandas", eng);
    if (eng_is(eng, {"RAPIDS"})) return dummies_join(df, col, prefix, "cudf", eng);
  }
  if (eng_is(eng, {"DASK", "RAPIDS_DASK"})) {
    // Every partition needs the categories of the whole column. Dask's own
    // as_known goes through the distributed shuffle and comes back with its
    // unknown-categories placeholder on a cluster, so the distinct values
    // are reduced here (one output partition) and ordered as pandas orders
    // a column's categories, which also orders the indicator columns as
    // pandas' get_dummies does. The given frame's column turns categorical;
    // the result's stays as it was, as pandas' does (categories on it broke
    // a later sort's concat on a cluster).
    py::object present = df[col].attr("dropna")();
    py::object distinct = present.attr("unique")(py::arg("split_out") = 1).attr("compute")();
    py::object categories = mvl::attr("pandas", "Categorical")(distinct).attr("categories");
    py::object known = mvl::attr("pandas", "CategoricalDtype")(categories);
    if (eng_is(eng, {"DASK"})) {
      py::object out = add_partition_columns(df, "one_hot", py::make_tuple(col, prefix, categories));
      set_column(df, col, df[col].attr("astype")(known));  // the given frame's column only
      return out;
    }
    // Dask on RAPIDS: cuDF partitions, encoded by the engine's own get_dummies.
    set_column(df, col, df[col].attr("astype")(known));
    py::object dummies = mvl::attr("dask.dataframe", "get_dummies")(df[col], py::arg("prefix") = prefix);
    return df.attr("join")(dummies, py::arg("how") = "left");
  }
  mvl::attribute_error("Unknown engine " + mvl::str(eng));
}

py::object categorical_map(py::object df, py::handle step) {
  py::object col = param(step, "COLUMN_NAME");
  py::object suffix = param(step, "COLUMN_SUFFIX");
  py::object eng = engine_of(df);
  py::object uniq = df[col].attr("unique")();
  py::list values;
  // A Dask column is iterated partition by partition of the frame it was
  // declared with: after a sort's concat those partitions are not the
  // unique values' own (values left out, or a partition number out of
  // range). The distinct values are computed once, as one pandas column.
  if (eng_is(eng, {"DASK"})) uniq = uniq.attr("compute")();
  if (eng_is(eng, {"RAPIDS", "RAPIDS_DASK"}))
    values = uniq.attr("to_pandas")().attr("to_list")();
  else if (eng_is(eng, {"SPARK"}))
    values = uniq.attr("to_list")();  // a pandas-on-Spark column cannot be iterated
  else
    for (py::handle v : uniq) values.append(v);
  py::dict keys;
  long code = 1;
  py::object missing_code;  // the first missing value's code
  py::object isna = mvl::attr("pandas", "isna");
  for (py::handle v : values) {
    if (!missing_code && truthy(isna(v))) missing_code = py::int_(code);
    keys[v] = py::int_(code++);
  }
  mvl::write_stdout("Categorical mapping used: \n" + mvl::str(keys) + "\n");
  py::object codes;
  if (eng_is(eng, {"DASK"})) {
    // Every value the column holds has a code, so each partition maps to
    // whole numbers once its missing cells have theirs. A missing cell
    // matches no key of another kind of missing: Dask's distinct values
    // hold Arrow's, while a cluster's workers may read the column as objects
    // with NaN. The declaration is the floats of the map before the fill,
    // so the cast below runs in every partition.
    py::tuple meta = py::make_tuple(df[col].attr("name"), "float64");
    codes = df[col].attr("map")(keys, py::arg("meta") = meta);
    if (missing_code) codes = codes.attr("fillna")(missing_code);
    codes = codes.attr("astype")(py::str("int64"));
  } else {
    codes = df[col].attr("map")(keys);
  }
  if (eng_is(eng, {"SPARK"})) {
    // pandas-on-Spark's map matches no missing key, and keeps the column's
    // own type (codes would come back as texts on a text column).
    if (missing_code) codes = codes.attr("fillna")(missing_code);
    codes = codes.attr("astype")("int64");
  }
  set_column(df, py::str(mvl::str(col) + "_" + mvl::str(suffix)), codes);
  return df;
}

}  // namespace

void add_encoding_steps(mvl::ClassBuilder& cb) {
  register_partition_maker("one_hot", &one_hot_part);
  cb.static_method("_step_one_hot", {"df", "step"}, impl<&one_hot>);
  cb.static_method("_step_categorical_map", {"df", "step"}, impl<&categorical_map>);
}

}  // namespace mvl::wrangle
