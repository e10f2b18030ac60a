// Sums, products and median over any number of arguments.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "formula_limits.hpp"
#include "math_common.hpp"

namespace mvl::wrangle2::mathfn {
namespace {

using mvl::Args;

enum class Fold { Sum, NanSum, Product, NanProd, SumSq };

bool host_isnan(py::handle v) {
  if (PyFloat_CheckExact(v.ptr())) return std::isnan(PyFloat_AS_DOUBLE(v.ptr()));
  return mvl::truthy(host_math("isnan")(v));
}

py::object fold(Args& a, Fold kind) {
  bool product = kind == Fold::Product || kind == Fold::NanProd;
  py::object total = py::int_(product ? 1 : 0);
  for (Py_ssize_t i = 0, n = a.n_varargs(); i < n; ++i) {
    py::object exact = exact_int(a.vararg(i));
    py::handle v = exact;
    if (kind == Fold::Sum) {
      total = steal(PyNumber_InPlaceAdd(total.ptr(), v.ptr()));
      continue;
    }
    py::object x = py::reinterpret_borrow<py::object>(v);
    if (kind == Fold::NanSum && host_isnan(v)) x = py::int_(0);
    if (kind == Fold::NanProd && host_isnan(v)) x = py::int_(1);
    if (kind == Fold::SumSq) x = steal(PyNumber_Power(v.ptr(), py::int_(2).ptr(), Py_None));
    if (product) {
      check_repeat("PRODUCT", total, x);
      total = steal(PyNumber_InPlaceMultiply(total.ptr(), x.ptr()));
    } else {
      total = steal(PyNumber_InPlaceAdd(total.ptr(), x.ptr()));
    }
  }
  return total;
}

// The host's sort gives a missing value no place of its own, so a missing
// value among several makes the row's result missing (a single value is its
// own median, None too).
py::object median(Args& a) {
  if (a.n_varargs() > 1 && any_missing_vararg(a)) return missing_float();
  py::list values(a.varargs());
  return mvl::loaded("statistics").attr("median")(values);
}

// Several-argument shape: every argument becomes a float column of the row
// count (through WrangleC2, looked up at the call), combined across the
// arguments position by position.
//
// Columns of numbers are folded one after the other from the reduction's
// identity, in the order given: the additions (or multiplications) numpy's
// reduction over the stacked columns makes, in the same order, so the same
// bits, without building the stacked copy. A single value takes part as one
// number instead of a constant column. Anything else (texts, objects,
// columns of differing lengths, no column at all) goes to the reduction over
// the stacked columns.
enum class Reduce { Sum, NanSum, Prod, NanProd };

const char* reduction_name(Reduce r) {
  switch (r) {
    case Reduce::Sum:
      return "sum";
    case Reduce::NanSum:
      return "nansum";
    case Reduce::Prod:
      return "prod";
    default:
      return "nanprod";
  }
}

bool host_scalar(py::handle v) {
  PyObject* o = v.ptr();
  return v.is_none() || PyBool_Check(o) || PyLong_CheckExact(o) || PyFloat_CheckExact(o) ||
         PyUnicode_CheckExact(o);
}

bool numeric_kind(py::handle arr) {
  std::string k = py::str(arr.attr("dtype").attr("kind"));
  return k == "b" || k == "i" || k == "u" || k == "f";
}

long ndim_of(py::handle v) {
  py::object nd = mvl::attr_or_null(v, "ndim");
  if (!nd) return -1;
  long dims = PyLong_AsLong(nd.ptr());
  if (dims == -1) mvl::clear_only();
  return dims;
}

// The typed column of a host scalar, as get_column builds it, taken as its
// one float value.
py::object scalar_as_float(py::handle pdx, py::handle value) {
  // A float, or a whole number a float holds exactly, is that float: the
  // one-row column would cost more than the whole fold on a small frame.
  PyObject* o = value.ptr();
  if (PyFloat_CheckExact(o)) return mvl::loaded("numpy").attr("float64")(value);
  if (PyLong_CheckExact(o)) {
    int overflow = 0;
    long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
    constexpr long long kExact = 1LL << 53;
    if (!overflow && v >= -kExact && v <= kExact)
      return mvl::loaded("numpy").attr("float64")(static_cast<double>(v));
    if (PyErr_Occurred()) throw py::error_already_set();
  }
  py::object one = get_column(pdx, 1, "float", value);
  return np_fn("asarray")(one)[py::int_(0)];
}

struct FoldOperand {
  const double* p = nullptr;  // a column, or
  double v = 0;               // one value for every position
};

// A block of positions at a time, one argument after the other: each inner
// loop is a plain vector operation and the block stays in the cache, so the
// columns are read once.
template <bool Product, bool SkipNan>
MVL_VECTOR_CLONES void fold_into(const std::vector<FoldOperand>& ops, double* out, size_t from, size_t to) {
  constexpr double identity = Product ? 1.0 : 0.0;
  constexpr size_t kBlock = 2048;
  for (size_t start = from; start < to; start += kBlock) {
    size_t m = std::min(to - start, kBlock);
    double* acc = out + start;
    for (size_t j = 0; j < m; ++j) acc[j] = identity;
    for (const FoldOperand& o : ops) {
      if (o.p) {
        const double* x = o.p + start;
        for (size_t j = 0; j < m; ++j) {
          double v = SkipNan && std::isnan(x[j]) ? identity : x[j];
          acc[j] = Product ? acc[j] * v : acc[j] + v;
        }
      } else {
        double v = SkipNan && std::isnan(o.v) ? identity : o.v;
        for (size_t j = 0; j < m; ++j) acc[j] = Product ? acc[j] * v : acc[j] + v;
      }
    }
  }
}

py::object stacked(py::handle np, py::handle pdx, py::handle row_count, std::vector<py::object>& typed,
                   const std::vector<bool>& shortcut, const std::vector<py::object>& raw, Reduce r) {
  py::list cols;
  for (size_t i = 0; i < typed.size(); ++i) {
    py::object col = shortcut[i] ? get_column(pdx, row_count, py::str("float"), raw[i]) : typed[i];
    // A single numpy value (what a nested column-wise call returns) would make
    // the list ragged; it stands for every row, like any other single value.
    if (ndim_of(col) == 0) col = np.attr("full")(row_count, col, py::arg("dtype") = "float");
    cols.append(col);
  }
  return np.attr(reduction_name(r))(cols, py::arg("axis") = 0, py::arg("dtype") = "float");
}

template <Reduce r>
py::object reduce(py::handle engine, py::object row_count, Args& a) {
  py::object cls = mvl::this_module()("WrangleC2");
  py::object pdx = cls.attr("get_pdx")(engine);
  py::object get_column_fn = cls.attr("get_column");
  // Our own helper builds a constant column from a host scalar; the fold
  // needs only its one value. A replaced helper is called as it is.
  bool own_helper = mvl::is_func(get_column_fn) &&
                    py::str(get_column_fn.attr("__qualname__")).cast<std::string>() == "WrangleC2.get_column";
  py::object np = mvl::loaded("numpy");
  std::vector<py::object> typed, raw;
  std::vector<bool> shortcut;
  for (py::handle c : a.varargs()) {
    raw.push_back(py::reinterpret_borrow<py::object>(c));
    bool sc = own_helper && host_scalar(c);
    shortcut.push_back(sc);
    typed.push_back(sc ? scalar_as_float(pdx, c) : get_column_fn(pdx, row_count, "float", c));
  }
  // The operands of the fold: arrays of numbers of one length, and numbers.
  std::vector<py::object> ops;
  long long length = -1;
  bool fold = !typed.empty(), any_scalar = false;
  for (size_t i = 0; fold && i < typed.size(); ++i) {
    if (shortcut[i]) {
      ops.push_back(typed[i]);
      any_scalar = true;
      continue;
    }
    long dims = ndim_of(typed[i]);
    py::object arr = dims == 0 || dims == 1 ? np.attr("asarray")(typed[i]) : py::object();
    if (!arr || !numeric_kind(arr)) {
      fold = false;
      break;
    }
    if (dims == 0) {
      any_scalar = true;
    } else {
      long long n = py::len(arr);
      if (length >= 0 && n != length) fold = false;
      length = n;
    }
    ops.push_back(arr);
  }
  if (fold && (length < 0 || (any_scalar && length != py::int_(row_count).cast<long long>()))) fold = false;
  if (!fold) return stacked(np, pdx, row_count, typed, shortcut, raw, r);

  // The fold, one native pass: each position starts from the reduction's
  // identity (0.0 or 1.0, so a sum of negative zeros is 0.0 as numpy's is)
  // and takes the arguments in order, as float64.
  std::vector<FoldOperand> operands;
  std::vector<py::object> keep;
  for (py::object& x : ops) {
    FoldOperand o;
    if (ndim_of(x) == 1) {
      keep.push_back(np.attr("ascontiguousarray")(x, py::arg("dtype") = "float64"));
      o.p = static_cast<const double*>(py::reinterpret_borrow<py::buffer>(keep.back()).request().ptr);
    } else {
      o.v = py::float_(np.attr("asarray")(x, py::arg("dtype") = "float64").attr("item")()).cast<double>();
    }
    operands.push_back(o);
  }
  py::object out = np.attr("empty")(length, py::arg("dtype") = "float64");
  double* dst = static_cast<double*>(py::reinterpret_borrow<py::buffer>(out).request(true).ptr);
  SignalCheck::released((size_t)length, [&](size_t a, size_t b) {
    switch (r) {
      case Reduce::Sum:
        fold_into<false, false>(operands, dst, a, b);
        break;
      case Reduce::NanSum:
        fold_into<false, true>(operands, dst, a, b);
        break;
      case Reduce::Prod:
        fold_into<true, false>(operands, dst, a, b);
        break;
      default:
        fold_into<true, true>(operands, dst, a, b);
    }
  });
  return out;
}

const bool math_sums_registered = register_bodies({
    {"mvl_sum", [](Args& a) { return fold(a, Fold::Sum); }},
    {"mvl_nansum", [](Args& a) { return fold(a, Fold::NanSum); }},
    {"mvl_product", [](Args& a) { return fold(a, Fold::Product); }},
    {"mvl_nanprod", [](Args& a) { return fold(a, Fold::NanProd); }},
    {"mvl_sumsq", [](Args& a) { return fold(a, Fold::SumSq); }},
    {"mvl_median", median},
    {"mvl_sum_fast", impl<&reduce<Reduce::Sum>>},
    {"mvl_nansum_fast", impl<&reduce<Reduce::NanSum>>},
    {"mvl_product_fast", impl<&reduce<Reduce::Prod>>},
    {"mvl_nanprod_fast", impl<&reduce<Reduce::NanProd>>},
});

}  // namespace
}  // namespace mvl::wrangle2::mathfn
