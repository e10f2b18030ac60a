// What kind of values a formula gives, read from the formula and the frame's
// types (or from made-up rows of them), and the types each engine declares
// for a row-by-row formula's column.
#include "formula_kinds.hpp"

#include <cstring>

#include "formula_partitions.hpp"
#include "formula_rows.hpp"
#include "formula_scope.hpp"
#include "formula_translate.hpp"
#include "formula_ast.hpp"
#include "mvl/names.hpp"

namespace mvl::wrangle {

namespace {

// Whether the type's one-character kind is one of `kinds`.
bool is_kind_of(py::handle dtype, const char* kinds) {
  py::object kind = dtype.attr(mvl::name<"kind">());
  if (!PyUnicode_Check(kind.ptr()) || PyUnicode_GET_LENGTH(kind.ptr()) != 1) return false;
  const Py_UCS4 k = PyUnicode_READ_CHAR(kind.ptr(), 0);
  return k != 0 && k < 128 && std::strchr(kinds, static_cast<char>(k)) != nullptr;
}

}  // namespace

// A numpy type of one of the kinds ("iu": integers).
bool is_numpy_kind(py::handle dtype, const char* kinds) {
  // numpy's type of types kept per module object (a module loaded anew is
  // asked again), and the kind read as its one character: asked many times
  // a step, the lookups and the text made of the kind were most of its cost.
  static PyObject* numpy_of = nullptr;
  static PyObject* dtype_type = nullptr;
  py::object np = mvl::loaded("numpy");
  if (np.ptr() != numpy_of) {
    py::object t = np.attr(mvl::name<"dtype">());
    if (!PyType_Check(t.ptr())) return py::isinstance(dtype, t) && is_kind_of(dtype, kinds);
    Py_XSETREF(dtype_type, t.release().ptr());
    Py_XSETREF(numpy_of, Py_NewRef(np.ptr()));
  }
  if (!PyObject_TypeCheck(dtype.ptr(), reinterpret_cast<PyTypeObject*>(dtype_type))) return false;
  return is_kind_of(dtype, kinds);
}

// The one-character kind of a type of numbers or truths: numpy's, pandas'
// nullable ones and Arrow's (`nullable`: its missing cells are pandas' NA);
// 0 for any other. A sparse type takes its values' kind but compares as
// neither, and is left out; the type's own public kind tells the rest.
char number_kind(py::handle dtype, bool& nullable) {
  nullable = false;
  if (is_numpy_kind(dtype, "biuf")) return mvl::str(dtype.attr("kind"))[0];
  py::module_ pd = mvl::loaded("pandas");
  if (py::isinstance(dtype, mvl::loaded("numpy").attr("dtype")) || py::isinstance(dtype, pd.attr("SparseDtype")) ||
      !truthy(mvl::attr("pandas.api.types", "is_extension_array_dtype")(dtype)))
    return 0;
  const std::string k = mvl::str(dtype.attr("kind"));
  if (k.size() != 1 || std::string("biuf").find(k[0]) == std::string::npos) return 0;
  nullable = true;
  return k[0];
}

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

// written_kind of a node of the column-wise statement, whose column
// references are the frame indexed by a constant (df['t']).
std::string written_columnwise_kind(py::handle node, py::handle made_up, bool objects_are_texts,
                                    bool& unknown) {
  py::object dtypes = made_up.attr("dtypes");
  py::object columns = made_up.attr("columns");
  ColumnKinds kinds = [&](py::handle ref) -> std::string {
    if (mvl::type_name(ref) != "Subscript" || mvl::type_name(ref.attr("slice")) != "Constant") return "";
    py::object key = ref.attr("slice").attr("value");
    if (!truthy(columns.attr("is_unique")) || !columns.contains(key)) return "";
    return column_kind(dtypes[key], objects_are_texts);
  };
  return written_kind(node, unknown, kinds);
}

// The one kind the formula as written gives ("f", "b", "T", "M"), from the
// columns of `made_up` it reads; empty where not one or not known.
std::string written_formula_kind(py::handle formula, py::handle made_up, bool objects_are_texts) {
  py::str statement = translate(py::str("PANDAS"), py::int_(0), formula, true, false);
  py::object tree = parse_source(statement, "<formula>", "eval");
  bool unknown = false;
  std::string written = written_columnwise_kind(tree.attr("body"), made_up, objects_are_texts, unknown);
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

// A return type as the engine takes it ("Integer" -> "i8").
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
                             bool objects_are_texts, bool* probed_whole) {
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
  if (kind == "i" || kind == "u") {
    if (probed_whole && written.empty()) *probed_whole = true;
    kind = "f";
  }
  if (!written.empty() && kind != written) return "O";
  return kind;
}

namespace {

// The values on made-up rows are whole numbers: numpy's integers, or the
// host's past 64 bits.
bool whole_numbers_on(py::handle made_up, const py::str& statement, py::handle code, py::handle globals,
                      py::handle registration, py::handle name) {
  try {
    py::object probe = make_row_batch_evaluator(statement, code, globals, registration, name, py::none());
    py::object values = probe(made_up);
    if (is_numpy_kind(values.attr("dtype"), "iu")) return true;
    return is_numpy_kind(values.attr("dtype"), "O") &&
           mvl::eq(mvl::attr("pandas.api.types", "infer_dtype")(values), py::str("integer"));
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);  // the formula cannot run on made-up values
  }
  return false;
}

}  // namespace

// On Dask: objects hold whatever the rows give, where the kind is not one.
// A formula holding a whole number past 64 bits runs row by row for the
// host's exact numbers: where they are whole, objects hold them as they are
// (floats would round them past 2**53, and a partition's integers may pass
// 64 bits or sit beside a missing row).
std::string untyped_row_type(py::handle df, const py::str& statement, py::handle code, py::handle globals,
                             py::handle registration, py::handle name) {
  py::object made_up = df.attr("_meta_nonempty");
  std::string kind = untyped_row_kind(made_up, statement, code, globals, registration, name, false);
  if (kind.empty() || kind == "O") return "object";
  if (kind == "f" && holds_wide_int(code) &&
      whole_numbers_on(made_up, statement, code, globals, registration, name))
    return "object";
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


}  // namespace mvl::wrangle
