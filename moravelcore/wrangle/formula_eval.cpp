// RUN_FORMULA steps and instant evaluation: a formula translated, checked
// and compiled, then evaluated column-wise, row by row or partition by
// partition as the frame's engine takes it.
#include "formula_eval.hpp"

#include <string>
#include <unordered_set>

#include "engines/engine.hpp"
#include "formula_guard.hpp"
#include "formula_partitions.hpp"
#include "formula_rows.hpp"
#include "formula_scope.hpp"
#include "formula_translate.hpp"
#include "step_access.hpp"
#include "udf_library.hpp"

namespace mvl::wrangle {

namespace {

py::object step_run_formula(py::handle df, py::handle step, py::handle registration) {
  FormulaRun run;
  run.df = df;
  run.engine = engine_of(df);
  const FrameEngine& eng = engine_for(run.engine);
  py::object engine = run.engine;
  bool has_udf = py::len(registration) > 0;
  py::object new_column = param(step, "NEW_COLUMN_NAME");
  py::object formula = param(step, "FORMULA_EXPRESSION");
  py::object return_type = py::str("");
  bool typed = has_param(step, "FORMULA_RETURN_TYPE");
  if (typed) return_type = step.attr("get_developer_friendly_type")(param(step, "FORMULA_RETURN_TYPE"));
  return_type = eng.formula_return_type(return_type);
  bool use_fast = !has_udf && all_f_has_fast(formula);
  // Partitioned frames are translated again in each partition with its own
  // row count; the whole frame's text is only checked here, so it needs no
  // count (which would be a full pass over the source).
  py::object row_count = !use_fast                        ? py::object(py::int_(-1))
                         : eng.translates_per_partition() ? py::object(py::int_(0))
                                                          : frame_rows(df);
  refuse_bracket_names(df, formula, "a formula");
  py::str statement = translate(engine, row_count, formula, use_fast, has_udf);

  std::unordered_set<std::string> udfs;
  if (has_udf && !declared_udfs(registration, udfs)) run_registration(registration);  // raises its error
  CheckedFormula checked = check_and_compile(statement, use_fast ? "df" : "_mvl_row", udfs);
  if (use_fast && holds_wide_int(checked.code)) {
    use_fast = false;
    row_count = py::int_(-1);
    statement = translate(engine, row_count, formula, use_fast, has_udf);
    checked = check_and_compile(statement, "_mvl_row", udfs);
  }
  run.formula = formula;
  run.new_column = new_column;
  run.return_type = return_type;
  run.typed = typed;
  run.statement = statement;
  run.code = checked.code;
  run.keys = checked.keys;
  run.registration = registration;
  if (use_fast) return eng.formula_columns(run);
  run.globals = has_udf ? py::object(run_registration(registration)) : py::object(bare_globals());
  return eng.formula_rows(run);
}

py::object instant_eval(py::handle formula, py::handle df, py::handle row_no, py::handle udf_codes) {
  if (formula.is_none())
    mvl::type_error("Argument 'formula_statement' has incorrect type (expected str, got NoneType)");
  bool has_udf = py::len(udf_codes) > 0;
  py::object engine = engine_of(df);
  py::str registration("");
  // The formula is checked against the functions the UDF code declares
  // before that code runs, as a step's formula is.
  std::unordered_set<std::string> udfs;
  if (has_udf) {
    registration = udf_registration_code(udf_codes);
    if (!declared_udfs(registration, udfs)) run_registration(registration);  // raises its error
  }
  bool use_fast = !has_udf && all_f_has_fast(formula);
  py::object row_count = use_fast ? frame_rows(df) : py::object(py::int_(-1));
  refuse_bracket_names(df, formula, "a formula");
  py::str statement = translate(engine, row_count, formula, use_fast, has_udf);
  py::object code = check_and_compile(statement, use_fast ? "df" : "_mvl_row", udfs).code;
  if (use_fast && holds_wide_int(code)) {
    use_fast = false;
    row_count = py::int_(-1);
    statement = translate(engine, row_count, formula, use_fast, has_udf);
    code = check_and_compile(statement, "_mvl_row", udfs).code;
  }
  py::object globals = has_udf ? py::object(run_registration(registration)) : py::object(bare_globals());

  if (mvl::eq(row_no, py::int_(-1))) {
    py::dict locals;
    locals["WrangleC2"] = wrangle_c2();
    return eval_code(code, globals, locals);
  }
  py::object slice = mvl::attr("builtins", "slice")(row_no, row_no.attr("__add__")(1));
  // A private one-row copy on position 0, where constant columns put their
  // first value.
  py::object one = df.attr("iloc")[slice].attr("reset_index")(py::arg("drop") = true);
  py::str scratch("__MVL_FORMULA_RESULT__");
  if (use_fast) {
    py::dict locals;
    locals["df"] = one;
    locals["WrangleC2"] = wrangle_c2();
    set_column(one, scratch, eval_code(code, bare_globals(), locals));
  } else {
    py::object values =
        one.attr("apply")(make_row_evaluator(statement, code, globals, registration), py::arg("axis") = 1);
    one.attr("loc")[py::make_tuple(mvl::attr("builtins", "slice")(py::none()), scratch)] = values;
  }
  return one[scratch].attr("iloc")[py::int_(0)];
}

}  // namespace

void add_instant_eval(mvl::ClassBuilder& cb) {
  cb.static_method(
      "instant_eval",
      {mvl::Param("formula_statement").str(), mvl::Param("df").hint(mvl::attr("pandas", "DataFrame")),
       mvl::Param("row_no").hint(mvl::int_type()), "arr_udf_code"},
      impl<&instant_eval>);
}

void add_lambda_compiled(mvl::ClassBuilder& cb) {
  cb.static_method("_get_lambda_compiled", {mvl::Param("eval_statement").str()}, impl<&compile_formula>);
}

void add_step_run_formula(mvl::ClassBuilder& cb) {
  cb.attr(kEvaluator, build_evaluator_class());
  cb.attr(kBatch, build_batch_class());
  cb.attr(kRowBatch, build_row_batch_class());
  cb.static_method("_step_run_formula",
                   {"df", "step", mvl::Param("all_udf_registration_code").str().def(py::str(""))},
                   impl<&step_run_formula>);
}

}  // namespace mvl::wrangle

