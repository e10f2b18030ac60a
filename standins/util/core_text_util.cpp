#include "core_text_util.hpp"

namespace mvl::util {

py::object make_core_text_util() {
  return ClassBuilder("CoreTextUtil", mod("util"))
      .static_method("get_last_index_of", {"text", "sub"},
                     [](Args& a) -> py::object {
                       if (a[0].is_none()) return py::none();
                       // The host's rfind counts code points, as callers slice with it.
                       py::object i = a[0].attr("rfind")(a[1]);
                       // Compared as the host would: an error raised by the result reaches the caller.
                       int missing = PyObject_RichCompareBool(i.ptr(), py::int_(0).ptr(), Py_LT);
                       if (missing < 0) throw py::error_already_set();
                       if (missing) return py::none();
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
