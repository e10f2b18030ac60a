#include "encoding_steps.hpp"

#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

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
    py::module_ dd = mvl::imp("dask.dataframe");
    // Only the encoded column gets its categories: the frame's categorize
    // would turn every text column categorical (a later max of one fails),
    // and the categorize of a column list breaks Dask's later column
    // projections. Dask's own as_known goes through the distributed shuffle
    // and comes back with its unknown-categories placeholder on a cluster,
    // so the distinct values are reduced here (one output partition) and
    // ordered as pandas orders a column's categories, which also orders the
    // indicator columns as pandas' get_dummies does.
    py::object present = df[col].attr("dropna")();
    py::object distinct = present.attr("unique")(py::arg("split_out") = 1).attr("compute")();
    py::object categories = mvl::attr("pandas", "Categorical")(distinct).attr("categories");
    py::object known = mvl::attr("pandas", "CategoricalDtype")(categories);
    set_column(df, col, df[col].attr("astype")(known));
    py::object dummies = dd.attr("get_dummies")(df[col], py::arg("prefix") = prefix);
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
  if (eng_is(eng, {"RAPIDS", "RAPIDS_DASK"}))
    values = uniq.attr("to_pandas")().attr("to_list")();
  else if (eng_is(eng, {"SPARK"}))
    values = uniq.attr("to_list")();  // a pandas-on-Spark column cannot be iterated
  else
    for (py::handle v : uniq) values.append(v);
  py::dict keys;
  long code = 1;
  for (py::handle v : values) keys[v] = py::int_(code++);
  mvl::write_stdout("Categorical mapping used: \n" + mvl::str(keys) + "\n");
  py::object codes;
  if (eng_is(eng, {"DASK"})) {
    // Every value the column holds has a code, so each partition maps to
    // whole numbers; Dask would infer the type from a made-up row no code
    // matches (a float).
    py::tuple meta = py::make_tuple(df[col].attr("name"), "int64");
    codes = df[col].attr("map")(keys, py::arg("meta") = meta);
  } else {
    codes = df[col].attr("map")(keys);
  }
  // pandas-on-Spark's map keeps the column's own type (codes would come back
  // as texts on a text column).
  if (eng_is(eng, {"SPARK"})) codes = codes.attr("astype")("int64");
  set_column(df, py::str(mvl::str(col) + "_" + mvl::str(suffix)), codes);
  return df;
}

}  // namespace

void add_encoding_steps(mvl::ClassBuilder& cb) {
  cb.static_method("_step_one_hot", {"df", "step"}, impl<&one_hot>);
  cb.static_method("_step_categorical_map", {"df", "step"}, impl<&categorical_map>);
}

}  // namespace mvl::wrangle
