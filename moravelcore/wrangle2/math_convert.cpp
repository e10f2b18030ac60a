// Number conversion and number tests (VALUE, FLOAT, N, DECIMAL, BASE,
// ISNUMBER, REPLACE_EMPTY_NUM).
#include <cmath>
#include <cstdint>

#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "math_common.hpp"

namespace mvl::wrangle2::mathfn {
namespace {

py::object to_float(py::handle t) {
  // None passes the binder's text check and fails in the conversion.
  return steal(PyNumber_Float(t.ptr()));
}

py::object to_float_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col) {
  return number_text_values(col).attr("astype")(mvl::float_type());
}

py::object isnumber(py::handle x) {
  py::object s = steal(PyObject_Str(x.ptr()));
  for (const char* c : {",", ".", "-", "E", "e"})
    s = steal(PyUnicode_Replace(s.ptr(), py::str(c).ptr(), py::str("").ptr(), -1));
  return s.attr("isdigit")();
}

// The column as numpy byte texts, as numpy's character arrays made them:
// numbers and objects by their text (None as "None"), a bytes value as one
// text, numpy texts left as they are.
py::object byte_texts(py::handle col) {
  py::object s_type = py::str("S");
  if (PyBytes_Check(col.ptr())) return np_fn("array")(py::make_tuple(col), py::arg("dtype") = s_type);
  if (PyUnicode_Check(col.ptr())) return np_fn("array")(py::make_tuple(col));
  py::object arr = py::reinterpret_borrow<py::object>(col);
  if (PyList_Check(col.ptr()) || PyTuple_Check(col.ptr())) arr = np_fn("asarray")(col);
  if (is_ndarray(arr)) {
    char kind = mvl::str(arr.attr("dtype").attr("kind"))[0];
    if (kind == 'S' || kind == 'U') return arr;
    // Objects one by one, so each item gives its own text.
    if (kind == 'O') return np_fn("array")(arr.attr("tolist")(), py::arg("dtype") = s_type);
  }
  return np_fn("array")(arr, py::arg("dtype") = s_type);
}

// Whether each text holds a digit and nothing but digits and , . - E e
// (numpy's texts end at their first trailing NUL).
void digit_texts(const char* p, size_t width, size_t n, uint8_t* out) {
  for (size_t i = 0; i < n; ++i, p += width) {
    size_t len = width;
    while (len > 0 && p[len - 1] == '\0') --len;
    bool digit = false, other = false;
    for (size_t k = 0; k < len; ++k) {
      char c = p[k];
      if (c >= '0' && c <= '9')
        digit = true;
      else if (c != ',' && c != '.' && c != '-' && c != 'E' && c != 'e')
        other = true;
    }
    out[i] = digit && !other;
  }
}

py::object isnumber_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col) {
  py::object chars = byte_texts(col);
  py::object shape = chars.attr("shape");
  if (!mvl::truthy(chars.attr("size"))) return np_fn("zeros")(shape, py::arg("dtype") = "bool");
  // numpy's own texts (not bytes): refused with the message they always had.
  if (mvl::str(chars.attr("dtype").attr("kind")) == "U")
    mvl::type_error("replace() argument 1 must be str, not numpy.bytes_");
  py::object in = np_fn("ascontiguousarray")(chars);
  py::object out = np_fn("empty")(shape, py::arg("dtype") = "bool");
  py::buffer_info src = py::reinterpret_borrow<py::buffer>(in).request();
  py::buffer_info dst = py::reinterpret_borrow<py::buffer>(out).request(true);
  const char* from = static_cast<const char*>(src.ptr);
  const size_t width = (size_t)src.itemsize;
  uint8_t* to = static_cast<uint8_t*>(dst.ptr);
  SignalCheck::released((size_t)src.size,
                        [&](size_t a, size_t b) { digit_texts(from + a * width, width, b - a, to + a); });
  return out;
}

py::object n_(py::handle x) {
  if (x.ptr() == Py_True) return py::int_(1);
  if (x.ptr() == Py_False) return py::int_(0);
  try {
    py::object f = steal(PyNumber_Float(x.ptr()));
    py::object whole = host_math("trunc")(f);
    int eq = PyObject_RichCompareBool(whole.ptr(), f.ptr(), Py_EQ);
    if (eq < 0) throw py::error_already_set();
    return eq ? whole : f;
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
  }
  try {
    py::object dt = mvl::attr("datetime", "datetime");
    py::object when = dt.attr("strptime")(x, "%Y-%m-%d %H:%M:%S");
    py::object diff = steal(PyNumber_Subtract(when.ptr(), dt(1900, 1, 1).ptr()));
    return steal(PyNumber_Add(diff.attr("days").ptr(), py::int_(2).ptr()));
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
  }
  return py::none();
}

py::object decimal_(py::handle t, py::handle radix) { return mvl::int_type()(t, radix); }

py::object base(py::handle number, py::handle radix, py::handle min_length) {
  if (!min_length.is_none()) mvl::not_implemented("min_length is not supported");
  const char *fn, *prefix;
  if (holds(radix, Py_EQ, py::int_(2))) {
    fn = "bin";
    prefix = "0b";
  } else if (holds(radix, Py_EQ, py::int_(16))) {
    fn = "hex";
    prefix = "0x";
  } else {
    mvl::not_implemented("Only binary and hex (2 and 16) radix is supported");
  }
  py::object n = steal(PyNumber_Long(number.ptr()));
  py::object text = builtin(fn)(n);
  text = steal(PyUnicode_Replace(text.ptr(), py::str(prefix).ptr(), py::str("").ptr(), -1));
  if (fn[0] == 'h') text = text.attr("upper")();
  return text;
}

py::object replace_empty_num(py::handle n, py::handle r) {
  // An empty number is None or, as a numeric column delivers it, NaN.
  if (n.is_none() || is_nan(n)) return py::reinterpret_borrow<py::object>(r);
  return py::reinterpret_borrow<py::object>(n);
}

py::object replace_empty_num_fast(py::handle /*engine*/, py::handle /*row_count*/, py::object col,
                                  py::object r) {
  py::object np = mvl::loaded("numpy");
  // numpy's copy request is not enough: under numpy 2, pandas 2.2 answers it
  // with a view of the column, so the result is copied here.
  py::object arr = np.attr("asarray")(spread(col, {r}));
  std::string kind = py::str(arr.attr("dtype").attr("kind"));
  if (kind == "O") {
    arr = arr.attr("copy")();
    // Texts and numbers mixed: None and NaN are the empty values.
    py::object mask = pd().attr("isna")(arr);
    if (mvl::truthy(mask.attr("any")())) {
      py::object fill = is_array_like(r) ? np.attr("asarray")(r, py::arg("dtype") = "object")[mask] : r;
      arr.attr("__setitem__")(mask, fill);
    }
    return arr;
  }
  // Only NaN is replaced; infinities are values and stay.
  py::object inf = py::float_(HUGE_VAL), ninf = py::float_(-HUGE_VAL);
  return np.attr("nan_to_num")(arr, true, r, inf, ninf);
}

const bool math_convert_registered = register_bodies({
    {"mvl_value", impl<&to_float>},
    {"mvl_float", impl<&to_float>},
    {"mvl_n", impl<&n_>},
    {"mvl_decimal", impl<&decimal_>},
    {"mvl_base", impl<&base>},
    {"mvl_isnumber", impl<&isnumber>},
    {"mvl_replace_empty_num", impl<&replace_empty_num>},
    {"mvl_value_fast", impl<&to_float_fast>},
    {"mvl_float_fast", impl<&to_float_fast>},
    {"mvl_isnumber_fast", impl<&isnumber_fast>},
    {"mvl_replace_empty_num_fast", impl<&replace_empty_num_fast>},
});

}  // namespace
}  // namespace mvl::wrangle2::mathfn
