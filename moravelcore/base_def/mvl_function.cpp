/*
 * Turns an indexable function definition into a Python record and refuses one whose parameter
 * names collide once their marks are removed.
 */
#include "mvl_function.hpp"

namespace mvl::base_def {

namespace {

const char* const kFields[] = {"category", "name", "description", "example",
                               "help_url", "keywords", "arr_param", "return_type"};

// "!" (required) and "*" (repeatable) marks do not make a different parameter.
py::object bare_name(py::handle param) {
  return param[py::int_(0)].attr("replace")("*", "").attr("replace")("!", "");
}

void construct(py::handle self, py::handle function_def) {
  // Position decides meaning: item 0 becomes category and item 6 arr_param, so kFields must follow
  // the definition's layout.
  for (size_t i = 0; i < 8; ++i) self.attr(kFields[i]) = function_def[py::int_(i)];
  std::vector<py::object> names;
  for (py::handle p : self.attr("arr_param")) names.push_back(bare_name(p));
  // Each pair is compared once; "*x" and "x!" both reduce to "x" and raise the name error.
  for (size_t i = 0; i + 1 < names.size(); ++i)
    for (size_t j = i + 1; j < names.size(); ++j) {
      if (eq(names[i], names[j]))
        name_error("Function " + mvl::str(self.attr("name")) + " has two parameters with the same name");
    }
}

}  // namespace

py::object make_mvl_function() {
  return ClassBuilder("MVLFunction", mod("base_def"))
      .method("__init__", {"self", "function_def"}, impl<&construct>)
      .build();
}

}  // namespace mvl::base_def
