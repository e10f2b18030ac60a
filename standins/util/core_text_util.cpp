#include "core_text_util.hpp"

namespace mvl::util {

namespace {

py::object get_last_index_of(py::handle text, py::handle sub) {
  if (text.is_none()) return py::none();
  // The host's rfind counts code points, as callers slice with it.
  py::object i = text.attr("rfind")(sub);
  // Compared as the host would: an error raised by the result reaches the caller.
  int missing = PyObject_RichCompareBool(i.ptr(), py::int_(0).ptr(), Py_LT);
  if (missing < 0) throw py::error_already_set();
  if (missing) return py::none();
  return i;
}

py::object get_hashed_text(py::handle text) {
  if (!is_str(text)) type_error("text must be str, not " + type_name(text));
  py::object data = text.attr("encode")("utf-8");
  return mvl::attr("hashlib", "sha256")(data).attr("hexdigest")();
}

}  // namespace

py::object make_core_text_util() {
  return ClassBuilder("CoreTextUtil", mod("util"))
      .static_method("get_last_index_of", {"text", "sub"}, impl<&get_last_index_of>)
      .static_method("get_hashed_text", {"text"}, impl<&get_hashed_text>)
      .build();
}

}  // namespace mvl::util
