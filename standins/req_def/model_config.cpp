/*
 * Builds two Python classes: an open record of model settings, and a factory that accepts a
 * record, a dict, JSON text or nothing. A record keeps its values in the instance's __dict__,
 * which both to_dict and the repr walk, so extra keywords show up there without being declared.
 * The factory sends dicts and parsed JSON through from_dict, which starts from an empty record and
 * sets attributes on it.
 */
#include "model_config.hpp"

namespace mvl::req_def {

namespace {

const char* const kModelConfigMod = "moravelcore.req_def";

// The order here is the constructor's parameter order and must match known[] in init; the
// static_assert there compares the lengths, not the order.
constexpr const char* kKnown[] = {"model_name", "state",       "errors",   "excel_errors",
                                  "score",      "excel_score", "model_dir"};

py::object from_dict(py::handle cls, py::handle d) {
  if (!PyDict_Check(d.ptr())) type_error("from_dict expects a dict, got " + type_name(d));
  // The empty record already has the seven known attributes, so {"owner": "ann", "model_name":
  // "churn"} still lists model_name first and owner last.
  py::object conf = cls();
  // Every key becomes an attribute, known fields keeping their place.
  for (auto [k, v] : py::reinterpret_borrow<py::dict>(d)) py::setattr(conf, py::str(k), v);
  return conf;
}

py::object create_or_get(py::handle v) {
  py::object cls = this_module()("ModelConfig");
  // The same object is returned, not a copy, so later changes are seen by both holders.
  if (is_instance(v, cls)) return py::reinterpret_borrow<py::object>(v);
  if (v.is_none()) return py::none();
  if (PyDict_Check(v.ptr())) return cls.attr("from_dict")(v);
  if (PyUnicode_Check(v.ptr())) {
    // Blank text must be caught before json.loads, which raises on it.
    if (py::len(v.attr("strip")()) == 0) return py::none();
    py::object parsed = attr("json", "loads")(v);
    // The text "null" or "[1]" is valid JSON but ends here, unlike a Python None, which gives
    // None.
    if (!PyDict_Check(parsed.ptr()))
      value_error("Model configuration JSON must be an object, got " + type_name(parsed));
    return cls.attr("from_dict")(parsed);
  }
  type_error("Cannot make a model configuration from " + type_name(v));
}

// The known fields first, in kKnown's order, then the other keywords.
void init(py::handle self, py::handle model_name, py::handle state, py::handle errors,
          py::handle excel_errors, py::handle score, py::handle excel_score, py::handle model_dir, Args& a) {
  const py::handle known[] = {model_name, state, errors, excel_errors, score, excel_score, model_dir};
  static_assert(std::size(known) == std::size(kKnown));
  for (size_t i = 0; i < std::size(kKnown); ++i) py::setattr(self, kKnown[i], known[i]);
  for (auto [k, v] : a.varkw()) py::setattr(self, k, v);
}

py::object to_dict(py::handle self) {
  return pkg("req_base").attr("to_plain")(py::dict(self.attr("__dict__")));
}

py::object repr(py::handle self) {
  std::string out = "ModelConfig(";
  bool first = true;
  for (auto [k, v] : py::dict(self.attr("__dict__"))) {
    out += (first ? "" : ", ") + str(k) + "=" + mvl::repr(v);
    first = false;
  }
  return py::str(out + ")");
}

}  // namespace

void add_model_config(py::module_& m) {
  std::vector<Param> params{"self"};
  for (const char* f : kKnown) params.push_back(Param(f).none());
  params.push_back(varkw());
  m.attr("ModelConfig") = ClassBuilder("ModelConfig", kModelConfigMod)
                              .method("__init__", params, impl<&init>)
                              .method("to_dict", {"self"}, impl<&to_dict>)
                              .class_method("from_dict", {"cls", "d"}, impl<&from_dict>)
                              .method("__repr__", {"self"}, impl<&repr>)
                              .build();
  m.attr("ModelConfFactory") = ClassBuilder("ModelConfFactory", kModelConfigMod)
                                   .static_method("create_or_get", {"value"}, impl<&create_or_get>)
                                   .build();
}

}  // namespace mvl::req_def
