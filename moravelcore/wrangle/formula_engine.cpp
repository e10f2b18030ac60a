/*
 * Puts the formula and UDF members on a class being built by passing its one builder to each
 * feature's own add function; only the refill of the sorted function list is implemented here.
 */
#include "formula_engine.hpp"

#include "formula_eval.hpp"
#include "formula_translate.hpp"
#include "udf_library.hpp"

namespace mvl::wrangle {

namespace {

// Empties and refills the instance's own list, so a repeated call does not double the entries.
// `arr_f` must already be a list: anything else would be converted, and only the copy filled.
void populate_arr_f(py::handle self) {
  py::list arr_f = self.attr("arr_f");
  arr_f.attr("clear")();
  py::object arr_fn = mvl::pkg("wrangle2").attr("WrangleC2").attr("arr_fn");
  py::object make = mvl::pkg("base_def").attr("MVLFunction");
  // sorted() is stable and compares the names as plain text.
  py::object key = mvl::attr("operator", "itemgetter")(1);
  // Sorts into a new list by each entry's second item, leaving the shared `arr_fn` in its order.
  py::object entries = mvl::attr("builtins", "sorted")(arr_fn, py::arg("key") = key);
  for (py::handle e : entries) arr_f.append(make(e));
}

}  // namespace

void add_formula_catalogue(mvl::ClassBuilder& cb) {
  cb.method("populate_arr_f", {"self"}, impl<&populate_arr_f>);
  add_udf_listing(cb);
  add_udf_registration_code(cb);
}

void add_formula_engine(mvl::ClassBuilder& cb) {
  add_validate_udf(cb);
  add_formula_translation(cb);
  add_instant_eval(cb);
  add_lambda_compiled(cb);
  add_udf_name(cb);
  add_udf_code_registry(cb);
  // Also sets the evaluator and batch classes as attributes, beside the step method.
  add_step_run_formula(cb);
  add_spark_helpers(cb);
  add_udf_metadata(cb);
  add_udf_files(cb);
}

}  // namespace mvl::wrangle
