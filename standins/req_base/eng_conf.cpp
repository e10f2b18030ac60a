/*
 * Builds the Python classes that name the engine to run on, and the factory that picks one from a
 * loose value. Each row of kKinds pairs a class with an MVLEng member; add_eng_confs makes the
 * classes from the rows, and create searches the same rows in reverse, from member name to class.
 * All kinds share to_dict and __repr__ from EngConf, which read only the engine attribute.
 */
#include "eng_conf.hpp"

#include "to_plain.hpp"

namespace mvl::req_base {

namespace {

const char* const kEngConfMod = "moravelcore.req_base";

struct EngKind {
  const char* cls;
  const char* eng;  // the MVLEng member
};

constexpr EngKind kKinds[] = {
    {"AutoEngConf", "AUTO"},     {"PandasEngConf", "PANDAS"},          {"DaskEngConf", "DASK"},
    {"RapidsEngConf", "RAPIDS"}, {"RapidsDaskEngConf", "RAPIDS_DASK"}, {"SparkEngConf", "SPARK"}};

py::object create(py::handle v) {
  if (is_instance(v, this_module()("EngConf"))) return py::reinterpret_borrow<py::object>(v);
  if (v.is_none()) return this_module()("AutoEngConf")();
  // A dict is unwrapped and its engine sent through create again: {"engine": "dask"} becomes
  // "dask", then "DASK", and ends as a DaskEngConf. An engine of None ends as an AutoEngConf.
  if (PyDict_Check(v.ptr())) {
    py::dict d = py::reinterpret_borrow<py::dict>(v);
    if (!d.contains("engine")) value_error("Engine configuration has no engine");
    py::object engine = d["engine"];
    // Refusing a dict inside a dict limits the recursion to a single extra call.
    if (PyDict_Check(engine.ptr())) value_error("Engine configuration has no engine");
    return create(engine);
  }
  // Only text is upper-cased; other values reach from_value unchanged.
  py::object key = PyUnicode_Check(v.ptr()) ? py::object(py::str(v).attr("upper")())
                                            : py::reinterpret_borrow<py::object>(v);
  // MVLEng.from_value words the error for an unknown engine.
  py::object eng = pkg("base_def").attr("MVLEng").attr("from_value")(key);
  std::string name = py::cast<std::string>(eng.attr("name"));
  for (const EngKind& k : kKinds)
    if (name == k.eng) return this_module()(k.cls)();
  // Reached only if MVLEng has a member without a row in kKinds.
  value_error("Unsupported engine: " + str(eng));
}

void init(py::handle self, py::handle engine) { self.attr("engine") = engine; }

py::object eng_conf_to_dict(py::handle self) {
  py::dict d;
  d["engine"] = to_plain(self.attr("engine"));
  return d;
}

py::object eng_conf_repr(py::handle self) {
  return py::str(type_name(self) + "(engine=" + str(self.attr("engine")) + ")");
}

}  // namespace

void add_eng_confs(py::module_& m) {
  py::object base = ClassBuilder("EngConf", kEngConfMod)
                        .method("__init__", {"self", Param("engine").none()}, impl<&init>)
                        .method("to_dict", {"self"}, impl<&eng_conf_to_dict>)
                        .method("__repr__", {"self"}, impl<&eng_conf_repr>)
                        .build();
  m.attr("EngConf") = base;
  for (const EngKind& k : kKinds) {
    // The lambda below keeps its own copy of the name, and looks the member up each time an object
    // is made.
    std::string eng = k.eng;
    m.attr(k.cls) = ClassBuilder(k.cls, kEngConfMod)
                        .base(base)
                        .method("__init__", {"self"},
                                [eng](Args& a) -> py::object {
                                  a[0].attr("engine") = pkg("base_def").attr("MVLEng").attr(eng.c_str());
                                  return py::none();
                                })
                        .build();
  }
  m.attr("EngConfFactory") =
      ClassBuilder("EngConfFactory", kEngConfMod).static_method("create", {"value"}, impl<&create>).build();
}

}  // namespace mvl::req_base
