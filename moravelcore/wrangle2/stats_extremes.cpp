// Order statistics: MAX, MAXA, MIN, MINA, LARGE, SMALL, RANK, RANK_EQ.
#include <mvl/mvl.hpp>

#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "stats_convert.hpp"

namespace mvl::wrangle2 {
namespace {

using mvl::Args;

// One pass; a later value replaces the running extreme only when strictly
// beyond it, so a NaN in first place stays and a later NaN is never taken.
template <bool Greater, bool ARule>
py::object extreme(Args& a) {
  py::tuple args = a.varargs();
  bool have = false;
  double best = 0;
  for (py::handle v : args) {
    double x = ARule ? a_float(v) : plain_float(v);
    if (!have || (Greater ? x > best : x < best)) {
      best = x;
      have = true;
    }
  }
  return have ? py::object(py::float_(best)) : py::object(py::none());
}

py::list slice_list(const py::tuple& args, size_t from, size_t to) {
  py::object t = steal(PyTuple_GetSlice(args.ptr(), from, to));
  return mvl::as_list(t);
}

py::list sorted_list(py::list l) {
  if (PyList_Sort(l.ptr()) < 0) throw py::error_already_set();
  return l;
}

// LARGE / SMALL: the values, then k; duplicates keep their own places. The
// host's sort gives a missing value no place of its own (NaN compares false
// with everything, None not at all), so a missing value or k makes the
// row's result missing.
template <bool Largest>
py::object kth(Args& a) {
  py::tuple args = a.varargs();
  size_t n = py::len(args);
  if (n == 0) no_arguments();
  if (any_missing_vararg(a)) return missing_float();
  py::object k = args[n - 1];
  py::int_ count(n - 1);
  py::int_ zero(0);
  int low = PyObject_RichCompareBool(k.ptr(), zero.ptr(), Py_LE);
  if (low < 0) throw py::error_already_set();
  int high = low ? 0 : PyObject_RichCompareBool(k.ptr(), count.ptr(), Py_GT);
  if (high < 0) throw py::error_already_set();
  if (low || high)
    mvl::value_error(std::string(Largest ? "Wrong Kth largest: " : "Wrong Kth smallest: ") + mvl::str(k));
  py::list values = sorted_list(slice_list(args, 0, n - 1));
  py::object pos = Largest ? steal(PyNumber_Subtract(count.ptr(), k.ptr()))
                           : steal(PyNumber_Subtract(k.ptr(), py::int_(1).ptr()));
  return steal(PyObject_GetItem(values.ptr(), pos.ptr()));
}

// RANK / RANK_EQ: n first, then the values; the n-th largest by list index
// -n. A missing n or value gives a missing result, as for LARGE.
template <bool Plain>
py::object rank(Args& a) {
  py::tuple args = a.varargs();
  size_t n = py::len(args);
  if (n == 0) no_arguments();
  if (any_missing_vararg(a)) return missing_float();
  py::object pos = steal(PyNumber_Long(py::object(args[0]).ptr()));
  py::list values = Plain ? plain_list(args, 1, n) : slice_list(args, 1, n);
  sorted_list(values);
  py::object neg = steal(PyNumber_Negative(pos.ptr()));
  return steal(PyObject_GetItem(values.ptr(), neg.ptr()));
}

const bool stats_extremes_registered = register_bodies({
    {"mvl_max", extreme<true, false>},
    {"mvl_maxa", extreme<true, true>},
    {"mvl_min", extreme<false, false>},
    {"mvl_mina", extreme<false, true>},
    {"mvl_large", kth<true>},
    {"mvl_small", kth<false>},
    {"mvl_rank", rank<false>},
    {"mvl_rank_eq", rank<true>},
});

}  // namespace
}  // namespace mvl::wrangle2
