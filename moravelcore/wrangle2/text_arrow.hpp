// Arrow-backed text columns, read and written through the Arrow C data
// interface (the PyCapsule protocol of pyarrow): no Arrow library is linked
// and no host object is made per element. A column's chunks are read in
// place (validity bitmap, offsets, UTF-8 data); results are built with the
// toolkit's ArrowTextBuilder and wrapped back into the input's pandas dtype.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mvl/arrow_text.hpp>
#include <mvl/mvl.hpp>
#include <new>
#include <vector>

namespace mvl::wrangle2 {

namespace py = pybind11;

// Where a Series keeps its texts.
enum class Storage : unsigned char {
  Object,        // object dtype, or no Series at all
  Python,        // "string" (python storage)
  PyArrow,       // "string[pyarrow]"
  PyArrowNumpy,  // "string[pyarrow_numpy]" (missing is NaN)
  ArrowDtype,    // pd.ArrowDtype(pa.string()) or of pa.large_string()
};

inline bool is_arrow(Storage s) {
  return s == Storage::PyArrow || s == Storage::PyArrowNumpy || s == Storage::ArrowDtype;
}

// The storage of a dtype; `large` tells the offset width an ArrowDtype
// column asks for (pandas' own Arrow strings are always large).
Storage storage_of(py::handle dtype, bool* large = nullptr);

// Position of needle (m > 0 bytes) in p[from, n), or -1; for the short
// texts of data columns a scan for the first byte beats a general search.
inline Py_ssize_t find_bytes(const char* p, Py_ssize_t n, Py_ssize_t from, const char* needle, Py_ssize_t m) {
  const char first = needle[0];
  for (Py_ssize_t i = from; i + m <= n;) {
    const void* hit = std::memchr(p + i, first, (size_t)(n - m + 1 - i));
    if (!hit) return -1;
    i = static_cast<const char*>(hit) - p;
    if (std::memcmp(p + i + 1, needle + 1, (size_t)(m - 1)) == 0) return i;
    ++i;
  }
  return -1;
}

// A ChunkedArray of Arrow texts wrapped as a pandas array of the storage
// asked for (a string[pyarrow], string[pyarrow_numpy] or ArrowDtype array).
py::object wrap_arrow(py::handle chunked, Storage storage, py::handle dtype);

// pyarrow.compute's `fn` over the columns (ChunkedArrays) among `args`, a
// slice of rows at a time, the other arguments as they are: Arrow's kernels
// take a column whole without a look at the host's signals, so Ctrl-C is
// answered between two slices. The result is the kernel's over the whole, in
// one ChunkedArray.
py::object arrow_sliced(const char* fn, const py::list& args, const py::dict& kwargs = py::dict());

}  // namespace mvl::wrangle2
