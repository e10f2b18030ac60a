// UPPER, LOWER, PROPER, TITLE, CASEFOLD and SWAPCASE: the host's case
// operations, one text at a time or over a whole column.
#include <cstring>
#include <string>

#include "fn_registry.hpp"
#include "text_column.hpp"

namespace mvl::wrangle2 {
namespace {

// The host operation by name; ASCII texts take a direct path for upper and
// lower, whose ASCII mapping is exact, and upper maps every text with the
// host's own per-character mapping.
struct CaseOp {
  const char* method;
  int ascii;  // 1 upper, -1 lower, 0 none
  StrMethod host;
  UpperLatin1 latin1;
  CaseOp(const char* m, int a) : method(m), ascii(a), host(m) {}

  PyObject* operator()(PyObject* s) const {
    if (ascii > 0 && !PyUnicode_IS_ASCII(s)) return upper_text(s, &latin1);
    if (ascii && PyUnicode_IS_ASCII(s)) {
      Py_ssize_t n = PyUnicode_GET_LENGTH(s);
      const unsigned char* p = PyUnicode_1BYTE_DATA(s);
      const unsigned char lo = ascii > 0 ? 'a' : 'A', hi = ascii > 0 ? 'z' : 'Z';
      Py_ssize_t k = 0;
      while (k < n && (p[k] < lo || p[k] > hi)) ++k;
      if (k == n && PyUnicode_CheckExact(s)) {
        Py_INCREF(s);
        return s;
      }
      PyObject* r = PyUnicode_New(n, 127);
      if (!r) return nullptr;
      unsigned char* q = PyUnicode_1BYTE_DATA(r);
      for (Py_ssize_t i = 0; i < n; ++i) {
        unsigned char ch = p[i];
        q[i] = (ch >= lo && ch <= hi) ? (unsigned char)(ch ^ 0x20) : ch;
      }
      return r;
    }
    return host(s);
  }
};

py::object row(py::handle t, const char* param, const char* method) {
  if (text_none(t, param)) return py::none();
  return t.attr(method)();
}

// The same operations on the bytes of an ASCII Arrow element, where each
// one maps every character on its own (title and capitalize by the word
// rule the host applies: a letter after a letter is lowered, others raised).
enum class Ascii : unsigned char { Upper, Lower, Capitalize, Title, Swap };

struct CaseKernel {
  static constexpr bool kBytesOnly = true;
  Ascii mode;
  // Upper, lower and casefold map each character on its own by the host's
  // full mappings, from the table of them (lower's one context rule, the
  // final sigma, is the host's).
  int mapped(const Utf8& u, ArrowTextBuilder& b) const {
    size_t asked = (size_t)u.n * 6;
    char* q0 = b.open(asked);
    char* q = q0;
    CaseMap& table =
        CaseMap::of(mode == Ascii::Upper ? CaseKind::Upper : fold ? CaseKind::Fold : CaseKind::Lower);
    for (Py_ssize_t i = 0; i < u.n;) {
      unsigned char c = (unsigned char)u.p[i];
      if (c < 0x80) {
        if (mode == Ascii::Upper ? (c >= 'a' && c <= 'z') : (c >= 'A' && c <= 'Z')) c ^= 0x20;
        *q++ = (char)c;
        ++i;
        continue;
      }
      int32_t cp = utf8_decode(u.p, u.n, i);
      if (cp < 0 || (mode == Ascii::Lower && cp == 0x3A3)) {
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
    if (!all_ascii(u)) return 0;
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

Ascii ascii_mode(const char* method) {
  std::string m(method);
  if (m == "upper") return Ascii::Upper;
  if (m == "capitalize") return Ascii::Capitalize;
  if (m == "title") return Ascii::Title;
  if (m == "swapcase") return Ascii::Swap;
  return Ascii::Lower;  // lower, and casefold, which is lower on ASCII
}

py::object twin(py::handle engine, py::handle row_count, py::handle col, const char* method, int ascii) {
  Column c = text_column(engine, row_count, col);
  // casefold is the host's on every pandas type.
  if (std::strcmp(method, "casefold") != 0)
    if (py::object r = pandas_str_method(c, method)) return r;
  CaseOp op(method, ascii);
  CaseKernel k{ascii_mode(method)};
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
