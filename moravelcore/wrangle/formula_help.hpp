// Help in the user's own terms for the mistakes a formula can hold.
//
// Before a formula is evaluated, each call of a formula function is checked
// against the catalogue's parameters: how many arguments it takes, and, on
// the column-wise path, the parameters that take a text and never a column.
// The check reads only the translated text, so it is done once per formula
// (its caller keeps the outcome with the translation).
//
// When an evaluation fails anyway, the failure is explained: the argument
// whose kind the function does not take, a column the frame lacks (with the
// near name and the columns there are), an operator of another language; the
// error keeps its type and its message, and the help follows the message.
#pragma once

#include <functional>
#include <mvl/mvl.hpp>
#include <vector>

#include "written_places.hpp"

namespace mvl::wrangle {

// Raises TypeError for a call the catalogue does not allow ("ROUND takes 2
// arguments (Number, Digits), the formula gives 1"). `statement` is the
// translated text, `use_fast` its form; a text that does not parse is left to
// the compiler.
void check_calls(const py::str& statement, bool use_fast);

// The help for a name refused in a formula: a function written in lower or
// mixed case, a misspelt function, a bare column name.
std::string name_help(const std::string& name, bool called);

// The help for an unknown catalogue function: " Did you mean LEFT?" (led by a
// line feed), or empty.
std::string unknown_function_help(const std::string& name);

// Adds help to the error in hand `e` that evaluating (or compiling)
// `statement`, the translation of the user's `formula`, raised over `df`
// (any engine; only an in-memory frame's values are looked at). `keys` are
// the columns the formula reads. The error's type and message stay, or, for
// another library's class that cannot take the help, it is raised again as
// the host's kind it derives from (from the original); KeyboardInterrupt and
// the like are left as they are.
// `show_values`: the frame is the user's own (not a partition, whose values
// may be the made-up rows a lazy engine reads types from), so the help may
// quote a value, and remind what the formula's functions take.
// `map` traces `statement` to `formula`: a syntax error then points into the
// formula as written (its text, line and offset), and says where.
void explain_failure(py::error_already_set& e, py::handle formula, py::handle df, const py::str& statement,
                     const std::vector<py::object>& keys, bool show_values = true,
                     const WrittenMap* map = nullptr);

// Adds the place to the AttributeError in hand of a formula whose reference
// col[ has no "]": "at character 19, near '...'".
void explain_unclosed_reference(py::error_already_set& e, py::handle formula);

// The KeyError text for a column the frame lacks: "no column 'spnd'; did you
// mean 'spend'? the columns are ...".
std::string missing_column_text(py::handle key, py::handle columns);

// A KeyError in hand `e` of a step that names the columns `names` (any
// iterable of them, or of lists of them): when one of them is not a column
// of `df`, its text becomes missing_column_text of the first such one.
void explain_missing_column(py::error_already_set& e, py::handle df, py::handle names);

// Appends `help` to the message of exception `exc` in place (a line feed
// between), so its type, traceback and cause stay. For a class whose text is
// not its one argument, returns (with `may_replace`) a new error of the
// host's kind it derives from with the text and help, for the caller to
// raise from it; else the help is added as a note and null returned.
py::object add_help(py::handle exc, const std::string& help, bool may_replace);

// Adds the text `help` makes to the TypeError or ValueError (and, with
// `attribute_errors`, AttributeError) in hand `e`, as add_help does; another
// library's class is raised again as the host's kind, from it. Making the
// help never hides the error: a failure there leaves `e` as it was.
void explain_step_error(py::error_already_set& e, const std::function<std::string()>& help,
                        bool attribute_errors);

// What a column of `dtype` holds, in a step's words: "texts", "numbers",
// "truths", "dates", "durations" or "categories".
std::string cells_kind(py::handle dtype);

// The column `label` of a frame whose `dtypes` are given, as "texts: object",
// or "" where the frame has no such single column.
std::string column_kind(py::handle dtypes, py::handle label);

}  // namespace mvl::wrangle
