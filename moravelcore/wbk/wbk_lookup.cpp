/*
 * Resolves classes and the shared deserializer by name when called, not at load.
 */
#include "wbk_classes.hpp"

namespace mvl::wbk {

py::object cls(const char* name) { return this_module()(name); }

void deserialize(py::handle obj, py::handle d, const char* key, py::dict options) {
  py::object deser = mvl::pkg("base_def").attr("MvlDeserializer").attr("deserialize");
  // Entries such as is_list become keyword arguments.
  deser(obj, d, key, **options);
}

}  // namespace mvl::wbk
