// The host's operators between the columns of nested calls: a row-by-row
// formula such as LEN(RIGHT(s, 1)) + 1 or RIGHT(s, 2) == "ab" keeps each
// row's value, computed over whole columns once its calls are.
#pragma once

#include <cstdint>
#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// The operators a call plan holds: + and - and the six comparisons, and
// the unary - and +, each the host's own (the operator module's function of
// the same name is what a row runs).
enum class RowOperator { Add, Sub, Eq, NotEq, Lt, LtE, Gt, GtE, Neg, Pos };

// The operator of a parsed node's operator name (ast's "Add", "Lt",
// "USub", ...); false for any other.
bool row_operator(const std::string& ast_name, RowOperator& out);

// The operator module's function for op: op(a, b) is a op b.
py::object row_operator_function(RowOperator op);

// What a side of an operator is: a constant, a column of calls' results
// (whose whole numbers come as floats beside their missing ones), or a
// column of values as the rows hold them (a frame's own, whose floats are
// the host's floats).
enum class OperandSide { Constant, Results, Values };

// `a op b` for every row, where a and b are columns (a pandas Series with
// `index`) or constants: whole numbers (int64 columns, truths as 0 and 1,
// exact ints) give int64 for + and -, floats (float columns of values,
// exact floats) float64, texts (object columns of exact texts, pandas'
// text types without a missing value, exact texts) give texts for + and
// truths for the comparisons, as the host's operators do row by row.
// Empty where a row could differ (other kinds, a number and a text, a sum
// past 64 bits, an int past 2^53 beside a float), where the row loop
// decides. With `blanks` (a numpy bool array) only the other rows are
// asked for: a blank row's value is anything, and its sides may hold
// anything.
py::object operator_over_columns(RowOperator op, py::handle a, OperandSide a_side, py::handle b,
                                 OperandSide b_side, py::handle index, py::handle blanks = {});

// The whole numbers of a column as int64 (an int64 column, Int64 without a
// missing value, or with `blanks` any number column whose rows outside them
// are whole numbers a float holds exactly, the blank rows 0); empty for any
// other column.
py::object whole_number_column(py::handle v, py::handle blanks = {});

// An exact int (not a bool) that fits in 64 bits, into out; false for any
// other value, the host's error cleared.
bool exact_int64(py::handle v, int64_t& out);

// `op a` (Neg or Pos) for every row of a column of numbers: int64 of whole
// numbers, float64 of floats, as the host's numbers give; empty for any
// other column, or where a row's value passes 64 bits (the row loop's ints
// grow). With `blanks`, as above.
py::object unary_over_columns(RowOperator op, py::handle a, OperandSide side, py::handle index,
                              py::handle blanks = {});

}  // namespace mvl::wrangle
