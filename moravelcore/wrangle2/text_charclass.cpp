// ISALNUM, ISAlPHA, ISDIGIT, ISSPACE, ISLOWER, ISUPPER, ISTITLE, ISNUMERIC
// and ISDECIMAL: the host's character-class tests of str.
#include <string>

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
