// RUN_FORMULA steps and instant evaluation: a formula translated, checked
// and compiled, then evaluated column-wise, row by row or partition by
// partition as the frame's engine takes it.
#include "formula_eval.hpp"

#include <optional>
#include <string>
#include <unordered_set>

#include "choice_help.hpp"
#include "compare_kinds.hpp"
#include "engines/engine.hpp"
#include "formula_columnwise.hpp"
#include "formula_guard.hpp"
#include "formula_help.hpp"
#include "formula_partitions.hpp"
#include "formula_rows.hpp"
#include "formula_scope.hpp"
#include "formula_translate.hpp"
#include "step_access.hpp"
#include "step_notes.hpp"
#include "udf_library.hpp"
#include "mvl/names.hpp"
#include "mvl/step_code.hpp"

namespace mvl::wrangle {

namespace {

// What a step's translation reads besides its own arguments: the class's
// patterns and the catalogue (built once; a list put in its place, or grown,
// is another key).
py::tuple translation_inputs() {
  py::object cls = mvl::global(this_module(), mvl::name<"WrangleC">());
  py::object catalogue = wrangle_c2().attr(mvl::name<"arr_fn">());
  return py::make_tuple(cls.attr(mvl::name<"FORMULA_REGEX">()), cls.attr(mvl::name<"UDF_FORMULA_REGEX">()),
                        py::int_(reinterpret_cast<uintptr_t>(catalogue.ptr())), py::int_(py::len(catalogue)));
}

// Kept translations and the catalogue functions each formula calls, per
// text (a plain bound, as for the checks): on a small frame the regular
// expressions and catalogue lookups cost more than the formula itself. Only
// texts of the host's own type are kept, and only what succeeded.
py::dict& kept_translations() {
  static py::dict* d = new py::dict();
  return *d;
}

PyObject* kept(py::handle key) {
  PyObject* hit = PyDict_GetItemWithError(kept_translations().ptr(), key.ptr());  // borrowed
  if (!hit && PyErr_Occurred()) throw py::error_already_set();
  return hit;
}

void keep(py::handle key, py::handle value) {
  if (PyDict_Size(kept_translations().ptr()) >= 1024) PyDict_Clear(kept_translations().ptr());
  if (PyDict_SetItem(kept_translations().ptr(), key.ptr(), value.ptr()) < 0) throw py::error_already_set();
}

// all_f_has_fast, with the twins' method names of the functions found
// kept: whether the class has each is asked at every step, as it may change.
bool kept_all_fast(py::handle formula, const py::tuple& inputs) {
  if (!PyUnicode_CheckExact(formula.ptr())) return all_f_has_fast(formula);
  py::tuple key = py::make_tuple(mvl::name<"fast">(), formula, inputs);
  PyObject* hit = kept(key);
  if (!hit) {
    py::tuple found = catalogue_calls(formula);
    py::tuple methods(py::len(found));
    for (size_t i = 0; i < py::len(found); ++i) methods[i] = fast_method(found[i]);
    keep(key, methods);
    hit = methods.ptr();
  }
  py::tuple methods = py::reinterpret_borrow<py::tuple>(hit);
  for (py::handle method : methods)
    if (!has_fast_method(method)) return false;
  return true;
}

// explain_failure, with a syntax error traced back to the formula as written
// (the translation made again, with its map, on this failure path only).
void explain(py::error_already_set& e, py::handle formula, py::handle df, const py::str& statement,
             const std::vector<py::object>& keys, py::handle engine, py::handle row_count, bool use_fast,
             bool has_udf) {
  WrittenMap map;
  bool traced = false;
  if (e.matches(PyExc_SyntaxError) && !mvl::must_pass(e)) {
    try {
      traced = translate_traced(engine, row_count, formula, use_fast, has_udf, map).equal(statement);
    } catch (py::error_already_set& inner) {
      mvl::catch_only(inner);  // explaining must never hide the error it explains
    }
  }
  explain_failure(e, formula, df, statement, keys, true, traced ? &map : nullptr);
}

py::str kept_translate(py::handle engine, py::handle row_count, py::handle formula, bool use_fast,
                       bool has_udf, const py::tuple& inputs) {
  if (!PyUnicode_CheckExact(formula.ptr()) || !PyLong_CheckExact(row_count.ptr())) {
    py::str statement = translate(engine, row_count, formula, use_fast, has_udf);
    check_calls(statement, use_fast);
    return statement;
  }
  // Kept under the formula's text (its hash is the text's own, made once),
  // each translation beside what else it was made of, compared part by part
  // as a key of those parts would be: hashing such a key each step asked the
  // engine member's hash of the enumeration's Python code.
  py::object parts[] = {py::reinterpret_borrow<py::object>(engine),
                        py::reinterpret_borrow<py::object>(row_count), py::bool_(use_fast),
                        py::bool_(has_udf), inputs};
  constexpr Py_ssize_t kParts = 5, kPerFormula = 16;
  PyObject* made = kept(formula);
  if (made && PyList_CheckExact(made))
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(made); ++i) {
      PyObject* entry = PyList_GET_ITEM(made, i);
      bool same = true;
      for (Py_ssize_t p = 0; p < kParts && same; ++p) {
        int eq = PyObject_RichCompareBool(PyTuple_GET_ITEM(entry, p), parts[p].ptr(), Py_EQ);
        if (eq < 0) throw py::error_already_set();
        same = eq == 1;
      }
      if (same) return py::reinterpret_borrow<py::str>(PyTuple_GET_ITEM(entry, kParts));
    }
  py::str statement = translate(engine, row_count, formula, use_fast, has_udf);
  // Once per formula: a translation is kept only once its calls are checked.
  check_calls(statement, use_fast);
  // (The comparisons above may have run host code that changed the table.)
  made = kept(formula);
  py::list entries = made && PyList_CheckExact(made) && PyList_GET_SIZE(made) < kPerFormula
                         ? py::reinterpret_borrow<py::list>(made)
                         : py::list();
  entries.append(py::make_tuple(parts[0], parts[1], parts[2], parts[3], parts[4], statement));
  if (entries.ptr() != made) keep(formula, entries);
  return statement;
}

// A return type is a type's name or None. A text of another class (numpy's
// str_, read from a frame's cells) is the text it holds; any other value is
// refused here, before the step's types are looked up.
py::object return_type_text(py::handle type) {
  if (type.is_none() || PyUnicode_CheckExact(type.ptr())) return py::reinterpret_borrow<py::object>(type);
  if (PyUnicode_Check(type.ptr())) {
    PyObject* text = PyUnicode_FromObject(type.ptr());
    if (!text) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(text);
  }
  // A list of one text (["Text"]) is near the text it holds, or is it.
  py::object near = py::reinterpret_borrow<py::object>(type);
  std::string help;
  if ((PyList_Check(type.ptr()) || PyTuple_Check(type.ptr())) && PySequence_Size(type.ptr()) == 1) {
    py::object only = near[py::int_(0)];
    if (PyUnicode_Check(only.ptr())) near = only;
    for (const std::string& known : formula_type_texts())
      if (near.ptr() != type.ptr() && mvl::eq(near, py::str(known))) help = "did you mean " + known + "? ";
  }
  mvl::type_error("RUN_FORMULA step parameter FORMULA_RETURN_TYPE must be the name of one of the step's types, as "
                  "a text, or None for the values' own type; got " +
                  mvl::type_name(type) + " " + mvl::repr(type) + " (" + help + formula_type_help(near).substr(2) +
                  ")");
}

// A return type of a text that is none of the step's types ("int") sets no
// type: it is said, and the column takes its values' own type, as pandas'
// step has always given it. False for such a type.
bool check_return_type(py::handle type, py::handle new_column) {
  if (!PyUnicode_Check(type.ptr()) || PyUnicode_GET_LENGTH(type.ptr()) == 0) return true;
  for (const std::string& known : formula_type_texts())
    if (mvl::eq(type, py::str(known))) return true;
  note_change("RUN_FORMULA of the column " + mvl::repr(new_column) + ": FORMULA_RETURN_TYPE " +
              mvl::repr(type) + " is no type of the step, so the column takes its values' own type (" +
              formula_type_help(type).substr(2) + ")");
  return false;
}

py::object step_run_formula(py::handle df, py::handle step, py::handle registration) {
  FormulaRun run;
  run.df = df;
  run.engine = engine_of(df);
  const FrameEngine& eng = engine_for(run.engine);
  py::object engine = run.engine;
  bool has_udf = py::len(registration) > 0;
  // The parameters and their keys read once.
  py::object params = step.attr(mvl::name<"step_params">());
  py::object new_column = params[param_key("NEW_COLUMN_NAME")];
  // A text of another class (numpy's str_) as the plain text it holds, which
  // every engine's calls take.
  py::object formula = mvl::step_code_text(params, "RUN_FORMULA", "FORMULA_EXPRESSION");
  py::object return_type = py::str("");
  py::object type_key = param_key("FORMULA_RETURN_TYPE");
  int typed_in = PySequence_Contains(params.ptr(), type_key.ptr());
  if (typed_in < 0) throw py::error_already_set();
  bool typed = typed_in == 1;
  py::object given_type = typed ? return_type_text(params[type_key]) : py::object(py::none());
  if (typed) return_type = step.attr("get_developer_friendly_type")(given_type);
  return_type = eng.formula_return_type(return_type);
  py::tuple inputs = translation_inputs();
  bool use_fast = !has_udf && kept_all_fast(formula, inputs);
  // Partitioned frames are translated again in each partition with its own
  // row count; the whole frame's text is only checked here, so it needs no
  // count (which would be a full pass over the source).
  py::object row_count = !use_fast                        ? py::object(py::int_(-1))
                         : eng.translates_per_partition() ? py::object(py::int_(0))
                                                          : frame_rows(df);
  refuse_bracket_names(df, formula, "a formula");
  py::str statement;
  try {
    statement = kept_translate(engine, row_count, formula, use_fast, has_udf, inputs);
  } catch (py::error_already_set& e) {
    explain_unclosed_reference(e, formula);
    throw;
  }

  std::unordered_set<std::string> udfs;
  if (has_udf && !declared_udfs(registration, udfs)) run_registration(registration);  // raises its error
  CheckedFormula checked;
  try {
    checked = check_and_compile(statement, use_fast ? "df" : "_mvl_row", udfs);
    if (use_fast && holds_wide_int(checked.code)) {
      use_fast = false;
      row_count = py::int_(-1);
      statement = translate(engine, row_count, formula, use_fast, has_udf);
      checked = check_and_compile(statement, "_mvl_row", udfs);
    }
  } catch (py::error_already_set& e) {
    explain(e, formula, df, statement, checked.keys, engine, row_count, use_fast, has_udf);
    throw;
  }
  // The step's own refusals and notes, before the frame is touched. Beside
  // UDFs the rows are read as pandas' apply reads them, a first-level name
  // giving each row's values under it, which a UDF may take.
  if (!has_udf && !checked.keys.empty()) {
    py::list read;
    for (const py::object& k : checked.keys) read.append(k);
    refuse_first_level_names(df, read, "RUN_FORMULA");
  }
  // Dask's partitions then take the values' own type as pandas' step does:
  // handed to Dask, "int" was declared while the rows kept their texts, and
  // a return type of None declared objects over pandas 3's `str` rows.
  // The empty text sets none on pandas either (LEN gave texts on Dask).
  const bool empty_type = PyUnicode_Check(given_type.ptr()) && PyUnicode_GET_LENGTH(given_type.ptr()) == 0;
  bool no_type = typed && (!check_return_type(given_type, new_column) || return_type.is_none() || empty_type);
  if (no_type && is_partitioned(df)) {
    typed = false;
    return_type = eng.formula_return_type(py::str(""));
  }
  try {
    run.formula = formula;
    run.new_column = new_column;
    run.return_type = return_type;
    run.typed = typed;
    run.statement = statement;
    run.code = checked.code;
    run.keys = checked.keys;
    run.registration = registration;
    check_formula_compares(eng, df, statement, !use_fast);
    if (use_fast) return eng.formula_columns(run);
    if (has_udf) run.globals = run_registration(registration);
    if (has_udf || eng.quiets_own_rows()) return eng.formula_rows(run);
    py::object out;
    {
      NumpyQuiet quiet;
      out = eng.formula_rows(run);
    }
    return out;
  } catch (py::error_already_set& e) {
    // Only a failure pays for its explanation.
    explain(e, formula, df, statement, checked.keys, engine, row_count, use_fast, has_udf);
    throw;
  }
}

py::object instant_value(py::handle df, py::handle row_no, bool has_udf, bool use_fast, const py::str& registration,
                         const py::str& statement, py::handle code);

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
  py::str statement;
  try {
    statement = translate(engine, row_count, formula, use_fast, has_udf);
  } catch (py::error_already_set& e) {
    explain_unclosed_reference(e, formula);
    throw;
  }
  check_calls(statement, use_fast);
  CheckedFormula checked;
  try {
    checked = check_and_compile(statement, use_fast ? "df" : "_mvl_row", udfs);
    if (use_fast && holds_wide_int(checked.code)) {
      use_fast = false;
      row_count = py::int_(-1);
      statement = translate(engine, row_count, formula, use_fast, has_udf);
      checked = check_and_compile(statement, "_mvl_row", udfs);
    }
    // Kept out of the return: leaving the quiet state may raise.
    py::object value;
    {
      NumpyQuiet quiet(!has_udf);
      value = instant_value(df, row_no, has_udf, use_fast, registration, statement, checked.code);
    }
    return value;
  } catch (py::error_already_set& e) {
    explain(e, formula, df, statement, checked.keys, engine, row_count, use_fast, has_udf);
    throw;
  }
}

py::object instant_value(py::handle df, py::handle row_no, bool has_udf, bool use_fast, const py::str& registration,
                         const py::str& statement, py::handle code) {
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

