// Builders of the worksheet model's classes, in module load order.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wbk {

struct ActivityClasses {
  py::object type, state, log;
};
ActivityClasses build_activity_classes(const std::string& module);
py::object build_col_view_stat(const std::string& module);
py::object build_col_stats(const std::string& module);
py::object build_sampling_settings(const std::string& module, py::object engine_default);
py::object build_worksheet(const std::string& module);

// The worksheet model's own classes, looked up at call time so subclasses and
// patches are honoured.
py::object cls(const char* name);
// MvlDeserializer.deserialize(obj, d, key, **options)
void deserialize(py::handle obj, py::handle d, const char* key, py::dict options = py::dict());

// A static method of one argument, taken by position or by name.
inline void static_method_by_name(ClassBuilder& b, const std::string& name, Param p, Body body) {
  FuncDef d = b.def(name, {std::move(p)}, std::move(body));
  d.style = Style::General;
  b.func(name, staticmethod(make_func(std::move(d))));
}

}  // namespace mvl::wbk
