// Row-only formula functions that read what a cell holds, over whole
// columns: a formula that is one call of CLEAN, T, CODE, UNICODE, ISTEXT,
// ISNONTEXT or TYPE on one text column, or of TEXTJOIN with a constant
// delimiter and ignore_empty on text columns and texts, keeps its row-by-row
// values and type, computed by one native loop over the columns instead of
// one call per row.
#pragma once

#include <mvl/mvl.hpp>
#include <vector>

namespace mvl::wrangle {

// The call fn(*args) made for every row of `df`, where args[i] is a column of
// the frame (is_column[i]) or a constant: the column of the row results as
// the row loop would build it; an empty handle where the loop must decide
// (another function, another kind of column or cell, a cell the row form
// refuses). `texts`: the declared Arrow-backed text type of the results, if
// any. RIGHT, SUBSTITUTE, REPLACE, ISERR and ISERROR are computed here on a
// categorical among constants; with `blanks_missing` a blank cell those
// refuse gives a missing result, as the row loop gives it. With `spread`, a
// result the same in every row may come as that one value (and *spread
// set), which setting the column spreads into the column the loop makes.
py::object row_info_over_columns(py::handle fn, const std::vector<py::object>& args,
                                 const std::vector<bool>& is_column, py::handle df, py::handle texts,
                                 bool blanks_missing = false, bool* spread = nullptr);

// The one result every row of such a call gives, known from the column's
// type alone: ISTEXT and ISNONTEXT of a column whose cells no row shows as a
// text (numbers, truths, dates). An empty handle for any other call.
py::object row_info_one_value(py::handle fn, const std::vector<py::object>& args,
                              const std::vector<bool>& is_column);
// ISTEXT or ISNONTEXT of the column at position `at` of a pandas frame's
// labels, answered from
// the frame's store of columns without making the column: one value for
// every row (*spread set) where the column's type shows no text, the rows'
// truths as an array for a categorical of texts (from its codes alone), an
// empty handle otherwise. `type_read`: the column's type was read (so
// row_info_one_value would find nothing more).
py::object row_info_from_store(py::handle fn, py::handle df, Py_ssize_t at, bool* spread, bool& type_read);

// A truth spread over a large pandas frame's rows as a column made once per
// row range and truth and shared by the frames given it, or the truth
// itself where pandas would copy what it is given (see the definition).
py::object spread_truth(py::handle df, py::handle truth);

}  // namespace mvl::wrangle
