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

// A column-wise formula's column on a Dask (the frame with it comes back),
// Spark (likewise) or Dask-on-RAPIDS frame (the column).
py::object eval_partitioned(py::handle whole, py::handle engine, py::handle formula, py::handle new_column,
                            py::handle dtype, bool typed, const std::vector<py::object>& keys);

// Dask frames row by row: each pandas partition goes through the native row
// loop (the frame's own apply where that loop declines), so no row becomes
// a Series. The declared column and type are those of apply with meta.
inline constexpr const char* kRowBatch = "_FormulaRowBatchEvaluator";
py::object build_row_batch_class();
// The step's checked and compiled formula, with its UDF table; `spark`:
// the batches are Spark's, whose missing texts are None.
py::object make_row_batch_evaluator(py::handle statement, py::handle code, py::handle globals,
                                    py::handle registration, py::handle name, py::handle dtype,
                                    bool spark = false);

}  // namespace mvl::wrangle
