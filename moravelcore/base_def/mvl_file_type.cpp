/*
 * Builds a string enum of data-file kinds and gives it a static from_path that turns a path into a
 * member, or None when no ending fits. from_path finds the class through the module's globals at
 * call time, so the enum has to be published there as MVLFileType.
 */
#include "mvl_file_type.hpp"

namespace mvl::base_def {

namespace {

py::object from_path(py::handle path) {
  // The binder lets None through; a path is required.
  if (path.is_none()) type_error("Argument 'path' has incorrect type (expected str, got NoneType)");
  py::object cls = this_module()("MVLFileType");
  // The comparison is case-sensitive: "a.csv" gives CSV, while "a.CSV" reaches the None below.
  for (auto [end, member] : {std::pair{".csv", "CSV"}, {".part", "PART"}, {".parquet", "PARQUET"}})
    if (truthy(path.attr("endswith")(end))) return cls.attr(member);
  return py::none();
}

}  // namespace

py::object make_mvl_file_type() {
  const std::string M = mod("base_def");
  py::object cls = make_str_enum({.name = "MVLFileType",
                                  .module = M,
                                  .members = named_members({"CSV", "PART", "PARQUET"}),
                                  .text = EnumText::Default});
  py::setattr(cls, "from_path",
              staticmethod(make_func({.name = "from_path",
                                      .qualname = "MVLFileType.from_path",
                                      .module = M,
                                      .params = {Param("path").str()},
                                      .body = impl<&from_path>})));
  return cls;
}

}  // namespace mvl::base_def
