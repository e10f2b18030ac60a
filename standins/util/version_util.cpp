/*
 * Turns a version text into a tuple of three ints, so that versions compare by number.
 */
#include "version_util.hpp"

namespace mvl::util {

namespace {

py::object parse_version(py::handle text) {
  if (!is_str(text)) type_error("version must be str, not " + type_name(text));
  py::object t = text.attr("strip")();
  // All three numbers are required and nothing may follow them: " v23.4.3 " passes once stripped,
  // "23.4" and "23.4.3-rc1" don't.
  py::object m = mvl::attr("re", "match")(R"(^v?(\d+)\.(\d+)\.(\d+)$)", t);
  if (m.is_none()) value_error("Not a version of the form major.minor.micro: " + mvl::repr(text));
  py::object as_int = int_type();
  return py::make_tuple(as_int(m.attr("group")(1)), as_int(m.attr("group")(2)), as_int(m.attr("group")(3)));
}

}  // namespace

py::object make_version_util() {
  return ClassBuilder("VersionUtil", mod("util"))
      .static_method("parse_version", {"text"}, impl<&parse_version>)
      .build();
}

}  // namespace mvl::util
