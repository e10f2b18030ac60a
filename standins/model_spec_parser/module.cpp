#include <mvl/mvl.hpp>

namespace mvl::model_spec_parser {
py::object make_model_spec_parser();
}

MVL_MODULE(model_spec_parser, m) {
  m.attr("ModelSpecParser") = mvl::model_spec_parser::make_model_spec_parser();
}
