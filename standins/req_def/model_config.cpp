#include "model_config.hpp"

namespace mvl::req_def {

namespace {

const char* const M = "moravelcore.req_def";

constexpr const char* kKnown[] = {"model_name", "state",       "errors",   "excel_errors",
                                  "score",      "excel_score", "model_dir"};

py::object from_dict(py::handle cls, py::handle d) {
  if (!PyDict_Check(d.ptr())) type_error("from_dict expects a dict, got " + type_name(d));
  py::object conf = cls();
  // Every key becomes an attribute, known fields keeping their place.
  for (auto [k, v] : py::reinterpret_borrow<py::dict>(d)) py::setattr(conf, py::str(k), v);
  return conf;
}

py::object create_or_get(Args& a) {
  py::handle v = a[0];
  py::object cls = pkg("req_def").attr("ModelConfig");
  if (is_instance(v, cls)) return py::reinterpret_borrow<py::object>(v);
  if (v.is_none()) return py::none();
  if (PyDict_Check(v.ptr())) return cls.attr("from_dict")(v);
  if (PyUnicode_Check(v.ptr())) {
    if (py::len(v.attr("strip")()) == 0) return py::none();
    py::object parsed = attr("json", "loads")(v);
    if (!PyDict_Check(parsed.ptr()))
      value_error("Model configuration JSON must be an object, got " + type_name(parsed));
    return cls.attr("from_dict")(parsed);
  }
  type_error("Cannot make a model configuration from " + type_name(v));
}

}  // namespace

void add_model_config(py::module_& m) {
  std::vector<Param> params{"self"};
  for (const char* f : kKnown) params.push_back(Param(f).none());
  params.push_back(varkw());
  m.attr("ModelConfig") =
      ClassBuilder("ModelConfig", M)
          .method("__init__", params,
                  [](Args& a) -> py::object {
                    size_t i = 1;
                    for (const char* f : kKnown) py::setattr(a[0], f, a[i++]);
                    for (auto [k, v] : a.varkw()) py::setattr(a[0], k, v);
                    return py::none();
                  })
          .method("to_dict", {"self"},
                  [](Args& a) -> py::object {
                    return pkg("req_base").attr("to_plain")(py::dict(a[0].attr("__dict__")));
                  })
          .class_method("from_dict", {"cls", "d"},
                        [](Args& a) -> py::object { return from_dict(a[0], a[1]); })
          .method("__repr__", {"self"},
                  [](Args& a) -> py::object {
                    std::string out = "ModelConfig(";
                    bool first = true;
                    for (auto [k, v] : py::dict(a[0].attr("__dict__"))) {
                      out += (first ? "" : ", ") + str(k) + "=" + mvl::repr(v);
                      first = false;
                    }
                    return py::str(out + ")");
                  })
          .build();
  m.attr("ModelConfFactory") =
      ClassBuilder("ModelConfFactory", M).static_method("create_or_get", {"value"}, create_or_get).build();
}

}  // namespace mvl::req_def
