// UPPER, LOWER, PROPER, TITLE, CASEFOLD and SWAPCASE: the host's case
// operations, one text at a time or over a whole column.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "text_column.hpp"

namespace mvl::wrangle2 {
namespace {

// The operations on ASCII texts, each by the rule the host applies (title
// and capitalize by the word rule: a letter after a letter is lowered,
// others raised).
enum class Ascii : unsigned char { Upper, Lower, Capitalize, Title, Swap };

// UPPER, LOWER, SWAPCASE and PROPER of ASCII bytes, where a letter's case is
// its bit 0x20 and every mapping is the host's (and Arrow's): sixty-four
// bytes at a time. PROPER lowers every byte, then raises the first of each
// text.
using Bytes16 = unsigned char __attribute__((vector_size(16)));
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__AVX2__)
#define MVL_CASE_AVX2 1
// Whether this core runs AVX2, asked once.
inline bool avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#else
#define MVL_CASE_AVX2 0
#endif
// PROPER's texts a stretch at a time: the bytes just written are still in
// the core's cache when their first bytes are raised (a stretch of 65,536
// texts was not: 2.1 times a copy, against 1.7).
constexpr size_t kProperStretch = 8192;

template <Ascii M>
struct AsciiBytes {
  static_assert(M != Ascii::Title, "a title needs the letter before");
  static constexpr bool kAsciiOnly = true;
  static constexpr bool kFirst = M == Ascii::Capitalize;
  // The letters whose case bit flips start here (SWAPCASE: both cases,
  // read as small letters).
  static constexpr unsigned char kFrom = M == Ascii::Upper || M == Ascii::Swap ? 'a' : 'A';
  static unsigned char one(unsigned char c) {
    const unsigned char t = M == Ascii::Swap ? (unsigned char)(c | 0x20) : c;
    return (unsigned char)(t - kFrom) < 26 ? (unsigned char)(c ^ 0x20) : c;
  }
  unsigned char first(unsigned char c) const { return AsciiBytes<Ascii::Upper>::one(c); }
  static Bytes16 map(Bytes16 v) {
    Bytes16 t = M == Ascii::Swap ? (v | 0x20) : v;
    t -= kFrom;
    return v ^ ((Bytes16)(t < 26) & 0x20);
  }
  // False when a byte is beyond ASCII (what is written then is not used).
  // Plain stores: the pool's pages of the last result are warm, and stores
  // past the cache measured 5 to 15% slower, on fresh pages too.
  bool bytes(const unsigned char* s, unsigned char* d, size_t n) const {
#if MVL_CASE_AVX2
    if (n >= 128 && avx2()) return bytes_avx2(s, d, n);
#endif
    size_t i = 0;
    Bytes16 seen{};
    for (; i + 64 <= n; i += 64) {
      Bytes16 v0, v1, v2, v3;
      std::memcpy(&v0, s + i, 16);
      std::memcpy(&v1, s + i + 16, 16);
      std::memcpy(&v2, s + i + 32, 16);
      std::memcpy(&v3, s + i + 48, 16);
      seen |= (v0 | v1) | (v2 | v3);
      v0 = map(v0), v1 = map(v1), v2 = map(v2), v3 = map(v3);
      std::memcpy(d + i, &v0, 16);
      std::memcpy(d + i + 16, &v1, 16);
      std::memcpy(d + i + 32, &v2, 16);
      std::memcpy(d + i + 48, &v3, 16);
    }
    for (; i + 16 <= n; i += 16) {
      Bytes16 v;
      std::memcpy(&v, s + i, 16);
      seen |= v;
      v = map(v);
      std::memcpy(d + i, &v, 16);
    }
    for (; i < n; ++i) d[i] = one(s[i]), seen[0] |= s[i];
    uint64_t w[2];
    std::memcpy(w, &seen, 16);
    return !((w[0] | w[1]) & 0x8080808080808080ULL);
  }
#if MVL_CASE_AVX2
  // The same map 128 bytes at a time where the core has AVX2 (the package
  // is built for every x86-64, so the choice is made when it runs): at 10^6
  // rows the texts and the result fit the shared cache, and the pass is
  // bound by its instructions as much as by the memory.
  __attribute__((target("avx2"))) static __m256i map32(__m256i v) {
    const __m256i bit = _mm256_set1_epi8(0x20);
    __m256i t = M == Ascii::Swap ? _mm256_or_si256(v, bit) : v;
    t = _mm256_sub_epi8(t, _mm256_set1_epi8((char)kFrom));
    const __m256i letter = _mm256_cmpeq_epi8(_mm256_min_epu8(t, _mm256_set1_epi8(25)), t);
    return _mm256_xor_si256(v, _mm256_and_si256(letter, bit));
  }
  __attribute__((target("avx2"))) static bool bytes_avx2(const unsigned char* s, unsigned char* d, size_t n) {
    __m256i seen = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 128 <= n; i += 128) {
      __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
      __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 32));
      __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 64));
      __m256i v3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 96));
      seen = _mm256_or_si256(seen, _mm256_or_si256(_mm256_or_si256(v0, v1), _mm256_or_si256(v2, v3)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), map32(v0));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 32), map32(v1));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 64), map32(v2));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 96), map32(v3));
    }
    for (; i + 32 <= n; i += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
      seen = _mm256_or_si256(seen, v);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), map32(v));
    }
    unsigned char high = 0;
    for (; i < n; ++i) d[i] = one(s[i]), high |= s[i];
    return !(_mm256_movemask_epi8(seen) | (high & 0x80));
  }
#endif
  // The texts from..to of a column (their offsets into s and d), as
  // map_bytes_in_place asks; false when a byte is beyond ASCII.
  template <class T>
  bool rows(const T* off, size_t from, size_t to, const unsigned char* s, unsigned char* d) const {
    if (!kFirst) return bytes(s + off[from], d + off[from], (size_t)(off[to] - off[from]));
    bool ok = true;
    for (size_t at = from; at < to; at += kProperStretch) {
      const size_t end = std::min(to, at + kProperStretch);
      const int64_t a0 = off[at], a1 = off[end];
      ok &= bytes(s + a0, d + a0, (size_t)(a1 - a0));
      // An empty text starts where the next one does, whose first byte is
      // raised as well; those at the end start past the stretch.
      size_t last = end;
      while (last > at && off[last - 1] >= a1) --last;
      for (size_t j = at; j < last; ++j) d[off[j]] = first(s[off[j]]);
    }
    return ok;
  }
};

// The host's result for an ASCII text: the text itself when no character
// changes, else a new ASCII text.
template <Ascii M>
PyObject* ascii_text(PyObject* s) {
  using A = AsciiBytes<M>;
  const Py_ssize_t n = PyUnicode_GET_LENGTH(s);
  const unsigned char* p = PyUnicode_1BYTE_DATA(s);
  Py_ssize_t k = 0;
  if (A::kFirst && n && A{}.first(p[0]) == p[0]) k = 1;
  if (!A::kFirst || k)
    while (k < n && A::one(p[k]) == p[k]) ++k;
  if (k == n && PyUnicode_CheckExact(s)) {
    Py_INCREF(s);
    return s;
  }
  PyObject* r = PyUnicode_New(n, 127);
  if (!r) return nullptr;
  unsigned char* q = PyUnicode_1BYTE_DATA(r);
  std::memcpy(q, p, (size_t)k);
  A{}.bytes(p + k, q + k, (size_t)(n - k));  // ASCII: always true
  if (A::kFirst && n && !k) q[0] = A{}.first(p[0]);
  return r;
}

Ascii ascii_mode(const char* method) {
  std::string m(method);
  if (m == "upper") return Ascii::Upper;
  if (m == "capitalize") return Ascii::Capitalize;
  if (m == "title") return Ascii::Title;
  if (m == "swapcase") return Ascii::Swap;
  return Ascii::Lower;  // lower, and casefold, which is lower on ASCII
}

// The host operation by name; ASCII texts take a direct path for those whose
// ASCII mapping is exact per character (all but title), and upper maps
// every text with the host's own per-character mapping.
struct CaseOp {
  const char* method;
  int ascii;  // 1 upper, -1 lower, 0 none
  Ascii mode;
  StrMethod host;
  UpperLatin1 latin1;
  CaseOp(const char* m, int a, Ascii md) : method(m), ascii(a), mode(md), host(m) {}

  PyObject* operator()(PyObject* s) const {
    if (ascii > 0 && !PyUnicode_IS_ASCII(s)) return upper_text(s, &latin1);
    if (PyUnicode_IS_ASCII(s)) switch (mode) {
        case Ascii::Upper:
          return ascii_text<Ascii::Upper>(s);
        case Ascii::Lower:
          return ascii_text<Ascii::Lower>(s);
        case Ascii::Capitalize:
          return ascii_text<Ascii::Capitalize>(s);
        case Ascii::Swap:
          return ascii_text<Ascii::Swap>(s);
        case Ascii::Title:
          break;
      }
    return host(s);
  }
};

// An Arrow column of ASCII texts, mapped in place of its bytes (null when it
// holds another character).
py::object ascii_column(const Column& c, Ascii mode) {
  switch (mode) {
    case Ascii::Upper:
      return map_bytes_in_place(c, AsciiBytes<Ascii::Upper>{});
    case Ascii::Lower:
      return map_bytes_in_place(c, AsciiBytes<Ascii::Lower>{});
    case Ascii::Capitalize:
      return map_bytes_in_place(c, AsciiBytes<Ascii::Capitalize>{});
    case Ascii::Swap:
      return map_bytes_in_place(c, AsciiBytes<Ascii::Swap>{});
    case Ascii::Title:
      break;
  }
  return {};
}

py::object row(py::handle t, const char* param, const char* method) {
  if (text_none(t, param)) return py::none();
  return t.attr(method)();
}

// The operations on the bytes of an Arrow element, for the host's rules.
struct CaseKernel {
  static constexpr bool kBytesOnly = true;
  Ascii mode;
  // Upper, lower and casefold map each character on its own by the host's
  // full mappings, from the table of them (lower's one context rule, the
  // final sigma, is the host's). Capitalize is lower after the first
  // character, raised when it is ASCII (its title case is its upper case);
  // the host maps any other first character.
  int mapped(const Utf8& u, ArrowTextBuilder& b) const {
    const bool proper = mode == Ascii::Capitalize;
    if (proper && u.n && (unsigned char)u.p[0] >= 0x80) return 0;
    size_t asked = (size_t)u.n * 6;
    char* q0 = b.open(asked);
    char* q = q0;
    CaseMap& table =
        CaseMap::of(mode == Ascii::Upper ? CaseKind::Upper : fold ? CaseKind::Fold : CaseKind::Lower);
    Py_ssize_t i = 0;
    if (proper && u.n) {
      const unsigned char c = (unsigned char)u.p[0];
      *q++ = (char)(c >= 'a' && c <= 'z' ? c ^ 0x20 : c);
      i = 1;
    }
    while (i < u.n) {
      unsigned char c = (unsigned char)u.p[i];
      if (c < 0x80) {
        if (mode == Ascii::Upper ? (c >= 'a' && c <= 'z') : (c >= 'A' && c <= 'Z')) c ^= 0x20;
        *q++ = (char)c;
        ++i;
        continue;
      }
      int32_t cp = utf8_decode(u.p, u.n, i);
      if (cp < 0 || ((mode == Ascii::Lower || proper) && cp == 0x3A3)) {
        b.abandon(asked);  // the host writes this element
        return 0;
      }
      const CaseEntry* e = table.find((Py_UCS4)cp);
      if (!e || !e->len) {
        b.abandon(asked);
        return !e && CaseMap::take_host_error() ? -1 : 0;
      }
      for (int j = 0; j < e->len; ++j) q = utf8_encode(q, e->to[j]);
    }
    b.close((size_t)(q - q0), asked);
    return 1;
  }
  bool fold = false;
  int operator()(const Utf8& u, ArrowTextBuilder& b) const {
    if (mode == Ascii::Upper || mode == Ascii::Lower) {
      // ASCII runs flip the case bit of the letters; the first character
      // beyond ASCII sends the text to the full mappings.
      const unsigned char lo = mode == Ascii::Upper ? 'a' : 'A';
      const unsigned char* p = reinterpret_cast<const unsigned char*>(u.p);
      // Eight bytes at a time (the last word may read past the text, inside
      // the chunk's bytes, and writes into room asked for beyond it).
      const size_t room = (size_t)u.n + 8;
      unsigned char* q = reinterpret_cast<unsigned char*>(b.open(room));
      const uint64_t ge = 0x0101010101010101ULL * (0x80 - lo), gt = 0x0101010101010101ULL * (0x80 - lo - 26);
      Py_ssize_t i = 0;
      for (; i < u.n && u.p + i + 8 <= u.end; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (u.n - i < 8) w &= ~0ULL >> (8 * (8 - (u.n - i)));
        if (w & 0x8080808080808080ULL) break;
        uint64_t letters = (w + ge) & ~(w + gt) & 0x8080808080808080ULL;
        w ^= letters >> 2;
        std::memcpy(q + i, &w, 8);
      }
      if (i >= u.n) {
        b.close((size_t)u.n, room);
        return 1;
      }
      for (; i < u.n; ++i) {
        unsigned char c = p[i];
        if (c >= 0x80) break;
        q[i] = (unsigned char)(c ^ ((unsigned char)(c - lo) < 26 ? 0x20 : 0));
      }
      if (i == u.n) {
        b.close((size_t)u.n, room);
        return 1;
      }
      b.abandon(room);
      return mapped(u, b);
    }
    if (!all_ascii(u)) return mode == Ascii::Capitalize ? mapped(u, b) : 0;
    char* q = b.open((size_t)u.n);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(u.p);
    bool prev_cased = false;
    for (Py_ssize_t i = 0; i < u.n; ++i) {
      unsigned char ch = p[i];
      bool up = ch >= 'A' && ch <= 'Z', lo = ch >= 'a' && ch <= 'z';
      switch (mode) {
        case Ascii::Upper:
          if (lo) ch ^= 0x20;
          break;
        case Ascii::Lower:
          if (up) ch ^= 0x20;
          break;
        case Ascii::Swap:
          if (up || lo) ch ^= 0x20;
          break;
        case Ascii::Capitalize:
          if (i == 0 ? lo : up) ch ^= 0x20;
          break;
        case Ascii::Title:
          if (prev_cased ? up : lo) ch ^= 0x20;
          prev_cased = up || lo;
          break;
      }
      q[i] = (char)ch;
    }
    b.close();
    return 1;
  }
};

// The eight bytes of a text from p, `avail` of them its own (the word may
// read on inside the chunk's bytes; those past the text read as zero), and
// how many of its own come before the first byte beyond ASCII.
struct AsciiWord {
  uint64_t w;
  Py_ssize_t k;
};
inline AsciiWord ascii_word(const unsigned char* p, Py_ssize_t avail) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  if (avail < 8) w &= ~0ULL >> (8 * (8 - avail));
  const uint64_t high = w & 0x8080808080808080ULL;
  const Py_ssize_t k = high ? __builtin_ctzll(high) / 8 : 8;
  return {w, k < avail ? k : avail};
}
// The high bit of each byte of w that is a letter from..from+25 (carries run
// only towards later bytes, so a byte beyond ASCII may flag the ones after it).
inline uint64_t letter_bits(uint64_t w, unsigned char from) {
  constexpr uint64_t ones = 0x0101010101010101ULL;
  return (w + ones * (0x80 - from)) & ~(w + ones * (0x80 - from - 26)) & 0x8080808080808080ULL;
}

// Arrow's upper- and lower-case mappings of the characters beyond ASCII,
// taken once from Arrow's own kernels (which map each code point on its own,
// without context): pandas 3's Arrow-backed StringDtype gives those
// mappings, which are not the host's. The Basic Multilingual Plane first;
// the planes beyond it (a million code points, a few hundred mapped) only
// once a column holds one of theirs.
struct ArrowCaseTable {
  struct Entry {
    char b[4];
    unsigned char len;  // 0: no mapping read
  };
  const char* kernel;
  std::vector<Entry> bmp = std::vector<Entry>(0x10000);
  // Whether no mapping read takes more than half as many bytes again as
  // its character (Arrow's do not): the results' bound, which, twice the
  // texts' bytes, had every result copied into a buffer of its size.
  bool half_more = true;
  std::vector<std::pair<uint32_t, Entry>> astral;  // the mapped ones, in order
  // Set once `astral` is complete; never written after. Loops of other
  // threads read the table with the GIL let go.
  std::atomic<bool> astral_read{false};

  // Arrow's mapping of each code point of [from, to) (surrogates left out).
  template <class Put>
  void read(Py_UCS4 from, Py_UCS4 to, Put&& put) {
    ArrowTextBuilder in(true, (int64_t)(to - from), (int64_t)(to - from) * 4);
    std::vector<Py_UCS4> cps;
    cps.reserve(to - from);
    for (Py_UCS4 cp = from; cp < to; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      char* q = in.open(4);
      in.close((size_t)(utf8_encode(q, cp) - q), 4);
      cps.push_back(cp);
    }
    py::object mapped = mvl::attr("pyarrow.compute", kernel)(in.finish());
    std::shared_ptr<ArrowText> t = ArrowText::read(pd().attr("arrays").attr("ArrowExtensionArray")(mapped));
    if (!t || t->n != (int64_t)cps.size())
      mvl::raise(PyExc_SystemError, "Arrow's case mapping gave no texts");
    ArrowCursor cur(*t);
    Utf8 u;
    for (Py_UCS4 cp : cps) {
      if (!cur.next(u) || u.n < 1 || u.n > 4) continue;
      Entry e{};
      std::memcpy(e.b, u.p, (size_t)u.n);
      e.len = (unsigned char)u.n;
      const int own = cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
      if (2 * e.len > 3 * own) half_more = false;
      put(cp, e);
    }
  }
  explicit ArrowCaseTable(const char* k) : kernel(k) {
    read(0x80, 0x10000, [&](Py_UCS4 cp, const Entry& e) { bmp[cp] = e; });
  }
  // With the GIL held; Arrow's kernel may let it go, so another thread can
  // read the planes at the same time: the first to finish publishes them.
  void read_astral() {
    if (astral_read.load(std::memory_order_acquire)) return;
    std::vector<std::pair<uint32_t, Entry>> mapped;
    read(0x10000, 0x110000, [&](Py_UCS4 cp, const Entry& e) {
      char own[4];
      if (e.len != 4 || utf8_encode(own, cp) - own != 4 || std::memcmp(own, e.b, 4) != 0)
        mapped.emplace_back((uint32_t)cp, e);
    });
    if (astral_read.load(std::memory_order_acquire)) return;
    astral = std::move(mapped);
    astral_read.store(true, std::memory_order_release);
  }
  // Null where the table holds no mapping; a character beyond the plane
  // (asked for once the planes are read) is then itself, written to `own`.
  const Entry* find(uint32_t cp, char* own) const {
    if (cp < 0x10000) return bmp[cp].len ? &bmp[cp] : nullptr;
    auto it = std::lower_bound(astral.begin(), astral.end(), cp,
                               [](const std::pair<uint32_t, Entry>& a, uint32_t v) { return a.first < v; });
    if (it != astral.end() && it->first == cp) return &it->second;
    // Not mapped: the character itself.
    utf8_encode(own, cp);
    return nullptr;
  }
  // 0 lower, 1 upper, 2 swapcase.
  static ArrowCaseTable& of(int mode) {
    // Built on first use, with the GIL held, for the process (the mappings
    // of the pyarrow loaded, which stays the same in a process).
    static const char* const kernels[3] = {"utf8_lower", "utf8_upper", "utf8_swapcase"};
    ArrowCaseTable*& t = slot(mode);
    if (!t) t = new ArrowCaseTable(kernels[mode]);
    return *t;
  }
  // With the GIL held: whether of(mode) is read already.
  static bool built(int mode) { return slot(mode) != nullptr; }

 private:
  static ArrowCaseTable*& slot(int mode) {
    static ArrowCaseTable* tables[3] = {nullptr, nullptr, nullptr};
    return tables[mode];
  }
};

// UPPER, LOWER and SWAPCASE on pandas 3's Arrow-backed StringDtype, by the
// chunk loop: ASCII flips the case bit of its letters eight bytes at a time, the other
// characters take Arrow's mapping from the table. A character beyond the
// Basic Multilingual Plane before the table holds those planes stops the
// loop (`astral` set): the caller reads them and runs it again.
struct ArrowCase {
  const ArrowCaseTable& table;
  int mode;  // as ArrowCaseTable::of
  mutable bool astral = false;
  // 2 to 4 bytes map to at most 4 (the planes beyond the first, read later,
  // to as many as they take).
  int64_t bound(int64_t bytes, int64_t) const { return table.half_more ? bytes + bytes / 2 + 4 : 2 * bytes; }
  char* write(const Utf8& u, char* q) const {
    const bool small = mode != 0, capital = mode != 1;  // the letters whose case bit flips
    auto letters = [&](uint64_t w) {
      return (small ? letter_bits(w, 'a') : 0) | (capital ? letter_bits(w, 'A') : 0);
    };
    const unsigned char* p = reinterpret_cast<const unsigned char*>(u.p);
    Py_ssize_t i = 0;
    while (i < u.n) {
      const Py_ssize_t avail = u.n - i;
      if (avail >= 8 || u.p + i + 8 <= u.end) {
        // The ASCII bytes ahead of the first other one, a word at a time
        // (carries of the letter test run only towards later bytes, which
        // are written over).
        auto [w, k] = ascii_word(p + i, avail);
        w ^= letters(w) >> 2;
        std::memcpy(q, &w, 8);
        q += k, i += k;
        if (k == 8 || i >= u.n) continue;
      } else if (p[i] < 0x80) {
        unsigned char c = p[i];
        bool flip = (small && (unsigned char)(c - 'a') < 26) || (capital && (unsigned char)(c - 'A') < 26);
        *q++ = (char)(c ^ (flip ? 0x20 : 0));
        ++i;
        continue;
      }
      int32_t cp = utf8_decode(u.p, u.n, i);
      if (cp < 0) return nullptr;
      if (cp >= 0x10000 && !table.astral_read.load(std::memory_order_acquire)) {
        astral = true;
        return nullptr;
      }
      char own[4];
      const ArrowCaseTable::Entry* e = table.find((uint32_t)cp, own);
      if (e) {
        std::memcpy(q, e->b, 4);
        q += e->len;
      } else if (cp >= 0x10000) {
        std::memcpy(q, own, 4);
        q += 4;
      } else {
        return nullptr;
      }
    }
    return q;
  }
};

// PROPER on pandas 3's Arrow-backed StringDtype: Arrow's capitalize maps
// the first character of a text by its upper-case mapping and every other by
// its lower-case one, each on its own.
struct ArrowProper {
  ArrowCase first, rest;
  int64_t bound(int64_t bytes, int64_t rows) const {
    return std::max(first.bound(bytes, rows), rest.bound(bytes, rows));
  }
  char* write(const Utf8& u, char* q) const {
    if (u.n == 0) return q;
    Py_ssize_t i = 0;
    if (utf8_decode(u.p, u.n, i) < 0) return nullptr;
    q = first.write(Utf8{u.p, i, u.ascii, u.p + i}, q);
    return q ? rest.write(Utf8{u.p + i, u.n - i, u.ascii, u.end}, q) : nullptr;
  }
};

// Arrow's title case of the characters of the Basic Multilingual Plane
// beyond ASCII, read once from Arrow's own kernel. Its rule holds one bit of
// context: a character after a cased one takes its form inside a word, any
// other its form at a word's start, and whether it is cased starts the next
// one's. Each character's two forms and its casedness are read from Arrow's
// title of "xa" (its start form; the "a" after it stays small where it is
// cased) and of "axa" (its inside form). A character whose two readings
// disagree, or whose form is longer than four bytes, is left to Arrow.
struct ArrowTitleTable {
  struct Entry {
    char start[4], inside[4];
    unsigned char start_len = 0, inside_len = 0;  // 0: left to Arrow
    bool cased = false;
  };
  std::vector<Entry> bmp = std::vector<Entry>(0x10000);
  // Whether no form read takes more than half as many bytes again as its
  // character (as ArrowCaseTable's): the results' bound.
  bool half_more = true;

  // Arrow's title of each text, by the code points they were made for.
  template <class Make, class Read>
  static void titles(const std::vector<Py_UCS4>& cps, Make&& make, Read&& read) {
    ArrowTextBuilder in(true, (int64_t)cps.size(), (int64_t)cps.size() * 6);
    for (Py_UCS4 cp : cps) {
      char* q = in.open(8);
      in.close((size_t)(make(q, cp) - q), 8);
    }
    py::object out = mvl::attr("pyarrow.compute", "utf8_title")(in.finish());
    std::shared_ptr<ArrowText> t = ArrowText::read(pd().attr("arrays").attr("ArrowExtensionArray")(out));
    if (!t || t->n != (int64_t)cps.size()) mvl::raise(PyExc_SystemError, "Arrow's title case gave no texts");
    ArrowCursor cur(*t);
    Utf8 u;
    for (Py_UCS4 cp : cps)
      if (cur.next(u)) read(cp, u);
  }
  ArrowTitleTable() {
    std::vector<Py_UCS4> cps;
    for (Py_UCS4 cp = 0x80; cp < 0x10000; ++cp)
      if (cp < 0xD800 || cp > 0xDFFF) cps.push_back(cp);
    std::vector<signed char> start_cased(0x10000, -1);
    titles(
        cps,
        [](char* q, Py_UCS4 cp) {
          q = utf8_encode(q, cp);
          *q = 'a';
          return q + 1;
        },
        [&](Py_UCS4 cp, const Utf8& u) {
          if (u.n < 2 || u.n > 5 || (u.p[u.n - 1] | 0x20) != 'a') return;
          Entry& e = bmp[cp];
          std::memcpy(e.start, u.p, (size_t)u.n - 1);
          e.start_len = (unsigned char)(u.n - 1);
          start_cased[cp] = u.p[u.n - 1] == 'a';
        });
    titles(
        cps,
        [](char* q, Py_UCS4 cp) {
          *q++ = 'a';
          q = utf8_encode(q, cp);
          *q = 'a';
          return q + 1;
        },
        [&](Py_UCS4 cp, const Utf8& u) {
          Entry& e = bmp[cp];
          const bool cased = u.n >= 3 && u.p[u.n - 1] == 'a';
          if (u.n < 3 || u.n > 6 || u.p[0] != 'A' || (u.p[u.n - 1] | 0x20) != 'a' ||
              start_cased[cp] != cased) {
            e.start_len = 0;
            return;
          }
          std::memcpy(e.inside, u.p + 1, (size_t)u.n - 2);
          e.inside_len = (unsigned char)(u.n - 2);
          e.cased = cased;
        });
    for (Py_UCS4 cp = 0x80; cp < 0x10000; ++cp) {
      Entry& e = bmp[cp];
      if (!e.inside_len) e.start_len = 0;
      const int own = cp < 0x800 ? 2 : 3;
      if (e.start_len && 2 * std::max(e.start_len, e.inside_len) > 3 * own) half_more = false;
    }
  }
  // Built on first use, with the GIL held, for the process.
  static const ArrowTitleTable& get() {
    static ArrowTitleTable* t = nullptr;
    if (!t) t = new ArrowTitleTable();
    return *t;
  }
};

// TITLE on pandas 3's Arrow-backed StringDtype, by the chunk loop: ASCII
// letters eight bytes at a time (a letter after a letter is lowered, any
// other raised), other characters from Arrow's own table. A character beyond
// the plane, or one the table leaves to Arrow, stops the loop: the column
// then takes pandas' own method.
struct ArrowTitle {
  const ArrowTitleTable& table;
  // 2 to 3 bytes map to at most 4: bounded by twice the bytes, every
  // result was copied into a buffer of its size.
  int64_t bound(int64_t bytes, int64_t) const { return table.half_more ? bytes + bytes / 2 + 4 : 2 * bytes; }
  char* write(const Utf8& u, char* q) const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(u.p);
    bool cased = false;  // the character before
    Py_ssize_t i = 0;
    while (i < u.n) {
      const Py_ssize_t avail = u.n - i;
      if (avail >= 8 || u.p + i + 8 <= u.end) {
        // The ASCII bytes ahead of the first other one: each letter's
        // casedness is the flag of the byte after it (carries of the letter
        // tests run only towards later bytes, which are written over).
        auto [w, k] = ascii_word(p + i, avail);
        const uint64_t small = letter_bits(w, 'a'), capital = letter_bits(w, 'A');
        const uint64_t letters = small | capital;
        const uint64_t after = (letters << 8) | (cased ? 0x80 : 0);
        w ^= ((small & ~after) | (capital & after)) >> 2;
        std::memcpy(q, &w, 8);
        if (k) cased = (letters >> (8 * k - 1)) & 1;
        q += k, i += k;
        if (k == 8 || i >= u.n) continue;
      } else if (p[i] < 0x80) {
        const unsigned char c = p[i];
        const bool lo = (unsigned char)(c - 'a') < 26, up = (unsigned char)(c - 'A') < 26;
        *q++ = (char)(c ^ ((cased ? up : lo) ? 0x20 : 0));
        cased = lo || up;
        ++i;
        continue;
      }
      int32_t cp = utf8_decode(u.p, u.n, i);
      if (cp < 0 || cp >= 0x10000) return nullptr;
      const ArrowTitleTable::Entry& e = table.bmp[(size_t)cp];
      if (!e.start_len) return nullptr;
      if (cased) {
        std::memcpy(q, e.inside, 4);
        q += e.inside_len;
      } else {
        std::memcpy(q, e.start, 4);
        q += e.start_len;
      }
      cased = e.cased;
    }
    return q;
  }
};

// The mappings of the characters beyond ASCII for the pass in place: each
// writes the mapping of `cp` (`len` bytes of UTF-8) at d where it takes as
// many bytes, else answers false. Arrow's, from its table: a character the
// table holds no mapping of is left to the chunk loop, as are those beyond
// the first plane before the table holds them (that loop reads them).
struct ArrowChars {
  const ArrowCaseTable* table;
  bool operator()(int32_t cp, Py_ssize_t len, unsigned char* d) const {
    if (cp >= 0x10000 && !table->astral_read.load(std::memory_order_acquire)) return false;
    char own[4];
    const ArrowCaseTable::Entry* e = table->find((uint32_t)cp, own);
    if (!e) {
      // Not mapped: the character itself (PROPER's first character is
      // written over the lower case of it).
      if (cp < 0x10000) return false;
      std::memcpy(d, own, 4);
      return true;
    }
    if (e->len != len) return false;
    std::memcpy(d, e->b, (size_t)len);
    return true;
  }
};

// The host's full mappings, from its table (a character mapping to several,
// ß to SS, too). The final sigma of lower, which depends on the characters
// around it, is left to the host's own pass.
struct HostChars {
  CaseMap* table;
  bool sigma;
  bool operator()(int32_t cp, Py_ssize_t len, unsigned char* d) const {
    if (sigma && cp == 0x3A3) return false;
    const CaseEntry* e = table->find((Py_UCS4)cp);
    if (!e || !e->len) return false;  // a host error is the caller's to raise
    char out[12];
    char* q = out;
    for (int j = 0; j < e->len; ++j) q = utf8_encode(q, e->to[j]);
    if (q - out != len) return false;
    std::memcpy(d, out, (size_t)len);
    return true;
  }
};

// UPPER, LOWER, SWAPCASE and PROPER of texts beyond ASCII whose every
// character maps to as many UTF-8 bytes (ü to Ü, ß to SS: most texts), in
// place of the input's bytes as for ASCII texts (map_bytes_in_place: the
// input's offsets and validity bits shared, none written). A stretch of
// texts is mapped by the ASCII pass first, which leaves the other bytes as
// they are, then each character beyond ASCII from `rest`; PROPER's first
// characters from `first`. False where a character maps to another length
// or wants the host, or a text begins inside a character (its bytes are no
// UTF-8 text of its own): the caller takes the chunk loop, which decides.
template <Ascii M, class Chars>
struct InPlace {
  static constexpr bool kAsciiOnly = false;
  static constexpr bool kFirst = M == Ascii::Capitalize;
  Chars rest, first;

  // The characters beyond ASCII of s[0, n), mapped into d.
  bool beyond(const unsigned char* s, unsigned char* d, size_t n) const {
    size_t i = 0;
    while (i < n) {
      if (i + 8 <= n) {
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        const uint64_t high = w & 0x8080808080808080ULL;
        if (!high) {
          i += 8;
          continue;
        }
        i += (size_t)__builtin_ctzll(high) / 8;
      } else if (s[i] < 0x80) {
        ++i;
        continue;
      }
      Py_ssize_t at = (Py_ssize_t)i;
      const int32_t cp = utf8_decode(reinterpret_cast<const char*>(s), (Py_ssize_t)n, at);
      if (cp < 0 || !rest(cp, at - (Py_ssize_t)i, d + i)) return false;
      i = (size_t)at;
    }
    return true;
  }

  template <class T>
  bool rows(const T* off, size_t from, size_t to, const unsigned char* s, unsigned char* d) const {
    const char* text = reinterpret_cast<const char*>(s);
    for (size_t at = from; at < to; at += kProperStretch) {
      const size_t end = std::min(to, at + kProperStretch);
      const int64_t a0 = off[at], a1 = off[end];
      const bool ascii = AsciiBytes<M>{}.bytes(s + a0, d + a0, (size_t)(a1 - a0));
      if (!ascii && !beyond(s + a0, d + a0, (size_t)(a1 - a0))) return false;
      if (!kFirst) {
        if (!ascii)
          for (size_t j = at; j < end; ++j)
            if (off[j] < a1 && (s[off[j]] & 0xC0) == 0x80) return false;
        continue;
      }
      // As AsciiBytes' rows: an empty text's first byte is the next one's.
      size_t last = end;
      while (last > at && off[last - 1] >= a1) --last;
      if (ascii) {
        // The ASCII stretch's loop alone, without the other characters'
        // calls in its body.
        for (size_t j = at; j < last; ++j) d[off[j]] = AsciiBytes<Ascii::Upper>::one(s[off[j]]);
        continue;
      }
      for (size_t j = at; j < last; ++j) {
        const unsigned char c = s[off[j]];
        if (c < 0x80) {
          d[off[j]] = AsciiBytes<Ascii::Upper>::one(c);
          continue;
        }
        Py_ssize_t k = (Py_ssize_t)off[j];
        const int32_t cp = utf8_decode(text, (Py_ssize_t)a1, k);
        if (cp < 0 || !first(cp, k - (Py_ssize_t)off[j], d + off[j])) return false;
      }
    }
    return true;
  }
};

template <Ascii M, class Chars>
py::object in_place(const Column& c, Chars rest, Chars first = {}) {
  return map_bytes_in_place(c, InPlace<M, Chars>{rest, first});
}

// UPPER, LOWER, SWAPCASE and PROPER of an Arrow column in place of its bytes
// (null where that cannot be): a column of ASCII texts by the ASCII pass
// without the tables of the other characters, which are read only once a
// column holds one (Arrow's take a tenth of a second); then by the rules the
// column takes: Arrow's on pandas 3's Arrow-backed StringDtype, else the
// host's (its swapcase, which tells upper from lower case, keeps the host).
py::object in_place_column(const Column& c, Ascii mode, bool fold) {
  if (mode == Ascii::Title) return {};
  if (fold) return ascii_column(c, mode);
  if (c.arrow_rules) {
    const int kind = mode == Ascii::Upper ? 1 : mode == Ascii::Swap ? 2 : 0;
    if (!ArrowCaseTable::built(kind) || (mode == Ascii::Capitalize && !ArrowCaseTable::built(1)))
      if (py::object r = ascii_column(c, mode)) return r;
    const ArrowChars rest{&ArrowCaseTable::of(kind)};
    switch (mode) {
      case Ascii::Upper:
        return in_place<Ascii::Upper>(c, rest);
      case Ascii::Lower:
        return in_place<Ascii::Lower>(c, rest);
      case Ascii::Swap:
        return in_place<Ascii::Swap>(c, rest);
      case Ascii::Capitalize:
        return in_place<Ascii::Capitalize>(c, rest, ArrowChars{&ArrowCaseTable::of(1)});
      case Ascii::Title:
        break;
    }
    return {};
  }
  py::object r;
  switch (mode) {
    case Ascii::Upper:
      r = in_place<Ascii::Upper>(c, HostChars{&CaseMap::of(CaseKind::Upper), false});
      break;
    case Ascii::Lower:
      r = in_place<Ascii::Lower>(c, HostChars{&CaseMap::of(CaseKind::Lower), true});
      break;
    case Ascii::Capitalize:
      r = in_place<Ascii::Capitalize>(c, HostChars{&CaseMap::of(CaseKind::Lower), true},
                                      HostChars{&CaseMap::of(CaseKind::Title), false});
      break;
    case Ascii::Swap:
      return ascii_column(c, mode);
    case Ascii::Title:
      break;
  }
  if (!r && CaseMap::take_host_error()) throw py::error_already_set();
  return r;
}

py::object twin(py::handle engine, py::handle row_count, py::handle col, const char* method, int ascii) {
  // The ASCII test of an Arrow column is the byte loop's own.
  Column c = text_column(engine, row_count, col, true, false);
  const Ascii mode = ascii_mode(method);
  if (c.arrow) {
    if (py::object r = in_place_column(c, mode, std::strcmp(method, "casefold") == 0)) return r;
    // Title needs the letter before: no ASCII scan, its loop reads words.
    if (c.arrow_rules && mode == Ascii::Title)
      if (py::object r = map_text_chunks(c, ArrowTitle{ArrowTitleTable::get()})) return r;
    c.arrow->scan_ascii();  // as the other loops expect it
  }
  if (c.arrow_rules && c.arrow && std::strcmp(method, "capitalize") == 0) {
    ArrowCaseTable &upper = ArrowCaseTable::of(1), &lower = ArrowCaseTable::of(0);
    ArrowProper k{ArrowCase{upper, 1}, ArrowCase{lower, 0}};
    py::object r = map_text_chunks(c, k);
    if (!r && (k.first.astral || k.rest.astral) && !(upper.astral_read && lower.astral_read)) {
      upper.read_astral();
      lower.read_astral();
      r = map_text_chunks(c, k);
    }
    if (r) return r;
  }
  const bool swap = std::strcmp(method, "swapcase") == 0;
  if (c.arrow_rules && c.arrow && (ascii || swap)) {
    const int mode = swap ? 2 : ascii > 0 ? 1 : 0;
    ArrowCaseTable& table = ArrowCaseTable::of(mode);
    ArrowCase k{table, mode};
    py::object r = map_text_chunks(c, k);
    if (!r && k.astral && !table.astral_read) {
      table.read_astral();
      r = map_text_chunks(c, k);
    }
    if (r) return r;
  }
  // casefold is the host's on every pandas type.
  if (std::strcmp(method, "casefold") != 0)
    if (py::object r = pandas_str_method(c, method)) return r;
  CaseOp op(method, ascii, mode);
  CaseKernel k{mode};
  k.fold = std::string(method) == "casefold";
  return map_text(c, "col", op, true, k);
}

// The row-wise body (its text parameter named `param`) and the column-wise
// body of one method.
#define ROW(param, method) impl<+[](py::handle t) { return row(t, param, method); }>
#define TWIN(method, ascii)                                           \
  impl<+[](py::handle engine, py::handle row_count, py::handle col) { \
    return twin(engine, row_count, col, method, ascii);               \
  }>

const bool text_case_registered = register_bodies({
    {"mvl_upper", ROW("t", "upper")},
    {"mvl_upper_fast", TWIN("upper", 1)},
    {"mvl_lower", ROW("n", "lower")},
    {"mvl_lower_fast", TWIN("lower", -1)},
    {"mvl_proper", ROW("t", "capitalize")},
    {"mvl_proper_fast", TWIN("capitalize", 0)},
    {"mvl_title", ROW("t", "title")},
    {"mvl_title_fast", TWIN("title", 0)},
    {"mvl_casefold", ROW("t", "casefold")},
    {"mvl_casefold_fast", TWIN("casefold", 0)},
    {"mvl_swapcase", ROW("t", "swapcase")},
    {"mvl_swapcase_fast", TWIN("swapcase", 0)},
});

#undef ROW
#undef TWIN

}  // namespace
}  // namespace mvl::wrangle2
