#include "param_shapes.hpp"

#include <cmath>
#include <string>

#include "engines/engine.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

bool whole_float(py::handle v) {
  if (!PyFloat_Check(v.ptr())) return false;
  double d = PyFloat_AsDouble(v.ptr());
  return std::isfinite(d) && std::floor(d) == d;
}

bool is_flag(py::handle v) {
  if (PyBool_Check(v.ptr())) return true;
  if (mvl::is_instance(v, mvl::attr("numpy", "bool_"))) return true;
  if (PyLong_Check(v.ptr())) {
    int overflow = 0;
    long n = PyLong_AsLongAndOverflow(v.ptr(), &overflow);
    if (n == -1 && PyErr_Occurred()) throw py::error_already_set();
    return !overflow && (n == 0 || n == 1);
  }
  return false;
}

bool missing_scalar(py::handle v) {
  if (PyList_Check(v.ptr()) || PyTuple_Check(v.ptr()) || PyDict_Check(v.ptr()) || PyAnySet_Check(v.ptr()))
    return false;
  // A plain text, whole number or truth (a column's name, mostly) is never
  // missing to pandas: asked first, as pandas' test is a Python call.
  if (PyUnicode_CheckExact(v.ptr()) || PyLong_CheckExact(v.ptr()) || PyBool_Check(v.ptr())) return false;
  // pandas' own test, so that what it fills as missing (numpy's NaT and
  // float32 NaN, a Decimal NaN) is told as it tells it; an array-like
  // answers an array, which is no missing scalar.
  py::object r = mvl::attr("pandas", "isna")(v);
  return (PyBool_Check(r.ptr()) || mvl::is_instance(r, mvl::attr("numpy", "bool_"))) && mvl::truthy(r);
}

bool single_label(py::handle v) {
  if (v.is_none() || PyUnicode_Check(v.ptr())) return false;
  if (PyBytes_Check(v.ptr()) || PyLong_Check(v.ptr()) || PyFloat_Check(v.ptr())) return true;
  if (PyList_Check(v.ptr()) || PyTuple_Check(v.ptr()) || PyDict_Check(v.ptr()) || PyAnySet_Check(v.ptr()))
    return false;
  // An object of a class of the caller's own is one label too, unless it
  // is a collection.
  return mvl::truthy(mvl::attr("pandas.api.types", "is_scalar")(v)) ||
         !mvl::truthy(mvl::attr("pandas.api.types", "is_list_like")(v));
}

namespace {

const char* const kFlags =
    "SORT step parameter ASCENDING_LIST must be a list of flags, one per column of COLUMN_LIST (True for "
    "ascending, False for descending), or one flag for every column; ";

[[noreturn]] void not_flags(const std::string& detail) { mvl::type_error(kFlags + detail); }

}  // namespace

py::object sort_flags(py::handle step, py::handle by) {
  py::object asc = param_or(step, "ASCENDING_LIST", py::list());
  if (asc.is_none()) return py::list();
  if (is_flag(asc)) {
    // One direction for every column, as pandas reads `ascending=False`. A
    // tuple left by the step is one label of several levels: one column.
    py::list flags;
    const bool many = PyList_Check(by.ptr());
    const Py_ssize_t n = many ? PyObject_Length(by.ptr()) : 1;
    if (n < 0) throw py::error_already_set();
    for (Py_ssize_t i = 0; i < n; ++i) flags.append(py::bool_(mvl::truthy(asc)));
    // No column at all: pandas' own error for an empty `by`, unchanged.
    return n ? py::object(flags) : py::reinterpret_borrow<py::object>(asc);
  }
  if (!PyList_Check(asc.ptr()) && !PyTuple_Check(asc.ptr()))
    not_flags("got " + mvl::type_name(asc) + " " + mvl::repr(asc));
  // A tuple is one label of two-level columns to pandas and Spark (several
  // names to Dask): each engine's sort judges its count of flags.
  if (PyList_Check(by.ptr())) {
    const Py_ssize_t flags = PyObject_Length(asc.ptr()), columns = PyObject_Length(by.ptr());
    if (flags < 0 || columns < 0) throw py::error_already_set();
    // No flag at all sorts every column ascending, as the step always has;
    // a count of flags that differs is pandas' ValueError.
    if (flags && flags != columns)
      mvl::value_error(kFlags + std::string("got ") + std::to_string(flags) +
                       (flags == 1 ? " flag" : " flags") + " for " + std::to_string(columns) +
                       (columns == 1 ? " column" : " columns"));
  }
  Py_ssize_t i = 0;
  bool plain = true;
  for (py::handle v : asc) {
    ++i;
    if (PyBool_Check(v.ptr())) continue;
    if (!is_flag(v))
      not_flags("item " + std::to_string(i) + " is " + mvl::repr(v) + " (" + mvl::type_name(v) + ")");
    plain = false;
  }
  if (plain) return asc;
  // 0, 1 and numpy's booleans as the bools every engine's sort takes (Dask
  // asserts on anything else).
  py::list flags;
  for (py::handle v : asc) flags.append(py::bool_(mvl::truthy(v)));
  return flags;
}

py::object agg_lists(py::handle step) {
  py::object agg = param(step, "GROUP_BY_AGG_DICT");
  if (!PyDict_Check(agg.ptr()))
    mvl::type_error("GROUP_BY step parameter GROUP_BY_AGG_DICT must be a mapping from a column name to a list of "
                    "aggregation names, such as {'spend': ['sum', 'mean']}; got " +
                    mvl::type_name(agg) + " " + mvl::repr(agg));
  bool single = false;
  for (auto kv : py::reinterpret_borrow<py::dict>(agg))
    if (PyUnicode_Check(kv.second.ptr())) single = true;
  if (!single) return agg;
  // pandas' {"spend": "sum"}: one aggregation, named spend_sum like the
  // others.
  py::dict out;
  for (auto kv : py::reinterpret_borrow<py::dict>(agg)) {
    if (PyUnicode_Check(kv.second.ptr())) {
      py::list one;
      one.append(kv.second);
      out[kv.first] = one;
    } else {
      out[kv.first] = kv.second;
    }
  }
  return out;
}

namespace {

std::string got(py::handle v) { return "; got " + mvl::type_name(v) + " " + mvl::repr(v); }

// Unhashable, or hashable but no name a later step can give again.
bool no_name(py::handle v) {
  return v.is_none() || PyList_Check(v.ptr()) || PyDict_Check(v.ptr()) || PyAnySet_Check(v.ptr());
}

// A label no later step can name: None, or a missing value pandas shows as
// nan, <NA> or NaT.
bool no_new_name(py::handle v) { return no_name(v) || missing_scalar(v); }

// A value whose text form is no part of a name: None, a list, tuple,
// mapping or set, a byte text, a missing value.
bool no_label_text(py::handle v) {
  return no_name(v) || PyTuple_Check(v.ptr()) || PyBytes_Check(v.ptr()) || PyByteArray_Check(v.ptr()) ||
         missing_scalar(v);
}

bool listed(py::handle v) { return PyList_Check(v.ptr()) || PyTuple_Check(v.ptr()); }

// params[StepParam.<key>] of a dict of parameters, null where it lacks it.
py::object item_or_null(py::handle params, const char* key) {
  PyObject* v = PyDict_GetItemWithError(params.ptr(), param_key(key).ptr());
  if (!v && PyErr_Occurred()) throw py::error_already_set();
  return v ? py::reinterpret_borrow<py::object>(v) : py::object();
}

void check_update_values(py::handle params) {
  py::object old_v = item_or_null(params, "OLD_VALUE"), new_v = item_or_null(params, "NEW_VALUE");
  // pandas' replace takes no mapping beside a value, and its fill of a
  // Series by a mapping fills the rows its keys label, not every missing
  // cell.
  const char* kOld =
      "UPDATE_VALUES step parameter OLD_VALUE must be the value to replace: a text or a number, a list of them, "
      "or None for the missing cells";
  if (old_v && PyDict_Check(old_v.ptr())) mvl::type_error(kOld + got(old_v));
  // Neither one value nor a collection of them (an object()): pandas' "Expecting 'to_replace' to be either a
  // scalar, array-like, dict or None".
  if (old_v && !old_v.is_none() && !PyUnicode_Check(old_v.ptr()) && !PyLong_Check(old_v.ptr()) &&
      !PyFloat_Check(old_v.ptr()) && !listed(old_v) &&
      !mvl::truthy(mvl::attr("pandas.api.types", "is_scalar")(old_v)) &&
      !mvl::truthy(mvl::attr("pandas.api.types", "is_list_like")(old_v)))
    mvl::type_error(kOld + got(old_v));
  // A list of old values holding a list, tuple, set or mapping: pandas'
  // replace compares it with the cells in numpy's words ("operands could not
  // be broadcast together") and Dask's ("eq not implemented for tuple").
  if (old_v && listed(old_v)) {
    py::object each = py::reinterpret_steal<py::object>(PySequence_Fast(old_v.ptr(), "OLD_VALUE"));
    if (!each) throw py::error_already_set();
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(each.ptr()); ++i) {
      py::handle v = PySequence_Fast_GET_ITEM(each.ptr(), i);
      if (PyList_Check(v.ptr()) || PyTuple_Check(v.ptr()) || PyAnySet_Check(v.ptr()) || PyDict_Check(v.ptr()))
        mvl::type_error(std::string(kOld) + got(old_v) + " (its value " + mvl::repr(v) + " is a " +
                        mvl::type_name(v) + ", which no cell is)");
    }
  }
  if (!new_v) return;
  const char* kNew =
      "UPDATE_VALUES step parameter NEW_VALUE must be the value to put in their place: a text or a number, "
      "or None to make them missing";
  if (PyDict_Check(new_v.ptr()) || PyAnySet_Check(new_v.ptr())) mvl::type_error(kNew + got(new_v));
  if (listed(new_v)) {
    // pandas pairs a list of new values with as many old ones.
    const Py_ssize_t n = PyObject_Length(new_v.ptr());
    if (n < 0) throw py::error_already_set();
    Py_ssize_t olds = -1;
    if (old_v && listed(old_v) && (olds = PyObject_Length(old_v.ptr())) < 0) throw py::error_already_set();
    if (olds != n)
      mvl::type_error(std::string(kNew) + got(new_v) + " (a list of new values takes a list of as many old "
                      "values in OLD_VALUE, each replaced by the new value in its place)");
  }
}

// A JOIN's keys (but a cross join's, which it does not read), suffix and
// summary flag. pandas said "Must pass \"left_on\" OR \"left_index\"", "boolean
// value of NA is ambiguous" or a bare KeyError of a mapping, and
// "len(right_on) must equal len(left_on)"; a suffix or a flag of another
// kind made columns named "m5" or "m{'a': 1}" (Dask failed on them), and a
// text as the flag a summary column named by the text ("false" too).
void check_join(py::handle params) {
  py::object technique = item_or_null(params, "JOIN_TECHNIQUE");
  const bool cross = technique && PyUnicode_Check(technique.ptr()) &&
                     mvl::eq(technique.attr("lower")(), py::str("cross"));
  Py_ssize_t counts[2] = {-1, -1};
  const char* const kKeys[2] = {"LEFT_KEY_COLUMN_NAME", "RIGHT_KEY_COLUMN_NAME"};
  for (int i = 0; i < 2 && !cross; ++i) {
    py::object v = item_or_null(params, kKeys[i]);
    if (!v) continue;
    const char* side = i == 0 ? "left" : "right";
    if (v.is_none() || PyDict_Check(v.ptr()) || PyAnySet_Check(v.ptr()) || missing_scalar(v))
      mvl::type_error(std::string("JOIN step parameter ") + kKeys[i] + " must be the name of the " + side +
                      "-hand frame's key column, or a list of names, such as 'city'" + got(v));
    counts[i] = PyList_Check(v.ptr()) ? PyList_GET_SIZE(v.ptr()) : 1;
    if (counts[i] == 0)
      mvl::value_error(std::string("JOIN step parameter ") + kKeys[i] +
                       " names no key column; give the name of the " + side +
                       "-hand frame's key column, or a list of names, such as 'city'; got []");
  }
  if (counts[0] > 0 && counts[1] > 0 && counts[0] != counts[1])
    mvl::value_error("JOIN step parameters LEFT_KEY_COLUMN_NAME and RIGHT_KEY_COLUMN_NAME name " +
                     std::to_string(counts[0]) + " and " + std::to_string(counts[1]) +
                     " key columns: give as many of each, the keys paired in order (pandas: len(right_on) "
                     "must equal len(left_on))");
  py::object suffix = item_or_null(params, "JOIN_SUFFIX_FOR_OVERLAP");
  if (suffix && !suffix.is_none() && !PyUnicode_Check(suffix.ptr()))
    mvl::type_error("JOIN step parameter JOIN_SUFFIX_FOR_OVERLAP must be the text put after the name of each "
                    "right-hand column the left-hand frame has too, such as '_right'" + got(suffix));
  py::object summary = item_or_null(params, "JOIN_SUMMARY_COLUMN");
  if (summary && !summary.is_none() && !is_flag(summary))
    mvl::type_error("JOIN step parameter JOIN_SUMMARY_COLUMN must be a flag: True for a column _join_summary "
                    "that says where each row's key was found, False for none" + got(summary));
}

}  // namespace

void check_param_kinds(py::handle step) {
  py::object kind = step.attr(mvl::name<"step_type">());
  if (!PyUnicode_Check(kind.ptr())) return;
  py::object params = step.attr(mvl::name<"step_params">());
  if (!PyDict_Check(params.ptr())) return;  // the validation's own error
  auto is = [&](const char* k) { return PyUnicode_CompareWithASCIIString(kind.ptr(), k) == 0; };
  auto at = [&](const char* key) { return item_or_null(params, key); };
  if (is("RUN_FORMULA")) {
    py::object v = at("NEW_COLUMN_NAME");
    if (v && no_new_name(v))
      mvl::type_error("RUN_FORMULA step parameter NEW_COLUMN_NAME must be the name of the column the formula "
                      "makes or replaces, such as 'total'" + got(v));
  } else if (is("RENAME_COLUMN")) {
    // None or a number that labels no column is the step's own warning.
    py::object from = at("FROM_COLUMN_NAME");
    if (from && no_name(from) && !from.is_none())
      mvl::type_error("RENAME_COLUMN step parameter FROM_COLUMN_NAME must be the name of one column" +
                      got(from));
    py::object to = at("TO_COLUMN_NAME");
    if (to && no_new_name(to))
      mvl::type_error("RENAME_COLUMN step parameter TO_COLUMN_NAME must be the column's new name, such as "
                      "'unit_price'" + got(to));
  } else if (is("DELETE_COLUMNS") || is("HANDLE_MISSING")) {
    // pandas' drop of None deletes nothing and fails, whatever the labels,
    // and of a mapping drops its keys' columns; its fill takes None for
    // every column, and no mapping or set for a list.
    py::object v = at("COLUMN_LIST");
    const bool del = is("DELETE_COLUMNS");
    if (v && ((del && v.is_none()) || PyDict_Check(v.ptr()) || (!del && PyAnySet_Check(v.ptr()))))
      mvl::type_error(std::string(del ? "DELETE_COLUMNS" : "HANDLE_MISSING") +
                      " step parameter COLUMN_LIST must be a list of column names, such as ['city']" +
                      got(v));
  } else if (is("SPLIT_COLUMN")) {
    // pandas fails on a number or a list in its own words, and a byte text,
    // a mapping or a count that is no whole number make every cell missing
    // without a word.
    py::object pat = at("SPLIT_USING");
    if (pat && !pat.is_none() && !PyUnicode_Check(pat.ptr()) &&
        !mvl::is_instance(pat, mvl::attr("re", "Pattern")))
      mvl::type_error("SPLIT_COLUMN step parameter SPLIT_USING must be the separator, a text such as ',' (or "
                      "None for blanks)" + got(pat));
    // pandas reads the empty text as a pattern that matches before each
    // cell's first character: every first segment empty, the cell whole in
    // the next.
    if (pat && PyUnicode_Check(pat.ptr()) && PyUnicode_GET_LENGTH(pat.ptr()) == 0)
      mvl::value_error("SPLIT_COLUMN step parameter SPLIT_USING is the empty text, which separates nothing; give "
                       "the separator, a text such as ',' (or None for blanks)");
    // A decimal of whole value (-1.0, 2.0) is its whole number: the step
    // takes it as such on every engine.
    py::object n = at("NUMBER_OF_SPLITS");
    if (n && !n.is_none() && (PyBool_Check(n.ptr()) || !(PyIndex_Check(n.ptr()) || whole_float(n))))
      mvl::type_error("SPLIT_COLUMN step parameter NUMBER_OF_SPLITS must be the largest number of splits of "
                      "a cell, a whole number such as 2 (-1 for no limit)" + got(n));
  } else if (is("ONE_HOT") || is("CATEGORICAL_MAP")) {
    // Every engine writes such a value into the new labels in its text form
    // ("['zz']_Oslo", "city_[]", "nan_Oslo"). None is pandas' "no prefix"
    // (the values alone); as a suffix it would be the text "None".
    const bool hot = is("ONE_HOT");
    const char* key = hot ? "COLUMN_PREFIX" : "COLUMN_SUFFIX";
    py::object v = at(key);
    const char* takes = hot ? " must be the text the indicator columns' names begin with, such as 'city' "
                              "(city_Oslo), or None for the values alone"
                            : " must be the text the code column's name ends with, such as 'id' (city_id)";
    if (v && (!hot || !v.is_none()) && no_label_text(v))
      mvl::type_error(std::string(hot ? "ONE_HOT" : "CATEGORICAL_MAP") + " step parameter " + key + takes +
                      got(v));
  } else if (is("UPDATE_VALUES")) {
    check_update_values(params);
  } else if (is("JOIN")) {
    check_join(params);
  }
}

void check_hashed_params(py::handle df, py::handle step, const char* kind) {
  const FrameEngine* found = nullptr;
  try {
    found = &frame_engine(df);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, PyExc_AttributeError);  // no frame of a known engine: the step's own error follows
    return;
  }
  const FrameEngine& eng = *found;
  const bool hashes = eng.hashes_task_values(), plain = eng.holds_plain_values();
  if (!hashes && !plain) return;
  py::object params = step.attr(mvl::name<"step_params">());
  if (!PyDict_Check(params.ptr())) return;  // the validation's own error
  // The names and values a step hands the engine as they are.
  static const char* const kKeys[] = {"COLUMN_NAME",   "COLUMN_LIST", "FROM_COLUMN_NAME",
                                      "TO_COLUMN_NAME", "NEW_COLUMN_NAME", "OLD_VALUE",
                                      "NEW_VALUE",     "HANDLE_MISSING_CUSTOM_VALUE"};
  py::object tokenize;
  for (const char* key : kKeys) {
    py::object v = item_or_null(params, key);
    if (!v || v.is_none() || PyUnicode_CheckExact(v.ptr()) || PyLong_CheckExact(v.ptr()) ||
        PyFloat_CheckExact(v.ptr()))
      continue;
    if (plain) {
      // pandas-on-Spark said "Type <class 'object'> was not understood", "Unsupported type object" or
      // "'object' object has no attribute '_get_object_id'", and failed in an assertion on a new column.
      if (mvl::truthy(mvl::attr("pandas.api.types", "is_scalar")(v)) ||
          mvl::truthy(mvl::attr("pandas.api.types", "is_list_like")(v)))
        continue;
      mvl::type_error(std::string(kind) + " step parameter " + key + " is " + mvl::type_name(v) + " " +
                      mvl::repr(v) +
                      ", which the SPARK engine cannot take: its columns hold texts, numbers, truths and "
                      "dates, and are named by texts; give a text or a number");
    }
    if (!tokenize) tokenize = mvl::attr("dask.base", "tokenize");
    try {
      tokenize(v, py::arg("ensure_deterministic") = true);
    } catch (py::error_already_set& e) {
      mvl::catch_only(e, mvl::attr("dask.base", "TokenizationError"));
      std::string said = mvl::str(py::str(e.value()));
      size_t see = said.find(". See ");
      if (see != std::string::npos) said.resize(see);
      mvl::type_error(std::string(kind) + " step parameter " + key + " is " + mvl::type_name(v) + " " +
                      mvl::repr(v) +
                      ", which a Dask frame cannot take: Dask names each task by a hash of its values, and "
                      "this one has no stable hash (" +
                      said + "); give a text or a number");
    }
  }
}

}  // namespace mvl::wrangle
