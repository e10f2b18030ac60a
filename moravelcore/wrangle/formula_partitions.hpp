// Formulas on partitioned frames: Dask's partitions and Spark's batches.
#pragma once

#include <mvl/mvl.hpp>
#include <vector>

namespace mvl::wrangle {

// Dask and Spark frames are evaluated column-wise one pandas partition at a
// time: the formula functions work on pandas columns, and each partition is
// translated with its own row count so constant columns match its rows.
inline constexpr const char* kBatch = "_FormulaBatchEvaluator";
py::object build_batch_class();
py::object make_batch_evaluator(py::handle formula, const char* engine, py::handle name,
                                py::handle dtype = py::none(), bool spark = false,
                                py::handle types = py::none(), py::handle positions = py::none());

// The columns the formula reads, as a selection of `df`: the whole frame when
// it reads none, or when a selection would not present the same columns.
py::object read_columns(py::handle df, const std::vector<py::object>& keys);
// The column that carries each row's position in the whole frame, for
// CREATE_INDICES (the row numbers across the frame, in its order).
inline constexpr const char* kPositions = "__mvl_row_position__";
bool calls_create_indices(py::handle formula);

// Dask frames row by row: each pandas partition goes through the native row
// loop (the frame's own apply where that loop declines), so no row becomes
// a Series. The declared column and type are those of apply with meta.
inline constexpr const char* kRowBatch = "_FormulaRowBatchEvaluator";
py::object build_row_batch_class();
// The step's checked and compiled formula, with its UDF table; `spark`:
// the batches are Spark's, whose missing texts are None. `frame_types`:
// the partitions are a selection of a frame's columns, which had columns
// of these types as well (a row's values show in the type common to all).
py::object make_row_batch_evaluator(py::handle statement, py::handle code, py::handle globals,
                                    py::handle registration, py::handle name, py::handle dtype,
                                    bool spark = false, py::handle frame_types = py::none());
// The types of df's columns that its selection `read` lacks, once each.
py::list types_left_out(py::handle df, py::handle read);

}  // namespace mvl::wrangle
