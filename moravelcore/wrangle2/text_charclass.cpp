// ISALNUM, ISAlPHA, ISDIGIT, ISSPACE, ISLOWER, ISUPPER, ISTITLE, ISNUMERIC
// and ISDECIMAL: the host's character-class tests of str.
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "fn_registry.hpp"
#include "text_column.hpp"

namespace mvl::wrangle2 {
namespace {

py::object charclass_row(py::handle t, const char* method) {
  if (text_none(t, "t")) return py::none();
  return t.attr(method)();
}

enum class Class { Alnum, Alpha, Digit, Space, Lower, Upper, Title };

Class class_of(const std::string& m) {
  if (m == "isalnum") return Class::Alnum;
  if (m == "isalpha") return Class::Alpha;
  if (m == "isdigit" || m == "isnumeric" || m == "isdecimal") return Class::Digit;
  if (m == "isspace") return Class::Space;
  if (m == "islower") return Class::Lower;
  if (m == "isupper") return Class::Upper;
  return Class::Title;
}

// The table's bit of a test.
uint16_t class_bit(const std::string& m);

// The host's tests on an ASCII text, character by character; Arrow's
// kernels, which pandas 3's Arrow texts use, agree with them on every ASCII
// text.
bool ascii_test(Class k, const unsigned char* p, Py_ssize_t n) {
  if (n == 0) return false;
  auto all = [&](auto pred) {
    for (Py_ssize_t i = 0; i < n; ++i)
      if (!pred(p[i])) return false;
    return true;
  };
  auto upper = [](unsigned char c) { return c >= 'A' && c <= 'Z'; };
  auto lower = [](unsigned char c) { return c >= 'a' && c <= 'z'; };
  auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
  switch (k) {
    case Class::Alnum:
      return all([&](unsigned char c) { return upper(c) || lower(c) || digit(c); });
    case Class::Alpha:
      return all([&](unsigned char c) { return upper(c) || lower(c); });
    case Class::Digit:
      return all(digit);
    case Class::Space:
      return all([](unsigned char c) { return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20); });
    case Class::Lower:
    case Class::Upper: {
      // A letter of the other case decides at once.
      const unsigned char want = k == Class::Lower ? 'a' : 'A', other = want ^ 0x20;
      bool any = false;
      for (Py_ssize_t i = 0; i < n; ++i) {
        if ((unsigned char)(p[i] - other) < 26) return false;
        any |= (unsigned char)(p[i] - want) < 26;
      }
      return any;
    }
    case Class::Title:
      break;
  }
  // istitle: capitals start words, small letters follow a letter.
  bool cased = false, prev = false;
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (upper(p[i])) {
      if (prev) return false;
      prev = cased = true;
    } else if (lower(p[i])) {
      if (!prev) return false;
      prev = cased = true;
    } else {
      prev = false;
    }
  }
  return cased;
}

// The character classes of each code point by one of two rules. Arrow's:
// pandas 3's Arrow texts are tested by Arrow's kernels, whose classes are
// not the host's (they differ on some 27,000 code points for ISALNUM
// alone). Read once from the kernels themselves: each class test on texts
// of one code point, and for the case tests on the code point after "a" or
// "A" and between "A" and "a", which tell the rules of a whole text apart.
// The host's, which the other Arrow-backed texts take (pandas 2's among
// them): its own tests of one character (the C API's), which its str
// methods apply to each character of a text. The Basic Multilingual Plane
// first; each plane beyond it only once a column holds one of its
// characters.
struct ClassTable {
  enum : uint16_t {
    Alnum = 1,
    Alpha = 2,
    Digit = 4,
    Space = 8,
    Numeric = 16,
    Decimal = 32,
    Lower = 64,         // a small letter (ISLOWER of it alone)
    LowerOk = 128,      // no capital (ISLOWER of "a" and it)
    Upper = 256,        // a capital (ISUPPER of it alone)
    UpperOk = 512,      // no small letter (ISUPPER of "A" and it)
    TitleCap = 1024,    // starts a word (ISTITLE of it alone)
    TitleSmall = 2048,  // goes on a word (ISTITLE of "A", it and "a")
  };
  // The classes of each plane of 65,536 code points, once read; never
  // written after. Loops of other threads read the table with the GIL let go.
  std::atomic<const uint16_t*> planes[17] = {};

  static void read(Py_UCS4 from, Py_UCS4 to, uint16_t* out) {
    struct Probe {
      const char *kernel, *before, *after;
      uint16_t bit;
    };
    static const Probe probes[] = {
        {"utf8_is_alnum", "", "", Alnum},     {"utf8_is_alpha", "", "", Alpha},
        {"utf8_is_digit", "", "", Digit},     {"utf8_is_space", "", "", Space},
        {"utf8_is_numeric", "", "", Numeric}, {"utf8_is_decimal", "", "", Decimal},
        {"utf8_is_lower", "", "", Lower},     {"utf8_is_lower", "a", "", LowerOk},
        {"utf8_is_upper", "", "", Upper},     {"utf8_is_upper", "A", "", UpperOk},
        {"utf8_is_title", "", "", TitleCap},  {"utf8_is_title", "A", "a", TitleSmall},
    };
    std::vector<Py_UCS4> cps;
    for (Py_UCS4 cp = from; cp < to; ++cp)
      if (cp < 0xD800 || cp > 0xDFFF) cps.push_back(cp);
    for (const Probe& pr : probes) {
      const size_t lb = std::strlen(pr.before), la = std::strlen(pr.after);
      ArrowTextBuilder in(true, (int64_t)cps.size(), (int64_t)cps.size() * (int64_t)(4 + lb + la));
      for (Py_UCS4 cp : cps) {
        char* q0 = in.open(4 + lb + la);
        char* q = q0;
        std::memcpy(q, pr.before, lb);
        q = utf8_encode(q + lb, cp);
        std::memcpy(q, pr.after, la);
        in.close((size_t)(q + la - q0), 4 + lb + la);
      }
      py::object truths = mvl::attr("pyarrow.compute", pr.kernel)(in.finish());
      py::object vals = np().attr("ascontiguousarray")(truths.attr("to_numpy")(), py::arg("dtype") = "bool");
      if ((size_t)py::len(vals) != cps.size())
        mvl::raise(PyExc_SystemError, "Arrow's class test gave no truths");
      const uint8_t* v = static_cast<const uint8_t*>(array_data(vals));
      for (size_t i = 0; i < cps.size(); ++i)
        if (v[i]) out[cps[i] - from] |= pr.bit;
    }
  }
  // The host's classes of [from, to): the bits ClassTest reads give the
  // host's str methods' answers, whose case tests look at a character's
  // upper, lower and title case in that order. False where a character is
  // small and a capital or title letter at once (the databases of CPython
  // 3.11 to 3.13 hold none): the host's answer for a text of it alone would
  // then differ from the table's.
  static bool read_host(Py_UCS4 from, Py_UCS4 to, uint16_t* out) {
    for (Py_UCS4 cp = from; cp < to; ++cp) {
      const bool up = Py_UNICODE_ISUPPER(cp), lo = Py_UNICODE_ISLOWER(cp), title = Py_UNICODE_ISTITLE(cp);
      if (lo && (up || title)) return false;
      uint16_t b = 0;
      if (Py_UNICODE_ISALNUM(cp)) b |= Alnum;
      if (Py_UNICODE_ISALPHA(cp)) b |= Alpha;
      if (Py_UNICODE_ISDIGIT(cp)) b |= Digit;
      if (Py_UNICODE_ISSPACE(cp)) b |= Space;
      if (Py_UNICODE_ISNUMERIC(cp)) b |= Numeric;
      if (Py_UNICODE_ISDECIMAL(cp)) b |= Decimal;
      if (lo) b |= Lower | TitleSmall;
      if (!(up || title)) b |= LowerOk;
      if (up) b |= Upper;
      if (!(lo || title)) b |= UpperOk;
      if (up || title) b |= TitleCap;
      out[cp - from] = b;
    }
    return true;
  }
  const bool host;
  // Host tables only: false where read_host refused a plane.
  bool usable = true;
  explicit ClassTable(bool host_rules) : host(host_rules) { read_plane(0); }
  // With the GIL held; Arrow's kernels may let it go, so another thread can
  // read the plane at the same time: the first to finish publishes it.
  void read_plane(unsigned plane) {
    if (planes[plane].load(std::memory_order_acquire)) return;
    auto* t = new uint16_t[0x10000]();
    try {
      const Py_UCS4 from = (Py_UCS4)plane << 16, to = ((Py_UCS4)plane + 1) << 16;
      if (!host)
        read(from, to, t);
      else if (!read_host(from, to, t))
        usable = false;
    } catch (...) {
      delete[] t;
      throw;
    }
    const uint16_t* none = nullptr;
    if (!planes[plane].compare_exchange_strong(none, t, std::memory_order_acq_rel)) delete[] t;
  }
  // Built on first use, with the GIL held, for the process (the classes of
  // the pyarrow loaded, or of the host, which stay the same in a process).
  static ClassTable& get(bool host_rules = false) {
    ClassTable*& t = slot(host_rules);
    if (!t) t = new ClassTable(host_rules);
    return *t;
  }
  static bool built() { return slot(false) != nullptr; }
  static ClassTable*& slot(bool host_rules) {
    static ClassTable* t[2] = {nullptr, nullptr};
    return t[host_rules];
  }
};

uint16_t class_bit(const std::string& m) {
  using T = ClassTable;
  if (m == "isalnum") return T::Alnum;
  if (m == "isalpha") return T::Alpha;
  if (m == "isdigit") return T::Digit;
  if (m == "isspace") return T::Space;
  if (m == "isnumeric") return T::Numeric;
  if (m == "isdecimal") return T::Decimal;
  if (m == "islower") return T::Lower;
  if (m == "isupper") return T::Upper;
  return T::TitleCap;
}

// The test of one text by Arrow's rules from the table: every character
// of the class (and at least one); ISLOWER and ISUPPER: no letter of the
// other case and at least one of theirs; ISTITLE: capitals start words,
// small letters go on them, and at least one of either. A text that holds
// a malformed sequence, or a character of a plane the table has not read,
// marks it in `wanted` (the values are then not used).
struct ClassTest {
  const ClassTable& table;
  Class k;
  uint16_t bit;
  const uint16_t* bmp;
  uint32_t* wanted;  // the planes not yet read that texts hold (bit 17: a malformed text)
  uint16_t at(const unsigned char* p, Py_ssize_t n, Py_ssize_t& i) const {
    if (p[i] < 0x80) return bmp[p[i++]];
    const int32_t cp = utf8_decode(reinterpret_cast<const char*>(p), n, i);
    if (cp >= 0 && cp < 0x10000) return bmp[cp];
    const uint16_t* plane = cp < 0 ? nullptr : table.planes[cp >> 16].load(std::memory_order_acquire);
    if (!plane) {
      *wanted |= cp < 0 ? 1u << 17 : 1u << (cp >> 16);
      i = n;
      return 0;
    }
    return plane[cp & 0xFFFF];
  }
  bool operator()(const Utf8& u) const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(u.p);
    const Py_ssize_t n = u.n;
    if (n == 0) return false;
    Py_ssize_t i = 0;
    switch (k) {
      case Class::Lower:
      case Class::Upper: {
        const uint16_t ok = k == Class::Lower ? ClassTable::LowerOk : ClassTable::UpperOk;
        uint16_t any = 0;
        while (i < n) {
          const uint16_t c = at(p, n, i);
          if (!(c & ok)) return false;
          any |= c;
        }
        return any & bit;
      }
      case Class::Title: {
        bool cased = false, any = false;
        while (i < n) {
          const uint16_t c = at(p, n, i);
          if (c & ClassTable::TitleSmall) {
            if (!cased) return false;
            any = true;
          } else if (c & ClassTable::TitleCap) {
            if (cased) return false;
            cased = any = true;
          } else {
            cased = false;
          }
        }
        return any;
      }
      default:
        while (i < n)
          if (!(at(p, n, i) & bit)) return false;
        return true;
    }
  }
};

// Whether every chunk of an Arrow column is known to hold only ASCII.
bool ascii_chunks(const Column& c) {
  if (!c.arrow || !c.arrow->scanned) return false;
  for (const ArrowChunk& ch : c.arrow->chunks)
    if (!ch.ascii && ch.length) return false;
  return true;
}

// Whether a column read for pandas' own method holds a missing text (Arrow's
// validity bits where they were read, instead of a pass over the texts).
bool has_missing(const Column& c) {
  if (!c.arrow) return mvl::truthy(c.source.attr("hasnans"));
  for (const ArrowChunk& ch : c.arrow->chunks)
    if (ch.valid && valid_count(ch) < ch.length) return true;
  return false;
}

constexpr Py_ssize_t kClassTableRows = Py_ssize_t(1) << 19;

py::object charclass_twin(py::handle engine, py::handle row_count, py::handle col, const char* method) {
  Column c = text_column(engine, row_count, col);
  const Class k = class_of(method);
  // Texts of pandas' Arrow types that are all ASCII: the test on their
  // bytes, without the GIL (pandas' own method gives the same values).
  if (c.arrow_rules && ascii_chunks(c))
    if (py::object r = map_bool_chunks(c, [k](const Utf8& u) {
          return ascii_test(k, reinterpret_cast<const unsigned char*>(u.p), u.n);
        }))
      return r;
  // Other characters: Arrow's classes from the table (pandas' own method
  // gives the same values; a malformed text is left to it).
  // A plane's classes cost 47 to 77 ms to read, what pandas' method takes
  // over some 500,000 such texts: a smaller column is left to that method
  // unless they are read already.
  const bool large = c.n >= kClassTableRows;
  if (c.arrow_rules && c.arrow && (large || ClassTable::built())) {
    ClassTable& table = ClassTable::get();
    uint32_t wanted = 0;
    const ClassTest test{table, k, class_bit(method), table.planes[0].load(), &wanted};
    py::object r = map_bool_chunks(c, test);
    if (r && wanted && !(wanted >> 17) && large) {
      // The planes beyond the first that the column holds, read once.
      for (unsigned plane = 1; plane < 17; ++plane)
        if (wanted >> plane & 1) table.read_plane(plane);
      wanted = 0;
      r = map_bool_chunks(c, test);
    }
    if (r && !wanted) return r;
  }
  // The other Arrow-backed texts take the host's tests: ASCII ones on their
  // bytes, the others from the host's own classes (a column holding a
  // malformed text keeps the host's method on each text).
  if (c.arrow && !c.arrow_rules) {
    if (ascii_chunks(c))
      if (py::object r = map_bool_chunks(c, [k](const Utf8& u) {
            return ascii_test(k, reinterpret_cast<const unsigned char*>(u.p), u.n);
          }))
        return r;
    ClassTable& table = ClassTable::get(true);
    uint32_t wanted = 0;
    const ClassTest test{table, k, class_bit(method), table.planes[0].load(), &wanted};
    py::object r = table.usable ? map_bool_chunks(c, test) : py::object();
    if (r && wanted && !(wanted >> 17)) {
      for (unsigned plane = 1; plane < 17; ++plane)
        if (wanted >> plane & 1) table.read_plane(plane);
      wanted = 0;
      r = table.usable ? map_bool_chunks(c, test) : py::object();
    }
    if (r && !wanted) return r;
  }
  if (py::object r = pandas_str_method(c, method)) {
    // pandas 3's own `str` tests give False for a missing text.
    if (!c.str_type || !has_missing(c)) return r;
    return str_truths(c, r.attr("to_numpy")(), c.source.attr("isna")().attr("to_numpy")());
  }
  StrMethod test(method);
  return map_bool(
      c, "col",
      [&](PyObject* s) {
        PyObject* r = test(s);
        if (!r) return -1;
        int t = r == Py_True;
        Py_DECREF(r);
        return t;
      },
      true,
      [&](const Utf8& u, bool& v) {
        if (!all_ascii(u)) return 0;
        v = ascii_test(k, reinterpret_cast<const unsigned char*>(u.p), u.n);
        return 1;
      });
}

#define MVL_CLASS_TEST(m)                                                                  \
  {"mvl_" #m, impl<+[](py::handle t) { return charclass_row(t, #m); }>}, {                 \
    "mvl_" #m "_fast", impl<+[](py::handle engine, py::handle row_count, py::handle col) { \
      return charclass_twin(engine, row_count, col, #m);                                   \
    }>                                                                                     \
  }

const bool text_charclass_registered = register_bodies({
    MVL_CLASS_TEST(isalnum),
    MVL_CLASS_TEST(isalpha),
    MVL_CLASS_TEST(isdigit),
    MVL_CLASS_TEST(isspace),
    MVL_CLASS_TEST(islower),
    MVL_CLASS_TEST(isupper),
    MVL_CLASS_TEST(istitle),
    MVL_CLASS_TEST(isnumeric),
    MVL_CLASS_TEST(isdecimal),
});

#undef MVL_CLASS_TEST

}  // namespace
}  // namespace mvl::wrangle2
