#include "formula_row_operators.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mvl/arrow_text.hpp>
#include <vector>

#include "formula_row_nested.hpp"

namespace mvl::wrangle {

namespace row_operators {

struct Names {
  const char* ast;
  const char* function;
  int compare;  // the host's rich comparison, or -1
};

constexpr Names kNames[] = {{"Add", "add", -1},     {"Sub", "sub", -1},   {"Eq", "eq", Py_EQ},
                            {"NotEq", "ne", Py_NE}, {"Lt", "lt", Py_LT},  {"LtE", "le", Py_LE},
                            {"Gt", "gt", Py_GT},    {"GtE", "ge", Py_GE}, {"USub", "neg", -1},
                            {"UAdd", "pos", -1}};

const Names& names(RowOperator op) { return kNames[static_cast<int>(op)]; }

// One side of the operator: whole numbers as int64 (truths as 0 and 1,
// which the host adds and orders as such), the host's floats as float64,
// or texts, each a column or a constant.
struct Operand {
  enum class Kind { Ints, Floats, Texts } kind = Kind::Ints;
  bool column = false;
  bool string_type = false;  // texts in one of pandas' text types
  py::object values;         // int64 or float64 array, the Series of texts, or the constant
  int64_t constant = 0;
  double real = 0;
};

template <class T>
T* data_of(py::handle array) {
  py::tuple data = array.attr("__array_interface__")["data"];
  return reinterpret_cast<T*>(py::cast<uintptr_t>(data[0]));
}

// Whole numbers of a column with a missing value or floats: every row
// outside `blanks` a whole number a float holds exactly, as int64 (the
// blank rows 0); empty otherwise.
// (One pass: numpy's masked set and five whole-array tests took a quarter
// of LEN(...) + col[f].)
py::object whole_outside(py::handle v, py::handle blanks) {
  py::object np = mvl::loaded("numpy");
  py::object values = np.attr("ascontiguousarray")(
      v.attr("to_numpy")(py::arg("dtype") = "float64", py::arg("na_value") = np.attr("nan")),
      py::arg("dtype") = "float64");
  py::object flags = np.attr("ascontiguousarray")(blanks, py::arg("dtype") = "bool");
  const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(values));
  if (static_cast<Py_ssize_t>(py::len(flags)) != n) return {};
  py::object out = np.attr("empty")(n, py::arg("dtype") = "int64");
  const double* x = data_of<const double>(values);
  const bool* blank = data_of<const bool>(flags);
  int64_t* o = data_of<int64_t>(out);
  bool whole = true;
  {
    py::gil_scoped_release free;
    constexpr double limit = 9007199254740992.0;  // 2^53
    for (Py_ssize_t i = 0; i < n && whole; ++i) {
      const double d = blank[i] ? 0.0 : x[i];
      // NaN fails every comparison, so it is refused with the infinities.
      whole = d >= -limit && d <= limit && std::trunc(d) == d;
      o[i] = static_cast<int64_t>(whole ? d : 0.0);
    }
  }
  if (!whole) return {};
  return out;
}

bool read_operand(py::handle v, OperandSide side, Operand& out, py::handle blanks) {
  const bool column = side != OperandSide::Constant;
  out.column = column;
  if (!column) {
    if (PyUnicode_CheckExact(v.ptr())) {
      out.kind = Operand::Kind::Texts;
      out.values = py::reinterpret_borrow<py::object>(v);
      return true;
    }
    if (PyFloat_CheckExact(v.ptr())) {
      out.kind = Operand::Kind::Floats;
      out.real = PyFloat_AS_DOUBLE(v.ptr());
      return true;
    }
    // True and False are ints the host adds as such, but a row's 1 + True
    // is rare enough to leave to the row loop.
    if (!exact_int64(v, out.constant)) return false;
    out.kind = Operand::Kind::Ints;
    return true;
  }
  const std::string kind = mvl::str(v.attr("dtype"));
  if (kind == "bool") {
    out.kind = Operand::Kind::Ints;
    out.values = v.attr("to_numpy")(py::arg("dtype") = "int64");
    return true;
  }
  // A frame's own numbers are what each row holds: its floats stay floats
  // (a call's whole numbers come as floats only beside its missing ones).
  if (side == OperandSide::Values && (kind == "float64" || kind == "Float64" || kind == "boolean")) {
    const bool truths = kind == "boolean";
    out.kind = truths ? Operand::Kind::Ints : Operand::Kind::Floats;
    py::object values = truths ? v.attr("to_numpy")(py::arg("dtype") = "int64", py::arg("na_value") = 0)
                               : v.attr("to_numpy")(py::arg("dtype") = "float64",
                                                    py::arg("na_value") = mvl::attr("numpy", "nan"));
    out.values = mvl::attr("numpy", "ascontiguousarray")(values);
    return true;
  }
  if (kind == "int64" || (kind == "Int64" && !truthy(v.attr("hasnans")))) {
    out.kind = Operand::Kind::Ints;
    out.values = mvl::attr("numpy", "ascontiguousarray")(v.attr("to_numpy")(py::arg("dtype") = "int64"));
    return true;
  }
  if (blanks && kind == "Int64") {
    // A call's whole numbers beside its missing results (LEN's): one check
    // that they are missing in the blank rows alone, then the values as
    // they are, not through floats.
    py::object missing = v.attr("array").attr("isna")();
    if (truthy(missing.attr("__gt__")(blanks).attr("any")())) return false;
    out.kind = Operand::Kind::Ints;
    out.values = mvl::attr("numpy", "ascontiguousarray")(
        v.attr("to_numpy")(py::arg("dtype") = "int64", py::arg("na_value") = 0));
    return true;
  }
  if (blanks && (kind == "float64" || kind == "Float64")) {
    // A call's whole numbers beside its missing results in the blank rows.
    out.kind = Operand::Kind::Ints;
    out.values = whole_outside(v, blanks);
    return static_cast<bool>(out.values);
  }
  if (!(blanks ? row_nested::texts_outside(v, blanks) : row_nested::texts_alone(v))) return false;
  out.kind = Operand::Kind::Texts;
  out.string_type = row_nested::string_dtype(v);
  out.values = py::reinterpret_borrow<py::object>(v);
  return true;
}

// One of the six comparisons, of ints or of floats alike.
template <class T>
bool compare(RowOperator op, T x, T y) {
  switch (op) {
    case RowOperator::Eq:
      return x == y;
    case RowOperator::NotEq:
      return x != y;
    case RowOperator::Lt:
      return x < y;
    case RowOperator::LtE:
      return x <= y;
    case RowOperator::Gt:
      return x > y;
    default:
      return x >= y;
  }
}

// Whole numbers: the host's exact ints, which fit in 64 bits unless a sum
// passes them (then the row loop, whose ints grow).
py::object over_ints(RowOperator op, const Operand& a, const Operand& b, Py_ssize_t n, py::handle index) {
  py::object np = mvl::loaded("numpy");
  const int64_t* av = a.column ? data_of<const int64_t>(a.values) : nullptr;
  const int64_t* bv = b.column ? data_of<const int64_t>(b.values) : nullptr;
  const bool arith = op == RowOperator::Add || op == RowOperator::Sub;
  py::object out = np.attr("empty")(n, py::arg("dtype") = arith ? "int64" : "bool");
  bool fits = true;
  int64_t* sums = arith ? data_of<int64_t>(out) : nullptr;
  bool* truths = arith ? nullptr : data_of<bool>(out);
  {
    py::gil_scoped_release free;
    if (arith) {
      int64_t* o = sums;
      for (Py_ssize_t i = 0; i < n && fits; ++i) {
        const int64_t x = av ? av[i] : a.constant, y = bv ? bv[i] : b.constant;
        fits = op == RowOperator::Add ? !__builtin_add_overflow(x, y, &o[i])
                                      : !__builtin_sub_overflow(x, y, &o[i]);
      }
    } else {
      bool* o = truths;
      for (Py_ssize_t i = 0; i < n; ++i) {
        const int64_t x = av ? av[i] : a.constant, y = bv ? bv[i] : b.constant;
        o[i] = compare(op, x, y);
      }
    }
  }
  if (!fits) return {};
  return mvl::attr("pandas", "Series")(out, py::arg("index") = index, py::arg("copy") = false);
}

// The host's floats on a side, or beside its ints: an int within 2^53 is
// the float the host makes of it, and orders against a float as that float
// does (past 2^53 the host compares exactly: the row loop then). IEEE sums
// and orders are the host's own.
py::object over_floats(RowOperator op, const Operand& a, const Operand& b, Py_ssize_t n, py::handle index) {
  py::object np = mvl::loaded("numpy");
  struct Side {
    const double* reals = nullptr;
    const int64_t* ints = nullptr;
    double constant = 0;
    bool exact = true;
  } sides[2];
  const Operand* operands[2] = {&a, &b};
  for (int k = 0; k < 2; ++k) {
    const Operand& o = *operands[k];
    Side& side = sides[k];
    if (o.kind == Operand::Kind::Floats)
      o.column ? void(side.reals = data_of<const double>(o.values)) : void(side.constant = o.real);
    else if (o.column)
      side.ints = data_of<const int64_t>(o.values);
    else {
      side.exact = o.constant >= -(int64_t{1} << 53) && o.constant <= (int64_t{1} << 53);
      side.constant = static_cast<double>(o.constant);
    }
    if (!side.exact) return {};
  }
  const bool arith = op == RowOperator::Add || op == RowOperator::Sub;
  py::object out = np.attr("empty")(n, py::arg("dtype") = arith ? "float64" : "bool");
  double* sums = arith ? data_of<double>(out) : nullptr;
  bool* truths = arith ? nullptr : data_of<bool>(out);
  bool exact = true;
  {
    py::gil_scoped_release free;
    auto value = [&exact](const Side& side, Py_ssize_t i) {
      if (side.reals) return side.reals[i];
      if (!side.ints) return side.constant;
      const int64_t v = side.ints[i];
      exact = exact && v >= -(int64_t{1} << 53) && v <= (int64_t{1} << 53);
      return static_cast<double>(v);
    };
    for (Py_ssize_t i = 0; i < n; ++i) {
      const double x = value(sides[0], i), y = value(sides[1], i);
      if (op == RowOperator::Add)
        sums[i] = x + y;
      else if (op == RowOperator::Sub)
        sums[i] = x - y;
      else
        truths[i] = compare(op, x, y);
    }
  }
  if (!exact) return {};
  return mvl::attr("pandas", "Series")(out, py::arg("index") = index, py::arg("copy") = false);
}

// Texts of pandas' own text types on both sides (or a constant): the
// type's own operator, whose comparisons go by code point as the host's do
// (Arrow's by UTF-8 bytes, which order alike) and whose + joins the same
// characters.
py::object over_text_arrays(RowOperator op, const Operand& a, const Operand& b, py::handle index) {
  py::object x = a.column ? py::object(a.values.attr("array")) : a.values;
  py::object y = b.column ? py::object(b.values.attr("array")) : b.values;
  // The host's operator, so that a constant on the left is reflected as a row's would be.
  py::object r = row_operator_function(op)(x, y);
  py::object pd_series = mvl::attr("pandas", "Series");
  if (op == RowOperator::Add) return pd_series(r, py::arg("index") = index, py::arg("copy") = false);
  // A truth is missing only in a blank row, whose value is anything.
  py::object truths = mvl::attr("pandas", "Series")(r).attr("to_numpy")(py::arg("dtype") = "bool",
                                                                        py::arg("na_value") = false);
  return pd_series(truths, py::arg("index") = index, py::arg("copy") = false);
}

// Comparisons of Arrow texts read in place (a column against a text, or
// two columns): UTF-8 bytes order as the host's code points do, so the
// common bytes and then the lengths tell, without the GIL. A missing text
// (a blank row's, whose value is anything) gives False. Empty where a side
// is not read so, or the text has no UTF-8 form (a lone surrogate).
py::object over_arrow_truths(RowOperator op, const Operand& a, const Operand& b, Py_ssize_t n,
                             py::handle index) {
  std::shared_ptr<ArrowText> at, bt;
  const char* constant = nullptr;
  Py_ssize_t constant_n = 0;
  for (const Operand* o : {&a, &b}) {
    if (o->column) {
      std::shared_ptr<ArrowText> t = row_nested::arrow_texts(o->values);
      if (!t || t->n != n) return {};
      (o == &a ? at : bt) = std::move(t);
    } else {
      constant = PyUnicode_AsUTF8AndSize(o->values.ptr(), &constant_n);
      if (!constant) {
        mvl::clear_only();
        return {};
      }
    }
  }
  py::object out = mvl::loaded("numpy").attr("empty")(n, py::arg("dtype") = "bool");
  bool* truths = data_of<bool>(out);
  // The order of x against y, as the host's: -1, 0 or 1 by sign.
  auto order = [](const char* x, size_t xn, const char* y, size_t yn) {
    const size_t common = std::min(xn, yn);
    const int c = common ? std::memcmp(x, y, common) : 0;
    return c ? c : (xn > yn) - (xn < yn);
  };
  auto truth = [op](int c) {
    switch (op) {
      case RowOperator::Eq:
        return c == 0;
      case RowOperator::NotEq:
        return c != 0;
      case RowOperator::Lt:
        return c < 0;
      case RowOperator::LtE:
        return c <= 0;
      case RowOperator::Gt:
        return c > 0;
      default:
        return c >= 0;
    }
  };
  if (at && bt) {
    ArrowCursor ac(*at), bc(*bt);
    SignalCheck::released(static_cast<size_t>(n), [&](size_t from, size_t to) {
      for (size_t i = from; i < to; ++i) {
        Utf8 x{}, y{};
        const bool both = ac.next(x) & bc.next(y);
        truths[i] = both && truth(order(x.p, x.n, y.p, y.n));
      }
    });
  } else {
    // One column against the text, chunk by chunk through its offsets; the
    // column on the right reverses the order.
    const ArrowText& t = at ? *at : *bt;
    const bool left = static_cast<bool>(at);
    const size_t cn = static_cast<size_t>(constant_n);
    const bool equality = op == RowOperator::Eq || op == RowOperator::NotEq;
    auto rows = [&](const ArrowChunk& c, bool* o, auto offsets) {
      for (int64_t j = 0; j < c.length; ++j) {
        const int64_t k = c.offset + j;
        const char* p = c.data + offsets[k];
        const size_t pn = static_cast<size_t>(offsets[k + 1] - offsets[k]);
        if (equality) {
          const bool same = pn == cn && (cn == 0 || std::memcmp(p, constant, cn) == 0);
          o[j] = same == (op == RowOperator::Eq);
        } else {
          o[j] = truth(left ? order(p, pn, constant, cn) : order(constant, cn, p, pn));
        }
      }
      if (c.valid)
        for (int64_t j = 0; j < c.length; ++j)
          if (!c.is_valid(j)) o[j] = false;
    };
    SignalCheck::released(
        t.chunks.size(),
        [&](size_t from, size_t to) {
          int64_t base = 0;
          for (size_t k = 0; k < from; ++k) base += t.chunks[k].length;
          for (size_t k = from; k < to; ++k) {
            const ArrowChunk& c = t.chunks[k];
            if (c.off64)
              rows(c, truths + base, c.off64);
            else
              rows(c, truths + base, c.off32);
            base += c.length;
          }
        },
        1);
  }
  return mvl::attr("pandas", "Series")(out, py::arg("index") = index, py::arg("copy") = false);
}

// Any other texts, as host objects: the host's own operator, row by row
// in a native loop.
py::object over_text_objects(RowOperator op, const Operand& a, const Operand& b, Py_ssize_t n,
                             py::handle index, const bool* skip) {
  py::object object_type = mvl::attr("builtins", "object");
  auto items = [&](const Operand& o) {
    return o.column ? py::object(mvl::attr("numpy", "ascontiguousarray")(
                          o.values.attr("to_numpy")(py::arg("dtype") = object_type),
                          py::arg("dtype") = object_type))
                    : py::object();
  };
  py::object ax = items(a), bx = items(b);
  PyObject** av = a.column ? data_of<PyObject*>(ax) : nullptr;
  PyObject** bv = b.column ? data_of<PyObject*>(bx) : nullptr;
  const int compare = names(op).compare;
  py::object np = mvl::loaded("numpy");
  py::object out =
      np.attr("empty")(n, py::arg("dtype") = compare < 0 ? object_type : py::object(py::str("bool")));
  PyObject** texts = compare < 0 ? data_of<PyObject*>(out) : nullptr;
  bool* truths = compare < 0 ? nullptr : data_of<bool>(out);
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (skip && skip[i]) {
      if (truths) truths[i] = false;
      continue;  // the texts' items start as None
    }
    PyObject* x = av ? av[i] : a.values.ptr();
    PyObject* y = bv ? bv[i] : b.values.ptr();
    if (texts) {
      PyObject* r = PyNumber_Add(x, y);
      if (!r) throw py::error_already_set();
      PyObject* before = texts[i];
      texts[i] = r;
      Py_XDECREF(before);
    } else {
      const int t = PyObject_RichCompareBool(x, y, compare);
      if (t < 0) throw py::error_already_set();
      truths[i] = t == 1;
    }
  }
  return mvl::attr("pandas", "Series")(
      out, py::arg("index") = index,
      py::arg("dtype") = compare < 0 ? object_type : py::object(py::str("bool")), py::arg("copy") = false);
}

}  // namespace row_operators

bool row_operator(const std::string& ast_name, RowOperator& out) {
  for (size_t i = 0; i < std::size(row_operators::kNames); ++i)
    if (ast_name == row_operators::kNames[i].ast) {
      out = static_cast<RowOperator>(i);
      return true;
    }
  return false;
}

py::object row_operator_function(RowOperator op) {
  return mvl::attr("operator", row_operators::names(op).function);
}

py::object operator_over_columns(RowOperator op, py::handle a, OperandSide a_side, py::handle b,
                                 OperandSide b_side, py::handle index, py::handle blanks) {
  using row_operators::Operand;
  if (a_side == OperandSide::Constant && b_side == OperandSide::Constant) return {};
  Operand x, y;
  if (!row_operators::read_operand(a, a_side, x, blanks) ||
      !row_operators::read_operand(b, b_side, y, blanks))
    return {};
  // A number and a text: the host refuses + and orders (the row loop
  // tells which), and neither side's == knows the other, so the host
  // compares them as objects: never equal.
  const bool x_text = x.kind == Operand::Kind::Texts, y_text = y.kind == Operand::Kind::Texts;
  const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(index));
  if (x_text != y_text) {
    if (op != RowOperator::Eq && op != RowOperator::NotEq) return {};
    py::object truths =
        mvl::loaded("numpy").attr("full")(n, op == RowOperator::NotEq, py::arg("dtype") = "bool");
    return mvl::attr("pandas", "Series")(truths, py::arg("index") = index, py::arg("copy") = false);
  }
  if (x.kind == Operand::Kind::Ints && y.kind == Operand::Kind::Ints)
    return row_operators::over_ints(op, x, y, n, index);
  if (!x_text) return row_operators::over_floats(op, x, y, n, index);
  if (op == RowOperator::Sub) return {};
  // Texts of one of pandas' types on every column side, of the same type.
  bool arrays = (!x.column || x.string_type) && (!y.column || y.string_type);
  if (arrays && x.column && y.column) arrays = mvl::eq(x.values.attr("dtype"), y.values.attr("dtype"));
  if (arrays && op != RowOperator::Add)
    if (py::object r = row_operators::over_arrow_truths(op, x, y, n, index)) return r;
  if (arrays) return row_operators::over_text_arrays(op, x, y, index);
  py::object flags;
  const bool* skip = nullptr;
  if (blanks) {
    flags = mvl::attr("numpy", "ascontiguousarray")(blanks, py::arg("dtype") = "bool");
    skip = row_operators::data_of<const bool>(flags);
  }
  return row_operators::over_text_objects(op, x, y, n, index, skip);
}

bool exact_int64(py::handle v, int64_t& out) {
  if (!PyLong_CheckExact(v.ptr())) return false;
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(v.ptr(), &overflow);
  if (overflow || (value == -1 && PyErr_Occurred())) {
    mvl::clear_only();
    return false;
  }
  out = static_cast<int64_t>(value);
  return true;
}

py::object whole_number_column(py::handle v, py::handle blanks) {
  row_operators::Operand x;
  if (!row_operators::read_operand(v, OperandSide::Results, x, blanks) ||
      x.kind != row_operators::Operand::Kind::Ints)
    return {};
  return x.values;
}

py::object unary_over_columns(RowOperator op, py::handle a, OperandSide side, py::handle index,
                              py::handle blanks) {
  using row_operators::Operand;
  if (op != RowOperator::Neg && op != RowOperator::Pos) return {};
  Operand x;
  if (!row_operators::read_operand(a, side, x, blanks) || x.kind == Operand::Kind::Texts) return {};
  const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(index));
  if (x.kind == Operand::Kind::Floats) {
    // The host's negation of a float flips its sign, zero and NaN too.
    py::object r = op == RowOperator::Neg ? py::object(x.values.attr("__neg__")()) : x.values.attr("copy")();
    return mvl::attr("pandas", "Series")(r, py::arg("index") = index, py::arg("copy") = false);
  }
  py::object out = mvl::loaded("numpy").attr("empty")(n, py::arg("dtype") = "int64");
  const int64_t* v = row_operators::data_of<const int64_t>(x.values);
  int64_t* o = row_operators::data_of<int64_t>(out);
  bool fits = true;
  {
    py::gil_scoped_release free;
    if (op == RowOperator::Pos)
      std::copy(v, v + n, o);
    else
      for (Py_ssize_t i = 0; i < n && fits; ++i) fits = !__builtin_sub_overflow(int64_t{0}, v[i], &o[i]);
  }
  if (!fits) return {};
  return mvl::attr("pandas", "Series")(out, py::arg("index") = index, py::arg("copy") = false);
}

}  // namespace mvl::wrangle
