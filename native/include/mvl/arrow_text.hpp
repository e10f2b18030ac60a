// Arrow text arrays built in place and handed to pyarrow through the Arrow
// C data interface (the PyCapsule stream protocol): no Arrow library is
// linked and no host object is made per element.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
