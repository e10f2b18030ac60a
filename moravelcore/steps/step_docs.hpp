// The docstrings of the step model (step_docs.cpp).
#pragma once

#include <mvl/mvl.hpp>

#include <string>

namespace mvl::steps {

// The reference of the kinds and of the parameter keys, the enumerations'
// docstrings.
std::string step_type_doc();
std::string step_param_doc();

// The docstrings of Step and its members.
void add_step_docs(mvl::ClassBuilder& b);

}  // namespace mvl::steps
