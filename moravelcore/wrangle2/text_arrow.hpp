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

// Code points in valid UTF-8: every byte that does not continue a sequence.
inline Py_ssize_t utf8_chars(const char* p, Py_ssize_t n) {
  Py_ssize_t cont = 0, i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    // Continuation bytes: top bit set, the next one clear.
    uint64_t m = (w & ~(w << 1) & 0x8080808080808080ULL) >> 7;
    cont += (Py_ssize_t)((m * 0x0101010101010101ULL) >> 56);
  }
  for (; i < n; ++i) cont += ((unsigned char)p[i] & 0xC0) == 0x80;
  return n - cont;
}

// The same for an element, reading whole words up to the chunk's end (the
// bytes past the element are masked off): no byte loop at the tail.
inline Py_ssize_t utf8_chars_in(const Utf8& u) {
  Py_ssize_t cont = 0, i = 0;
  for (; i < u.n; i += 8) {
    uint64_t w;
    if (u.p + i + 8 > u.end) return i - cont + utf8_chars(u.p + i, u.n - i);
    std::memcpy(&w, u.p + i, 8);
    if (u.n - i < 8) w &= ~0ULL >> (8 * (8 - (u.n - i)));
    uint64_t m = (w & ~(w << 1) & 0x8080808080808080ULL) >> 7;
    cont += (Py_ssize_t)((m * 0x0101010101010101ULL) >> 56);
  }
  return u.n - cont;
}

// Byte position of code point `k` (0..chars) in valid UTF-8.
inline Py_ssize_t utf8_at(const char* p, Py_ssize_t n, Py_ssize_t k) {
  Py_ssize_t i = 0;
  while (k > 0 && i < n) {
    ++i;
    while (i < n && ((unsigned char)p[i] & 0xC0) == 0x80) ++i;
    --k;
  }
  return i;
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
