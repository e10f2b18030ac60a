// Element access and result building for the column-wise text functions.
//
// A twin reads the elements of its column in place (the object array behind
// an object or "string" Series, or a NumPy array; the Arrow buffers of an
// Arrow-backed Series), runs one native loop that calls the host's own str
// operations, and builds a result of the kind a pandas user expects: the
// input's index and name, text results in the input's text dtype and
// storage, integer and boolean results in pandas' nullable dtypes for
// "string" and Arrow input and in NumPy dtypes (float64/object when values
// are missing) for object and "string[pyarrow_numpy]" input. Missing
// elements stay missing.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <mvl/case_map.hpp>
#include <mvl/mvl.hpp>
#include <string>
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif
#include <type_traits>
#include <vector>

#include "column_helpers.hpp"
#include "formula_limits.hpp"
#include "text_arrow.hpp"

namespace mvl::wrangle2 {

namespace py = pybind11;

// What a column must hold.
enum class Need : unsigned char {
  Text,  // text or missing elements (object, "string", Arrow, categorical, NumPy text)
  Any,   // any dtype; elements read as host objects
};

// The elements of one column, read as host objects.
struct Column {
  py::object owner;  // keeps the element array alive
  PyObject** data = nullptr;
  Py_ssize_t n = 0;
  Py_ssize_t step = 1;
  bool series = false;     // a pandas Series (else a NumPy array)
  bool nullable = false;   // pandas extension dtype whose missing value is pd.NA
  // pandas 3's own text type, `str` (StringDtype with NaN for missing): its
  // truth results are NumPy booleans, or objects holding NaN where a text
  // is missing (str_truths).
  bool str_type = false;
  // pandas 3's StringDtype held in Arrow (`str`, "string"): pandas computes
  // its case mappings and character classes with Arrow's kernels, whose
  // Unicode rules are not the host's.
  bool arrow_rules = false;
  py::object source;  // the Series as given
  py::object index, name;  // of a Series
  py::object dtype;        // the Series' dtype
  Storage storage = Storage::Object;
  bool large = true;                 // Arrow results with 64-bit offsets
  std::shared_ptr<ArrowText> arrow;  // Arrow elements read in place (data is null then)
  py::object arrow_na;               // marker of a missing Arrow element in NumPy results
  PyObject* na = nullptr;            // pd.NA and pd.NaT of this call
  PyObject* nat = nullptr;
  py::object na_keep, nat_keep, date_keep;
  PyTypeObject* date_type = nullptr;  // datetime.date: never missing (NaT is tested first)

  PyObject* operator[](Py_ssize_t i) const { return data[i * step]; }
  // None, NaN, pd.NA, pd.NaT or anything else pandas reports as missing.
  bool missing(PyObject* o) const;
};

// On a column of pandas 3's Arrow-backed StringDtype, the pandas method of
// that name (Series.str.<method>()), as pandas gives it; else null.
py::object pandas_str_method(const Column& c, const char* method);

// On a column read in place through its Arrow buffers, pyarrow.compute's
// text kernel `fn` with the keyword arguments given, as a column of the
// input's dtype, index and name; else null. Only for kernels that give the
// host's values on every valid UTF-8 text.
py::object arrow_text_kernel(const Column& c, const char* fn, const py::dict& options);

// Arrow truths (a ChunkedArray of booleans, null where the text is missing)
// as a twin gives them on `c`: pandas' nullable booleans, or for pandas 3's
// `str` as str_truths gives them; null for the other storages, whose
// missing rows keep their own marker.
py::object arrow_truths(const Column& c, py::handle truths);

// Truths of pandas 3's `str` column `c`: `vals` (NumPy booleans) where no
// row is `missing` (NumPy booleans, or None for none), else objects holding
// NaN in the missing rows, as the same test gives a column of objects
// holding NaN (pandas 2's texts read from a file): a missing text gives a
// missing result, and a column without one keeps its booleans.
py::object str_truths(const Column& c, py::handle vals, py::handle missing);

// The characters the host counts as white space (str.isspace), as one text.
py::handle host_white_space();

// True when `v` is a column (pandas Series or NumPy array).
bool is_column(py::handle v);

// The elements of a column value. With Need::Text a column whose dtype holds
// no text raises pandas' AttributeError for the string accessor. With
// `in_place` an Arrow-backed Series is read through its Arrow buffers (only
// the map_* loops below read such a column); otherwise its elements become
// host objects; without `ascii_scan` its chunks are not known to be ASCII
// (ArrowText::scan_ascii tells them), for a loop that tests the bytes itself.
Column column_of(py::handle v, Need need, bool in_place = false, bool ascii_scan = true);

// The text column of a twin: get_column(pdx, row_count, "string", value),
// then its elements (Arrow columns in place).
Column text_column(py::handle engine, py::handle row_count, py::handle value, bool in_place = true,
                   bool ascii_scan = true);

// True for a dtype of text elements that is not object: "string" of any
// storage and ArrowDtype of (large) strings.
bool is_text_dtype(py::handle dtype);

// Missing in the row-wise sense (None, NaN, pd.NA, pd.NaT ...).
bool missing_scalar(py::handle v);

// TypeError "Argument 'p' has incorrect type (expected str, got T)".
[[noreturn]] void bad_text(const char* param, PyObject* got);
// What an element that is no text (a number in a column of texts) becomes in
// a twin's result: missing, NaN, as pandas' string accessor gives it
// (borrowed).
PyObject* not_text_na();
// A text operation that gave something else than a text (sets the error).
void bad_text_result(PyObject* got);

// Throws the error set by an Arrow text builder. A text with a surrogate code
// point (which UTF-8 cannot hold, nor Arrow-backed text types) becomes a
// ValueError naming the column `like` and the code point; object columns
// hold such texts.
[[noreturn]] void throw_arrow_append_error(const Column& like);

// Row-wise text parameter: exactly str or None (the catalogue checks this on
// entry as well; bodies keep it so they never act on another type).
// Returns true for None.
bool text_none(py::handle v, const char* param);

// A parameter that must be one single text ("cannot be a column").
// Returns true when it is missing; raises the text TypeError otherwise.
bool single_text_missing(py::handle v, const char* param);

// The text argument of the functions that take a missing cell as it
// arrives, a float: true for a float or None (the result is None), false
// for a text; anything else raises the text TypeError.
inline bool float_or_none(py::handle v, const char* param) {
  if (PyFloat_CheckExact(v.ptr())) return true;
  return text_none(v, param);
}

// One of the host's str methods, called on many texts: the method of the
// type itself, so each call skips the lookup on the instance.
class StrMethod {
 public:
  explicit StrMethod(const char* name) : m_(mvl::str_type().attr(name)) {}
  PyObject* operator()(PyObject* s) const { return PyObject_Vectorcall(m_.ptr(), &s, 1, nullptr); }
  PyObject* operator()(PyObject* s, PyObject* arg) const {
    PyObject* args[2] = {s, arg};
    return PyObject_Vectorcall(m_.ptr(), args, 2, nullptr);
  }

 private:
  py::object m_;
};

// A NumPy dtype of kind "O" (host objects).
bool is_object_dtype(py::handle dtype);

// Raw memory of a NumPy array.
void* array_data(py::handle arr);
py::object empty_array(Py_ssize_t n, const char* dtype);

// --- result builders --------------------------------------------------------

// Text (or any object) results. put() steals a reference. For an Arrow
// `like` the results are texts written in row order into Arrow buffers.
class TextOut {
 public:
  explicit TextOut(const Column& like, int64_t bytes_hint = -1);
  void put(Py_ssize_t i, PyObject* v);
  void missing(Py_ssize_t i, PyObject* marker);
  ArrowTextBuilder* arrow() { return arrow_.get(); }
  // `texts`: every result is a text or missing. Texts made from a column of
  // numbers, truths or dates are then, on pandas 3, a column of its `str`
  // (as astype(str) gives them), on every partition, no rows included.
  py::object finish(bool texts = false);

 private:
  const Column& like_;
  py::object arr_;
  PyObject** data_ = nullptr;
  std::unique_ptr<ArrowTextBuilder> arrow_;
};

class IntOut {
 public:
  // `whole`: with a missing element the result is pandas' nullable integers
  // on every text dtype (a position stays an integer beside a missing one),
  // where pandas' own string accessor gives floats for objects and `str`.
  explicit IntOut(const Column& like, bool whole = false);
  void put(Py_ssize_t i, int64_t v) { vals_[i] = v; }
  void missing(Py_ssize_t i) {
    mask_[i] = 1;
    any_missing_ = true;
    vals_[i] = 0;
  }
  py::object finish();

 private:
  const Column& like_;
  py::object vals_arr_, mask_arr_;
  int64_t* vals_;
  uint8_t* mask_;
  bool any_missing_ = false;
  bool whole_ = false;
};

class BoolOut {
 public:
  explicit BoolOut(const Column& like);
  void put(Py_ssize_t i, bool v) { vals_[i] = v; }
  void missing(Py_ssize_t i, PyObject* marker);
  py::object finish();

 private:
  const Column& like_;
  py::object vals_arr_, mask_arr_;
  uint8_t* vals_;
  uint8_t* mask_;
  std::vector<std::pair<Py_ssize_t, PyObject*>> markers_;
};

// A result in which every row is missing.
py::object all_missing_text(const Column& like);
py::object all_missing_int(const Column& like, bool whole = false);
py::object all_missing_bool(const Column& like);

// Wraps values (array) as the result container of `like`.
py::object wrap_like(const Column& like, py::handle values);

// --- element loops ------------------------------------------------------------
// `f` gets each text element; non-text, non-missing elements raise the text
// TypeError naming `param`.

// Results of texts already seen in this column. Data columns repeat their
// values (categories, codes, names), so a text seen before takes the result
// computed for it. The same object is found by its address; an equal text
// that is another object is looked up by value only when its hash is already
// known (hashing a fresh text costs about as much as most operations). A
// column whose first 65536 texts are mostly new stops looking. Only for pure
// functions of the text.
class Memo {
 public:
  explicit Memo(Py_ssize_t n = kMaxEntries);
  ~Memo();
  Memo(const Memo&) = delete;
  Memo& operator=(const Memo&) = delete;

  // A borrowed result, or nullptr.
  PyObject* get(PyObject* s) {
    if (!on_) return nullptr;
    if (++lookups_ == kProbe && hits_ * 4 < kProbe) {
      off();
      return nullptr;
    }
    size_t k = slot(s);
    if (slots_[k].key == s) {
      ++hits_;
      return slots_[k].val;
    }
    if (((PyASCIIObject*)s)->hash == -1) return nullptr;
    PyObject* r = PyDict_GetItemWithError(dict_, s);
    if (r) {
      ++hits_;
      keep(s, r, k);
    } else if (PyErr_Occurred()) {
      throw py::error_already_set();
    }
    return r;
  }
  void off();
  void put(PyObject* s, PyObject* r) {
    if (!on_ || used_ >= kMaxEntries) return;
    keep(s, r, slot(s));
    if (((PyASCIIObject*)s)->hash != -1 && PyDict_SetItem(dict_, s, r) < 0) throw py::error_already_set();
  }

 private:
  struct Slot {
    PyObject* key;
    PyObject* val;
  };
  static constexpr Py_ssize_t kProbe = 1 << 16;
  static constexpr Py_ssize_t kMaxEntries = 1 << 16;
  // The slot holding `s`, or the empty slot where it goes.
  size_t slot(PyObject* s) const {
    size_t k = (size_t)(((uintptr_t)s >> 4) * 0x9E3779B97F4A7C15ULL) >> shift_;
    while (slots_[k].key && slots_[k].key != s) k = (k + 1) & mask_;
    return k;
  }
  // Stores r (a new reference is taken) for s in the empty slot k.
  void keep(PyObject* s, PyObject* r, size_t k);
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  int shift_ = 63;
  Py_ssize_t used_ = 0;
  PyObject* dict_ = nullptr;
  bool on_ = true;
  Py_ssize_t lookups_ = 0, hits_ = 0;
};

// --- Arrow element loops ----------------------------------------------------------

// An element as a new host text (a temporary: it lives for one operation).
inline PyObject* host_text(const Utf8& u) {
  if (all_ascii(u)) {
    PyObject* s = PyUnicode_New(u.n, 127);
    if (s) std::memcpy(PyUnicode_1BYTE_DATA(s), u.p, (size_t)u.n);
    return s;
  }
  return PyUnicode_DecodeUTF8(u.p, u.n, nullptr);
}

// Results of the host operation for Arrow texts already seen, keyed by
// their bytes (which stay in place for the call), under the same rule as
// Memo: a column whose first 65536 texts are mostly new stops looking.
template <class V>
class ByteMemo {
 public:
  explicit ByteMemo(bool on) : on_(on) {}
  const V* get(const Utf8& u) {
    if (!on_) return nullptr;
    if (++lookups_ == kProbe && hits_ * 4 < kProbe) {
      on_ = false;
      std::vector<Slot>().swap(slots_);
      return nullptr;
    }
    if (slots_.empty()) return nullptr;
    h_ = hash(u);
    for (size_t k = h_ & mask_;; k = (k + 1) & mask_) {
      const Slot& s = slots_[k];
      if (!s.p) return nullptr;
      if (s.h == h_ && s.n == u.n && std::memcmp(s.p, u.p, (size_t)u.n) == 0) {
        ++hits_;
        return &s.v;
      }
    }
  }
  void put(const Utf8& u, V v) {
    if (!on_ || used_ >= kMaxEntries) return;
    if (slots_.empty()) {
      slots_.resize(2 * kMaxEntries);
      mask_ = slots_.size() - 1;
    }
    uint64_t h = hash(u);
    size_t k = h & mask_;
    while (slots_[k].p) k = (k + 1) & mask_;
    slots_[k] = Slot{u.p ? u.p : "", u.n, h, std::move(v)};
    ++used_;
  }

 private:
  struct Slot {
    const char* p = nullptr;
    Py_ssize_t n = 0;
    uint64_t h = 0;
    V v{};
  };
  static uint64_t hash(const Utf8& u) {
    uint64_t h = 0x9E3779B97F4A7C15ULL ^ (uint64_t)u.n;
    Py_ssize_t i = 0;
    for (; i + 8 <= u.n; i += 8) {
      uint64_t w;
      std::memcpy(&w, u.p + i, 8);
      h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
      h ^= h >> 32;
    }
    for (; i < u.n; ++i) h = (h ^ (unsigned char)u.p[i]) * 0x100000001B3ULL;
    return h ^ (h >> 29);
  }
  static constexpr Py_ssize_t kProbe = 1 << 16;
  static constexpr Py_ssize_t kMaxEntries = 1 << 16;
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  uint64_t h_ = 0;
  bool on_;
  Py_ssize_t used_ = 0, lookups_ = 0, hits_ = 0;
};

// No byte path: every element takes the host operation.
struct NoKernel {
  template <class... A>
  int operator()(A&&...) const {
    return 0;
  }
};

// A kernel that declares `kBytesOnly` reads and writes bytes alone, never a
// host object; it answers -1 only when a table it reads left a host error set
// on its thread (raised here once the GIL is taken back).
template <class K, class = void>
struct bytes_only : std::false_type {};
template <class K>
struct bytes_only<K, std::void_t<decltype(K::kBytesOnly)>> : std::bool_constant<K::kBytesOnly> {};

// The GIL let go for a stretch of byte work, taken back at the first host
// call (or when the stretch ends, an exception included).
class GilReleased {
 public:
  GilReleased() = default;
  ~GilReleased() { take(); }
  GilReleased(const GilReleased&) = delete;
  GilReleased& operator=(const GilReleased&) = delete;
  void let_go() { state_ = PyEval_SaveThread(); }
  void take() {
    if (state_) PyEval_RestoreThread(state_), state_ = nullptr;
  }
  bool released() const { return state_ != nullptr; }

 private:
  PyThreadState* state_ = nullptr;
};

// Byte kernels answer an element straight from its UTF-8 bytes: 1 done,
// 0 not handled here (the host operation runs on the element), -1 error set.
// A kernel must give exactly what the host operation gives. A bytes-only
// kernel runs without the GIL, so that threads working on other partitions
// (Dask's threaded scheduler) run beside it, until an element needs the host.
template <class F, class K>
py::object map_text_arrow(const Column& c, F& f, K& kernel, int64_t bytes_hint, bool memo_on) {
  // Elements this long may need a builder chunk of more than 2 GB, whose
  // refusal raises a host error: they are written with the GIL held.
  constexpr Py_ssize_t kLongText = 1 << 24;
  TextOut out(c, bytes_hint);
  ArrowTextBuilder& b = *out.arrow();
  ArrowCursor cur(*c.arrow);
  ByteMemo<std::string> memo(memo_on);
  Utf8 u;
  GilReleased gil;
  SignalCheck interrupts;
  if (bytes_only<K>::value && c.n >= 4096) gil.let_go();
  for (Py_ssize_t i = 0; i < c.n; ++i) {
    if (!gil.released()) {
      interrupts.tick();
    } else if (interrupts.due()) {
      gil.take();
      SignalCheck::check();
      gil.let_go();
    }
    if (!cur.next(u)) {
      b.null();
      continue;
    }
    if (gil.released() && u.n >= kLongText) gil.take();
    int k = kernel(u, b);
    if (k > 0) continue;
    gil.take();
    if (k < 0) throw py::error_already_set();
    if (const std::string* seen = memo.get(u)) {
      b.append(seen->data(), seen->size());
      continue;
    }
    PyObject* s = host_text(u);
    if (!s) throw py::error_already_set();
    PyObject* r = f(s);
    Py_DECREF(s);
    if (!r) throw py::error_already_set();
    bool ok = PyUnicode_Check(r) && b.append_text(r);
    if (!ok && !PyErr_Occurred()) bad_text_result(r);
    if (!ok && PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) {
      Py_DECREF(r);
      throw_arrow_append_error(c);
    }
    if (ok && memo_on) {
      Py_ssize_t len = 0;
      const char* p = PyUnicode_IS_ASCII(r) ? reinterpret_cast<const char*>(PyUnicode_1BYTE_DATA(r))
                                            : PyUnicode_AsUTF8AndSize(r, &len);
      if (PyUnicode_IS_ASCII(r)) len = PyUnicode_GET_LENGTH(r);
      memo.put(u, std::string(p, (size_t)len));
    }
    Py_DECREF(r);
    if (!ok) throw py::error_already_set();
  }
  gil.take();
  return out.finish();
}

// f: PyObject* (PyObject* s), a new reference or nullptr with an error set.
// `memo_on` false for operations that cost less than a lookup.
template <class F, class K = NoKernel>
py::object map_text(const Column& c, const char* /*param*/, F&& f, bool memo_on = true, K kernel = {},
                    int64_t bytes_hint = -1) {
  if (c.arrow) return map_text_arrow(c, f, kernel, bytes_hint, memo_on);
  TextOut out(c);
  Memo memo(memo_on ? c.n : 0);
  SignalCheck interrupts;
  for (Py_ssize_t i = 0; i < c.n; ++i) {
    interrupts.tick();
    PyObject* x = c[i];
    if (PyUnicode_Check(x)) {
      PyObject* r = memo.get(x);
      if (r) {
        Py_INCREF(r);
      } else {
        r = f(x);
        if (!r) throw py::error_already_set();
        memo.put(x, r);
      }
      out.put(i, r);
    } else {
      out.missing(i, c.missing(x) ? x : not_text_na());
    }
  }
  return out.finish();
}

// Copies n bytes of an element to q (room for 16 bytes more is given):
// short texts as two words, read on inside the chunk's bytes.
inline char* copy_text(char* q, const char* src, size_t n, const char* end) {
  if (n <= 16 && src + 16 <= end)
    std::memcpy(q, src, 16);
  else
    std::memcpy(q, src, n);
  return q + n;
}

// The validity bits of a chunk's elements from bit 0, ANDed into `bits`
// when it holds some already (else copied there); the count of missing
// elements in `bits`. A chunk without missing elements leaves it as it is.
inline int64_t validity_of(const ArrowChunk& ch, Buf& bits) {
  const size_t nb = (size_t)(ch.length + 7) / 8;
  if (ch.valid) {
    const bool fresh = bits.size() == 0;
    uint8_t* dst = reinterpret_cast<uint8_t*>(fresh ? bits.grow(nb) : bits.data());
    const int s = (int)(ch.offset & 7);
    const uint8_t* src = ch.valid + (ch.offset >> 3);
    const size_t src_bytes = (size_t)(s + ch.length + 7) / 8;
    for (size_t i = 0; i < nb; ++i) {
      uint8_t v =
          s == 0 ? src[i] : (uint8_t)((src[i] >> s) | (i + 1 < src_bytes ? src[i + 1] << (8 - s) : 0));
      dst[i] = fresh ? v : (uint8_t)(dst[i] & v);
    }
    if (ch.length & 7) dst[nb - 1] &= (uint8_t)((1u << (ch.length & 7)) - 1);
  }
  if (bits.size() == 0) return 0;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(bits.data());
  int64_t set = 0;
  size_t i = 0;
  for (; i + 8 <= nb; i += 8) {
    uint64_t w;
    std::memcpy(&w, b + i, 8);
    set += __builtin_popcountll(w);
  }
  for (; i < nb; ++i) set += __builtin_popcount(b[i]);
  return ch.length - set;
}

// Asks for huge pages behind a large buffer not yet written: its pages are
// new at every call (Arrow's kernels reuse their pool's), and touching them
// one 4 KB page at a time costs as much as the work on a loaded machine.
inline void huge_pages([[maybe_unused]] void* p, [[maybe_unused]] size_t n) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHuge = uintptr_t(1) << 21;
  if (n < 4 * kHuge) return;
  uintptr_t from = ((uintptr_t)p + kHuge - 1) & ~(kHuge - 1);
  uintptr_t to = ((uintptr_t)p + n) & ~(kHuge - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // advice only
#endif
}
inline void huge_pages(Buf& b) { huge_pages(b.data(), b.size()); }

// A new pyarrow Buffer of `n` bytes for a result to write (Arrow takes a
// buffer from any allocator). From Arrow's default pool where that pool
// hands a freed large buffer's pages to the next one warm (the mimalloc of
// pyarrow 21 and later), and for buffers under 8 MB, which pyarrow 17's
// jemalloc keeps warm too. Otherwise from a mapping of its own in huge
// pages: pyarrow 17's pools (its jemalloc, the default, and its mimalloc
// alike) give a large buffer's pages back at once, so every call faulted
// them in again 4 KB at a time, 4 to 5 times a copy of the bytes. The last
// such mapping freed is kept, its pages left to the system to take back
// should it need them, for the next result of its size: a new mapping's
// pages cost as much as the pass again to clear.
struct ResultBytes {
  py::object buffer;
  unsigned char* data;
};
ResultBytes result_bytes(size_t n);
// Whether Arrow's default pool gives a freed large buffer's pages to the
// next one warm.
bool pool_keeps_pages();

// One result chunk of map_text_chunks. Its offsets come from result_bytes,
// and its bytes too where Arrow's pool keeps a freed buffer's pages warm
// (fresh pages cost the pass as much again to fault in); else its bytes are
// ours, in huge pages, handed to Arrow at the end. Validity bits from bit 0,
// empty when no element is missing.
struct TextChunkOut {
  ResultBytes offsets{py::object(), nullptr};
  ResultBytes pooled{py::object(), nullptr};
  size_t asked = 0, used = 0;
  Buf data, valid;
  int64_t nulls = 0;
  void take(size_t bytes, size_t rows, size_t width);
  char* bytes() { return pooled.data ? reinterpret_cast<char*>(pooled.data) : data.data(); }
};
// The result chunks (one per input chunk with rows) as a pyarrow
// ChunkedArray of (large) strings; the buffers still ours are handed over.
py::object text_chunks_of(bool large, const std::vector<ArrowChunk>& in, std::vector<TextChunkOut>& outs);

// A chunk's fields as a loop over its rows reads them, its offsets of one
// width (`off`, either of the chunk's), held by value in the loop: results
// written through byte pointers may alias anything, so the compiler read
// every field of the chunk again per row (a third of the time at 10^7 rows).
template <class O>
struct ChunkRows {
  const uint8_t* valid;
  const O* off;
  const char *data, *end;
  int64_t base;
  bool ascii;
  ChunkRows(const ArrowChunk& ch, const O* o)
      : valid(ch.valid),
        off(o + ch.offset),
        data(ch.data),
        end(ch.data_end),
        base(ch.offset),
        ascii(ch.ascii) {}
  bool valid_at(int64_t j) const {
    const int64_t b = base + j;
    return !valid || ((valid[b >> 3] >> (b & 7)) & 1);
  }
  Utf8 text(int64_t j) const {
    const int64_t a = off[j], e = off[j + 1];
    return Utf8{data + a, (Py_ssize_t)(e - a), ascii, end};
  }
};

// The rows from..to of one chunk for map_text_chunks: results written from
// q (the chunk's results start at q0), their end offsets into `out`; the
// end of the bytes written, or null when an element wants the host.
template <class OI, class OO, class K>
char* text_rows(const ArrowChunk& ch, const OI* off, OO* out, int64_t from, int64_t to, const K& k, char* q0,
                char* q) {
  const ChunkRows<OI> r(ch, off);
  for (int64_t j = from; j < to; ++j) {
    if (r.valid_at(j)) {
      q = k.write(r.text(j), q);
      if (!q) return nullptr;
    }
    out[j + 1] = (OO)(q - q0);
  }
  return q;
}

// Text results of an Arrow column built a whole chunk at a time: each input
// chunk gives one result chunk, its validity bits copied from the input's,
// its offsets and bytes written straight into buffers sized once, with the
// GIL let go. Much cheaper per element than the builder's row by row
// appending, which Arrow's own kernels outrun.
//
// The kernel: `int64_t bound(int64_t bytes, int64_t rows)`, the most bytes
// the results of a chunk holding that many take (-1: not taken here), and
// `char* write(const Utf8& u, char* q)`, which writes the result of a valid
// element at q (16 bytes of room past the bound are given) and returns its
// end, or null when the host must decide it. Null when the column is not
// read in place or an element wants the host: the caller then takes its
// general path, which gives the same values.
template <class K>
py::object map_text_chunks(const Column& c, const K& k) {
  if (!c.arrow) return {};
  constexpr size_t kRoom = 16;
  using Out = TextChunkOut;
  const std::vector<ArrowChunk>& chunks = c.arrow->chunks;
  const size_t width = c.large ? 8 : 4;
  std::vector<Out> outs(chunks.size());
  for (size_t m = 0; m < chunks.size(); ++m) {
    const ArrowChunk& ch = chunks[m];
    int64_t lo = ch.off64 ? ch.off64[ch.offset] : ch.off32[ch.offset];
    int64_t hi = ch.off64 ? ch.off64[ch.offset + ch.length] : ch.off32[ch.offset + ch.length];
    int64_t bound = k.bound(hi - lo, ch.length);
    if (bound < 0 || (!c.large && bound > (int64_t)INT32_MAX)) return {};
    outs[m].take((size_t)bound + kRoom, (size_t)ch.length, width);
  }
  bool ok = true;
  auto run_chunk = [&](const ArrowChunk& ch, Out& o, int64_t from, int64_t to, char*& q) {
    char* q0 = o.bytes();
    void* offs = o.offsets.data;
    if (from == 0) std::memset(offs, 0, width);
    char* at = q;
    if (ch.off64)
      at = c.large ? text_rows(ch, ch.off64, static_cast<int64_t*>(offs), from, to, k, q0, at)
                   : text_rows(ch, ch.off64, static_cast<int32_t*>(offs), from, to, k, q0, at);
    else
      at = c.large ? text_rows(ch, ch.off32, static_cast<int64_t*>(offs), from, to, k, q0, at)
                   : text_rows(ch, ch.off32, static_cast<int32_t*>(offs), from, to, k, q0, at);
    if (!at)
      ok = false;
    else
      q = at;
  };
  for (size_t m = 0; m < chunks.size() && ok; ++m) {
    const ArrowChunk& ch = chunks[m];
    Out& o = outs[m];
    char* q = o.bytes();
    if (c.n < 4096) {
      run_chunk(ch, o, 0, ch.length, q);
    } else {
      SignalCheck::released(
          (size_t)ch.length,
          [&](size_t from, size_t to) {
            if (ok) run_chunk(ch, o, (int64_t)from, (int64_t)to, q);
          },
          size_t(1) << 16);
    }
    if (!ok) break;
    o.used = (size_t)(q - o.bytes());
    o.nulls = validity_of(ch, o.valid);
  }
  if (!ok) return {};
  return wrap_like(c, wrap_arrow(text_chunks_of(c.large, chunks, outs), c.storage, c.dtype));
}

// Text results of an Arrow column by a map that keeps every byte in its
// place (case changes that keep each character's length): each result chunk
// is the input chunk's validity bits and offsets, shared as Arrow's own
// kernels share them, beside a new data buffer (result_bytes), written a
// block of rows at a time with the GIL let go. The kernel: `bool rows(const
// T* offsets, size_t from, size_t to, const unsigned char* src, unsigned
// char* dst)` writes the bytes of the texts from..to (offsets of either
// width, into both buffers), false when it cannot keep them in place (for a
// kernel of ASCII texts, `kAsciiOnly`, a byte beyond ASCII: a column read
// without its ASCII scan is tested so, in the same pass). Null when a chunk
// cannot be kept in place or the layout is not the one read here: the
// caller takes its general path.
template <class K>
py::object map_bytes_in_place(const Column& c, const K& k) {
  if (!c.arrow || !c.source) return {};
  const std::vector<ArrowChunk>& chunks = c.arrow->chunks;
  auto off = [](const ArrowChunk& ch, int64_t j) {
    return ch.off64 ? ch.off64[ch.offset + j] : ch.off32[ch.offset + j];
  };
  for (const ArrowChunk& ch : chunks) {
    if (!ch.length) continue;
    if ((K::kAsciiOnly && c.arrow->scanned && !ch.ascii) || (bool)ch.off64 != c.large) return {};
    // The new buffer keeps the input's byte positions: bytes before the
    // chunk's first text (a slice) are zeroed, so only as many as it holds.
    if (off(ch, 0) > off(ch, ch.length) - off(ch, 0)) return {};
  }
  py::object chunked = c.source.attr("array").attr("__arrow_array__")();
  py::list in = chunked.attr("chunks");
  if ((size_t)py::len(in) != chunks.size()) return {};
  py::object from_buffers = mvl::attr("pyarrow", "Array").attr("from_buffers");
  py::list out;
  for (size_t m = 0; m < chunks.size(); ++m) {
    const ArrowChunk& ch = chunks[m];
    py::object a = in[m];
    if (!ch.length) {
      out.append(a);
      continue;
    }
    if (py::len(a) != (size_t)ch.length || a.attr("offset").cast<int64_t>() != ch.offset) return {};
    const int64_t lo = off(ch, 0), hi = off(ch, ch.length);
    ResultBytes data = result_bytes((size_t)hi);
    unsigned char* dst = data.data;
    const auto* src = reinterpret_cast<const unsigned char*>(ch.data);
    bool kept = true;
    auto rows = [&](size_t from, size_t to) {
      if (kept)
        kept = ch.off64 ? k.rows(ch.off64 + ch.offset, from, to, src, dst)
                        : k.rows(ch.off32 + ch.offset, from, to, src, dst);
    };
    if (lo) std::memset(dst, 0, (size_t)lo);
    if (c.n < 4096)
      rows(0, (size_t)ch.length);
    else
      SignalCheck::released((size_t)ch.length, rows, size_t(1) << 16);
    if (!kept) return {};
    py::list buffers = a.attr("buffers")();
    buffers[2] = data.buffer;
    out.append(from_buffers(a.attr("type"), ch.length, buffers, py::arg("null_count") = a.attr("null_count"),
                            py::arg("offset") = ch.offset));
  }
  py::object r = mvl::attr("pyarrow", "chunked_array")(out, py::arg("type") = chunked.attr("type"));
  return wrap_like(c, wrap_arrow(r, c.storage, c.dtype));
}

// The valid elements of a chunk.
inline int64_t valid_count(const ArrowChunk& ch) {
  if (!ch.valid) return ch.length;
  int64_t b = ch.offset, set = 0;
  const int64_t e = ch.offset + ch.length;
  for (; b < e && (b & 63); ++b) set += (ch.valid[b >> 3] >> (b & 7)) & 1;
  for (; b + 64 <= e; b += 64) {
    uint64_t w;
    std::memcpy(&w, ch.valid + (b >> 3), 8);
    set += __builtin_popcountll(w);
  }
  for (; b < e; ++b) set += (ch.valid[b >> 3] >> (b & 7)) & 1;
  return set;
}

// Integer results of an Arrow column straight into NumPy buffers, a block of
// rows at a time with the GIL let go. The kernel: `void rows(const T*
// offsets, size_t from, size_t to, const ArrowChunk& ch, int64_t* out)`
// writes a value for each of the rows from..to (offsets of either width),
// the missing ones included (their value is not used). The result IntOut
// gives: pandas' nullable integers for a column whose missing value is
// pd.NA; otherwise NumPy integers, or floats with NaN where a text is
// missing (with `whole`, pandas' nullable integers then, as IntOut gives).
template <class K>
py::object map_int_chunks(const Column& c, const K& k, bool whole = false) {
  if (!c.arrow) return {};
  int64_t missing = 0;
  for (const ArrowChunk& ch : c.arrow->chunks) missing += ch.length - valid_count(ch);
  const bool masked = c.nullable || (whole && missing);
  const bool floats = !masked && missing;
  py::object vals = empty_array(c.n, floats ? "float64" : "int64");
  py::object mask = masked ? np().attr("zeros")(c.n, py::arg("dtype") = "bool") : py::object();
  char* v = static_cast<char*>(array_data(vals));
  uint8_t* mk = masked ? static_cast<uint8_t*>(array_data(mask)) : nullptr;
  int64_t at = 0;
  for (const ArrowChunk& ch : c.arrow->chunks) {
    auto rows = [&, at](size_t from, size_t to) {
      // Floats take the integers' place, each converted where it stands.
      int64_t* out = reinterpret_cast<int64_t*>(v) + at + (int64_t)from;
      if (ch.off64)
        k.rows(ch.off64 + ch.offset, from, to, ch, out);
      else
        k.rows(ch.off32 + ch.offset, from, to, ch, out);
      if (floats) {
        double* f = reinterpret_cast<double*>(out);
        for (size_t j = from; j < to; ++j) {
          int64_t n;
          std::memcpy(&n, out + (j - from), 8);
          f[j - from] = ch.is_valid((int64_t)j) ? (double)n : std::nan("");
        }
      }
      if (mk)
        for (size_t j = from; j < to; ++j) mk[at + (int64_t)j] = !ch.is_valid((int64_t)j);
    };
    if (c.n < 4096)
      rows(0, (size_t)ch.length);
    else
      SignalCheck::released((size_t)ch.length, rows, size_t(1) << 16);
    at += ch.length;
  }
  if (masked) return wrap_like(c, pd().attr("arrays").attr("IntegerArray")(vals, mask));
  return wrap_like(c, vals);
}

// Truths of an Arrow column of pandas' nullable type or pandas 3's `str`
// straight into NumPy buffers with the GIL let go: `test(const Utf8&)` for
// each valid element. Pandas' nullable booleans (missing where the text is),
// or for `str` as str_truths gives them; null for the other storages, whose
// missing rows keep their own marker.
// The rows from..to of one chunk for map_bool_chunks (the test copied too,
// for the same aliasing reason as ChunkRows).
template <class O, class T>
void bool_rows(const ArrowChunk& ch, const O* off, size_t from, size_t to, const T& test, uint8_t* v,
               uint8_t* m) {
  const T t = test;
  const ChunkRows<O> r(ch, off);
  for (size_t j = from; j < to; ++j) {
    const bool ok = r.valid_at((int64_t)j);
    v[j] = ok && t(r.text((int64_t)j));
    if (m) m[j] = !ok;
  }
}

template <class T>
py::object map_bool_chunks(const Column& c, const T& test) {
  if (!c.arrow || !(c.nullable || c.str_type)) return {};
  // A `str` column's missing rows are marked only where a chunk can hold one.
  bool masked = c.nullable;
  for (const ArrowChunk& ch : c.arrow->chunks) masked |= ch.valid != nullptr;
  py::object vals = empty_array(c.n, "bool");
  py::object mask = empty_array(masked ? c.n : 0, "bool");
  uint8_t* v = static_cast<uint8_t*>(array_data(vals));
  uint8_t* m = masked ? static_cast<uint8_t*>(array_data(mask)) : nullptr;
  int64_t at = 0;
  for (const ArrowChunk& ch : c.arrow->chunks) {
    auto rows = [&, at](size_t from, size_t to) {
      uint8_t* mk = m ? m + at : nullptr;
      if (ch.off64)
        bool_rows(ch, ch.off64, from, to, test, v + at, mk);
      else
        bool_rows(ch, ch.off32, from, to, test, v + at, mk);
    };
    if (c.n < 4096)
      rows(0, (size_t)ch.length);
    else
      SignalCheck::released((size_t)ch.length, rows, size_t(1) << 16);
    at += ch.length;
  }
  if (c.str_type) return str_truths(c, vals, masked ? py::handle(mask) : py::handle(Py_None));
  return wrap_like(c, pd().attr("arrays").attr("BooleanArray")(vals, mask));
}

// f: bool (PyObject* s, int64_t& out), false with an error set.
// kernel: int (const Utf8&, int64_t& out), for Arrow elements.
template <class F, class K = NoKernel>
py::object map_int(const Column& c, const char* /*param*/, F&& f, K kernel = {}, bool whole = false) {
  IntOut out(c, whole);
  SignalCheck interrupts;
  if (c.arrow) {
    ArrowCursor cur(*c.arrow);
    Utf8 u;
    for (Py_ssize_t i = 0; i < c.n; ++i) {
      interrupts.tick();
      if (!cur.next(u)) {
        out.missing(i);
        continue;
      }
      int64_t v = 0;
      int k = kernel(u, v);
      if (k < 0) throw py::error_already_set();
      if (k == 0) {
        PyObject* s = host_text(u);
        if (!s) throw py::error_already_set();
        bool ok = f(s, v);
        Py_DECREF(s);
        if (!ok) throw py::error_already_set();
      }
      out.put(i, v);
    }
    return out.finish();
  }
  for (Py_ssize_t i = 0; i < c.n; ++i) {
    interrupts.tick();
    PyObject* x = c[i];
    if (PyUnicode_Check(x)) {
      int64_t v = 0;
      if (!f(x, v)) throw py::error_already_set();
      out.put(i, v);
    } else {
      out.missing(i);  // missing, or no text: pandas' string accessor makes both missing
    }
  }
  return out.finish();
}

// f: int (PyObject* s): 1 true, 0 false, -1 error set. `memo` for tests
// that cost more than a lookup (regular expressions, host method calls).
// kernel: int (const Utf8&, bool& out), for Arrow elements.
template <class F, class K = NoKernel>
py::object map_bool(const Column& c, const char* /*param*/, F&& f, bool memo_on = false, K kernel = {}) {
  BoolOut out(c);
  SignalCheck interrupts;
  if (c.arrow) {
    ArrowCursor cur(*c.arrow);
    Utf8 u;
    PyObject* marker = c.nullable ? c.na : c.arrow_na.ptr();
    ByteMemo<bool> memo(memo_on);
    for (Py_ssize_t i = 0; i < c.n; ++i) {
      interrupts.tick();
      if (!cur.next(u)) {
        out.missing(i, marker);
        continue;
      }
      bool v = false;
      int k = kernel(u, v);
      if (k < 0) throw py::error_already_set();
      if (k == 0) {
        if (const bool* seen = memo.get(u)) {
          out.put(i, *seen);
          continue;
        }
        PyObject* s = host_text(u);
        if (!s) throw py::error_already_set();
        int r = f(s);
        Py_DECREF(s);
        if (r < 0) throw py::error_already_set();
        v = r != 0;
        memo.put(u, v);
      }
      out.put(i, v);
    }
    return out.finish();
  }
  Memo memo(memo_on ? c.n : 0);
  for (Py_ssize_t i = 0; i < c.n; ++i) {
    interrupts.tick();
    PyObject* x = c[i];
    if (PyUnicode_Check(x)) {
      PyObject* m = memo_on ? memo.get(x) : nullptr;
      int r;
      if (m) {
        r = m == Py_True;
      } else {
        r = f(x);
        if (r < 0) throw py::error_already_set();
        if (memo_on) memo.put(x, r ? Py_True : Py_False);
      }
      out.put(i, r != 0);
    } else {
      out.missing(i, c.missing(x) ? x : not_text_na());
    }
  }
  return out.finish();
}

// --- operands that are a column or one value for every row -------------------

struct Operand {
  Column col;
  py::object scalar;
  bool is_col = false;
  PyObject* at(Py_ssize_t i) const { return is_col ? col[i] : scalar.ptr(); }
};

// Operands of a several-argument twin; `n` is the common length (columns must
// agree), -1 when no operand is a column. `like` is the first column.
struct Operands {
  std::vector<Operand> ops;
  Py_ssize_t n = -1;
  const Column* like = nullptr;
  bool any_nullable = false;
};
Operands operands_of(const std::vector<py::handle>& values, Need need, const char* method);

// Missing element of an operand row (uses the markers of any column).
bool operand_missing(const Operands& o, PyObject* x);

// Upper-case mappings of the 256 one-byte characters, copied once per call
// from the process's table of the host's own mappings.
struct UpperLatin1 {
  Py_UCS4 to[256][3];
  unsigned char len[256];
  Py_UCS4 max[256];
  bool all_mapped = true;
  UpperLatin1();
};

// The host's str.upper of a text (a new reference): each character replaced
// by its full upper-case mapping from the host's Unicode database.
PyObject* upper_text(PyObject* s, const UpperLatin1* latin1 = nullptr);

// Upper bound on the characters one formula call may produce in one text:
// the bound of every repetition (formula_limits), operators' included.
constexpr Py_ssize_t kMaxTextChars = kMaxRepeatLen;
// ValueError when a text of `chars` characters would exceed the bound.
void check_text_size(double chars, const char* what);

}  // namespace mvl::wrangle2
