#include "core_text_util.hpp"

namespace mvl::util {

py::object make_core_text_util() {
  return ClassBuilder("CoreTextUtil", mod("util"))
      .static_method("get_last_index_of", {"text", "sub"},
                     [](Args& a) -> py::object {
                       if (a[0].is_none()) return py::none();
                       // The host's rfind counts code points, as callers slice with it.
                       py::object i = a[0].attr("rfind")(a[1]);
                       if (py::cast<Py_ssize_t>(i) < 0) return py::none();
                       return i;
                     })
      .static_method("get_hashed_text", {"text"},
                     [](Args& a) -> py::object {
                       if (!is_str(a[0])) type_error("text must be str, not " + type_name(a[0]));
                       py::object data = a[0].attr("encode")("utf-8");
                       return mvl::attr("hashlib", "sha256")(data).attr("hexdigest")();
                     })
      .build();
}

}  // namespace mvl::util
