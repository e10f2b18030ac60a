#include "engines/spark/spark_types.hpp"

#include <algorithm>
#include <mvl/client_rows.hpp>
#include <mvl/worker_errors.hpp>
#include <set>
#include <string>

#include "engines/spark/spark_group_own.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

bool dtype_is(const char* test, py::handle dtype) {
  return truthy(mvl::attr("pandas.api.types", test)(dtype));
}

// A numpy date or duration type of no unit (pandas-on-Spark declares the
// result of its to_datetime so), which pandas refuses to build a column of:
// Spark computes nanoseconds.
py::object buildable(py::handle dtype) {
  py::object np_dtype = mvl::attr("numpy", "dtype");
  if (py::isinstance(dtype, np_dtype)) {
    std::string kind = mvl::str(dtype.attr("kind"));
    if ((kind == "M" || kind == "m") &&
        mvl::eq(mvl::attr("numpy", "datetime_data")(dtype)[py::int_(0)], py::str("generic")))
      return np_dtype(py::str(kind + "8[ns]"));
  }
  return py::reinterpret_borrow<py::object>(dtype);
}

}  // namespace

// A pandas-on-Spark frame's columns and types with no rows, made from its
// declared types: no Spark job, and none of to_pandas' notices.
py::object spark_empty(py::handle df) {
  py::object series = mvl::attr("pandas", "Series");
  py::dict columns;
  Py_ssize_t i = 0;
  for (py::handle dtype : df.attr("dtypes").attr("tolist")())
    columns[py::int_(i++)] = series(py::list(), py::arg("dtype") = buildable(dtype));
  return mvl::attr("pandas", "DataFrame")(columns).attr("set_axis")(df.attr("columns"), py::arg("axis") = 1);
}

// Runs `ev` on each batch of a pandas-on-Spark frame with its values' type
// (`dtype`, a type pandas-on-Spark maps to a Spark type) given as
// transform_batch reads it, the evaluator's return annotation: Spark then
// runs no job of its own on the frame's first rows to learn it.
py::object transform_batch_as(py::handle df, py::handle ev, py::handle dtype) {
  py::object returns = mvl::attr("pyspark.pandas", "Series").attr("__class_getitem__")(dtype);
  py::module_ inspect = mvl::imp("inspect");
  py::object parameter = inspect.attr("Parameter");
  py::object part = parameter("part", parameter.attr("POSITIONAL_OR_KEYWORD"));
  py::dict annotations;
  annotations["return"] = returns;
  ev.attr("__annotations__") = annotations;
  ev.attr("__signature__") =
      inspect.attr("Signature")(py::make_tuple(part), py::arg("return_annotation") = returns);
  py::object out = df.attr("pandas_on_spark").attr("transform_batch")(ev);
  py::object made = out.attr("dtype");
  // Texts typed as `str` are declared as numpy's '<U0', which no batch
  // computes: the column read back as Spark's texts is declared as objects,
  // what its batches hold.
  if (py::isinstance(made, mvl::attr("numpy", "dtype")) && mvl::str(made.attr("kind")) == "U")
    return out.attr("spark").attr("transform")(mvl::attr("pyspark.sql.functions", "coalesce"));
  // Spark declares dates of a batch without their unit; it computes them in
  // nanoseconds, and the column says so.
  py::object declared = buildable(made);
  return declared.is(made) ? out : out.attr("astype")(declared);
}

py::list spark_collect(py::handle sdf) {
  return mvl::on_spark([&] {
    return mvl::worker_errors_as_raised(
        [&] { return mvl::spark_job([&] { return sdf.attr("collect")(); }); });
  });
}

py::tuple spark_aggregates(py::handle df, const py::list& exprs) {
  return spark_collect(df.attr("_internal").attr("spark_frame").attr("select")(*exprs))[0];
}

std::string spark_values_kind(py::handle values) {
  py::object dtype = values.attr("dtype");
  auto missing = [&] { return truthy(values.attr("isna")().attr("any")()); };
  if (py::isinstance(dtype, mvl::attr("numpy", "dtype"))) {
    std::string kind = mvl::str(dtype.attr("kind"));
    if (kind == "i" || kind == "u") return "i";
    if (kind == "f" || kind == "c") return "f";
    if (kind == "b" || kind == "M" || kind == "m") return kind;
    if (kind == "O") {
      std::string inferred =
          mvl::str(mvl::attr("pandas.api.types", "infer_dtype")(values, py::arg("skipna") = true));
      if (inferred == "empty") return "";
      if (inferred == "string") return "T";
      if (inferred == "integer") return missing() ? "f" : "i";
      if (inferred == "floating" || inferred == "mixed-integer-float") return "f";
      if (inferred == "boolean") return missing() ? "B" : "b";
      if (inferred == "mixed" || inferred == "mixed-integer") return "X";
      return "O:" + inferred;
    }
    return "O:" + mvl::str(dtype);
  }
  if (dtype_is("is_bool_dtype", dtype)) return missing() ? "B" : "b";
  if (dtype_is("is_integer_dtype", dtype)) return missing() ? "f" : "i";
  if (dtype_is("is_float_dtype", dtype)) return "f";
  if (dtype_is("is_string_dtype", dtype)) return "T";
  return "O:" + mvl::str(dtype);
}

namespace {

// The kinds of ev's values in every row of `df`: a job of its own, whose
// batches give their kind in place of their values, and Spark's distinct
// kinds collected as rows (no Arrow conversion to warn of a failing batch).
std::set<std::string> kinds_of_every_row(py::handle df,
                                         const std::function<py::object(py::handle)>& evaluator) {
  py::object kinds = transform_batch_as(df, evaluator(py::str(kValuesKind)), mvl::attr("builtins", "str"));
  py::object distinct = kinds.attr("drop_duplicates")().attr("to_frame")().attr("spark").attr("frame")();
  std::set<std::string> out;
  for (py::handle row : mvl::spark_job([&] { return distinct.attr("collect")(); }))
    out.insert(mvl::str(row[py::int_(0)]));
  return out;
}

// A name for each kind, for the error of values no Spark column holds.
std::string kind_name(const std::string& kind) {
  if (kind == "i" || kind == "f") return "numbers";
  if (kind == "b" || kind == "B") return "truths";
  if (kind == "T") return "texts";
  if (kind == "X") return "texts beside other values";
  if (kind == "M") return "dates";
  if (kind == "m") return "durations";
  return kind.substr(kind.rfind(':') + 1);
}

}  // namespace

// pandas-on-Spark would learn the type from the frame's first rows (as many
// as compute.shortcut_limit + 1), with its advice that this costs a job:
// the evaluator runs on those rows here, read through the toolkit's quiet
// conversion. Later rows may give other kinds (numbers after texts, a
// fraction after whole numbers), which a type read from the first rows would
// fail on or cut: where the first rows are not the whole frame, every row's
// kind is read (a job of its own) unless texts are already the answer, or
// the formula gives numbers alone and the first rows already make floats.
// Kinds that mix take texts, as a Spark column holds one type (the rows'
// values as texts, as the column-wise form gives); numbers are integers
// only where every row gives a whole number.
SparkRowsType spark_rows_type(py::handle df, const std::function<py::object(py::handle)>& evaluator,
                              bool numbers) {
  py::object limit = mvl::attr("pyspark.pandas", "get_option")("compute.shortcut_limit");
  py::object head = mvl::client_head(df.attr("head")(limit + py::int_(1)));
  py::object values = evaluator(py::none())(head);
  const bool whole = py::len(head) <= py::cast<size_t>(limit);
  const std::string first = spark_values_kind(values);
  const py::object str = mvl::attr("builtins", "str");
  const py::object texts = py::str("string");
  if (first == "T" || first == "X") return {str, first == "T" && whole ? py::object(py::none()) : texts};
  if (first.rfind("O:", 0) == 0) {
    // Other objects: pandas-on-Spark's own reading of them, as before.
    py::object spark = mvl::attr("pyspark.pandas", "from_pandas")(values).attr("spark").attr("data_type");
    std::string name = mvl::str(spark.attr("typeName")());
    if (name == "string" || name == "void") return {str, py::none()};
    return {};
  }
  std::set<std::string> kinds;
  if (whole)
    kinds.insert(first);
  else if (numbers && first == "f")
    // Beside a fraction or a missing value, whole numbers and fractions
    // alike are floats: the other rows' kinds change nothing.
    kinds = {"i", "f"};
  else
    kinds = kinds_of_every_row(df, evaluator);
  // A batch of rows all missing: integers elsewhere are pandas' floats.
  const bool blank = kinds.erase("") > 0;
  auto only = [&](std::initializer_list<const char*> allowed) {
    for (const std::string& k : kinds)
      if (std::find_if(allowed.begin(), allowed.end(), [&](const char* a) { return k == a; }) ==
          allowed.end())
        return false;
    return true;
  };
  // One kind in every row, of a numpy type: the first rows' type, as
  // pandas-on-Spark would read it.
  py::object dtype = values.attr("dtype");
  if (!blank && kinds == std::set<std::string>{first} && py::isinstance(dtype, mvl::attr("numpy", "dtype")) &&
      mvl::str(dtype.attr("kind")) != "O") {
    if (mvl::attr("pyspark.pandas.typedef.typehints", "as_spark_type")(dtype, py::arg("raise_error") = false)
            .is_none())
      return {};
    return {dtype, py::none()};
  }
  py::object pandas_dtype = mvl::attr("pandas.api.types", "pandas_dtype");
  // No row gives a value: texts (Spark's column of no type is one no file
  // format writes).
  if (kinds.empty()) return {str, py::none()};
  if (!blank && kinds == std::set<std::string>{"i"}) return {pandas_dtype("int64"), py::none()};
  if (only({"i", "f"})) return {pandas_dtype("float64"), py::str("float64")};
  if (only({"b", "B"})) return {pandas_dtype("boolean"), py::str("boolean")};
  if (kinds == std::set<std::string>{"M"}) return {pandas_dtype("datetime64[ns]"), py::str("datetime64[ns]")};
  // Durations beside a batch of missing ones: durations, with NaT, as pandas
  // gives them (the batch of none present holds objects).
  if (kinds == std::set<std::string>{"m"})
    return {pandas_dtype("timedelta64[ns]"), py::str("timedelta64[ns]")};
  if (only({"i", "f", "b", "B", "T", "X", "M", "m"})) return {str, texts};
  std::string names;
  std::set<std::string> named;
  for (const std::string& k : kinds)
    if (named.insert(kind_name(k)).second) names += (names.empty() ? "" : ", ") + kind_name(k);
  mvl::type_error(
      "The formula's rows give " + names +
      ", which no one Spark column holds; give the step a formula whose rows give one kind of value");
}

namespace {

// pandas-on-Spark takes the target type alone; a failed conversion leaves
// the column as it was, as errors="ignore" does.
py::object astype_or_keep(py::handle column, const char* dtype) {
  try {
    return column.attr("astype")(dtype);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    return py::reinterpret_borrow<py::object>(column);
  }
}

// pandas-on-Spark's to_numeric reads texts as 32-bit floats; this is its
// reading in 64 bits: a text that is no number fails the job, as there,
// and the empty text is a missing number, as pandas reads it.
py::object spark_double(py::handle scol) {
  py::module_ f = mvl::imp("pyspark.sql.functions");
  py::object cast = scol.attr("cast")(py::str("double"));
  py::object ok = scol.attr("isNull")()
                      .attr("__or__")(scol.attr("__eq__")(py::str("")))
                      .attr("__or__")(cast.attr("isNotNull")());
  return f.attr("when")(f.attr("assert_true")(ok).attr("isNull")(), cast);
}

py::object spark_truth(py::handle scol) { return scol.attr("cast")(py::str("boolean")); }

// column.spark.transform(fn), fn a Spark column's function of one Spark
// column, named for Spark's plan.
template <auto Fn>
py::object spark_transformed(py::handle column, const char* name) {
  py::object f = mvl::make_func(
      {.name = name, .qualname = name, .module = "moravelcore.wrangle", .params = {"scol"}, .body = impl<Fn>});
  return column.attr("spark").attr("transform")(f);
}

// A date's number is pandas' nanoseconds since 1970 of the date as pandas
// shows it: pandas-on-Spark shows a Spark timestamp (an instant) at its
// time in the session's zone, where Spark's own cast counts the instant's
// seconds. Spark holds microseconds, so the nanoseconds are exact.
py::object spark_nanoseconds(py::handle scol) {
  py::module_ f = mvl::imp("pyspark.sql.functions");
  py::object instant = scol.attr("cast")(py::str("timestamp"));
  py::object shown = f.attr("from_utc_timestamp")(instant, f.attr("current_timezone")());
  return f.attr("unix_micros")(shown).attr("__mul__")(py::int_(1000));
}

py::object date_nanoseconds(py::handle column) {
  return spark_transformed<&spark_nanoseconds>(column, "_spark_nanoseconds");
}

// A duration's number is its nanoseconds, as pandas counts them: Spark's
// day-time intervals hold microseconds, read as seconds with their
// fraction (no time zone is involved).
py::object duration_nanoseconds(py::handle scol) {
  py::object seconds = scol.attr("cast")(py::str("interval second")).attr("cast")(py::str("decimal(38,6)"));
  return seconds.attr("__mul__")(py::int_(1000000)).attr("cast")(py::str("bigint")).attr("__mul__")(py::int_(1000));
}

py::object whole_nanoseconds(py::handle scol, py::handle refusal, bool durations) {
  py::module_ f = mvl::imp("pyspark.sql.functions");
  return f.attr("when")(scol.attr("isNull")(), f.attr("raise_error")(refusal))
      .attr("otherwise")(durations ? duration_nanoseconds(scol) : spark_nanoseconds(scol));
}

bool naive_dates(py::handle dtype);
bool durations(py::handle dtype);

py::object to_numeric(py::handle column) {
  py::object dtype = column.attr("dtype");
  if (dtype_is("is_numeric_dtype", dtype) || dtype_is("is_bool_dtype", dtype))
    return py::reinterpret_borrow<py::object>(column);
  // In pandas' nullable integers, a missing date missing, as the pandas
  // engine gives them where one is (the type is declared before any row is
  // read; floats would cut the nanoseconds past 2^53).
  if (naive_dates(dtype)) return date_nanoseconds(column).attr("astype")(py::str("Int64"));
  if (durations(dtype))
    return spark_transformed<&duration_nanoseconds>(column, "_spark_duration_nanoseconds").attr("astype")("Int64");
  return spark_transformed<&spark_double>(column, "_spark_double");
}

// "Date Time": pandas-on-Spark holds dates as Spark timestamps, instants
// without a zone of their own, and its pandas API has no type for dates
// with a zone: they are refused, by the step, on Spark.
[[noreturn]] void refuse_zoned(py::handle name, py::handle type_text, py::handle first) {
  std::string msg = "CHANGE_COLUMN_TYPE to " + mvl::repr(type_text) + " of column " + mvl::repr(name) +
                    " on the Spark engine: the dates have a time zone";
  if (!first.is_none()) msg += " (the first is " + mvl::repr(first) + ")";
  msg +=
      ", which the pandas API on Spark cannot hold; change the type on pandas or Dask, or take the zone out "
      "of the texts first";
  mvl::value_error(msg);
}

bool naive_dates(py::handle dtype) {
  return py::isinstance(dtype, mvl::attr("numpy", "dtype")) && mvl::eq(dtype.attr("kind"), py::str("M"));
}

bool durations(py::handle dtype) {
  return py::isinstance(dtype, mvl::attr("numpy", "dtype")) && mvl::eq(dtype.attr("kind"), py::str("m"));
}

// One batch converted as pandas converts the whole column: in the format
// pandas infers from the column's first text ("mixed" where it infers
// none), which a batch would otherwise infer from its own first text.
py::object date_time_batch(py::handle part, py::handle format, py::handle name, py::handle type_text) {
  py::object to_datetime = mvl::attr("pandas", "to_datetime");
  py::object out = format.is_none()
                       ? to_datetime(part, py::arg("errors") = "coerce")
                       : to_datetime(part, py::arg("errors") = "coerce", py::arg("format") = format);
  py::object dtype = out.attr("dtype");
  if (!naive_dates(dtype)) refuse_zoned(name, type_text, py::none());
  if (!mvl::eq(dtype, py::str("datetime64[ns]"))) out = out.attr("astype")(py::str("datetime64[ns]"));
  // Spark's timestamps hold microseconds: a finer date (a number is read
  // as nanoseconds since 1970) would lose its nanoseconds without a word.
  if (truthy(out.attr("dt").attr("nanosecond").attr("gt")(0).attr("any")()))
    mvl::value_error(
        "CHANGE_COLUMN_TYPE to " + mvl::repr(type_text) + " of column " + mvl::repr(name) +
        " on the Spark engine: the dates have nanoseconds (a number is read as nanoseconds since "
        "1970), which Spark's timestamps cannot hold (they hold microseconds)");
  return out;
}

// The first cell pandas' format inference reads: the first present text
// that is not empty, not a missing-date text and not now or today.
py::object first_text(py::handle column) {
  py::module_ f = mvl::imp("pyspark.sql.functions");
  py::object frame = column.attr("to_frame")().attr("spark").attr("frame")().attr("toDF")("v");
  py::object v = f.attr("col")("v");
  py::list skipped;
  for (const char* t : {"", "NaT", "nat", "NAT", "nan", "NaN", "NAN", "now", "today"})
    skipped.append(py::str(t));
  py::object keep = v.attr("isNotNull")().attr("__and__")(v.attr("isin")(skipped).attr("__invert__")());
  py::object row = frame.attr("where")(keep).attr("first")();
  return row.is_none() ? py::none() : py::object(row[py::int_(0)]);
}

py::object to_date_time(py::handle column, py::handle name, py::handle type_text) {
  py::object format = py::none();
  if (py::isinstance(column.attr("spark").attr("data_type"), mvl::attr("pyspark.sql.types", "StringType"))) {
    py::object first = first_text(column);
    format = py::str("mixed");
    if (!first.is_none()) {
      py::object guessed = mvl::attr("pandas.tseries.api", "guess_datetime_format")(first);
      if (!guessed.is_none()) format = guessed;
      py::list one;
      one.append(first);
      py::object probe = mvl::attr("pandas", "Series")(one, py::arg("dtype") = "object");
      probe =
          mvl::attr("pandas", "to_datetime")(probe, py::arg("errors") = "coerce", py::arg("format") = format);
      if (!naive_dates(probe.attr("dtype"))) refuse_zoned(name, type_text, first);
    }
  }
  py::object bound = mvl::attr("functools", "partial")(
      this_module()("WrangleC").attr("_spark_date_time_batch"), py::arg("format") = format,
      py::arg("name") = name, py::arg("type_text") = type_text);
  return transform_batch_as(column, bound, mvl::attr("numpy", "dtype")("datetime64[ns]"));
}

// A categorical's values: pandas-on-Spark holds its codes, and reads a
// missing cell's code (-1) as a present number (to_numeric gave the codes)
// and its astype(str) as the text "None".
py::object categories_decoded(py::handle scol, py::handle categories, py::handle spark_type) {
  py::module_ f = mvl::imp("pyspark.sql.functions");
  py::list values;
  for (py::handle v : categories) values.append(f.attr("lit")(v));
  py::object out = f.attr("lit")(py::none());
  // One array of the categories, not a branch each: a column has
  // thousands of them.
  if (py::len(values))
    out = f.attr("when")(scol.attr("__ge__")(py::int_(0)), f.attr("array")(*values).attr("__getitem__")(scol));
  return spark_type.is_none() ? out : out.attr("cast")(spark_type);
}

}  // namespace

py::object decoded_categories(py::handle column) {
  py::object categories = column.attr("dtype").attr("categories");
  py::object spark_type = mvl::attr("pyspark.pandas.typedef.typehints", "as_spark_type")(
      categories.attr("dtype"), py::arg("raise_error") = false);
  py::object bound = mvl::attr("functools", "partial")(
      this_module()("WrangleC").attr("_spark_categories_decoded"), py::arg("categories") = categories.attr("tolist")(),
      py::arg("spark_type") = spark_type);
  return column.attr("cat").attr("codes").attr("spark").attr("transform")(bound);
}

py::object spark_frame_of_values(py::handle df) {
  py::object sdf = df.attr("spark").attr("frame")();
  py::list dtypes = df.attr("dtypes").attr("tolist")();
  py::list names = sdf.attr("columns");
  if (py::len(dtypes) != py::len(names)) return sdf;
  py::object categorical = mvl::attr("pandas", "CategoricalDtype");
  py::object as_spark_type = mvl::attr("pyspark.pandas.typedef.typehints", "as_spark_type");
  py::list columns;
  bool decoded = false;
  for (size_t i = 0; i < py::len(dtypes); ++i) {
    py::object scol = sdf.attr("__getitem__")(py::int_(i));
    py::handle dtype = dtypes[i];
    if (mvl::is_instance(dtype, categorical)) {
      py::object categories = dtype.attr("categories");
      py::object spark_type = as_spark_type(categories.attr("dtype"), py::arg("raise_error") = false);
      scol = categories_decoded(scol, categories.attr("tolist")(), spark_type).attr("alias")(names[i]);
      decoded = true;
    }
    columns.append(scol);
  }
  return decoded ? sdf.attr("select")(*columns) : sdf;
}

namespace {

// pandas' truth of a date is that of its nanoseconds since 1970 as pandas
// shows it (only 1970-01-01 00:00 is false), and NaT's is true; so for a
// duration (only a zero one is false).
py::object nonzero_or_missing(py::object nanoseconds, py::handle scol) {
  py::module_ f = mvl::imp("pyspark.sql.functions");
  return f.attr("when")(scol.attr("isNull")(), py::bool_(true)).attr("otherwise")(nanoseconds.attr("__ne__")(py::int_(0)));
}

py::object date_truths(py::handle scol) { return nonzero_or_missing(spark_nanoseconds(scol), scol); }
py::object duration_truths(py::handle scol) { return nonzero_or_missing(duration_nanoseconds(scol), scol); }

}  // namespace

py::object spark_change_type(py::handle given, py::handle name, const std::string& kind,
                             py::handle type_text) {
  py::object column = py::reinterpret_borrow<py::object>(given);
  const bool categories = mvl::is_instance(column.attr("dtype"), mvl::attr("pandas", "CategoricalDtype"));
  if (categories) column = decoded_categories(column);
  if (kind == "text") {
    // Missing cells stay missing instead of becoming the text "nan" (Spark's
    // where takes no other column of another type).
    return astype_or_keep(column, "str").attr("where")(column.attr("notnull")(), py::none());
  }
  if (kind == "integer") {
    const bool of_durations = durations(column.attr("dtype"));
    if (!naive_dates(column.attr("dtype")) && !of_durations)
      return column.attr("astype")(mvl::attr("builtins", "int"));
    // pandas refuses a missing date, whose nanoseconds pandas-on-Spark
    // would hold as floats: refused when the frame computes, as on Dask.
    // Spark's own cast gave seconds.
    std::string refusal = "CHANGE_COLUMN_TYPE to " + mvl::str(type_text) + " of the column " + mvl::repr(name) +
                          ": a " + (of_durations ? "duration" : "date") +
                          " is missing, and an Integer column holds no missing cell (fill them first, or use Decimal)";
    py::object bound = mvl::attr("functools", "partial")(this_module()("WrangleC").attr("_spark_whole_nanoseconds"),
                                                          py::arg("refusal") = py::str(refusal),
                                                          py::arg("durations") = py::bool_(of_durations));
    return column.attr("spark").attr("transform")(bound).attr("astype")(mvl::attr("builtins", "int"));
  }
  if (kind == "number") return to_numeric(column);
  if (kind == "date-time") return to_date_time(column, name, type_text);
  // "Boolean": pandas reads a missing cell as true (NaN is truthy), Spark's
  // cast reads its null as false. Spark holds every missing cell as null, so
  // each reads as pandas reads a missing cell it read from a file.
  // pandas-on-Spark's astype refuses pandas' nullable numbers holding a
  // missing cell ("Cannot convert integrals with missing values to bool"),
  // which kept the column's numbers: Spark's own cast gives their truths, in
  // pandas' nullable truths with the missing cell kept, as pandas gives them.
  py::object dtype = column.attr("dtype");
  if (naive_dates(dtype)) return spark_transformed<&date_truths>(column, "_spark_date_truths");
  if (durations(dtype)) return spark_transformed<&duration_truths>(column, "_spark_duration_truths");
  py::object converted = astype_or_keep(column, "bool");
  // pandas reads a categorical's missing cell as missing, among objects:
  // Spark holds no objects, and keeps it missing in pandas' nullable truths.
  if (categories && !converted.is(column))
    return converted.attr("where")(column.attr("notnull")(), py::none()).attr("astype")(py::str("boolean"));
  if (converted.is(column) && !py::isinstance(dtype, mvl::attr("numpy", "dtype")) &&
      dtype_is("is_numeric_dtype", dtype) && !dtype_is("is_bool_dtype", dtype)) {
    return spark_transformed<&spark_truth>(column, "_spark_truth").attr("astype")("boolean");
  }
  if (converted.is(column)) return converted;
  return converted.attr("where")(column.attr("notnull")(), py::bool_(true));
}

namespace {

bool is_one_of(py::handle fn, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (mvl::eq(fn, py::str(n))) return true;
  return false;
}

// Aggregations that give a truth column's own type back (and the counts,
// whose type is none of the column's).
bool keeps_truths(py::handle fn) { return is_one_of(fn, {"min", "max", "first", "last"}); }
bool counts(py::handle fn) { return is_one_of(fn, {"count", "nunique", "size"}); }

}  // namespace

namespace {

// pandas' sum of a group whose cells are all missing is 0, where Spark SQL's
// is null. (Texts' sums are the engine's own, elsewhere.)
py::object sums_of_nothing_zero(py::object res, py::handle agg, py::handle flat) {
  py::dict filled;
  size_t i = 0;
  py::object dtypes = res.attr("dtypes");
  for (py::handle item : agg.attr("items")()) {
    py::tuple kv = py::reinterpret_borrow<py::tuple>(item);
    if (py::isinstance<py::str>(kv[1])) return res;  // the length error of the flattened names
    for (py::handle fn : kv[1]) {
      py::object name = flat[py::int_(i++)];
      if (mvl::eq(fn, py::str("sum")) && dtype_is("is_numeric_dtype", dtypes[name]) &&
          !dtype_is("is_bool_dtype", dtypes[name]))
        filled[name] = py::int_(0);
    }
  }
  return py::len(filled) ? res.attr("fillna")(filled) : res;
}

}  // namespace

// Spark SQL has no `var` (its `variance` is the sample variance, as pandas'
// var), and sums, averages and spreads of numbers only: pandas reads truths
// as 0 and 1 there (a sum counts the trues), so a truth column that has such
// an aggregation is aggregated as 0/1 integers, and its min, max, first and
// last are truths again.
py::object spark_group_agg(py::handle df, py::handle keys, py::handle agg, py::handle flat) {
  if (py::object own = spark_group_own(df, keys, agg, flat)) return own;
  py::object columns = df.attr("columns");
  py::list key_list;
  if (py::isinstance<py::str>(keys))
    key_list.append(keys);
  else if (py::isinstance<py::list>(keys) || py::isinstance<py::tuple>(keys))
    key_list = py::list(py::reinterpret_borrow<py::object>(keys));
  py::dict mapped, as_numbers;
  // Truths held beside missing cells are declared objects: their sums and
  // means are taken of them as 0/1 integers too (Spark's sum of truths
  // failed), and their min, max, first and last apart, of the truths.
  py::dict numbers_of_objects, rest;
  py::list numbers_flat, rest_flat;
  size_t at = 0;
  for (py::handle item : agg.attr("items")()) {
    py::tuple kv = py::reinterpret_borrow<py::tuple>(item);
    if (py::isinstance<py::str>(kv[1])) {  // the length error of the flattened names
      mapped[kv[0]] = kv[1];
      continue;
    }
    py::list fns;
    bool numeric = false;
    for (py::handle fn : kv[1]) {
      // pandas' quantile of a group's aggregate is its median (q = 0.5),
      // which Spark computes exactly; its own quantile is approximate.
      fns.append(mvl::eq(fn, py::str("var"))        ? py::str("variance")
                 : mvl::eq(fn, py::str("quantile")) ? py::str("median")
                                                    : py::reinterpret_borrow<py::object>(fn));
      numeric = numeric || !(keeps_truths(fn) || counts(fn));
    }
    mapped[kv[0]] = fns;
    const bool listed = !key_list.contains(kv[0]) && columns.contains(kv[0]);
    if (numeric && listed && dtype_is("is_bool_dtype", df.attr("dtypes")[kv[0]]))
      as_numbers[kv[0]] = py::str("int64");
    const bool object_truths = numeric && listed && mvl::eq(df.attr("dtypes")[kv[0]], py::str("O")) &&
                               py::isinstance(df[kv[0]], mvl::attr("pyspark.pandas", "Series")) &&
                               py::isinstance(df[kv[0]].attr("spark").attr("data_type"),
                                              mvl::attr("pyspark.sql.types", "BooleanType"));
    py::list num_fns, rest_fns;
    for (py::handle fn : kv[1]) {
      const bool as_number = object_truths && !(keeps_truths(fn) || counts(fn));
      (as_number ? num_fns : rest_fns).append(fn);
      (as_number ? numbers_flat : rest_flat).append(flat[py::int_(at++)]);
    }
    if (py::len(num_fns)) numbers_of_objects[kv[0]] = num_fns;
    if (py::len(rest_fns)) rest[kv[0]] = rest_fns;
  }
  if (py::len(numbers_of_objects) && at == py::len(flat)) {
    py::dict to_numbers;
    for (auto kv : numbers_of_objects) to_numbers[kv.first] = py::str("int64");
    py::object res = spark_group_agg(df.attr("astype")(to_numbers), keys, numbers_of_objects, numbers_flat);
    if (py::len(rest)) res = spark_group_agg(df, keys, rest, rest_flat).attr("join")(res);
    res = res[py::list(py::reinterpret_borrow<py::object>(flat))];
    return res;
  }
  py::object frame =
      py::len(as_numbers) ? df.attr("astype")(as_numbers) : py::reinterpret_borrow<py::object>(df);
  py::object res = frame.attr("groupby")(keys).attr("agg")(mapped);
  res.attr("columns") = flat;
  res = sums_of_nothing_zero(res, agg, flat);
  if (!py::len(as_numbers)) return res;
  py::dict back;
  size_t i = 0;
  for (py::handle item : agg.attr("items")()) {
    py::tuple kv = py::reinterpret_borrow<py::tuple>(item);
    for (py::handle fn : kv[1]) {
      if (as_numbers.contains(kv[0]) && keeps_truths(fn)) back[flat[py::int_(i)]] = py::str("bool");
      ++i;
    }
  }
  return py::len(back) ? res.attr("astype")(back) : res;
}

py::object spark_mask(py::object mask) {
  // pandas' text tests on pandas' string type give its nullable truths,
  // whose missing cell pandas' own filter reads as false.
  py::object dtype = mask.attr("dtype");
  if (dtype_is("is_bool_dtype", dtype) && dtype_is("is_extension_array_dtype", dtype))
    return mask.attr("fillna")(py::bool_(false)).attr("astype")(py::str("bool"));
  return mask;
}

void add_spark_types(mvl::ClassBuilder& cb) {
  cb.static_method("_spark_date_time_batch", {"part", "format", "name", "type_text"}, impl<&date_time_batch>);
  cb.static_method("_spark_whole_nanoseconds", {"scol", "refusal", "durations"}, impl<&whole_nanoseconds>);
  cb.static_method("_spark_categories_decoded", {"scol", "categories", "spark_type"}, impl<&categories_decoded>);
}

}  // namespace mvl::wrangle
