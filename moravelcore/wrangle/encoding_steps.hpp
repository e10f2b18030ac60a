// The encoding steps: one-hot indicator columns and a categorical code column.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// _step_one_hot, _step_categorical_map
void add_encoding_steps(mvl::ClassBuilder& cb);

class FrameEngine;
// The indicator columns of `col` from `module`'s get_dummies, joined on the
// left as the engine joins (for frames with no one_hot_encoding of their own);
// `sep`, where given, goes to get_dummies as its prefix_sep.
py::object dummies_join(py::handle df, py::handle col, py::handle prefix, const char* module,
                        const FrameEngine& eng, const char* sep = nullptr);

}  // namespace mvl::wrangle
