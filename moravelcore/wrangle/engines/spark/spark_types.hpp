// Spark's typing rules, in one place: the types pandas-on-Spark declares for
// a column, which must be the ones its batches compute, and how the steps
// make Spark give pandas' values where Spark's own types differ from pandas'.
#pragma once

#include <mvl/mvl.hpp>
#include <string>

namespace mvl::wrangle {

// A pandas-on-Spark frame's columns and declared types, as a pandas frame
// with no rows (no Spark job).
py::object spark_empty(py::handle df);
// df.pandas_on_spark.transform_batch(ev), with the type of ev's values
// (`dtype`) given as ev's return annotation, so Spark learns it without a job.
py::object transform_batch_as(py::handle df, py::handle ev, py::handle dtype);

// The type of ev's values on the frame's first rows, as pandas-on-Spark
// would infer it for an unannotated transform_batch (without its advice),
// in the form transform_batch_as takes; empty where no annotation names it.
py::object spark_head_type(py::handle df, py::handle ev);

// A change of type of one pandas-on-Spark column; `kind` is "text",
// "integer", "number", "date-time" or "boolean". `type_text` is the step's
// type text, for the errors.
py::object spark_change_type(py::handle column, py::handle name, const std::string& kind,
                             py::handle type_text);

// df.groupby(keys).agg(agg) on pandas-on-Spark, under the flattened names,
// with pandas' results for truths and Spark's names for pandas' ones.
py::object spark_group_agg(py::handle df, py::handle keys, py::handle agg, py::handle flat);

// A filter's mask on one pandas batch as Spark takes it: numpy truths.
py::object spark_mask(py::object mask);

// The functions Spark's workers run for these rules.
void add_spark_types(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
