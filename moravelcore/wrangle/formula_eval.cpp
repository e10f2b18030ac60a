#include "formula_eval.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <cmath>
#include <mvl/arrow_text.hpp>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "formula_guard.hpp"
#include "formula_translate.hpp"
#include "partition_columns.hpp"
#include "spark_types.hpp"
#include "step_access.hpp"
#include "udf_library.hpp"

namespace mvl::wrangle {

namespace {

py::object compile_formula(py::handle statement) {
  if (!PyUnicode_Check(statement.ptr()))
    mvl::type_error("Argument 'eval_statement' has incorrect type (expected str, got " +
                    mvl::type_name(statement) + ")");
  return mvl::attr("builtins", "compile")(statement, "<formula>", "eval");
}

py::object eval_code(py::handle code, py::handle globals, py::handle locals) {
  PyObject* r = PyEval_EvalCode(code.ptr(), globals.ptr(), locals.ptr());
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

// Globals of the paths without UDF: no built-in names. The import hook
// stays, because formula functions written in C++ import modules through it
// (the import machinery looks it up in the calling frame's built-ins); a
// formula itself cannot name it, the allow-list admits no such name.
py::dict bare_globals() {
  py::dict builtins;
  builtins["__import__"] = mvl::attr("builtins", "__import__");
  py::dict g;
  g["__builtins__"] = builtins;
  return g;
}

// Spelled out: GCC 12 reports a false -Warray-bounds on pkg()'s name
// concatenation inlined here.
py::object wrangle_c2() { return mvl::imp("moravelcore.wrangle2").attr("WrangleC2"); }

// Runs the UDF registration code once; the returned table maps each UDF's
// name to its function and is the global table of the formula.
py::dict run_registration(py::handle code) {
  py::dict udf_dict;
  py::dict g;
  g["__udf_dict"] = udf_dict;
  mvl::attr("builtins", "exec")(code, g);
  // What the host's eval would add on first use: formula functions that
  // import (the statistics ones) look the import hook up there.
  if (!udf_dict.contains("__builtins__")) udf_dict["__builtins__"] = mvl::imp("builtins").attr("__dict__");
  return udf_dict;
}

std::unordered_set<std::string> names_of(py::dict d) {
  std::unordered_set<std::string> out;
  for (auto kv : d)
    if (PyUnicode_Check(kv.first.ptr()) && py::cast<std::string>(kv.first) != "__builtins__")
      out.insert(py::cast<std::string>(kv.first));
  return out;
}

// The functions a registration code defines at its top level, found without
// running it. False when the text does not parse (running it reports why).
bool declared_udfs(py::handle code, std::unordered_set<std::string>& out) {
  py::object tree;
  try {
    tree = mvl::attr("ast", "parse")(code);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, PyExc_SyntaxError);
    return false;
  }
  for (py::handle node : tree.attr("body")) {
    std::string k = mvl::type_name(node);
    if (k == "FunctionDef" || k == "AsyncFunctionDef") out.insert(py::cast<std::string>(node.attr("name")));
  }
  return true;
}

// The checked expression as a function of the row values it reads:
// lambda WrangleC2, .v0, .v1, ...: <expression>, each constant-key reference
// to the row becoming a parameter. A row then costs one call with fast
// locals instead of a fresh evaluation frame and a table lookup for every
// name. The parameter names are no identifiers, so no UDF can be shadowed;
// WrangleC2 stays a local, as in the row-by-row tables.
struct RowFunctionCode {
  py::object code;               // evaluates to the function
  std::vector<py::object> keys;  // distinct keys, in parameter order
  py::object body;               // the function's expression tree (never changed once built)
};

bool is_row_ref(py::handle node) {
  if (mvl::type_name(node) != "Subscript") return false;
  py::object v = node.attr("value"), key = node.attr("slice");
  return mvl::type_name(v) == "Name" && py::cast<std::string>(v.attr("id")) == "_mvl_row" &&
         mvl::type_name(key) == "Constant";
}

struct RefRewriter {
  py::module_ ast;
  py::object ast_type;
  py::dict index;  // (type, key) -> parameter position: 1 and True are other keys
  std::vector<py::object> keys;

  py::object param_for(py::handle node) {
    py::object key = node.attr("slice").attr("value");
    py::tuple id = py::make_tuple(py::type::of(key), key);
    PyObject* hit = PyDict_GetItemWithError(index.ptr(), id.ptr());
    size_t pos;
    if (hit) {
      pos = py::cast<size_t>(py::handle(hit));
    } else {
      if (PyErr_Occurred()) throw py::error_already_set();
      pos = keys.size();
      keys.push_back(key);
      index[id] = py::int_(pos);
    }
    py::object name =
        ast.attr("Name")(py::arg("id") = ".v" + std::to_string(pos), py::arg("ctx") = ast.attr("Load")());
    return ast.attr("copy_location")(name, node);
  }

  // Replaces row references below `node` in place.
  void walk(py::handle node) {
    for (py::handle field : node.attr("_fields")) {
      py::object value = py::getattr(node, field, py::none());
      if (PyList_Check(value.ptr())) {
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(value.ptr()); ++i) {
          py::handle item = PyList_GET_ITEM(value.ptr(), i);
          if (!py::isinstance(item, ast_type)) continue;
          if (is_row_ref(item)) {
            py::object name = param_for(item);
            if (PyList_SetItem(value.ptr(), i, name.release().ptr()) < 0) throw py::error_already_set();
          } else {
            walk(item);
          }
        }
      } else if (py::isinstance(value, ast_type)) {
        if (is_row_ref(value))
          py::setattr(node, field, param_for(value));
        else
          walk(value);
      }
    }
  }
};

RowFunctionCode build_row_function_code(const py::str& statement) {
  RefRewriter rw{mvl::imp("ast"), {}, {}, {}};
  rw.ast_type = rw.ast.attr("AST");
  py::object tree = rw.ast.attr("parse")(statement, "<formula>", "eval");
  if (is_row_ref(tree.attr("body")))
    tree.attr("body") = rw.param_for(tree.attr("body"));
  else
    rw.walk(tree);
  py::list params;
  params.append(rw.ast.attr("arg")(py::arg("arg") = "WrangleC2"));
  for (size_t i = 0; i < rw.keys.size(); ++i)
    params.append(rw.ast.attr("arg")(py::arg("arg") = ".v" + std::to_string(i)));
  py::object arguments = rw.ast.attr("arguments")(
      py::arg("posonlyargs") = py::list(), py::arg("args") = params, py::arg("kwonlyargs") = py::list(),
      py::arg("kw_defaults") = py::list(), py::arg("defaults") = py::list());
  py::object lambda = rw.ast.attr("Lambda")(py::arg("args") = arguments, py::arg("body") = tree.attr("body"));
  py::object expr = rw.ast.attr("Expression")(py::arg("body") = lambda);
  rw.ast.attr("fix_missing_locations")(expr);
  return {mvl::attr("builtins", "compile")(expr, "<formula>", "eval"), std::move(rw.keys), tree.attr("body")};
}

// Statement text -> (code, keys): the code depends on the text alone (the
// names in scope come with the globals the function is made with). Only
// texts that passed the checks get here. A plain bound, as for the checks.
py::dict& kept_row_functions() {
  static py::dict* d = new py::dict();
  return *d;
}

RowFunctionCode row_function_code(const py::str& statement) {
  PyObject* hit = PyDict_GetItemWithError(kept_row_functions().ptr(), statement.ptr());  // borrowed
  if (hit) {
    RowFunctionCode out;
    out.code = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(hit, 0));
    PyObject* keys = PyTuple_GET_ITEM(hit, 1);
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(keys); ++i)
      out.keys.push_back(py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(keys, i)));
    out.body = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(hit, 2));
    return out;
  }
  if (PyErr_Occurred()) throw py::error_already_set();
  RowFunctionCode out = build_row_function_code(statement);
  py::tuple keys(out.keys.size());
  for (size_t i = 0; i < out.keys.size(); ++i) keys[i] = out.keys[i];
  if (PyDict_Size(kept_row_functions().ptr()) >= 512) PyDict_Clear(kept_row_functions().ptr());
  if (PyDict_SetItem(kept_row_functions().ptr(), statement.ptr(),
                     py::make_tuple(out.code, keys, out.body).ptr()) < 0)
    throw py::error_already_set();
  return out;
}

// A formula that is nothing but calls of formula functions on constants and
// row values, called from here without a host frame per row: the functions
// are looked up once per step, and each row makes the same calls, in the
// same order (arguments left to right, inner calls first), with the same
// values as the expression would.
struct CallPlan {
  enum class Kind { Constant, Value, Call } kind = Kind::Constant;
  py::object object;  // the constant, or the function called
  size_t value = 0;   // index into the row's values
  std::vector<CallPlan> args;
};

// False when the tree has another shape, or a function is missing (the
// expression then runs as written and fails as it always has).
bool plan_calls(py::handle node, py::handle c2, CallPlan& out, int depth = 0) {
  if (depth > 50) return false;
  std::string k = mvl::type_name(node);
  if (k == "Constant") {
    out.kind = CallPlan::Kind::Constant;
    out.object = node.attr("value");
    return true;
  }
  if (k == "Name") {
    std::string id = py::cast<std::string>(node.attr("id"));
    if (id.rfind(".v", 0) != 0) return false;
    out.kind = CallPlan::Kind::Value;
    out.value = std::stoul(id.substr(2));
    return true;
  }
  if (k != "Call" || py::len(node.attr("keywords")) != 0) return false;
  py::object f = node.attr("func");
  if (mvl::type_name(f) != "Attribute") return false;
  py::object owner = f.attr("value");
  if (mvl::type_name(owner) != "Name" || py::cast<std::string>(owner.attr("id")) != "WrangleC2") return false;
  PyObject* fn = PyObject_GetAttr(c2.ptr(), f.attr("attr").ptr());
  if (!fn) {
    mvl::clear_only();
    return false;
  }
  out.kind = CallPlan::Kind::Call;
  out.object = py::reinterpret_steal<py::object>(fn);
  for (py::handle a : node.attr("args")) {
    out.args.emplace_back();
    if (!plan_calls(a, c2, out.args.back(), depth + 1)) return false;
  }
  return true;
}

// A new reference, or null with the host's error set.
PyObject* run_plan(const CallPlan& p, PyObject* const* values) {
  switch (p.kind) {
    case CallPlan::Kind::Constant:
      return Py_NewRef(p.object.ptr());
    case CallPlan::Kind::Value:
      return Py_NewRef(values[p.value]);
    default:
      break;
  }
  const size_t n = p.args.size();
  PyObject* small[8] = {};
  std::vector<PyObject*> large;
  PyObject** argv = small;
  if (n > 8) {
    large.resize(n);
    argv = large.data();
  }
  for (size_t i = 0; i < n; ++i) {
    argv[i] = run_plan(p.args[i], values);
    if (!argv[i]) {
      for (size_t j = 0; j < i; ++j) Py_DECREF(argv[j]);
      return nullptr;
    }
  }
  PyObject* r = PyObject_Vectorcall(p.object.ptr(), argv, n, nullptr);
  for (size_t i = 0; i < n; ++i) Py_DECREF(argv[i]);
  return r;
}

struct RowFunction {
  py::object fn;  // fn(WrangleC2, *values of keys)
  std::vector<py::object> keys;
  py::object body;
};

// The function bound to the formula's global table (the bare one, or the
// UDF table).
RowFunction make_row_function(const py::str& statement, py::handle globals) {
  RowFunctionCode c = row_function_code(statement);
  py::dict scratch;
  return {eval_code(c.code, globals, scratch), std::move(c.keys), c.body};
}

// The row evaluator: one row in, the formula's value out. A small class
// rather than a closure, so engines that ship it to workers can pickle it
// (it travels as its checked expression and UDF code and is rebuilt there)
// and Dask can name it from the same texts.
constexpr const char* kEvaluator = "_FormulaRowEvaluator";

void set_row_function(py::handle ev, py::handle statement, py::handle globals) {
  RowFunction rf = make_row_function(py::reinterpret_borrow<py::str>(statement), globals);
  py::tuple keys(rf.keys.size());
  for (size_t i = 0; i < rf.keys.size(); ++i) keys[i] = rf.keys[i];
  ev.attr("_fn") = rf.fn;
  ev.attr("_keys") = keys;
}

// One row through the row function. The values are read before the call;
// when the row lacks one of them, the expression is evaluated as written, so
// a reference that fails, or one in a branch never taken, behaves as it
// always has.
py::object evaluate_row(py::handle self, py::handle row) {
  py::object fn = self.attr("_fn");
  py::tuple keys = self.attr("_keys");
  py::object c2 = wrangle_c2();
  Py_ssize_t n = PyTuple_GET_SIZE(keys.ptr());
  std::vector<py::object> values;
  values.reserve(n);
  std::vector<PyObject*> argv;
  argv.reserve(n + 1);
  argv.push_back(c2.ptr());
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* v = PyObject_GetItem(row.ptr(), PyTuple_GET_ITEM(keys.ptr(), i));
    if (!v) {
      mvl::clear_only();
      py::dict locals;
      locals["WrangleC2"] = c2;
      locals["_mvl_row"] = row;
      return eval_code(self.attr("_code"), self.attr("_globals"), locals);
    }
    values.push_back(py::reinterpret_steal<py::object>(v));
    argv.push_back(v);
  }
  PyObject* r = PyObject_Vectorcall(fn.ptr(), argv.data(), argv.size(), nullptr);
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

py::object make_row_evaluator(py::handle statement, py::handle code, py::handle globals,
                              py::handle registration) {
  py::object cls = this_module()("WrangleC").attr(kEvaluator);
  py::object ev = cls.attr("__new__")(cls);
  ev.attr("_statement") = statement;
  ev.attr("_registration_code") = registration;
  ev.attr("_code") = code;
  ev.attr("_globals") = globals;
  set_row_function(ev, statement, globals);
  return ev;
}

// The namespace a row formula rebuilt from its texts runs in (its UDFs', or
// the bare one), after the formula is checked again against those names.
py::object checked_row_globals(py::handle statement, py::handle registration) {
  std::unordered_set<std::string> udfs;
  py::object globals;
  if (py::len(registration) > 0) {
    py::dict d = run_registration(registration);
    udfs = names_of(d);
    globals = d;
  } else {
    globals = bare_globals();
  }
  guard_formula(statement, "_mvl_row", udfs);
  return globals;
}

// Rebuilt from its texts (after unpickling): checked again before use.
void evaluator_init(py::handle self, py::handle statement, py::handle registration) {
  py::object globals = checked_row_globals(statement, registration);
  self.attr("_statement") = statement;
  self.attr("_registration_code") = registration;
  self.attr("_code") = compile_formula(statement);
  self.attr("_globals") = globals;
  set_row_function(self, statement, globals);
}

py::object evaluator_reduce(py::handle self) {
  return py::make_tuple(py::type::of(self),
                        py::make_tuple(self.attr("_statement"), self.attr("_registration_code")));
}

py::object evaluator_tokenize(py::handle self) {
  return py::make_tuple(py::str(kEvaluator), self.attr("_statement"), self.attr("_registration_code"));
}

py::object build_evaluator_class() {
  mvl::ClassBuilder cb(kEvaluator, "moravelcore.wrangle");
  cb.qualname(std::string("WrangleC.") + kEvaluator);
  cb.doc("Evaluates a checked, compiled formula on one row.");
  cb.method("__init__", {"self", mvl::Param("statement").str(), mvl::Param("registration_code").str()},
            impl<&evaluator_init>);
  cb.method("__call__", {"self", "row"}, impl<&evaluate_row>);
  cb.method("__reduce__", {"self"}, impl<&evaluator_reduce>);
  cb.method("__dask_tokenize__", {"self"}, impl<&evaluator_tokenize>);
  return cb.build();
}

bool is_default_range(py::handle index, Py_ssize_t n) {
  py::object range_index = mvl::attr("pandas", "RangeIndex");
  if (!py::isinstance(index, range_index)) return false;
  return py::cast<Py_ssize_t>(index.attr("start")) == 0 && py::cast<Py_ssize_t>(index.attr("step")) == 1 &&
         py::len(index) == static_cast<size_t>(n);
}

// pandas 3 never copies for set_axis (and deprecates the keyword).
py::object set_axis_uncopied(py::handle obj, py::handle labels) {
  if (pandas_copies_lazily()) return obj.attr("set_axis")(labels, py::arg("axis") = 0);
  return obj.attr("set_axis")(labels, py::arg("axis") = 0, py::arg("copy") = false);
}

// Constant columns are built on the positions 0..n-1, so a frame whose rows
// carry other labels (after a filter) is evaluated on positions and the
// result gets the frame's own labels back.
py::object eval_columnwise(py::handle df, py::handle engine, py::handle code, py::dict extra = py::dict()) {
  py::object frame = py::reinterpret_borrow<py::object>(df);
  py::object labels;
  Py_ssize_t n = 0;
  if (eng_is(engine, {"PANDAS", "RAPIDS"})) {
    labels = df.attr("index");
    n = static_cast<Py_ssize_t>(py::len(labels));
    if (is_default_range(labels, n)) {
      labels = py::object();
    } else if (eng_is(engine, {"PANDAS"})) {
      frame = set_axis_uncopied(df, mvl::attr("pandas", "RangeIndex")(n));
    } else {
      frame = df.attr("reset_index")(py::arg("drop") = true);
    }
  }
  py::dict locals;
  locals["df"] = frame;
  locals["WrangleC2"] = wrangle_c2();
  for (auto kv : extra) locals[kv.first] = kv.second;
  py::object result = eval_code(code, bare_globals(), locals);
  if (labels && mvl::has_attr(result, "index") && !py::isinstance<py::str>(result) &&
      mvl::has_attr(result, "__len__") && static_cast<Py_ssize_t>(py::len(result)) == n) {
    if (eng_is(engine, {"PANDAS"}) && py::isinstance(result, mvl::attr("pandas", "Series")))
      result = set_axis_uncopied(result, labels);
    else
      result.attr("index") = labels;
  }
  return result;
}

std::string called_function(py::handle node);
std::string catalogue_kind(const std::string& function);

// Dask turns object columns into Arrow texts, whose missing cell (pd.NA)
// compares, tests and counts otherwise than pandas' texts: in pandas
// col[city] == "Paris" is false on a missing city and LEN gives NaN, in
// Arrow both are missing, and an IF on them then gives a missing value. A
// partition's text columns of those types that the formula reads become
// objects holding a missing cell as NaN, as pandas reads texts from a file.
// Spark's batches hold every missing text as None (`objects_too`): their
// object columns read get NaN too.
py::object object_texts(py::handle part, const std::vector<py::object>& keys, bool objects_too) {
  if (keys.empty()) return py::reinterpret_borrow<py::object>(part);
  py::object columns = part.attr("columns");
  if (!truthy(columns.attr("is_unique"))) return py::reinterpret_borrow<py::object>(part);
  py::object np_dtype = mvl::attr("numpy", "dtype");
  py::object is_text = mvl::attr("pandas.api.types", "is_string_dtype");
  py::object dtypes = part.attr("dtypes");
  py::object out;
  for (const py::object& k : keys) {
    if (!truthy(columns.attr("__contains__")(k))) continue;
    py::object dtype = dtypes[k];
    bool objects = py::isinstance(dtype, np_dtype);
    if (objects ? !(objects_too && mvl::eq(dtype.attr("kind"), py::str("O"))) : !truthy(is_text(dtype))) continue;
    if (!out) out = part.attr("copy")(py::arg("deep") = false);
    py::object values = part[k].attr("to_numpy")(py::arg("dtype") = mvl::attr("builtins", "object"),
                                                 py::arg("na_value") = mvl::attr("numpy", "nan"));
    out.attr("isetitem")(columns.attr("get_loc")(k), values);
  }
  return out ? out : py::reinterpret_borrow<py::object>(part);
}

// Whether a column-wise expression gives the same values from either form of
// a partition's texts: columns, constants and text functions of those
// (UPPER(LEFT(c, 3)), IFNA(c, "x")) give a missing text for a missing one
// either way, and are left on Arrow's faster texts. `read` collects the
// columns the expression reads.
bool same_on_either_texts(py::handle node, std::vector<py::object>& read) {
  std::string type = mvl::type_name(node);
  if (type == "Constant") return true;
  if (type == "Subscript") {
    py::object key = node.attr("slice");
    if (mvl::type_name(key) == "Constant") read.push_back(key.attr("value"));
    return true;
  }
  if (type != "Call") {
    // Every column read is collected, whatever the answer.
    for (py::handle child : mvl::attr("ast", "iter_child_nodes")(node)) same_on_either_texts(child, read);
    return false;
  }
  std::string function = called_function(node);
  const std::string fast = "_fast";
  if (function.size() > fast.size() && function.compare(function.size() - fast.size(), fast.size(), fast) == 0)
    function.resize(function.size() - fast.size());
  bool same = !function.empty() && (function == "ifna" || catalogue_kind(function) == "T");
  for (py::handle arg : node.attr("args"))
    if (!same_on_either_texts(arg, read)) same = false;
  for (py::handle keyword : node.attr("keywords"))
    if (!same_on_either_texts(keyword.attr("value"), read)) same = false;
  return same;
}

bool is_numpy_kind(py::handle dtype, const char* kinds);

// The kind a column of the frame gives as it is (`dtype`): numbers, truths,
// dates, texts; empty for objects, which may hold anything (on Spark, whose
// object columns hold texts only, `objects_are_texts`).
std::string column_kind(py::handle dtype, bool objects_are_texts) {
  if (is_numpy_kind(dtype, "iuf")) return "f";
  if (is_numpy_kind(dtype, "b")) return "b";
  if (is_numpy_kind(dtype, "M")) return "M";
  if (is_numpy_kind(dtype, "O")) return objects_are_texts ? "T" : "";
  if (truthy(mvl::attr("pandas.api.types", "is_string_dtype")(dtype))) return "T";
  return "";
}

// A column reference of an expression tree (a row value `.vN`, or the frame
// indexed by a constant) to the kind its column gives; empty where not known.
using ColumnKinds = std::function<std::string(py::handle node)>;

std::string written_kind(py::handle node, bool& unknown, const ColumnKinds& columns);

// The row values in `texts`, an Arrow-backed text type, built from the
// texts' own bytes: a cast of the objects would check, copy and encode them
// all once more. Null when a value is neither a text nor missing, which only
// the cast converts as pandas does.
py::object arrow_texts(py::handle values, py::handle texts) {
  const Py_ssize_t n = PyList_GET_SIZE(values.ptr());
  py::object na = mvl::attr("pandas", "NA");
  Py_ssize_t bytes = 0;
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* v = PyList_GET_ITEM(values.ptr(), i);
    if (PyUnicode_Check(v)) {
      // UTF-8 takes at most one byte more per character than the text's kind.
      bytes += PyUnicode_IS_ASCII(v) ? PyUnicode_GET_LENGTH(v)
                                     : std::min(PyUnicode_KIND(v) + 1, 4) * PyUnicode_GET_LENGTH(v);
    } else if (!(v == Py_None || v == na.ptr() || (PyFloat_Check(v) && std::isnan(PyFloat_AS_DOUBLE(v))))) {
      return {};
    }
  }
  // pandas keeps its Arrow texts with 64-bit offsets.
  mvl::ArrowTextBuilder out(true, n, bytes);
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* v = PyList_GET_ITEM(values.ptr(), i);
    if (!PyUnicode_Check(v)) {
      out.null();
    } else if (!out.append_text(v)) {
      // A lone surrogate: the cast reports it.
      if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) throw py::error_already_set();
      PyErr_Clear();
      return {};
    }
  }
  return texts.attr("construct_array_type")()(out.finish());
}

// The Arrow-backed text type a declared type is or names, or null.
py::object arrow_text_type(py::handle declared) {
  if (declared.is_none()) return {};
  py::object dtype = PyUnicode_Check(declared.ptr()) ? mvl::attr("pandas.api.types", "pandas_dtype")(declared)
                                                     : py::reinterpret_borrow<py::object>(declared);
  if (!py::isinstance(dtype, mvl::attr("pandas", "StringDtype"))) return {};
  std::string storage = mvl::str(dtype.attr("storage"));
  if (storage != "pyarrow" && storage != "pyarrow_numpy") return {};
  return dtype;
}

// `values` (a Series) in the declared type: objects that are all texts or
// missing become Arrow texts from their bytes; anything else is cast.
py::object as_declared(py::handle values, py::handle dtype) {
  py::object texts = arrow_text_type(dtype);
  if (texts && is_numpy_kind(values.attr("dtype"), "O")) {
    py::object arrow = arrow_texts(values.attr("tolist")(), texts);
    if (arrow)
      return mvl::attr("pandas", "Series")(arrow, py::arg("index") = values.attr("index"),
                                           py::arg("name") = values.attr("name"), py::arg("copy") = false);
  }
  return values.attr("astype")(dtype);
}

// A partition whose texts are objects where the frame declares Arrow texts
// (Dask reads some files so): the columns read by a formula that gives the
// same values from either form are made Arrow texts of the declared type, so
// the text functions run on their bytes and give their texts in that type.
// A column holding anything but texts and missing cells stays as it is.
py::object arrow_inputs(py::handle part, const std::vector<py::object>& keys, py::handle texts) {
  if (keys.empty()) return py::reinterpret_borrow<py::object>(part);
  py::object columns = part.attr("columns");
  if (!truthy(columns.attr("is_unique"))) return py::reinterpret_borrow<py::object>(part);
  py::object dtypes = part.attr("dtypes");
  py::object out;
  for (const py::object& k : keys) {
    if (!truthy(columns.attr("__contains__")(k)) || !is_numpy_kind(dtypes[k], "O")) continue;
    py::object values = arrow_texts(part[k].attr("tolist")(), texts);
    if (!values) continue;
    if (!out) out = part.attr("copy")(py::arg("deep") = false);
    out.attr("isetitem")(columns.attr("get_loc")(k), values);
  }
  return out ? out : py::reinterpret_borrow<py::object>(part);
}

// A partition's statement with each call of a formula function wrapped in
// `.mvl_typed(i, call)` (i counts the calls in the order they are written,
// the same in every partition), and CREATE_INDICES read from `.mvl_positions`
// where the rows' positions in the whole frame are given. The statement has
// passed the allow-list; the two names cannot be written in a formula.
struct TypedRewriter {
  py::module_ ast;
  py::object ast_type;
  bool positions = false;
  long count = 0;

  py::object name(const char* id) {
    return ast.attr("Name")(py::arg("id") = id, py::arg("ctx") = ast.attr("Load")());
  }

  py::object wrap(py::handle node) {
    std::string function = called_function(node);
    if (function.empty()) {
      walk(node);
      return py::reinterpret_borrow<py::object>(node);
    }
    py::object index = ast.attr("Constant")(py::int_(count++));
    py::object inner = py::reinterpret_borrow<py::object>(node);
    if (positions && function == "create_indices_fast")
      inner = name(".mvl_positions");
    else
      walk(node);
    py::list args;
    args.append(index);
    args.append(inner);
    return ast.attr("Call")(py::arg("func") = name(".mvl_typed"), py::arg("args") = args,
                            py::arg("keywords") = py::list());
  }

  void walk(py::handle node) {
    for (py::handle field : node.attr("_fields")) {
      py::object value = py::getattr(node, field, py::none());
      if (PyList_Check(value.ptr())) {
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(value.ptr()); ++i) {
          py::handle item = PyList_GET_ITEM(value.ptr(), i);
          if (!py::isinstance(item, ast_type)) continue;
          py::object replaced = wrap(item);
          if (PyList_SetItem(value.ptr(), i, replaced.release().ptr()) < 0) throw py::error_already_set();
        }
      } else if (py::isinstance(value, ast_type)) {
        py::setattr(node, field, wrap(value));
      }
    }
  }
};

py::object typed_code(const py::str& statement, bool positions) {
  TypedRewriter rw{mvl::imp("ast"), {}, positions, 0};
  rw.ast_type = rw.ast.attr("AST");
  py::object tree = rw.ast.attr("parse")(statement, "<formula>", "eval");
  tree.attr("body") = rw.wrap(tree.attr("body"));
  rw.ast.attr("fix_missing_locations")(tree);
  return mvl::attr("builtins", "compile")(tree, "<formula>", "eval");
}

// A column-like value (a column, an array of rows), not a single value.
bool is_rows(py::handle value) {
  PyObject* ndim = PyObject_GetAttrString(value.ptr(), "ndim");
  if (!ndim) {
    mvl::clear_only();
    return false;
  }
  long n = PyLong_Check(ndim) ? PyLong_AsLong(ndim) : 0;
  Py_DECREF(ndim);
  return n >= 1 && mvl::has_attr(value, "dtype") && mvl::has_attr(value, "astype");
}

// `.mvl_typed(i, value)`: on a probe, notes the type of call i's values; in
// a partition, casts them to the type decided for the whole column, so
// every partition and every later call reads values of that one type.
py::object batch_typed(py::handle self, py::handle i, py::handle value) {
  py::object record = py::getattr(self, "_record", py::none());
  if (!record.is_none()) {
    if (is_rows(value)) record[i] = value.attr("dtype");
    return py::reinterpret_borrow<py::object>(value);
  }
  py::object types = self.attr("_types");
  if (types.is_none() || !is_rows(value)) return py::reinterpret_borrow<py::object>(value);
  py::object t = types.attr("get")(i);
  if (t.is_none() || mvl::eq(value.attr("dtype"), t)) return py::reinterpret_borrow<py::object>(value);
  return value.attr("astype")(t);
}

// Dask and Spark frames are evaluated column-wise one pandas partition at a
// time: the formula functions work on pandas columns, and each partition is
// translated with its own row count so constant columns match its rows.
constexpr const char* kBatch = "_FormulaBatchEvaluator";

py::object eval_batch(py::handle self, py::handle part) {
  py::object formula = self.attr("_formula"), engine = self.attr("_engine");
  py::object n = py::int_(py::len(part));
  py::str statement = translate(engine, n, formula, true, false);
  py::object frame = py::reinterpret_borrow<py::object>(part);
  // The rows' positions in the whole frame travel as a column of their own.
  py::object positions = self.attr("_positions"), at;
  if (!positions.is_none() && truthy(part.attr("columns").attr("__contains__")(positions))) {
    at = part[positions].attr("to_numpy")().attr("reshape")(-1, 1);
    py::list drop;
    drop.append(positions);
    frame = part.attr("drop")(py::arg("columns") = drop);
  }
  if (eng_is(engine, {"PANDAS"}) && py::isinstance(part, mvl::attr("pandas", "DataFrame"))) {
    // The columns whose texts are read as pandas' objects: the same in every
    // partition (their statements differ in the row count only).
    py::object texts = py::getattr(self, "_object_texts", py::none());
    if (texts.is_none()) {
      std::vector<py::object> read;
      py::object tree = mvl::attr("ast", "parse")(statement, "<formula>", "eval");
      py::list keys, same;
      if (!same_on_either_texts(tree.attr("body"), read))
        for (const py::object& k : read) keys.append(k);
      else
        for (const py::object& k : read) same.append(k);
      texts = py::tuple(keys);
      self.attr("_object_texts") = texts;
      self.attr("_same_texts") = py::tuple(same);
    }
    std::vector<py::object> keys;
    for (py::handle k : texts) keys.push_back(py::reinterpret_borrow<py::object>(k));
    frame = object_texts(frame, keys, truthy(self.attr("_spark")));
    if (py::object declared = arrow_text_type(self.attr("_dtype"))) {
      keys.clear();
      for (py::handle k : self.attr("_same_texts")) keys.push_back(py::reinterpret_borrow<py::object>(k));
      frame = arrow_inputs(frame, keys, declared);
    }
  }
  py::object code = check_and_compile(statement, "df", {}).code;
  py::dict extra;
  if (!self.attr("_types").is_none() || !py::getattr(self, "_record", py::none()).is_none() || at) {
    code = typed_code(statement, static_cast<bool>(at));
    extra[".mvl_typed"] = self.attr("_typed");
    if (at) extra[".mvl_positions"] = at;
  }
  py::object result = eval_columnwise(frame, engine, code, extra);
  py::object series = mvl::attr("pandas", "Series");
  if (!py::isinstance(result, series)) {
    // An array of one column (CREATE_INDICES) is its rows' values, as
    // pandas sets it as a column.
    if (mvl::is_instance(result, mvl::attr("numpy", "ndarray")) && py::cast<long>(result.attr("ndim")) == 2 &&
        mvl::eq(result.attr("shape")[py::int_(1)], py::int_(1)))
      result = result[py::make_tuple(mvl::attr("builtins", "slice")(py::none()), py::int_(0))];
    result = series(result, py::arg("index") = part.attr("index"));
  }
  result.attr("name") = self.attr("_name");
  // pandas-on-Spark takes dates in nanoseconds only; a date value made
  // column-wide (TODAY(), NOW()) is one of microseconds.
  if (truthy(self.attr("_spark")) && mvl::eq(result.attr("dtype").attr("kind"), py::str("M")) &&
      !mvl::eq(result.attr("dtype"), py::str("datetime64[ns]")))
    result = result.attr("astype")(py::str("datetime64[ns]"));
  // A declared type the values were not seen to take (the formula could not
  // run on no rows): every partition is cast to it.
  py::object dtype = self.attr("_dtype");
  if (!dtype.is_none() && !mvl::eq(result.attr("dtype"), dtype)) result = as_declared(result, dtype);
  return result;
}

void batch_init(py::handle self, py::handle formula, py::handle engine, py::handle name, py::handle dtype,
                py::handle spark, py::handle types, py::handle positions) {
  self.attr("_formula") = formula;
  self.attr("_engine") = engine;
  self.attr("_name") = name;
  self.attr("_dtype") = dtype;
  self.attr("_spark") = py::bool_(truthy(spark));
  self.attr("_types") = types.is_none() ? py::object(py::none())
                                        : py::object(py::dict(py::reinterpret_borrow<py::object>(types)));
  self.attr("_positions") = positions;
}

py::object batch_reduce(py::handle self) {
  return py::make_tuple(py::type::of(self),
                        py::make_tuple(self.attr("_formula"), self.attr("_engine"), self.attr("_name"),
                                       self.attr("_dtype"), self.attr("_spark"), self.attr("_types"),
                                       self.attr("_positions")));
}

py::object batch_tokenize(py::handle self) {
  return py::make_tuple(py::str(kBatch), self.attr("_formula"), self.attr("_engine"), self.attr("_name"),
                        py::str(self.attr("_dtype")), self.attr("_spark"), py::str(self.attr("_types")),
                        self.attr("_positions"));
}

py::object make_batch_evaluator(py::handle formula, const char* engine, py::handle name,
                                py::handle dtype = py::none(), bool spark = false,
                                py::handle types = py::none(), py::handle positions = py::none()) {
  py::object cls = this_module()("WrangleC").attr(kBatch);
  return cls(formula, py::str(engine), name, dtype, py::bool_(spark), types, positions);
}

py::object build_batch_class() {
  mvl::ClassBuilder cb(kBatch, "moravelcore.wrangle");
  cb.qualname(std::string("WrangleC.") + kBatch);
  cb.doc("Evaluates a formula column-wise on one pandas partition of a larger frame.");
  cb.method("__init__",
            {"self", mvl::Param("formula").str(), mvl::Param("engine").str(), "name",
             mvl::Param("dtype").def(py::none()), mvl::Param("spark").def(py::bool_(false)),
             mvl::Param("types").def(py::none()), mvl::Param("positions").def(py::none())},
            impl<&batch_init>);
  cb.method("__call__", {"self", "part"}, impl<&eval_batch>);
  cb.method("_typed", {"self", "i", "value"}, impl<&batch_typed>);
  cb.method("__reduce__", {"self"}, impl<&batch_reduce>);
  cb.method("__dask_tokenize__", {"self"}, impl<&batch_tokenize>);
  return cb.build();
}

// The columns the formula reads, as a selection of `df`: the whole frame when
// it reads none, or when a selection would not present the same columns (a
// missing or repeated label).
py::object read_columns(py::handle df, const std::vector<py::object>& keys) {
  py::object whole = py::reinterpret_borrow<py::object>(df);
  if (keys.empty()) return whole;
  py::object cols = df.attr("columns");
  if (!truthy(cols.attr("is_unique")) || py::cast<int>(cols.attr("nlevels")) != 1) return whole;
  py::list picked;
  for (const py::object& k : keys) {
    if (!PyUnicode_Check(k.ptr()) || !cols.contains(k)) return whole;
    if (!picked.contains(k)) picked.append(k);
  }
  if (py::len(picked) == py::len(cols)) return whole;
  return df[picked];
}

const char* dask_text_type();

bool is_numpy_kind(py::handle dtype, const char* kinds) {
  if (!py::isinstance(dtype, mvl::attr("numpy", "dtype"))) return false;
  std::string kind = mvl::str(dtype.attr("kind"));
  return kind.size() == 1 && std::string(kinds).find(kind[0]) != std::string::npos;
}

// One row of the frame's types with a missing cell in every column that can
// hold one (numpy's integers and truths cannot): NaN in objects, as pandas
// reads a missing text from a file.
py::object missing_row(py::handle made_up) {
  py::object row = made_up.attr("iloc")[py::make_tuple(py::list(py::make_tuple(0)))];
  py::object series = mvl::attr("pandas", "Series");
  py::object index = row.attr("index");
  py::list dtypes = row.attr("dtypes").attr("tolist")();
  for (size_t i = 0; i < py::len(dtypes); ++i) {
    py::handle dtype = dtypes[i];
    if (is_numpy_kind(dtype, "iub")) continue;
    py::object gap = is_numpy_kind(dtype, "O") ? mvl::attr("numpy", "nan") : py::none();
    row.attr("isetitem")(py::int_(i), series(py::make_tuple(gap), py::arg("index") = index,
                                              py::arg("dtype") = dtype));
  }
  return row;
}

// One row of made-up values of each column's type (a missing cell where no
// value of the type is at hand), for a formula's kind on Spark.
py::object made_up_row(py::handle empty) {
  py::module_ types = mvl::imp("pandas.api.types");
  py::object series = mvl::attr("pandas", "Series");
  py::dict columns;
  Py_ssize_t i = 0;
  for (py::handle dtype : empty.attr("dtypes").attr("tolist")()) {
    py::object value = py::none();
    if (truthy(types.attr("is_bool_dtype")(dtype)))
      value = py::bool_(true);
    else if (truthy(types.attr("is_integer_dtype")(dtype)))
      value = py::int_(1);
    else if (truthy(types.attr("is_float_dtype")(dtype)))
      value = py::float_(1.0);
    else if (truthy(types.attr("is_datetime64_any_dtype")(dtype)))
      value = mvl::attr("pandas", "Timestamp")("2000-01-01");
    else if (truthy(types.attr("is_object_dtype")(dtype)) || truthy(types.attr("is_string_dtype")(dtype)))
      value = py::str("foo");
    columns[py::int_(i++)] = series(py::make_tuple(value), py::arg("dtype") = dtype);
  }
  return mvl::attr("pandas", "DataFrame")(columns).attr("set_axis")(empty.attr("columns"), py::arg("axis") = 1);
}

// --- One type for the whole column on Dask and Spark ------------------------
//
// A partition gives the types pandas gives its own rows: integers where none
// passes 64 bits or is missing, truths where no text is missing. pandas gives
// the whole column's, wider where any row needs it. The type of each call of
// the formula is decided once, here, from a few made-up rows, and every
// partition's values are cast to it as each call returns, so later calls
// read values of that type too (STR(HOUR(col[d])) reads the hours as pandas
// holds them, floats where a date may be missing).

// The type of each call's values on a small pandas frame (call number ->
// dtype); empty when the formula cannot run there.
py::dict probe_call_types(py::handle formula, py::handle name, bool spark, py::handle positions,
                          py::handle frame) {
  py::object ev = make_batch_evaluator(formula, "PANDAS", name, py::none(), spark, py::none(), positions);
  py::dict record;
  ev.attr("_record") = record;
  try {
    ev(frame);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    return py::dict();
  }
  return record;
}

// The integer columns among those the formula reads.
py::list integer_columns(py::handle made_up, const std::vector<py::object>& keys) {
  py::list out;
  py::object columns = made_up.attr("columns");
  if (!truthy(columns.attr("is_unique"))) return out;
  py::object dtypes = made_up.attr("dtypes");
  for (const py::object& k : keys)
    if (columns.contains(k) && is_numpy_kind(dtypes[k], "iu") && !out.contains(k)) out.append(k);
  return out;
}

// Two made-up rows whose integer columns `cols` hold `lows` and `highs`.
py::object extreme_rows(py::handle made_up, py::list cols, py::handle lows, py::handle highs) {
  py::object rows = made_up.attr("iloc")[py::make_tuple(py::list(py::make_tuple(0, 0)))].attr("reset_index")(
      py::arg("drop") = true);
  py::object series = mvl::attr("pandas", "Series");
  py::object columns = made_up.attr("columns");
  for (size_t j = 0; j < py::len(cols); ++j) {
    py::object dtype = made_up.attr("dtypes")[cols[j]];
    py::object values =
        series(py::make_tuple(lows[py::int_(j)], highs[py::int_(j)]), py::arg("dtype") = dtype);
    rows.attr("isetitem")(columns.attr("get_loc")(cols[j]), values);
  }
  return rows;
}

// pandas' nullable types (Int64, Float64, boolean), as the column-wise
// twins give where a text is missing.
bool is_nullable_type(py::handle dtype) {
  if (py::isinstance(dtype, mvl::attr("numpy", "dtype"))) return false;
  py::module_ types = mvl::imp("pandas.api.types");
  return truthy(types.attr("is_extension_array_dtype")(dtype)) &&
         (truthy(types.attr("is_numeric_dtype")(dtype)) || truthy(types.attr("is_bool_dtype")(dtype)));
}

// Notes in `target` the calls whose numbers or truths (`base`) a probe
// shows wider: numpy's integers or truths as floats or objects, or numpy's
// numbers or truths as pandas' nullable type (`floats_only`: floats, as
// integers past 64 bits give; objects there come from another branch of an
// IF). Two widenings of one call meet in the wider: objects over all,
// floats over integers.
bool widen_calls(py::dict base, py::dict probe, std::map<long, py::object>& target,
                 bool floats_only = false) {
  bool any = false;
  py::object objects = mvl::attr("numpy", "dtype")(py::str("O"));
  py::object floats = mvl::attr("numpy", "dtype")(py::str("float64"));
  for (auto kv : probe) {
    if (!base.contains(kv.first)) continue;
    py::object was = base[kv.first];
    py::handle now = kv.second;
    if (mvl::eq(was, now)) continue;
    py::object wider;
    if (is_numpy_kind(was, floats_only ? "iu" : "iub") && is_numpy_kind(now, floats_only ? "f" : "fO"))
      wider = is_numpy_kind(now, "O") || is_numpy_kind(was, "b") ? objects : floats;
    else if (!floats_only && is_numpy_kind(was, "iubf") && is_nullable_type(now))
      wider = py::reinterpret_borrow<py::object>(now);
    else
      continue;
    long i = py::cast<long>(kv.first);
    auto had = target.find(i);
    if (had != target.end() && !mvl::eq(had->second, wider)) {
      if (is_numpy_kind(had->second, "O") || is_numpy_kind(wider, "O"))
        wider = objects;
      else if (is_numpy_kind(had->second, "f") || is_numpy_kind(wider, "f"))
        wider = floats;
    }
    target[i] = wider;
    any = true;
  }
  return any;
}

// The type of each call's values on the whole column, where it is wider
// than a partition's own: a dict by call number (a call not in it keeps
// its own type), or None. A missing cell in a column that can hold one
// widens as pandas widens it; integers past 64 bits widen only where the
// integer columns read hold such values (`extremes` reads their least and
// greatest values, once, only when the formula could overflow at all).
// The made-up rows may hold a missing cell already (Dask's texts do), so
// the types of no rows, those a partition without one gives, widen too.
py::object decide_call_types(py::handle formula, py::handle name, bool spark, py::handle positions,
                             py::handle made_up, const std::vector<py::object>& keys,
                             const std::function<py::object(py::list)>& extremes) {
  py::dict base = probe_call_types(formula, name, spark, positions, made_up);
  if (py::len(base) == 0) return py::none();
  std::map<long, py::object> target;
  py::dict missing = probe_call_types(formula, name, spark, positions, missing_row(made_up));
  widen_calls(base, missing, target);
  py::object none = made_up.attr("iloc")[mvl::attr("builtins", "slice")(0, 0)];
  py::dict no_rows = probe_call_types(formula, name, spark, positions, none);
  widen_calls(no_rows, base, target);
  widen_calls(no_rows, missing, target);
  py::list cols = integer_columns(made_up, keys);
  if (py::len(cols) > 0) {
    py::list lows, highs;
    py::object iinfo = mvl::attr("numpy", "iinfo");
    for (py::handle c : cols) {
      py::object info = iinfo(made_up.attr("dtypes")[c]);
      lows.append(info.attr("min"));
      highs.append(info.attr("max"));
    }
    std::map<long, py::object> could;
    py::object bounds = extreme_rows(made_up, cols, lows, highs);
    if (widen_calls(base, probe_call_types(formula, name, spark, positions, bounds), could, true)) {
      py::object seen = extremes(cols);  // (least values, greatest values), or None
      if (!seen.is_none())
        widen_calls(base,
                    probe_call_types(formula, name, spark, positions,
                                     extreme_rows(made_up, cols, seen[py::int_(0)], seen[py::int_(1)])),
                    target, true);
    }
  }
  if (target.empty()) return py::none();
  py::dict types;
  for (auto& [i, t] : target) types[py::int_(i)] = t;
  return types;
}

// The least and greatest values of integer columns, or None where there
// are no rows (a missing extreme).
py::object seen_extremes(py::object lows, py::object highs) {
  if (truthy(lows.attr("isna")().attr("any")()) || truthy(highs.attr("isna")().attr("any")()))
    return py::none();
  return py::make_tuple(lows.attr("tolist")(), highs.attr("tolist")());
}

// The column that carries each row's position in the whole frame, for
// CREATE_INDICES (the row numbers across the frame, in its order).
constexpr const char* kPositions = "__mvl_row_position__";

bool calls_create_indices(py::handle formula) {
  py::str statement = translate(py::str("PANDAS"), py::int_(0), formula, true, false);
  return mvl::str(statement).find("mvl_create_indices_fast") != std::string::npos;
}

// The one kind the formula as written gives ("f", "b", "T", "M"), from the
// columns of `made_up` it reads; empty where not one or not known.
std::string written_formula_kind(py::handle formula, py::handle made_up, bool objects_are_texts) {
  py::str statement = translate(py::str("PANDAS"), py::int_(0), formula, true, false);
  py::object tree = mvl::attr("ast", "parse")(statement, "<formula>", "eval");
  py::object dtypes = made_up.attr("dtypes");
  py::object columns = made_up.attr("columns");
  ColumnKinds kinds = [&](py::handle node) -> std::string {
    if (mvl::type_name(node) != "Subscript" || mvl::type_name(node.attr("slice")) != "Constant") return "";
    py::object key = node.attr("slice").attr("value");
    if (!truthy(columns.attr("is_unique")) || !columns.contains(key)) return "";
    return column_kind(dtypes[key], objects_are_texts);
  };
  bool unknown = false;
  std::string written = written_kind(tree.attr("body"), unknown, kinds);
  if (written == "O" || unknown) return "";
  return written;
}

// The type pandas gives rows where it gives objects on none: IF(False,
// col[b], 0) holds numbers. Taken from the made-up rows when the formula as
// written gives values of one kind, that kind; else null.
py::object no_rows_objects_type(py::handle formula, py::handle made_up, py::handle values,
                                bool objects_are_texts) {
  if (!is_numpy_kind(values.attr("dtype"), "iufbM")) return {};
  std::string written = written_formula_kind(formula, made_up, objects_are_texts);
  if (written.empty()) return {};
  std::string got = column_kind(values.attr("dtype"), false);
  return got == written ? py::object(values.attr("dtype")) : py::object();
}

py::object eval_partitioned(py::handle whole, py::handle engine, py::handle formula, py::handle new_column,
                            py::handle dtype, bool typed, const std::vector<py::object>& keys) {
  // Only the columns read travel through the partitions: a frame read from a
  // file then parses no others.
  py::object df =
      eng_is(engine, {"DASK"}) ? read_columns(whole, keys) : py::reinterpret_borrow<py::object>(whole);
  // CREATE_INDICES numbers the rows across the whole frame: each row
  // carries its position, counted in the frame's order.
  py::object positions = py::none();
  if (calls_create_indices(formula)) {
    positions = py::str(kPositions);
    if (eng_is(engine, {"SPARK"})) {
      // A column of the frame itself, so the values join it as its own;
      // it goes once the step's column is set. Spark numbers the rows in
      // their current order (a sort's too; the frame's own order column
      // keeps the order rows were made in).
      py::module_ f = mvl::imp("pyspark.sql.functions");
      py::object ids =
          mvl::attr("pyspark.sql", "Window").attr("orderBy")(f.attr("monotonically_increasing_id")());
      py::object number = f.attr("row_number")().attr("over")(ids).attr("__sub__")(1).attr("cast")("long");
      // The number, whatever the column it replaces.
      py::object replace = mvl::attr("functools", "partial")(
          f.attr("when")(f.attr("lit")(true), number).attr("otherwise"));
      set_column(df, positions, py::int_(1));
      set_column(df, positions, df[positions].attr("spark").attr("transform")(replace));
    } else if (eng_is(engine, {"DASK"})) {
      Kw one;
      one(kPositions, py::int_(1));
      df = call_kw(df.attr("assign"), py::tuple(), one);
      Kw count;
      count(kPositions, df[positions].attr("cumsum")().attr("__sub__")(1));
      df = call_kw(df.attr("assign"), py::tuple(), count);
    }
  }
  if (eng_is(engine, {"SPARK"})) try {
    // A Spark column holds one type in every batch. Where pandas gives
    // objects on no rows (texts, or texts beside numbers, as IF("big", 0)
    // gives), every batch gives texts: Arrow refuses a number under a text
    // column, and a batch of one branch only would give another type.
    py::object empty = spark_empty(df);
    py::object made_up = made_up_row(empty);
    auto extremes = [&](py::list cols) {
      py::list which;
      which.append("min");
      which.append("max");
      py::object agg = df[cols].attr("agg")(which).attr("to_pandas")();
      return seen_extremes(agg.attr("iloc")[py::int_(0)], agg.attr("iloc")[py::int_(1)]);
    };
    py::object types = decide_call_types(formula, new_column, true, positions, made_up, keys, extremes);
    auto batch = [&](py::handle declared) {
      return make_batch_evaluator(formula, "PANDAS", new_column, declared, true, types, positions);
    };
    py::object ev = batch(py::none());
    py::object dtype;
    try {
      dtype = ev(empty).attr("dtype");
      if (mvl::eq(dtype.attr("kind"), py::str("O"))) {
        py::object rows;
        try {
          rows = no_rows_objects_type(formula, made_up, ev(made_up), true);
        } catch (py::error_already_set& e) {
          mvl::catch_only(e);
        }
        // Truths beside a missing cell (ISDIGIT of a missing text), which
        // pandas holds as objects: Spark's truths hold the missing cell as
        // null, and pandas' nullable boolean is their type in every batch.
        if (!rows && written_formula_kind(formula, made_up, true) == "b")
          rows = mvl::attr("pandas", "BooleanDtype")();
        dtype = rows ? rows : py::str("string");
        ev = batch(dtype);
      }
    } catch (py::error_already_set& e) {
      mvl::catch_only(e);
    }
    // The step's column joins the frame; the rows' positions go.
    auto joined = [&](py::object made) {
      set_column(df, new_column, made);
      if (!positions.is_none()) df.attr("pop")(positions);
      return df;
    };
    if (!dtype) {
      // The formula cannot run on no rows. One that fails on a made-up row of
      // the frame's types too raises its own error now, as on pandas and
      // Dask; otherwise that row gives the type, as Dask's made-up rows do
      // (texts again where it gives objects), and Spark is told it.
      dtype = ev(made_up).attr("dtype");
      if (mvl::eq(dtype.attr("kind"), py::str("O"))) {
        dtype = py::str("string");
        ev = batch(dtype);
      }
    }
    return joined(transform_batch_as(df, ev, mvl::attr("pandas.api.types", "pandas_dtype")(dtype)));
  } catch (py::error_already_set&) {
    // A step that fails leaves the frame as it was.
    if (!positions.is_none() && truthy(df.attr("columns").attr("__contains__")(positions)))
      df.attr("pop")(positions);
    throw;
  }
  py::object ev = make_batch_evaluator(formula, eng_is(engine, {"DASK"}) ? "PANDAS" : "RAPIDS", new_column);
  py::object meta;
  if (eng_is(engine, {"DASK"})) {
    py::object made_up_rows = df.attr("_meta_nonempty");
    py::object types =
        decide_call_types(formula, new_column, false, positions, made_up_rows, keys, [&](py::list cols) {
          py::object picked = df[cols];
          py::object seen = mvl::attr("dask", "compute")(picked.attr("min")(), picked.attr("max")());
          return seen_extremes(seen[py::int_(0)], seen[py::int_(1)]);
        });
    auto batch = [&](py::handle declared) {
      return make_batch_evaluator(formula, "PANDAS", new_column, declared, false, types, positions);
    };
    ev = batch(py::none());
    // pandas computes the values whatever the return type says, and Dask's
    // partitions compute pandas' values: the empty partition gives their
    // type (Arrow texts where pandas has objects), else Dask's made-up rows
    // do (a formula such as RAND() builds no column of no rows), each
    // partition cast to that. A formula that runs on neither declares the
    // return type, in the types that hold missing rows and Dask's texts.
    try {
      meta = ev(df.attr("_meta"));
      // Objects on no rows (IF(c, "big", 0)): a partition whose rows all
      // take one branch would give numbers or texts.
      // Arrow texts on no rows: a partition whose texts are objects (Dask
      // reads some files so) gives its texts in that type as well.
      if (mvl::eq(meta.attr("dtype"), mvl::attr("numpy", "dtype")(py::str("O")))) {
        // Unless the formula as written gives one kind (IF(False, col[b], 0)).
        py::object rows;
        try {
          rows = no_rows_objects_type(formula, made_up_rows, ev(made_up_rows), false);
        } catch (py::error_already_set& e) {
          mvl::catch_only(e);
        }
        if (rows) meta = meta.attr("astype")(rows);
        ev = batch(meta.attr("dtype"));
      } else if (arrow_text_type(meta.attr("dtype"))) {
        ev = batch(meta.attr("dtype"));
      }
    } catch (py::error_already_set& e) {
      mvl::catch_only(e);
    }
    // Dask's own inference runs the formula on these made-up rows too, and
    // would bury the formula's error under "Metadata inference failed".
    std::optional<py::error_already_set> made_up_error;
    if (!meta) {
      try {
        py::object made_up = ev(made_up_rows);
        if (py::isinstance(made_up, mvl::attr("pandas", "Series"))) {
          meta = made_up.attr("iloc")[mvl::attr("builtins", "slice")(0)];
          ev = batch(meta.attr("dtype"));
        }
      } catch (py::error_already_set& e) {
        mvl::catch_only(e);
        made_up_error = std::move(e);
      }
    }
    if (!meta && typed) {
      py::object declared = py::reinterpret_borrow<py::object>(dtype);
      if (mvl::eq(declared, py::str("i8")))
        declared = py::str("float64");
      else if (mvl::eq(declared, py::str("object")))
        declared = py::str(dask_text_type());
      ev = batch(declared);
      meta = py::make_tuple(new_column, declared);
    }
    if (!meta && made_up_error) throw *made_up_error;
    // numpy's integers and truths on no rows are floats (YEAR of dates,
    // LEN) or objects (STARTSWITH) in a partition with a missing cell, and
    // stay as they are in one without: one row of missing cells shows the
    // type, which every partition takes, as pandas gives for a column with
    // a missing cell.
    if (meta && py::isinstance(meta, mvl::attr("pandas", "Series")) && is_numpy_kind(meta.attr("dtype"), "iub")) {
      py::object gap;
      try {
        gap = ev(missing_row(made_up_rows)).attr("dtype");
      } catch (py::error_already_set& e) {
        mvl::catch_only(e);  // the formula cannot run on missing cells: each partition's rows decide
      }
      if (gap && !mvl::eq(gap, meta.attr("dtype")) && is_numpy_kind(gap, "fO")) {
        py::object target = mvl::attr("numpy", "dtype")(py::str(is_numpy_kind(gap, "f") ? "float64" : "O"));
        ev = batch(target);
        meta = meta.attr("astype")(target);
      }
    }
    // Every partition takes the floats the frame declares: rows that all
    // take one branch of IF(c, col[x], 0) give that branch's integers, not
    // the type of both that no rows give. (A cast to integers would fail on
    // a partition's missing cell instead.)
    if (meta && py::isinstance(meta, mvl::attr("pandas", "Series")) && ev.attr("_dtype").is_none() &&
        is_numpy_kind(meta.attr("dtype"), "f"))
      ev = batch(meta.attr("dtype"));
  } else if (typed) {
    meta = py::make_tuple(new_column, dtype);
  } else {
    // The empty partition gives the result's type; Dask infers it itself
    // when the formula cannot run on no rows.
    try {
      meta = ev(df.attr("_meta"));
    } catch (py::error_already_set& e) {
      mvl::catch_only(e);
    }
  }
  // On Dask the whole frame comes back. A formula of the whole frame's
  // columns makes its column in the same task as each partition; one of
  // some columns reads those only, and Dask plans their read with the
  // frame's (a projection of both reads the columns both need).
  if (eng_is(engine, {"DASK"}) && df.is(whole)) return set_partition_column(whole, new_column, ev, meta);
  py::object values =
      meta ? df.attr("map_partitions")(ev, py::arg("meta") = meta) : df.attr("map_partitions")(ev);
  if (!eng_is(engine, {"DASK"})) return values;
  // A Dask frame's setitem only builds its graph: pandas' chained-assignment
  // option would not reach the partitions, and pandas 3 deprecates it.
  if (PyObject_SetItem(whole.ptr(), new_column.ptr(), values.ptr()) < 0) throw py::error_already_set();
  return py::reinterpret_borrow<py::object>(whole);
}

// The type the frame's values array has (the one a row-wise apply reads):
// the common type of its columns. Null when a column is not a plain numpy
// one; when the types differ and none is object, an empty frame's array
// tells.
py::object interleaved_type(py::handle df, bool& plain) {
  py::object np_dtype = mvl::attr("numpy", "dtype");
  py::object object_type = np_dtype(py::str("O"));
  py::list types = df.attr("dtypes").attr("tolist")();
  plain = true;
  bool same = true, any_object = false;
  for (py::handle t : types) {
    if (!py::isinstance(t, np_dtype)) {
      plain = false;
      return {};
    }
    if (mvl::eq(t, object_type)) any_object = true;
    if (!mvl::eq(t, types[0])) same = false;
  }
  if (types.empty()) return {};
  if (same) return types[0];
  if (any_object) return object_type;
  return df.attr("iloc")[mvl::attr("builtins", "slice")(0)].attr("values").attr("dtype");
}

// The values of the keys' columns as a row-wise apply shows them. Objects
// come as lists (their items are the objects themselves), other arrays as
// arrays, read item by item into the numpy scalars a row holds. False when
// the frame is one apply must handle.
bool row_columns(py::handle df, const std::vector<py::object>& keys, std::vector<py::object>& columns,
                 bool& objects) {
  bool plain = false;
  py::object type = interleaved_type(df, plain);
  py::object values;
  std::string kind;
  if (plain && type) {
    kind = mvl::str(type.attr("kind"));
  } else {
    // Extension columns: the frame's own interleaving decides their values.
    py::object dtypes = df.attr("dtypes");
    py::object is_ext = mvl::attr("pandas.api.types", "is_extension_array_dtype");
    if (py::cast<Py_ssize_t>(dtypes.attr("nunique")()) == 1 &&
        truthy(is_ext(dtypes.attr("iloc")[py::int_(0)])))
      return false;
    // Several column types: the values array has the frame's common type,
    // an extension one read as objects, and each column's values are its own
    // converted to that type, so only the columns read are converted.
    py::object common = mvl::attr("pandas.core.dtypes.cast", "find_common_type")(dtypes.attr("tolist")());
    if (py::isinstance(common, mvl::attr("pandas", "SparseDtype"))) {
      values = df.attr("values");
      if (!py::isinstance(values, mvl::attr("numpy", "ndarray"))) return false;
      kind = mvl::str(values.attr("dtype").attr("kind"));
    } else {
      type = py::isinstance(common, mvl::attr("numpy", "dtype")) ? common
                                                                 : mvl::attr("numpy", "dtype")(py::str("O"));
      kind = mvl::str(type.attr("kind"));
    }
  }
  if (kind == "m" || kind == "M") return false;
  objects = kind == "O";
  py::object slice_all = mvl::attr("builtins", "slice")(py::none());
  py::object cols = df.attr("columns");
  for (const py::object& k : keys) {
    py::object column;
    if (values)
      column = values[py::make_tuple(slice_all, cols.attr("get_loc")(k))];
    else
      column = df[k].attr("to_numpy")(py::arg("dtype") = type);
    columns.push_back(objects ? column.attr("tolist")() : column);
  }
  return true;
}

// Row by row on a pandas frame without building a Series per row. The
// allow-list guarantees the expression only reads the row by constant keys,
// so each row is one call of the row function with the values of those keys;
// the values are the ones the frame's row-wise apply would show (taken from
// the same interleaved array). Returns an empty handle when the frame is one
// apply must handle. With `texts` (an Arrow-backed text type) values that are
// all texts or missing come in that type.
py::object native_rows(py::handle df, const py::str& statement, py::handle globals, py::handle texts = {}) {
  Py_ssize_t n = static_cast<Py_ssize_t>(py::len(df));
  // apply() on no rows calls the function once on an empty row to guess the
  // result's shape, which a formula cannot survive; no rows give no values.
  if (n == 0)
    return mvl::attr("pandas", "Series")(py::list(), py::arg("index") = df.attr("index"),
                                         py::arg("dtype") = "object");
  py::object cols = df.attr("columns");
  // Labels of several levels select groups of columns, which only the
  // frame's own rows present as apply does.
  if (!truthy(cols.attr("is_unique")) || mvl::str(cols.attr("dtype")) != "object" ||
      py::cast<int>(cols.attr("nlevels")) != 1)
    return {};
  RowFunction rf = make_row_function(statement, globals);
  for (const py::object& k : rf.keys)
    if (!PyUnicode_Check(k.ptr()) || !cols.contains(k)) return {};
  bool objects = false;
  std::vector<py::object> columns;
  if (!row_columns(df, rf.keys, columns, objects)) return {};
  for (const py::object& c : columns)
    if (static_cast<Py_ssize_t>(py::len(c)) != n) return {};
  const size_t width = columns.size();
  std::vector<PyObject*> argv(width + 1, nullptr);
  py::object c2 = wrangle_c2();
  argv[0] = c2.ptr();
  CallPlan plan;
  const bool direct = plan_calls(rf.body, c2, plan);
  py::list results(n);
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (objects) {
      // Borrowed: the lists are ours and nothing the call can reach changes them.
      for (size_t c = 0; c < width; ++c) argv[c + 1] = PyList_GET_ITEM(columns[c].ptr(), i);
    } else {
      for (size_t c = 0; c < width; ++c) {
        PyObject* v = PySequence_GetItem(columns[c].ptr(), i);
        if (!v) {
          for (size_t d = 0; d < c; ++d) Py_DECREF(argv[d + 1]);
          throw py::error_already_set();
        }
        argv[c + 1] = v;
      }
    }
    PyObject* r = direct ? run_plan(plan, argv.data() + 1)
                         : PyObject_Vectorcall(rf.fn.ptr(), argv.data(), width + 1, nullptr);
    if (!objects)
      for (size_t c = 0; c < width; ++c) Py_DECREF(argv[c + 1]);
    if (!r) throw py::error_already_set();
    PyList_SET_ITEM(results.ptr(), i, r);
  }
  if (texts) {
    py::object values = arrow_texts(results, texts);
    if (values)
      return mvl::attr("pandas", "Series")(values, py::arg("index") = df.attr("index"),
                                           py::arg("copy") = false);
  }
  return mvl::attr("pandas", "Series")(results, py::arg("index") = df.attr("index"));
}

// Dask frames row by row: each pandas partition goes through the native row
// loop (the frame's own apply where that loop declines), so no row becomes
// a Series. The declared column and type are those of apply with meta.
constexpr const char* kRowBatch = "_FormulaRowBatchEvaluator";

// The declared types every partition's values are cast to. Booleans are
// nullable: a missing value would silently read as false.
bool is_cast_type(const std::string& dtype) {
  return dtype == "float64" || dtype == "datetime64[ns]" || dtype == "string[pyarrow]" || dtype == "object" ||
         dtype == "boolean" || dtype == "string";
}

// Values a cast to the declared type would not convert but make up: numbers
// under Date Time become instants after 1970, numbers or texts under
// Boolean true or false. pandas keeps them as they are, and Dask cannot
// declare them, so the partition fails with the column and both types.
void check_fits(py::handle values, const std::string& dtype, py::handle name) {
  if (dtype != "datetime64[ns]" && dtype != "boolean") return;
  std::string kind = mvl::str(values.attr("dtype").attr("kind"));
  bool fits;
  if (dtype == "datetime64[ns]") {
    fits = kind == "M" || kind == "O";  // texts and dates are read as pandas reads them
  } else {
    fits = kind == "b";
    if (kind == "O") {
      std::string inferred =
          mvl::str(mvl::attr("pandas.api.types", "infer_dtype")(values, py::arg("skipna") = true));
      fits = inferred == "boolean" || inferred == "empty";
    }
  }
  if (!fits)
    mvl::type_error("The formula's values for column '" + mvl::str(name) + "' are " +
                    mvl::str(values.attr("dtype")) + ", not of its return type " +
                    (dtype == "boolean" ? "Boolean" : "Date Time"));
}

py::object eval_row_batch(py::handle self, py::handle part) {
  py::object statement = self.attr("_statement");
  py::object globals = self.attr("_globals");
  bool pandas_frame = py::isinstance(part, mvl::attr("pandas", "DataFrame"));
  // No rows give no values, in the declared type.
  if (pandas_frame && py::len(part) == 0)
    return mvl::attr("pandas", "Series")(py::list(), py::arg("index") = part.attr("index"),
                                         py::arg("dtype") = self.attr("_dtype"));
  py::object result;
  py::object frame = py::reinterpret_borrow<py::object>(part);
  if (pandas_frame) {
    frame = object_texts(part, row_function_code(py::reinterpret_borrow<py::str>(statement)).keys, false);
    result = native_rows(frame, py::reinterpret_borrow<py::str>(statement), globals,
                         arrow_text_type(self.attr("_dtype")));
  }
  if (!result) {
    py::object ev =
        make_row_evaluator(statement, self.attr("_code"), globals, self.attr("_registration_code"));
    result = frame.attr("apply")(ev, py::arg("axis") = 1);
  }
  // Each partition infers its values' type (integers here, floats where a
  // row is missing); all take the one the frame declares.
  py::object dtype = self.attr("_dtype");
  if (PyUnicode_Check(dtype.ptr()) && is_cast_type(py::cast<std::string>(dtype)) &&
      py::isinstance(result, mvl::attr("pandas", "Series"))) {
    check_fits(result, py::cast<std::string>(dtype), self.attr("_name"));
    if (!mvl::eq(result.attr("dtype"), dtype)) result = as_declared(result, dtype);
  }
  return result;
}

void set_row_batch(py::handle self, py::handle statement, py::handle registration, py::handle code,
                   py::handle globals, py::handle name, py::handle dtype) {
  self.attr("_statement") = statement;
  self.attr("_registration_code") = registration;
  self.attr("_code") = code;
  self.attr("_globals") = globals;
  self.attr("_name") = name;
  self.attr("_dtype") = dtype;
}

// The step's checked and compiled formula, with its UDF table.
py::object make_row_batch_evaluator(py::handle statement, py::handle code, py::handle globals,
                                    py::handle registration, py::handle name, py::handle dtype) {
  py::object cls = this_module()("WrangleC").attr(kRowBatch);
  py::object ev = cls.attr("__new__")(cls);
  set_row_batch(ev, statement, registration, code, globals, name, dtype);
  return ev;
}

// Rebuilt from its texts (after unpickling): checked again before use.
void row_batch_init(py::handle self, py::handle statement, py::handle registration, py::handle name,
                    py::handle dtype) {
  py::object globals = checked_row_globals(statement, registration);
  set_row_batch(self, statement, registration, compile_formula(statement), globals, name, dtype);
}

py::object row_batch_reduce(py::handle self) {
  return py::make_tuple(py::type::of(self),
                        py::make_tuple(self.attr("_statement"), self.attr("_registration_code"),
                                       self.attr("_name"), self.attr("_dtype")));
}

py::object row_batch_tokenize(py::handle self) {
  return py::make_tuple(py::str(kRowBatch), self.attr("_statement"), self.attr("_registration_code"),
                        self.attr("_name"), self.attr("_dtype"));
}

py::object build_row_batch_class() {
  mvl::ClassBuilder cb(kRowBatch, "moravelcore.wrangle");
  cb.qualname(std::string("WrangleC.") + kRowBatch);
  cb.doc("Evaluates a checked formula row by row on one pandas partition of a larger frame.");
  cb.method("__init__",
            {"self", mvl::Param("statement").str(), mvl::Param("registration_code").str(), "name", "dtype"},
            impl<&row_batch_init>);
  cb.method("__call__", {"self", "part"}, impl<&eval_row_batch>);
  cb.method("__reduce__", {"self"}, impl<&row_batch_reduce>);
  cb.method("__dask_tokenize__", {"self"}, impl<&row_batch_tokenize>);
  return cb.build();
}

// The frame's row count as a number (a Dask frame's shape holds a lazy one).
py::object frame_rows(py::handle df) {
  py::object n = df.attr("shape")[py::int_(0)];
  if (PyLong_Check(n.ptr())) return n;
  return py::int_(py::len(df));
}

py::str meta_type(const std::string& friendly) {
  if (friendly == "String" || friendly == "None" || friendly.empty()) return py::str("object");
  if (friendly == "Integer") return py::str("i8");
  if (friendly == "Double") return py::str("f8");
  // pandas 2 holds dates in nanoseconds and refuses a column of days.
  if (friendly == "DateTime") return py::str("datetime64[ns]");
  if (friendly == "Boolean") return py::str("bool");
  return py::str(friendly);
}

// Dask's text type: object columns become Arrow strings at some of its
// computes (the partitions, not the whole frame).
const char* dask_text_type() {
  return truthy(mvl::attr("dask.dataframe.utils", "pyarrow_strings_enabled")()) ? "string[pyarrow]"
                                                                                : "object";
}

// The type a Dask frame declares for row-by-row values, from the values'
// kind: numbers as floats (a missing row makes pandas' integers floats),
// dates in nanoseconds, booleans nullable, texts in Dask's text type.
std::string declared_kind_type(const std::string& kind) {
  if (kind == "i" || kind == "u" || kind == "f") return "float64";
  if (kind == "M") return "datetime64[ns]";
  if (kind == "b") return "boolean";
  if (kind == "T") return dask_text_type();
  return "object";
}

// The name of the formula function a node calls ("if" for
// WrangleC2.mvl_if(...)), empty for any other node.
std::string called_function(py::handle node) {
  if (mvl::type_name(node) != "Call") return "";
  py::object f = node.attr("func");
  if (mvl::type_name(f) != "Attribute" || mvl::type_name(f.attr("value")) != "Name" ||
      py::cast<std::string>(f.attr("value").attr("id")) != "WrangleC2")
    return "";
  std::string method = py::cast<std::string>(f.attr("attr"));
  return method.rfind("mvl_", 0) == 0 ? method.substr(4) : "";
}

// The catalogue's result type of a function, as a kind; empty when the
// function is not in it or its type is no one kind ("Any").
std::string catalogue_kind(const std::string& function) {
  if (function.empty()) return "";
  for (py::handle entry : wrangle_c2().attr("arr_fn")) {
    std::string name = py::cast<std::string>(py::str(entry[py::int_(1)]).attr("lower")());
    if (name != function) continue;
    std::string type = py::cast<std::string>(py::str(entry[py::int_(7)]));
    if (type == "Integer" || type == "Decimal" || type == "Integer, Decimal") return "f";
    if (type == "DateTime") return "M";
    if (type == "Boolean") return "b";
    if (type == "Text") return "T";
    return "";
  }
  return "";
}

// What the values of an expression are, read from the formula alone: a
// kind, "O" where they mix kinds (IF(c, "big", 0)), or empty where the
// formula does not tell (a column, a sum, a function of any type). The
// functions that return one of their arguments (IF, IFNA) take the kinds
// of those arguments.
std::string written_kind(py::handle node, bool& unknown, const ColumnKinds& columns) {
  std::string type = mvl::type_name(node);
  if ((type == "Name" || type == "Subscript") && columns) {
    std::string kind = columns(node);
    if (!kind.empty()) return kind;
  } else if (type == "Constant") {
    py::object v = node.attr("value");
    if (py::isinstance<py::str>(v)) return "T";
    if (py::isinstance<py::bool_>(v)) return "b";
    if (py::isinstance<py::int_>(v) || py::isinstance<py::float_>(v)) return "f";
  } else if (type == "UnaryOp" && mvl::type_name(node.attr("operand")) == "Constant") {
    return written_kind(node.attr("operand"), unknown, columns);
  } else if (type == "Compare" || type == "BoolOp") {
    return "b";
  } else {
    std::string function = called_function(node);
    const std::string fast = "_fast";
    if (function.size() > fast.size() &&
        function.compare(function.size() - fast.size(), fast.size(), fast) == 0)
      function.resize(function.size() - fast.size());
    std::string kind = catalogue_kind(function);
    if (!kind.empty()) return kind;
    if (function == "if" || function == "ifna") {
      py::list args = node.attr("args");
      // The column-wise form's calls lead with the engine and the row count.
      const size_t lead = called_function(node).size() > function.size() ? 2 : 0;
      if (py::len(args) < lead) return "";
      const size_t given = py::len(args) - lead, first = lead + (function == "if" ? 1 : 0);
      // A condition written as a truth takes one branch only.
      if (function == "if" && given >= 2 && mvl::type_name(args[lead]) == "Constant" &&
          py::isinstance<py::bool_>(args[lead].attr("value"))) {
        if (truthy(args[lead].attr("value"))) return written_kind(args[first], unknown, columns);
        if (given == 2) return "b";
        return written_kind(args[first + 1], unknown, columns);
      }
      std::string common;
      // IF without its third argument gives false where the test fails.
      if (function == "if" && given == 2) common = "b";
      for (size_t i = first; i < py::len(args); ++i) {
        std::string k = written_kind(args[i], unknown, columns);
        if (k.empty()) continue;
        if (k == "O" || (!common.empty() && common != k)) return "O";
        common = k;
      }
      return common;
    }
  }
  unknown = true;
  return "";
}

// A row formula without a return type: the kind its values take, known
// without reading the frame. The formula's own kind where it is certain (the
// outermost function's catalogue type, or IF's branches all of one written
// kind); "O" where its values mix kinds; else the kind its values take on
// made-up rows of the frame's types (`made_up`), when that agrees with the
// kind the formula shows (made-up rows take one branch of an IF only), or
// "O" when it does not; empty when neither tells (the formula cannot run on
// made-up values, or gives objects there).
std::string untyped_row_kind(py::handle made_up, const py::str& statement, py::handle code,
                             py::handle globals, py::handle registration, py::handle name,
                             bool objects_are_texts) {
  bool unknown = false;
  RowFunctionCode rf = row_function_code(statement);
  // A branch that is a column gives that column's kind (IF(c, FACT(0), col[t])
  // mixes numbers and texts, whichever branch the made-up rows take).
  py::object dtypes = made_up.attr("dtypes");
  py::object columns = made_up.attr("columns");
  ColumnKinds kinds = [&](py::handle node) -> std::string {
    if (mvl::type_name(node) != "Name") return "";
    std::string id = py::cast<std::string>(node.attr("id"));
    if (id.rfind(".v", 0) != 0) return "";
    size_t i = std::stoul(id.substr(2));
    if (i >= rf.keys.size() || !truthy(columns.attr("is_unique")) || !columns.contains(rf.keys[i])) return "";
    return column_kind(dtypes[rf.keys[i]], objects_are_texts);
  };
  std::string written = written_kind(rf.body, unknown, kinds);
  if (written == "O") return written;
  if (!written.empty() && !unknown) return written;
  std::string kind;
  try {
    py::object probe = make_row_batch_evaluator(statement, code, globals, registration, name, py::none());
    py::object values = probe(made_up);
    kind = mvl::str(values.attr("dtype").attr("kind"));
    if (kind == "O")
      kind = mvl::eq(mvl::attr("pandas.api.types", "infer_dtype")(values), py::str("string")) ? "T" : "";
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);  // the formula cannot run on made-up values
  }
  if (kind.empty()) return kind;
  if (kind == "i" || kind == "u") kind = "f";
  if (!written.empty() && kind != written) return "O";
  return kind;
}

// On Dask: objects hold whatever the rows give, where the kind is not one.
std::string untyped_row_type(py::handle df, const py::str& statement, py::handle code, py::handle globals,
                             py::handle registration, py::handle name) {
  std::string kind =
      untyped_row_kind(df.attr("_meta_nonempty"), statement, code, globals, registration, name, false);
  if (kind.empty() || kind == "O") return "object";
  return declared_kind_type(kind);
}

// On Spark a column holds one type: texts where the values mix kinds (as
// the column-wise form gives), numbers as floats (the made-up rows cannot
// tell whether a real row gives a fraction). Empty where the kind is not
// known.
std::string spark_row_type(const std::string& kind) {
  if (kind == "T" || kind == "O") return "string";
  if (kind == "f") return "float64";
  if (kind == "b") return "boolean";
  if (kind == "M") return "datetime64[ns]";
  return "";
}

// The column's type on Spark for those values: texts as pandas holds a
// row-by-row formula's (objects), truths as pandas' nullable ones: a row may
// give a missing truth (IF(c, STARTSWITH(col[t], "P"), FALSE()) of a
// missing text), which numpy's truths cannot hold.
py::object spark_row_annotation(const std::string& dtype) {
  if (dtype == "string") return mvl::attr("builtins", "str");
  return mvl::attr("pandas.api.types", "pandas_dtype")(dtype);
}

// An integer constant of the expression (a literal, or one the compiler
// folded) that 64 bits cannot hold. numpy computes no such value as the
// host does (numpy 2 refuses it, numpy 1 casts it to objects or floats
// function by function), so such a formula is evaluated row by row, where
// every value is the host's.
bool wide_int_constant(py::handle consts) {
  for (py::handle c : consts) {
    if (PyLong_Check(c.ptr()) && !PyBool_Check(c.ptr())) {
      int overflow = 0;
      PyLong_AsLongLongAndOverflow(c.ptr(), &overflow);
      if (overflow) return true;
    } else if (PyTuple_Check(c.ptr()) || PyFrozenSet_Check(c.ptr())) {
      if (wide_int_constant(c)) return true;
    }
  }
  return false;
}
bool holds_wide_int(py::handle code) { return wide_int_constant(code.attr("co_consts")); }

py::object step_run_formula(py::handle df, py::handle step, py::handle registration) {
  py::object engine = engine_of(df);
  bool has_udf = py::len(registration) > 0;
  py::object new_column = param(step, "NEW_COLUMN_NAME");
  py::object formula = param(step, "FORMULA_EXPRESSION");
  py::object return_type = py::str("");
  bool typed = has_param(step, "FORMULA_RETURN_TYPE");
  if (typed) return_type = step.attr("get_developer_friendly_type")(param(step, "FORMULA_RETURN_TYPE"));
  if (eng_is(engine, {"DASK", "RAPIDS_DASK"})) {
    // A type that is not text is handed to the engine as it is.
    if (PyUnicode_Check(return_type.ptr())) return_type = meta_type(py::cast<std::string>(return_type));
  }
  bool use_fast = !has_udf && all_f_has_fast(formula);
  bool partitioned = eng_is(engine, {"DASK", "RAPIDS_DASK", "SPARK"});
  // Partitioned frames are translated again in each partition with its own
  // row count; the whole frame's text is only checked here, so it needs no
  // count (which would be a full pass over the source).
  py::object row_count = !use_fast     ? py::object(py::int_(-1))
                         : partitioned ? py::object(py::int_(0))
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
  py::object code = checked.code;

  if (use_fast) {
    if (partitioned) {
      py::object made = eval_partitioned(df, engine, formula, new_column, return_type, typed, checked.keys);
      if (eng_is(engine, {"DASK", "SPARK"})) return made;  // the frame with its new column
      set_column(df, new_column, made);
    } else {
      set_column(df, new_column, eval_columnwise(df, engine, code));
    }
    return py::reinterpret_borrow<py::object>(df);
  }
  py::object globals = has_udf ? py::object(run_registration(registration)) : py::object(bare_globals());
  py::object result;
  bool no_type = PyUnicode_Check(return_type.ptr()) && py::len(return_type) == 0;
  if (eng_is(engine, {"SPARK"}) && no_type) {
    // Batch by batch on the frame's own rows: the values stay beside their
    // rows, in the frame's order, with no pass over another frame. The
    // frame's apply gives a frame of its own, which joins back on the index:
    // a shuffle that loses a sort's or a filter's order and pairs every row
    // with every other of its label where labels repeat.
    // The values' type from the formula and made-up rows; Spark infers it
    // from the frame's first rows only where neither tells.
    std::string dtype = spark_row_type(untyped_row_kind(made_up_row(spark_empty(df)), statement, code,
                                                        globals, registration, new_column, true));
    if (dtype.empty())
      result = df.attr("pandas_on_spark").attr("transform_batch")(
          make_row_batch_evaluator(statement, code, globals, registration, new_column, py::none()));
    else
      result = transform_batch_as(
          df, make_row_batch_evaluator(statement, code, globals, registration, new_column, py::str(dtype)),
          spark_row_annotation(dtype));
  } else if (eng_is(engine, {"PANDAS"}) || no_type) {
    if (eng_is(engine, {"PANDAS"})) result = native_rows(df, statement, globals);
    if (!result)
      result =
          df.attr("apply")(make_row_evaluator(statement, code, globals, registration), py::arg("axis") = 1);
  } else if (eng_is(engine, {"DASK"})) {
    // Integers with a missing row are floats in pandas, booleans with one
    // objects (nullable booleans on Dask); texts are Dask's.
    py::object dtype = return_type;
    if (!typed)
      dtype = py::str(untyped_row_type(df, statement, code, globals, registration, new_column));
    else if (mvl::eq(return_type, py::str("i8")) || mvl::eq(return_type, py::str("f8")))
      dtype = py::str("float64");
    else if (mvl::eq(return_type, py::str("bool")))
      dtype = py::str("boolean");
    else if (mvl::eq(return_type, py::str("object")))
      dtype = py::str(dask_text_type());
    py::object meta = py::make_tuple(new_column, dtype);
    return set_partition_column(
        df, new_column, make_row_batch_evaluator(statement, code, globals, registration, new_column, dtype),
        meta);
  } else if (eng_is(engine, {"RAPIDS_DASK"})) {
    result = df.attr("apply")(make_row_evaluator(statement, code, globals, registration), py::arg("axis") = 1,
                              py::arg("meta") = py::make_tuple(new_column, return_type));
  } else {
    mvl::attribute_error("Wrong engine " + mvl::str(engine));
  }
  set_column(df, new_column, result);
  return py::reinterpret_borrow<py::object>(df);
}

py::object instant_eval(py::handle formula, py::handle df, py::handle row_no, py::handle udf_codes) {
  if (formula.is_none())
    mvl::type_error("Argument 'formula_statement' has incorrect type (expected str, got NoneType)");
  bool has_udf = py::len(udf_codes) > 0;
  py::object engine = engine_of(df);
  py::dict udf_dict;
  py::str registration("");
  if (has_udf) {
    registration = udf_registration_code(udf_codes);
    udf_dict = run_registration(registration);
  }
  bool use_fast = !has_udf && all_f_has_fast(formula);
  py::object row_count = use_fast ? frame_rows(df) : py::object(py::int_(-1));
  refuse_bracket_names(df, formula, "a formula");
  py::str statement = translate(engine, row_count, formula, use_fast, has_udf);
  py::object code = check_and_compile(statement, use_fast ? "df" : "_mvl_row", names_of(udf_dict)).code;
  if (use_fast && holds_wide_int(code)) {
    use_fast = false;
    row_count = py::int_(-1);
    statement = translate(engine, row_count, formula, use_fast, has_udf);
    code = check_and_compile(statement, "_mvl_row", names_of(udf_dict)).code;
  }
  py::object globals = has_udf ? py::object(udf_dict) : py::object(bare_globals());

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
