// ISALNUM, ISAlPHA, ISDIGIT, ISSPACE, ISLOWER, ISUPPER, ISTITLE, ISNUMERIC
// and ISDECIMAL: the host's character-class tests of str.
#include "fn_registry.hpp"
#include "text_column.hpp"

namespace mvl::wrangle2 {
namespace {

using mvl::Args;

py::object row(Args& a, const char* method) {
  if (text_none(a[0], "t")) return py::none();
  return a[0].attr(method)();
}

py::object twin(Args& a, const char* method) {
  Column c = text_column(a[0], a[1], a[2]);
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
      true);
}

#define MVL_CLASS_TEST(m)                                  \
  {"mvl_" #m, [](Args& a) { return row(a, #m); }}, {       \
    "mvl_" #m "_fast", [](Args& a) { return twin(a, #m); } \
  }

const bool registered = register_bodies({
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
