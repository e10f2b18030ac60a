#include "mvl_eng.hpp"
#include "mvl/names.hpp"

namespace mvl::base_def {

namespace {

std::string full_class_name(py::handle o) {
  py::handle cls = (PyObject*)Py_TYPE(o.ptr());
  std::string name = mvl::str(cls.attr(mvl::name<"__name__">()));
  // A module that cannot be read, for any ordinary reason, leaves the bare name.
  py::object module = try_host([&] { return mvl::attr_or(cls, "__module__", py::none()); },
                               [](py::error_already_set&) -> py::object { return py::none(); });
  if (module.is_none()) return name;
  std::string m = mvl::str(module);
  if (m == "builtins") return name;
  return m + "." + name;
}

bool starts(const std::string& t, const char* p) { return t.rfind(p, 0) == 0; }

// First match wins; dask_cudf precedes dask since its names start with "dask" too.
const std::pair<const char*, const char*> kEngineByPrefix[] = {
    {"pandas", "PANDAS"}, {"dask_cudf", "RAPIDS_DASK"}, {"dask", "DASK"}, {"cudf", "RAPIDS"}, {"pyspark", "SPARK"},
};

py::object full_class_name_of(py::handle o) { return py::str(full_class_name(o)); }

py::object get_eng(py::handle df) {
  std::string t = full_class_name(df);
  bool frame = t.find("DataFrame") != std::string::npos;
  if (frame)
    for (auto& [prefix, member] : kEngineByPrefix)
      if (starts(t, prefix)) return this_module()("MVLEng").attr(member);
  attribute_error("DataFrame type " + t +
                  " unknown.\nPlease use Pandas, DASK, RAPIDS (cudf), RAPIDS+DASK (dask_cudf) or Spark (Pandas "
                  "compatible) DataFrames");
}

}  // namespace

py::object make_mvl_eng() {
  const std::string M = mod("base_def");
  py::object cls = make_str_enum({.name = "MVLEng",
                                  .module = M,
                                  .members = named_members({"AUTO", "PANDAS", "DASK", "RAPIDS", "RAPIDS_DASK", "SPARK"}),
                                  .text = EnumText::Upper,
                                  .kind_word = "EngConf"});
  py::setattr(cls, "full_class_name",
              staticmethod(make_func({.name = "full_class_name",
                                      .qualname = "MVLEng.full_class_name",
                                      .module = M,
                                      .params = {"o"},
                                      .body = impl<&full_class_name_of>})));
  py::setattr(cls, "get_eng",
              staticmethod(make_func({.name = "get_eng",
                                      .qualname = "MVLEng.get_eng",
                                      .module = M,
                                      .params = {"df"},
                                      .body = impl<&get_eng>})));
  return cls;
}

}  // namespace mvl::base_def
