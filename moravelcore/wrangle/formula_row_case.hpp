// UPPER, LOWER, PROPER and SWAPCASE inside nested calls, over a column of
// Arrow-backed texts read in place: the row form's values for every text,
// without a host object per row. Arrow's own case kernels map some
// characters beyond ASCII otherwise than the host ("ß" upper is "SS" in the
// host, one character in Arrow), so only ASCII texts are mapped here, byte
// by byte; each other text is given to the row form itself, once per
// distinct text.
#pragma once

#include <mvl/mvl.hpp>
#include <string>

namespace mvl::wrangle {

// `fn` (the row form named `name`: mvl_upper, mvl_lower, mvl_proper or
// mvl_swapcase) of every text of `column`, a pandas Series of an
// Arrow-backed text type: a column of that type with its index, missing
// where `column` is. Empty for another function or column, or where a
// result is not a text Arrow can hold; the row form's own error is raised.
py::object case_over_arrow(py::handle fn, const std::string& name, py::handle column);

}  // namespace mvl::wrangle
