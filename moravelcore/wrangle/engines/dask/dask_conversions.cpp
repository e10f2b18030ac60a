// Dask's column conversions for "Change Type": each pandas partition
// converted by pandas, and the frame declared as its empty form converts.
#include "engines/dask/dask_conversions.hpp"

#include <string>

#include "column_edit.hpp"
#include "engines/dask/dask_date_time.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

bool dtype_is(const char* test, py::handle dtype) {
  return truthy(mvl::attr("pandas.api.types", test)(dtype));
}

// A Dask column is converted one pandas partition at a time, and every
// partition must come out in the one type the frame declares, which is
// known before any cell is read. So the conversions below depend on the
// column's type only, never on which cells a partition happens to hold.
constexpr const char* kConversion = "_ColumnConversion";

// Whether pandas writes a column's whole numbers as floats beside a
// missing cell: Arrow's integers before pandas 3, a categorical of whole
// numbers from pandas 3 on (`probe_dtype` names the one probed).
bool floats_beside_missing(const char* probe_dtype) {
  py::list cells;
  cells.append(py::int_(1));
  cells.append(py::none());
  py::object probe = mvl::attr("pandas", "Series")(cells, py::arg("dtype") = probe_dtype);
  return mvl::str(probe.attr("astype")("str").attr("iloc")[py::int_(0)]) != "1";
}

bool arrow_integers(py::handle dtype) {
  return mvl::is_instance(dtype, mvl::attr("pandas", "ArrowDtype")) &&
         truthy(mvl::attr("pyarrow.types", "is_integer")(dtype.attr("pyarrow_dtype")));
}

bool whole_categories(py::handle dtype) {
  return mvl::is_instance(dtype, mvl::attr("pandas", "CategoricalDtype")) &&
         dtype_is("is_integer_dtype", dtype.attr("categories").attr("dtype"));
}

// A type whose texts pandas writes in a form of the whole column.
bool text_of_whole_column(py::handle dtype) {
  if (dtype_is("is_datetime64_any_dtype", dtype) || dtype_is("is_timedelta64_dtype", dtype))
    return !mvl::is_instance(dtype, mvl::attr("pandas", "ArrowDtype"));
  if (arrow_integers(dtype)) return floats_beside_missing("int64[pyarrow]");
  return whole_categories(dtype) && floats_beside_missing("category");
}

// The finest kind of cell of one partition, for its texts' form: for dates
// and durations 0 where every one is a whole day, 1 whole seconds, 2
// milliseconds, 3 microseconds, 4 nanoseconds (the fields of the time
// pandas shows, its zone's); for whole numbers 1 where one is missing.
py::object finest_cell(py::handle part) {
  py::object dtype = part.attr("dtype");
  long finest = 0;
  if (arrow_integers(dtype) || whole_categories(dtype)) {
    finest = truthy(part.attr("isna")().attr("any")()) ? 1 : 0;
  } else {
    py::object dt = part.attr("dropna")().attr("dt");
    auto any_nonzero = [](py::object field) { return truthy(field.attr("ne")(py::int_(0)).attr("any")()); };
    const bool durations = dtype_is("is_timedelta64_dtype", dtype);
    py::object micro = dt.attr(durations ? "microseconds" : "microsecond");
    if (any_nonzero(dt.attr(durations ? "nanoseconds" : "nanosecond")))
      finest = 4;
    else if (any_nonzero(micro.attr("mod")(py::int_(1000))))
      finest = 3;
    else if (any_nonzero(micro))
      finest = 2;
    else if (durations ? any_nonzero(dt.attr("seconds"))
                       : any_nonzero(dt.attr("hour")) || any_nonzero(dt.attr("minute")) ||
                             any_nonzero(dt.attr("second")))
      finest = 1;
  }
  py::list one;
  one.append(py::int_(finest));
  return mvl::attr("pandas", "Series")(one, py::arg("dtype") = "int64");
}

// One cell of the column's finest kind, in the partition's type; null
// where the partition's own cells choose the column's form.
py::object form_witness(py::handle dtype, py::handle finest) {
  if (finest.is_none()) return py::object();
  const long k = py::cast<long>(finest);
  if (k == 0) return py::object();
  py::object pd = mvl::imp("pandas");
  py::list cell;
  if (arrow_integers(dtype) || whole_categories(dtype)) {
    cell.append(py::none());
    return pd.attr("Series")(cell, py::arg("dtype") = dtype);
  }
  // numpy's own: pandas' reading of a text of a duration warns on the
  // newest numpy.
  static constexpr const char* kUnits[] = {"", "s", "ms", "us", "ns"};
  py::object np = mvl::imp("numpy");
  py::object step = np.attr("timedelta64")(py::int_(1), py::str(kUnits[k]));
  if (dtype_is("is_timedelta64_dtype", dtype)) {
    cell.append(step);
    return pd.attr("Series")(cell).attr("astype")(dtype);
  }
  // A day of no change of clocks, in the column's zone.
  cell.append(np.attr("datetime64")(py::str("2000-01-03"), py::str("ns")).attr("__add__")(step));
  py::object witness = pd.attr("Series")(cell);
  py::object tz = py::getattr(dtype, "tz", py::none());
  if (!tz.is_none()) witness = witness.attr("dt").attr("tz_localize")(tz);
  return witness.attr("astype")(dtype);
}

// "Text": pandas' text of each cell, missing cells kept, in Dask's own text
// type: Dask turns object columns into Arrow strings at some computes (its
// partitions, not the whole frame), so a frame declaring objects would not
// be the frame its partitions make.
//
// Some types' cells pandas writes in a form chosen from the whole column:
// dates (a date alone where every time is midnight, else the digits of
// the finest second), durations (days alone where all are whole days), and
// before pandas 3 Arrow's integers (floats where a cell is missing). Each
// partition is written with a cell of the column's finest kind beside it
// (`finest`, from whole_column_form), so pandas chooses the column's form.
py::object to_text(py::handle part, bool arrow, py::handle finest) {
  // A cell pandas cannot write as a text fails the compute, as it fails
  // the step on pandas (the partition kept its cells, declared texts).
  py::object text;
  if (py::object witness = form_witness(part.attr("dtype"), finest)) {
    py::list joined;
    joined.append(part);
    joined.append(witness);
    text = mvl::attr("pandas", "concat")(joined).attr("astype")("str");
    text = text.attr("iloc")[py::slice(0, (Py_ssize_t)py::len(part), 1)];
  } else {
    text = part.attr("astype")("str");
  }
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
// pandas' nullable numbers (Int64, Float64, Arrow's) are truths by their
// number (0 false, any other true) in pandas' nullable truths, their
// missing cells kept missing; pandas' nullable truths (`boolean`, Arrow's)
// stay those truths, a missing one missing, as pandas keeps them. Dask
// declares that type before it reads a cell, so with a missing cell or
// without. Types pandas cannot read as truths at all (dates, ...) fail on
// the frame's declared type, before any partition runs, and the column
// stays.
py::object to_boolean(py::handle part) {
  py::object dtype = part.attr("dtype");
  // pandas reads a categorical's cells by its categories, a missing one
  // kept missing among objects (truths where none is missing): objects
  // either way, the one type every partition can come out in.
  if (mvl::is_instance(dtype, mvl::attr("pandas", "CategoricalDtype")))
    return part.attr("astype")(py::str("bool")).attr("astype")(py::str("object"));
  if (dtype_is("is_extension_array_dtype", dtype) && dtype_is("is_numeric_dtype", dtype) &&
      !dtype_is("is_bool_dtype", dtype))
    return part.attr("ne")(py::int_(0)).attr("astype")(py::str("boolean"));
  // By name: pandas' nullable truths, kept.
  const std::string name = mvl::str(dtype);
  if (name == "boolean" || name == "bool[pyarrow]") return part.attr("astype")(py::str("boolean"));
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

}  // namespace

py::object column_truths(py::handle part) { return to_boolean(part); }

namespace {

// "Date Time": pandas' to_datetime, whose unit in pandas 3 depends on the
// cells (texts: seconds where none is a date, microseconds for dates,
// nanoseconds for finer texts; numbers: seconds on no rows). Every partition
// holds the unit pandas gives a present cell of the column's kind (a date
// text, the number 0); dates keep their own unit, as in pandas.
py::object date_unit(py::handle given) {
  py::object dtype = py::reinterpret_borrow<py::object>(given);
  // A categorical's cells are read by its categories.
  if (mvl::is_instance(dtype, mvl::attr("pandas", "CategoricalDtype"))) {
    dtype = dtype.attr("categories").attr("dtype");
    if (dtype_is("is_datetime64_any_dtype", dtype)) return dtype;
  }
  py::list cells;
  // Arrow's truths are no numbers to pandas, but convert as numpy's do.
  bool number = dtype_is("is_numeric_dtype", dtype) || dtype_is("is_bool_dtype", dtype);
  cells.append(number ? py::object(py::int_(0)) : py::object(py::str("2000-01-01")));
  py::object probe = mvl::attr("pandas", "Series")(cells);
  if (number) probe = probe.attr("astype")(dtype);
  // Coerced, as the step converts: truths are no dates, and pandas refuses
  // them otherwise.
  return mvl::attr("pandas", "to_datetime")(probe, py::arg("errors") = "coerce").attr("dtype");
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
  // pandas keeps Arrow's truths as they are, but gives an empty column of
  // them (the frame's declaration) as Arrow's integers.
  if (mvl::str(dtype) == "bool[pyarrow]") return out.attr("astype")(dtype);
  if (dtype_is("is_numeric_dtype", dtype) || dtype_is("is_bool_dtype", dtype)) return out;
  // A date's or a duration's number is its nanoseconds; pandas gives NaT
  // the smallest integer, which is no date's: a missing one stays missing,
  // in pandas' nullable integers, as the pandas engine gives them (floats
  // cut the nanoseconds of a date past 2^53).
  if (dtype_is("is_datetime64_any_dtype", dtype) || dtype_is("is_timedelta64_dtype", dtype))
    return out.attr("astype")(py::str("Int64")).attr("where")(part.attr("notna")());
  bool nullable = dtype_is("is_extension_array_dtype", out.attr("dtype"));
  return out.attr("astype")(py::str(nullable ? "Float64" : "float64"));
}

// "Integer" of dates and durations: their nanoseconds, refused where one is missing
// as pandas refuses any missing cell there (NaT would be the smallest
// integer).
py::object dates_to_integer(py::handle part) {
  if (truthy(part.attr("hasnans"))) mvl::value_error("Cannot convert NaT values to integer");
  return part.attr("astype")(mvl::attr("builtins", "int"));
}

py::object convert_cells(const std::string& kind, py::handle part, py::handle finest) {
  if (kind == "integer") return dates_to_integer(part);
  if (kind == "values-integer") return part.attr("astype")(mvl::attr("builtins", "int"));
  if (kind == "finest-cell") return finest_cell(part);
  if (kind == "text" || kind == "arrow-text") return to_text(part, kind == "arrow-text", finest);
  if (kind == "boolean") return to_boolean(part);
  if (kind == "date-time") return to_date_time(part);
  return to_number(part);
}

py::object convert_part(py::handle self, py::handle part, py::handle finest) {
  std::string kind = py::cast<std::string>(self.attr("_kind"));
  py::object step = self.attr("_step");
  if (step.is_none()) return convert_cells(kind, part, finest);
  try {
    return convert_cells(kind, part, finest);
  } catch (py::error_already_set& e) {
    // Said as the pandas engine says it, with the cells of the partition
    // that failed (the frame's other partitions are not read for it).
    mvl::catch_only(e, {PyExc_ValueError, PyExc_TypeError});
    py::object exc_type = e.type();
    std::string cause = mvl::str(e.value());
    std::string cells;
    {
      mvl::Handling h(e);
      const std::string refused = kind == "values-integer" ? "integer" : "number";
      cells = mvl::try_host([&] { return cells_refused(part, refused); },
                            [](py::error_already_set&) { return std::string(); });
    }
    std::string msg = mvl::str(step) + ": " +
                      (cells.empty() ? cause : "in one partition, " + cells + " (" + cause + ")");
    PyErr_SetObject(exc_type.ptr(), py::str(msg).ptr());
    throw py::error_already_set();
  }
}

void conversion_init(py::handle self, py::handle kind, py::handle step) {
  self.attr("_kind") = kind;
  self.attr("_step") = step;
}

py::object conversion_reduce(py::handle self) {
  return py::make_tuple(py::type::of(self), py::make_tuple(self.attr("_kind"), self.attr("_step")));
}

py::object conversion_tokenize(py::handle self) {
  return py::make_tuple(py::str(kConversion), self.attr("_kind"), self.attr("_step"));
}

py::object build_conversion_class() {
  mvl::ClassBuilder cb(kConversion, "moravelcore.wrangle");
  cb.qualname(std::string("WrangleC.") + kConversion);
  cb.doc("Converts one pandas partition of a column to a type, as a column type change does.");
  cb.method("__init__", {"self", mvl::Param("kind").str(), mvl::Param("step").none()},
            impl<&conversion_init>);
  cb.method("__call__", {"self", "part", mvl::Param("finest").none()}, impl<&convert_part>);
  cb.method("__reduce__", {"self"}, impl<&conversion_reduce>);
  cb.method("__dask_tokenize__", {"self"}, impl<&conversion_tokenize>);
  return cb.build();
}

}  // namespace

// The converted Dask column, declared as its empty form converts; a
// conversion that fails on that form (on the type itself) keeps the column.
py::object dask_convert(py::handle column, const char* kind, bool keep_on_failure,
                        py::handle step = py::none()) {
  py::object conv = this_module()("WrangleC").attr(kConversion)(py::str(kind), step);
  py::object meta;
  try {
    meta = conv(column.attr("_meta"));
  } catch (py::error_already_set& e) {
    if (!keep_on_failure) throw;
    mvl::catch_only(e);
    return py::reinterpret_borrow<py::object>(column);
  }
  if (std::string(kind).find("text") != std::string::npos && text_of_whole_column(column.attr("dtype"))) {
    // The column's finest cell, read as the frame computes (a pass of its
    // own over the column, before its texts are written).
    py::object finest_of = this_module()("WrangleC").attr(kConversion)(py::str("finest-cell"), py::none());
    py::object finest = column.attr("map_partitions")(finest_of, py::arg("meta") = finest_of(column.attr("_meta")))
                            .attr("max")();
    return column.attr("map_partitions")(conv, finest, py::arg("meta") = meta);
  }
  return column.attr("map_partitions")(conv, py::arg("meta") = meta);
}

py::object dask_change_type(py::handle column, const std::string& kind, py::handle name, py::handle type) {
  // A cell the conversion refuses fails the frame's compute: said there as
  // the pandas engine says it when the step runs.
  py::str step("CHANGE_COLUMN_TYPE to " + mvl::str(type) + " of the column " + mvl::repr(name));
  if (kind == "text") {
    bool arrow = truthy(mvl::attr("dask.dataframe.utils", "pyarrow_strings_enabled")());
    return dask_convert(column, arrow ? "arrow-text" : "text", true);
  }
  if (kind == "integer") {
    if (dtype_is("is_datetime64_any_dtype", column.attr("dtype")) ||
        dtype_is("is_timedelta64_dtype", column.attr("dtype")))
      return dask_convert(column, "integer", false);
    return dask_convert(column, "values-integer", false, step);
  }
  if (kind == "number") return dask_convert(column, "number", false, step);
  if (kind == "date-time") {
    // Each partition converted by pandas, declared as the empty column
    // converts (Dask's own to_datetime declares a one-row column, and
    // assigning it back aligns the frame's empty declaration with that
    // row: its integer columns were declared floats and its truths
    // objects). A column of texts is read as pandas reads it whole.
    py::object converted = dask_date_time_of_texts(column, date_unit(column.attr("dtype")));
    if (!converted) converted = dask_convert(column, "date-time", false);
    return converted;
  }
  return dask_convert(column, "boolean", true);
}

void add_dask_conversion_class(mvl::ClassBuilder& cb) { cb.attr(kConversion, build_conversion_class()); }

}  // namespace mvl::wrangle
