// Column loops for the formula engine's row-by-row path (moravelcore.wrangle
// reads them): a formula of one row-only function on whole columns keeps the
// row loop's values and type, computed without a host call per row. Not
// formula methods: the catalogue still lists those functions as row-only.
#pragma once

#include <cstring>
#include <mvl/mvl.hpp>
#include <type_traits>
#include <vector>

#include "text_column.hpp"

namespace mvl::wrangle2 {

// The dictionary of those loops, by name.
py::dict build_row_columns();

// The texts of an Arrow-backed text Series, read in place; null for other
// columns.
inline std::shared_ptr<ArrowText> arrow_texts(py::handle series) {
  return column_of(series, Need::Text, true).arrow;
}

// Host texts of at most 8 bytes already made in one loop, by those bytes
// held as one word (zero past the text), in a direct-mapped table. The
// objects are borrowed: the loop's result array holds them.
class ShortTextsMade {
 public:
  ShortTextsMade() : slots_(size_t(1) << kBits, Slot{0, -1, nullptr}) {}
  // The object made of the n bytes in w, or null (put() then files the new one).
  PyObject* get(uint64_t w, Py_ssize_t n) {
    w_ = w;
    slot_ = &slots_[(size_t)(((w ^ (uint64_t)n) * 0x9E3779B97F4A7C15ULL) >> (64 - kBits))];
    return slot_->n == n && slot_->w == w ? slot_->v : nullptr;
  }
  PyObject* get(const char* p, Py_ssize_t n) {
    uint64_t w = 0;
    std::memcpy(&w, p, (size_t)n);
    return get(w, n);
  }
  // After get() gave null.
  void put(Py_ssize_t n, PyObject* v) { *slot_ = Slot{w_, n, v}; }

 private:
  struct Slot {
    uint64_t w;
    Py_ssize_t n;
    PyObject* v;
  };
  static constexpr int kBits = 12;
  std::vector<Slot> slots_;
  Slot* slot_ = nullptr;
  uint64_t w_ = 0;
};

// Host texts already made in one loop, by the bytes of the Arrow text each
// was made from (which stay in place for the loop): data columns repeat
// their values. Short texts (8 bytes or fewer, the most repeated) are found
// by one word, the others through ByteMemo. Borrowed, as ShortTextsMade's.
class TextsMade {
 public:
  TextsMade() : memo_(true) {}
  // The object made from u's bytes, or null (put() then files the new one).
  PyObject* get(const Utf8& u) {
    short_ = u.n <= 8 && u.p + 8 <= u.end;
    if (short_) {
      uint64_t w;
      std::memcpy(&w, u.p, 8);
      if (u.n < 8) w &= ~(~0ULL << (8 * u.n));
      return shorts_.get(w, u.n);
    }
    PyObject* const* seen = memo_.get(u);
    return seen ? *seen : nullptr;
  }
  // After get(u) gave null.
  void put(const Utf8& u, PyObject* v) {
    if (short_)
      shorts_.put(u.n, v);
    else
      memo_.put(u, v);
  }

 private:
  ShortTextsMade shorts_;
  ByteMemo<PyObject*> memo_;
  bool short_ = false;
};

// Each text as it is, as object_results' kernel.
struct SameText {
  int64_t bound(int64_t bytes, int64_t) const { return bytes; }
  char* write(const Utf8& u, char* q) const { return copy_text(q, u.p, (size_t)u.n, u.end); }
};

// A text function of an Arrow text column as an array of host texts, None
// where a text is missing: the row loop's own column on pandas 2, made in
// one pass from the input's bytes, without a text result in between. The
// kernel is map_text_chunks' (`bound(bytes, 1)` the most bytes one element's
// result takes, -1 when not taken here; `write(u, q)` its bytes at q, null
// when the host must decide); a text met before is the same object again,
// its result computed once. A kernel with `kShortResults` gives few distinct
// short results: a short result met before is the same object again too.
// Null when the kernel leaves an element to the host: the caller then takes
// its general path. The GIL is let go between blocks of rows, and Ctrl-C
// checked there.
template <class K>
py::object object_results(const ArrowText& t, const K& k) {
  constexpr size_t kRoom = 16;  // write() may copy whole words past the end
  constexpr int64_t kBlock = 1 << 16;
  py::object out = empty_array((Py_ssize_t)t.n, "O");
  PyObject** items = static_cast<PyObject**>(array_data(out));
  TextsMade made;
  constexpr bool by_result = requires { K::kShortResults; };
  std::conditional_t<by_result, ShortTextsMade, char> results{};
  Buf scratch;
  Py_ssize_t i = 0;
  int64_t block = kBlock;
  for (const ArrowChunk& ch : t.chunks) {
    for (int64_t j = 0; j < ch.length; ++j, ++i) {
      if (--block == 0) {
        block = kBlock;
        Py_BEGIN_ALLOW_THREADS;
        Py_END_ALLOW_THREADS;
        SignalCheck::check();
      }
      if (!ch.is_valid(j)) continue;  // the array's None
      Utf8 u = ch.at(j);
      PyObject* v = made.get(u);
      if (v) {
        Py_INCREF(v);
      } else {
        int64_t room = k.bound((int64_t)u.n, 1);
        if (room < 0) return {};
        scratch.reserve((size_t)room + kRoom);
        char* q = scratch.data();
        char* end = k.write(u, q);
        if (!end) return {};
        const Py_ssize_t len = (Py_ssize_t)(end - q);
        if constexpr (by_result) v = len <= 8 ? results.get(q, len) : nullptr;
        if (v) {
          Py_INCREF(v);
        } else {
          v = host_text(Utf8{q, len, false, nullptr});
          if (!v) throw py::error_already_set();
          if constexpr (by_result)
            if (len <= 8) results.put(len, v);
        }
        made.put(u, v);
      }
      PyObject* none = items[i];
      items[i] = v;
      Py_DECREF(none);
    }
  }
  return out;
}

}  // namespace mvl::wrangle2
