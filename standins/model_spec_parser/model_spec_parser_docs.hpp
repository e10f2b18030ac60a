// The docstrings of the model configuration reader (model_spec_parser_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::model_spec_parser {
void add_model_spec_parser_docs(py::module_& m);
}
