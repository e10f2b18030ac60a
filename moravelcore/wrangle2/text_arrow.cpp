#include "text_arrow.hpp"

#include <string>

#include "column_helpers.hpp"

namespace mvl::wrangle2 {

Storage storage_of(py::handle dtype, bool* large) {
  if (large) *large = true;
  py::module_ p = pd();
  if (py::isinstance(dtype, p.attr("StringDtype"))) {
    std::string st = py::str(dtype.attr("storage")).cast<std::string>();
    if (st == "pyarrow") return Storage::PyArrow;
    if (st == "pyarrow_numpy") return Storage::PyArrowNumpy;
    return Storage::Python;
  }
  if (py::isinstance(dtype, p.attr("ArrowDtype"))) {
    std::string t = py::str(dtype.attr("pyarrow_dtype")).cast<std::string>();
    if (t == "string" || t == "large_string") {
      if (large) *large = t == "large_string";
      return Storage::ArrowDtype;
    }
  }
  return Storage::Object;
}

py::object wrap_arrow(py::handle chunked, Storage storage, py::handle dtype) {
  if (storage == Storage::ArrowDtype) return pd().attr("arrays").attr("ArrowExtensionArray")(chunked);
  py::object cls = dtype.attr("construct_array_type")();
  // pandas 3 keeps one array class for both missing values and takes the
  // one meant from the dtype; without it, the class's default (pd.NA). Made
  // once with it there, not twice: a fifth of UPPER's cost over a short
  // `str` column.
  static const bool takes_dtype = pandas_major() >= 3;
  if (takes_dtype) return cls(chunked, py::arg("dtype") = dtype);
  py::object r = cls(chunked);
  py::object got = r.attr("dtype");
  if (!got.equal(dtype)) r = cls(chunked, py::arg("dtype") = dtype);
  return r;
}

namespace {
// Rows a kernel takes between two looks at the signals: some milliseconds of
// the slowest text kernels.
constexpr Py_ssize_t kArrowSlice = Py_ssize_t(1) << 18;
}  // namespace

py::object arrow_sliced(const char* fn, const py::list& args, const py::dict& kwargs) {
  py::object kernel = mvl::attr("pyarrow.compute", fn);
  py::object chunked_type = mvl::attr("pyarrow", "ChunkedArray");
  Py_ssize_t n = -1;
  for (py::handle a : args)
    if (py::isinstance(a, chunked_type)) {
      n = py::len(a);
      break;
    }
  if (n <= kArrowSlice) return kernel(*args, **kwargs);
  py::list chunks;
  py::object type;
  for (Py_ssize_t at = 0; at < n; at += kArrowSlice) {
    py::list part;
    for (py::handle a : args)
      part.append(py::isinstance(a, chunked_type) ? a.attr("slice")(at, kArrowSlice)
                                                  : py::reinterpret_borrow<py::object>(a));
    py::object r = kernel(*part, **kwargs);
    if (!type) type = r.attr("type");
    if (py::isinstance(r, chunked_type)) {
      for (py::handle c : r.attr("chunks")) chunks.append(c);
    } else {
      chunks.append(r);
    }
    SignalCheck::check();
  }
  return mvl::attr("pyarrow", "chunked_array")(chunks, py::arg("type") = type);
}

}  // namespace mvl::wrangle2
