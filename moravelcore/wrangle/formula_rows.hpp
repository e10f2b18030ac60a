// Row-by-row formulas: the row function and its native call plan, the row
// loop over a pandas frame, and the row evaluator class.
#pragma once

#include <functional>
#include <mvl/mvl.hpp>
#include <vector>

namespace mvl::wrangle {

// The checked expression as a function of the row values it reads:
// lambda WrangleC2, .v0, .v1, ...: <expression>, each constant-key reference
// to the row becoming a parameter. A row then costs one call with fast
// locals instead of a fresh evaluation frame and a table lookup for every
// name. The parameter names are no identifiers, so no UDF can be shadowed;
// WrangleC2 stays a local, as in the row-by-row tables.
struct RowFunctionCode {
  py::object code;               // evaluates to the function
  std::vector<py::object> keys;  // distinct keys, in parameter order
  py::object body;               // the function's expression tree (never changed once built)
};
// The row function's code for a checked statement (kept per text).
RowFunctionCode row_function_code(const py::str& statement);

// The row evaluator: one row in, the formula's value out. A small class
// rather than a closure, so engines that ship it to workers can pickle it
// (it travels as its checked expression and UDF code and is rebuilt there)
// and Dask can name it from the same texts.
inline constexpr const char* kEvaluator = "_FormulaRowEvaluator";
py::object build_evaluator_class();
// An evaluator of the step's checked and compiled formula, with its globals.
py::object make_row_evaluator(py::handle statement, py::handle code, py::handle globals,
                              py::handle registration);

// The values of the keys' columns as the row loop reads them: arrays of
// objects (`objects`), or arrays whose items are the numpy scalars a row
// holds. False where the frame's own apply reads them.
bool row_values(py::handle df, const std::vector<py::object>& keys, std::vector<py::object>& columns,
                bool& objects);

// Row by row on a pandas frame without building a Series per row (the row
// loop); an empty handle where the frame's own apply must run. With
// `texts` (an Arrow-backed text type) values that are all texts or missing
// come in that type. With `blanks_missing` (a formula without user-defined
// functions) a row that fails on a blank cell gives a missing result. With
// `spread`, a result the same in every row may come as that one value (and
// *spread set), for the column's setter to spread over the rows.
// `before_calls`, if given, runs before the first call of the formula's
// functions (a spread result known from the column's type makes none).
// A null `globals` is the bare namespace, made only where a row function is.
py::object native_rows(py::handle df, const py::str& statement, py::handle globals, py::handle texts = {},
                       bool blanks_missing = false, bool* spread = nullptr,
                       const std::function<void()>& before_calls = {});

}  // namespace mvl::wrangle
