#include "compare_kinds.hpp"

#include <mvl/client_rows.hpp>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>

#include "formula_ast.hpp"
#include "formula_kinds.hpp"

namespace mvl::wrangle {

py::object written_value(py::handle node, bool truths) {
  const std::string k = mvl::type_name(node);
  if (k == "UnaryOp") {
    const std::string op = mvl::type_name(node.attr("op"));
    if (op != "USub" && op != "UAdd") return {};
    py::object v = written_value(node.attr("operand"), truths);
    if (!v) return {};
    PyObject* r = op == "USub" ? PyNumber_Negative(v.ptr()) : PyNumber_Positive(v.ptr());
    if (!r) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(r);
  }
  if (k != "Constant") return {};
  py::object v = node.attr("value");
  const bool number = PyLong_CheckExact(v.ptr()) || PyFloat_CheckExact(v.ptr());
  return number || (truths && PyBool_Check(v.ptr())) ? v : py::object();
}

namespace {

void refuse_number_text_order(PyObject* a, PyObject* b, int op);

using SampleOf = std::function<py::object(py::handle node)>;

// The first pair of each comparison in order between a column the engine
// knows the kind of and a written number or another such column, made on
// the engine's sample values: pandas raises there as it would on the
// frame's own cells. Where the host evaluates only some operands (`and`,
// `or`, a chain of comparisons, a conditional: pandas' Series then fail by
// their ambiguous truth, and a row's values choose), only those it always
// evaluates are read, unless `every` (pandas' query evaluates them all).
// A formula's order of numbers and texts fails in the host's words, as its
// column-wise form does on pandas (`formula`).
void check_compares(py::handle node, const SampleOf& column, bool every, bool formula, int depth = 0) {
  if (depth > 200) return;
  const std::string k = mvl::type_name(node);
  if (!every && k == "BoolOp") {
    check_compares(node.attr("values")[py::int_(0)], column, every, formula, depth + 1);
    return;
  }
  if (!every && k == "IfExp") {
    check_compares(node.attr("test"), column, every, formula, depth + 1);
    return;
  }
  if (k == "Compare") {
    static const std::pair<const char*, int> kOrder[] = {
        {"Lt", Py_LT}, {"LtE", Py_LE}, {"Gt", Py_GT}, {"GtE", Py_GE}};
    py::object left = node.attr("left");
    py::list ops = node.attr("ops"), rights = node.attr("comparators");
    const size_t pairs = every ? py::len(ops) : std::min<size_t>(1, py::len(ops));
    check_compares(left, column, every, formula, depth + 1);
    for (size_t i = 0; i < pairs; ++i) {
      py::object right = rights[i];
      check_compares(right, column, every, formula, depth + 1);
      const std::string name = mvl::type_name(ops[i]);
      int op = -1;
      for (const auto& [n, o] : kOrder)
        if (name == n) op = o;
      if (op >= 0) {
        py::object a = column(left), b = column(right);
        const bool columns = a || b;
        if (!a) a = written_value(left, true);
        if (!b) b = written_value(right, true);
        if (columns && a && b) {
          if (formula) refuse_number_text_order(a.ptr(), b.ptr(), op);
          PyObject* r = PyObject_RichCompare(a.ptr(), b.ptr(), op);
          if (!r) throw py::error_already_set();
          Py_DECREF(r);
        }
      }
      left = right;
    }
    return;
  }
  for (py::handle child : mvl::attr("ast", "iter_child_nodes")(node))
    check_compares(child, column, every, formula, depth + 1);
}

// A text that holds an order comparison at all.
bool may_compare(const py::str& text) {
  const std::string t = mvl::utf8(text);
  return t.find('<') != std::string::npos || t.find('>') != std::string::npos;
}

// A text that holds == or != at all.
bool may_equal(const py::str& text) {
  const std::string t = mvl::utf8(text);
  return t.find("==") != std::string::npos || t.find("!=") != std::string::npos;
}

}  // namespace

namespace {

thread_local int partition_texts = 0;

// An object column of texts and missing cells only (none: no rows).
bool object_texts_only(py::handle column) {
  const std::string inferred =
      mvl::str(mvl::attr("pandas.api.types", "infer_dtype")(column, py::arg("skipna") = true));
  return inferred == "string" || inferred == "empty";
}

}  // namespace

PartitionTextsScope::PartitionTextsScope() { ++partition_texts; }
PartitionTextsScope::~PartitionTextsScope() { --partition_texts; }

namespace {

// How an operand of a column-wise comparison meets texts: 'n' numbers or
// truths, 'T' texts, 0 anything else (objects may hold either, and pandas
// compares them cell by cell as the row form does; in a partition, whose
// object texts are the frame's texts, those that hold only texts are
// texts: `objects_read`). `column` for a pandas Series; `nullable` where its
// missing cells are pandas' NA (its nullable numbers and truths, Arrow's,
// the `string` texts).
char operand_kind(PyObject* v, bool& column, bool& nullable, bool objects_read = false) {
  column = nullable = false;
  if (PyUnicode_Check(v)) return 'T';
  if (PyBool_Check(v) || PyLong_Check(v) || PyFloat_Check(v)) return 'n';
  py::module_ pd = mvl::loaded("pandas");
  if (!PyObject_TypeCheck(v, reinterpret_cast<PyTypeObject*>(pd.attr("Series").ptr()))) return 0;
  column = true;
  py::object dtype = py::handle(v).attr("dtype");
  if (py::isinstance(dtype, pd.attr("StringDtype"))) {
    nullable = dtype.attr("na_value").ptr() == pd.attr("NA").ptr();
    return 'T';
  }
  if (number_kind(dtype, nullable)) return 'n';
  if (objects_read && partition_texts > 0 && is_numpy_kind(dtype, "O") && object_texts_only(v)) return 'T';
  return 0;
}

// A value of the operand's kind, for the host's own refusal of an order
// between a number and a text.
py::object kind_sample(PyObject* v, bool column, char kind) {
  if (!column) return py::reinterpret_borrow<py::object>(v);
  if (kind == 'T') return py::str("a");
  const std::string k = mvl::str(py::handle(v).attr("dtype").attr("kind"));
  if (k == "b") return py::bool_(false);
  if (k == "f") return py::float_(0.0);
  return py::int_(0);
}

// == and != of numbers with texts never find them equal; a row where a side
// is missing is missing where a side holds pandas' NA (pandas' own answer
// beside its nullable types), in its nullable booleans. pandas itself fails
// on some of these pairs (Arrow's and pandas' `string` texts beside nullable
// numbers) and drops the missing rows of others. Null for other operands.
py::object number_text_equality(PyObject* a, PyObject* b, bool ne) {
  bool ca, cb, na, nb;
  char ka = operand_kind(a, ca, na), kb = operand_kind(b, cb, nb);
  // (the objects' scan only beside numbers)
  if (ca && cb && ka == 'n' && !kb) kb = operand_kind(b, cb, nb, true);
  if (ca && cb && kb == 'n' && !ka) ka = operand_kind(a, ca, na, true);
  if (!ca || !cb || !((ka == 'n' && kb == 'T') || (ka == 'T' && kb == 'n'))) return {};
  py::handle left(a), right(b);
  py::object index = left.attr("index"), other = right.attr("index");
  if (index.ptr() != other.ptr() && !truthy(index.attr("equals")(other))) return {};  // pandas aligns or refuses
  py::module_ np = mvl::loaded("numpy"), pd = mvl::loaded("pandas");
  py::object n = py::int_(py::len(left));
  py::object values = np.attr(ne ? "ones" : "zeros")(n, py::arg("dtype") = "bool");
  py::object name = left.attr("name"), other_name = right.attr("name");
  int same = PyObject_RichCompareBool(name.ptr(), other_name.ptr(), Py_EQ);
  if (same < 0) throw py::error_already_set();
  if (!same) name = py::none();
  if (na || nb) {
    py::object mask = np.attr("logical_or")(left.attr("isna")().attr("to_numpy")(py::arg("dtype") = "bool"),
                                            right.attr("isna")().attr("to_numpy")(py::arg("dtype") = "bool"));
    values = pd.attr("arrays").attr("BooleanArray")(values, mask);
  }
  return pd.attr("Series")(values, py::arg("index") = index, py::arg("name") = name, py::arg("copy") = false);
}

// An order between numbers and texts fails as the host's order of two such
// values does (the row form's words, and the other engines' at the step),
// not in pandas', numpy's or Arrow's words about their types.
void refuse_number_text_order(PyObject* a, PyObject* b, int op) {
  bool ca, cb, na, nb;
  const char ka = operand_kind(a, ca, na), kb = operand_kind(b, cb, nb);
  if (!(ca || cb) || !((ka == 'n' && kb == 'T') || (ka == 'T' && kb == 'n'))) return;
  PyObject* r = PyObject_RichCompare(kind_sample(a, ca, ka).ptr(), kind_sample(b, cb, kb).ptr(), op);
  if (!r) throw py::error_already_set();
  Py_DECREF(r);
}

template <int op>
PyObject* compare(PyObject*, PyObject* const* args, Py_ssize_t n) {
  if (n != 2) {
    PyErr_Format(PyExc_TypeError, "expected 2 arguments, got %zd", n);
    return nullptr;
  }
  try {
    if (op == Py_EQ || op == Py_NE) {
      if (py::object r = number_text_equality(args[0], args[1], op == Py_NE)) return r.release().ptr();
    } else {
      refuse_number_text_order(args[0], args[1], op);
    }
  } catch (py::error_already_set& e) {
    e.restore();
    return nullptr;
  }
  return PyObject_RichCompare(args[0], args[1], op);
}

struct CompareForm {
  const char* op;  // the ast operator's name
  PyMethodDef def;
};

CompareForm kCompareForms[] = {
    {"Eq", {"eq", (PyCFunction)(void (*)(void))compare<Py_EQ>, METH_FASTCALL, "a == b of a formula's columns"}},
    {"NotEq", {"ne", (PyCFunction)(void (*)(void))compare<Py_NE>, METH_FASTCALL, "a != b of a formula's columns"}},
    {"Lt", {"lt", (PyCFunction)(void (*)(void))compare<Py_LT>, METH_FASTCALL, "a < b of a formula's columns"}},
    {"LtE", {"le", (PyCFunction)(void (*)(void))compare<Py_LE>, METH_FASTCALL, "a <= b of a formula's columns"}},
    {"Gt", {"gt", (PyCFunction)(void (*)(void))compare<Py_GT>, METH_FASTCALL, "a > b of a formula's columns"}},
    {"GtE", {"ge", (PyCFunction)(void (*)(void))compare<Py_GE>, METH_FASTCALL, "a >= b of a formula's columns"}},
};

}  // namespace

std::string compare_name(const std::string& op) {
  for (const CompareForm& f : kCompareForms)
    if (op == f.op) return ".mvl_cmp_" + op;
  return "";
}

void bind_compares(py::dict builtins) {
  // Made once: every column-wise step binds them.
  static PyObject* forms[std::size(kCompareForms)][2] = {};
  for (size_t i = 0; i < std::size(kCompareForms); ++i) {
    if (!forms[i][0]) {
      py::str module("moravelcore.wrangle");
      PyObject* name = PyUnicode_InternFromString(compare_name(kCompareForms[i].op).c_str());
      PyObject* f = name ? PyCFunction_NewEx(&kCompareForms[i].def, nullptr, module.ptr()) : nullptr;
      if (!f) {
        Py_XDECREF(name);
        throw py::error_already_set();
      }
      forms[i][0] = name;
      forms[i][1] = f;
    }
    builtins[py::handle(forms[i][0])] = py::handle(forms[i][1]);
  }
}

void check_formula_compares(const FrameEngine& eng, py::handle df, const py::str& statement, bool rows) {
  if (!eng.computes_later() || !may_compare(statement)) return;
  // The statement's column references: the frame (or the row) indexed by
  // the column's name.
  const char* holder = rows ? "_mvl_row" : "df";
  auto column = [&](py::handle node) -> py::object {
    if (mvl::type_name(node) != "Subscript") return {};
    py::object of = node.attr("value"), key = node.attr("slice");
    if (mvl::type_name(of) != "Name" || mvl::str(of.attr("id")) != holder ||
        mvl::type_name(key) != "Constant")
      return {};
    return eng.kind_sample(df, key.attr("value"), rows);
  };
  check_compares(parse_source(statement, "<formula>", "eval").attr("body"), column, false, true);
}

namespace {

// pandas' == and != of its nullable numbers or truths with its `string`
// texts fail where a text is missing ("boolean value of NA is ambiguous", on
// pandas 2 and 3), while the partitions read such a text as a file's: on
// the whole column's texts, as pandas' filter meets them, with pandas' own
// error from a missing text beside a number of the column's type. Only
// where pandas refuses that pair is the column read for a missing text.
// The column a filter's name stands for (`columns`: reference -> label), or
// null.
py::object referenced_column(py::dict columns, py::handle node) {
  if (mvl::type_name(node) != "Name") return {};
  PyObject* label = PyDict_GetItemWithError(columns.ptr(), node.attr("id").ptr());  // borrowed
  if (!label && PyErr_Occurred()) throw py::error_already_set();
  return label ? py::reinterpret_borrow<py::object>(label) : py::object();
}

void refuse_missing_text_equality(py::handle df, py::handle tree, py::dict columns) {
  py::module_ pd = mvl::loaded("pandas");
  auto declared = [&](py::handle node) -> py::object {
    py::object label = referenced_column(columns, node);
    if (!label) return {};
    py::object dtype = declared_type(df, label);
    return dtype ? py::make_tuple(label, dtype) : py::object();
  };
  auto sample = [&](py::handle dtype, char kind) -> py::object {
    py::list one;
    if (kind == 'T')
      one.append(pd.attr("NA"));
    else
      one.append(mvl::str(dtype.attr("kind")) == "b" ? py::object(py::bool_(false)) : py::object(py::int_(0)));
    return pd.attr("Series")(one, py::arg("dtype") = dtype);
  };
  for (py::handle node : mvl::attr("ast", "walk")(tree)) {
    if (mvl::type_name(node) != "Compare") continue;
    py::object left = node.attr("left");
    py::list ops = node.attr("ops"), rights = node.attr("comparators");
    for (size_t i = 0; i < py::len(ops); left = rights[i], ++i) {
      const std::string op = mvl::type_name(ops[i]);
      if (op != "Eq" && op != "NotEq") continue;
      py::object a = declared(left), b = declared(rights[i]);
      if (!a || !b) continue;
      char kinds[2];
      py::object sides[2] = {a, b};
      for (int s = 0; s < 2; ++s) {
        py::object dtype = sides[s][py::int_(1)];
        bool nullable = false;
        kinds[s] = py::isinstance(dtype, pd.attr("StringDtype")) &&
                           dtype.attr("na_value").ptr() == pd.attr("NA").ptr()
                       ? 'T'
                   : number_kind(dtype, nullable) && nullable ? 'n'
                                                              : 0;
      }
      if (!((kinds[0] == 'n' && kinds[1] == 'T') || (kinds[0] == 'T' && kinds[1] == 'n'))) continue;
      py::object x = sample(a[py::int_(1)], kinds[0]), y = sample(b[py::int_(1)], kinds[1]);
      PyObject* r = PyObject_RichCompare(x.ptr(), y.ptr(), op == "Eq" ? Py_EQ : Py_NE);
      if (r) {
        Py_DECREF(r);
        continue;  // pandas answers the pair
      }
      py::error_already_set refused;
      if (mvl::must_pass(refused)) throw refused;  // never pandas' refusal of the pair
      py::object texts = df[kinds[0] == 'T' ? a[py::int_(0)] : b[py::int_(0)]];
      py::object any = texts.attr("isna")().attr("any")();
      if (mvl::has_attr(any, "compute")) any = mvl::on_cluster_of(any, [&] { return any.attr("compute")(); });
      if (truthy(any)) throw refused;
    }
  }
}

}  // namespace

void check_filter_compares(const FrameEngine& eng, py::handle df, const FilterRun& f) {
  const bool orders = may_compare(f.query);
  if (!eng.computes_later() || f.refs.is_none() || !(orders || may_equal(f.query))) return;
  py::dict columns;
  for (py::handle ref : f.refs) {
    py::tuple pair = py::reinterpret_borrow<py::tuple>(ref);
    columns[pair[0]] = pair[1];
  }
  auto column = [&](py::handle node) -> py::object {
    py::object label = referenced_column(columns, node);
    return label ? eng.kind_sample(df, label, false) : py::object();
  };
  py::object tree = parse_source(f.query, "<filter>", "eval");
  if (orders) check_compares(tree, column, true, false);
  refuse_missing_text_equality(df, tree, columns);
}

}  // namespace mvl::wrangle
