#include "object_meta_text_util.hpp"

namespace mvl::util {

namespace {

// Keys are UTF-8 text; "/" is ASCII, so byte positions of "/" are safe cut points.
std::string text_of(py::handle h, const char* what) {
  if (!is_str(h)) type_error(std::string(what) + " must be str, not " + type_name(h));
  // The C API keeps the host's error (a lone surrogate); a cast would replace it.
  Py_ssize_t n = 0;
  // The bytes belong to the Python string, so they are copied out; the explicit length keeps an
  // embedded NUL.
  const char* p = PyUnicode_AsUTF8AndSize(h.ptr(), &n);
  if (!p) throw py::error_already_set();
  return std::string(p, static_cast<size_t>(n));
}

py::object split_to_prefix_and_name(py::handle key_value) {
  if (key_value.is_none()) return py::make_tuple(py::none(), py::none());
  std::string key = text_of(key_value, "key");
  // One trailing slash is dropped so that a folder key still has a name: "a/b/" becomes "a/b" and
  // gives ("a/", "b").
  if (!key.empty() && key.back() == '/') key.pop_back();
  size_t cut = key.rfind('/');
  if (cut == std::string::npos) return py::make_tuple(py::str(""), py::str(key));
  return py::make_tuple(py::str(key.substr(0, cut + 1)), py::str(key.substr(cut + 1)));
}

py::object get_profile_name_from_arn(py::handle arn_value) {
  if (arn_value.is_none()) return py::none();
  std::string arn = text_of(arn_value, "arn");
  size_t cut = arn.rfind('/');
  if (cut == std::string::npos) value_error("ARN has no '/' before a profile name: " + arn);
  return py::str(arn.substr(cut + 1));
}

py::object convert_s3_arn_to_s3_uri(py::handle arn) {
  // None ends here too, as a ValueError, while the other functions let None through.
  if (!is_str(arn)) value_error("Not an S3 ARN: " + mvl::repr(arn));
  py::object m = mvl::attr("re", "match")("^arn:[^:]+:s3:::(.+)$", arn);
  if (m.is_none()) value_error("Not an S3 ARN: " + mvl::str(arn));
  return py::str("s3://") + m.attr("group")(1);
}

py::object parse_s3_uri(py::handle uri_value) {
  if (uri_value.is_none()) return py::make_tuple(py::none(), py::none());
  std::string uri = text_of(uri_value, "uri");
  auto lower = [](char c) { return (char)((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c); };
  const std::string scheme = "s3://";
  bool ok = uri.size() > scheme.size();
  for (size_t i = 0; ok && i < scheme.size(); ++i) ok = lower(uri[i]) == scheme[i];
  if (!ok) value_error("Not an s3:// address: " + uri);
  std::string rest = uri.substr(scheme.size());
  size_t cut = rest.find('/');
  std::string bucket = cut == std::string::npos ? rest : rest.substr(0, cut);
  std::string key = cut == std::string::npos ? "" : rest.substr(cut + 1);
  if (bucket.empty()) value_error("No bucket in s3:// address: " + uri);
  return py::make_tuple(py::str(bucket), py::str(key));
}

}  // namespace

py::object make_object_meta_text_util() {
  return ClassBuilder("ObjectMetaTextUtil", mod("util"))
      .static_method("split_to_prefix_and_name", {"key"}, impl<&split_to_prefix_and_name>)
      .static_method("get_profile_name_from_arn", {"arn"}, impl<&get_profile_name_from_arn>)
      .static_method("convert_s3_arn_to_s3_uri", {"arn"}, impl<&convert_s3_arn_to_s3_uri>)
      .static_method("parse_s3_uri", {"uri"}, impl<&parse_s3_uri>)
      .build();
}

}  // namespace mvl::util
