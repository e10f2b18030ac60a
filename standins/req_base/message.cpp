/*
 * Builds the base classes of the messages and turns them to and from a dict with a "meta" entry.
 * The methods know nothing about particular messages: they read meta_type, meta_name, _fields and
 * _field_converters from the class, so a subclass describes itself by setting these.
 * message_to_dict writes the fields and from_dict reads them back, passing them through the
 * converters on the way in.
 */
#include "message.hpp"

#include "to_plain.hpp"

namespace mvl::req_base {

namespace {

const char* const kMessageMod = "moravelcore.req_base";

// The envelope: "meta" first, then the class's fields flat beside it.
py::object message_to_dict(py::handle self) {
  py::handle cls = py::type::handle_of(self);
  py::dict meta, d;
  meta["meta_type"] = cls.attr("meta_type");
  meta["meta_name"] = cls.attr("meta_name");
  d["meta"] = meta;
  // A field listed in _fields but not set on the object raises AttributeError here, so __init__
  // must set them all.
  for (py::handle f : cls.attr("_fields")) d[f] = self.attr(f);
  return to_plain(d);
}

py::object from_dict(py::handle cls, py::handle d) {
  if (!PyDict_Check(d.ptr())) type_error("from_dict expects a dict, got " + type_name(d));
  py::dict src = py::reinterpret_borrow<py::dict>(d);
  py::object converters = cls.attr("_field_converters");
  py::dict kw;
  // "meta", "op_result" and unknown keys are not fields: they are skipped.
  for (py::handle f : cls.attr("_fields")) {
    if (!src.contains(f)) continue;
    py::object v = src[f];
    // Fields without a converter get None from this lookup and pass through unchanged.
    py::object conv = converters.attr("get")(f);
    kw[f] = conv.is_none() ? v : conv(v);
  }
  // The constructor is called by keyword, so it must accept each name in _fields and have a
  // default for those the dict may lack.
  return cls(**kw);
}

// Python calls this for each new subclass. GetFileStatusRequest with the meta_type "Request" gets
// the meta_name "GetFileStatus"; a class named just "Request" keeps its full name, since nothing
// would be left.
py::object init_subclass(py::handle cls) {
  // meta_name follows the class name unless the class sets its own.
  if (!py::dict(cls.attr("__dict__")).contains("meta_name")) {
    std::string name = py::cast<std::string>(cls.attr("__name__"));
    std::string suffix = py::cast<std::string>(cls.attr("meta_type"));
    if (name.size() > suffix.size() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
    py::setattr(cls, "meta_name", py::str(name));
  }
  return py::none();
}

py::object name_of(py::handle self) { return py::type::handle_of(self).attr("__name__"); }
py::object to_json(py::handle self) { return attr("json", "dumps")(message_to_dict(self)); }
void init_response(py::handle self, py::handle op_result) { self.attr("op_result") = op_result; }

// Must run before build(); it returns the same builder so that the call can be chained.
ClassBuilder& common(ClassBuilder& b, const char* meta_type) {
  return b.attr("meta_type", py::str(meta_type))
      .attr("meta_name", py::str("MVL"))
      .attr("_fields", py::tuple())
      .attr("_field_converters", py::dict())
      .class_method("__init_subclass__", {"cls", varkw()}, impl<&init_subclass>)
      .prop("name", impl<&name_of>)
      .method("to_dict", {"self"}, impl<&message_to_dict>)
      .method("to_json", {"self"}, impl<&to_json>)
      .class_method("from_dict", {"cls", "d"}, impl<&from_dict>);
}

}  // namespace

void add_messages(py::module_& m) {
  ClassBuilder req("MVLRequest", kMessageMod);
  req.method("__init__", {"self"}, {});
  m.attr("MVLRequest") = common(req, "Request").build();

  ClassBuilder resp("MVLResponse", kMessageMod);
  // The operation result travels in the reply footer, never in the body.
  resp.method("__init__", {"self", Param("op_result").none()}, impl<&init_response>);
  py::object response = common(resp, "Response").build();
  m.attr("MVLResponse") = response;
  m.attr("EmptyResponse") = ClassBuilder("EmptyResponse", kMessageMod).base(response).build();
}

}  // namespace mvl::req_base
