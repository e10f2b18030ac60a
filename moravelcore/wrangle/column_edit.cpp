#include "column_edit.hpp"

#include <string>

#include "engines/dask/dask_conversions.hpp"
#include "engines/dask/dask_date_time.hpp"
#include "engines/engine.hpp"
#include "engines/spark/spark_types.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

py::object delete_columns(py::handle df, py::handle step) {
  return df.attr("drop")(py::arg("columns") = param(step, "COLUMN_LIST"));
}

py::object rename_column(py::handle df, py::handle step) {
  py::dict m;
  m[param(step, "FROM_COLUMN_NAME")] = param(step, "TO_COLUMN_NAME");
  return df.attr("rename")(py::arg("columns") = m);
}

// The kind of conversion a type text names, or the step's refusal.
std::string type_kind(py::handle type) {
  struct Kind {
    const char* text;
    const char* kind;
  };
  static constexpr Kind kKinds[] = {{"Text", "text"},         {"String", "text"},       {"Integer", "integer"},
                                    {"Decimal", "number"},    {"Double", "number"},     {"Date Time", "date-time"},
                                    {"DateTime", "date-time"}, {"Boolean", "boolean"}};
  for (const Kind& k : kKinds)
    if (mvl::eq(type, py::str(k.text))) return k.kind;
  mvl::attribute_error("Unknown data type " + mvl::str(type) + " ");
}

py::object change_column_type(py::object df, py::handle step) {
  const FrameEngine& eng = frame_engine(df);
  py::object name = param(step, "COLUMN_NAME");
  py::object type = param(step, "COLUMN_TYPE");
  mvl::imp(eng.module_name());
  py::object column = df[name];
  set_column(df, name, eng.change_type(column, name, type_kind(type), type));
  return df;
}

enum class ValueKind { Floating, Integer, Boolean, Other };

ValueKind value_kind(py::handle dtype, py::module_& np) {
  py::module_ b = mvl::imp("builtins");
  auto any = [&](std::initializer_list<py::object> types) {
    for (const py::object& t : types)
      if (mvl::eq(dtype, t)) return true;
    return false;
  };
  if (any({b.attr("float"), np.attr("double"), np.attr("longdouble")})) return ValueKind::Floating;
  if (any({b.attr("int"), np.attr("int_"), np.attr("int8"), np.attr("int16"), np.attr("int32"),
           np.attr("int64"), np.attr("uint"), np.attr("uint8"), np.attr("uint16"), np.attr("uint32"),
           np.attr("uint64")}))
    return ValueKind::Integer;
  if (any({b.attr("bool")})) return ValueKind::Boolean;
  return ValueKind::Other;
}

py::object convert_value(py::object v, ValueKind k) {
  if (v.is_none()) return v;
  switch (k) {
    case ValueKind::Floating:
      return mvl::attr("builtins", "float")(v);
    case ValueKind::Integer:
      return mvl::attr("builtins", "int")(v);
    case ValueKind::Boolean: {
      py::object t = v.attr("lower")();
      return py::bool_(!(mvl::eq(t, py::str("false")) || mvl::eq(t, py::str("0"))));
    }
    case ValueKind::Other:
      break;
  }
  return v;
}

py::object update_values(py::object df, py::handle step) {
  py::object name = param(step, "COLUMN_NAME");
  py::object old_v = param(step, "OLD_VALUE");
  py::object new_v = param(step, "NEW_VALUE");
  py::object dtype = df.attr("dtypes")[name];
  py::module_ np = mvl::imp("numpy");
  ValueKind k = value_kind(dtype, np);
  old_v = convert_value(old_v, k);
  new_v = convert_value(new_v, k);
  py::object column = df[name];
  py::object changed;
  if (!old_v.is_none() && !new_v.is_none()) {
    changed = column.attr("replace")(old_v, new_v);
  } else if (!old_v.is_none()) {
    const FrameEngine& eng = frame_engine(df);
    changed = column.attr("replace")(old_v, eng.removed_cell());
    // Each Dask partition takes the type of the cells it holds (integers
    // where it matched nothing, floats where it did), and pandas-on-Spark
    // keeps declaring integers that compute as floats once a cell is null;
    // the frame holds the type that can hold a missing cell. Booleans with
    // missing cells are objects in pandas, which Dask turns into texts at
    // some computes and a Spark column cannot be declared.
    if (eng.widens_removed_cells()) {
      if (k == ValueKind::Integer) changed = changed.attr("astype")(py::str("float64"));
      if (k == ValueKind::Boolean) changed = changed.attr("astype")(py::str("boolean"));
    }
  } else {
    changed = column.attr("fillna")(py::arg("value") = new_v);
  }
  set_column(df, name, changed);
  return df;
}

}  // namespace

void add_column_edit_steps(mvl::ClassBuilder& cb) {
  cb.static_method("_step_delete_columns", {"df", "step"}, impl<&delete_columns>);
  cb.static_method("_step_rename_column", {"df", "step"}, impl<&rename_column>);
  cb.static_method("_step_change_column_type", {"df", "step"}, impl<&change_column_type>);
  add_dask_conversion_class(cb);
  add_spark_types(cb);
  add_dask_date_time_class(cb);
}

void add_update_values(mvl::ClassBuilder& cb) {
  cb.static_method("_step_update_values", {"df", "step"}, impl<&update_values>);
}

}  // namespace mvl::wrangle
