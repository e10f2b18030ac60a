#include "column_edit.hpp"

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

struct EngineModule {
  const char* eng;
  const char* module;
};
constexpr EngineModule kEngineModules[] = {
    {"PANDAS", "pandas"},         {"DASK", "dask.dataframe"},  {"RAPIDS", "cudf"},
    {"RAPIDS_DASK", "dask_cudf"}, {"SPARK", "pyspark.pandas"},
};

// Dask and pandas-on-Spark take the target type alone; for them a failed
// conversion leaves the column as it was, as errors="ignore" does.
py::object astype_lenient(py::handle column, py::handle eng, const char* dtype) {
  if (eng_is(eng, {"PANDAS", "RAPIDS"}))
    return column.attr("astype")(dtype, py::arg("copy") = true, py::arg("errors") = "ignore");
  try {
    return column.attr("astype")(dtype);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    return py::reinterpret_borrow<py::object>(column);
  }
}

py::object change_column_type(py::object df, py::handle step) {
  py::object eng = engine_of(df);
  py::object name = param(step, "COLUMN_NAME");
  py::object type = param(step, "COLUMN_TYPE");
  py::object mod;
  for (const EngineModule& em : kEngineModules)
    if (eng_is(eng, {em.eng})) {
      mod = mvl::imp(em.module);
      break;
    }
  if (!mod) mvl::attribute_error("Unsupported engine type " + mvl::str(eng));

  auto is = [&](std::initializer_list<const char*> texts) {
    for (const char* t : texts)
      if (mvl::eq(type, py::str(t))) return true;
    return false;
  };
  py::object column = df[name];
  py::object converted;
  if (is({"Text", "String"})) {
    converted = astype_lenient(column, eng, "str");
    // Missing cells stay missing instead of becoming the text "nan".
    converted = converted.attr("where")(column.attr("notnull")(), column);
  } else if (is({"Integer"})) {
    converted = column.attr("astype")(mvl::attr("builtins", "int"));
  } else if (is({"Decimal", "Double"})) {
    converted = mod.attr("to_numeric")(column);
  } else if (is({"Date Time", "DateTime"})) {
    converted = mod.attr("to_datetime")(column, py::arg("errors") = "coerce");
  } else if (is({"Boolean"})) {
    converted = astype_lenient(column, eng, "bool");
  } else {
    mvl::attribute_error("Unknown data type " + mvl::str(type) + " ");
  }
  set_column(df, name, converted);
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
    py::object missing =
        eng_is(engine_of(df), {"RAPIDS", "RAPIDS_DASK"}) ? py::object(py::none()) : np.attr("nan");
    changed = column.attr("replace")(old_v, missing);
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
}

void add_update_values(mvl::ClassBuilder& cb) {
  cb.static_method("_step_update_values", {"df", "step"}, impl<&update_values>);
}

}  // namespace mvl::wrangle
