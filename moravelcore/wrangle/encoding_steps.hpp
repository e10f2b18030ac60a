// The encoding steps: one-hot indicator columns and a categorical code column.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// _step_one_hot, _step_categorical_map
void add_encoding_steps(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
