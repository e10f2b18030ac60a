// Arrow text arrays read in place and built in place, through the Arrow C
// data interface (the PyCapsule stream protocol): no Arrow library is
// linked and no host object is made per element.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <pybind11/pybind11.h>
#include <vector>

#ifndef ARROW_C_DATA_INTERFACE
#define ARROW_C_DATA_INTERFACE
extern "C" {
struct ArrowSchema {
  const char* format;
  const char* name;
  const char* metadata;
  int64_t flags;
  int64_t n_children;
  struct ArrowSchema** children;
  struct ArrowSchema* dictionary;
  void (*release)(struct ArrowSchema*);
  void* private_data;
};
struct ArrowArray {
  int64_t length;
  int64_t null_count;
  int64_t offset;
  int64_t n_buffers;
  int64_t n_children;
  const void** buffers;
  struct ArrowArray** children;
  struct ArrowArray* dictionary;
  void (*release)(struct ArrowArray*);
  void* private_data;
};
}
#endif
#ifndef ARROW_C_STREAM_INTERFACE
#define ARROW_C_STREAM_INTERFACE
extern "C" {
struct ArrowArrayStream {
  int (*get_schema)(struct ArrowArrayStream*, struct ArrowSchema* out);
  int (*get_next)(struct ArrowArrayStream*, struct ArrowArray* out);
  const char* (*get_last_error)(struct ArrowArrayStream*);
  void (*release)(struct ArrowArrayStream*);
  void* private_data;
};
}
#endif

namespace mvl {

namespace py = pybind11;

// One element of an Arrow text array: its UTF-8 bytes. `ascii` is true when
// its chunk is known to hold ASCII only (false: not known).
struct Utf8 {
  const char* p;
  Py_ssize_t n;
  bool ascii;
  const char* end = nullptr;  // bytes up to here may be read (the chunk's texts end there)
};

inline bool ascii_bytes(const char* p, Py_ssize_t n) {
  Py_ssize_t i = 0;
  // One test per 64 bytes: a scan of a whole column runs at the memory's speed.
  for (; i + 64 <= n; i += 64) {
    uint64_t w[8];
    std::memcpy(w, p + i, 64);
    if ((w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) & 0x8080808080808080ULL) return false;
  }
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

// True when the first `n` bytes of an element are ASCII: short heads as two
// words read on inside the chunk's bytes, the bytes past them masked off.
inline bool ascii_head(const Utf8& u, Py_ssize_t n) {
  if (n > 16 || u.p + 16 > u.end) return ascii_bytes(u.p, n);
  uint64_t w[2];
  std::memcpy(w, u.p, 16);
  if (n < 8)
    w[0] &= ~(~0ULL << (8 * n)), w[1] = 0;
  else if (n < 16)
    w[1] &= ~(~0ULL << (8 * (n - 8)));
  return !((w[0] | w[1]) & 0x8080808080808080ULL);
}

// The host's text slice [start:stop] (step 1, bounds as PySlice_Unpack gives
// them, PY_SSIZE_T_MAX for an open stop) of an element's code points, as its
// byte positions [from, to). Touches no host object.
inline void utf8_span(const Utf8& u, Py_ssize_t start, Py_ssize_t stop, Py_ssize_t& from, Py_ssize_t& to) {
  if (!u.ascii && start >= 0 && stop >= 0) {
    // Bounds from the start. Where the bytes up to the far bound are
    // ASCII, characters are bytes there; else walk to them.
    const Py_ssize_t reach = std::min(u.n, std::max(start, stop));
    if (ascii_head(u, reach)) {
      from = std::min(start, u.n);
      to = std::max(from, std::min(stop, u.n));
      return;
    }
    from = utf8_at(u.p, u.n, start);
    to = stop > start ? from + utf8_at(u.p + from, u.n - from, stop - start) : from;
    return;
  }
  if (!u.ascii && start < 0 && stop == PY_SSIZE_T_MAX) {
    // The last characters: walked back from the end, no count needed.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(u.p);
    from = u.n;
    for (Py_ssize_t k = start; k < 0 && from > 0; ++k) {
      --from;
      while (from > 0 && (p[from] & 0xC0) == 0x80) --from;
    }
    to = u.n;
    return;
  }
  const Py_ssize_t n = u.ascii ? u.n : utf8_chars(u.p, u.n);
  // PySlice_AdjustIndices for a step of 1.
  Py_ssize_t a = start, b = stop;
  if (a < 0)
    a = a + n < 0 ? 0 : a + n;
  else if (a > n)
    a = n;
  if (b < 0)
    b = b + n < 0 ? 0 : b + n;
  else if (b > n)
    b = n;
  if (b <= a) {
    from = to = 0;
    return;
  }
  from = a, to = b;
  if (!u.ascii) {
    from = utf8_at(u.p, u.n, a);
    to = from + utf8_at(u.p + from, u.n - from, b - a);
  }
}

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
  // Without `scan` no chunk is known to be ASCII until scan_ascii().
  static std::shared_ptr<ArrowText> read(py::handle array, bool scan = true);
  // Tells each chunk whether its texts are all ASCII.
  void scan_ascii();
  ~ArrowText();
  ArrowText() = default;
  ArrowText(const ArrowText&) = delete;
  ArrowText& operator=(const ArrowText&) = delete;

  std::vector<ArrowChunk> chunks;
  bool scanned = false;  // each chunk's `ascii` is known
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

// A growable raw buffer (no zero-filling on growth).
class Buf {
 public:
  Buf() = default;
  ~Buf() { std::free(p_); }
  Buf(const Buf&) = delete;
  Buf& operator=(const Buf&) = delete;
  Buf(Buf&& o) noexcept : p_(o.p_), size_(o.size_), cap_(o.cap_) { o.p_ = nullptr, o.size_ = o.cap_ = 0; }
  Buf& operator=(Buf&& o) noexcept {
    if (this != &o) {
      std::free(p_);
      p_ = o.p_, size_ = o.size_, cap_ = o.cap_;
      o.p_ = nullptr, o.size_ = o.cap_ = 0;
    }
    return *this;
  }
  char* grow(size_t extra) {
    if (size_ + extra > cap_) reserve(std::max(cap_ * 2, size_ + extra));
    char* at = p_ + size_;
    size_ += extra;
    return at;
  }
  void reserve(size_t cap) {
    if (cap <= cap_) return;
    char* q = static_cast<char*>(std::realloc(p_, cap ? cap : 1));
    if (!q) throw std::bad_alloc();
    p_ = q;
    cap_ = cap;
  }
  void shrink(size_t by) { size_ -= by; }
  char* data() { return p_; }
  size_t size() const { return size_; }
  char* release() {
    char* q = p_;
    p_ = nullptr;
    size_ = cap_ = 0;
    return q;
  }

 private:
  char* p_ = nullptr;
  size_t size_ = 0, cap_ = 0;
};

// Builds a text result as Arrow buffers, element by element in row order.
class ArrowTextBuilder {
 public:
  ArrowTextBuilder(bool large, int64_t n_hint, int64_t bytes_hint);
  ~ArrowTextBuilder();
  ArrowTextBuilder(const ArrowTextBuilder&) = delete;
  ArrowTextBuilder& operator=(const ArrowTextBuilder&) = delete;

  void append(const char* p, size_t n) { std::memcpy(open(n), p, n), close(); }
  // Part of an element: short texts go as whole words (reading on inside
  // the chunk's bytes, writing into room given back at once).
  void append_part(const Utf8& u, Py_ssize_t from, Py_ssize_t to) {
    size_t n = (size_t)(to - from), words = (n + 7) / 8;
    const char* src = u.p + from;
    if (n > 64 || src + words * 8 > u.end) return append(src, n);
    char* q = open(words * 8);
    for (size_t k = 0; k < words; ++k) std::memcpy(q + 8 * k, src + 8 * k, 8);
    close(n, words * 8);
  }
  // Room for an element of at most `n` bytes, then close(used bytes).
  char* open(size_t n) {
    // Offsets of a "string" chunk are 32-bit: a result too big for one
    // chunk goes on in the next.
    if (!large_ && data_.size() + n > (size_t)INT32_MAX) next_chunk(n);
    return data_.grow(n);
  }
  void close() { end_element(); }
  void close(size_t used, size_t asked) {
    data_.shrink(asked - used);
    end_element();
  }
  // Gives back the room of an element opened and not written.
  void abandon(size_t asked) { data_.shrink(asked); }
  void null();
  // A host text (borrowed). False with an error set when it cannot be encoded.
  bool append_text(PyObject* s);
  int64_t size() const { return done_ + rows_; }

  // A chunk built whole by the caller, after the elements appended so far:
  // `offsets` holds length + 1 offsets of the builder's width from 0,
  // `valid` the validity bits from bit 0 (empty when no element is missing).
  void adopt(Buf&& data, Buf&& offsets, Buf&& valid, int64_t length, int64_t nulls);

  // The result as a pyarrow ChunkedArray.
  py::object finish();

  struct Chunk;

 private:
  void end_element() {
    if (valid_.size()) {
      if ((rows_ & 7) == 0) *valid_.grow(1) = 0;
      valid_.data()[rows_ >> 3] |= (char)(1 << (rows_ & 7));
    }
    ++rows_;
    push_offset();
  }
  // The end of the element just written: where the next one starts.
  void push_offset() {
    if (large_) {
      int64_t v = (int64_t)data_.size();
      std::memcpy(offsets_.grow(8), &v, 8);
    } else {
      int32_t v = (int32_t)data_.size();
      std::memcpy(offsets_.grow(4), &v, 4);
    }
  }
  void next_chunk(size_t n);
  void seal();
  bool large_;
  int64_t rows_ = 0, done_ = 0, nulls_ = 0;
  Buf data_, offsets_, valid_;
  std::vector<Chunk*> chunks_;
};

}  // namespace mvl
