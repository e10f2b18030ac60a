// Nested calls over whole columns: a row-by-row formula that is a tree of
// formula-function calls on text columns and constants, each call one the
// package computes over a column with the row form's values, runs as one
// column loop per call, the inner calls first, each giving the column the
// next call reads.
#pragma once

#include <functional>
#include <memory>
#include <mvl/arrow_text.hpp>
#include <mvl/mvl.hpp>
#include <string>
#include <vector>

#include "formula_row_operators.hpp"

namespace mvl::wrangle {

// A formula that is nothing but calls of formula functions on constants and
// row values, called without a host frame per row: the functions are looked
// up once per step, and each row makes the same calls, in the same order
// (arguments left to right, inner calls first), with the same values as the
// expression would.
// An operator between two of them (+, -, a comparison) is a call of the
// host's operator function on its two sides.
struct CallPlan {
  enum class Kind { Constant, Value, Call, Operator } kind = Kind::Constant;
  py::object object;  // the constant, or the function called
  size_t value = 0;   // index into the row's values
  RowOperator op = RowOperator::Add;
  std::vector<CallPlan> args;
};

namespace row_nested {
// A column of pandas' own text types (StringDtype, whatever its storage).
bool string_dtype(py::handle column);
// A column of exact texts alone, without a missing value.
bool texts_alone(py::handle column);
// Exact texts in every row outside `blanks` (a numpy bool array).
bool texts_outside(py::handle column, py::handle blanks);
// The Arrow texts of a column of pandas' Arrow-backed text types, read in
// place; null for any other column.
std::shared_ptr<ArrowText> arrow_texts(py::handle column);
// The row loop's text type: the declared one (`texts`), or what pandas
// makes of a list of texts.
py::object row_text_type(py::handle texts);
// The values the plan reads (their indexes), each once, in order.
void columns_read(const CallPlan& p, std::vector<size_t>& out);
// The name of one of the package's own functions; empty for any other.
std::string function_name(py::handle fn);
// CONCAT and its kin, by their methods' names.
bool joins_texts(const std::string& name);
// What the node gives every row where no cell it reads is blank, known
// from the columns' types alone, without a failure: 1 numbers or truths
// (a column of them, LEN of texts), 2 texts (a column of pandas' text
// types, RIGHT or LEFT of texts by a whole number), 0 not known so.
int plain_kind(const CallPlan& p, const std::vector<py::object>& keys, py::handle df);
// A number against texts under == or != where plain_kind tells both sides:
// the truth of every row where no cell read is blank (1 true, 0 false), as
// the host never finds them equal; -1 otherwise.
int plain_truth(const CallPlan& p, const std::vector<py::object>& keys, py::handle df);
}  // namespace row_nested

// A call or operator with a call or operator among its arguments, or a cut
// (RIGHT, LEFT, MID) whose count or start is a column.
bool nested_call(const CallPlan& plan);

// The rows of `df` where a column the plan reads (keys[i] for a value i) is
// blank, as a numpy bool array (none where no row is); false when such a
// column is not one of texts and missing values only, where the row loop
// decides. With `masks` (one slot a key), each column's own blank rows
// where it has any, as contiguous bool arrays.
bool blank_text_rows(const CallPlan& plan, const std::vector<py::object>& keys, py::handle df,
                     py::object& blanks, std::vector<py::object>* masks = nullptr);

// The plan computed call by call over the columns of `df` (keys[i] naming
// the column of value i): the column the row loop would build, with df's
// index; an empty handle where a call cannot be computed so, or an inner
// call's column is not texts alone (a missing value among them reaches the
// next call as the row form would not see it). Without `blanks` df holds no
// blank cell the plan reads; with them (a numpy bool array), the rows the
// row loop gives None, whatever the columns hold there. `texts`: the
// declared Arrow-backed text type of the results, if any.
// A column the whole plan reads as an argument of an operator (`call`),
// computed before over the same rows.
struct KnownColumn {
  const CallPlan* call = nullptr;
  py::object column;
};

py::object nested_over_columns(const CallPlan& plan, const std::vector<py::object>& keys, py::handle df,
                               py::handle texts, py::handle blanks = {}, const KnownColumn& known = {});

// The column of `arg`, an argument of the root operator `plan` or of an
// operator below it through operators alone, over every
// row of `df`, as the whole plan computes it there, its own blank rows
// (`own`, a numpy bool array, or none) left to the row loop: every other
// row holds the row form's value. Empty where it cannot be computed so.
KnownColumn argument_over_rows(const CallPlan& plan, const CallPlan& arg, const std::vector<py::object>& keys,
                               py::handle df, py::handle texts, py::handle own);

// The kind of values such a column holds in every row outside `others` (a
// numpy bool array, made only where the column's type does not tell), as
// call_over_columns tells them over those rows alone: 1 numbers or truths,
// 2 texts, 0 another kind or a missing value.
int kind_outside(py::handle column, const std::function<py::object()>& others);

// A call's column over `df` as the calls give it, where no cell it reads is
// blank: each row's value the row form's, of the row form's kind (texts,
// whole numbers, floats or truths); an empty handle where a call cannot be
// computed so or a row's value is of another kind.
py::object call_over_columns(const CallPlan& plan, const std::vector<py::object>& keys, py::handle df);

// The plan's truths over the whole columns of `df` as the calls give them,
// a bool Series whose rows in `blanks` hold anything (the row loop decides
// those); empty where the root's column is not truths alone.
py::object truths_over_columns(const CallPlan& plan, const std::vector<py::object>& keys, py::handle df,
                               py::handle texts, py::handle blanks, const KnownColumn& known = {});

// The values of such a result column as the row form's objects, into
// `out` (new references, none where false): texts, ints or truths,
// without a missing value; false for any other column.
bool row_objects(py::handle column, PyObject** out);

// The column the row loop makes of the results `column` gives at the
// positions `keep` and None at every other of n rows, without a host object
// per row: texts of the row's text type (`texts`, or pandas' own for texts)
// with its missing value, whole numbers as floats with NaN, truths as
// objects with None; empty for any other column.
py::object with_missing_rows(py::handle column, py::handle keep, Py_ssize_t n, py::handle index,
                             py::handle texts);

}  // namespace mvl::wrangle
