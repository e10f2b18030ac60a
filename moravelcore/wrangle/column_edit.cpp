#include "column_edit.hpp"

#include <string>

#include "dask_date_time.hpp"
#include "spark_types.hpp"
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

// Dask takes the target type alone; for it a failed
// conversion leaves the column as it was, as errors="ignore" does.
py::object astype_lenient(py::handle column, py::handle eng, const char* dtype) {
  if (eng_is(eng, {"PANDAS", "RAPIDS"}))
    return column.attr("astype")(dtype, py::arg("errors") = "ignore");
  try {
    return column.attr("astype")(dtype);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    return py::reinterpret_borrow<py::object>(column);
  }
}

bool dtype_is(const char* test, py::handle dtype) {
  return truthy(mvl::attr("pandas.api.types", test)(dtype));
}

// A Dask column is converted one pandas partition at a time, and every
// partition must come out in the one type the frame declares, which is
// known before any cell is read. So the conversions below depend on the
// column's type only, never on which cells a partition happens to hold.
constexpr const char* kConversion = "_ColumnConversion";

// "Text": pandas' text of each cell, missing cells kept, in Dask's own text
// type: Dask turns object columns into Arrow strings at some computes (its
// partitions, not the whole frame), so a frame declaring objects would not
// be the frame its partitions make.
py::object to_text(py::handle part, bool arrow) {
  py::object text = part.attr("astype")("str", py::arg("errors") = "ignore");
  text = text.attr("where")(part.attr("notnull")(), part);
  return text.attr("astype")(py::str(arrow ? "string[pyarrow]" : "object"));
}

// The missing text pandas itself makes: None in an object column up to
// pandas 2, NaN in pandas 3's `str` (read as false and as true).
py::object own_missing_text() {
  py::list cells;
  cells.append(py::str(""));
  cells.append(py::none());
  py::object dtype = mvl::attr("pandas", "Series")(cells).attr("dtype");
  if (dtype_is("is_object_dtype", dtype)) return py::none();
  return dtype.attr("na_value");
}

// "Boolean": the truth of each cell, as pandas reads an object column of
// texts or numbers. Dask holds texts as Arrow strings, which pandas itself
// refuses to read as truths once a cell is missing (so whether a partition
// converts would hang on its cells): their cells are read as the objects
// they stand for, a missing one as the running pandas' own missing text.
// Types pandas cannot read as truths at all (dates, ...) fail on the frame's
// declared type, before any partition runs, and the column stays.
py::object to_boolean(py::handle part) {
  py::object dtype = part.attr("dtype");
  bool cells = dtype_is("is_object_dtype", dtype) || dtype_is("is_string_dtype", dtype) ||
               dtype_is("is_numeric_dtype", dtype) || dtype_is("is_bool_dtype", dtype);
  if (!cells || !dtype_is("is_extension_array_dtype", dtype)) {
    if (!dtype_is("is_object_dtype", dtype)) return part.attr("astype")(py::str("bool"));
    try {
      return part.attr("astype")(py::str("bool"));
    } catch (py::error_already_set& e) {
      mvl::catch_only(e);  // pd.NA among the objects: read below
    }
  }
  py::object objects = part.attr("astype")(py::str("object"));
  objects = objects.attr("where")(objects.attr("notna")(), own_missing_text());
  return objects.attr("astype")(py::str("bool"));
}

// "Date Time": pandas' to_datetime, whose unit in pandas 3 depends on the
// cells (texts: seconds where none is a date, microseconds for dates,
// nanoseconds for finer texts; numbers: seconds on no rows). Every partition
// holds the unit pandas gives a present cell of the column's kind (a date
// text, the number 0); dates keep their own unit, as in pandas.
py::object date_unit(py::handle dtype) {
  py::list cells;
  bool number = dtype_is("is_numeric_dtype", dtype);  // truths too
  cells.append(number ? py::object(py::int_(0)) : py::object(py::str("2000-01-01")));
  py::object probe = mvl::attr("pandas", "Series")(cells);
  if (number) probe = probe.attr("astype")(dtype);
  return mvl::attr("pandas", "to_datetime")(probe).attr("dtype");
}

py::object to_date_time(py::handle part) {
  py::object dtype = part.attr("dtype");
  py::object out = mvl::attr("pandas", "to_datetime")(part, py::arg("errors") = "coerce");
  if (dtype_is("is_datetime64_any_dtype", dtype) || !dtype_is("is_datetime64_dtype", out.attr("dtype")))
    return out;
  py::object unit = date_unit(dtype);
  return mvl::eq(out.attr("dtype"), unit) ? out : out.attr("astype")(unit);
}

// "Decimal", "Double": pandas' to_numeric, in the one floating type of the
// texts' kind (a partition of whole numbers would otherwise come out as
// integers beside another's decimals). Numbers stay as they are.
py::object to_number(py::handle part) {
  py::object dtype = part.attr("dtype");
  py::object out = mvl::attr("pandas", "to_numeric")(part);
  if (dtype_is("is_numeric_dtype", dtype) || dtype_is("is_bool_dtype", dtype)) return out;
  bool nullable = dtype_is("is_extension_array_dtype", out.attr("dtype"));
  return out.attr("astype")(py::str(nullable ? "Float64" : "float64"));
}

py::object convert_part(py::handle self, py::handle part) {
  std::string kind = py::cast<std::string>(self.attr("_kind"));
  if (kind == "text" || kind == "arrow-text") return to_text(part, kind == "arrow-text");
  if (kind == "boolean") return to_boolean(part);
  if (kind == "date-time") return to_date_time(part);
  return to_number(part);
}

void conversion_init(py::handle self, py::handle kind) { self.attr("_kind") = kind; }

py::object conversion_reduce(py::handle self) {
  return py::make_tuple(py::type::of(self), py::make_tuple(self.attr("_kind")));
}

py::object conversion_tokenize(py::handle self) {
  return py::make_tuple(py::str(kConversion), self.attr("_kind"));
}

py::object build_conversion_class() {
  mvl::ClassBuilder cb(kConversion, "moravelcore.wrangle");
  cb.qualname(std::string("WrangleC.") + kConversion);
  cb.doc("Converts one pandas partition of a column to a type, as a column type change does.");
  cb.method("__init__", {"self", mvl::Param("kind").str()}, impl<&conversion_init>);
  cb.method("__call__", {"self", "part"}, impl<&convert_part>);
  cb.method("__reduce__", {"self"}, impl<&conversion_reduce>);
  cb.method("__dask_tokenize__", {"self"}, impl<&conversion_tokenize>);
  return cb.build();
}

// The converted Dask column, declared as its empty form converts; a
// conversion that fails on that form (on the type itself) keeps the column.
py::object dask_convert(py::handle column, const char* kind, bool keep_on_failure) {
  py::object conv = this_module()("WrangleC").attr(kConversion)(py::str(kind));
  py::object meta;
  try {
    meta = conv(column.attr("_meta"));
  } catch (py::error_already_set& e) {
    if (!keep_on_failure) throw;
    mvl::catch_only(e);
    return py::reinterpret_borrow<py::object>(column);
  }
  return column.attr("map_partitions")(conv, py::arg("meta") = meta);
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
  const bool dask = eng_is(eng, {"DASK"});
  py::object column = df[name];
  py::object converted;
  if (eng_is(eng, {"SPARK"})) {
    converted = spark_change_type(column, name, type_kind(type), type);
  } else if (is({"Text", "String"})) {
    if (dask) {
      bool arrow = truthy(mvl::attr("dask.dataframe.utils", "pyarrow_strings_enabled")());
      converted = dask_convert(column, arrow ? "arrow-text" : "text", true);
    } else {
      converted = astype_lenient(column, eng, "str");
      // Missing cells stay missing instead of becoming the text "nan".
      // pandas 3's `str` keeps them missing itself, and stays that type.
      if (!mvl::is_instance(converted.attr("dtype"), mvl::attr("pandas", "StringDtype")))
        converted = converted.attr("where")(column.attr("notnull")(), column);
    }
  } else if (is({"Integer"})) {
    converted = column.attr("astype")(mvl::attr("builtins", "int"));
  } else if (is({"Decimal", "Double"})) {
    if (dask)
      converted = dask_convert(column, "number", false);
    else
      converted = mod.attr("to_numeric")(column);
  } else if (is({"Date Time", "DateTime"})) {
    if (dask) {
      // Each partition converted by pandas, declared as the empty column
      // converts (Dask's own to_datetime declares a one-row column, and
      // assigning it back aligns the frame's empty declaration with that
      // row: its integer columns were declared floats and its truths
      // objects). A column of texts is read as pandas reads it whole.
      converted = dask_date_time_of_texts(column, date_unit(column.attr("dtype")));
      if (!converted) converted = dask_convert(column, "date-time", false);
    } else {
      converted = mod.attr("to_datetime")(column, py::arg("errors") = "coerce");
    }
  } else if (is({"Boolean"})) {
    converted = dask ? dask_convert(column, "boolean", true) : astype_lenient(column, eng, "bool");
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
    // Spark writes a not-a-number into a text column as the text "NaN" and
    // refuses it in a boolean one; its missing cell is the null.
    py::object missing =
        eng_is(engine_of(df), {"RAPIDS", "RAPIDS_DASK", "SPARK"}) ? py::object(py::none()) : np.attr("nan");
    changed = column.attr("replace")(old_v, missing);
    // Each Dask partition takes the type of the cells it holds (integers
    // where it matched nothing, floats where it did), and pandas-on-Spark
    // keeps declaring integers that compute as floats once a cell is null;
    // the frame holds the type that can hold a missing cell. Booleans with
    // missing cells are objects in pandas, which Dask turns into texts at
    // some computes and a Spark column cannot be declared.
    if (eng_is(engine_of(df), {"DASK", "SPARK"})) {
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
  cb.attr(kConversion, build_conversion_class());
  add_spark_types(cb);
  add_dask_date_time_class(cb);
}

void add_update_values(mvl::ClassBuilder& cb) {
  cb.static_method("_step_update_values", {"df", "step"}, impl<&update_values>);
}

}  // namespace mvl::wrangle
