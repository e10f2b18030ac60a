#include "row_columns.hpp"

#include "text_replace.hpp"
#include "text_slice.hpp"

namespace mvl::wrangle2 {
namespace {

// The texts of an Arrow-backed text Series as an array of host objects,
// None where a text is missing: the row loop's own column on pandas 2. None
// when the Series is not read in place.
py::object object_texts(py::handle series) {
  std::shared_ptr<ArrowText> t = arrow_texts(series);
  if (!t) return py::none();
  return object_results(*t, SameText{});
}

}  // namespace

py::dict build_row_columns() {
  py::dict d;
  d["object_texts"] = mvl::make_func({.name = "object_texts",
                                      .qualname = "_row_columns.object_texts",
                                      .module = "moravelcore.wrangle2",
                                      .params = {"series"},
                                      .body = impl<&object_texts>});
  d["substitute"] =
      mvl::make_func({.name = "substitute",
                      .qualname = "_row_columns.substitute",
                      .module = "moravelcore.wrangle2",
                      .params = {"engine", "row_count", "col", "old_text", "new_text", "instance_num"},
                      .body = impl<&substitute_rows>});
  d["replace"] =
      mvl::make_func({.name = "replace",
                      .qualname = "_row_columns.replace",
                      .module = "moravelcore.wrangle2",
                      .params = {"engine", "row_count", "col", "start_num", "num_chars", "new_text"},
                      .body = impl<&replace_rows>});
  d["right_objects"] = mvl::make_func({.name = "right_objects",
                                       .qualname = "_row_columns.right_objects",
                                       .module = "moravelcore.wrangle2",
                                       .params = {"col", "num_chars"},
                                       .body = impl<&right_objects>});
  d["substitute_objects"] = mvl::make_func({.name = "substitute_objects",
                                            .qualname = "_row_columns.substitute_objects",
                                            .module = "moravelcore.wrangle2",
                                            .params = {"col", "old_text", "new_text", "instance_num"},
                                            .body = impl<&substitute_objects>});
  d["replace_objects"] = mvl::make_func({.name = "replace_objects",
                                         .qualname = "_row_columns.replace_objects",
                                         .module = "moravelcore.wrangle2",
                                         .params = {"col", "start_num", "num_chars", "new_text"},
                                         .body = impl<&replace_objects>});
  return d;
}

}  // namespace mvl::wrangle2
