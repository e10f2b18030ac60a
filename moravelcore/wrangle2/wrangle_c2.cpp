#include "wrangle_c2.hpp"

#include "column_helpers.hpp"
#include "fn_registry.hpp"

namespace mvl::wrangle2 {

using mvl::Args;
using mvl::Param;

py::object build_wrangle_c2(const std::string& module) {
  mvl::ClassBuilder cb("WrangleC2", module);
  cb.static_method("get_pdx", {Param("engine").hint("MVLEng")},
                   [](Args& a) -> py::object { return get_pdx(a[0]); });
  cb.static_method("get_column", {"pdx", "length", "dtype", "value"},
                   [](Args& a) -> py::object { return get_column(a[0], a[1], a[2], a[3]); });
  cb.static_method("get_column_n", {"pdx", "length", "value"},
                   [](Args& a) -> py::object { return get_column_n(a[0], a[1], a[2]); });
  cb.attr("arr_fn", py::list());
  return cb.build();
}

}  // namespace mvl::wrangle2
