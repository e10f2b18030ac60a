// Sums, products and median over any number of arguments.
#include <cmath>

#include "fn_registry.hpp"
#include "formula_limits.hpp"
#include "math_common.hpp"

namespace mvl::wrangle2 {
namespace {

using namespace mathfn;
using mvl::Args;

enum class Fold { Sum, NanSum, Product, NanProd, SumSq };

bool host_isnan(py::handle v) {
  if (PyFloat_CheckExact(v.ptr())) return std::isnan(PyFloat_AS_DOUBLE(v.ptr()));
  return host_math("isnan")(v).cast<bool>();
}

py::object fold(Args& a, Fold kind) {
  bool product = kind == Fold::Product || kind == Fold::NanProd;
  py::object total = py::int_(product ? 1 : 0);
  for (Py_ssize_t i = 0, n = a.n_varargs(); i < n; ++i) {
    py::object exact = exact_int(a.vararg(i));
    py::handle v = exact;
    if (kind == Fold::Sum) {
      total = own(PyNumber_InPlaceAdd(total.ptr(), v.ptr()));
      continue;
    }
    py::object x = py::reinterpret_borrow<py::object>(v);
    if (kind == Fold::NanSum && host_isnan(v)) x = py::int_(0);
    if (kind == Fold::NanProd && host_isnan(v)) x = py::int_(1);
    if (kind == Fold::SumSq) x = own(PyNumber_Power(v.ptr(), py::int_(2).ptr(), Py_None));
    if (product) {
      check_repeat("PRODUCT", total, x);
      total = own(PyNumber_InPlaceMultiply(total.ptr(), x.ptr()));
    } else {
      total = own(PyNumber_InPlaceAdd(total.ptr(), x.ptr()));
    }
  }
  return total;
}

py::object median(Args& a) {
  py::list values(a.varargs());
  return mvl::loaded("statistics").attr("median")(values);
}

// Several-argument shape: every argument becomes a float column of the row
// count (through WrangleC2, looked up at the call), then one numpy reduction
// across the arguments, position by position.
py::object reduce(Args& a, const char* fn) {
  py::object cls = mvl::loaded("moravelcore.wrangle2").attr("WrangleC2");
  py::object pdx = cls.attr("get_pdx")(a[0]);
  py::object get_column = cls.attr("get_column");
  py::list typed;
  py::object np = mvl::loaded("numpy");
  for (py::handle c : a.varargs()) {
    py::object col = get_column(pdx, a[1], "float", c);
    // A single numpy value (what a nested column-wise call returns) would make
    // the list ragged; it stands for every row, like any other single value.
    PyObject* nd = PyObject_GetAttrString(col.ptr(), "ndim");
    if (!nd) {
      PyErr_Clear();
    } else {
      long dims = PyLong_AsLong(nd);
      Py_DECREF(nd);
      if (dims == -1 && PyErr_Occurred()) PyErr_Clear();
      if (dims == 0) col = np.attr("full")(a[1], col, py::arg("dtype") = "float");
    }
    typed.append(col);
  }
  return np_fn(fn)(typed, py::arg("axis") = 0, py::arg("dtype") = "float");
}

const bool registered = register_bodies({
    {"mvl_sum", [](Args& a) { return fold(a, Fold::Sum); }},
    {"mvl_nansum", [](Args& a) { return fold(a, Fold::NanSum); }},
    {"mvl_product", [](Args& a) { return fold(a, Fold::Product); }},
    {"mvl_nanprod", [](Args& a) { return fold(a, Fold::NanProd); }},
    {"mvl_sumsq", [](Args& a) { return fold(a, Fold::SumSq); }},
    {"mvl_median", median},
    {"mvl_sum_fast", [](Args& a) { return reduce(a, "sum"); }},
    {"mvl_nansum_fast", [](Args& a) { return reduce(a, "nansum"); }},
    {"mvl_product_fast", [](Args& a) { return reduce(a, "prod"); }},
    {"mvl_nanprod_fast", [](Args& a) { return reduce(a, "nanprod"); }},
});

}  // namespace
}  // namespace mvl::wrangle2
