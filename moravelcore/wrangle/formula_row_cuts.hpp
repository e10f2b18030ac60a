// Slices of texts by counts that differ from row to row: RIGHT(s, LEN(t) - 1),
// LEFT(s, LEN(s) - 2) or MID(s, 2, LEN(s) - 2) inside a row-by-row formula,
// where an inner call or operator gives each row's count as a column of
// whole numbers, cut by the host's own slice of each text in one native loop
// (of Arrow texts, the same slice of their UTF-8 bytes).
#pragma once

#include <mvl/mvl.hpp>
#include <string>
#include <vector>

namespace mvl::wrangle {

// A function (by its name, "mvl_right", ...) whose argument at `position`
// is a count or start a column of whole numbers may give.
bool cut_by_numbers(const std::string& name, size_t position);

// fn's row form on every row, where args[0] is a column of texts (exact
// texts in every row outside `blanks`, a numpy bool array, if any) and each
// other argument a column of whole numbers (int64, Int64, or whole floats
// outside the blanks) or an exact int: an object column of the row form's
// texts, None in the blank rows (of Arrow texts, texts of the column's type,
// missing there); empty where the row loop decides. With `arrow_type` (an
// Arrow-backed text type), objects' cuts are texts of that type too.
py::object cut_over_columns(const std::string& name, const std::vector<py::object>& args,
                            const std::vector<bool>& is_column, py::handle index, py::handle blanks,
                            py::handle arrow_type = {});

struct CallPlan;

// A root call whose values pandas 2 takes as objects, over an Arrow-backed
// text column (pandas' own type) read in place: RIGHT(col, k) joined to
// constant texts by + ("x" + RIGHT(col, k) + "y" as written, either side),
// and T(CLEAN(col)). Each row's text made once per distinct text, in one
// pass, without the inner call's column: an object column with None in the
// blank rows (`blanks`, a numpy bool array, if any) and where the text is
// missing; empty for any other plan or column, or where the row loop's text
// type (`texts`, the declared one, or pandas' own) is not objects.
py::object joined_over_objects(const CallPlan& plan, const std::vector<py::object>& keys, py::handle df,
                               py::handle texts, py::handle blanks);

}  // namespace mvl::wrangle
