// The operators of formulas that can build a value of any size from a few
// characters (** * << %), held to the bounds the formula functions keep
// (formula_limits). A formula's translated expression calls these in place of
// the operator wherever an operand is not a constant; constant operands are
// checked once, before the formula runs, through `check`.
#include "formula_operators.hpp"

#include <cmath>
#include <string>

#include "formula_limits.hpp"

namespace mvl::wrangle2 {

// A namespace of its own: the module's files are compiled together.
namespace formula_ops {
namespace {

// What an operand can contribute to the size of a result: for a column
// (pandas Series or Index, numpy array) the largest of its elements.
struct Size {
  double seq = 0;        // longest text, bytes, list or tuple
  double int_bits = 0;   // most bits of a host integer
  double int_value = 0;  // largest magnitude of a host integer
  bool has_int = false;
  double count = 0;      // largest repetition count (host or numpy integer)
  bool has_count = false;
  py::object int_column;  // a column of fixed-width integers: its counts, read when needed

  void read_counts();
};

bool is_seq(PyObject* o) {
  return PyUnicode_Check(o) || PyBytes_Check(o) || PyByteArray_Check(o) || PyList_Check(o) || PyTuple_Check(o);
}

double as_double(PyObject* n) {
  double v = PyLong_AsDouble(n);
  if (v == -1.0 && PyErr_Occurred()) {
    if (!mvl::clear_only(PyExc_OverflowError)) throw py::error_already_set();
    v = HUGE_VAL;
  }
  return v;
}

double bit_length(PyObject* n) {
  int overflow = 0;
  long long v = PyLong_AsLongLongAndOverflow(n, &overflow);
  if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (!overflow) {
    unsigned long long m = v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v;
    double b = 0;
    while (m) {
      ++b;
      m >>= 1;
    }
    return b;
  }
  return py::cast<double>(py::reinterpret_borrow<py::object>(n).attr("bit_length")());
}

void add_scalar(Size& s, PyObject* o) {
  if (is_seq(o)) {
    Py_ssize_t n = PyObject_Length(o);
    if (n < 0) throw py::error_already_set();
    s.seq = std::max(s.seq, (double)n);
    return;
  }
  if (PyFloat_Check(o) || PyComplex_Check(o)) return;
  if (PyLong_Check(o)) {
    double v = std::fabs(as_double(o));
    s.has_int = s.has_count = true;
    s.int_value = std::max(s.int_value, v);
    s.count = std::max(s.count, v);
    s.int_bits = std::max(s.int_bits, bit_length(o));
    return;
  }
  // numpy's integers repeat texts as the host's do.
  if (PyIndex_Check(o)) {
    py::object i = py::reinterpret_steal<py::object>(PyNumber_Index(o));
    if (!i) {
      mvl::clear_only(PyExc_TypeError);
      return;
    }
    s.has_count = true;
    s.count = std::max(s.count, std::fabs(as_double(i.ptr())));
  }
}

// A pandas Series or Index or a numpy array: anything else with a dtype is a
// single numpy value, and other columns (Spark's) compute in their engine.
bool is_column(py::handle o) {
  if (is_seq(o.ptr())) return false;
  py::module_ pd = mvl::loaded("pandas");
  if (py::isinstance(o, pd.attr("Series")) || py::isinstance(o, pd.attr("Index"))) return true;
  return py::isinstance(o, mvl::loaded("numpy").attr("ndarray"));
}

// Only a repetition needs a column of integers' extremes.
void Size::read_counts() {
  if (!int_column) return;
  py::object col = std::move(int_column);
  if (py::len(col) == 0) return;
  py::object top = col.attr("max")(), bottom = col.attr("min")();
  has_count = true;
  for (py::handle v : {top, bottom}) {
    py::object i = py::reinterpret_steal<py::object>(PyNumber_Index(v.ptr()));
    if (!i) {
      mvl::clear_only(PyExc_TypeError);  // all missing
      continue;
    }
    count = std::max(count, std::fabs(as_double(i.ptr())));
  }
}

// Elements of fixed width (numbers, truths, times) build nothing larger; a
// column of integers still counts a text's repetitions.
Size column_size(py::handle col) {
  Size s;
  std::string kind = py::cast<std::string>(col.attr("dtype").attr("kind"));
  if (kind == "f" || kind == "c" || kind == "m" || kind == "M") return s;
  if (kind == "i" || kind == "u" || kind == "b") {
    s.int_column = py::reinterpret_borrow<py::object>(col);
    return s;
  }
  py::list items = col.attr("tolist")();
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(items.ptr()); ++i) add_scalar(s, PyList_GET_ITEM(items.ptr(), i));
  return s;
}

Size size_of(py::handle o, bool column) {
  if (column) return column_size(o);
  Size s;
  add_scalar(s, o.ptr());
  return s;
}

[[noreturn]] void too_large(const char* op, const std::string& what) {
  mvl::raise(PyExc_OverflowError, std::string("The formula operator ") + op + ": " + what);
}

const std::string& int_bits_text() {
  static const std::string t = std::to_string((long long)kMaxIntBits);
  return t;
}
const std::string& repeat_text() {
  static const std::string t = std::to_string((long long)kMaxRepeatLen);
  return t;
}

void check_product(const char* op, Size& a, Size& b) {
  for (auto [seq, count] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    if (seq->seq > 0) count->read_counts();
    if (seq->seq > 0 && count->has_count && seq->seq * count->count > (double)kMaxRepeatLen)
      too_large(op, "the repeated text or list would be longer than " + repeat_text() + " items");
  }
  if (a.has_int && b.has_int && a.int_bits + b.int_bits > kMaxIntBits)
    too_large(op, "the exact result would be larger than " + int_bits_text() + " bits");
}

void check_power(const char* op, const Size& base, const Size& exp) {
  if (!base.has_int || !exp.has_int || base.int_value <= 1) return;
  double lb = base.int_bits <= 1000 ? std::log2(base.int_value) : base.int_bits - 1;
  if (lb * exp.int_value > kMaxIntBits)
    too_large(op, "the exact result would be larger than " + int_bits_text() + " bits");
}

void check_shift(const char* op, const Size& a, const Size& b) {
  if (!a.has_int || !b.has_int || a.int_bits == 0) return;
  if (a.int_bits + b.int_value > kMaxIntBits)
    too_large(op, "the exact result would be larger than " + int_bits_text() + " bits");
}

// The texts a % formats: the text itself, or a column's texts.
void check_formats(const char* op, py::handle fmt, bool column, py::handle args) {
  std::string what = std::string("The formula operator ") + op;
  if (!column) return check_format(what.c_str(), fmt, args);
  std::string kind = py::cast<std::string>(fmt.attr("dtype").attr("kind"));
  if (kind != "O" && kind != "U" && kind != "S" && kind != "T") return;
  py::list items = fmt.attr("tolist")();
  for (py::handle item : items) check_format(what.c_str(), item, args);
}

enum class Op { Pow, Mul, LShift, Mod };

const char* sign(Op op) {
  switch (op) {
    case Op::Pow:
      return "**";
    case Op::Mul:
      return "*";
    case Op::LShift:
      return "<<";
    case Op::Mod:
      return "%";
  }
  return "?";
}

// Texts, lists and columns have a length; numbers of any kind have none.
bool has_len(PyObject* o) {
  PyTypeObject* t = Py_TYPE(o);
  return (t->tp_as_sequence && t->tp_as_sequence->sq_length) || (t->tp_as_mapping && t->tp_as_mapping->mp_length);
}

void check(Op op, py::handle a, py::handle b) {
  PyObject *x = a.ptr(), *y = b.ptr();
  const char* s = sign(op);
  if (!has_len(x) && !has_len(y)) {
    // Two single values: only two host integers can grow (a numpy integer
    // keeps its width, a float overflows).
    if (op == Op::Mod || !PyLong_Check(x) || !PyLong_Check(y)) return;
    int ox = 0, oy = 0;
    long long vx = PyLong_AsLongLongAndOverflow(x, &ox), vy = PyLong_AsLongLongAndOverflow(y, &oy);
    if ((vx == -1 || vy == -1) && PyErr_Occurred()) throw py::error_already_set();
    if (op == Op::Mul && !ox && !oy) return;
    if (op == Op::LShift && !ox && !oy && vy < 64) return;
    // A 64-bit base to a power below 64 stays within 4096 bits.
    if (op == Op::Pow && !ox && !oy && vy < 64) return;
  }
  bool ca = has_len(x) && is_column(a), cb = has_len(y) && is_column(b);
  if (op == Op::Mod) {
    if (ca || PyUnicode_Check(x) || PyBytes_Check(x) || PyByteArray_Check(x)) check_formats(s, a, ca, b);
    return;
  }
  Size sa = size_of(a, ca), sb = size_of(b, cb);
  if (op == Op::Mul) check_product(s, sa, sb);
  if (op == Op::Pow) check_power(s, sa, sb);
  if (op == Op::LShift) check_shift(s, sa, sb);
}

PyObject* apply(Op op, PyObject* a, PyObject* b) {
  switch (op) {
    case Op::Pow:
      return PyNumber_Power(a, b, Py_None);
    case Op::Mul:
      return PyNumber_Multiply(a, b);
    case Op::LShift:
      return PyNumber_Lshift(a, b);
    case Op::Mod:
      return PyNumber_Remainder(a, b);
  }
  return nullptr;
}

// The guarded operators are called once per row and operator: plain
// fast-call builtins, whose call costs what operator.mul's does.
template <Op op>
PyObject* guarded(PyObject*, PyObject* const* args, Py_ssize_t n) {
  if (n != 2) {
    PyErr_Format(PyExc_TypeError, "expected 2 arguments, got %zd", n);
    return nullptr;
  }
  try {
    check(op, args[0], args[1]);
  } catch (py::error_already_set& e) {
    e.restore();
    return nullptr;
  } catch (py::builtin_exception& e) {
    e.set_error();
    return nullptr;
  }
  return apply(op, args[0], args[1]);
}

// check(name, a, b): the operator's checks alone, for constants.
void op_check(py::handle name, py::handle a, py::handle b) {
  std::string n = py::cast<std::string>(name);
  if (n == "Pow")
    check(Op::Pow, a, b);
  else if (n == "Mult")
    check(Op::Mul, a, b);
  else if (n == "LShift")
    check(Op::LShift, a, b);
  else if (n == "Mod")
    check(Op::Mod, a, b);
  else if (n == "Add" && is_seq(a.ptr()) && is_seq(b.ptr())) {
    // Constants joined: each may be a repetition at the bound, and a formula
    // can join many (checked before the run only; a join of the frame's
    // values grows with the values themselves).
    Py_ssize_t la = PyObject_Length(a.ptr()), lb = PyObject_Length(b.ptr());
    if (la < 0 || lb < 0) throw py::error_already_set();
    if ((double)la + (double)lb > (double)kMaxRepeatLen)
      too_large("+", "the joined text or list would be longer than " + repeat_text() + " items");
  }
}

PyMethodDef kGuarded[] = {
    {"pow", (PyCFunction)(void (*)(void))guarded<Op::Pow>, METH_FASTCALL, "a ** b within the formula bounds"},
    {"mul", (PyCFunction)(void (*)(void))guarded<Op::Mul>, METH_FASTCALL, "a * b within the formula bounds"},
    {"lshift", (PyCFunction)(void (*)(void))guarded<Op::LShift>, METH_FASTCALL, "a << b within the formula bounds"},
    {"mod", (PyCFunction)(void (*)(void))guarded<Op::Mod>, METH_FASTCALL, "a % b within the formula bounds"},
};

py::object builtin(PyMethodDef& def) {
  py::str module("moravelcore.wrangle2");
  PyObject* f = PyCFunction_NewEx(&def, nullptr, module.ptr());
  if (!f) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(f);
}

}  // namespace
}  // namespace formula_ops

py::dict build_formula_operators() {
  using namespace formula_ops;
  py::dict d;
  d["Pow"] = builtin(kGuarded[0]);
  d["Mult"] = builtin(kGuarded[1]);
  d["LShift"] = builtin(kGuarded[2]);
  d["Mod"] = builtin(kGuarded[3]);
  d["check"] = mvl::make_func({.name = "check",
                               .qualname = "_formula_operators.check",
                               .module = "moravelcore.wrangle2",
                               .params = {"op", "a", "b"},
                               .body = impl<&op_check>});
  return d;
}

}  // namespace mvl::wrangle2
