#include "encoding_steps.hpp"

#include "engines/engine.hpp"
#include "partition_columns.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

// Without a prefix get_dummies' columns of a categorical are its categories
// themselves, a CategoricalIndex, which the joins of pandas 2.3 and 3 cannot
// take ("InvalidIndexError: slice(None, None, None)"): the plain labels.
py::object plain_labels(py::object dummies) {
  py::object columns = dummies.attr("columns");
  if (mvl::is_instance(columns, mvl::attr("pandas", "CategoricalIndex")))
    dummies.attr("columns") = columns.attr("tolist")();
  return dummies;
}

// The indicator columns of one partition, over the categories of the whole
// column (args: column, prefix, categories); the column itself keeps its type.
py::object one_hot_part(py::handle part, py::handle args) {
  py::object known = mvl::attr("pandas", "CategoricalDtype")(args[py::int_(2)]);
  py::object coded = part[args[py::int_(0)]].attr("astype")(known);
  return plain_labels(mvl::attr("pandas", "get_dummies")(coded, py::arg("prefix") = args[py::int_(1)]));
}

}  // namespace

// The engine's get_dummies joined on the index, for frames that have no
// one_hot_encoding of their own (pandas-on-Spark, recent cuDF).
py::object dummies_join(py::handle df, py::handle col, py::handle prefix, const char* module,
                        const FrameEngine& eng, const char* sep) {
  py::object get_dummies = mvl::attr(module, "get_dummies");
  py::object dummies = sep ? get_dummies(same_zeros(df[col]), py::arg("prefix") = prefix,
                                         py::arg("prefix_sep") = py::str(sep))
                           : get_dummies(same_zeros(df[col]), py::arg("prefix") = prefix);
  return eng.join_left(df, plain_labels(dummies));
}

namespace {

py::object one_hot(py::object df, py::handle step) {
  py::object col = param(step, "COLUMN_NAME");
  py::object prefix = param(step, "COLUMN_PREFIX");
  return frame_engine(df).one_hot(df, col, prefix);
}

py::object categorical_map(py::object df, py::handle step) {
  py::object col = param(step, "COLUMN_NAME");
  py::object suffix = param(step, "COLUMN_SUFFIX");
  const FrameEngine& eng = frame_engine(df);
  py::list values = eng.distinct_values(df[col]);
  py::dict keys;
  long code = 1;
  py::object missing_code;  // the first missing value's code
  py::object isna = mvl::attr("pandas", "isna");
  for (py::handle v : values) {
    if (!missing_code && truthy(isna(v))) missing_code = py::int_(code);
    // Arrow floats hold -0.0 apart from 0.0; the value met first keeps the
    // code, as on float64, instead of the later one taking the next code.
    if (keys.contains(v)) continue;
    keys[v] = py::int_(code++);
  }
  mvl::write_stdout("Categorical mapping used: \n" + mvl::str(keys) + "\n");
  py::object codes = eng.map_codes(df[col], keys, missing_code);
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
