// Text columns in the form the formula functions read and give: pandas'
// objects (missing as NaN) or Arrow's texts, built from the texts' bytes.
#include "formula_texts.hpp"

#include <algorithm>
#include <cmath>
#include <mvl/arrow_text.hpp>
#include <string>
#include <utility>

#include "formula_kinds.hpp"

namespace mvl::wrangle {

// Dask turns object columns into Arrow texts, whose missing cell (pd.NA)
// compares, tests and counts otherwise than pandas' texts: in pandas
// col[city] == "Paris" is false on a missing city and LEN gives NaN, in
// Arrow both are missing, and an IF on them then gives a missing value. A
// partition's text columns of those types that the formula reads become
// objects holding a missing cell as NaN, the missing text of a file's texts
// as pandas reads them (objects on pandas 2; on pandas 3 its `str` type,
// which marks a missing text with NaN too).
// Spark's batches hold every missing text as None (`objects_too`): their
// object columns read get NaN too.
py::object object_texts(py::handle part, const std::vector<py::object>& keys, bool objects_too) {
  if (keys.empty()) return py::reinterpret_borrow<py::object>(part);
  py::object columns = part.attr("columns");
  if (!truthy(columns.attr("is_unique"))) return py::reinterpret_borrow<py::object>(part);
  py::object np_dtype = mvl::attr("numpy", "dtype");
  py::object is_text = mvl::attr("pandas.api.types", "is_string_dtype");
  py::object dtypes = part.attr("dtypes");
  py::object out;
  for (const py::object& k : keys) {
    if (!truthy(columns.attr("__contains__")(k))) continue;
    py::object dtype = dtypes[k];
    bool objects = py::isinstance(dtype, np_dtype);
    if (objects ? !(objects_too && mvl::eq(dtype.attr("kind"), py::str("O"))) : !truthy(is_text(dtype))) continue;
    if (!out) out = part.attr("copy")(py::arg("deep") = false);
    out.attr("isetitem")(columns.attr("get_loc")(k), texts_as_objects(part[k]));
  }
  return out ? out : py::reinterpret_borrow<py::object>(part);
}

py::object texts_as_objects(py::handle column) {
  py::object object = mvl::attr("builtins", "object");
  py::object values =
      column.attr("to_numpy")(py::arg("dtype") = object, py::arg("na_value") = mvl::attr("numpy", "nan"));
  // As a Series of objects, which shares the array: pandas 3 would read a
  // bare array of texts back as its `str` type, and the formula is to read
  // these columns as objects, as on pandas 2.
  return mvl::attr("pandas", "Series")(values, py::arg("index") = column.attr("index"),
                                       py::arg("name") = column.attr("name"), py::arg("dtype") = object,
                                       py::arg("copy") = false);
}

namespace {

// pandas' text type over Arrow's texts whose missing text is NaN, as a
// file's texts read: pandas 3's `str` (named "pyarrow_numpy" before pandas
// 2.3). Null where the pandas running has none.
py::object nan_arrow_texts_type() {
  py::object string_dtype = mvl::attr("pandas", "StringDtype");
  try {
    return string_dtype("pyarrow", py::arg("na_value") = mvl::attr("numpy", "nan"));
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, PyExc_TypeError);  // pandas 2.2: no na_value yet
  }
  try {
    return string_dtype("pyarrow_numpy");
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, {PyExc_ValueError, PyExc_TypeError});
  }
  return {};
}

// How a text column of `dtype` reads a blank as a file's texts do: 'k' as
// it is (its missing text is NaN already), 'a' over its own Arrow texts in
// nan_arrow_texts_type (no copy), 'o' as objects.
char file_text_form(py::handle dtype) {
  py::module_ pd = mvl::loaded("pandas");
  if (py::isinstance(dtype, pd.attr("StringDtype"))) {
    if (dtype.attr("na_value").ptr() != pd.attr("NA").ptr()) return 'k';
    return mvl::str(dtype.attr("storage")) == "pyarrow" ? 'a' : 'o';
  }
  if (py::isinstance(dtype, pd.attr("ArrowDtype"))) {
    py::object t = dtype.attr("pyarrow_dtype");
    py::module_ types = mvl::imp("pyarrow.types");
    if (truthy(types.attr("is_string")(t)) || truthy(types.attr("is_large_string")(t))) return 'a';
  }
  return 'o';
}

}  // namespace

// Only where a text column holds a blank: without one, Arrow's texts give
// every comparison and text test the truths a file's would, and faster.
// With one, all of them, as an Arrow text beside a file's missing one is
// missing. A file's missing text is NaN, whose comparisons pandas answers
// as for objects (`!=` true, the others false): Arrow's texts are read so
// in pandas' text type that marks it NaN, over the same Arrow data, where
// pandas evaluates their comparisons with the columns' own operators
// (`arrow_kept`); as objects otherwise.
namespace {

// Arrow keeps a count of its missing cells; hasnans scans the column (2 ms a
// partition of 500,000 texts).
bool has_missing_text(py::handle column, py::handle dtype) {
  py::object storage = mvl::attr_or_null(dtype, "storage");
  const bool arrow = (storage && PyUnicode_Check(storage.ptr()) && mvl::str(storage) == "pyarrow") ||
                     mvl::has_attr(dtype, "pyarrow_dtype");
  py::object missing = arrow ? mvl::attr("pyarrow", "array")(column.attr("array")).attr("null_count")
                             : column.attr("hasnans");
  return truthy(missing);
}

}  // namespace

py::object mask_texts(py::handle part, bool arrow_kept) {
  py::object is_text = mvl::attr("pandas.api.types", "is_string_dtype");
  py::object np_dtype = mvl::attr("numpy", "dtype");
  const bool by_label = PyDict_CheckExact(part.ptr());
  if (!by_label && !truthy(part.attr("columns").attr("is_unique")))
    return py::reinterpret_borrow<py::object>(part);
  std::vector<std::pair<py::object, py::object>> texts;  // label, column
  bool blank = false;
  auto look = [&](py::handle label, py::handle column) {
    py::object dtype = column.attr("dtype");
    if (py::isinstance(dtype, np_dtype) || !truthy(is_text(dtype))) return;
    texts.emplace_back(py::reinterpret_borrow<py::object>(label), py::reinterpret_borrow<py::object>(column));
    blank = blank || has_missing_text(column, dtype);
  };
  if (by_label) {
    for (auto item : py::reinterpret_borrow<py::dict>(part)) look(item.first, item.second);
  } else {
    for (py::handle k : part.attr("columns")) look(k, part[k]);
  }
  if (!blank) return py::reinterpret_borrow<py::object>(part);
  py::object nan_texts = arrow_kept ? nan_arrow_texts_type() : py::object();
  auto as_read = [&](py::handle column) -> py::object {
    const char form = arrow_kept ? file_text_form(column.attr("dtype")) : 'o';
    if (form == 'k') return py::reinterpret_borrow<py::object>(column);
    if (form == 'o' || !nan_texts) return texts_as_objects(column);
    py::object values = mvl::attr("pandas", "array")(mvl::attr("pyarrow", "array")(column.attr("array")),
                                                     py::arg("dtype") = nan_texts);
    return mvl::attr("pandas", "Series")(values, py::arg("index") = column.attr("index"),
                                         py::arg("name") = column.attr("name"), py::arg("copy") = false);
  };
  if (by_label) {
    py::dict out = py::reinterpret_borrow<py::dict>(part).attr("copy")();
    for (const auto& [label, column] : texts) out[label] = as_read(column);
    return out;
  }
  py::object out = part.attr("copy")(py::arg("deep") = false);
  py::object columns = part.attr("columns");
  for (const auto& [label, column] : texts) out.attr("isetitem")(columns.attr("get_loc")(label), as_read(column));
  return out;
}

// Whether a column-wise expression gives the same values from either form of
// a partition's texts: columns, constants and text functions of those
// (UPPER(LEFT(c, 3)), IFNA(c, "x")) give a missing text for a missing one
// either way, and are left on Arrow's faster texts. `read` collects the
// columns the expression reads.
bool same_on_either_texts(py::handle node, std::vector<py::object>& read) {
  std::string type = mvl::type_name(node);
  if (type == "Constant") return true;
  if (type == "Subscript") {
    py::object key = node.attr("slice");
    if (mvl::type_name(key) == "Constant") read.push_back(key.attr("value"));
    return true;
  }
  if (type != "Call") {
    // Every column read is collected, whatever the answer.
    for (py::handle child : mvl::attr("ast", "iter_child_nodes")(node)) same_on_either_texts(child, read);
    return false;
  }
  std::string function = called_function(node);
  const std::string fast = "_fast";
  if (function.size() > fast.size() && function.compare(function.size() - fast.size(), fast.size(), fast) == 0)
    function.resize(function.size() - fast.size());
  bool same = !function.empty() && (function == "ifna" || catalogue_kind(function) == "T");
  for (py::handle arg : node.attr("args"))
    if (!same_on_either_texts(arg, read)) same = false;
  for (py::handle keyword : node.attr("keywords"))
    if (!same_on_either_texts(keyword.attr("value"), read)) same = false;
  return same;
}

// The row values in `texts`, an Arrow-backed text type, built from the
// texts' own bytes: a cast of the objects would check, copy and encode them
// all once more. Null when a value is neither a text nor missing, which only
// the cast converts as pandas does.
py::object arrow_texts(py::handle values, py::handle texts) {
  const Py_ssize_t n = PyList_GET_SIZE(values.ptr());
  py::object na = mvl::attr("pandas", "NA");
  Py_ssize_t bytes = 0;
  SignalCheck interrupts;
  for (Py_ssize_t i = 0; i < n; ++i) {
    interrupts.tick();
    PyObject* v = PyList_GET_ITEM(values.ptr(), i);
    if (PyUnicode_Check(v)) {
      // UTF-8 takes at most one byte more per character than the text's kind.
      bytes += PyUnicode_IS_ASCII(v) ? PyUnicode_GET_LENGTH(v)
                                     : std::min(PyUnicode_KIND(v) + 1, 4) * PyUnicode_GET_LENGTH(v);
    } else if (!(v == Py_None || v == na.ptr() || (PyFloat_Check(v) && std::isnan(PyFloat_AS_DOUBLE(v))))) {
      return {};
    }
  }
  // pandas keeps its Arrow texts with 64-bit offsets.
  mvl::ArrowTextBuilder out(true, n, bytes);
  for (Py_ssize_t i = 0; i < n; ++i) {
    interrupts.tick();
    PyObject* v = PyList_GET_ITEM(values.ptr(), i);
    if (!PyUnicode_Check(v)) {
      out.null();
    } else if (!out.append_text(v)) {
      // A lone surrogate: the cast reports it.
      if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) throw py::error_already_set();
      PyErr_Clear();
      return {};
    }
  }
  return texts.attr("construct_array_type")()(out.finish());
}

// The Arrow-backed text type a declared type is or names, or null.
py::object arrow_text_type(py::handle declared) {
  if (declared.is_none()) return {};
  py::object dtype = PyUnicode_Check(declared.ptr()) ? mvl::attr("pandas.api.types", "pandas_dtype")(declared)
                                                     : py::reinterpret_borrow<py::object>(declared);
  if (!py::isinstance(dtype, mvl::attr("pandas", "StringDtype"))) return {};
  std::string storage = mvl::str(dtype.attr("storage"));
  if (storage != "pyarrow" && storage != "pyarrow_numpy") return {};
  return dtype;
}

// `values` (a Series) in the declared type: objects that are all texts or
// missing become Arrow texts from their bytes; anything else is cast.
py::object as_declared(py::handle values, py::handle dtype) {
  py::object texts = arrow_text_type(dtype);
  if (texts && is_numpy_kind(values.attr("dtype"), "O")) {
    py::object arrow = arrow_texts(values.attr("tolist")(), texts);
    if (arrow)
      return mvl::attr("pandas", "Series")(arrow, py::arg("index") = values.attr("index"),
                                           py::arg("name") = values.attr("name"), py::arg("copy") = false);
  }
  return values.attr("astype")(dtype);
}

// A partition whose texts are objects where the frame declares Arrow texts
// (Dask reads some files so): the columns read by a formula that gives the
// same values from either form are made Arrow texts of the declared type, so
// the text functions run on their bytes and give their texts in that type.
// A column holding anything but texts and missing cells stays as it is.
py::object arrow_inputs(py::handle part, const std::vector<py::object>& keys, py::handle texts) {
  if (keys.empty()) return py::reinterpret_borrow<py::object>(part);
  py::object columns = part.attr("columns");
  if (!truthy(columns.attr("is_unique"))) return py::reinterpret_borrow<py::object>(part);
  py::object dtypes = part.attr("dtypes");
  py::object out;
  for (const py::object& k : keys) {
    if (!truthy(columns.attr("__contains__")(k)) || !is_numpy_kind(dtypes[k], "O")) continue;
    py::object values = arrow_texts(part[k].attr("tolist")(), texts);
    if (!values) continue;
    if (!out) out = part.attr("copy")(py::arg("deep") = false);
    out.attr("isetitem")(columns.attr("get_loc")(k), values);
  }
  return out ? out : py::reinterpret_borrow<py::object>(part);
}

}  // namespace mvl::wrangle
