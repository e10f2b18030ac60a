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

// The host's tests on an ASCII text, character by character.
bool ascii_test(const std::string& m, const unsigned char* p, Py_ssize_t n) {
  if (n == 0) return false;
  auto all = [&](auto pred) {
    for (Py_ssize_t i = 0; i < n; ++i)
      if (!pred(p[i])) return false;
    return true;
  };
  auto upper = [](unsigned char c) { return c >= 'A' && c <= 'Z'; };
  auto lower = [](unsigned char c) { return c >= 'a' && c <= 'z'; };
  auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
  if (m == "isalnum") return all([&](unsigned char c) { return upper(c) || lower(c) || digit(c); });
  if (m == "isalpha") return all([&](unsigned char c) { return upper(c) || lower(c); });
  if (m == "isdigit" || m == "isnumeric" || m == "isdecimal") return all(digit);
  if (m == "isspace")
    return all([](unsigned char c) { return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20); });
  bool any_upper = false, any_lower = false;
  for (Py_ssize_t i = 0; i < n; ++i) any_upper |= upper(p[i]), any_lower |= lower(p[i]);
  if (m == "islower") return any_lower && !any_upper;
  if (m == "isupper") return any_upper && !any_lower;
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

py::object charclass_twin(py::handle engine, py::handle row_count, py::handle col, const char* method) {
  Column c = text_column(engine, row_count, col);
  if (py::object r = pandas_str_method(c, method)) {
    // pandas 3's own `str` tests give False for a missing text.
    if (!c.str_type || !mvl::truthy(c.source.attr("hasnans"))) return r;
    return str_truths(c, r.attr("to_numpy")(), c.source.attr("isna")().attr("to_numpy")());
  }
  StrMethod test(method);
  std::string m(method);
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
        v = ascii_test(m, reinterpret_cast<const unsigned char*>(u.p), u.n);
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
