#include "missing_step.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mvl/client_rows.hpp>
#include <mvl/suggest.hpp>
#include <vector>

#include "choice_help.hpp"
#include "engines/dask/dask_engine.hpp"
#include "engines/engine.hpp"
#include "formula_help.hpp"
#include "param_shapes.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

// "3.0" fills with 3, "2.5" with 2.5; anything that is no finite number is
// used as given. float() and int() of one argument, through their C forms.
// numpy's dates and durations are no numbers, though float() takes those of
// nanoseconds as their counts: they fill as the dates and durations they are.
py::object fill_number(py::object v) {
  py::object np = mvl::loaded("numpy");
  if (mvl::is_instance(v, np.attr("datetime64")) || mvl::is_instance(v, np.attr("timedelta64"))) return v;
  py::object d = py::reinterpret_steal<py::object>(PyNumber_Float(v.ptr()));
  py::object i = d ? py::reinterpret_steal<py::object>(PyNumber_Long(d.ptr())) : py::object();
  if (!i) {
    mvl::clear_only();
    return v;
  }
  return mvl::eq(i, d) ? i : d;
}

// pandas' own numeric test (nullable Int64/Float64 included); booleans are
// not numbers to average.
bool is_numeric(py::handle column) {
  py::object types = mvl::attr("pandas.api.types", "is_numeric_dtype");
  py::object is_bool = mvl::attr("pandas.api.types", "is_bool_dtype");
  py::object dtype = column.attr("dtype");
  return truthy(types(dtype)) && !truthy(is_bool(dtype));
}

// The float type of a nullable integer column's own family (pandas' Float64
// for Int64 and its kin, Arrow's doubles for Arrow's integers), or null for
// any other column.
py::object nullable_float_type(py::handle dtype) {
  py::object pandas = mvl::loaded("pandas");
  if (mvl::is_instance(dtype, pandas.attr("ArrowDtype"))) {
    if (!truthy(mvl::attr("pandas.api.types", "is_integer_dtype")(dtype))) return py::object();
    return pandas.attr("ArrowDtype")(mvl::attr("pyarrow", "float64")());
  }
  for (const char* nullable : {"Int8Dtype", "Int16Dtype", "Int32Dtype", "Int64Dtype", "UInt8Dtype",
                               "UInt16Dtype", "UInt32Dtype", "UInt64Dtype"})
    if (Py_TYPE(dtype.ptr()) == reinterpret_cast<PyTypeObject*>(pandas.attr(nullable).ptr()))
      return pandas.attr("Float64Dtype")();
  return py::object();
}

// Whether an integer column of this type holds the fill as it is: a float
// holds where it is whole and in the type's range, and a missing statistic
// (NaN) fills nothing.
bool integers_hold(py::handle dtype, py::handle fill) {
  if (!PyFloat_Check(fill.ptr())) return true;
  double d = PyFloat_AS_DOUBLE(fill.ptr());
  if (std::isnan(d)) return true;
  py::object ints = dtype.attr("numpy_dtype");
  int bits = 8 * py::cast<int>(ints.attr("itemsize"));
  bool is_unsigned = mvl::str(ints.attr("kind")) == "u";
  double lo = is_unsigned ? 0.0 : -std::ldexp(1.0, bits - 1);
  double hi = std::ldexp(1.0, is_unsigned ? bits : bits - 1);
  return d == std::trunc(d) && d >= lo && d < hi;
}

// The type a Dask column takes where a missing cell beside a present one is
// filled with `value` (a date column filled with a number: object), or None
// where no cell can be missing. Dask declares the type its empty sample
// keeps, so a column whose type changes is cast first: every partition, with
// or without missing cells, then has the declared type.
py::object filled_type(py::handle column, py::handle value) {
  py::object dtype = column.attr("dtype");
  if (mvl::is_instance(dtype, mvl::attr("numpy", "dtype")) &&
      std::string("iub").find(mvl::str(dtype.attr("kind"))) != std::string::npos)
    return py::none();
  // pandas reads the empty text as a missing date or duration (NaT): the
  // column keeps its type, without the notice NumPy 2.5 gives on the parse.
  if (mvl::is_instance(dtype, mvl::attr("numpy", "dtype")) &&
      std::string("Mm").find(mvl::str(dtype.attr("kind"))) != std::string::npos &&
      PyUnicode_Check(value.ptr()) && PyUnicode_GET_LENGTH(value.ptr()) == 0)
    return dtype;
  py::object rows =
      is_partitioned(column) ? column.attr("_meta_nonempty") : py::reinterpret_borrow<py::object>(column);
  py::object sample = rows.attr("iloc")[py::slice(0, 1, 1)];
  sample = sample.attr("reset_index")(py::arg("drop") = true).attr("reindex")(py::make_tuple(0, 1));
  // pandas' where gives a fill's type by the rule its fillna follows, without
  // pandas 3's notice that fillna will one day refuse a value the column
  // cannot hold (the partitions are cast to that type before they are filled).
  // Its condition is an array: a Series would be aligned, under pandas 3's
  // own save and restore of the warnings filters.
  return sample.attr("where")(sample.attr("notna")().attr("to_numpy")(), value).attr("dtype");
}

// Dask's own astype of dates to object gives their numbers; pandas' gives
// the dates, so each partition is cast by pandas.
py::object partition_astype(py::handle part, const char* kind, py::handle target) {
  py::object meta = part.attr("_meta").attr("astype")(target);
  return part.attr("map_partitions")(mvl::attr("pandas", kind).attr("astype"), target,
                                     py::arg("meta") = meta);
}

// pandas fills a column that cannot hold the value by making it of the
// type that can (pandas 3 with a notice from our call), on each Dask
// partition that has a missing cell, while the others keep their type,
// under the one type Dask declares. As on pandas, a column with a missing
// cell is cast first to that type, every partition, and one without keeps
// its type: whether it has one is computed, once, only where the fill
// would change the type. A type that refuses the value keeps Dask's own
// fill, which fails as pandas' does.
py::object cast_for_fill(py::handle df, py::object column, py::handle value) {
  py::object target;
  try {
    target = filled_type(column, value);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, {PyExc_TypeError, PyExc_ValueError});
    return column;
  }
  if (target.is_none() || mvl::eq(target, column.attr("dtype"))) return column;
  py::object any = column.attr("isna")().attr("any")();
  if (!truthy(on_cluster_of(df, [&] { return any.attr("compute")(); }))) return column;
  return partition_astype(column, "Series", target);
}

// Dask fills partition by partition, each cast first to the filled type.
bool is_dask(py::handle df) { return is_partitioned(df) && frame_engine(df).fills_by_partition(); }

// A number fill keeps the type of a numpy column of 64-bit floats (it holds
// every int and float the fill can be) and of integers and booleans (which
// have no missing cell): such columns need no look of their own, and a frame
// of them only is filled by pandas' fillna at once, block by block.
bool keeps_type(py::handle dtype) {
  if (!mvl::is_instance(dtype, mvl::attr("numpy", "dtype"))) return false;
  std::string kind = mvl::str(dtype.attr("kind"));
  if (kind == "i" || kind == "u" || kind == "b") return true;
  return kind == "f" && py::cast<long>(dtype.attr("itemsize")) == 8;
}

bool is_number(py::handle fill) { return PyLong_CheckExact(fill.ptr()) || PyFloat_CheckExact(fill.ptr()); }

// Whether every column of these types keeps its type under a number fill.
bool keeps_every_type(py::handle dtypes) {
  py::object last;
  for (py::handle dtype : dtypes) {
    // Columns of one type mostly stand together: the answer is kept.
    if (last && dtype.is(last)) continue;
    if (!keeps_type(dtype)) return false;
    last = py::reinterpret_borrow<py::object>(dtype);
  }
  return true;
}

// For each label of a pandas frame, whether every column under it keeps its
// type under the fill.
py::dict labels_keeping_type(py::handle frame, py::handle fill) {
  py::dict keeps;
  if (!is_number(fill)) return keeps;
  py::list labels = frame.attr("columns").attr("tolist")();
  py::list dtypes = column_types(frame);
  py::object last;
  bool last_keeps = false;
  for (size_t i = 0; i < py::len(labels); ++i) {
    py::object dtype = dtypes[i];
    if (!last || !dtype.is(last)) {
      last = dtype;
      last_keeps = keeps_type(dtype);
    }
    py::object label = labels[i];
    bool before = !keeps.contains(label) || truthy(keeps[label]);
    keeps[label] = py::bool_(before && last_keeps);
  }
  return keeps;
}

// fillna on pandas 2, whose fill of an object column infers the column's
// type again and warns that it will stop doing so (a column of missing cells
// filled with 0 becomes integers). There an object column's missing cells are
// replaced in a copy of its values, and `infer` says whether its type is then
// inferred as pandas 2's fill infers it (a pandas frame's result, as it was)
// or the objects stay (a Dask partition, whose declared type is objects).
// Other columns take fillna as they are. `values` holds each position's fill;
// a null one leaves its column as it is.
py::object fill_frame_at(py::handle frame, const std::vector<py::object>& values, bool infer) {
  py::object filled = frame.attr("copy")();
  py::object objects = mvl::attr("numpy", "dtype")("O");
  py::object every = py::slice(py::none(), py::none(), py::none());
  for (size_t i = 0; i < values.size(); ++i) {
    const py::object& v = values[i];
    if (!v) continue;
    py::object column = filled.attr("iloc")[py::make_tuple(every, py::int_(i))];
    py::object done;
    if (mvl::eq(column.attr("dtype"), objects)) {
      py::object cells = column.attr("to_numpy")(py::arg("dtype") = objects, py::arg("copy") = true);
      py::object missing = column.attr("isna")().attr("to_numpy")();
      if (PyObject_SetItem(cells.ptr(), missing.ptr(), v.ptr()) < 0) throw py::error_already_set();
      done = mvl::attr("pandas", "Series")(cells, py::arg("index") = column.attr("index"),
                                           py::arg("name") = column.attr("name"), py::arg("dtype") = objects);
      if (infer) done = done.attr("infer_objects")();
    } else {
      done = column.attr("fillna")(py::arg("value") = v);
    }
    filled.attr("isetitem")(py::int_(i), done);
  }
  return filled;
}

// fill_frame_at with one value for every column, or a dict of values by
// label (a label it lacks is left as it is).
py::object fill_frame(py::handle frame, py::handle value, bool infer) {
  bool per_column = py::isinstance<py::dict>(value);
  py::list labels = frame.attr("columns").attr("tolist")();
  std::vector<py::object> values(py::len(labels));
  for (size_t i = 0; i < values.size(); ++i) {
    py::object label = labels[i];
    if (!per_column)
      values[i] = py::reinterpret_borrow<py::object>(value);
    else if (value.contains(label))
      values[i] = value[label];
  }
  return fill_frame_at(frame, values, infer);
}

bool has_missing(py::handle column, py::handle dtype);

// Whether any column of a pandas frame holds numpy's objects.
bool holds_objects(py::handle frame) {
  py::object objects = mvl::attr("numpy", "dtype")("O");
  for (py::handle dtype : column_types(frame))
    if (mvl::is_instance(dtype, mvl::attr("numpy", "dtype")) && mvl::eq(dtype, objects)) return true;
  return false;
}

// fillna over the columns. pandas' text types (`str`, `string`) take a
// number from pandas 2.3 on by becoming object columns, and pandas 3 warns
// as it does so: a column with a missing cell is cast to objects first,
// which is pandas' own result without the warning. pandas 2.2 refuses the
// number: there the column is filled with the number's text, as the other
// engines show it; a byte text's text would be its Python form ("b'm'"), so
// there it makes objects as from 2.3 on. Other columns take the value as it
// is. On Dask a column
// keeps its type where it holds no missing cell, as pandas keeps it, and is
// cast, every partition, where it holds one: whether it does is computed
// once for all such columns, only where the fill would change a type.
py::object fill_each_column(py::object frame, py::handle cols, py::object fill) {
  bool dask = is_dask(frame);
  py::list unfilled;
  if (!dask && !mvl::is_instance(frame, mvl::loaded("pandas").attr("DataFrame"))) {
    const FrameEngine& eng = frame_engine(frame);
    eng.check_fill(frame, cols, fill);
    unfilled = eng.truths_unfilled(frame, cols, fill);
    // A date the engine's own fill refuses, where every column takes it.
    py::list set;
    for (py::handle c : cols) {
      py::object done = eng.set_dates(frame[c], py::object(), fill);
      if (!done) break;
      set.append(done);
    }
    if (py::len(set) && py::len(set) == py::len(cols)) {
      py::object out = frame.attr("copy")();
      size_t i = 0;
      for (py::handle c : cols) out[c] = set[i++];
      return out;
    }
  }
  bool number = !py::isinstance<py::str>(fill);
  py::object string_type = mvl::attr("pandas", "StringDtype");
  py::object text = py::str(fill);
  py::object objects = mvl::attr("numpy", "dtype")("O");
  py::dict values, casts, object_casts;
  bool to_objects = mvl::is_instance(frame, mvl::loaded("pandas").attr("DataFrame")) && pandas_at_least(2, 3);
  bool texts_to_objects = pandas_at_least(2, 3) || PyBytes_Check(fill.ptr());
  bool texts_cast = mvl::is_instance(frame, mvl::loaded("pandas").attr("DataFrame")) && texts_to_objects;
  bool dask_objects = dask && texts_to_objects;
  bool per_column = false;
  py::list asked, targets, anys;  // Dask columns whose type the fill would change
  // A frame whose every column keeps its type has nothing to look at.
  bool pandas_frame = !dask && mvl::is_instance(frame, mvl::loaded("pandas").attr("DataFrame"));
  bool keeps_all = pandas_frame && is_number(fill) && keeps_every_type(column_types(frame));
  py::dict keeps = pandas_frame && !keeps_all ? labels_keeping_type(frame, fill) : py::dict();
  if (!keeps_all)
    for (py::handle c : cols) {
      if (keeps.contains(c) && truthy(keeps[c])) {
        values[c] = fill;
        continue;
      }
      py::object column = frame[c];
      py::object dtype = column.attr("dtype");
      py::object v = fill;
      bool text_type = number && mvl::is_instance(dtype, string_type);
      if (text_type && texts_cast) {
        if (has_missing(column, dtype)) object_casts[c] = objects;
      } else if (to_objects && !dask && pandas_copies_lazily() && has_missing(column, dtype)) {
        // pandas 3 fills a column that cannot hold the value by making it
        // objects, and warns that it will refuse to: the step casts first.
        py::object target = filled_type(column, v);
        if (!target.is_none() && !mvl::eq(target, dtype)) object_casts[c] = target;
      } else if (text_type && !dask_objects) {
        v = text;
        per_column = true;
      }
      values[c] = v;
      if (dask) {
        py::object target = text_type && dask_objects ? objects : filled_type(column, v);
        if (!target.is_none() && !mvl::eq(target, dtype)) {
          asked.append(c);
          targets.append(target);
          anys.append(column.attr("isna")().attr("any")());
        }
      }
    }
  if (py::len(asked)) {
    py::object got = on_cluster_of(frame, [&] { return mvl::attr("dask", "compute")(*anys); });
    for (size_t k = 0; k < py::len(asked); ++k)
      if (truthy(got[py::int_(k)])) casts[asked[k]] = targets[k];
  }
  if (py::len(unfilled)) {
    // The truth columns left as they are: the others filled by name.
    for (py::handle c : unfilled)
      if (values.contains(c) && PyDict_DelItem(values.ptr(), c.ptr()) < 0) throw py::error_already_set();
    if (!py::len(values)) return frame.attr("copy")();
    per_column = true;
  }
  if (py::len(object_casts)) frame = frame.attr("astype")(object_casts);
  // pandas 2's fill of an object column converts it by the cells it holds,
  // with a notice from our call: Dask's partitions (each would convert by
  // its own cells, under the objects Dask declares) are filled by
  // fill_partition, which keeps the objects.
  bool objects_kept = dask && !pandas_at_least(3, 0) && holds_objects(frame.attr("_meta"));
  // Dask pushes a column's read below a fill with a dict of values, which
  // the column then takes as a Series' fill by row label (nothing is
  // filled): such fills go by partition too.
  if (!py::len(casts) && !objects_kept && !(dask && per_column)) {
    py::object v = per_column ? py::object(values) : fill;
    if (pandas_frame && !pandas_at_least(3, 0))
      return keeps_all ? frame.attr("fillna")(py::arg("value") = v) : fill_frame(frame, v, true);
    return frame.attr("fillna")(py::arg("value") = v);
  }
  if (py::len(casts)) frame = partition_astype(frame, "DataFrame", casts);
  return frame.attr("map_partitions")(this_module()("WrangleC").attr("_fill_partition"),
                                      per_column ? py::object(values) : fill, casts,
                                      py::arg("meta") = frame.attr("_meta"));
}

// Positions of columns of one type.
struct TypeGroup {
  py::object dtype;
  py::list at;
};

// The frame's columns grouped by type, in order of first appearance: the
// columns of one block share their type object.
std::vector<TypeGroup> group_by_type(py::handle dtypes) {
  std::vector<TypeGroup> groups;
  py::dict where;
  size_t last = 0;
  Py_ssize_t n = PyList_GET_SIZE(dtypes.ptr());
  for (Py_ssize_t i = 0; i < n; ++i) {
    py::handle dtype = PyList_GET_ITEM(dtypes.ptr(), i);
    if (groups.empty() || !dtype.is(groups[last].dtype)) {
      if (PyObject* g = PyDict_GetItemWithError(where.ptr(), dtype.ptr())) {
        last = PyLong_AsSize_t(g);
      } else {
        if (PyErr_Occurred()) throw py::error_already_set();
        last = groups.size();
        where[dtype] = py::int_(last);
        groups.push_back({py::reinterpret_borrow<py::object>(dtype), py::list()});
      }
    }
    groups[last].at.append(py::int_(i));
  }
  return groups;
}

// The columns of a frame of unique labels, by position. A label that is a
// text or an integer is asked by name: pandas finds it in about half the
// time of iloc's position (a twentieth on pandas 2). Other labels (a tuple
// of levels, an object pandas would call) keep iloc. A column is made once
// (making its Series is most of the cost, a few tens of microseconds on
// pandas 3): the look before a cast and the cast take the same one.
class Columns {
 public:
  explicit Columns(py::handle frame) : frame_(frame) {
    Py_ssize_t n = PyObject_Length(frame.attr("columns").ptr());
    if (n < 0) throw py::error_already_set();
    made_.resize(n);
    replaced_.resize(n, false);
  }
  // The frame's column at position i.
  py::object at(py::handle i) {
    Py_ssize_t k = position(i);
    if (!made_[k]) made_[k] = fetch(frame_, i);
    return made_[k];
  }
  // The column at position i as `out` (the frame's copy being filled)
  // holds it: the frame's own until it is replaced there.
  py::object in(py::handle out, py::handle i) { return replaced_[position(i)] ? fetch(out, i) : at(i); }
  void replaced(py::handle i) {
    Py_ssize_t k = position(i);
    replaced_[k] = true;
    made_[k] = py::object();
  }

 private:
  Py_ssize_t position(py::handle i) const {
    Py_ssize_t k = PyLong_AsSsize_t(i.ptr());
    if (k == -1 && PyErr_Occurred()) throw py::error_already_set();
    return k;
  }
  py::object fetch(py::handle frame, py::handle i) {
    if (!asked_) {
      asked_ = true;
      py::object columns = frame_.attr("columns");
      if (!mvl::is_instance(columns, mvl::loaded("pandas").attr("MultiIndex")))
        labels_ = columns.attr("tolist")();
    }
    if (labels_) {
      PyObject* label = PyList_GET_ITEM(labels_.ptr(), position(i));
      if (PyUnicode_CheckExact(label) || PyLong_CheckExact(label)) return frame[py::handle(label)];
    }
    return frame.attr("iloc")[py::make_tuple(py::slice(py::none(), py::none(), py::none()), i)];
  }

  py::handle frame_;
  bool asked_ = false;
  py::object labels_;
  std::vector<py::object> made_;
  std::vector<bool> replaced_;
};

// pandas' texts held by Arrow (`str`, `string[pyarrow]`).
bool is_arrow_texts(py::handle dtype) {
  return mvl::is_instance(dtype, mvl::attr("pandas", "StringDtype")) &&
         mvl::str(dtype.attr("storage")).rfind("pyarrow", 0) == 0;
}

// Whether a column holds a missing cell, asked as cheaply as its kind
// allows: numpy's dates, durations and floats through their own array (no
// copy), Arrow-backed texts by Arrow's count of nulls, any other kind by
// pandas' hasnans (about 0.1 ms a column).
bool has_missing(py::handle column, py::handle dtype) {
  py::object np = mvl::loaded("numpy");
  if (mvl::is_instance(dtype, np.attr("dtype"))) {
    std::string kind = mvl::str(dtype.attr("kind"));
    if (kind == "M" || kind == "m" || kind == "f") {
      py::object cells = column.attr("to_numpy")();
      return truthy(np.attr(kind == "f" ? "isnan" : "isnat")(cells).attr("any")());
    }
  } else if (is_arrow_texts(dtype)) {
    py::object cells = column.attr("array").attr("__arrow_array__")();
    return py::cast<Py_ssize_t>(cells.attr("null_count")) > 0;
  }
  return truthy(column.attr("hasnans"));
}

// The positions among `at` whose column holds a missing cell, asked of each
// column: a look at several columns together copies them first.
py::list with_missing(Columns& columns, py::handle dtype, py::handle at) {
  py::list out;
  for (py::handle i : at)
    if (has_missing(columns.at(i), dtype)) out.append(i);
  return out;
}

// Types whose column pandas 3 fills with `fill` in its own type or refuses
// to: objects hold anything, texts take a text, and the nullable numbers
// and booleans set the value in place or raise. Their columns need no look
// before the fill.
bool fill_keeps_or_refuses(py::handle dtype, py::handle fill, py::handle string_type) {
  if (mvl::is_instance(dtype, string_type)) return PyUnicode_CheckExact(fill.ptr());
  if (mvl::eq(dtype, mvl::attr("numpy", "dtype")("O"))) return true;
  py::object pandas = mvl::loaded("pandas");
  for (const char* nullable :
       {"Int8Dtype", "Int16Dtype", "Int32Dtype", "Int64Dtype", "UInt8Dtype", "UInt16Dtype", "UInt32Dtype",
        "UInt64Dtype", "Float32Dtype", "Float64Dtype", "BooleanDtype"})
    if (Py_TYPE(dtype.ptr()) == reinterpret_cast<PyTypeObject*>(pandas.attr(nullable).ptr())) return true;
  return false;
}

// numpy's dates and durations: a number has no place in them, and pandas
// makes such a column objects to hold it (asking pandas costs a sample's
// where, more than the cast).
bool is_numpy_time(py::handle dtype) {
  if (!mvl::is_instance(dtype, mvl::attr("numpy", "dtype"))) return false;
  std::string kind = mvl::str(dtype.attr("kind"));
  return kind == "M" || kind == "m";
}

// Up to this many columns of one type are cast one by one: pandas' take of a
// list of columns costs about as much as ten looks at one column each.
constexpr size_t kFewColumns = 8;

// frame.iloc[:, at] replaced by make(frame.iloc[:, at]), in `out`, a copy of
// the frame's column list made on first use (the caller's frame keeps its
// columns). Where `one_by_one` (make takes a column as well as a frame), a
// few columns are made one at a time.
template <class F>
void replace_columns(py::object& out, py::handle frame, Columns& columns, py::handle at, F make,
                     bool one_by_one = false) {
  size_t n = py::len(at);
  if (!n) return;
  if (!out) out = frame.attr("copy")(py::arg("deep") = false);
  py::object every = py::slice(py::none(), py::none(), py::none());
  if (one_by_one && n <= kFewColumns) {
    for (py::handle i : at) {
      out.attr("isetitem")(i, make(columns.in(out, i)));
      columns.replaced(i);
    }
    return;
  }
  py::object made = make(out.attr("iloc")[py::make_tuple(every, at)]);
  // Column by column: isetitem of several columns takes each by iloc, which
  // costs more than the frame's own walk over its columns.
  size_t k = 0;
  for (py::handle pair : made.attr("items")()) {
    py::object i = at[py::int_(k++)];
    out.attr("isetitem")(i, pair[py::int_(1)]);
    columns.replaced(i);
  }
}

// Columns the step fills itself: their positions and the filled part, a
// column (one position) or a frame of the columns at those positions.
struct Filled {
  py::list at;
  py::object part;
};

// make(frame.iloc[:, at]) kept in `done`: a few columns are made one at a
// time, from the frame's own.
template <class F>
void fill_into(std::vector<Filled>& done, py::handle frame, Columns& columns, py::handle at, F make) {
  size_t n = py::len(at);
  if (!n) return;
  if (n <= kFewColumns) {
    for (py::handle i : at) {
      py::list one;
      one.append(i);
      done.push_back({one, make(columns.at(i))});
    }
    return;
  }
  py::object every = py::slice(py::none(), py::none(), py::none());
  done.push_back({py::reinterpret_borrow<py::list>(at), make(frame.attr("iloc")[py::make_tuple(every, at)])});
}

// From this many columns filled by the step, the frame is put together
// around them in one go (see around_filled): setting a column costs pandas
// a walk over the frame's blocks, so setting each in its turn grows with
// the square of the columns (0.4 of the whole fill at 10^3 x 10,000). On
// pandas 3 the put-together frame is ahead from 16 such columns (10^3 to
// 10^5 rows, 200 to 10,000 columns: 0.67 to 0.98 of pandas' fill, against
// 0.82 to 1.16 set one by one); on pandas 2, whose take and join copy the
// other columns, only from several hundred (behind at 256 of 10,000
// columns and fewer, ahead at 1,428).
size_t many_filled() { return pandas_copies_lazily() ? 16 : 512; }

// The frame's fill with the step's own filled columns in their places:
// pandas' fill of the other columns (taken out of the frame, each block a
// view where its columns keep their order), beside the filled ones, put
// back in the frame's order by one take. Null where the frame carries
// what these calls would not keep (a subclass, attrs, a refusal of
// repeated labels).
py::object around_filled(py::handle frame, py::handle base, const std::vector<Filled>& done,
                         py::handle fill) {
  py::object pandas = mvl::loaded("pandas");
  if (pandas.attr("DataFrame").ptr() != reinterpret_cast<PyObject*>(Py_TYPE(frame.ptr())) ||
      truthy(frame.attr("attrs")) || !truthy(frame.attr("flags").attr("allows_duplicate_labels")))
    return py::object();
  Py_ssize_t n = PyObject_Length(frame.attr("columns").ptr());
  if (n < 0) throw py::error_already_set();
  std::vector<char> filled_at(static_cast<size_t>(n), 0);
  py::list parts, order_of;  // order_of: the frame position of each column of the put-together frame
  parts.append(py::none());  // the others' fill, first
  for (const Filled& d : done) {
    for (py::handle i : d.at) filled_at[py::cast<size_t>(i)] = 1;
    parts.append(d.part);
  }
  py::list keep;
  for (Py_ssize_t i = 0; i < n; ++i)
    if (!filled_at[static_cast<size_t>(i)]) keep.append(py::int_(i));
  for (py::handle i : keep) order_of.append(i);
  for (const Filled& d : done)
    for (py::handle i : d.at) order_of.append(i);
  parts[0] = base.attr("take")(keep, py::arg("axis") = 1).attr("fillna")(py::arg("value") = fill);
  py::object np = mvl::loaded("numpy");
  // Where each frame position's column stands among the parts.
  py::object order = np.attr("empty")(n, py::arg("dtype") = np.attr("intp"));
  order[py::object(order_of)] = np.attr("arange")(n);
  // pandas 2 copies what it joins unless told not to; pandas 3 never does.
  py::object joined = pandas_copies_lazily()
                          ? pandas.attr("concat")(parts, py::arg("axis") = 1, py::arg("ignore_index") = true)
                          : pandas.attr("concat")(parts, py::arg("axis") = 1, py::arg("ignore_index") = true,
                                                  py::arg("copy") = false);
  py::object out = joined.attr("take")(order, py::arg("axis") = 1);
  out.attr("columns") = frame.attr("columns");
  return out;
}

// A part's (a frame's or a column's) cells as objects, its missing cells
// replaced by `value`: pandas 3's fill of an object column, or with `infer`
// each column's type inferred again, as pandas 2's fill of an object column
// gives it (see fill_frame), without its notice. Where `cast`, a part of
// another type is cast on the way, its missing cells found in its own type
// (Arrow's nulls, numpy's NaT), which costs less than finding them among
// objects; astype makes the objects (to_numpy makes a frame's dates one
// element at a time). Arrow's texts (`arrow_texts`) are made objects by
// to_numpy at once, in a new array: astype's objects on the way cost a
// third more.
py::object fill_objects(py::handle part, py::handle value, bool infer = true, bool cast = false,
                        bool arrow_texts = false) {
  py::object objects = mvl::attr("numpy", "dtype")("O");
  // A column's own array says where its missing cells are without a Series.
  py::object missing = py::isinstance(part, mvl::loaded("pandas").attr("Series"))
                           ? part.attr("array").attr("isna")()
                           : part.attr("isna")().attr("to_numpy")();
  py::object values;
  if (cast && arrow_texts) {
    values = part.attr("to_numpy")(py::arg("dtype") = objects);
  } else {
    py::object cells = cast ? part.attr("astype")(objects) : py::reinterpret_borrow<py::object>(part);
    values = cells.attr("to_numpy")(py::arg("dtype") = objects, py::arg("copy") = true);
  }
  if (PyObject_SetItem(values.ptr(), missing.ptr(), value.ptr()) < 0) throw py::error_already_set();
  py::object filled =
      py::isinstance(part, mvl::loaded("pandas").attr("Series"))
          ? mvl::attr("pandas", "Series")(values, py::arg("index") = part.attr("index"),
                                          py::arg("name") = part.attr("name"), py::arg("dtype") = objects)
          : mvl::attr("pandas", "DataFrame")(values, py::arg("index") = part.attr("index"),
                                             py::arg("columns") = part.attr("columns"),
                                             py::arg("dtype") = objects);
  return infer ? filled.attr("infer_objects")() : filled;
}

// Whether every cell of an object column that is not missing is a text. On
// pandas 2 such a column keeps its objects under any fill (a text and a
// number together infer as objects), so fillna's own inference changes
// nothing and gives no notice: the column is left to the frame's fillna,
// which would otherwise infer it a second time. Not where pandas is asked
// to infer texts as its string type.
bool infers_strings() {
  py::object option = mvl::attr("pandas", "get_option");
  py::object infer_string = py::reinterpret_steal<py::object>(
      PyObject_CallOneArg(option.ptr(), py::str("future.infer_string").ptr()));
  if (!infer_string) {
    mvl::clear_only();
    return false;
  }
  return truthy(infer_string);
}

bool holds_texts_only(py::handle cells) {
  py::object kind = mvl::attr("pandas.api.types", "infer_dtype")(cells, py::arg("skipna") = true);
  return mvl::eq(kind, py::str("string"));
}

// The positions among `at` (object columns) whose column holds any other
// cell than a text or a missing one. More than a few are read from one take
// of them as an array: a column's Series costs pandas 2 more than its look
// (0.63 s against 0.24 s for 2,000 columns of 10^3 rows).
py::list not_texts_only(py::handle frame, Columns& columns, py::handle at) {
  py::list out;
  if (infers_strings()) return py::reinterpret_borrow<py::list>(at);
  if (py::len(at) <= kFewColumns) {
    for (py::handle i : at)
      if (!holds_texts_only(columns.at(i))) out.append(i);
    return out;
  }
  py::object every = py::slice(py::none(), py::none(), py::none());
  py::object cells = frame.attr("iloc")[py::make_tuple(every, at)].attr("to_numpy")();
  size_t k = 0;
  for (py::handle column : cells.attr("T")) {
    py::handle i = PyList_GET_ITEM(at.ptr(), k++);
    if (!holds_texts_only(column)) out.append(i);
  }
  return out;
}

// fill_each_column's result for a pandas frame of unique labels, with the
// columns of one type looked at together: the type's answer is asked once,
// its columns are cast at once, and the whole frame takes one fillna, block
// by block (pandas' fillna with a dict goes column by column). Null where a
// step of the way failed: the column-by-column fill then gives its own
// answer, its error included (which column's error comes first is that
// fill's).
py::object fill_by_type(py::handle frame, py::handle dtypes, py::handle fill) {
  bool number = is_number(fill);
  py::object string_type = mvl::attr("pandas", "StringDtype");
  py::object objects = mvl::attr("numpy", "dtype")("O");
  bool to_objects = pandas_at_least(2, 3);
  bool lazily = to_objects && pandas_copies_lazily();
  try {
    Columns columns(frame);
    py::object out;      // the frame with columns cast before the fill
    py::list object_at;  // object columns, filled before the fill on pandas 2
    // Columns the step fills itself, by position: the frame's fill skips
    // them (its look for missing cells among objects, and pandas 2's
    // inference after it, would be paid twice).
    std::vector<Filled> done;
    for (TypeGroup& g : group_by_type(dtypes)) {
      if (number && keeps_type(g.dtype)) continue;
      bool text_type = number && mvl::is_instance(g.dtype, string_type);
      if (to_objects && (text_type || (lazily && !fill_keeps_or_refuses(g.dtype, fill, string_type)))) {
        py::list missing = with_missing(columns, g.dtype, g.at);
        if (py::len(missing)) {
          // A text type takes a number by becoming objects (pandas 3 warns as
          // it does so), and pandas 3 fills any other column that cannot
          // hold the value by making it objects, warning that it will
          // refuse to: the step casts first (texts and numpy's dates and
          // durations filled as they are cast).
          bool as_objects = text_type || (number && is_numpy_time(g.dtype));
          bool arrow_texts = text_type && is_arrow_texts(g.dtype);
          py::object target = as_objects ? objects : filled_type(columns.at(missing[py::int_(0)]), fill);
          if (as_objects) {
            fill_into(done, frame, columns, missing,
                      [&](py::handle part) { return fill_objects(part, fill, !lazily, true, arrow_texts); });
          } else if (!target.is_none() && !mvl::eq(target, g.dtype)) {
            replace_columns(
                out, frame, columns, missing, [&](py::handle part) { return part.attr("astype")(target); },
                true);
          }
        }
      }
      if (lazily) continue;
      if (mvl::eq(g.dtype, objects)) {
        for (py::handle at : not_texts_only(frame, columns, g.at)) object_at.append(at);
      } else if (text_type && !to_objects) {
        // pandas 2.2's texts refuse a number: they take its text.
        py::object text = py::str(fill);
        fill_into(done, frame, columns, g.at,
                  [&](py::handle part) { return part.attr("fillna")(py::arg("value") = text); });
      }
    }
    fill_into(done, frame, columns, object_at, [&](py::handle part) { return fill_objects(part, fill); });
    size_t filled_columns = 0;
    for (const Filled& d : done) filled_columns += py::len(d.at);
    if (filled_columns >= many_filled())
      if (py::object whole =
              around_filled(frame, out ? out : py::reinterpret_borrow<py::object>(frame), done, fill))
        return whole;
    // The filled columns stand aside during the frame's fill: in their
    // place, booleans, which hold no missing cell.
    auto each_filled = [&](auto set) {
      for (const Filled& d : done) {
        if (py::len(d.at) == 1 && !py::isinstance(d.part, mvl::loaded("pandas").attr("DataFrame"))) {
          set(d.at[0], d.part);
          continue;
        }
        size_t k = 0;
        for (py::handle pair : d.part.attr("items")()) set(d.at[py::int_(k++)], pair[py::int_(1)]);
      }
    };
    if (!done.empty()) {
      if (!out) out = frame.attr("copy")(py::arg("deep") = false);
      Py_ssize_t rows = PyObject_Length(frame.ptr());
      if (rows < 0) throw py::error_already_set();
      py::object booleans = mvl::loaded("numpy").attr("zeros")(rows, py::arg("dtype") = "bool");
      for (const Filled& d : done)
        for (py::handle at : d.at) out.attr("isetitem")(at, booleans);
    }
    py::object filled =
        (out ? out : py::reinterpret_borrow<py::object>(frame)).attr("fillna")(py::arg("value") = fill);
    each_filled([&](py::handle at, py::handle column) { filled.attr("isetitem")(at, column); });
    return filled;
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    return py::object();
  }
}

// Whether every one of these types is numpy's native 64-bit float.
bool only_floats(py::handle dtypes) {
  py::object np = mvl::loaded("numpy");
  py::object f64 = np.attr("float64");
  py::object np_dtype = np.attr("dtype");
  py::object last;
  for (py::handle dtype : dtypes) {
    if (last && dtype.is(last)) continue;
    if (!mvl::is_instance(dtype, np_dtype) || !mvl::eq(dtype, f64)) return false;
    last = py::reinterpret_borrow<py::object>(dtype);
  }
  return last.ptr() != nullptr;
}

// A plain pandas frame of 64-bit floats only, filled with a number: its
// missing cells are its NaNs, and one numpy where over the frame's array
// gives pandas' fillna result, with fewer of pandas' own steps (most of a
// small frame's fill). What fillna carries over besides the cells (attrs,
// a refusal of duplicate labels) sends the frame to fillna itself. Null
// where the frame is not such a frame.
py::object fill_float_frame(py::handle frame, py::handle dtypes, py::handle fill) {
  py::object frame_type = mvl::loaded("pandas").attr("DataFrame");
  if (frame_type.ptr() != reinterpret_cast<PyObject*>(Py_TYPE(frame.ptr())) || !only_floats(dtypes) ||
      truthy(frame.attr("attrs")) || !truthy(frame.attr("flags").attr("allows_duplicate_labels")))
    return py::object();
  py::object np = mvl::loaded("numpy");
  py::object values = frame.attr("to_numpy")();
  if (!mvl::eq(values.attr("dtype"), np.attr("float64"))) return py::object();
  py::object number = py::reinterpret_steal<py::object>(PyNumber_Float(fill.ptr()));
  if (!number) throw py::error_already_set();
  py::object filled = np.attr("where")(np.attr("isnan")(values), number, values);
  return frame_type(filled, py::arg("index") = frame.attr("index"),
                    py::arg("columns") = frame.attr("columns"), py::arg("copy") = false);
}

// fill_each_column's result for a pandas frame where a label names several
// columns: each column is looked at, cast and given its value by position (a
// label cannot tell its columns apart), by the same rules; the fill itself
// is the frame's own on pandas 3 and column by column on pandas 2, as for
// a frame of unique labels.
py::object fill_repeated_labels(py::handle frame, py::handle dtypes, py::handle fill) {
  bool number = is_number(fill);
  py::object string_type = mvl::attr("pandas", "StringDtype");
  py::object objects = mvl::attr("numpy", "dtype")("O");
  bool to_objects = pandas_at_least(2, 3);
  bool lazily = pandas_copies_lazily();
  py::object every = py::slice(py::none(), py::none(), py::none());
  py::object out = frame.attr("copy")(py::arg("deep") = false);
  Py_ssize_t n = PyList_GET_SIZE(dtypes.ptr());
  std::vector<py::object> values(n, py::reinterpret_borrow<py::object>(fill));
  for (Py_ssize_t i = 0; i < n; ++i) {
    py::handle dtype = PyList_GET_ITEM(dtypes.ptr(), i);
    if (number && keeps_type(dtype)) continue;
    bool text_type = number && mvl::is_instance(dtype, string_type);
    if (!text_type && !(to_objects && lazily)) continue;
    py::object column = out.attr("iloc")[py::make_tuple(every, py::int_(i))];
    if (to_objects && has_missing(column, dtype)) {
      py::object target = text_type ? objects : filled_type(column, fill);
      if (!target.is_none() && !mvl::eq(target, dtype))
        out.attr("isetitem")(py::int_(i), column.attr("astype")(target));
    } else if (text_type && !to_objects) {
      values[i] = py::str(fill);
    }
  }
  if (lazily) return out.attr("fillna")(py::arg("value") = fill);
  return fill_frame_at(out, values, true);
}

py::object fill_columns(py::object frame, py::handle cols, py::object fill);

// A mapping of columns to values fills each listed column it names with its
// own value, by the rules of one value; the columns it does not name keep
// their missing cells, as pandas' fillna leaves them. Handed on whole, every
// column took the mapping itself as its value (pandas' "cannot reshape array
// of size 1", or the mapping's text in a text column's cells on Dask).
py::object fill_by_mapping(py::object frame, py::handle cols, py::handle mapping) {
  py::object out = frame;
  bool copied = false;
  py::set seen;  // a column listed again is left as its first fill left it
  for (py::handle c : cols) {
    PyObject* v = PyDict_GetItemWithError(mapping.ptr(), c.ptr());  // borrowed
    if (!v) {
      if (PyErr_Occurred()) throw py::error_already_set();
      continue;
    }
    if (seen.contains(c)) continue;
    seen.add(c);
    py::list one;
    one.append(c);
    py::object filled =
        fill_columns(listed_columns(out, one), one, fill_number(py::reinterpret_borrow<py::object>(v)));
    if (!copied) {
      out = out.attr("copy")(py::arg("deep") = false);
      copied = true;
    }
    set_column(out, c, filled[c]);
  }
  return out;
}

py::object fill_columns(py::object frame, py::handle cols, py::object fill) {
  if (fill.is_none()) return frame.attr("fillna")(py::arg("value") = fill);  // the library's own answer
  if (PyDict_Check(fill.ptr())) return fill_by_mapping(frame, cols, fill);
  if (!mvl::is_instance(frame, mvl::loaded("pandas").attr("DataFrame")) ||
      !(PyUnicode_CheckExact(fill.ptr()) || is_number(fill)))
    return fill_each_column(frame, cols, fill);
  py::list dtypes = column_types(frame);
  if (is_number(fill) && keeps_every_type(dtypes)) {
    if (py::object done = fill_float_frame(frame, dtypes, fill)) return done;
    return frame.attr("fillna")(py::arg("value") = fill);
  }
  if (!truthy(frame.attr("columns").attr("is_unique"))) return fill_repeated_labels(frame, dtypes, fill);
  if (py::object done = fill_by_type(frame, dtypes, fill)) return done;
  return fill_each_column(frame, cols, fill);
}

// One Dask partition of columns cast for their fill; it keeps the types cast.
py::object fill_partition(py::handle part, py::handle value, py::handle casts) {
  py::object filled =
      pandas_at_least(3, 0) ? part.attr("fillna")(py::arg("value") = value) : fill_frame(part, value, false);
  return py::len(casts) ? filled.attr("astype")(casts) : filled;
}

// Interpolating fits the polynomial over the whole column in row order; on a
// partitioned or distributed frame that would mean bringing the column to one
// machine (and Dask's row labels restart in every partition read from files),
// so those engines refuse it before any column is touched.
void refuse_polynomial(py::handle df, py::handle cols) {
  const FrameEngine& eng = frame_engine(df);
  if (!eng.refuses_interpolation()) return;
  for (py::handle c : cols)
    if (is_numeric(df[c]))
      mvl::value_error("The technique polynomial is not available on the " + std::string(eng.name()) +
                       " engine (it interpolates a whole column in row order): column " +
                       mvl::str(py::repr(c)));
}

// The step's parameter under `name`, or `fallback`: the parameters and
// their keys are read once (a small frame's fill costs a few hundred
// microseconds).
py::object param_in(py::handle params, py::handle keys, const char* name, py::object fallback) {
  py::object key = keys.attr(name);
  if (PyDict_CheckExact(params.ptr())) {
    if (PyObject* v = PyDict_GetItemWithError(params.ptr(), key.ptr()))
      return py::reinterpret_borrow<py::object>(v);
    if (PyErr_Occurred()) throw py::error_already_set();
    if (fallback) return fallback;
  } else if (fallback) {
    int present = PySequence_Contains(params.ptr(), key.ptr());
    if (present < 0) throw py::error_already_set();
    if (!present) return fallback;
  }
  return params[key];
}

// The frame a listed fill works on: df[cols], or where the list names
// every column of a pandas frame in its order (text or integer labels, each
// once), a shallow copy: the fill makes its own columns, and pandas' take
// of every column would copy each block first (an extension column is a
// block of its own), a copy the result does not need.
py::object listed_frame(py::handle df, py::handle cols) {
  if (PyList_CheckExact(cols.ptr()) && mvl::is_instance(df, mvl::loaded("pandas").attr("DataFrame"))) {
    py::object columns = df.attr("columns");
    Py_ssize_t n = PyList_GET_SIZE(cols.ptr());
    if (PyObject_Length(columns.ptr()) == n && truthy(columns.attr("is_unique"))) {
      py::object labels = columns.attr("tolist")();
      bool same = PyList_CheckExact(labels.ptr()) && PyList_GET_SIZE(labels.ptr()) == n;
      for (Py_ssize_t i = 0; same && i < n; ++i) {
        PyObject* a = PyList_GET_ITEM(cols.ptr(), i);
        PyObject* b = PyList_GET_ITEM(labels.ptr(), i);
        bool texts = PyUnicode_CheckExact(a) && PyUnicode_CheckExact(b);
        bool ints = PyLong_CheckExact(a) && PyLong_CheckExact(b);
        if (!texts && !ints)
          same = false;
        else if (int eq = PyObject_RichCompareBool(a, b, Py_EQ); eq < 0)
          throw py::error_already_set();
        else
          same = eq == 1;
      }
      if (same) return df.attr("copy")(py::arg("deep") = false);
    }
  }
  return listed_columns(df, cols);
}

// One value for every missing cell, or pandas' mapping of a column to its
// value: a list (set, tuple) would be pandas' "value parameter must be a
// scalar or dict", after the step had read the frame, and None (also as a
// column's value) its "Must specify a fill 'value' or 'method'".
void refuse_listed_value(py::handle custom) {
  bool none = custom.is_none();
  auto many = [](py::handle v) {
    return PyList_Check(v.ptr()) || PyTuple_Check(v.ptr()) || PyAnySet_Check(v.ptr()) || PyDict_Check(v.ptr());
  };
  // A column's value is one value too (pandas: "value parameter must be a
  // scalar or dict").
  if (PyDict_Check(custom.ptr()))
    for (auto kv : py::reinterpret_borrow<py::dict>(custom))
      if (kv.second.is_none() || many(kv.second)) none = true;
  if (none || PyList_Check(custom.ptr()) || PyTuple_Check(custom.ptr()) || PyAnySet_Check(custom.ptr()))
    mvl::type_error("HANDLE_MISSING step parameter HANDLE_MISSING_CUSTOM_VALUE must be one value to put in "
                    "every missing cell, such as 0 or 'none', or a mapping from a column name to its value, such "
                    "as {'m': 0}; got " + mvl::type_name(custom) + " " + mvl::repr(custom));
  // A missing value (NaN, pandas' NA, NaT) as the fill fills no cell, and
  // the step would succeed with every missing cell left.
  auto refuse_missing = [](const std::string& what, py::handle v) {
    mvl::value_error("HANDLE_MISSING step parameter HANDLE_MISSING_CUSTOM_VALUE " + what + mvl::type_name(v) +
                     " " + mvl::repr(v) + ", itself a missing value, which fills no missing cell; give the value "
                     "to put in them, such as 0 or 'none' (the technique delete drops their rows)");
  };
  if (PyDict_Check(custom.ptr())) {
    for (auto kv : py::reinterpret_borrow<py::dict>(custom))
      if (missing_scalar(kv.second)) refuse_missing("gives column " + mvl::repr(kv.first) + " ", kv.second);
  } else if (missing_scalar(custom)) {
    refuse_missing("is ", custom);
  }
}

// A label of a frame whose columns have several levels is a tuple. pandas
// reads a list given in its place as several labels of the first level, so
// a listed fill would set columns nobody named: it is refused as no column.
void refuse_list_labels(py::handle df, py::handle cols) {
  if (!PyList_Check(cols.ptr()) && !PyTuple_Check(cols.ptr())) return;
  py::object columns = df.attr("columns");
  if (!mvl::is_instance(columns, mvl::loaded("pandas").attr("MultiIndex"))) return;
  for (py::handle c : cols)
    if (PyList_Check(c.ptr())) mvl::key_error(py::str(missing_column_text(c, columns)));
}

}  // namespace

// A tuple of labels of the first levels, fewer than there are levels: none
// a list or slice, which get_locs reads as several labels of their level.
bool partial_label(py::handle c, Py_ssize_t levels) {
  if (!PyTuple_Check(c.ptr()) || PyTuple_GET_SIZE(c.ptr()) == 0 || PyTuple_GET_SIZE(c.ptr()) >= levels)
    return false;
  for (py::handle part : c) {
    if (PyList_Check(part.ptr()) || PySlice_Check(part.ptr())) return false;
    if (PyObject_Hash(part.ptr()) == -1) {
      mvl::clear_only(PyExc_TypeError);  // get_loc's own error follows
      return false;
    }
  }
  return true;
}

py::object columns_under(py::handle columns, py::handle name, Py_ssize_t levels) {
  if (partial_label(name, levels)) return columns.attr("get_locs")(mvl::as_list(name));
  return columns.attr("get_loc")(name);
}

py::object whole_labels(py::handle df, py::object names, bool others_pass) {
  if (!PyList_Check(names.ptr())) return names;
  py::object columns = df.attr("columns");
  if (!mvl::is_instance(columns, mvl::loaded("pandas").attr("MultiIndex"))) return names;
  const Py_ssize_t levels = py::cast<Py_ssize_t>(columns.attr("nlevels"));
  py::list out;
  bool changed = false;
  for (py::handle name : names) {
    if (PyTuple_Check(name.ptr()) && PyTuple_GET_SIZE(name.ptr()) == levels) {
      out.append(name);
      continue;
    }
    py::object at;
    try {
      at = columns_under(columns, name, levels);
    } catch (py::error_already_set& e) {
      if (others_pass)
        mvl::catch_only(e, {PyExc_KeyError, PyExc_TypeError});
      else
        mvl::catch_only(e, PyExc_KeyError);
      if (e.matches(PyExc_KeyError)) mvl::key_error(py::str(missing_column_text(name, columns)));
      out.append(name);  // not a label (a list): the caller's own error
      continue;
    }
    if (PyLong_Check(at.ptr()))
      out.append(columns[at]);
    else
      for (py::handle label : columns[at].attr("tolist")()) out.append(label);
    changed = true;
  }
  return changed ? py::object(out) : names;
}

namespace {

// A name of the first levels of a frame whose columns have several levels
// stands for every column under it, as pandas' df[name] and DELETE_COLUMNS
// read it: each technique then works column by column, as on one level
// (before, `delete` failed with pandas' KeyError and the statistics with
// "'DataFrame' object has no attribute 'dtype'"). A name no column is under
// is named as a missing column, before the frame is touched (pandas' own
// error for a list of tuples and texts is a ValueError of numpy's).
py::object under_names(py::handle df, py::object cols) { return whole_labels(df, cols, false); }

// The listed labels, each once, in the order first listed. pandas sets a key
// that repeats a label as one column for each (its "Columns must be same
// length as key"), and Dask reads such a key's frame as a column; a label
// that cannot be hashed is left for the fill's own error.
py::object once_each(py::object cols) {
  if (!PyList_Check(cols.ptr())) return cols;
  py::list out;
  py::set seen;
  for (py::handle c : cols) {
    int in = PySet_Contains(seen.ptr(), c.ptr());
    if (in < 0) {
      mvl::clear_only(PyExc_TypeError);
      return cols;
    }
    if (in) continue;
    if (PySet_Add(seen.ptr(), c.ptr()) < 0) throw py::error_already_set();
    out.append(c);
  }
  return py::len(out) == py::len(cols) ? cols : py::object(out);
}

// pandas holds a byte text as an object beside any cells; a Spark column
// holds one type, and pandas-on-Spark's fill said "Unsupported type bytes".
void refuse_spark_bytes(py::handle custom) {
  auto refuse = [](const std::string& what, py::handle v) {
    mvl::value_error("HANDLE_MISSING step parameter HANDLE_MISSING_CUSTOM_VALUE " + what + mvl::repr(v) +
                     ", a byte text, which no column takes as a fill on the SPARK engine; give a text, such as " +
                     mvl::repr(v.attr("decode")("utf-8", "replace")));
  };
  if (PyBytes_Check(custom.ptr())) refuse("is ", custom);
  if (PyDict_Check(custom.ptr()))
    for (auto kv : py::reinterpret_borrow<py::dict>(custom))
      if (PyBytes_Check(kv.second.ptr())) refuse("gives column " + mvl::repr(kv.first) + " ", kv.second);
}

// A mapping of columns to fills with each key read as the columns it names:
// a key naming no column of the frame would fill nothing, with the step
// reporting success, so it is refused as a listed column the frame lacks
// is. On columns of several levels a name of the first levels (or a partial
// tuple) stands for every column under it, as pandas' fillna reads it; a
// column two keys cover takes the first key's value, as pandas fills it.
// The mapping itself where no key needed reading.
py::object mapping_by_label(py::handle df, py::handle mapping) {
  py::object columns = df.attr("columns");
  const bool multi = mvl::is_instance(columns, mvl::loaded("pandas").attr("MultiIndex"));
  const Py_ssize_t levels = multi ? py::cast<Py_ssize_t>(columns.attr("nlevels")) : 1;
  py::dict labels;  // looked up as the fill looks up each column's label
  for (py::handle c : columns.attr("tolist")()) labels[c] = py::none();
  py::list lacking;
  py::dict out;
  bool expanded = false;
  for (auto kv : py::reinterpret_borrow<py::dict>(mapping)) {
    int whole = PyDict_Contains(labels.ptr(), kv.first.ptr());
    if (whole < 0) throw py::error_already_set();
    if (whole) {
      if (!out.contains(kv.first)) out[kv.first] = kv.second;
      continue;
    }
    py::list under;
    if (multi && (!PyTuple_Check(kv.first.ptr()) || partial_label(kv.first, levels))) {
      try {
        py::object at = columns_under(columns, kv.first, levels);
        if (PyLong_Check(at.ptr()))
          under.append(columns[at]);
        else
          under = columns[at].attr("tolist")();
      } catch (py::error_already_set& e) {
        mvl::catch_only(e, {PyExc_KeyError, PyExc_TypeError});
      }
    }
    if (!py::len(under)) {
      lacking.append(kv.first);
      continue;
    }
    expanded = true;
    for (py::handle label : under)
      if (!out.contains(label)) out[label] = kv.second;
  }
  if (py::len(lacking)) {
    std::string names;
    for (size_t i = 0; i < py::len(lacking); ++i)
      names += (i ? (i + 1 == py::len(lacking) ? " nor " : ", ") : "") + mvl::repr(lacking[i]);
    mvl::key_error(py::str("HANDLE_MISSING step parameter HANDLE_MISSING_CUSTOM_VALUE gives a value for no "
                           "column " + names + ", which would fill nothing; " +
                           mvl::name_help(lacking[0], columns, "columns")));
  }
  return expanded ? py::object(out) : py::reinterpret_borrow<py::object>(mapping);
}

// The technique is a text compared as it is: another value (pandas' NA,
// whose comparison has no truth) is no technique.
bool is_technique(py::handle technique, const char* name) {
  return PyUnicode_Check(technique.ptr()) && PyUnicode_CompareWithASCIIString(technique.ptr(), name) == 0;
}

py::object handle_missing(py::object df, py::handle step) {
  py::object params = step.attr("step_params");
  py::object keys = mvl::loaded("moravelcore.steps").attr("StepParam");
  py::object technique = param_in(params, keys, "HANDLE_MISSING_TECHNIQUE", py::object());
  py::object cols = param_in(params, keys, "COLUMN_LIST", py::list());
  py::object custom = param_in(params, keys, "HANDLE_MISSING_CUSTOM_VALUE", py::str("0"));
  // One name, as pandas' dropna(subset="m") reads it (iterated, a text was
  // its letters, and a label of several levels its parts, each taken for a
  // column). A number is one label too: the column 0 of a file read without
  // its header is no empty list of every column, and Dask cannot iterate it.
  // None stays every column.
  cols = listed_names(df, cols);
  // A truth, a byte text or a date is one label too (a list holding a truth
  // is read by its labels, not as pandas' mask of the columns).
  const bool number = single_label(cols);
  if ((PyUnicode_Check(cols.ptr()) && PyUnicode_GET_LENGTH(cols.ptr()) > 0) || PyTuple_Check(cols.ptr()) || number) {
    py::list one;
    one.append(cols);
    cols = one;
  }
  if (is_technique(technique, "custom")) {
    refuse_listed_value(custom);
    if (PyDict_Check(custom.ptr())) custom = mapping_by_label(df, custom);
    if (std::string_view(frame_engine(df).name()) == "SPARK") refuse_spark_bytes(custom);
  }
  bool all_columns = !truthy(cols);
  refuse_list_labels(df, cols);
  cols = under_names(df, cols);
  // A column listed again is filled once, as the statistics fill it.
  if (is_technique(technique, "custom")) cols = once_each(cols);

  if (is_technique(technique, "delete")) {
    if (all_columns) return own_frame(df.attr("dropna")());
    return own_frame(df.attr("dropna")(py::arg("subset") = cols));
  }
  // A mapping fills column by column: over every column of a Dask frame as
  // over a listed few, so that Dask's labels take the partition path below.
  if (all_columns && is_dask(df) && is_technique(technique, "custom") && PyDict_Check(custom.ptr())) {
    cols = df.attr("columns").attr("tolist")();
    all_columns = false;
  }
  // Dask sets columns under text labels only: under others (two-level
  // columns' tuples) the filled columns are set in every partition, into a
  // frame of its own.
  bool by_partition = false;
  if (is_dask(df) && !all_columns)  // None too stands for every column
    for (py::handle c : cols) by_partition = by_partition || !PyUnicode_Check(c.ptr());
  py::list labels, made;
  auto put = [&](py::handle c, py::object value) {
    if (!by_partition) return set_column(df, c, value);
    labels.append(c);
    made.append(value);
  };
  if (is_technique(technique, "custom")) {
    py::object fill = fill_number(custom);
    if (all_columns) return fill_columns(df, df.attr("columns"), fill);
    // The listed columns' copy goes before the filled ones are set, as in
    // df[cols] = df[cols].fillna(v): a large frame's memory is reused.
    if (!by_partition) {
      set_column(df, cols, fill_columns(listed_frame(df, cols), cols, fill));
      return df;
    }
    // Filled under text labels, by the same rules: newer Dask cannot
    // project a column of a fill of two-level columns.
    py::list names;
    for (size_t i = 0; i < py::len(cols); ++i) names.append(py::str(std::to_string(i)));
    if (PyDict_Check(fill.ptr())) {
      py::dict by_name;
      for (size_t i = 0; i < py::len(cols); ++i) {
        int in = PyDict_Contains(fill.ptr(), py::object(cols[py::int_(i)]).ptr());
        if (in < 0) throw py::error_already_set();
        if (in) by_name[names[i]] = fill[cols[py::int_(i)]];
      }
      fill = by_name;
    }
    py::object filled = fill_columns(dask_text_labelled(df, cols, names), names, fill);
    for (size_t i = 0; i < py::len(cols); ++i) put(cols[py::int_(i)], filled[names[i]]);
    return dask_with_columns(df, labels, made);
  }
  if (is_technique(technique, "polynomial")) refuse_polynomial(df, cols);
  bool dask = truthy(cols) && is_dask(df);
  bool dates_keep = truthy(cols) && !frame_engine(df).fills_dates_with_text();
  const char* stat = is_technique(technique, "minimum")   ? "min"
                     : is_technique(technique, "average") ? "mean"
                     : is_technique(technique, "maximum") ? "max"
                                                              : nullptr;
  // The number columns' fills, asked of the engine at once (Spark computes
  // them all in one aggregate). A number column listed again is left as its first
  // fill left it: that fill took every missing cell, or was itself missing
  // (no value to take), which the column's statistic is again; a second
  // statistic would cost a pass over the column and fill nothing.
  std::vector<py::object> fills(py::len(cols));
  std::vector<bool> again(py::len(cols), false);
  // A nullable integer column holding a missing cell cannot take a mean with
  // a fraction: pandas refuses it (Int64 and its kin) or cuts the fraction
  // off (Arrow's integers). Such a column becomes floats of its own family
  // first, as astype("Float64").fillna(mean) gives it; one without a missing
  // cell, or whose fill is whole, keeps its type.
  bool widen = !frame_engine(df).widens_integers_by_fill();
  std::vector<int> has_missing(py::len(cols), -1);  // -1: not yet asked
  std::vector<bool> statistic(py::len(cols), false);  // a lazy Dask statistic
  if (stat) {
    py::list numbers;
    std::vector<size_t> at;
    py::set seen;
    size_t i = 0;
    for (py::handle c : cols) {
      if (seen.contains(c))
        again[i] = true;
      else if (is_numeric(df[c])) {
        numbers.append(c);
        at.push_back(i);
      }
      seen.add(c);
      ++i;
    }
    // Newer Dask cannot compute a column read under a tuple label on its
    // own: such columns' statistics are read from a copy under text labels.
    py::object measured = df;
    py::list measured_names = numbers;
    if (by_partition && !at.empty()) {
      measured_names = py::list();
      for (size_t k = 0; k < at.size(); ++k) measured_names.append(py::str(std::to_string(k)));
      measured = dask_text_labelled(df, numbers, measured_names);
    }
    py::list values = frame_engine(df).column_stats(measured, measured_names, stat);
    for (size_t k = 0; k < at.size(); ++k) fills[at[k]] = values[k];
    // Dask's statistics stay lazy where Dask schedules them so
    // (dask_filled_by), but for the mean of a nullable integer column,
    // whose type (below) is declared before any partition is filled. The
    // others are computed here, all at once, a nullable integer column's
    // mean with whether it holds a missing cell.
    if (dask && !at.empty()) {
      const bool lazy_fills = dask_fills_by_statistic();
      py::list lazy;
      std::vector<size_t> asked, nullable;
      for (size_t k = 0; k < at.size(); ++k) {
        py::object column = measured[measured_names[k]];
        bool widened = widen && !std::strcmp(stat, "mean") && nullable_float_type(column.attr("dtype"));
        if (lazy_fills && !widened) {
          statistic[at[k]] = true;
          continue;
        }
        asked.push_back(at[k]);
        lazy.append(fills[at[k]]);
        if (!widened) continue;
        nullable.push_back(at[k]);
        lazy.append(column.attr("isna")().attr("any")());
      }
      if (!asked.empty()) {
        py::object got = on_cluster_of(df, [&] { return mvl::attr("dask", "compute")(*lazy); });
        size_t n = 0;
        for (size_t k : asked) {
          fills[k] = got[py::int_(n++)];
          if (std::find(nullable.begin(), nullable.end(), k) != nullable.end())
            has_missing[k] = truthy(got[py::int_(n++)]) ? 1 : 0;
        }
      }
    }
  }
  size_t i = 0;
  for (py::handle c : cols) {
    py::object column = df[c];
    py::object fill;
    bool repeated = again[i];
    int missing = has_missing[i];
    bool lazy = statistic[i];
    py::object known = std::move(fills[i++]);
    if (is_numeric(column)) {
      if (known && lazy) {
        put(c, dask_filled_by(column, known));
        continue;
      }
      if (known)
        fill = known;
      else if (repeated)
        continue;
      else if (stat)
        fill = column.attr(stat)();
      else if (is_technique(technique, "polynomial"))
        put(c, column.attr("interpolate")(py::arg("method") = "polynomial", py::arg("order") = 3));
      else
        mvl::attribute_error("Unknown technique " + mvl::str(technique) + missing_technique_help(technique));
    } else {
      // A date column that would not keep its dates under the empty text
      // (Spark's) is left as it is, as pandas leaves its dates.
      if (dates_keep && truthy(mvl::attr("pandas.api.types", "is_datetime64_dtype")(column.attr("dtype"))))
        continue;
      fill = py::str("");
      py::list one;
      one.append(c);
      if (py::len(frame_engine(df).truths_unfilled(df, one, fill))) continue;
      if (dask) column = cast_for_fill(df, column, fill);
      // pandas 2's fill of objects converts each partition by its own cells,
      // with a notice, under the objects Dask declares: they are kept.
      if (dask && !pandas_at_least(3, 0) && mvl::eq(column.attr("dtype"), mvl::attr("numpy", "dtype")("O"))) {
        put(c, column.attr("map_partitions")(this_module()("WrangleC").attr("_update_partition"), py::none(),
                                             fill, py::arg("meta") = column.attr("_meta")));
        continue;
      }
    }
    if (fill && widen && stat)
      if (py::object floats = nullable_float_type(column.attr("dtype")))
        if (!integers_hold(column.attr("dtype"), fill) &&
            (missing < 0 ? truthy(column.attr("hasnans")) : missing == 1))
          column = column.attr("astype")(floats);
    if (fill) put(c, column.attr("fillna")(py::arg("value") = fill));
  }
  return by_partition && py::len(labels) ? dask_with_columns(df, labels, made) : df;
}

}  // namespace

py::object fill_target_type(py::handle column, py::handle value) { return filled_type(column, value); }
bool column_has_missing(py::handle column) { return has_missing(column, column.attr("dtype")); }
py::object cast_dask_for_fill(py::handle df, py::object column, py::handle value) {
  return cast_for_fill(df, column, value);
}

void add_missing_step(mvl::ClassBuilder& cb) {
  cb.static_method("_step_handle_missing", {"df", "step"}, impl<&handle_missing>);
  cb.static_method("_fill_partition", {"part", "value", "casts"}, impl<&fill_partition>);
}

}  // namespace mvl::wrangle
