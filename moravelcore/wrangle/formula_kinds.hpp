// What kind of values a formula gives ("f" numbers, "b" truths, "T" texts,
// "M" dates, "O" a mix), and the types the engines declare for them.
#pragma once

#include <functional>
#include <mvl/mvl.hpp>
#include <string>

namespace mvl::wrangle {

// A column reference of an expression tree (a row value `.vN`, or the frame
// indexed by a constant) to the kind its column gives; empty where not known.
using ColumnKinds = std::function<std::string(py::handle node)>;

// A numpy type of one of the kinds ("iu": integers).
bool is_numpy_kind(py::handle dtype, const char* kinds);
// The kind ('b', 'i', 'u', 'f') of a type of numbers or truths, numpy's,
// pandas' nullable ones or Arrow's (`nullable`: missing cells are pandas'
// NA); 0 for any other.
char number_kind(py::handle dtype, bool& nullable);
// The kind a column of that type gives; empty for objects (texts on Spark,
// `objects_are_texts`).
std::string column_kind(py::handle dtype, bool objects_are_texts);
// The kind an expression's values take read from the formula alone, "O" for
// a mix; empty (and `unknown`) where it does not tell.
std::string written_kind(py::handle node, bool& unknown, const ColumnKinds& columns);
// The one kind the formula as written gives, from the columns of `made_up`
// it reads; empty where not one or not known.
std::string written_formula_kind(py::handle formula, py::handle made_up, bool objects_are_texts);
// written_kind of a node of the column-wise statement, its columns read from
// `made_up`'s types ("O" where it mixes kinds).
std::string written_columnwise_kind(py::handle node, py::handle made_up, bool objects_are_texts,
                                    bool& unknown);
// The type of rows where no rows give objects, when the formula as written
// gives one kind (IF(False, col[b], 0)); else null.
py::object no_rows_objects_type(py::handle formula, py::handle made_up, py::handle values,
                                bool objects_are_texts);
// The formula function a node calls ("if" for WrangleC2.mvl_if(...)).
std::string called_function(py::handle node);
// The catalogue's result type of a function, as a kind.
std::string catalogue_kind(const std::string& function);

// A return type as the engine takes it ("Integer" -> "i8").
py::str meta_type(const std::string& friendly);
// Dask's text type ("string[pyarrow]" or "object").
const char* dask_text_type();
// The type a Dask frame declares for row-by-row values of a kind.
std::string declared_kind_type(const std::string& kind);

// A row formula without a return type: the kind its values take, from the
// formula and made-up rows of the frame's types. `probed_whole`, where given,
// is set when only the made-up rows tell, and they give whole numbers.
std::string untyped_row_kind(py::handle made_up, const py::str& statement, py::handle code,
                             py::handle globals, py::handle registration, py::handle name,
                             bool objects_are_texts, bool* probed_whole = nullptr);
// That kind's type on Dask.
std::string untyped_row_type(py::handle df, const py::str& statement, py::handle code, py::handle globals,
                             py::handle registration, py::handle name);
// That kind's type on Spark; empty where not known.
std::string spark_row_type(const std::string& kind);
// The type Spark is told for those values.
py::object spark_row_annotation(const std::string& dtype);

}  // namespace mvl::wrangle
