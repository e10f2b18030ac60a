// The shapes of step parameters the step executor reads itself (a list of
// flags, a mapping of aggregation lists): a value of another shape is read
// as pandas reads it where pandas users write it so, and refused otherwise
// with an error naming the step kind, the key and the shape expected, never
// taken for an empty list.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// A host float (numpy's float64 too) of whole, finite value: 2.0, -1.0.
bool whole_float(py::handle v);

// A value pandas' isna takes for missing (None, NaN, pandas' NA, NaT); a
// list, tuple, set or mapping never is.
bool missing_scalar(py::handle v);

// One label where a list of names is meant: a scalar other than a text and
// None (a number, numpy's, a byte text, a date, a truth, a missing value),
// which pandas would iterate or read as a mask, never as the one column.
bool single_label(py::handle v);

// A flag as pandas' sort takes one: a bool (numpy's too) or the integers 0
// and 1.
bool is_flag(py::handle v);

// ASCENDING_LIST of a SORT step over the columns `by`: the flag list to
// hand to the sort (empty: all ascending). A single flag (True, False, 0,
// 1), as pandas' `ascending=False`, stands for every column.
py::object sort_flags(py::handle step, py::handle by);

// GROUP_BY_AGG_DICT of a GROUP_BY step with each single aggregation name
// (pandas' `{"spend": "sum"}`) read as a list of that one name; the mapping
// itself when every value is a list already.
py::object agg_lists(py::handle step);

// The step's own names and values that can mean nothing to the engines, as
// every engine would meet them: refused in the step's words (the kind, the
// key, the value given and what the key takes) before any frame is read.
// RENAME_COLUMN's names and RUN_FORMULA's new name given None, a list, a
// mapping or a set (unhashable, or a column labelled by that object, which
// no later step can name), and a new name that is a missing value (NaN,
// pandas' NA); DELETE_COLUMNS' None and the mappings of columns of
// DELETE_COLUMNS and HANDLE_MISSING; SPLIT_COLUMN's separator
// other than a text, a compiled pattern or None (blanks), and a count of
// splits other than a whole number or None; ONE_HOT's prefix and
// CATEGORICAL_MAP's suffix that are a list, tuple, mapping, set, byte text or
// missing value (and a suffix None), which every engine wrote into the new
// labels as its text; UPDATE_VALUES' mappings and a list of new values
// without as many old ones. What pandas reads with a
// meaning (a number as a label, a list of old values, None as the old value)
// passes.
void check_param_kinds(py::handle step);

// The step's names and values on an engine that names its tasks by their
// hashes (Dask), or holds plain values only (Spark): one without a stable
// hash, or of no kind a Spark column holds (an object()), is refused in the
// step's words, where Dask failed in its own ("object() cannot be
// deterministically hashed"), and Spark in its own or an assertion.
void check_hashed_params(py::handle df, py::handle step, const char* kind);

}  // namespace mvl::wrangle
