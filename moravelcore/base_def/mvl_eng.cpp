#include "mvl_eng.hpp"
#include "mvl/names.hpp"

namespace mvl::base_def {

namespace {

std::string full_class_name(py::handle o) {
  py::handle cls = (PyObject*)Py_TYPE(o.ptr());
  std::string name = mvl::str(cls.attr(mvl::name<"__name__">()));
  // A module that cannot be read, for any ordinary reason, leaves the bare name.
  py::object module = try_host(
      [&] {
        py::object m = mvl::attr_or_null(cls, mvl::name<"__module__">());
        return m ? m : py::none();
      },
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

// MVLEng's member for the table's entry `at`, kept per class object (an
// enumeration's members cannot be reassigned; a class put in its place is
// looked up anew).
py::object engine_member(size_t at) {
  py::object cls = mvl::global(this_module(), mvl::name<"MVLEng">());
  static PyObject* members_of = nullptr;
  static PyObject* members[std::size(kEngineByPrefix)] = {};
  if (cls.ptr() != members_of) {
    for (PyObject*& m : members) Py_CLEAR(m);
    Py_XSETREF(members_of, Py_NewRef(cls.ptr()));
  }
  if (members[at]) return py::reinterpret_borrow<py::object>(members[at]);
  py::object found = cls.attr(kEngineByPrefix[at].second);
  // The lookup may have run host code, and another thread a new class.
  if (cls.ptr() == members_of && !members[at]) members[at] = Py_NewRef(found.ptr());
  return found;
}

py::object get_eng(py::handle df) {
  std::string t = full_class_name(df);
  bool frame = t.find("DataFrame") != std::string::npos;
  if (frame)
    for (size_t at = 0; at < std::size(kEngineByPrefix); ++at)
      if (starts(t, kEngineByPrefix[at].first)) return engine_member(at);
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
