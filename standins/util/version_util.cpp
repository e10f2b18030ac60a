#include "version_util.hpp"

namespace mvl::util {

py::object make_version_util() {
  return ClassBuilder("VersionUtil", mod("util"))
      .static_method("parse_version", {"text"},
                     [](Args& a) -> py::object {
                       if (!is_str(a[0])) type_error("version must be str, not " + type_name(a[0]));
                       py::object t = a[0].attr("strip")();
                       py::object m = mvl::attr("re", "match")(R"(^v?(\d+)\.(\d+)\.(\d+)$)", t);
                       if (m.is_none())
                         value_error("Not a version of the form major.minor.micro: " + mvl::repr(a[0]));
                       py::object as_int = int_type();
                       return py::make_tuple(as_int(m.attr("group")(1)), as_int(m.attr("group")(2)),
                                             as_int(m.attr("group")(3)));
                     })
      .build();
}

}  // namespace mvl::util
