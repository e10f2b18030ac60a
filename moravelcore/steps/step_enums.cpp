/*
 * Builds the Python enumerations StepType and StepParam from the name tables, and maps a step's
 * kind back to its C++ Kind. Both builders go through members_of and make_str_enum, then set a
 * docstring composed from the step rules. kind_of takes a name's position in kKindNames as its
 * Kind number, so the table and the Kind enumeration must keep the same order.
 */
#include "step_enums.hpp"

#include <cstring>

#include "step_docs.hpp"

namespace mvl::steps {

Kind kind_of(py::handle step_type) {
  // KIND_COUNT is the answer for no kind: here for None or any other non-text, below for an
  // unknown name. It must not be used to index the name tables.
  if (!PyUnicode_Check(step_type.ptr())) return KIND_COUNT;
  Py_ssize_t n = 0;
  const char* s = PyUnicode_AsUTF8AndSize(step_type.ptr(), &n);
  if (!s) throw py::error_already_set();
  // The view borrows the UTF-8 buffer cached in the str, so it is good only while step_type lives.
  std::string_view text(s, (size_t)n);
  for (int i = 0; i < KIND_COUNT; ++i)
    if (text == kKindNames[i]) return Kind(i);
  return KIND_COUNT;
}

static std::vector<std::pair<std::string, std::string>> members_of(const char* const* names, size_t n) {
  std::vector<std::pair<std::string, std::string>> v;
  v.reserve(n);
  // Name and value are the same text, which lets a member stand for its key in maps read from
  // JSON.
  for (size_t i = 0; i < n; ++i) v.emplace_back(names[i], names[i]);
  return v;
}

static py::object is_load_step(py::handle step_type) { return py::bool_(str(step_type) == "LOAD"); }

py::object make_step_type(const std::string& module) {
  // Both enumerations share the word "step" in their from_value error.
  py::object cls = make_str_enum({.name = "StepType",
                                  .module = module,
                                  .members = members_of(kKindNames.data(), kKindNames.size()),
                                  .text = EnumText::Upper,
                                  .kind_word = "step"});
  FuncDef d;
  d.name = "is_load_step";
  d.qualname = "StepType.is_load_step";
  d.module = module;
  d.params = {Param("step_type").hint("StepType")};
  d.return_annotation = bool_type();
  d.doc =
      "Whether step_type is LOAD, the kind that reads a worksheet's data (compared by its text).\n"
      "Example:\n"
      "    StepType.from_value(\"SORT\") is StepType.SORT, StepType.SORT == \"SORT\"  # (True, True)\n"
      "    StepType.is_load_step(\"LOAD\"), StepType.is_load_step(StepType.SORT)  # (True, False)";
  d.body = impl<&is_load_step>;
  py::setattr(cls, "is_load_step", staticmethod(make_func(std::move(d))));
  py::setattr(cls, "__doc__", py::str(step_type_doc()));
  return cls;
}

py::object make_step_param(const std::string& module) {
  py::object cls = make_str_enum({.name = "StepParam",
                                  .module = module,
                                  .members = members_of(kParamNames.data(), kParamNames.size()),
                                  .text = EnumText::Upper,
                                  .kind_word = "step"});
  py::setattr(cls, "__doc__", py::str(step_param_doc()));
  return cls;
}

}  // namespace mvl::steps
