// Row-only formula functions over whole columns: a formula that is one call
// of RIGHT, SUBSTITUTE, REPLACE, ISERR or ISERROR on a text column and
// constants (REPLACE's new text may be a text column too) keeps its
// row-by-row values and type, computed by one native loop over the column
// instead of one call per row.
#pragma once

#include <mvl/mvl.hpp>
#include <vector>

namespace mvl::wrangle {

// A missing value as the row forms take it: None, NaN, pandas' NA and NaT
// (by type, without a call into pandas).
bool missing_value(PyObject* v);

// An object column's items in a new array, each missing value (None, NaN,
// pandas' NA, NaT) made None, as to_numpy(dtype=object, na_value=None)
// gives them, without pandas' test of every item; null where an item is
// neither an exact text nor such a value.
py::object texts_with_none(py::handle column);

// The values of the keys' columns as the frame's own row-wise apply shows
// them, on a frame whose columns are all of one extension type (`dtype`):
// each row is an array of that type, whose items are what the column's own
// array gives for the row. Arrays of objects; false where only apply can
// tell (several columns of a type other than a categorical's, which a row
// makes anew from their values).
bool extension_row_values(py::handle df, py::handle dtype, const std::vector<py::object>& keys,
                          std::vector<py::object>& columns);

// The call fn(*args) made for every row, where args[i] is a column of the
// frame (is_column[i]) or a constant: the column of the row results as the
// row loop would build it, with `index`; an empty handle where the loop
// must decide (another function, another kind of column or value, a value
// the row form refuses, no text at all). `texts`: the declared Arrow-backed
// text type of the results, if any.
py::object row_call_over_columns(py::handle fn, const std::vector<py::object>& args,
                                 const std::vector<bool>& is_column, py::handle index, py::handle texts);

}  // namespace mvl::wrangle
