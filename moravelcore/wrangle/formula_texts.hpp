// Text columns in the form the formula functions read and give: pandas'
// objects or Arrow's texts.
#pragma once

#include <mvl/mvl.hpp>
#include <vector>

namespace mvl::wrangle {

// The partition's Arrow (and, with `objects_too`, object) text columns among
// `keys` as objects holding a missing cell as NaN, as pandas reads texts.
py::object object_texts(py::handle part, const std::vector<py::object>& keys, bool objects_too);
// One column of texts as objects holding a missing cell as NaN.
py::object texts_as_objects(py::handle column);
// A frame (or its columns by label) whose text columns, where one holds a
// blank, read it as NaN, as pandas reads a file's texts: Arrow's in pandas'
// text type that marks it so, over the same Arrow data (`arrow_kept`), the
// others (and Arrow's without `arrow_kept`) as objects.
py::object mask_texts(py::handle part, bool arrow_kept);
// Whether a column-wise expression gives the same values from either form of
// a partition's texts; `read` collects the columns it reads.
bool same_on_either_texts(py::handle node, std::vector<py::object>& read);
// A list of row values as an array of the Arrow-backed text type `texts`;
// null when a value is neither a text nor missing.
py::object arrow_texts(py::handle values, py::handle texts);
// The Arrow-backed text type a declared type is or names, or null.
py::object arrow_text_type(py::handle declared);
// `values` (a Series) in the declared type.
py::object as_declared(py::handle values, py::handle dtype);
// The partition's object columns among `keys` that hold texts only, as
// Arrow texts of the declared type `texts`.
py::object arrow_inputs(py::handle part, const std::vector<py::object>& keys, py::handle texts);

}  // namespace mvl::wrangle
