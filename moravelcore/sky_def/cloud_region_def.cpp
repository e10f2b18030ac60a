#include "cloud_region_def.hpp"

namespace mvl::sky_def {

namespace {

constexpr const char* kFields[] = {"cloud", "name", "long_name", "short_name"};

}  // namespace

void add_cloud_region_def(const Globals& g) {
  ClassBuilder b("CloudRegionDef", g.module_name());
  b.method("__init__",
           {"self", Param("cloud").str(), Param("name").str(), Param("long_name").str(),
            Param("short_name").str()},
           [](Args& a) -> py::object {
             for (size_t i = 0; i < 4; ++i) a[0].attr(kFields[i]) = a[i + 1];
             return py::none();
           });
  b.method(
      "to_dict", {"self"},
      [](Args& a) -> py::object {
        py::dict d;
        for (const char* f : kFields) d[f] = a[0].attr(f);
        return d;
      },
      dict_type());
  {
    // By position or by name, as the other methods here.
    FuncDef d = b.def("from_dict", {Param("d").dict()}, [g](Args& a) -> py::object {
      // Items first, in field order, so the first missing key is the one reported.
      py::dict kw;
      for (const char* f : kFields) {
        PyObject* v = PyObject_GetItem(a[0].ptr(), py::str(f).ptr());
        if (!v) throw py::error_already_set();
        kw[f] = py::reinterpret_steal<py::object>(v);
      }
      return g("CloudRegionDef")(**kw);
    });
    d.return_annotation = py::str("CloudRegionDef");
    d.style = Style::General;
    b.func("from_dict", staticmethod(make_func(std::move(d))));
  }
  b.method(
      "__str__", {"self"},
      [](Args& a) -> py::object {
        return py::str("cloud: {}, name : {}").format(a[0].attr("cloud"), a[0].attr("name"));
      },
      str_type());
  b.prop("is_local",
         [](Args& a) -> py::object { return py::bool_(eq(a[0].attr("cloud"), py::str("local"))); });
  g.bind("CloudRegionDef", b.build());
}

}  // namespace mvl::sky_def
