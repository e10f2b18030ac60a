#include "formula_engine.hpp"

namespace mvl::wrangle {

namespace {

[[noreturn]] void no_formula_engine() {
  mvl::not_implemented(
      "Formula steps (RUN_FORMULA) are not available: the formula engine is not part of this build");
}

}  // namespace

void add_formula_catalogue(mvl::ClassBuilder& cb) {
  cb.method("populate_arr_f", {"self"}, [](Args& a) -> py::object {
    py::list arr_f = a[0].attr("arr_f");
    arr_f.attr("clear")();
    py::object arr_fn = mvl::pkg("wrangle2").attr("WrangleC2").attr("arr_fn");
    py::object make = mvl::pkg("base_def").attr("MVLFunction");
    // sorted() is stable and compares the names as plain text.
    py::object key = mvl::attr("operator", "itemgetter")(1);
    py::object entries = mvl::attr("builtins", "sorted")(arr_fn, py::arg("key") = key);
    for (py::handle e : entries) arr_f.append(make(e));
    return py::none();
  });
  cb.static_method("_get_udf_registration_code", {"arr_udf_code"},
                   [](Args&) -> py::object { no_formula_engine(); });
}

void add_formula_engine(mvl::ClassBuilder& cb) {
  cb.static_method("_step_run_formula",
                   {"df", "step", mvl::Param("all_udf_registration_code").def(py::str(""))},
                   [](Args&) -> py::object { no_formula_engine(); });
}

}  // namespace mvl::wrangle
