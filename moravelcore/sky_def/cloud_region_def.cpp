/*
 * Builds the CloudRegionDef Python class from plain functions and binds it in the module. One
 * field table drives the constructor, to_dict and from_dict, so a dictionary made by to_dict can
 * be fed back to from_dict to get a record with the same fields. The add function runs at load,
 * while the other functions run as method bodies on each call.
 */
#include "cloud_region_def.hpp"

namespace mvl::sky_def {

namespace {

constexpr const char* kCloudRegionDefFields[] = {"cloud", "name", "long_name", "short_name"};

void cloud_region_def_init(py::handle self, py::handle cloud, py::handle name, py::handle long_name,
                           py::handle short_name) {
  // Must stand in the same order as kCloudRegionDefFields, since values and names are paired by
  // index.
  const py::handle values[] = {cloud, name, long_name, short_name};
  for (size_t i = 0; i < 4; ++i) self.attr(kCloudRegionDefFields[i]) = values[i];
}

py::object cloud_region_def_to_dict(py::handle self) {
  py::dict d;
  for (const char* f : kCloudRegionDefFields) d[f] = self.attr(f);
  return d;
}

py::object cloud_region_def_from_dict(py::handle d) {
  // Items first, in field order, so the first missing key is the one reported.
  py::dict kw;
  for (const char* f : kCloudRegionDefFields) {
    PyObject* v = PyObject_GetItem(d.ptr(), py::str(f).ptr());
    // A failed lookup returns null with the Python error already set, so a key missing from the
    // dict reaches the caller as KeyError.
    if (!v) throw py::error_already_set();
    kw[f] = py::reinterpret_steal<py::object>(v);
  }
  // Extra keys in the dictionary are ignored, as kw holds just the table's fields.
  return this_module()("CloudRegionDef")(**kw);
}

py::object cloud_region_def_printed(py::handle self) {
  return py::str("cloud: {}, name : {}").format(self.attr("cloud"), self.attr("name"));
}

py::object is_local(py::handle self) { return py::bool_(eq(self.attr("cloud"), py::str("local"))); }

}  // namespace

void add_cloud_region_def(const Globals& g) {
  ClassBuilder b("CloudRegionDef", g.module_name());
  b.method("__init__",
           {"self", Param("cloud").str(), Param("name").str(), Param("long_name").str(),
            Param("short_name").str()},
           impl<&cloud_region_def_init>);
  b.method("to_dict", {"self"}, impl<&cloud_region_def_to_dict>, dict_type());
  {
    // By position or by name, as the other methods here.
    FuncDef d = b.def("from_dict", {Param("d").dict()}, impl<&cloud_region_def_from_dict>);
    d.return_annotation = py::str("CloudRegionDef");
    d.style = Style::General;
    b.func("from_dict", staticmethod(make_func(std::move(d))));
  }
  b.method("__str__", {"self"}, impl<&cloud_region_def_printed>, str_type());
  b.prop("is_local", impl<&is_local>);
  g.bind("CloudRegionDef", b.build());
}

}  // namespace mvl::sky_def
