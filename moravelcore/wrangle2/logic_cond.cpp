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

// Each row takes its value from the branch its condition chooses, keeping
// the branch's own value (a number stays a number beside a text branch).
py::object if_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle logic, py::handle yes,
                   py::handle no) {
  if (!is_column(logic) && !is_column(yes) && !is_column(no)) return choose(logic, yes, no);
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
    PyObject* cond = o.ops[0].at(i);
    // A missing condition (pandas' NA) chooses nothing: the row stays missing.
    PyObject* v = cond == na ? Py_None : mvl::truthy(cond) ? o.ops[1].at(i) : o.ops[2].at(i);
    Py_INCREF(v);
    Py_SETREF(d[i], v);
  }
  py::object s =
      pd().attr("Series")(out, py::arg("dtype") = "O", py::arg("copy") = false).attr("infer_objects")();
  // Numbers, truths and dates take their NumPy type; texts stay host objects
  // (pandas 3 would read them as `str`, with NaN for the missing rows).
  py::object values = py::isinstance(s.attr("dtype"), np().attr("dtype")) ? s.attr("to_numpy")() : out;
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
