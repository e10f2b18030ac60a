// Row-by-row formulas: each row one call of the formula made a function of
// the row values it reads, a native plan of its formula-function calls, the
// row loop over a pandas frame, and the row evaluator engines ship to their
// workers.
#include "formula_rows.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mvl/arrow_text.hpp>
#include <optional>
#include <string>
#include <vector>

#include "formula_ast.hpp"
#include "formula_bounds.hpp"
#include "formula_columnwise.hpp"
#include "formula_kinds.hpp"
#include "formula_row_columns.hpp"
#include "formula_row_cuts.hpp"
#include "formula_row_info.hpp"
#include "formula_row_nested.hpp"
#include "formula_scope.hpp"
#include "formula_texts.hpp"
#include "step_access.hpp"
#include "mvl/names.hpp"

namespace mvl::wrangle {

namespace {

bool is_row_ref(py::handle node) {
  if (mvl::type_name(node) != "Subscript") return false;
  py::object v = node.attr("value"), key = node.attr("slice");
  return mvl::type_name(v) == "Name" && py::cast<std::string>(v.attr("id")) == "_mvl_row" &&
         mvl::type_name(key) == "Constant";
}

struct RefRewriter {
  FormulaTree tree;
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
    return tree.ast.attr("copy_location")(tree.name(".v" + std::to_string(pos)), node);
  }

  // A row reference's parameter; any other node has its row references
  // below replaced in place.
  py::object rewrite(py::handle node) {
    if (is_row_ref(node)) return param_for(node);
    tree.replace_children(node, [this](py::handle child) { return rewrite(child); });
    return py::reinterpret_borrow<py::object>(node);
  }
};

RowFunctionCode build_row_function_code(const py::str& statement) {
  RefRewriter rw;
  py::module_& ast = rw.tree.ast;
  py::object tree = rw.tree.parse(statement);
  tree.attr("body") = rw.rewrite(tree.attr("body"));
  py::list params;
  params.append(ast.attr("arg")(py::arg("arg") = "WrangleC2"));
  for (size_t i = 0; i < rw.keys.size(); ++i)
    params.append(ast.attr("arg")(py::arg("arg") = ".v" + std::to_string(i)));
  py::object arguments = ast.attr("arguments")(
      py::arg("posonlyargs") = py::list(), py::arg("args") = params, py::arg("kwonlyargs") = py::list(),
      py::arg("kw_defaults") = py::list(), py::arg("defaults") = py::list());
  py::object lambda = ast.attr("Lambda")(py::arg("args") = arguments, py::arg("body") = tree.attr("body"));
  py::object expr = ast.attr("Expression")(py::arg("body") = lambda);
  ast.attr("fix_missing_locations")(expr);
  py::object body = tree.attr("body");
  return {mvl::attr("builtins", "compile")(guard_operators(expr), "<formula>", "eval"), std::move(rw.keys), body};
}

// Statement text -> (code, keys): the code depends on the text alone (the
// names in scope come with the globals the function is made with). Only
// texts that passed the checks get here. A plain bound, as for the checks.
py::dict& kept_row_functions() {
  static py::dict* d = new py::dict();
  return *d;
}

}  // namespace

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

namespace {

// The plan's shape, read from the expression tree: false when the tree has
// another shape. A call holds its method's name, looked up on each step.
bool shape_calls(py::handle node, CallPlan& out, int depth = 0) {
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
  // A signed number (MID(s, -2, 4)) is the number the expression makes of
  // it: the host's own negation of the literal.
  if (k == "UnaryOp") {
    const std::string sign = mvl::type_name(node.attr("op"));
    py::object operand = node.attr("operand");
    if (sign != "USub" && sign != "UAdd") return false;
    // Of anything else (-LEN(s)): the host's operator function on it.
    if (mvl::type_name(operand) != "Constant") {
      out.kind = CallPlan::Kind::Operator;
      row_operator(sign, out.op);
      out.args.emplace_back();
      return shape_calls(operand, out.args.back(), depth + 1);
    }
    py::object v = operand.attr("value");
    if (!PyLong_CheckExact(v.ptr()) && !PyFloat_CheckExact(v.ptr())) return false;
    out.kind = CallPlan::Kind::Constant;
    out.object = sign == "USub" ? py::reinterpret_steal<py::object>(PyNumber_Negative(v.ptr())) : v;
    if (!out.object) throw py::error_already_set();
    return true;
  }
  // + and - and a single comparison: the host's operator function on the
  // two sides, as the expression's own operator calls it.
  if (k == "BinOp" || k == "Compare") {
    const bool binary = k == "BinOp";
    if (!binary && (py::len(node.attr("ops")) != 1 || py::len(node.attr("comparators")) != 1)) return false;
    RowOperator op;
    if (!row_operator(
            mvl::type_name(binary ? py::object(node.attr("op")) : py::object(node.attr("ops")[py::int_(0)])),
            op))
      return false;
    out.kind = CallPlan::Kind::Operator;
    out.op = op;
    py::object sides[2] = {node.attr("left"), binary ? py::object(node.attr("right"))
                                                     : py::object(node.attr("comparators")[py::int_(0)])};
    for (py::handle a : sides) {
      out.args.emplace_back();
      if (!shape_calls(a, out.args.back(), depth + 1)) return false;
    }
    return true;
  }
  if (k != "Call" || py::len(node.attr("keywords")) != 0) return false;
  py::object f = node.attr("func");
  if (mvl::type_name(f) != "Attribute") return false;
  py::object owner = f.attr("value");
  if (mvl::type_name(owner) != "Name" || py::cast<std::string>(owner.attr("id")) != "WrangleC2") return false;
  out.kind = CallPlan::Kind::Call;
  out.object = f.attr("attr");
  for (py::handle a : node.attr("args")) {
    out.args.emplace_back();
    if (!shape_calls(a, out.args.back(), depth + 1)) return false;
  }
  return true;
}

// The shape with its functions: each method looked up on the class as the
// expression would look it up, so one replaced since the last step is the
// one called. False when a method is missing (the expression then runs as
// written and fails as it always has).
bool bind_calls(const CallPlan& shape, py::handle c2, CallPlan& out) {
  out.kind = shape.kind;
  out.value = shape.value;
  out.op = shape.op;
  if (shape.kind == CallPlan::Kind::Call) {
    PyObject* fn = PyObject_GetAttr(c2.ptr(), shape.object.ptr());
    if (!fn) {
      mvl::clear_only();
      return false;
    }
    out.object = py::reinterpret_steal<py::object>(fn);
  } else if (shape.kind == CallPlan::Kind::Operator) {
    out.object = row_operator_function(shape.op);
  } else {
    out.object = shape.object;
  }
  out.args.reserve(shape.args.size());
  for (const CallPlan& a : shape.args) {
    out.args.emplace_back();
    if (!bind_calls(a, c2, out.args.back())) return false;
  }
  return true;
}

// Statement text -> its plan's shape (null where the tree has another
// shape): walking the tree costs more than a small step's own work. A plain
// bound, as for the row functions.
struct PlanShape {
  bool direct = false;
  CallPlan plan;
};

py::dict& kept_shapes() {
  static py::dict* d = new py::dict();
  return *d;
}

// The shape with the capsule that owns it: the table may be cleared by
// another step (a nested one run from a method lookup, or another thread)
// while this step still reads the shape.
struct HeldShape {
  py::object owner;
  const PlanShape* shape;
};

HeldShape plan_shape(const py::str& statement, py::handle body) {
  constexpr const char* kName = "mvl.wrangle.PlanShape";
  PyObject* hit = PyDict_GetItemWithError(kept_shapes().ptr(), statement.ptr());  // borrowed
  if (hit)
    return {py::reinterpret_borrow<py::object>(hit),
            static_cast<const PlanShape*>(PyCapsule_GetPointer(hit, kName))};
  if (PyErr_Occurred()) throw py::error_already_set();
  auto made = std::make_unique<PlanShape>();
  made->direct = shape_calls(body, made->plan);
  py::object capsule = mvl::steal(PyCapsule_New(made.get(), kName, [](PyObject* c) {
    delete static_cast<PlanShape*>(PyCapsule_GetPointer(c, "mvl.wrangle.PlanShape"));
  }));
  const PlanShape* shape = made.release();
  if (PyDict_Size(kept_shapes().ptr()) >= 512) PyDict_Clear(kept_shapes().ptr());
  if (PyDict_SetItem(kept_shapes().ptr(), statement.ptr(), capsule.ptr()) < 0) throw py::error_already_set();
  return {std::move(capsule), shape};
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

void set_row_function(py::handle ev, py::handle statement, py::handle globals) {
  RowFunction rf = make_row_function(py::reinterpret_borrow<py::str>(statement), globals);
  py::tuple keys(rf.keys.size());
  for (size_t i = 0; i < rf.keys.size(); ++i) keys[i] = rf.keys[i];
  ev.attr("_fn") = rf.fn;
  ev.attr("_keys") = keys;
}

// A blank cell: None, NaN, pandas' NA or NaT, as a row presents it (numpy's
// own NaT and NaN of other widths asked of pandas).
bool blank_cell(PyObject* v) {
  if (missing_value(v)) return true;
  if (PyFloat_Check(v) || PyLong_Check(v) || PyUnicode_Check(v) || PyBytes_Check(v)) return false;
  PyObject* r = PyObject_CallOneArg(mvl::attr("pandas", "isna").ptr(), v);
  if (!r) {
    mvl::clear_only();
    return false;
  }
  // An array answers with an array, which has no single truth: no blank.
  int t = PyBool_Check(r) || PyObject_IsInstance(r, mvl::attr("numpy", "bool_").ptr()) == 1 ? PyObject_IsTrue(r) : 0;
  Py_DECREF(r);
  if (t < 0) mvl::clear_only();
  return t == 1;
}

// A formula of the catalogue's functions gives a row that fails on a blank
// cell a missing result, as each of its functions does for a blank
// argument: an operator given a blank cell, or a function's missing result,
// fails as the host's operator does (None + 1, NaN > None). A row without a
// blank, and failures other than the host's type and value errors, raise as
// before. Beside user-defined functions (`udfs`) only a failure of the
// row's own operators and the package's functions counts: one raised in a
// UDF's code (a frame below the row function's own) is that UDF's rule for
// a blank, and stays.
bool failed_on_blank(py::error_already_set& e, PyObject* const* values, size_t n, bool udfs) {
  if (!e.matches(PyExc_TypeError) && !e.matches(PyExc_ValueError)) return false;
  if (udfs && e.trace() && !py::getattr(e.trace(), "tb_next", py::none()).is_none()) return false;
  for (size_t i = 0; i < n; ++i)
    if (blank_cell(values[i])) return true;
  return false;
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
  if (!r) {
    py::error_already_set e;
    if (failed_on_blank(e, argv.data() + 1, argv.size() - 1, truthy(self.attr("_registration_code"))))
      return py::none();
    throw e;
  }
  return py::reinterpret_steal<py::object>(r);
}

}  // namespace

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

namespace {

// Rebuilt from its texts (after unpickling): checked again before use.
void evaluator_init(py::handle self, py::handle statement, py::handle registration) {
  py::object globals = checked_row_globals(statement, registration);
  self.attr("_statement") = statement;
  self.attr("_registration_code") = registration;
  self.attr("_code") = compile_guarded(statement);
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

}  // namespace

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

namespace {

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

// An array of objects laid out in one piece (a view where it is one), whose
// items the loop reads in place.
py::object object_array(py::handle values) {
  return mvl::attr("numpy", "ascontiguousarray")(values, py::arg("dtype") = mvl::attr("builtins", "object"));
}

// The items of a contiguous one-dimensional array of objects (borrowed: the
// array holds them).
PyObject** object_items(py::handle array) {
  py::tuple data = array.attr("__array_interface__")["data"];
  return reinterpret_cast<PyObject**>(py::cast<uintptr_t>(data[0]));
}

// The values of the keys' columns as a row-wise apply shows them. Objects
// come as arrays of objects (their items are the objects themselves), other
// arrays as they are, read item by item into the numpy scalars a row holds.
// False when the frame is one apply must handle.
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
    py::object common = mvl::attr("pandas.core.dtypes.cast", "find_common_type")(dtypes.attr("tolist")());
    if (py::isinstance(common, mvl::attr("pandas", "StringDtype"))) {
      // Texts of one common text type (pandas 3's `str`, Arrow's or
      // pandas' own): each row is an array of that type, so a column of
      // another text type shows its values cast to it (a NaN of `str`
      // becomes pd.NA beside an Arrow column), and a row's values are the
      // array's items, which its objects hold.
      objects = true;
      for (const py::object& k : keys) {
        py::object column = df[k];
        if (!mvl::eq(column.attr("dtype"), common)) column = column.attr("astype")(common);
        columns.push_back(object_array(column.attr("to_numpy")(py::arg("dtype") = mvl::attr("builtins", "object"))));
      }
      return true;
    }
    py::object is_ext = mvl::attr("pandas.api.types", "is_extension_array_dtype");
    if (py::cast<Py_ssize_t>(dtypes.attr("nunique")()) == 1 && truthy(is_ext(dtypes.attr("iloc")[py::int_(0)]))) {
      // One extension type: each row is an array of that type.
      objects = true;
      return extension_row_values(df, dtypes.attr("iloc")[py::int_(0)], keys, columns);
    }
    // Several column types: the values array has the frame's common type,
    // an extension one read as objects, and each column's values are its own
    // converted to that type, so only the columns read are converted.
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
    columns.push_back(objects ? object_array(column) : column);
  }
  return true;
}

// What pandas makes of a list of texts: its type, probed on one text.
py::object inferred_text_type() {
  py::list probe;
  probe.append(py::str("a"));
  return mvl::attr("pandas", "Series")(probe).attr("dtype");
}

// Results built as Arrow texts while the loop makes them (each text's
// bytes are still in the cache, and no second pass reads them all), for an
// Arrow-backed text type: the one declared, or pandas 3's `str`, which
// pandas makes of texts (its own cast would check, copy and encode them
// all once more). Given up at the first value that is neither a text nor
// missing, or a text Arrow cannot hold (a lone surrogate), which pandas
// then handles as it does.
class ArrowResults {
 public:
  ArrowResults(py::object type, Py_ssize_t n, bool declared)
      : type_(std::move(type)), na_(mvl::attr("pandas", "NA")), declared_(declared) {
    // pandas keeps its Arrow texts with 64-bit offsets.
    if (type_) builder_ = std::make_unique<mvl::ArrowTextBuilder>(true, n, n * 8);
  }
  void add(PyObject* v) {
    if (!builder_) return;
    if (PyUnicode_Check(v)) {
      if (PyUnicode_CheckExact(v)) text_ = true;
      if (builder_->append_text(v)) return;
      if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) throw py::error_already_set();
      PyErr_Clear();
    } else if (v == Py_None || v == na_.ptr() || (PyFloat_Check(v) && std::isnan(PyFloat_AS_DOUBLE(v)))) {
      builder_->null();
      return;
    }
    builder_.reset();
  }
  // The column, or null where the texts were given up (or, undeclared, held
  // no text: missing values alone are no text column).
  py::object column(py::handle index) {
    if (!builder_ || (!declared_ && !text_)) return {};
    py::object values = type_.attr("construct_array_type")()(builder_->finish());
    builder_.reset();
    // Built with Arrow's own missing value; the type decides which one shows.
    if (!mvl::eq(values.attr("dtype"), type_)) values = values.attr("astype")(type_);
    return mvl::attr("pandas", "Series")(values, py::arg("index") = index, py::arg("copy") = false);
  }

 private:
  py::object type_, na_;
  bool declared_, text_ = false;
  std::unique_ptr<mvl::ArrowTextBuilder> builder_;
};

// pandas 2 keeps a list of texts and None as objects, which the results'
// array holds as they are: the column without pandas' inference over every
// value. Null for other values.
py::object object_texts_column(py::handle results, Py_ssize_t n, py::handle index) {
  PyObject* const* items = object_items(results);
  bool text = false;
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* v = items[i];
    if (PyUnicode_CheckExact(v))
      text = true;
    else if (v != Py_None)
      return {};
  }
  // No text at all (None alone) is no text column.
  if (!text) return {};
  return mvl::attr("pandas", "Series")(results, py::arg("index") = index, py::arg("copy") = false);
}

// The types the loop's results may take: on many rows, what pandas makes of
// texts (on few rows pandas is asked nothing), and the Arrow-backed text
// type they are built in while the loop runs.
struct ResultTypes {
  py::object inferred, arrow;
};

ResultTypes result_types(Py_ssize_t n, py::handle texts) {
  ResultTypes t;
  t.inferred = !texts && n >= 1000 ? inferred_text_type() : py::object();
  t.arrow = texts ? py::reinterpret_borrow<py::object>(texts)
                  : (t.inferred ? arrow_text_type(t.inferred) : py::object());
  return t;
}

// The column of the results (an array of n objects) as pandas makes it of
// them.
py::object results_column(py::handle results, Py_ssize_t n, py::handle index, const ResultTypes& t,
                          ArrowResults& arrow_results) {
  if (py::object column = arrow_results.column(index)) return column;
  if (t.inferred && !t.arrow && is_numpy_kind(t.inferred, "O"))
    if (py::object column = object_texts_column(results, n, index)) return column;
  // pandas infers the type of a list's values (an array of objects would stay objects).
  return mvl::attr("pandas", "Series")(results.attr("tolist")(), py::arg("index") = index);
}

// A cell of a blank row by its kind: a blank (None, NaN, pandas' NA or NaT)
// 1 to 4, the host's exact ints (of 64 bits), floats, truths and texts 5 to
// 8; 0 for anything else.
int cell_kind(PyObject* v) {
  static PyObject* na = mvl::attr("pandas", "NA").release().ptr();
  static PyObject* nat = mvl::attr("pandas", "NaT").release().ptr();
  if (v == Py_None) return 1;
  if (PyFloat_CheckExact(v)) return std::isnan(PyFloat_AS_DOUBLE(v)) ? 2 : 6;
  if (v == na) return 3;
  if (v == nat) return 4;
  if (PyBool_Check(v)) return 7;
  if (PyUnicode_CheckExact(v)) return 8;
  if (PyLong_CheckExact(v)) {
    int overflow = 0;
    PyLong_AsLongLongAndOverflow(v, &overflow);
    return overflow ? 0 : 5;
  }
  return 0;
}

constexpr int kBlankKinds = 4;

// A row's cells by kind, a digit of base 9 each; 0 for a row holding a
// cell of another kind, or no blank.
uint64_t blank_pattern_key(PyObject* const* values, size_t width) {
  if (width > 20) return 0;
  uint64_t key = 0;
  bool any_blank = false;
  for (size_t c = 0; c < width; ++c) {
    const int kind = cell_kind(values[c]);
    if (kind == 0) return 0;
    any_blank = any_blank || kind <= kBlankKinds;
    key = key * 9 + static_cast<uint64_t>(kind);
  }
  return any_blank ? key : 0;
}

// What a node of the plan gives every row of one blank pattern: one value
// (`fixed`), the row's own value (`varies`: a cell of the host's ints,
// floats, truths or texts), a call of present cells alone (`computed`), a
// type or value error (`raises`: the row's result is then missing), one
// outcome for each kind of value the call `on` gives, unless it fails or
// gives a value of another kind (`depends`), or what only the row tells
// (`unknown`).
struct BlankOutcome {
  enum class Kind { Fixed, Varies, Computed, Raises, Depends, Unknown } kind = Kind::Unknown;
  py::object value;              // fixed: the value; varies: one row's value
  bool of_blank = false;         // fixed: made of a blank cell
  const CallPlan* on = nullptr;  // computed, depends: the call
  // depends: the value where the call gives numbers (ints, floats, truths)
  // or texts; null where the row then fails (its result missing).
  py::object if_numbers, if_texts;
};

using OutKind = BlankOutcome::Kind;

bool none_or_nan(PyObject* v) {
  return v == Py_None || (PyFloat_CheckExact(v) && std::isnan(PyFloat_AS_DOUBLE(v)));
}

// A blank an operator meets alike beside every number of the host's, and
// alike beside every text: None (refused, or unequal), NaN (NaN's sums and
// false orders beside a number; refused beside a text, and unequal) and
// pandas' NA (NA).
bool operand_blank(PyObject* v) {
  static PyObject* na = mvl::attr("pandas", "NA").release().ptr();
  return none_or_nan(v) || v == na;
}

// The node called once on these values, as a row calls it.
BlankOutcome call_once(py::handle fn, const std::vector<BlankOutcome>& args) {
  std::vector<PyObject*> argv;
  bool of_blank = false;
  for (const BlankOutcome& a : args) {
    argv.push_back(a.value.ptr());
    of_blank = of_blank || a.of_blank;
  }
  PyObject* r = PyObject_Vectorcall(fn.ptr(), argv.data(), argv.size(), nullptr);
  if (r) return {OutKind::Fixed, py::reinterpret_steal<py::object>(r), of_blank};
  const bool type_or_value =
      PyErr_ExceptionMatches(PyExc_TypeError) || PyErr_ExceptionMatches(PyExc_ValueError);
  mvl::clear_only();
  return {type_or_value ? OutKind::Raises : OutKind::Unknown, {}};
}

// The node over the rows of one pattern, `values` one such row's. A call
// of constants and blank cells gives one value (the package's functions
// give the same result for the same values). A row's own int, float,
// truth or text beside None or NaN gives one outcome whatever its value:
// the host's operators refuse None beside any of them (== and != compare
// it as unequal), and NaN's sums are NaN, its orders false; so does a
// call's value of those kinds beside None under + - and the orders.
// CONCAT and its kin give a missing result at the first missing value,
// the values before it only written as texts. Anything else: the row loop.
BlankOutcome blank_outcome(const CallPlan& p, PyObject* const* values) {
  switch (p.kind) {
    case CallPlan::Kind::Constant:
      return {OutKind::Fixed, p.object};
    case CallPlan::Kind::Value: {
      PyObject* v = values[p.value];
      const bool blank = cell_kind(v) <= kBlankKinds;
      return {blank ? OutKind::Fixed : OutKind::Varies, py::reinterpret_borrow<py::object>(v), blank};
    }
    default:
      break;
  }
  if (p.kind == CallPlan::Kind::Call && !mvl::is_func(p.object)) return {};
  std::vector<BlankOutcome> args;
  size_t varies = 0;
  bool any_computed = false, any_blank = false;
  // An argument whose value depends on a call's kind: this node over each.
  std::optional<size_t> pending;
  for (const CallPlan& a : p.args) {
    BlankOutcome o = blank_outcome(a, values);
    const bool valued = o.kind == OutKind::Depends && (o.if_numbers || o.if_texts);
    if (pending) {
      // Where the call vouches for its rows it gives them a value: the row
      // then stops at this argument's error, or this node is taken over it.
      if (o.kind == OutKind::Raises) return {OutKind::Depends, {}, false, args[*pending].on};
      if (o.kind != OutKind::Fixed) return {};
    }
    // The arguments before it are computed alike in every row, without an
    // error: the row stops at this one's. A call of present cells before it
    // may fail in a row of its own.
    if (valued && !any_computed && varies == 0 && !pending) {
      pending = args.size();
      args.push_back(std::move(o));
      continue;
    }
    // (A depends of a value is no error the row stops at.)
    if (valued) return {};
    if (o.kind == OutKind::Raises || o.kind == OutKind::Depends || o.kind == OutKind::Unknown)
      return any_computed ? BlankOutcome{} : o;
    varies += o.kind == OutKind::Varies || o.kind == OutKind::Computed;
    any_computed = any_computed || o.kind == OutKind::Computed;
    any_blank = any_blank || o.of_blank;
    args.push_back(std::move(o));
  }
  if (pending) {
    if (varies != 0) return {};
    BlankOutcome out{OutKind::Depends, {}, false, args[*pending].on};
    const py::object kinds[2] = {args[*pending].if_numbers, args[*pending].if_texts};
    for (int k = 0; k < 2; ++k) {
      if (!kinds[k]) continue;
      args[*pending].value = kinds[k];
      BlankOutcome o = call_once(p.object, args);
      if (o.kind == OutKind::Unknown) return {};
      (k == 0 ? out.if_numbers : out.if_texts) = o.kind == OutKind::Fixed ? o.value : py::object();
    }
    return out;
  }
  if (varies == 0) return call_once(p.object, args);
  // A cut of a blank text: the row form checks its text before it reads a
  // count or start, so every row's count gives the same outcome.
  if (p.kind == CallPlan::Kind::Call && !any_computed && args[0].kind == OutKind::Fixed &&
      cell_kind(args[0].value.ptr()) <= kBlankKinds && cut_by_numbers(row_nested::function_name(p.object), 1))
    return call_once(p.object, args);
  // Over the present cells alone, the calls' columns give each row's value.
  const BlankOutcome computed = any_blank ? BlankOutcome{} : BlankOutcome{OutKind::Computed, {}, false, &p};
  if (p.kind == CallPlan::Kind::Operator) {
    if (args.size() != 2 || varies != 1) return computed;
    const bool left_fixed = args[0].kind == OutKind::Fixed;
    const BlankOutcome& fixed = left_fixed ? args[0] : args[1];
    const BlankOutcome& other = left_fixed ? args[1] : args[0];
    if (!operand_blank(fixed.value.ptr())) return computed;
    if (other.kind == OutKind::Varies)
      return none_or_nan(fixed.value.ptr()) ? call_once(p.object, args) : computed;
    if (other.kind != OutKind::Computed) return {};
    // Beside a call of present cells: the operator on the blank and a
    // number, and on the blank and a text, tells every row's outcome by
    // the kind of the call's value there.
    BlankOutcome out{OutKind::Depends, {}, false, other.on};
    const size_t at = left_fixed ? 1 : 0;
    py::object like[2] = {py::int_(0), py::str("")};
    for (int k = 0; k < 2; ++k) {
      args[at].value = like[k];
      BlankOutcome o = call_once(p.object, args);
      if (o.kind == OutKind::Unknown) return {};
      (k == 0 ? out.if_numbers : out.if_texts) = o.kind == OutKind::Fixed ? o.value : py::object();
    }
    return out;
  }
  if (any_computed || !row_nested::joins_texts(row_nested::function_name(p.object))) return computed;
  for (const BlankOutcome& a : args) {
    if (a.kind == OutKind::Fixed && none_or_nan(a.value.ptr())) {
      BlankOutcome o = call_once(p.object, args);
      return o.kind == OutKind::Fixed && o.value.is_none() ? o : BlankOutcome{};
    }
    // Another missing value, or a value whose text may fail, comes first.
    if (a.kind == OutKind::Fixed && cell_kind(a.value.ptr()) <= kBlankKinds) return {};
  }
  return computed;
}

// What every row of a blank pattern gets: one result (`value`), the
// outcome for the kind of values the call `depends` on gives over its
// rows' cells (missing where null) unless it fails over them or gives
// values of another kind, or (neither) each row's own run.
struct PatternResult {
  py::object value;
  const CallPlan* depends = nullptr;
  py::object if_numbers, if_texts;  // depends
  std::vector<Py_ssize_t> rows;     // depends: the rows waiting on the call
};

PatternResult blank_pattern_result(const CallPlan& plan, PyObject* const* values, bool blanks_missing) {
  BlankOutcome o = blank_outcome(plan, values);
  if (o.kind == OutKind::Fixed) return {o.value};
  if (!blanks_missing) return {};
  if (o.kind == OutKind::Raises) return {py::none()};
  if (o.kind == OutKind::Depends) return {{}, o.on, o.if_numbers, o.if_texts};
  return {};
}

// Each row of `df` through the plan (`direct`) or the row function, its
// result into out[i] (which holds a reference) and `arrow_results`, if any.
// With `memo_blanks` (a plan of the package's own functions, whose result
// is the same for the same values) a row with a blank cell whose pattern
// gives every such row one result takes it without a run. False when the
// frame is one apply must handle.
bool loop_rows(py::handle df, const RowFunction& rf, const CallPlan& plan, bool direct, bool blanks_missing,
               PyObject** out, ArrowResults* arrow_results, bool memo_blanks = false) {
  const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(df));
  bool objects = false;
  std::vector<py::object> columns;
  if (!row_columns(df, rf.keys, columns, objects)) return false;
  for (const py::object& c : columns)
    if (static_cast<Py_ssize_t>(py::len(c)) != n) return false;
  const size_t width = columns.size();
  py::object c2 = wrangle_c2();
  std::vector<PyObject*> argv(width + 1, nullptr);
  argv[0] = c2.ptr();
  std::vector<PyObject**> items(width, nullptr);
  if (objects)
    for (size_t c = 0; c < width; ++c) items[c] = object_items(columns[c]);
  auto read_row = [&](Py_ssize_t i) {
    if (objects) {
      // Held for the call: an array may be a view of the frame's own.
      for (size_t c = 0; c < width; ++c) argv[c + 1] = Py_NewRef(items[c][i]);
      return;
    }
    for (size_t c = 0; c < width; ++c) {
      PyObject* v = PySequence_GetItem(columns[c].ptr(), i);
      if (!v) {
        for (size_t d = 0; d < c; ++d) Py_DECREF(argv[d + 1]);
        throw py::error_already_set();
      }
      argv[c + 1] = v;
    }
  };
  auto release_row = [&] {
    for (size_t c = 0; c < width; ++c) Py_DECREF(argv[c + 1]);
  };
  // The row run as written (its values read); a new reference.
  auto run_row = [&]() -> PyObject* {
    PyObject* r = direct ? run_plan(plan, argv.data() + 1)
                         : PyObject_Vectorcall(rf.fn.ptr(), argv.data(), width + 1, nullptr);
    if (!r) {
      py::error_already_set e;
      if (!failed_on_blank(e, argv.data() + 1, width, !blanks_missing)) {
        release_row();
        throw e;
      }
      r = Py_NewRef(Py_None);
    }
    return r;
  };
  auto put = [&](Py_ssize_t i, PyObject* r) {
    PyObject* before = out[i];
    out[i] = r;
    Py_XDECREF(before);
  };
  std::map<uint64_t, PatternResult> memo;
  // Rows waiting on a call, run as written, in their order, wherever the
  // call cannot vouch for them: before a later row's error, or after.
  auto run_waiting = [&](bool all) {
    std::vector<Py_ssize_t> rows;
    py::object take = df.attr("take");
    for (auto& [key, pattern] : memo) {
      if (pattern.rows.empty()) continue;
      bool vouched = false;
      if (!all) {
        py::list at;
        for (Py_ssize_t i : pattern.rows) at.append(py::int_(i));
        try {
          if (py::object column = call_over_columns(*pattern.depends, rf.keys, take(at))) {
            vouched = true;
            const std::string kind = mvl::str(column.attr("dtype"));
            // The kinds call_over_columns gives: numbers or truths, or texts.
            const bool texts =
                kind == "object" || py::isinstance(column.attr("dtype"), mvl::attr("pandas", "StringDtype"));
            const py::object& value = texts ? pattern.if_texts : pattern.if_numbers;
            if (value)
              for (Py_ssize_t i : pattern.rows) put(i, Py_NewRef(value.ptr()));
          }
        } catch (py::error_already_set& e) {
          mvl::catch_only(e);
        }
      }
      if (!vouched) rows.insert(rows.end(), pattern.rows.begin(), pattern.rows.end());
      pattern.rows.clear();
    }
    std::sort(rows.begin(), rows.end());
    SignalCheck interrupts;
    for (Py_ssize_t i : rows) {
      interrupts.tick();
      read_row(i);
      PyObject* r = run_row();
      release_row();
      put(i, r);
    }
  };
  SignalCheck interrupts;
  for (Py_ssize_t i = 0; i < n; ++i) {
    interrupts.tick();
    read_row(i);
    const uint64_t key =
        memo_blanks && direct && !arrow_results ? blank_pattern_key(argv.data() + 1, width) : 0;
    PyObject* r = nullptr;
    if (key) {
      auto hit = memo.find(key);
      if (hit == memo.end())
        hit = memo.emplace(key, blank_pattern_result(plan, argv.data() + 1, blanks_missing)).first;
      PatternResult& pattern = hit->second;
      if (pattern.value) r = Py_NewRef(pattern.value.ptr());
      if (pattern.depends) {
        pattern.rows.push_back(i);
        r = Py_NewRef(Py_None);
      }
    }
    if (!r) {
      try {
        r = run_row();
      } catch (py::error_already_set&) {
        // An earlier waiting row's own error comes first.
        run_waiting(true);
        throw;
      }
    }
    release_row();
    put(i, r);
    if (arrow_results) arrow_results->add(r);
  }
  run_waiting(false);
  return true;
}

// The positions a numpy array of intp holds (the array holds them).
const Py_ssize_t* positions(py::handle array) {
  py::tuple data = array.attr("__array_interface__")["data"];
  return reinterpret_cast<const Py_ssize_t*>(py::cast<uintptr_t>(data[0]));
}

// The truths of a contiguous numpy bool array (the array holds them).
bool* bool_items(py::handle array) {
  py::tuple data = array.attr("__array_interface__")["data"];
  return reinterpret_cast<bool*>(py::cast<uintptr_t>(data[0]));
}

// The plan's truths over the whole columns, the blank rows then given the
// row loop's truths (`blank_results`, each True or False, in the order of
// `blanks`' set rows, whose positions `blank` holds once asked for): the
// column of truths the row loop makes, built as truths throughout; empty
// where the plan gives anything else.
py::object truths_with_blank_rows(const CallPlan& plan, const std::vector<py::object>& keys, py::handle df,
                                  py::handle texts, py::handle blanks, py::object& blank,
                                  py::handle blank_results, const KnownColumn& known) {
  py::object whole = truths_over_columns(plan, keys, df, texts, blanks, known);
  if (!whole) return {};
  // A copy of its own: the calls' column may be a view of another.
  py::object values = mvl::attr("numpy", "array")(whole.attr("to_numpy")(), py::arg("dtype") = "bool");
  if (!blank) blank = mvl::attr("numpy", "flatnonzero")(blanks);
  const Py_ssize_t nb = static_cast<Py_ssize_t>(py::len(blank));
  const Py_ssize_t* bp = positions(blank);
  py::tuple data = values.attr("__array_interface__")["data"];
  bool* out = reinterpret_cast<bool*>(py::cast<uintptr_t>(data[0]));
  PyObject** from = object_items(blank_results);
  for (Py_ssize_t i = 0; i < nb; ++i) out[bp[i]] = from[i] == Py_True;
  return mvl::attr("pandas", "Series")(values, py::arg("index") = df.attr("index"), py::arg("copy") = false);
}

// The same where the blank rows also hold None or pandas' NA (a comparison
// beside a blank number, NA's): the truths as the host's objects, which is
// the column the row loop makes of them, written in one pass.
py::object truth_objects_with_blank_rows(const CallPlan& plan, const std::vector<py::object>& keys,
                                         py::handle df, py::handle texts, py::handle blanks,
                                         py::object& blank, py::handle blank_results,
                                         const KnownColumn& known) {
  py::object np = mvl::loaded("numpy");
  auto put = [](PyObject** out, Py_ssize_t i, PyObject* v) {
    PyObject* before = out[i];
    out[i] = Py_NewRef(v);
    Py_XDECREF(before);
  };
  auto with_blanks = [&](py::object values) {
    PyObject** out = object_items(values);
    if (!blank) blank = np.attr("flatnonzero")(blanks);
    const Py_ssize_t nb = static_cast<Py_ssize_t>(py::len(blank));
    const Py_ssize_t* bp = positions(blank);
    PyObject** from = object_items(blank_results);
    for (Py_ssize_t i = 0; i < nb; ++i) put(out, bp[i], from[i]);
    return mvl::attr("pandas", "Series")(values, py::arg("index") = df.attr("index"), py::arg("dtype") = "O",
                                         py::arg("copy") = false);
  };
  // One truth for every row without a blank cell: its copies written in
  // one pass (a stride-0 view copied), no column of truths made first.
  const int truth = row_nested::plain_truth(plan, keys, df);
  if (truth >= 0) {
    py::object one = np.attr("array")(py::make_tuple(py::bool_(truth == 1)),
                                      py::arg("dtype") = mvl::attr("builtins", "object"));
    return with_blanks(np.attr("broadcast_to")(one, py::make_tuple(py::len(df))).attr("copy")());
  }
  py::object whole = truths_over_columns(plan, keys, df, texts, blanks, known);
  if (!whole) return {};
  py::object flags = np.attr("ascontiguousarray")(whole.attr("to_numpy")(), py::arg("dtype") = "bool");
  const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(flags));
  if (n != static_cast<Py_ssize_t>(py::len(df))) return {};
  py::object values = np.attr("empty")(n, py::arg("dtype") = mvl::attr("builtins", "object"));
  PyObject** out = object_items(values);
  py::tuple data = flags.attr("__array_interface__")["data"];
  const bool* truths = reinterpret_cast<const bool*>(py::cast<uintptr_t>(data[0]));
  for (Py_ssize_t i = 0; i < n; ++i) put(out, i, truths[i] ? Py_True : Py_False);
  return with_blanks(values);
}

// Whether every blank row shows the same cells but for numbers or truths of
// one kind: one column of pandas' text types (whose blank rows show its one
// missing value) beside int64 and bool columns alone (never blank).
bool one_text_beside_numbers(py::handle df, const std::vector<py::object>& keys) {
  if (keys.size() < 2) return false;
  size_t texts = 0;
  for (const py::object& k : keys) {
    py::object dtype = df[k].attr("dtype");
    const std::string kind = mvl::str(dtype);
    if (py::isinstance(dtype, mvl::attr("pandas", "StringDtype")))
      ++texts;
    else if (kind != "int64" && kind != "bool")
      return false;
  }
  return texts == 1;
}

// The one result of such blank rows, the first of which is `row` (a frame
// of that row): its pattern's, where the outcome is the same whatever the
// numbers beside the blank; empty otherwise.
py::object one_pattern_result(py::handle row, const RowFunction& rf, const CallPlan& plan,
                              bool blanks_missing) {
  bool objects = false;
  std::vector<py::object> columns;
  if (!row_columns(row, rf.keys, columns, objects) || !objects) return {};
  std::vector<PyObject*> values;
  for (const py::object& c : columns) values.push_back(object_items(c)[0]);
  if (!blank_pattern_key(values.data(), values.size())) return {};
  PatternResult p = blank_pattern_result(plan, values.data(), blanks_missing);
  if (!p.value || p.depends) return {};
  return p.value;
}

// Blank rows grouped by which of the columns read are blank there, where
// each column shows one kind of cell where present and one where blank
// (pandas' text types, numbers and truths; not objects): every row of a
// group has one blank pattern, which its first row tells. Each group's
// results into blank_out (in the order of the positions `blank`); false
// where a group's rows need the row loop (their pattern leaves them to
// it, or the call they wait on cannot vouch for them).
// A call the blank rows wait on, where an argument of the root, is computed
// once over every row (`known`, which the whole plan then reads) and each
// group is vouched for by its rows there. `masks`: each column's blank
// rows, as blank_text_rows found them.
bool blank_rows_by_group(py::handle df, py::handle read, const RowFunction& rf, const CallPlan& plan,
                         py::handle blank, const std::vector<py::object>& masks, bool blanks_missing,
                         PyObject** blank_out, py::handle texts, KnownColumn& known) {
  const size_t width = rf.keys.size();
  if (!blanks_missing || width > 20 || masks.size() != width) return false;
  const Py_ssize_t nb = static_cast<Py_ssize_t>(py::len(blank));
  const Py_ssize_t* bp = positions(blank);
  std::vector<const bool*> bits(width, nullptr);
  for (size_t c = 0; c < width; ++c) {
    py::object column = df[rf.keys[c]];
    const std::string kind = mvl::str(column.attr("dtype"));
    if (!row_nested::string_dtype(column) && kind != "float64" && kind != "Int64" && kind != "Float64" &&
        kind != "boolean" && kind != "int64" && kind != "bool")
      return false;
    // The masks blank_text_rows made (a column without a blank row has none).
    if (masks[c]) bits[c] = bool_items(masks[c]);
  }
  // Each blank row's group, and each group's code (its blank columns' bits)
  // and first row, in order of first rows.
  constexpr size_t kGroups = 64;  // a group a row: the row loop's memo does as well
  std::vector<uint8_t> group(static_cast<size_t>(nb), 0);
  std::vector<uint32_t> codes;
  std::vector<Py_ssize_t> firsts;
  {
    uint32_t last_code = 0;
    uint8_t last = 0;
    for (Py_ssize_t j = 0; j < nb; ++j) {
      uint32_t code = 0;
      for (size_t c = 0; c < width; ++c)
        if (bits[c]) code |= static_cast<uint32_t>(bits[c][bp[j]]) << c;
      if (codes.empty() || code != last_code) {
        size_t g = 0;
        while (g < codes.size() && codes[g] != code) ++g;
        if (g == codes.size()) {
          if (codes.size() == kGroups) return false;
          codes.push_back(code);
          firsts.push_back(j);
        }
        last_code = code;
        last = static_cast<uint8_t>(g);
      }
      group[static_cast<size_t>(j)] = last;
    }
  }
  const size_t ng = codes.size();
  // The groups' first rows as the row loop shows them, read from one take.
  py::list at;
  for (Py_ssize_t j : firsts) at.append(py::int_(bp[j]));
  bool objects = false;
  std::vector<py::object> columns;
  if (!row_columns(df.attr("take")(at), rf.keys, columns, objects) || !objects) return false;
  for (const py::object& c : columns)
    if (static_cast<size_t>(py::len(c)) != ng) return false;
  std::vector<PyObject**> items;
  for (const py::object& c : columns) items.push_back(object_items(c));
  // The call computed over every row, its own blank rows aside; false
  // where it cannot be.
  bool known_tried = false;
  auto known_for = [&](const CallPlan& call) -> bool {
    if (known.call) return known.call == &call;
    if (known_tried) return false;
    known_tried = true;
    std::vector<size_t> cols;
    row_nested::columns_read(call, cols);
    py::object own;
    for (size_t v : cols)
      if (masks[v]) own = own ? py::object(own.attr("__or__")(masks[v])) : masks[v];
    try {
      known = argument_over_rows(plan, call, rf.keys, df, texts, own ? py::handle(own) : py::handle());
    } catch (py::error_already_set& e) {
      mvl::catch_only(e);
      known = {};
    }
    return known.call == &call;
  };
  py::object subset;
  std::vector<py::object> results(ng);
  for (size_t g = 0; g < ng; ++g) {
    std::vector<PyObject*> values(width);
    for (size_t c = 0; c < width; ++c) values[c] = items[c][g];
    if (!blank_pattern_key(values.data(), values.size())) return false;
    PatternResult p = blank_pattern_result(plan, values.data(), blanks_missing);
    py::object value = p.value;
    // Every row but this group's.
    auto others = [&] {
      py::object o = mvl::attr("numpy", "ones")(py::len(df), py::arg("dtype") = "bool");
      bool* m = bool_items(o);
      for (Py_ssize_t j = 0; j < nb; ++j)
        if (group[static_cast<size_t>(j)] == g) m[bp[j]] = false;
      return o;
    };
    if (p.depends) {
      // The call's kind known from the columns' types needs no column of it.
      int kind = row_nested::plain_kind(*p.depends, rf.keys, df);
      if (kind == 0 && known_for(*p.depends)) kind = kind_outside(known.column, others);
      if (kind == 0) {
        py::list rows;
        for (Py_ssize_t j = 0; j < nb; ++j)
          if (group[static_cast<size_t>(j)] == g) rows.append(py::int_(bp[j]));
        if (!subset) subset = df[read];
        py::object column;
        try {
          column = call_over_columns(*p.depends, rf.keys, subset.attr("take")(rows));
        } catch (py::error_already_set& e) {
          mvl::catch_only(e);
        }
        if (!column) return false;
        kind = mvl::str(column.attr("dtype")) == "object" || row_nested::string_dtype(column) ? 2 : 1;
      }
      value = kind == 2 ? p.if_texts : p.if_numbers;
      if (!value) value = py::none();
    }
    if (!value) return false;
    results[g] = std::move(value);
  }
  for (Py_ssize_t j = 0; j < nb; ++j) {
    PyObject* before = blank_out[j];
    blank_out[j] = Py_NewRef(results[group[static_cast<size_t>(j)]].ptr());
    Py_XDECREF(before);
  }
  return true;
}

// A number against texts whose truth the types tell (row_nested::
// plain_truth): each row's result is its blank pattern's alone, so every
// row is written from its pattern's result in one pass over the masks, in
// the column the grouped blank rows would make (truths, or objects beside
// None and NA); empty where a pattern's result is not known so.
py::object known_truth_rows(py::handle df, const RowFunction& rf, const CallPlan& plan,
                            const std::vector<py::object>& masks, bool blanks_missing) {
  const int truth = row_nested::plain_truth(plan, rf.keys, df);
  const size_t width = rf.keys.size();
  if (truth < 0 || !blanks_missing || width > 8 || masks.size() != width) return {};
  std::vector<const bool*> bits;
  std::vector<size_t> bit_of;
  for (size_t c = 0; c < width; ++c) {
    py::object column = df[rf.keys[c]];
    const std::string kind = mvl::str(column.attr("dtype"));
    if (!row_nested::string_dtype(column) && kind != "float64" && kind != "Int64" && kind != "Float64" &&
        kind != "boolean" && kind != "int64" && kind != "bool")
      return {};
    if (masks[c]) {
      bits.push_back(bool_items(masks[c]));
      bit_of.push_back(c);
    }
  }
  const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(df));
  for (const py::object& m : masks)
    if (m && static_cast<Py_ssize_t>(py::len(m)) != n) return {};
  // Each row's pattern (the bits of its blank columns) and each pattern's first row.
  std::vector<uint8_t> codes(static_cast<size_t>(n));
  std::array<Py_ssize_t, 256> firsts;
  firsts.fill(-1);
  {
    py::gil_scoped_release free;
    for (Py_ssize_t i = 0; i < n; ++i) {
      unsigned code = 0;
      for (size_t b = 0; b < bits.size(); ++b) code |= static_cast<unsigned>(bits[b][i]) << bit_of[b];
      codes[static_cast<size_t>(i)] = static_cast<uint8_t>(code);
      if (firsts[code] < 0) firsts[code] = i;
    }
  }
  std::array<PyObject*, 256> results{};
  std::vector<py::object> held;
  results[0] = truth ? Py_True : Py_False;
  py::list at;
  std::vector<unsigned> seen;
  for (unsigned code = 1; code < 256; ++code)
    if (firsts[code] >= 0) {
      at.append(py::int_(firsts[code]));
      seen.push_back(code);
    }
  static PyObject* na = mvl::attr("pandas", "NA").release().ptr();
  bool objects = false;
  if (!seen.empty()) {
    // The patterns' first rows as the row loop shows them, read from one take.
    bool as_objects = false;
    std::vector<py::object> columns;
    if (!row_columns(df.attr("take")(at), rf.keys, columns, as_objects) || !as_objects) return {};
    std::vector<PyObject**> items;
    for (const py::object& c : columns) {
      if (static_cast<size_t>(py::len(c)) != seen.size()) return {};
      items.push_back(object_items(c));
    }
    for (size_t g = 0; g < seen.size(); ++g) {
      std::vector<PyObject*> values(width);
      for (size_t c = 0; c < width; ++c) values[c] = items[c][g];
      if (!blank_pattern_key(values.data(), values.size())) return {};
      PatternResult p = blank_pattern_result(plan, values.data(), blanks_missing);
      py::object value = p.value;
      if (p.depends) {
        const int kind = row_nested::plain_kind(*p.depends, rf.keys, df);
        if (kind == 0) return {};
        value = kind == 2 ? p.if_texts : p.if_numbers;
        if (!value) value = py::none();
      }
      if (!value) return {};
      PyObject* v = value.ptr();
      if (v != Py_True && v != Py_False && v != Py_None && v != na) return {};
      objects = objects || v == Py_None || v == na;
      results[seen[g]] = v;
      held.push_back(std::move(value));
    }
  }
  py::object np = mvl::loaded("numpy");
  py::object index = df.attr("index");
  if (!objects) {
    py::object values = np.attr("empty")(n, py::arg("dtype") = "bool");
    bool* out = bool_items(values);
    std::array<bool, 256> flags{};
    for (unsigned code = 0; code < 256; ++code) flags[code] = results[code] == Py_True;
    {
      py::gil_scoped_release free;
      for (Py_ssize_t i = 0; i < n; ++i) out[i] = flags[codes[static_cast<size_t>(i)]];
    }
    return mvl::attr("pandas", "Series")(values, py::arg("index") = index, py::arg("copy") = false);
  }
  py::object values = np.attr("empty")(n, py::arg("dtype") = mvl::attr("builtins", "object"));
  PyObject** out = object_items(values);
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* before = out[i];
    out[i] = Py_NewRef(results[codes[static_cast<size_t>(i)]]);
    Py_XDECREF(before);
  }
  return mvl::attr("pandas", "Series")(values, py::arg("index") = index, py::arg("dtype") = "O",
                                       py::arg("copy") = false);
}

// A tree of calls on text columns, each computed over a column: the rows
// without a blank cell through the column loops, the few with one through
// the row loop (what a blank gives depends on every call above it: a
// missing result where a call fails on it, a value where one takes it), the
// results then made into the column the row loop would make of them. Empty
// where a call cannot be computed over the columns.
py::object nested_rows(py::handle df, const RowFunction& rf, const CallPlan& plan, py::handle texts,
                       bool blanks_missing) {
  py::object blanks;
  std::vector<py::object> masks;
  if (!blank_text_rows(plan, rf.keys, df, blanks, &masks)) return {};
  if (blanks.is_none()) return nested_over_columns(plan, rf.keys, df, texts);
  py::object flat = mvl::attr("numpy", "flatnonzero");
  const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(df));
  const Py_ssize_t nb = py::cast<Py_ssize_t>(mvl::attr("numpy", "count_nonzero")(blanks)), kept = n - nb;
  if (kept == 0) return {};
  py::object empty = mvl::attr("numpy", "empty");
  py::object object_type = mvl::attr("builtins", "object");
  py::object blank_results = empty(nb, py::arg("dtype") = object_type);
  PyObject** blank_out = object_items(blank_results);
  py::list read;
  for (const py::object& k : rf.keys) read.append(k);
  py::object keep;
  // The rows without a blank, computed over the columns.
  auto kept_rows = [&] {
    if (!keep) keep = flat(blanks.attr("__invert__")());
    return nested_over_columns(plan, rf.keys, df[read].attr("take")(keep), texts);
  };
  // One text column of pandas' text types shows the same missing value in
  // every blank row: one of them tells them all.
  const bool one_kind = rf.keys.size() == 1 &&
                        py::isinstance(df[rf.keys[0]].attr("dtype"), mvl::attr("pandas", "StringDtype"));
  // Or beside numbers whose values cannot change the outcome: the first
  // row's pattern tells them all.
  py::object one_result;
  if (!one_kind && one_text_beside_numbers(df, rf.keys)) {
    py::list first;
    first.append(blanks.attr("argmax")());
    one_result = one_pattern_result(df.attr("take")(first), rf, plan, blanks_missing);
  }
  // The blank rows' positions, only where more than the first is asked for.
  py::object blank;
  KnownColumn known;
  try {
    py::list first;
    if (one_kind) first.append(blanks.attr("argmax")());
    if (!one_kind && !one_result)
      if (py::object r = known_truth_rows(df, rf, plan, masks, blanks_missing)) return r;
    if (!one_kind && !one_result) blank = flat(blanks);
    if (one_result) {
      PyObject* before = blank_out[0];
      blank_out[0] = Py_NewRef(one_result.ptr());
      Py_XDECREF(before);
    } else if (!one_kind && blank_rows_by_group(df, read, rf, plan, blank, masks, blanks_missing, blank_out,
                                                texts, known)) {
      // Each group of blank rows told by its first.
    } else if (!loop_rows(df.attr("take")(one_kind ? py::object(first) : blank), rf, plan, true,
                          blanks_missing, blank_out, nullptr, true)) {
      return {};
    }
    for (Py_ssize_t i = 1; (one_kind || one_result) && i < nb; ++i) {
      PyObject* before = blank_out[i];
      blank_out[i] = Py_NewRef(blank_out[0]);
      Py_XDECREF(before);
    }
  } catch (py::error_already_set& e) {
    // A blank row that fails fails the step where no row before it does:
    // where every call is computed over the columns, none without a blank
    // does; otherwise the row loop finds the first that fails.
    mvl::catch_only(e);
    if (kept_rows()) throw;
    return {};
  }
  py::object index = df.attr("index");
  bool blank_none = true;
  for (Py_ssize_t i = 0; i < nb && blank_none; ++i) blank_none = blank_out[i] == Py_None;
  // Every blank row None (a call failed on it, or gave None): the whole
  // columns through the calls, whatever they give at those rows. A number
  // column's NaN gives NaN through an operator, which pandas makes the
  // same missing number as None.
  bool blank_missing = true;
  for (Py_ssize_t i = 0; i < nb && blank_missing; ++i)
    blank_missing = blank_out[i] == Py_None ||
                    (PyFloat_CheckExact(blank_out[i]) && std::isnan(PyFloat_AS_DOUBLE(blank_out[i])));
  if (blank_none)
    if (py::object whole = nested_over_columns(plan, rf.keys, df, texts, blanks, known)) return whole;
  if (blank_missing && !blank_none)
    if (py::object whole = nested_over_columns(plan, rf.keys, df, texts, blanks, known))
      if (mvl::str(whole.attr("dtype")) == "float64") return whole;
  // Every blank row a truth (a comparison with a call's missing result):
  // the whole columns' truths, each blank row given its own.
  bool blank_truths = !blank_none;
  for (Py_ssize_t i = 0; i < nb && blank_truths; ++i)
    blank_truths = blank_out[i] == Py_True || blank_out[i] == Py_False;
  if (blank_truths)
    if (py::object whole =
            truths_with_blank_rows(plan, rf.keys, df, texts, blanks, blank, blank_results, known))
      return whole;
  // Or truths, None and NA: a column of objects, as the row loop's.
  static PyObject* na = mvl::attr("pandas", "NA").release().ptr();
  bool blank_objects = !blank_none && !blank_truths;
  for (Py_ssize_t i = 0; i < nb && blank_objects; ++i)
    blank_objects =
        blank_out[i] == Py_True || blank_out[i] == Py_False || blank_out[i] == Py_None || blank_out[i] == na;
  if (blank_objects)
    if (py::object whole =
            truth_objects_with_blank_rows(plan, rf.keys, df, texts, blanks, blank, blank_results, known))
      return whole;
  py::object column = kept_rows();
  if (!column) return {};
  if (blank_none)
    if (py::object whole = with_missing_rows(column, keep, n, index, texts)) return whole;
  py::object results = empty(n, py::arg("dtype") = object_type);
  PyObject** out = object_items(results);
  std::vector<PyObject*> values(kept, nullptr);
  if (!row_objects(column, values.data())) return {};
  const Py_ssize_t* kp = positions(keep);
  for (Py_ssize_t i = 0; i < kept; ++i) {
    PyObject* before = out[kp[i]];
    out[kp[i]] = values[i];
    Py_XDECREF(before);
  }
  if (!blank) blank = flat(blanks);
  const Py_ssize_t* bp = positions(blank);
  for (Py_ssize_t i = 0; i < nb; ++i) {
    PyObject* before = out[bp[i]];
    out[bp[i]] = Py_NewRef(blank_out[i]);
    Py_XDECREF(before);
  }
  ResultTypes types = result_types(n, texts);
  ArrowResults arrow_results(types.arrow, n, static_cast<bool>(texts));
  for (Py_ssize_t i = 0; i < n; ++i) arrow_results.add(out[i]);
  return results_column(results, n, index, types, arrow_results);
}

}  // namespace

namespace {

// What the row loop asks of a frame's labels, kept per labels object (held
// weakly, as the row count is; pandas' labels never change in place, and
// setting a column already there keeps them): whether a key is found by
// equality alone, and where each plain text key stands. Asked anew, the
// labels' checks and lookups were a tenth of a step whose answer is known
// from a column's type.
struct LabelFacts {
  bool plain = false;
  py::dict at;  // plain text key -> position
};

LabelFacts label_facts(py::handle cols) {
  static PyObject* kept = nullptr;  // borrowed: alive while `ref` gives it
  static PyObject* ref = nullptr;   // strong: a weak reference to `kept`
  static PyObject* at = nullptr;    // strong: `kept`'s positions
  static bool plain = false;
  if (ref && cols.ptr() == kept) {
    // A weak reference's call gives its object or None, and never fails.
    PyObject* alive = PyObject_CallNoArgs(ref);
    const bool hit = alive == kept;
    Py_XDECREF(alive);
    if (hit) return {plain, py::reinterpret_borrow<py::dict>(at)};
  }
  // Labels of several levels select groups of columns, which only the
  // frame's own rows present as apply does.
  // Labels that are objects or texts (pandas 3's `str`) are looked up by
  // equality alone, as the keys are; others (dates, numbers) match texts of
  // their own kinds that only the frame's rows resolve.
  // (numpy's type by its kind: its text form is Python code on numpy 1.)
  py::object label_type = cols.attr(mvl::name<"dtype">());
  LabelFacts facts;
  facts.plain = truthy(cols.attr(mvl::name<"is_unique">())) &&
                py::cast<int>(cols.attr(mvl::name<"nlevels">())) == 1 &&
                (is_numpy_kind(label_type, "O") ||
                 py::isinstance(label_type, mvl::loaded("pandas").attr(mvl::name<"StringDtype">())));
  PyObject* r = PyWeakref_NewRef(cols.ptr(), nullptr);
  if (!r) {
    // Labels of a type without weak references are not kept.
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw py::error_already_set();
    PyErr_Clear();
    return facts;
  }
  // Set only now: the questions above ran host code, which another
  // thread's step may have run this one within.
  Py_XSETREF(ref, r);
  Py_XSETREF(at, Py_NewRef(facts.at.ptr()));
  kept = cols.ptr();
  plain = facts.plain;
  return facts;
}

// Where a key stands among unique labels: -1 where get_loc cannot find it,
// refuses it or gives no one position (then it is no column).
Py_ssize_t label_position(py::handle cols, LabelFacts& facts, py::handle key) {
  const bool keeps = PyUnicode_CheckExact(key.ptr());
  if (keeps) {
    PyObject* hit = PyDict_GetItemWithError(facts.at.ptr(), key.ptr());  // borrowed
    if (hit) return PyLong_AsSsize_t(hit);
    if (PyErr_Occurred()) throw py::error_already_set();
  }
  PyObject* found = PyObject_CallMethodOneArg(cols.ptr(), mvl::name<"get_loc">().ptr(), key.ptr());
  if (!found) {
    mvl::clear_only();
    return -1;
  }
  py::object place = mvl::steal(found);
  if (!PyLong_CheckExact(place.ptr())) return -1;
  const Py_ssize_t at = PyLong_AsSsize_t(place.ptr());
  if (at == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (keeps && at >= 0) {
    // A plain bound: the keys are a frame's formulas'.
    if (PyDict_Size(facts.at.ptr()) >= 256) PyDict_Clear(facts.at.ptr());
    if (PyDict_SetItem(facts.at.ptr(), key.ptr(), place.ptr()) < 0) throw py::error_already_set();
  }
  return at;
}

}  // namespace

bool row_values(py::handle df, const std::vector<py::object>& keys, std::vector<py::object>& columns,
                bool& objects) {
  return row_columns(df, keys, columns, objects);
}

// Row by row on a pandas frame without building a Series per row. The
// allow-list guarantees the expression only reads the row by constant keys,
// so each row is one call of the row function with the values of those keys;
// the values are the ones the frame's row-wise apply would show (taken from
// the same interleaved array). Returns an empty handle when the frame is one
// apply must handle. With `texts` (an Arrow-backed text type) values that are
// all texts or missing come in that type.
py::object native_rows(py::handle df, const py::str& statement, py::handle globals, py::handle texts,
                       bool blanks_missing, bool* spread, const std::function<void()>& before_calls) {
  // The rows its labels count, kept per labels object (the frame's own
  // length is pandas' Python code, asked at every step).
  Py_ssize_t n = kept_rows(df.attr(mvl::name<"index">()));
  // apply() on no rows calls the function once on an empty row to guess the
  // result's shape, which a formula cannot survive; no rows give no values.
  if (n == 0)
    return mvl::attr("pandas", "Series")(py::list(), py::arg("index") = df.attr(mvl::name<"index">()),
                                         py::arg("dtype") = "object");
  py::object cols = df.attr(mvl::name<"columns">());
  LabelFacts facts = label_facts(cols);
  if (!facts.plain) return {};
  RowFunctionCode code = row_function_code(statement);
  // Where each key stands (the labels are unique): a key get_loc cannot
  // find, or refuses, is no column.
  std::vector<Py_ssize_t> at;
  for (const py::object& k : code.keys) {
    if (!PyUnicode_Check(k.ptr())) return {};
    at.push_back(label_position(cols, facts, k));
    if (at.back() < 0) return {};
  }
  py::object c2 = wrangle_c2();
  CallPlan plan;
  const HeldShape held = plan_shape(statement, code.body);
  const bool direct = held.shape->direct && bind_calls(held.shape->plan, c2, plan);
  const bool nested = direct && nested_call(plan);
  const bool one_call = direct && !nested && plan.kind == CallPlan::Kind::Call;
  // One call on columns and constants: a row-only function may compute
  // the whole column at once, with the row form's values and type; what a
  // column's type answers alone needs no row function made.
  bool type_read = false;
  if (one_call && spread && plan.args.size() == 1 && plan.args[0].kind == CallPlan::Kind::Value)
    if (py::object answer = row_info_from_store(plan.object, df, at[plan.args[0].value], spread, type_read))
      return answer;
  py::dict scratch;
  py::object table = globals ? py::reinterpret_borrow<py::object>(globals) : py::object(bare_globals());
  RowFunction rf{eval_code(code.code, table, scratch), std::move(code.keys), code.body};
  auto calls = [&] {
    if (before_calls) before_calls();
  };
  if (nested) {
    // Calls within calls: each computed over a column when every one can be.
    calls();
    if (py::object column = nested_rows(df, rf, plan, texts, blanks_missing)) return column;
  } else if (one_call) {
    std::vector<py::object> args;
    std::vector<bool> is_column;
    for (const CallPlan& a : plan.args) {
      is_column.push_back(a.kind == CallPlan::Kind::Value);
      args.push_back(a.kind == CallPlan::Kind::Value ? py::object(df[rf.keys[a.value]]) : a.object);
    }
    if (spread && !type_read)
      if (py::object one = row_info_one_value(plan.object, args, is_column)) {
        *spread = true;
        return one;
      }
    calls();
    if (py::object column =
            row_info_over_columns(plan.object, args, is_column, df, texts, blanks_missing, spread))
      return column;
    if (py::object column = row_call_over_columns(plan.object, args, is_column, df.attr("index"), texts))
      return column;
  }
  calls();
  // The results, an array of objects (its items start as None) the loop
  // fills in place: pandas makes its column of texts without a copy.
  py::object results = mvl::attr("numpy", "empty")(n, py::arg("dtype") = mvl::attr("builtins", "object"));
  ResultTypes types = result_types(n, texts);
  ArrowResults arrow_results(types.arrow, n, static_cast<bool>(texts));
  if (!loop_rows(df, rf, plan, direct, blanks_missing, object_items(results), &arrow_results)) return {};
  return results_column(results, n, df.attr("index"), types, arrow_results);
}

}  // namespace mvl::wrangle
