/*
 * Builds two Python record classes for table columns: ColViewStat holds how a column is shown, and
 * ColStats its statistics and histogram data. Only ColViewStat gets a create_from_dict here, which
 * fills a default record field by field and then restores column names that were saved in another
 * form.
 */
#include <mvl/saved_dates.hpp>

#include "unread_steps.hpp"
#include "wbk_classes.hpp"

namespace mvl::wbk {

namespace {

// Both attribute names and dictionary keys, in the order of cvs_init's values array. A new field
// must be added to both at the same position, and the loop's bound of 6 raised.
const char* const kFields[] = {"col_name", "view_index", "is_hidden", "is_selected", "width", "select_order"};

py::object cvs_init(py::handle self, py::handle col_name, py::handle view_index, py::handle is_hidden,
                    py::handle is_selected, py::handle width, py::handle select_order) {
  const py::handle values[] = {col_name, view_index, is_hidden, is_selected, width, select_order};
  for (size_t i = 0; i < 6; ++i) self.attr(kFields[i]) = values[i];
  return py::none();
}

py::object cvs_create_from_dict(py::handle col_view_stat_dict) {
  py::object rec = cls("ColViewStat")();
  for (const char* k : kFields) deserialize(rec, col_view_stat_dict, k);
  // A column labelled by a date or a duration is written in its saved form,
  // and one of two-level columns (a tuple) as a list.
  if (py::object label = read_saved_label(rec.attr("col_name"), "The column view's col_name"))
    rec.attr("col_name") = label;
  keep_unread_fields(rec, col_view_stat_dict);
  return rec;
}

py::object cs_init(py::handle self, py::handle col_name, py::handle stats, py::handle hist_values,
                   py::handle hist_labels, py::handle is_boolean_field) {
  self.attr("col_name") = col_name;
  self.attr("stats") = stats;
  self.attr("hist_values") = hist_values;
  // The argument hist_labels is stored under another name, bin_edges, which is the one to read.
  self.attr("bin_edges") = hist_labels;
  self.attr("is_boolean_field") = is_boolean_field;
  return py::none();
}

}  // namespace

py::object build_col_view_stat(const std::string& module) {
  ClassBuilder b("ColViewStat", module);
  b.method("__init__",
           {"self", Param("col_name").none(), Param("view_index").none(),
            Param("is_hidden").def(py::bool_(false)), Param("is_selected").def(py::bool_(false)),
            Param("width").def(py::int_(-1)), Param("select_order").def(py::int_(-1)), varargs(), varkw()},
           impl<&cvs_init>);
  static_method_by_name(b, "create_from_dict", Param("col_view_stat_dict").dict(),
                        impl<&cvs_create_from_dict>);
  return b.build();
}

py::object build_col_stats(const std::string& module) {
  ClassBuilder b("ColStats", module);
  b.method("__init__",
           {"self", Param("col_name").str(), "stats", "hist_values", "hist_labels",
            Param("is_boolean_field").def(py::bool_(false))},
           impl<&cs_init>);
  return b.build();
}

}  // namespace mvl::wbk
