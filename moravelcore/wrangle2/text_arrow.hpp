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

inline bool ascii_bytes(const char* p, Py_ssize_t n) {
  Py_ssize_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ULL) return false;
  }
  for (; i < n; ++i)
    if ((unsigned char)p[i] & 0x80) return false;
  return true;
}

inline bool all_ascii(const Utf8& u) { return u.ascii || ascii_bytes(u.p, u.n); }

// The code point at p[i] (a lead byte); -1 for a malformed sequence.
inline int32_t utf8_decode(const char* s, Py_ssize_t n, Py_ssize_t& i) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  unsigned char c = p[i];
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (!len || i + len > n) return -1;
  int32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
  for (int k = 1; k < len; ++k) {
    if ((p[i + k] & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (p[i + k] & 0x3F);
  }
  i += len;
  return cp;
}

inline char* utf8_encode(char* q, uint32_t cp) {
  if (cp < 0x80) {
    *q++ = (char)cp;
  } else if (cp < 0x800) {
    *q++ = (char)(0xC0 | (cp >> 6));
    *q++ = (char)(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *q++ = (char)(0xE0 | (cp >> 12));
    *q++ = (char)(0x80 | ((cp >> 6) & 0x3F));
    *q++ = (char)(0x80 | (cp & 0x3F));
  } else {
    *q++ = (char)(0xF0 | (cp >> 18));
    *q++ = (char)(0x80 | ((cp >> 12) & 0x3F));
    *q++ = (char)(0x80 | ((cp >> 6) & 0x3F));
    *q++ = (char)(0x80 | (cp & 0x3F));
  }
  return q;
}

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

struct ArrowChunk {
  const uint8_t* valid = nullptr;  // null: no missing element
  const int32_t* off32 = nullptr;
  const int64_t* off64 = nullptr;
  const char* data = nullptr;
  int64_t offset = 0, length = 0;
  bool ascii = false;  // every byte of the chunk's texts is ASCII
  const char* data_end = nullptr;

  bool is_valid(int64_t j) const {
    int64_t b = offset + j;
    return !valid || (valid[b >> 3] >> (b & 7)) & 1;
  }
  Utf8 at(int64_t j) const {
    int64_t a = off64 ? off64[offset + j] : off32[offset + j];
    int64_t b = off64 ? off64[offset + j + 1] : off32[offset + j + 1];
    return Utf8{data + a, (Py_ssize_t)(b - a), ascii, data_end};
  }
};

// The chunks of an Arrow text column, read in place; the imported arrays are
// released when the last holder goes.
class ArrowText {
 public:
  // The elements of a pandas Arrow-backed text array (Series.array). Returns
  // null when its layout is not one read here (string views, dictionaries).
  static std::shared_ptr<ArrowText> read(py::handle array);
  ~ArrowText();
  ArrowText() = default;
  ArrowText(const ArrowText&) = delete;
  ArrowText& operator=(const ArrowText&) = delete;

  std::vector<ArrowChunk> chunks;
  int64_t n = 0;
  int64_t bytes = 0;  // of all texts
  bool large = false;

 private:
  std::vector<std::unique_ptr<ArrowArray>> arrays_;
};

// Sequential reading across chunks.
class ArrowCursor {
 public:
  explicit ArrowCursor(const ArrowText& t) : t_(t) { skip_empty(); }
  // The next element; false when it is missing.
  bool next(Utf8& u) {
    const ArrowChunk& c = t_.chunks[k_];
    bool ok = c.is_valid(j_);
    if (ok) u = c.at(j_);
    if (++j_ >= c.length) {
      ++k_;
      j_ = 0;
      skip_empty();
    }
    return ok;
  }

 private:
  void skip_empty() {
    while (k_ < t_.chunks.size() && t_.chunks[k_].length == 0) ++k_;
  }
  const ArrowText& t_;
  size_t k_ = 0;
  int64_t j_ = 0;
};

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
