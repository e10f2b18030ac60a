// IF, AND, OR, XOR, NOT, TRUE and FALSE: choosing by a condition and
// combining truth values. Row-wise by the host's truth value; column-wise
// with the array module's logical functions over the same truth values.
#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "text_column.hpp"

namespace mvl::wrangle2 {
namespace {

using mvl::Args;

// The truth value of a row value: 1 or 0, or -1 for pandas' NA, a missing
// cell, which has no truth value of its own (the twins read it as a missing
// truth value, and both forms must agree). Other errors propagate.
int truth_or_na(py::handle v) {
  int t = PyObject_IsTrue(v.ptr());
  if (t >= 0) return t;
  py::error_already_set err;
  if (v.ptr() == pd().attr("NA").ptr()) return -1;
  throw err;
}

// CuPy for cuDF and CuPy values when it can be loaded, else NumPy.
py::object array_module(py::handle v) {
  py::object mod = py::type::of(v).attr("__module__");
  std::string m = PyUnicode_Check(mod.ptr()) ? mod.cast<std::string>() : "";
  if (m.rfind("cudf", 0) == 0 || m.rfind("cupy", 0) == 0) {
    try {
      return mvl::imp("cupy");
    } catch (py::error_already_set& e) {
      mvl::catch_only(e);
    }
  }
  return np();
}

// A column of host objects or texts becomes its truth values (as the
// row-wise form reads them), with pandas' NA kept as a missing truth value
// (pandas' nullable boolean); numeric, boolean and nullable boolean columns
// pass to the array module as they are.
py::object truth_values(py::handle v) {
  if (!is_column(v)) {
    // A single value beside columns takes part by its truth value, as in
    // the row-wise form (a text or None has no logical loop of its own);
    // pandas' NA, which has none, is left to pandas' rules.
    if (v.ptr() == pd().attr("NA").ptr()) return py::reinterpret_borrow<py::object>(v);
    return py::bool_(mvl::truthy(v));
  }
  py::object dtype = v.attr("dtype");
  bool object = is_object_dtype(dtype);
  if (!object && !is_text_dtype(dtype)) return py::reinterpret_borrow<py::object>(v);
  Column c = column_of(v, Need::Any);
  py::object vals = np().attr("zeros")(c.n, py::arg("dtype") = "bool");
  py::object mask = np().attr("zeros")(c.n, py::arg("dtype") = "bool");
  uint8_t* d = static_cast<uint8_t*>(array_data(vals));
  uint8_t* m = static_cast<uint8_t*>(array_data(mask));
  bool any_na = false;
  SignalCheck interrupts;
  for (Py_ssize_t i = 0; i < c.n; ++i) {
    interrupts.tick();
    if (c[i] == c.na) {
      m[i] = 1;
      any_na = true;
    } else {
      d[i] = mvl::truthy(c[i]);
    }
  }
  if (!any_na) return wrap_like(c, vals);
  return wrap_like(c, pd().attr("arrays").attr("BooleanArray")(vals, mask));
}

bool any_column(const py::tuple& t) {
  for (py::handle h : t)
    if (is_column(h)) return true;
  return false;
}

[[noreturn]] void no_conditions() { mvl::raise(PyExc_IndexError, "tuple index out of range"); }

// --- IF --------------------------------------------------------------------------------

// A missing condition chooses neither branch: the result is missing.
py::object choose(py::handle logic, py::handle yes, py::handle no) {
  int t = truth_or_na(logic);
  if (t < 0) return py::none();
  return py::reinterpret_borrow<py::object>(t ? yes : no);
}

py::object if_row(py::handle logic, py::handle if_true, py::handle if_false) {
  return choose(logic, if_true, if_false);
}

// On no rows, the type numpy's choice gives when both branches are of one
// kind (numbers, truths, dates), the type rows of such branches take too;
// null where the kinds differ or a branch is no plain numpy type, and the
// result stays objects. A Dask frame declares what its empty partition gives.
py::object empty_choice_type(py::handle yes, py::handle no) {
  py::module_ numpy = np();
  py::object np_dtype = numpy.attr("dtype");
  auto type_of = [&](py::handle v) -> py::object {
    return is_column(v) ? v.attr("dtype") : numpy.attr("asarray")(v).attr("dtype");
  };
  py::object a = type_of(yes), b = type_of(no);
  if (!py::isinstance(a, np_dtype) || !py::isinstance(b, np_dtype)) return {};
  auto group = [](py::handle t) {
    char k = py::cast<std::string>(py::str(t.attr("kind")))[0];
    return k == 'i' || k == 'u' || k == 'f' ? 'n' : k;
  };
  char ga = group(a), gb = group(b);
  if (ga != gb || (ga != 'n' && ga != 'b' && ga != 'M')) return {};
  return numpy.attr("result_type")(a, b);
}

// The condition of a column-wise choice when every row's truth value can be
// read without a host object per row: a NumPy boolean column, pandas'
// nullable booleans (`missing` marks the rows without a truth value), or
// one truth value for every row (`whole`, with no mask).
struct Condition {
  bool ok = false;
  py::object mask;     // NumPy booleans, one per row
  int whole = -1;      // without a mask: 1 every row takes the first branch, 0 the second
  py::object missing;  // NumPy booleans of the rows whose condition is missing, or null
};

char kind_of(py::handle dtype) { return py::str(dtype.attr("kind")).cast<std::string>()[0]; }

Py_ssize_t rows_of(py::handle arr) { return py::len(arr); }

bool one_dimensional(py::handle arr) { return py::int_(arr.attr("ndim")).cast<int>() == 1; }

Condition condition_of(py::handle logic) {
  Condition c;
  if (PyBool_Check(logic.ptr())) {
    c.ok = true;
    c.whole = logic.ptr() == Py_True;
    return c;
  }
  if (!is_column(logic)) return c;
  py::object dtype = logic.attr("dtype");
  if (py::isinstance(dtype, np().attr("dtype"))) {
    if (kind_of(dtype) != 'b') return c;
    py::object arr = is_series(logic) ? logic.attr("to_numpy")() : py::reinterpret_borrow<py::object>(logic);
    if (!one_dimensional(arr)) return c;
    c.mask = std::move(arr);
    c.ok = true;
    return c;
  }
  if (!is_series(logic) || py::str(dtype.attr("name")).cast<std::string>() != "boolean") return c;
  c.mask = logic.attr("to_numpy")(py::arg("dtype") = "bool", py::arg("na_value") = false);
  py::object missing = logic.attr("isna")().attr("to_numpy")();
  if (py::bool_(missing.attr("any")())) c.missing = std::move(missing);
  c.ok = true;
  return c;
}

// What the values of a branch are, as the host objects of its rows read:
// truths, whole numbers (within int64), other numbers, dates (a Series of
// NumPy dates, whose rows are pandas' timestamps), or anything else.
enum class Kind : unsigned char { Truth, Whole, Number, Date, Other };

struct Branch {
  Kind kind = Kind::Other;
  py::object arr;     // the column's NumPy values (not copied), or null for a single value
  py::object scalar;  // the single value
};

Branch branch_of(py::handle v) {
  Branch b;
  if (is_column(v)) {
    py::object dtype = v.attr("dtype");
    if (!py::isinstance(dtype, np().attr("dtype"))) return b;
    py::object arr = is_series(v) ? v.attr("to_numpy")() : py::reinterpret_borrow<py::object>(v);
    if (!one_dimensional(arr)) return b;
    int size = py::int_(dtype.attr("itemsize")).cast<int>();
    switch (kind_of(dtype)) {
      case 'b': b.kind = Kind::Truth; break;
      case 'i': b.kind = Kind::Whole; break;
      // Unsigned rows beyond int64 read as integers of another type.
      case 'u': b.kind = size < 8 ? Kind::Whole : Kind::Other; break;
      case 'f': b.kind = Kind::Number; break;
      // A NumPy array of dates gives the host other objects than a Series.
      case 'M': b.kind = is_series(v) ? Kind::Date : Kind::Other; break;
      default: break;
    }
    b.arr = std::move(arr);
    return b;
  }
  PyObject* p = v.ptr();
  if (PyBool_Check(p)) {
    b.kind = Kind::Truth;
  } else if (PyLong_CheckExact(p)) {
    int overflow = 0;
    PyLong_AsLongLongAndOverflow(p, &overflow);
    if (overflow == 0) b.kind = Kind::Whole;
    else if (PyErr_Occurred()) throw py::error_already_set();
  } else if (PyFloat_CheckExact(p)) {
    b.kind = Kind::Number;
  }
  b.scalar = py::reinterpret_borrow<py::object>(v);
  return b;
}

// The first Series among the operands: its index and name go to the result.
py::handle first_series_of(py::handle logic, py::handle yes, py::handle no) {
  for (py::handle h : {logic, yes, no})
    if (is_series(h)) return h;
  return {};
}

py::object wrap_choice(py::handle like, py::handle values) {
  if (!like) return py::reinterpret_borrow<py::object>(values);
  py::object dtype = is_object_dtype(values.attr("dtype")) ? py::object(py::str("O")) : py::object(py::none());
  return pd().attr("Series")(values, py::arg("index") = like.attr("index"), py::arg("name") = like.attr("name"),
                             py::arg("dtype") = dtype, py::arg("copy") = false);
}

// The choice between two branches of numbers, truths or dates, made by
// NumPy on the branches' own values, in the type the row-wise reading of the
// chosen rows gives: truths stay truths, whole numbers become int64 and any
// other number float64; dates keep their type (on pandas 2 only
// nanoseconds, the one its timestamps take). Null where that type depends on
// more than the branches' types (truths beside numbers, dates beside
// anything else, rows that are all missing dates): the general choice
// decides those.
py::object numpy_choice(const Condition& c, py::handle logic, py::handle yes, py::handle no) {
  if (!c.ok || c.missing) return {};
  Branch a = branch_of(yes), b = branch_of(no);
  if (a.kind == Kind::Other || b.kind == Kind::Other) return {};
  Py_ssize_t n = -1;
  for (const py::object* arr : {&c.mask, static_cast<const py::object*>(&a.arr), static_cast<const py::object*>(&b.arr)}) {
    if (!*arr) continue;
    Py_ssize_t len = rows_of(*arr);
    if (n < 0) n = len;
    else if (len != n) return {};  // the general choice raises its error
  }
  if (n <= 0) return {};
  py::module_ numpy = np();
  // Branches of one kind give one type whichever rows they take: the rows
  // each takes are counted only for whole numbers beside other numbers.
  bool take_a = true, take_b = true;
  if (a.kind != b.kind || !c.mask) {
    Py_ssize_t first_rows = c.mask ? py::int_(numpy.attr("count_nonzero")(c.mask)).cast<Py_ssize_t>()
                                   : (c.whole ? n : 0);
    take_a = first_rows > 0;
    take_b = first_rows < n;
  }
  const Branch& x = take_a ? a : b;
  const Branch& y = take_b ? b : a;
  py::object target;
  bool dates = x.kind == Kind::Date || y.kind == Kind::Date;
  if (dates) {
    if (x.kind != y.kind || !mvl::eq(x.arr.attr("dtype"), y.arr.attr("dtype"))) return {};
    target = x.arr.attr("dtype");
    if (pandas_major() < 3 && py::str(target).cast<std::string>() != "datetime64[ns]") return {};
  } else if (x.kind == Kind::Truth || y.kind == Kind::Truth) {
    if (x.kind != y.kind) return {};
    target = py::str("bool");
  } else {
    target = py::str(x.kind == Kind::Number || y.kind == Kind::Number ? "float64" : "int64");
  }
  auto as_target = [&](const Branch& br) -> py::object {
    if (!br.arr) return br.scalar;
    return br.arr.attr("astype")(target, py::arg("copy") = false);
  };
  py::object out;
  if (take_a && take_b) {
    out = numpy.attr("where")(c.mask, as_target(a), as_target(b));
    if (!mvl::eq(out.attr("dtype"), numpy.attr("dtype")(target))) out = out.attr("astype")(target);
  } else if (x.arr) {
    out = x.arr.attr("astype")(target, py::arg("copy") = true);
  } else {
    out = numpy.attr("full")(n, x.scalar, py::arg("dtype") = target);
  }
  if (dates) {
    // Rows that are all NaT read back as host objects, not dates.
    py::object ints = out.attr("view")("int64");
    const int64_t* d = static_cast<const int64_t*>(array_data(ints));
    bool any = false;
    for (Py_ssize_t i = 0; i < n && !any; ++i) any = d[i] != INT64_MIN;
    if (!any) return {};
  }
  return wrap_choice(first_series_of(logic, yes, no), out);
}

// A 0-dimensional object array holding `v` itself, which NumPy spreads over
// every row without converting it.
py::object object_scalar(py::handle v) {
  py::object arr = np().attr("empty")(py::tuple(), py::arg("dtype") = "O");
  arr.attr("__setitem__")(py::tuple(), v);
  return arr;
}

// Host objects become the type pandas infers for them; a column holding a
// text (which is never inferred to a NumPy type) stays host objects without
// that inference's pass.
py::object settle_objects(py::handle out) {
  py::object arr = py::reinterpret_borrow<py::object>(out);
  PyObject** d = static_cast<PyObject**>(array_data(arr));
  Py_ssize_t n = rows_of(arr);
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (PyUnicode_Check(d[i])) return arr;
    if (!mvl::wrangle2::missing_scalar(d[i])) break;
  }
  py::object s = pd().attr("Series")(arr, py::arg("dtype") = "O", py::arg("copy") = false).attr("infer_objects")();
  // Numbers, truths and dates take their NumPy type; texts stay host objects
  // (pandas 3 would read them as `str`, with NaN for the missing rows).
  return py::isinstance(s.attr("dtype"), np().attr("dtype")) ? s.attr("to_numpy")() : arr;
}

// Each row takes its value from the branch its condition chooses, keeping
// the branch's own value (a number stays a number beside a text branch).
py::object if_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle logic, py::handle yes,
                   py::handle no) {
  if (!is_column(logic) && !is_column(yes) && !is_column(no)) return choose(logic, yes, no);
  Condition cond = condition_of(logic);
  if (py::object r = numpy_choice(cond, logic, yes, no)) return r;
  if (cond.ok && cond.mask && rows_of(cond.mask) > 0) {
    // The rows of both branches as host objects, chosen by NumPy; the
    // condition itself is read as NumPy's truths.
    Operands o = operands_of({yes, no}, Need::Any, "mvl_if_fast");
    Py_ssize_t n = rows_of(cond.mask);
    if (o.n < 0 || o.n == n) {
      auto objects = [](const Operand& op) { return op.is_col ? op.col.owner : object_scalar(op.scalar); };
      py::object out = np().attr("where")(cond.mask, objects(o.ops[0]), objects(o.ops[1]));
      // A missing condition (pandas' NA) chooses nothing: the row stays missing.
      if (cond.missing) out.attr("__setitem__")(cond.missing, py::none());
      return wrap_choice(first_series_of(logic, yes, no), settle_objects(out));
    }
  }
  Operands o = operands_of({logic, yes, no}, Need::Any, "mvl_if_fast");
  if (o.n == 0) {
    if (py::object t = empty_choice_type(yes, no)) {
      py::object none = np().attr("empty")(0, py::arg("dtype") = t);
      return o.like->series ? wrap_like(*o.like, none) : none;
    }
  }
  py::object out = empty_array(o.n, "O");
  PyObject** d = static_cast<PyObject**>(array_data(out));
  PyObject* na = o.like->na;
  SignalCheck interrupts;
  for (Py_ssize_t i = 0; i < o.n; ++i) {
    interrupts.tick();
    PyObject* c = o.ops[0].at(i);
    // A missing condition (pandas' NA) chooses nothing: the row stays missing.
    PyObject* v = c == na ? Py_None : mvl::truthy(c) ? o.ops[1].at(i) : o.ops[2].at(i);
    Py_INCREF(v);
    Py_SETREF(d[i], v);
  }
  py::object values = settle_objects(out);
  if (o.like->series) return wrap_like(*o.like, values);
  return values;
}

// --- AND, OR, XOR, NOT ---------------------------------------------------------------------

// A missing value (pandas' NA) settles nothing: AND is false at a false
// value and OR true at a true one whatever else is missing, as the twins'
// three-valued logic has it; otherwise a missing value leaves the result
// missing.
py::object and_row(Args& a) {
  bool na = false;
  for (py::handle v : a.varargs()) {
    int t = truth_or_na(v);
    if (t == 0) return py::bool_(false);
    na = na || t < 0;
  }
  return na ? py::none() : py::object(py::bool_(true));
}

py::object or_row(Args& a) {
  bool na = false;
  for (py::handle v : a.varargs()) {
    int t = truth_or_na(v);
    if (t == 1) return py::bool_(true);
    na = na || t < 0;
  }
  return na ? py::none() : py::object(py::bool_(false));
}

[[noreturn]] void xor_needs_two() { mvl::not_implemented("XOR needs at least 2 arguments"); }

// True when an odd number of the values are true; missing when any is.
py::object xor_row(Args& a) {
  py::tuple vs = a.varargs();
  if (vs.size() < 2) xor_needs_two();
  bool odd = false, na = false;
  for (py::handle v : vs) {
    int t = truth_or_na(v);
    if (t < 0)
      na = true;
    else
      odd ^= t != 0;
  }
  return na ? py::none() : py::object(py::bool_(odd));
}

// A truth value that may be missing: pandas' NA, or a column of a pandas
// dtype whose missing value is NA (nullable booleans, integers, floats).
bool maybe_missing(py::handle v, py::handle na) {
  if (v.ptr() == na.ptr()) return true;
  if (!is_column(v)) return false;
  py::object dtype = v.attr("dtype");
  return !py::isinstance(dtype, np().attr("dtype")) && mvl::has_attr(dtype, "na_value") &&
         dtype.attr("na_value").ptr() == na.ptr();
}

// The truth values as pandas' nullable booleans (single values unchanged).
py::object nullable_truth(py::handle v) {
  if (!is_column(v)) return py::reinterpret_borrow<py::object>(v);
  py::object dtype = v.attr("dtype");
  if (!py::isinstance(dtype, np().attr("dtype"))) return v.attr("astype")("boolean");
  py::object b = v.attr("astype")("bool");
  if (is_series(v)) return b.attr("astype")("boolean");
  return pd().attr("array")(b, py::arg("dtype") = "boolean");
}

py::object combine(Args& a, const char* fn, py::object (*row)(Args&)) {
  py::tuple conds = a.varargs();
  if (conds.empty()) no_conditions();
  if (!any_column(conds)) return row(a);
  py::object mod = array_module(conds[0]);
  py::object op = mod.attr(fn);
  py::object result = truth_values(conds[0]);
  // One condition still gives truth values, as the row-wise form does.
  if (conds.size() == 1) return mod.attr("logical_and")(result, true);
  py::object na = pd().attr("NA");
  const char k_and = fn[8];  // logical_[a]nd, logical_[o]r, logical_[x]or
  for (size_t k = 1; k < conds.size(); ++k) {
    py::object next = truth_values(conds[k]);
    if (maybe_missing(result, na) || maybe_missing(next, na)) {
      // Missing truth values combine by pandas' three-valued & | ^ (a false
      // settles AND, a true settles OR), as the row-wise forms read them;
      // the array module's functions would make every such row missing.
      py::object x = nullable_truth(result), y = nullable_truth(next);
      PyObject* r = k_and == 'a'   ? PyNumber_And(x.ptr(), y.ptr())
                    : k_and == 'o' ? PyNumber_Or(x.ptr(), y.ptr())
                                   : PyNumber_Xor(x.ptr(), y.ptr());
      result = steal(r);
    } else {
      result = op(result, next);
    }
  }
  return result;
}

py::object xor_fast(Args& a) {
  if (a.varargs().size() < 2) xor_needs_two();
  return combine(a, "logical_xor", xor_row);
}

py::object not_of(py::handle v) {
  int t = truth_or_na(v);
  if (t < 0) return py::none();
  return py::bool_(t == 0);
}

py::object not_row(py::handle v) { return not_of(v); }

py::object not_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col) {
  if (!is_column(col)) return not_of(col);
  return array_module(col).attr("logical_not")(truth_values(col));
}

const bool logic_cond_registered = register_bodies({
    {"mvl_if", impl<&if_row>},
    {"mvl_if_fast", impl<&if_fast>},
    {"mvl_and", and_row},
    {"mvl_and_fast", [](Args& a) { return combine(a, "logical_and", and_row); }},
    {"mvl_or", or_row},
    {"mvl_or_fast", [](Args& a) { return combine(a, "logical_or", or_row); }},
    {"mvl_xor", xor_row},
    {"mvl_xor_fast", xor_fast},
    {"mvl_not", impl<&not_row>},
    {"mvl_not_fast", impl<&not_fast>},
    {"mvl_true", [](Args&) -> py::object { return py::bool_(true); }},
    {"mvl_true_fast", [](Args&) -> py::object { return py::bool_(true); }},
    {"mvl_false", [](Args&) -> py::object { return py::bool_(false); }},
    {"mvl_false_fast", [](Args&) -> py::object { return py::bool_(false); }},
});

}  // namespace
}  // namespace mvl::wrangle2
