#include "wbk_classes.hpp"

namespace mvl::wbk {

namespace {
const char* const kFields[] = {"col_name", "view_index", "is_hidden", "is_selected", "width", "select_order"};
}

py::object build_col_view_stat(const std::string& module) {
  ClassBuilder b("ColViewStat", module);
  b.method("__init__",
           {"self", Param("col_name").none(), Param("view_index").none(),
            Param("is_hidden").def(py::bool_(false)), Param("is_selected").def(py::bool_(false)),
            Param("width").def(py::int_(-1)), Param("select_order").def(py::int_(-1)), varargs(), varkw()},
           [](Args& a) -> py::object {
             for (size_t i = 0; i < 6; ++i) a[0].attr(kFields[i]) = a[i + 1];
             return py::none();
           });
  static_method_by_name(b, "create_from_dict", Param("col_view_stat_dict").dict(), [](Args& a) -> py::object {
    py::object rec = cls("ColViewStat")();
    for (const char* k : kFields) deserialize(rec, a[0], k);
    return rec;
  });
  return b.build();
}

py::object build_col_stats(const std::string& module) {
  ClassBuilder b("ColStats", module);
  b.method("__init__",
           {"self", Param("col_name").str(), "stats", "hist_values", "hist_labels",
            Param("is_boolean_field").def(py::bool_(false))},
           [](Args& a) -> py::object {
             py::handle self = a[0];
             self.attr("col_name") = a[1];
             self.attr("stats") = a[2];
             self.attr("hist_values") = a[3];
             self.attr("bin_edges") = a[4];
             self.attr("is_boolean_field") = a[5];
             return py::none();
           });
  return b.build();
}

}  // namespace mvl::wbk
