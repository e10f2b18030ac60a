/*
 * Creates a request and a response class for each row of the message table, and parses incoming
 * messages into them. build gives a class its _fields, its converters and an __init__ that fills
 * the fields; to_dict and from_dict come from the bases in req_base and work from those
 * attributes. parse_message reads the envelope's meta to find the class, then leaves the fields to
 * its from_dict, which calls the converters.
 */
#include "message_builder.hpp"

#include "message_table.hpp"

namespace mvl::req_def {

namespace {

const char* const M = "moravelcore.req_def";

py::object default_of(const Default& d) {
  switch (d.kind) {
    case Default::True:
      return py::bool_(true);
    case Default::False:
      return py::bool_(false);
    case Default::Int:
      return py::int_(d.value);
    case Default::None:
      break;
  }
  return py::none();
}

// None stays None, so an absent list remains distinct from an empty one.
py::object records_of(py::handle v, const char* cls) {
  if (v.is_none()) return py::none();
  py::object from_dict = this_module()(cls).attr("from_dict");
  py::list out;
  for (py::handle item : v) out.append(from_dict(item));
  return out;
}

// Converters look their factories up at each call.
py::object convert(Conv c, py::handle v) {
  switch (c) {
    case Conv::Conn:
      return pkg("req_base").attr("ConnConfFactory").attr("create_or_get")(v);
    case Conv::Eng:
      // Without this test EngConfFactory.create would turn None into an AutoEngConf, and an unset
      // engine would look like a chosen one.
      if (v.is_none()) return py::none();
      return pkg("req_base").attr("EngConfFactory").attr("create")(v);
    case Conv::Model:
      return this_module()("ModelConfFactory").attr("create_or_get")(v);
    case Conv::FileStatusList:
      return records_of(v, "FileStatus");
    case Conv::MetaList:
      return records_of(v, "ObjectStorageMeta");
    case Conv::ModelSearch:
      if (v.is_none()) return py::none();
      return this_module()("ModelSearchResults").attr("from_dict")(v);
    case Conv::Plain:
      break;
  }
  return py::reinterpret_borrow<py::object>(v);
}

// Wraps one conversion as a Python function, because from_dict calls the converters as Python
// objects. The lambda holds its own copy of c.
py::object converter(Conv c, const std::string& qual) {
  FuncDef d;
  d.name = "convert";
  d.qualname = qual;
  d.module = M;
  d.params = {"value"};
  d.body = [c](Args& a) -> py::object { return convert(c, a[0]); };
  return make_func(std::move(d));
}

// Requests take their fields by keyword; responses take op_result first.
py::object build(const std::string& name, py::handle base, const std::vector<Field>& fields, bool response,
                 const char* reply) {
  std::vector<Param> params{"self"};
  if (response) params.push_back(Param("op_result").none());
  py::tuple names(fields.size());
  py::dict converters;
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    // Fields are keyword-only with a default, as from_dict needs: it passes by name just the
    // fields present in the dict.
    params.push_back(Param(f.name).def(default_of(f.def)).kwonly());
    names[i] = py::str(f.name);
    // Plain fields get no entry, which from_dict reads as keeping the value unchanged.
    if (f.conv != Conv::Plain) converters[f.name] = converter(f.conv, name + "._field_converters." + f.name);
  }
  ClassBuilder b(name, M);
  b.base(base).attr("_fields", names).attr("_field_converters", converters);
  if (!response) b.attr("reply_kind", py::str(reply));
  b.method("__init__", params, [names, response](Args& a) -> py::object {
    // Slot 0 is self. A request's fields start at slot 1; in a response slot 1 is op_result and
    // the fields start at 2. The order of names must match the order in which params was filled.
    size_t i = 1;
    if (response) a[0].attr("op_result") = a[i++];
    for (py::handle n : names) py::setattr(a[0], n, a[i++]);
    return py::none();
  });
  return b.build();
}

// Accepts JSON as text or bytes, or a dict that is already parsed. The meta values "GetFileStatus"
// and "Request" give the class name "GetFileStatusRequest", which must be a subclass of MVLRequest
// in this module.
py::object parse_message(py::object obj) {
  if (PyUnicode_Check(obj.ptr()) || PyBytes_Check(obj.ptr())) obj = attr("json", "loads")(obj);
  if (!PyDict_Check(obj.ptr())) value_error("A message is a JSON object, got " + type_name(obj));
  py::dict d = py::reinterpret_borrow<py::dict>(obj);
  py::object meta = d.contains("meta") ? py::object(d["meta"]) : py::object(py::none());
  if (!PyDict_Check(meta.ptr())) value_error("Message has no meta");
  py::dict md = py::reinterpret_borrow<py::dict>(meta);
  // A missing key gives None, which fails the text test below just as a number would.
  py::object type = md.attr("get")("meta_type"), name = md.attr("get")("meta_name");
  if (!PyUnicode_Check(type.ptr()) || !PyUnicode_Check(name.ptr())) value_error("Message has no meta");
  std::string kind = str(type);
  py::object base;
  if (kind == "Request")
    base = pkg("req_base").attr("MVLRequest");
  else if (kind == "Response")
    base = pkg("req_base").attr("MVLResponse");
  else
    value_error("Unknown meta_type: " + kind);
  std::string cls_name = str(name) + kind;
  // Only message classes may be named: the text comes from a peer.
  const Globals& g = this_module();
  if (!g.has(cls_name.c_str())) value_error("Unknown message: " + cls_name);
  py::object cls = g(cls_name.c_str());
  // The module also holds functions, and PyObject_IsSubclass would raise TypeError for one; this
  // test gives the same ValueError as an unknown name.
  if (!PyType_Check(cls.ptr())) value_error("Unknown message: " + cls_name);
  int is_message = PyObject_IsSubclass(cls.ptr(), base.ptr());
  // A negative result means that the check itself raised, and that Python error is passed on.
  if (is_message < 0) throw py::error_already_set();
  if (!is_message) value_error("Unknown message: " + cls_name);
  return cls.attr("from_dict")(d);
}

}  // namespace

// Returns the names of the classes it added, request before response for each row; parse_message
// is not among them.
py::list add_messages(py::module_& m) {
  // The bases are fetched once, while the module loads, so req_base must be importable by then.
  py::module_ req_base = pkg("req_base");
  py::object request = req_base.attr("MVLRequest"), response = req_base.attr("MVLResponse");
  py::list all;
  for (const Message& msg : messages()) {
    for (bool is_resp : {false, true}) {
      std::string name = std::string(msg.name) + (is_resp ? "Response" : "Request");
      m.attr(name.c_str()) =
          build(name, is_resp ? response : request, is_resp ? msg.response : msg.request, is_resp, msg.reply);
      all.append(py::str(name));
    }
  }
  add_func(m, {.name = "parse_message", .module = M, .params = {"obj"}, .body = impl<&parse_message>});
  return all;
}

}  // namespace mvl::req_def
