/*
 * Builds the ModelSpecParser class, publishes it in the Python module, then attaches its
 * docstrings.
 */
#include <mvl/mvl.hpp>
#include "model_spec_parser_docs.hpp"

namespace mvl::model_spec_parser {
py::object make_model_spec_parser();
}

MVL_MODULE(model_spec_parser, m) {
  m.attr("ModelSpecParser") = mvl::model_spec_parser::make_model_spec_parser();
  mvl::model_spec_parser::add_model_spec_parser_docs(m);
}
