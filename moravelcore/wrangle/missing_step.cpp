#include "missing_step.hpp"

#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

// "3.0" fills with 3, "2.5" with 2.5; anything that is no finite number is
// used as given.
py::object fill_number(py::object v) {
  try {
    py::object d = mvl::attr("builtins", "float")(v);
    py::object i = mvl::attr("builtins", "int")(d);
    return mvl::eq(i, d) ? i : d;
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    return v;
  }
}

// pandas' own numeric test (nullable Int64/Float64 included); booleans are
// not numbers to average.
bool is_numeric(py::handle column) {
  py::object types = mvl::attr("pandas.api.types", "is_numeric_dtype");
  py::object is_bool = mvl::attr("pandas.api.types", "is_bool_dtype");
  py::object dtype = column.attr("dtype");
  return truthy(types(dtype)) && !truthy(is_bool(dtype));
}

py::object handle_missing(py::object df, py::handle step) {
  py::object technique = param(step, "HANDLE_MISSING_TECHNIQUE");
  py::object cols = param_or(step, "COLUMN_LIST", py::list());
  py::object custom = param_or(step, "HANDLE_MISSING_CUSTOM_VALUE", py::str("0"));
  bool all_columns = !truthy(cols);

  if (mvl::eq(technique, py::str("delete"))) {
    if (all_columns) return df.attr("dropna")();
    return df.attr("dropna")(py::arg("subset") = cols);
  }
  if (mvl::eq(technique, py::str("custom"))) {
    py::object fill = fill_number(custom);
    if (all_columns) return df.attr("fillna")(py::arg("value") = fill);
    py::object part = df[cols];
    set_column(df, cols, part.attr("fillna")(py::arg("value") = fill));
    return df;
  }
  for (py::handle c : cols) {
    py::object column = df[c];
    py::object fill;
    if (is_numeric(column)) {
      if (mvl::eq(technique, py::str("minimum")))
        fill = column.attr("min")();
      else if (mvl::eq(technique, py::str("average")))
        fill = column.attr("mean")();
      else if (mvl::eq(technique, py::str("maximum")))
        fill = column.attr("max")();
      else if (mvl::eq(technique, py::str("polynomial")))
        set_column(df, c, column.attr("interpolate")(py::arg("method") = "polynomial", py::arg("order") = 3));
      else
        mvl::attribute_error("Unknown technique " + mvl::str(technique));
    } else {
      fill = py::str("");
    }
    if (fill) set_column(df, c, column.attr("fillna")(py::arg("value") = fill));
  }
  return df;
}

}  // namespace

void add_missing_step(mvl::ClassBuilder& cb) {
  cb.static_method("_step_handle_missing", {"df", "step"}, impl<&handle_missing>);
}

}  // namespace mvl::wrangle
