// Formulas and filters on pandas-on-Spark as Spark's own column expressions
// where those give pandas' values on every row, and the Python passes of the
// others narrowed to the columns they read.
#pragma once

#include <mvl/mvl.hpp>
#include <vector>

namespace mvl::wrangle {

// The columns `keys` of a pandas-on-Spark frame (in the order first read,
// without repeats) as a selection over the same Spark frame, for a pass over
// batches that reads only them: Spark then scans no other column for it.
// The whole frame where a selection would not present the same columns (a
// missing, repeated or non-text label).
py::object spark_read_columns(py::handle df, const std::vector<py::object>& keys);

// The frame with its pending column expressions projected: a filter on it
// reads its columns, not their expressions again.
py::object spark_resolved(py::handle df);

// Makes the column `key` of `df`, which a Python pass computes, one Spark
// computes once however many later steps read it: the column is projected
// in the frame itself (an attribute to what reads it, an aggregate too),
// behind an expression Spark does not repeat, so no later filter or
// expression is moved through the projection and the pass run again.
void spark_compute_once(py::handle df, py::handle key);

// The values of a column-wise formula statement (as translated for the
// frame, reading `df[<name>]`) as a Spark column expression of `df`, or null
// where some part of it has no Spark form that gives pandas' values.
py::object spark_formula_column(py::handle df, py::handle statement);

// The values of a row-by-row formula statement (reading `_mvl_row[<name>]`)
// as a Spark column expression of `df`, where it is one of the few whose
// Spark form gives the rows' values and errors exactly; null otherwise.
py::object spark_row_formula_column(py::handle df, py::handle statement);

// The rows a filter keeps as a Spark truth column of `df`, from the query's
// parsed form (`tree`, its names ours, `refs` pairing each with its column),
// or null where some comparison has no Spark form that gives pandas' answer.
py::object spark_filter_column(py::handle df, py::handle tree, py::handle refs);

// True when the query reads no name but ours (a bare name is one of the
// frame's columns or index levels, which a selection of columns would lose).
bool query_reads_refs_only(py::handle tree, py::handle refs);

}  // namespace mvl::wrangle
