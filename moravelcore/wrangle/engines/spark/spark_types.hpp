// Spark's typing rules, in one place: the types pandas-on-Spark declares for
// a column, which must be the ones its batches compute, and how the steps
// make Spark give pandas' values where Spark's own types differ from pandas'.
#pragma once

#include <functional>
#include <mvl/mvl.hpp>
#include <string>

namespace mvl::wrangle {

// A pandas-on-Spark frame's columns and declared types, as a pandas frame
// with no rows (no Spark job).
py::object spark_empty(py::handle df);
// df.pandas_on_spark.transform_batch(ev), with the type of ev's values
// (`dtype`) given as ev's return annotation, so Spark learns it without a job.
py::object transform_batch_as(py::handle df, py::handle ev, py::handle dtype);

// The type of a row formula's values where neither the formula nor made-up
// rows tell it: `annotation` in the form transform_batch_as takes (empty
// where no annotation names it), and the type the evaluator declares
// (`dtype`, None for the values as they come). Decided from every row.
struct SparkRowsType {
  py::object annotation;
  py::object dtype;
};
// `evaluator(dtype)` makes the formula's batch evaluator of that type;
// `numbers`: the formula gives numbers or nothing in every row.
SparkRowsType spark_rows_type(py::handle df, const std::function<py::object(py::handle)>& evaluator,
                              bool numbers);

// The evaluator's type that makes each batch give the kind of its values
// (spark_values_kind) in every row, in place of the values.
inline constexpr const char* kValuesKind = "kind of the values";
// The kind of one batch's values: "i" whole numbers, "f" other numbers (or
// whole ones beside a missing one), "b" truths, "B" truths beside a missing
// one, "T" texts, "M" dates, "m" durations, "X" texts beside other kinds,
// "" none present, "O:<what pandas infers>" other objects.
std::string spark_values_kind(py::handle values);

// The rows of a small Spark result (a frame's aggregates, a column's
// distinct values), collected as rows in one job: a failing batch's Python
// error (an earlier step's values) is raised as the worker raised it, alone
// (pyspark's Arrow conversion to pandas warns before such an error).
py::list spark_collect(py::handle sdf);
// The one row of the aggregates `exprs` (Spark columns of the frame's own)
// of a pandas-on-Spark frame, collected so.
py::tuple spark_aggregates(py::handle df, const py::list& exprs);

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

// The frame's Spark frame of its data columns, each categorical as its
// values (pandas-on-Spark holds its codes, and -1 for a missing cell), as a
// writer of its rows must see them.
py::object spark_frame_of_values(py::handle df);

// A pandas-on-Spark categorical column as a column of its values, a
// missing cell missing (the column holds the codes).
py::object decoded_categories(py::handle column);

// The functions Spark's workers run for these rules.
void add_spark_types(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
