#include "column_edit.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mvl/client_rows.hpp>
#include <mvl/suggest.hpp>
#include <string_view>
#include <string>

#include "choice_help.hpp"
#include "engines/dask/dask_conversions.hpp"
#include "engines/dask/dask_date_time.hpp"
#include "engines/engine.hpp"
#include "engines/spark/spark_types.hpp"
#include "missing_step.hpp"
#include "param_shapes.hpp"
#include "step_access.hpp"
#include "step_notes.hpp"

namespace mvl::wrangle {

namespace {

py::object delete_columns(py::handle df, py::handle step) {
  // pandas' drop of a name of the first levels, or of a partial tuple, warns
  // on columns not sorted by their levels; the whole labels under it drop
  // the same columns without.
  py::object names = listed_names(df, param(step, "COLUMN_LIST"));
  return df.attr("drop")(py::arg("columns") = whole_labels(df, names, true));
}

}  // namespace

void refuse_spark_tuple_name(py::handle df, py::handle name, std::string_view kind, std::string_view key,
                             std::string_view example) {
  if (!PyTuple_Check(name.ptr()) || std::string_view(frame_engine(df).name()) != "SPARK") return;
  py::object columns = df.attr("columns");
  if (mvl::is_instance(columns, mvl::loaded("pandas").attr("MultiIndex"))) return;
  mvl::type_error(std::string(kind) + " step parameter " + std::string(key) + " " + mvl::repr(name) +
                  " is a tuple, which labels a column of several levels, and the frame's columns have one level "
                  "on the SPARK engine; give the new name as a text, such as " + std::string(example));
}

namespace {

py::object rename_column(py::handle df, py::handle step) {
  py::dict m;
  py::object from = param(step, "FROM_COLUMN_NAME");
  m[from] = param(step, "TO_COLUMN_NAME");
  py::object columns = df.attr("columns");
  // pandas labels the one column by the tuple among one-level columns;
  // pandas-on-Spark reads a tuple label as levels ("Type <class 'tuple'> was
  // not understood").
  refuse_spark_tuple_name(df, m[from], "RENAME_COLUMN", "TO_COLUMN_NAME", "'unit_price'");
  // The frame is left as it was, as a rename of an absent column always has; the user hears
  // that nothing was renamed.
  int has = PySequence_Contains(columns.ptr(), from.ptr());
  if (has < 0) throw py::error_already_set();
  if (has == 0) {
    note_change("RENAME_COLUMN: the frame has no column " + mvl::repr(from) + " to rename, so nothing was renamed; " +
                mvl::name_help(from, columns, "columns"));
    // pandas 3's rename of a tuple that labels none of one-level columns
    // fails ("fillna is not defined for MultiIndex"), and pandas-on-Spark's
    // takes no empty mapping: the frame's copy, as rename gives it.
    if (PyTuple_Check(from.ptr())) return df.attr("copy")();
  }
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
  // Texts only: pandas' NA compares without a truth.
  if (PyUnicode_Check(type.ptr()))
    for (const Kind& k : kKinds)
      if (PyUnicode_CompareWithASCIIString(type.ptr(), k.text) == 0) return k.kind;
  mvl::attribute_error("Unknown data type " + mvl::str(type) + " (" + column_type_help(type).substr(2) + ")");
}

}  // namespace

std::string cells_refused(py::handle column, const std::string& kind) {
  py::object pd = mvl::imp("pandas");
  py::object present = column.attr("notna")();
  py::object numbers = pd.attr("to_numeric")(column, py::arg("errors") = "coerce");
  py::object bad = present.attr("__and__")(numbers.attr("isna")());
  std::string what = "no numbers";
  if (kind == "integer") {
    // Fractions are cut by the cast; missing cells make it fail.
    py::object missing = present.attr("__invert__")();
    long n_missing = mvl::truthy(missing.attr("any")()) ? (long)py::int_(missing.attr("sum")()) : 0;
    if (!mvl::truthy(bad.attr("any")()))
      return n_missing ? std::to_string(n_missing) + (n_missing == 1 ? " cell is" : " cells are") +
                             " missing, and an Integer column holds no missing cell (fill them first, or use Decimal)"
                       : "";
  }
  if (!mvl::truthy(bad.attr("any")())) return "";
  const long n = (long)py::int_(bad.attr("sum")());
  py::object first = column.attr("__getitem__")(bad).attr("head")(3).attr("tolist")();
  std::string shown;
  const Py_ssize_t k = PyList_GET_SIZE(first.ptr());
  for (Py_ssize_t i = 0; i < k; ++i)
    shown += (i == 0 ? "" : i + 1 == k ? " and " : ", ") + mvl::repr(PyList_GET_ITEM(first.ptr(), i));
  return (k == 1 ? "the cell " : "the cells ") + shown + (n > k ? " (" + std::to_string(n) + " cells in all)" : "") +
         (k == 1 ? " is " : " are ") + what;
}

namespace {

std::string first_values(py::handle values, long n) {
  std::string shown;
  py::object first = values.attr("head")(3).attr("tolist")();
  const Py_ssize_t k = PyList_GET_SIZE(first.ptr());
  for (Py_ssize_t i = 0; i < k; ++i)
    shown += (i == 0 ? "" : i + 1 == k ? " and " : ", ") + mvl::repr(PyList_GET_ITEM(first.ptr(), i));
  return shown + (n > k ? " (" + std::to_string(n) + " in all)" : "");
}

// Missing to pandas, for the cells of an object column: None, NaN, NaT, NA.
bool missing_cell(PyObject* v) {
  if (v == Py_None) return true;
  if (PyFloat_Check(v)) return std::isnan(PyFloat_AS_DOUBLE(v));
  if (PyUnicode_Check(v) || PyLong_Check(v)) return false;
  py::object isna = mvl::attr("pandas", "isna")(py::handle(v));
  return PyBool_Check(isna.ptr()) && isna.ptr() == Py_True;
}

// Texts pandas reads as a missing date.
bool missing_text(std::string_view t) {
  for (std::string_view nat : {"", "NaT", "nat", "NAT", "nan", "NaN", "NAN"})
    if (t == nat) return true;
  return false;
}

// "2024-05-06...": pandas guesses an ISO date's format at once.
bool iso_date(std::string_view t) {
  auto digits = [&](size_t at, size_t n) {
    if (t.size() < at + n) return false;
    for (size_t i = at; i < at + n; ++i)
      if (t[i] < '0' || t[i] > '9') return false;
    return true;
  };
  return digits(0, 4) && t.size() >= 10 && t[4] == '-' && digits(5, 2) && t[7] == '-' && digits(8, 2);
}

// A dtype of numbers, truths or times: never texts, told by its kind alone
// (one attribute; comparing a dtype with "object" makes numpy read the text).
bool kind_of_no_texts(py::handle dtype) {
  py::object kind = dtype.attr("kind");
  Py_ssize_t len = 0;
  const char* k = PyUnicode_Check(kind.ptr()) ? PyUnicode_AsUTF8AndSize(kind.ptr(), &len) : nullptr;
  if (!k) {
    PyErr_Clear();
    return false;
  }
  return len == 1 && std::string_view("biufcmM").find(k[0]) != std::string_view::npos;
}

// A column of objects, or of pandas' string type: the cells pandas reads
// date texts from. The string type is tested first: comparing it with
// "object" makes pandas try to read "object" as a type of its own.
bool text_cells(py::handle dtype) {
  if (kind_of_no_texts(dtype)) return false;
  if (mvl::is_instance(dtype, mvl::attr("pandas", "StringDtype"))) return true;
  return mvl::eq(dtype, py::str("object"));
}

// The cells pandas looks at for a date format, walked as pandas walks them:
// `present` counts the cells that hold a value (not missing, and no text
// pandas reads as missing), `looked` those that are no moment ("now",
// "today"), and `first` is the first of those. Unless `whole`, the walk stops
// at the second looked-at cell, which is all the format choice needs.
struct DateWalk {
  py::object first;
  std::string_view first_text;
  long present = 0, looked = 0;
  bool whole = true;

  bool enough() const { return first && looked > 1; }
  void take(py::handle v) {
    if (missing_cell(v.ptr())) return;
    if (PyUnicode_Check(v.ptr())) {
      Py_ssize_t len = 0;
      const char* utf8 = PyUnicode_AsUTF8AndSize(v.ptr(), &len);
      if (!utf8) throw py::error_already_set();
      std::string_view t(utf8, (size_t)len);
      if (missing_text(t)) return;
      ++present;
      if (t == "now" || t == "today") return;
      // Held: the cells of an Arrow column are made as they are read.
      if (!first) first = py::reinterpret_borrow<py::object>(v), first_text = t;
    } else {
      ++present;
      if (!first) first = py::reinterpret_borrow<py::object>(v);
    }
    ++looked;
  }
};

DateWalk walk_dates(py::handle column, bool whole) {
  DateWalk w;
  py::object cells = column.attr("array");
  if (mvl::is_instance(cells, mvl::attr("pandas.arrays", "ArrowExtensionArray"))) {
    // Arrow texts read a slice at a time (8 cells, then 64, ...): pandas'
    // own iteration makes a scalar of every cell first.
    py::object arrow = cells.attr("__arrow_array__")();
    const Py_ssize_t n = (Py_ssize_t)py::len(arrow);
    for (Py_ssize_t at = 0, size = whole ? n : 8; at < n; at += size, size *= 8) {
      for (py::handle v : arrow.attr("slice")(at, size).attr("to_pylist")()) {
        if (!whole && w.enough()) {
          w.whole = false;
          return w;
        }
        w.take(v);
      }
    }
    return w;
  }
  // The column's own array of objects, without a copy.
  for (py::handle v : column.attr("values")) {
    if (!whole && w.enough()) {
      w.whole = false;
      break;
    }
    w.take(v);
  }
  return w;
}

// `present` when the cells were not all walked.
constexpr long kNotCounted = -2;

// pandas' date parsing of a pandas column, as pandas does it, but without
// pandas' "Could not infer format" warning: pandas guesses the format from
// the first text and, when it cannot, reads each cell on its own ("mixed");
// that case is asked for directly and said in the step's words. `present`
// is the number of cells that held a value (-1: not a column of texts,
// kNotCounted: not counted yet).
py::object pandas_dates(py::handle column, bool& mixed, long& present) {
  py::object pd = mvl::imp("pandas");
  mixed = false;
  present = -1;
  if (text_cells(column.attr("dtype"))) {
    // The walk reads two cells where the first ones hold dates.
    DateWalk w = walk_dates(column, false);
    present = w.whole ? w.present : kNotCounted;
    // pandas warns only when another cell follows the first it cannot read.
    if (w.first && w.looked > 1 && PyUnicode_CheckExact(w.first.ptr()) && !iso_date(w.first_text)) {
      py::object format = mvl::attr("pandas.tseries.api", "guess_datetime_format")(w.first);
      mixed = format.is_none();
      // The format pandas would guess from the same text, given: pandas
      // reads the cells with it as it reads them with its own guess, which
      // it does not make a second time.
      return pd.attr("to_datetime")(column, py::arg("errors") = "coerce",
                                    py::arg("format") = mixed ? py::str("mixed") : format);
    }
  }
  return pd.attr("to_datetime")(column, py::arg("errors") = "coerce");
}

// Whether a converted column of dates holds a missing cell: its 64-bit
// values scanned for NaT (the smallest), where pandas' hasnans would build a
// column of truths first. Dates with a zone (whose values pandas 3 no
// longer gives as an array) or of several zones (objects) ask pandas.
bool dates_have_missing(py::handle converted) {
  py::object dtype = converted.attr("dtype");
  if (py::isinstance(dtype, mvl::attr("numpy", "dtype")) && kind_of_no_texts(dtype)) {
    py::object ints = converted.attr("values").attr("view")(py::str("i8"));
    bool missing = false;
    bool scanned = mvl::try_host(
        [&] {
          mvl::Buffer b(ints);
          const unsigned char* p = b.data();
          const Py_ssize_t n = b.size() / (Py_ssize_t)sizeof(int64_t);
          for (Py_ssize_t i = 0; i < n && !missing; ++i) {
            int64_t v;
            std::memcpy(&v, p + i * (Py_ssize_t)sizeof(int64_t), sizeof v);
            missing = v == std::numeric_limits<int64_t>::min();
          }
          return true;
        },
        [](py::error_already_set&) { return false; }, PyExc_BufferError);
    if (scanned) return missing;
  }
  return mvl::truthy(converted.attr("hasnans"));
}

// What the conversion did that was not asked: non-missing cells made
// missing, texts made True, as counted on a pandas frame.
void note_unasked(py::handle column, py::handle converted, py::handle name, py::handle type,
                  const std::string& kind, bool mixed, long present) {
  const std::string head = "CHANGE_COLUMN_TYPE to " + mvl::str(type) + " of the column " + mvl::repr(name) + ": ";
  if (kind == "date-time") {
    std::string said;
    // No missing cell after: none was lost (the usual case, and the cheap one).
    if (dates_have_missing(converted)) {
      if (present == kNotCounted) present = walk_dates(column, true).present;
      const long before = present >= 0 ? present : (long)py::int_(column.attr("count")());
      const long after = (long)py::int_(converted.attr("count")());
      if (after < before) {
        py::list nat;
        for (const char* t : {"", "NaT", "nat", "NAT", "nan", "NaN", "NAN"}) nat.append(py::str(t));
        // Only cells that may be texts can be one of those (Arrow's truths
        // and numbers refuse a text to look for).
        py::object held = column.attr("notna")();
        if (!kind_of_no_texts(column.attr("dtype")))
          held = held.attr("__and__")(column.attr("isin")(nat).attr("__invert__")());
        py::object lost = held.attr("__and__")(converted.attr("isna")());
        said = std::to_string(before - after) + " of its " + std::to_string(before) +
               " cells that held a value are missing now, being no date: " +
               first_values(column.attr("__getitem__")(lost), before - after);
      }
    }
    if (mixed)
      said += std::string(said.empty() ? "" : "; ") +
              "its texts are not all in the format of the first one, so each cell was read on its own";
    if (!said.empty()) note_change(head + said);
    return;
  }
  if (kind == "boolean") {
    if (!text_cells(column.attr("dtype"))) return;
    py::object pd = mvl::imp("pandas");
    // Every text that is not empty is True to Python, "no" and "False" too.
    py::list texts;
    for (py::handle v : column.attr("dropna")().attr("unique")())
      if (PyUnicode_Check(v.ptr()) && PyUnicode_GetLength(v.ptr()) > 0) texts.append(v);
    if (py::len(texts) == 0) return;
    note_change(head + "every text that is not empty became True: " +
                first_values(pd.attr("Series")(texts, py::arg("dtype") = "object"), (long)py::len(texts)));
  }
}

// A column of texts, as declared: objects, a string type, or categories.
bool holds_texts(py::handle dtype) {
  py::object kind = dtype.attr("kind");
  if (mvl::eq(kind, py::str("O")) || mvl::eq(kind, py::str("U"))) return true;
  return mvl::is_instance(dtype, mvl::attr("pandas", "StringDtype")) ||
         mvl::is_instance(dtype, mvl::attr("pandas", "CategoricalDtype"));
}

// Spark reads a text that is no number as a missing cell only outside ANSI
// mode; in it, the job fails as pandas does.
bool spark_casts_leniently(py::handle df) {
  py::object conf = df.attr("spark").attr("frame")().attr("sparkSession").attr("conf");
  py::object ansi = conf.attr("get")(py::str("spark.sql.ansi.enabled"), py::str("false"));
  return mvl::str(ansi) == "false";
}

// What the conversion may do unasked on Dask and Spark, said from the
// column's declared type: the step does not compute the frame (a worksheet
// step that did would cost a pass over the data), so nothing is counted.
// Noted for the step's result and log entry, not warned: the step does not
// know that it changed anything, and a right step gives no warning.
void note_lazy(const FrameEngine& eng, py::handle df, py::handle column, py::handle name, py::handle type,
               const std::string& kind) {
  const bool spark = eng.name() == std::string("SPARK");
  if (!spark && eng.name() != std::string("DASK")) return;
  if (!holds_texts(column.attr("dtype"))) return;
  const std::string head =
      "CHANGE_COLUMN_TYPE to " + mvl::str(type) + " of the column " + mvl::repr(name) + ": ";
  const std::string lazy =
      std::string("; a ") + (spark ? "Spark" : "Dask") + " frame is not computed by the step, so ";
  const std::string count =
      lazy + "such cells are not counted here (compare the column's count() before and after)";
  if (kind == "date-time") {
    note_possible(head + "any text that is no date becomes a missing cell" + count);
  } else if (kind == "boolean") {
    note_possible(head + "every text that is not empty becomes True, 'no' and 'False' too" + lazy +
                "the texts are not listed here");
  } else if (kind == "integer" && spark && spark_casts_leniently(df)) {
    note_possible(head +
                "any text that is no number becomes a missing cell, and a fraction is cut (Spark's cast, "
                "spark.sql.ansi.enabled being false; pandas refuses such a text)" +
                count);
  }
}

py::object change_column_type(py::object df, py::handle step) {
  const FrameEngine& eng = frame_engine(df);
  py::object name = param(step, "COLUMN_NAME");
  py::object type = param(step, "COLUMN_TYPE");
  mvl::imp(eng.module_name());
  py::object column = df[name];
  const std::string kind = type_kind(type);
  py::object converted;
  const bool pandas = eng.name() == std::string("PANDAS");
  bool mixed = false;
  long present = -1;
  try {
    converted = pandas && kind == "date-time" ? pandas_dates(column, mixed, present)
                                              : eng.change_type(column, name, kind, type);
  } catch (py::error_already_set& e) {
    // The conversions that fail on a cell say so in pandas' words, without
    // the column: the message names it, and the first cells refused.
    if (kind == "date-time") throw;
    mvl::catch_only(e, {PyExc_ValueError, PyExc_TypeError});
    py::object exc_type = e.type();
    std::string cause = mvl::str(e.value());
    // A codec's error is made from its five parts, not from a message.
    if (PyErr_GivenExceptionMatches(exc_type.ptr(), PyExc_UnicodeError)) {
      exc_type = py::reinterpret_borrow<py::object>(PyExc_ValueError);
      cause += " (pandas' text type holds no text that UTF-8 cannot encode)";
    }
    std::string cells;
    if (pandas && (kind == "integer" || kind == "number")) {
      mvl::Handling h(e);
      cells = mvl::try_host([&] { return cells_refused(column, kind); },
                            [](py::error_already_set&) { return std::string(); });
    }
    std::string msg = "CHANGE_COLUMN_TYPE to " + mvl::str(type) + " of the column " + mvl::repr(name) + ": " +
                      (cells.empty() ? "" : cells + " (") + cause + (cells.empty() ? "" : ")");
    PyErr_SetObject(exc_type.ptr(), py::str(msg).ptr());
    throw py::error_already_set();
  }
  // Said before the frame changes: a filter that makes the warning an error
  // leaves the frame as it was.
  if (pandas && (kind == "date-time" || kind == "boolean"))
    note_unasked(column, converted, name, type, kind, mixed, present);
  else if (!pandas)
    note_lazy(eng, df, column, name, type, kind);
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

// What a truth column's cell is compared with or set to: a truth as it is, a
// number by whether it is zero, a text by its words ("false" and "0" are
// false).
py::object truth_of(py::handle v) {
  if (PyBool_Check(v.ptr()) || mvl::is_instance(v, mvl::attr("numpy", "bool_")))
    return py::bool_(mvl::truthy(v));
  if (PyLong_Check(v.ptr()) || PyFloat_Check(v.ptr()) || mvl::is_instance(v, mvl::attr("numpy", "number")))
    return py::bool_(PyObject_RichCompareBool(v.ptr(), py::int_(0).ptr(), Py_NE) == 1);
  py::object t = py::reinterpret_borrow<py::object>(v).attr("lower")();
  return py::bool_(!(mvl::eq(t, py::str("false")) || mvl::eq(t, py::str("0"))));
}

// A value the column's cells cannot be compared with fails the step in the
// step's words, its kind of error and the host's text kept.
py::object convert_value(py::object v, ValueKind k, py::handle name, py::handle dtype, const char* key) {
  if (v.is_none() || k == ValueKind::Other) return v;
  try {
    switch (k) {
      case ValueKind::Floating:
        return mvl::attr("builtins", "float")(v);
      case ValueKind::Integer:
        return mvl::attr("builtins", "int")(v);
      default:
        return truth_of(v);
    }
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, {PyExc_ValueError, PyExc_TypeError, PyExc_AttributeError});
    const char* holds = k == ValueKind::Floating  ? "numbers"
                        : k == ValueKind::Integer ? "whole numbers"
                                                  : "truths";
    const char* noun = k == ValueKind::Floating  ? "no number"
                       : k == ValueKind::Integer ? "no whole number"
                                                 : "no truth";
    const char* works = k == ValueKind::Floating  ? "a number, such as 2.5"
                        : k == ValueKind::Integer ? "a whole number, such as 2"
                                                  : "True or False (or the text 'true' or 'false')";
    std::string msg = "UPDATE_VALUES of the column " + mvl::repr(name) + ": its cells are " + holds + " (" +
                      mvl::str(dtype) + "), and " + key + " " + mvl::repr(v) + " is " + noun + "; give " +
                      works + " (" + mvl::str(e.value()) + ")";
    PyErr_SetObject(e.type().ptr(), py::str(msg).ptr());
    throw py::error_already_set();
  }
}

// A plain value of the host's own (a text, a number or a truth), as a step
// gives a cell's old and new value.
bool host_scalar(py::handle v) {
  return PyUnicode_CheckExact(v.ptr()) || PyLong_CheckExact(v.ptr()) || PyFloat_CheckExact(v.ptr()) ||
         PyBool_Check(v.ptr());
}

// pandas 2's replace and fillna of an object column convert the objects of
// their result (infer_objects) and warn, from our call, that they will stop
// doing so (pandas 3 has). Such a change is made here from the cells pandas
// changes, and the conversion asked for as the warning says, so the result
// is pandas' own without the warning. `option_is_true`: pandas reads its
// opt-out of the conversion as `is True` for replace, as truthy for fillna.
bool converts_objects_silently(py::handle column, bool option_is_true) {
  // A pandas column only: Dask's and Spark's run their own calls.
  if (pandas_at_least(3, 0) || !mvl::is_instance(column, mvl::attr("pandas", "Series"))) return false;
  py::object dtype = column.attr("dtype");
  // numpy's objects only: pandas' string types (kind "O" too) convert nothing.
  if (!mvl::is_instance(dtype, mvl::attr("numpy", "dtype")) || !mvl::eq(dtype.attr("kind"), py::str("O")))
    return false;
  py::object opt = mvl::attr("pandas", "get_option")(py::str("future.no_silent_downcasting"));
  return option_is_true ? !opt.is(py::bool_(true)) : !truthy(opt);
}

// The column's objects with the cells `marked` holds true (numpy truths)
// set to `value`, converted as pandas 2's replace and fillna convert them,
// or, without `infer`, kept objects as pandas 3 keeps them.
py::object objects_set(py::handle column, py::handle marked, py::handle value, bool infer = true) {
  py::object cells = column.attr("to_numpy")(py::arg("dtype") = "object", py::arg("copy") = true);
  cells.attr("__setitem__")(marked, value);
  py::object out =
      mvl::attr("pandas", "Series")(cells, py::arg("index") = column.attr("index"),
                                    py::arg("name") = column.attr("name"), py::arg("dtype") = "object");
  return infer ? out.attr("infer_objects")() : out;
}

// column.replace(old, value) on an object column, as pandas 2 gives it
// (see above): the cells pandas replaces are those it replaces with a
// marker object, which no conversion changes.
py::object replace_objects(py::handle column, py::handle old_v, py::handle value, bool infer = true) {
  py::object marker = mvl::attr("builtins", "object")();
  py::object marked = column.attr("replace")(old_v, marker);
  py::object cells = marked.attr("to_numpy")(py::arg("dtype") = "object");
  const Py_ssize_t n = (Py_ssize_t)py::len(cells);
  std::string hit((size_t)n, '\0');
  bool any = false;
  mvl::SignalCheck signals;
  Py_ssize_t i = 0;
  for (py::handle v : cells) {
    signals.tick();
    if (v.is(marker)) hit[(size_t)i] = 1, any = true;
    ++i;
  }
  // Nothing replaced: pandas converts nothing either.
  if (!any) return marked;
  py::object np = mvl::imp("numpy");
  return objects_set(column, np.attr("frombuffer")(py::bytes(hit), py::arg("dtype") = "bool"), value, infer);
}

// pandas 2's replace in a categorical column changes its categories and
// warns, from our call, that it will stop doing so (pandas 3 refuses a new
// category). Its own steps, with pandas' public calls and without the
// warning: a missing value removes the old category; the categories are
// replaced as a column of their own, the changed ones keep their place, a
// repeated one its first place, and each cell takes the code of its value.
bool replaces_categories_with_warning(py::handle column) {
  return !pandas_at_least(3, 0) && mvl::is_instance(column, mvl::attr("pandas", "Series")) &&
         mvl::is_instance(column.attr("dtype"), mvl::attr("pandas", "CategoricalDtype"));
}

py::object replace_categories(py::handle column, py::handle old_v, py::handle value) {
  py::object pd = mvl::imp("pandas");
  py::object np = mvl::imp("numpy");
  py::object cat = column.attr("cat");
  if (truthy(pd.attr("isna")(value))) {
    py::list old;
    old.append(old_v);
    py::object cats = cat.attr("categories");
    cat = cat.attr("remove_categories")(cats[cats.attr("isin")(old)]).attr("cat");
  }
  py::object cats = cat.attr("categories");
  py::object codes = cat.attr("codes").attr("to_numpy")();
  py::object ser = cats.attr("to_series")();
  ser = converts_objects_silently(ser, true) ? replace_objects(ser, old_v, value)
                                             : ser.attr("replace")(old_v, value);
  py::object all_values = pd.attr("Index")(ser);
  py::object at = cats.attr("get_indexer_for")(all_values);
  py::object locs =
      np.attr("where")(at.attr("__eq__")(-1), np.attr("arange")(py::len(ser)), at).attr("argsort")();
  py::object new_cats =
      pd.attr("Index")(ser.attr("take")(locs).attr("drop_duplicates")(py::arg("keep") = "first"));
  py::object to_new = new_cats.attr("get_indexer_for")(all_values);
  py::object new_codes = np.attr("where")(codes.attr("__eq__")(-1), -1, to_new.attr("take")(codes));
  py::object values = pd.attr("Categorical")
                          .attr("from_codes")(new_codes, py::arg("categories") = new_cats,
                                              py::arg("ordered") = cat.attr("ordered"));
  return pd.attr("Series")(values, py::arg("index") = column.attr("index"),
                           py::arg("name") = column.attr("name"));
}

// One Dask partition of a column whose change pandas 2 makes with a
// notice from our call (Dask runs pandas' own call on each partition and
// on its sample): an object column's cells replaced or filled as pandas
// finds them, kept objects, the type Dask declares for every partition
// (pandas 2 would convert each partition by the cells it holds: one of
// whole numbers becomes integers, another floats or stays objects), and a
// categorical's categories replaced by pandas' own steps. `old` null:
// the missing cells filled with `value`.
py::object update_partition(py::handle part, py::handle old_v, py::handle value) {
  if (old_v.is_none()) {
    if (converts_objects_silently(part, false))
      return objects_set(part, part.attr("isna")().attr("to_numpy")(), value, false);
    return part.attr("fillna")(py::arg("value") = value);
  }
  if (converts_objects_silently(part, true)) return replace_objects(part, old_v, value, false);
  if (replaces_categories_with_warning(part)) return replace_categories(part, old_v, value);
  return part.attr("replace")(old_v, value);
}

// Whether a Dask column's change goes through update_partition: pandas 2's
// object columns and categoricals, given host values. Other columns take
// Dask's own call, which gives no notice.
bool updates_by_partition(py::handle column, py::handle old_v, py::handle value) {
  if (pandas_at_least(3, 0) || !host_scalar(value) || !(old_v.is_none() || host_scalar(old_v))) return false;
  py::object meta = column.attr("_meta");
  if (old_v.is_none()) return converts_objects_silently(meta, false);
  return converts_objects_silently(meta, true) || replaces_categories_with_warning(meta);
}

// pandas' replace makes a column that cannot hold the new value of a type
// that can (texts or dates given a number: objects; pandas 2.2's Arrow texts
// refuse it, where the objects Dask read them from take it). A Dask
// partition changes only where it matched: where any cell matches (one
// compute), every partition is cast first, as pandas changes the whole
// column, and a column without a match keeps its type.
py::object cast_for_replace(py::handle df, py::object column, py::handle old_v, py::handle value) {
  py::object pd = mvl::imp("pandas");
  py::object dtype = column.attr("dtype");
  if (mvl::eq(dtype, mvl::attr("numpy", "dtype")(py::str("O"))) ||
      mvl::is_instance(dtype, pd.attr("CategoricalDtype")))
    return column;
  // A list of old values is the cells any of them matches. A text column's
  // cells are texts or missing: its look for them takes only those (pyarrow
  // refuses a number among Arrow texts' values: "Expected bytes").
  const bool several = PyList_Check(old_v.ptr()) || PyTuple_Check(old_v.ptr()) || PyAnySet_Check(old_v.ptr());
  const bool texts = truthy(mvl::attr("pandas.api.types", "is_string_dtype")(dtype));
  py::list given;
  if (several) given = py::list(py::reinterpret_borrow<py::object>(old_v));
  else given.append(old_v);
  py::list olds;
  for (py::handle v : given) {
    if (texts && missing_scalar(v)) olds.append(py::none());
    else if (!texts || PyUnicode_Check(v.ptr())) olds.append(v);
  }
  if (!py::len(olds)) return column;
  py::object target;
  try {
    // A cell changed beside one kept, by pandas' where: the type of the
    // whole column's replace without the notice pandas 2 gives when every
    // cell changes (which a one-cell replace would).
    py::list two;
    two.append(olds[0]);
    two.append(olds[0]);
    py::object keep = mvl::attr("numpy", "array")(py::make_tuple(true, false));
    target = pd.attr("Series")(two, py::arg("dtype") = dtype).attr("where")(keep, value).attr("dtype");
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, {PyExc_TypeError, PyExc_ValueError});
    if (!texts) return column;  // pandas' own error
    target = mvl::attr("numpy", "dtype")(py::str("O"));
  }
  if (mvl::eq(target, dtype)) return column;
  py::object any = column.attr("isin")(olds).attr("any")();
  if (!truthy(mvl::on_cluster_of(df, [&] { return any.attr("compute")(); }))) return column;
  py::object meta = column.attr("_meta").attr("astype")(target);
  return column.attr("map_partitions")(pd.attr("Series").attr("astype"), target, py::arg("meta") = meta);
}

// pandas 2.2's own text types refuse a value that is no text ("Cannot set
// non-string value", "Scalar must be NA or str"), where pandas 2.3 makes the
// column objects: the refusal, with its type, in the step's words.
void refuse_in_pandas_texts(py::error_already_set& e, py::handle column, py::handle name, py::handle value) {
  if (!e.matches(PyExc_TypeError) || is_partitioned(column) || pandas_at_least(2, 3) ||
      !mvl::is_instance(column.attr("dtype"), mvl::attr("pandas", "StringDtype")) || PyUnicode_Check(value.ptr()))
    return;
  mvl::type_error("UPDATE_VALUES of the column " + mvl::repr(name) + ": its cells are texts (" +
                  mvl::str(column.attr("dtype")) + "), which pandas 2.2 holds as texts only, and NEW_VALUE " +
                  mvl::repr(value) + " is no text; give a text, such as " + mvl::repr(py::str(value)) + " (" +
                  mvl::str(py::str(e.value())) + ")");
}

// A pandas-on-Spark column whose Spark type is texts.
bool is_spark_texts(py::handle column) {
  return mvl::is_instance(column.attr("spark").attr("data_type"), mvl::attr("pyspark.sql.types", "StringType"));
}

py::object update_values(py::object df, py::handle step) {
  py::object name = param(step, "COLUMN_NAME");
  py::object old_v = param(step, "OLD_VALUE");
  py::object new_v = param(step, "NEW_VALUE");
  py::object dtype = df.attr("dtypes")[name];
  py::module_ np = mvl::imp("numpy");
  ValueKind k = value_kind(dtype, np);
  old_v = convert_value(old_v, k, name, dtype, "OLD_VALUE");
  new_v = convert_value(new_v, k, name, dtype, "NEW_VALUE");
  if (std::string_view(frame_engine(df).name()) == "SPARK") {
    // pandas-on-Spark's replace puts the text "NaN" for NaN in a column of
    // texts and fails in py4j's words on pandas' NA: a missing new value
    // makes the cells missing, as None does. Its replace takes no set of
    // old values, which pandas reads as their list.
    if (!new_v.is_none() && missing_scalar(new_v)) new_v = py::none();
    if (PyAnySet_Check(old_v.ptr())) old_v = py::list(old_v);
    // A missing old value is the missing cells, as pandas matches them (its
    // replace refused pandas' NA).
    if (!old_v.is_none() && missing_scalar(old_v)) old_v = py::none();
    // A Spark column of texts holds texts only: a truth or a byte text
    // matches none of its cells, as in pandas, where Spark's comparison
    // failed on the two types; as the new value it is refused, which pandas
    // would hold as objects beside the texts.
    if (is_spark_texts(df[name])) {
      auto other = [](py::handle v) {
        return PyBool_Check(v.ptr()) || PyBytes_Check(v.ptr()) ||
               mvl::is_instance(v, mvl::attr("numpy", "bool_"));
      };
      if (!new_v.is_none() && other(new_v))
        mvl::value_error("The new value " + mvl::repr(new_v) + " does not fit the text column " +
                         mvl::repr(name) + " on the SPARK engine: the column there takes texts, such as " +
                         mvl::repr(py::str(PyBytes_Check(new_v.ptr()) ? new_v.attr("decode")("utf-8", "replace")
                                                                     : py::str(new_v))));
      if (!old_v.is_none() && other(old_v)) return df;
    }
  }
  py::object column = df[name];
  // No cell of pandas' texts is a byte text (pandas 2.2's Arrow texts matched
  // b'Oslo' with 'Oslo', where pandas 3 and Python's texts match nothing).
  if (PyBytes_Check(old_v.ptr()) && mvl::is_instance(column.attr("dtype"), mvl::attr("pandas", "StringDtype")))
    return df;
  py::object changed;
  const bool objects = !old_v.is_none() && host_scalar(old_v) && (new_v.is_none() || host_scalar(new_v)) &&
                       converts_objects_silently(column, true);
  const bool categories = !old_v.is_none() && host_scalar(old_v) && (new_v.is_none() || host_scalar(new_v)) &&
                          replaces_categories_with_warning(column);
  const bool by_partition = is_partitioned(column) && frame_engine(df).fills_by_partition();
  // A Dask column that pandas 2 would change with a notice: each partition
  // through update_partition, its type found from the sample as Dask finds
  // it for its own call.
  auto partition_call = [&](py::handle old_p, py::handle value) {
    if (!by_partition || !updates_by_partition(column, old_p, value)) return py::object();
    return column.attr("map_partitions")(this_module()("WrangleC").attr("_update_partition"), old_p, value);
  };
  // A byte text, numpy's number, a decimal or a date is no cell of Arrow's
  // texts (pyarrow's "Scalar must be NA or str"): a Dask column is cast for
  // it as pandas' replace casts its own.
  const bool cell = host_scalar(new_v) || (single_label(new_v) && !missing_scalar(new_v));
  if (!old_v.is_none() && !new_v.is_none()) {
    if (by_partition && cell) column = cast_for_replace(df, column, old_v, new_v);
    if (!(changed = partition_call(old_v, new_v))) changed = frame_engine(df).set_dates(column, old_v, new_v);
    if (!changed) {
      try {
        changed = objects      ? replace_objects(column, old_v, new_v)
                  : categories ? replace_categories(column, old_v, new_v)
                               : column.attr("replace")(old_v, new_v);
      } catch (py::error_already_set& e) {
        refuse_in_pandas_texts(e, column, name, new_v);
        throw;
      }
    }
  } else if (!old_v.is_none()) {
    const FrameEngine& eng = frame_engine(df);
    py::object removed = eng.removed_cell();
    if (!(changed = partition_call(old_v, removed)) && removed.is_none())
      changed = eng.set_dates(column, old_v, removed);
    if (!changed)
      changed = objects && !removed.is_none()      ? replace_objects(column, old_v, removed)
                : categories && !removed.is_none() ? replace_categories(column, old_v, removed)
                                                   : column.attr("replace")(old_v, removed);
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
  } else if (host_scalar(new_v) && converts_objects_silently(column, false)) {
    // pandas 2 converts the objects whether a cell was filled or not.
    changed = objects_set(column, column.attr("isna")().attr("to_numpy")(), new_v);
  } else if (by_partition && cell) {
    column = cast_dask_for_fill(df, column, new_v);
    if (!(changed = partition_call(old_v, new_v))) changed = column.attr("fillna")(py::arg("value") = new_v);
  } else if (py::object dated = frame_engine(df).set_dates(column, py::object(), new_v)) {
    changed = dated;
  } else {
    // pandas 3 fills a column that cannot hold the value by making it of the
    // type that can, and warns that it will refuse to: cast first, as the
    // warning asks, for pandas' own result without it. pandas 2.3's texts
    // take a number by becoming objects, which its fill then converts, with
    // pandas 2's notice where the type changes (a column of missing texts
    // filled with 0 becomes integers): cast first, then the objects' fill.
    bool series = mvl::is_instance(column, mvl::attr("pandas", "Series"));
    bool texts_cast = series && !pandas_at_least(3, 0) && pandas_at_least(2, 3) && !PyUnicode_Check(new_v.ptr()) &&
                      mvl::is_instance(column.attr("dtype"), mvl::attr("pandas", "StringDtype"));
    if (host_scalar(new_v) && (pandas_at_least(3, 0) || texts_cast) && series && column_has_missing(column)) {
      py::object target = texts_cast ? py::str("object") : fill_target_type(column, new_v);
      if (!target.is_none() && !mvl::eq(target, column.attr("dtype"))) column = column.attr("astype")(target);
    }
    if (host_scalar(new_v) && converts_objects_silently(column, false)) {
      changed = objects_set(column, column.attr("isna")().attr("to_numpy")(), new_v);
    } else {
      try {
        changed = column.attr("fillna")(py::arg("value") = new_v);
      } catch (py::error_already_set& e) {
        refuse_in_pandas_texts(e, column, name, new_v);
        throw;
      }
    }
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
  cb.static_method("_update_partition", {"part", "old", "value"}, impl<&update_partition>);
}

}  // namespace mvl::wrangle
