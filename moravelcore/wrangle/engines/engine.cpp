// The engine chooser, and the frame API pandas defines that every engine
// takes unless its own file says otherwise.
#include "engines/engine.hpp"

#include <vector>

#include <mvl/files.hpp>
#include <mvl/own_label.hpp>

#include "engines/dask/dask_conversions.hpp"
#include "engines/dask/dask_engine.hpp"
#include "filter_step.hpp"
#include "formula_columnwise.hpp"
#include "formula_kinds.hpp"
#include "formula_rows.hpp"
#include "split_step.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

bool named(py::handle eng, const char* name) { return mvl::eq(eng, py::str(name)); }

}  // namespace

// The only place that reads the engine's name: MVLEng members compare equal
// to their texts.
const FrameEngine* find_engine(py::handle eng) {
  if (named(eng, "PANDAS")) return &pandas_engine();
  if (named(eng, "DASK")) return &dask_engine();
  if (named(eng, "SPARK")) return &spark_engine();
  if (named(eng, "RAPIDS")) return &cudf_engine();
  if (named(eng, "RAPIDS_DASK")) return &dask_cudf_engine();
  return nullptr;
}

const FrameEngine& engine_for(py::handle eng) {
  const FrameEngine* e = find_engine(eng);
  if (!e) mvl::attribute_error("Unknown engine " + mvl::str(eng));
  return *e;
}

const FrameEngine& frame_engine(py::handle df) { return engine_for(engine_of(df)); }

py::object FrameEngine::formula_columns(const FormulaRun& run) const {
  set_column(run.df, run.new_column, eval_columnwise(run.df, *this, run.code));
  return py::reinterpret_borrow<py::object>(run.df);
}

py::object FrameEngine::formula_rows(const FormulaRun& run) const {
  if (!run.no_type()) mvl::attribute_error("Wrong engine " + mvl::str(run.engine));
  py::object result = run.df.attr("apply")(
      make_row_evaluator(run.statement, run.code, run.row_globals(), run.registration), py::arg("axis") = 1);
  set_column(run.df, run.new_column, result);
  return py::reinterpret_borrow<py::object>(run.df);
}

py::object FrameEngine::batch_inputs(py::handle, py::handle, py::handle frame, const py::str&) const {
  return py::reinterpret_borrow<py::object>(frame);
}

py::object declared_type(py::handle df, py::handle column) {
  py::object dtype;
  try {
    dtype = df.attr("dtypes")[column];
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, PyExc_KeyError);  // no such column: the step's own error comes later
    return {};
  }
  // A label of several columns gives their types.
  if (mvl::is_instance(dtype, mvl::attr("pandas", "Series"))) return {};
  return dtype;
}

py::object kind_sample_of(py::handle dtype, bool objects_are_texts, bool rows) {
  // pandas' nullable numbers and truths and Arrow's too: their order with
  // texts fails on pandas, and would fail only at a compute here.
  bool nullable = false;
  const char number = number_kind(dtype, nullable);
  py::object value;
  if (number == 'b')
    value = py::bool_(false);
  else if (number == 'f')
    value = py::float_(0.0);
  else if (number)
    value = py::int_(0);
  else if (column_kind(dtype, objects_are_texts) == "T")
    value = py::str("a");
  else
    return {};
  if (rows) return value;
  return mvl::attr("pandas", "Series")(py::make_tuple(value), py::arg("dtype") = dtype);
}

py::object FrameEngine::filter_rows(py::handle df, const FilterRun& f) const {
  return partition_rows(df, f.query, f.python, f.refs);
}

py::object FrameEngine::join_left(py::handle df, py::handle parts) const {
  return df.attr("join")(parts, py::arg("how") = "left");
}

py::object FrameEngine::astype_lenient(py::handle column, const char* dtype) const {
  try {
    return column.attr("astype")(dtype);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    return py::reinterpret_borrow<py::object>(column);
  }
}

py::object texts_keep_missing(py::handle column, py::object texts) {
  // pandas 3's `str` keeps them missing itself, and stays that type.
  if (mvl::is_instance(texts.attr("dtype"), mvl::attr("pandas", "StringDtype"))) return texts;
  return texts.attr("where")(column.attr("notnull")(), column);
}

py::object FrameEngine::change_type(py::handle column, py::handle, const std::string& kind, py::handle type) const {
  py::module_ mod = mvl::imp(module_name());
  if (kind == "text") return texts_keep_missing(column, astype_lenient(column, "str"));
  // Dates and durations as numbers are their nanoseconds, and pandas' NaT
  // among them is the smallest integer: a missing one stays missing, and
  // refuses an Integer column as any missing cell does.
  const bool dates_missing =
      (truthy(mvl::attr("pandas.api.types", "is_datetime64_any_dtype")(column.attr("dtype"))) ||
       truthy(mvl::attr("pandas.api.types", "is_timedelta64_dtype")(column.attr("dtype")))) &&
      truthy(column.attr("hasnans"));
  if (kind == "integer") {
    if (dates_missing) mvl::value_error("Cannot convert NaT values to integer");
    return column.attr("astype")(mvl::attr("builtins", "int"));
  }
  if (kind == "number") {
    py::object numbers = mod.attr("to_numeric")(column);
    if (dates_missing) numbers = numbers.attr("astype")("Int64").attr("where")(column.attr("notna")());
    return numbers;
  }
  if (kind == "date-time") return mod.attr("to_datetime")(column, py::arg("errors") = "coerce");
  if (kind == "boolean") {
    py::object truths = astype_lenient(column, "bool");
    // pandas' nullable numbers refuse to be truths once a cell is missing;
    // they are read as Dask reads them (pandas' nullable truths, the missing
    // cell kept missing), instead of staying numbers. Without a missing cell
    // they are plain truths, as pandas makes them.
    py::object dtype = column.attr("dtype");
    if (!truthy(mvl::attr("pandas.api.types", "is_bool_dtype")(truths.attr("dtype"))) &&
        truthy(mvl::attr("pandas.api.types", "is_extension_array_dtype")(dtype)) &&
        truthy(mvl::attr("pandas.api.types", "is_numeric_dtype")(dtype)) &&
        !truthy(mvl::attr("pandas.api.types", "is_bool_dtype")(dtype)))
      truths = column_truths(column);
    return truths;
  }
  mvl::attribute_error("Unknown data type " + mvl::str(type) + " ");
}

py::object FrameEngine::removed_cell() const { return mvl::attr("numpy", "nan"); }

py::list FrameEngine::distinct_values(py::handle column) const {
  py::list values;
  for (py::handle v : column.attr("unique")()) values.append(v);
  return values;
}

py::list FrameEngine::column_stats(py::handle df, py::handle cols, const char* stat) const {
  py::list values;
  for (py::handle c : cols) values.append(df[c].attr(stat)());
  return values;
}

py::object FrameEngine::map_codes(py::handle column, py::handle keys, py::handle missing_code) const {
  py::object codes = column.attr("map")(keys);
  // pandas' map matches NaN to its key but not pandas' NA or None among
  // numbers: the missing cells get the code the mapping gives them, and the
  // codes the type they have without a missing cell.
  if (!missing_code) return codes;
  // A categorical mapped one to one stays categorical, its missing cells
  // too (float categories: the NaN key is not matched), and refuses the
  // code as "a new category": the codes as numbers first.
  if (mvl::is_instance(codes.attr("dtype"), mvl::attr("pandas", "CategoricalDtype")))
    codes = codes.attr("astype")("float64");
  codes = codes.attr("fillna")(missing_code);
  py::object dtype = codes.attr("dtype");
  if (py::isinstance(dtype, mvl::attr("numpy", "dtype")) && mvl::str(dtype.attr("kind")) == "f")
    codes = codes.attr("astype")("int64");
  return codes;
}

py::object FrameEngine::split_column(py::handle df, py::handle name, py::object pat, py::object n) const {
  return split_expanded(df, name, pat, n, false, *this);
}

bool arrow_floats(py::handle dtype) {
  return py::isinstance(dtype, mvl::attr("pandas", "ArrowDtype")) &&
         truthy(mvl::attr("pyarrow.types", "is_floating")(dtype.attr("pyarrow_dtype")));
}

py::object same_zeros(py::handle column) {
  py::object col = py::reinterpret_borrow<py::object>(column);
  if (!arrow_floats(col.attr("dtype"))) return col;
  py::object zeros = col.attr("__eq__")(0.0).attr("fillna")(false);
  if (!truthy(zeros.attr("any")())) return col;
  py::object first = col.attr("__getitem__")(zeros).attr("iloc")[py::int_(0)];
  return col.attr("mask")(zeros, first);
}

py::object plus_zeros(py::handle column) {
  py::object dtype = column.attr("dtype");
  if (!arrow_floats(dtype)) return py::reinterpret_borrow<py::object>(column);
  return column.attr("__add__")(0.0).attr("astype")(dtype);
}

py::object same_zero_keys(py::handle df, py::handle keys, py::object (*same_zeros)(py::handle)) {
  py::object frame = py::reinterpret_borrow<py::object>(df);
  py::list names;
  if (PyList_Check(keys.ptr()) || PyTuple_Check(keys.ptr())) {
    for (py::handle k : keys) names.append(k);
  } else {
    names.append(keys);
  }
  py::object columns = frame.attr("columns");
  bool copied = false;
  for (py::handle name : names) {
    int has = PySequence_Contains(columns.ptr(), name.ptr());
    if (has < 0) {
      // Not a label (a function, a Grouper, ...): the grouping reads it.
      if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw py::error_already_set();
      PyErr_Clear();
    }
    if (has != 1) continue;
    py::object column = frame[name];
    if (py::isinstance(column, mvl::attr("pandas", "DataFrame"))) continue;  // a label held twice
    py::object same = same_zeros(column);
    if (same.is(column)) continue;
    if (!copied) frame = frame.attr("copy")(py::arg("deep") = false), copied = true;
    set_column(frame, name, same);
  }
  return frame;
}

namespace {

// The label names one column of an ArrowDtype of floats; an unhashable
// label is left to the step to report.
bool arrow_float_column(py::handle columns, py::handle dtypes, py::handle name) {
  int has = PySequence_Contains(columns.ptr(), name.ptr());
  if (has < 0) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw py::error_already_set();
    PyErr_Clear();
  }
  return has == 1 && arrow_floats(dtypes[name]);
}

// pandas' sort of several keys makes each key a categorical of its distinct
// values, and Arrow holds -0.0 and 0.0 apart, so such a key fails
// ("Categorical categories must be unique"); both are equal for the order.
bool sorts_by_arrow_floats(py::handle df, py::handle by) {
  if (!PyList_Check(by.ptr()) || PyList_GET_SIZE(by.ptr()) < 2) return false;
  py::object columns = df.attr("columns"), dtypes = df.attr("dtypes");
  for (py::handle name : by)
    if (arrow_float_column(columns, dtypes, name)) return true;
  return false;
}

}  // namespace

py::object plus_zero_keys(py::handle df, py::object& by, py::list& own) {
  if (!PyList_Check(by.ptr()) || PyList_GET_SIZE(by.ptr()) < 2) return py::reinterpret_borrow<py::object>(df);
  py::object columns = df.attr("columns"), dtypes = df.attr("dtypes");
  py::list keys;
  py::dict added;
  for (py::handle name : by) {
    if (py::len(keys) > 0 && arrow_float_column(columns, dtypes, name)) {
      std::string label = mvl::own_label("__mvl_zero_" + std::to_string(py::len(keys)) + "__", {columns});
      added[py::str(label)] = plus_zeros(df[name]);
      own.append(py::str(label));
      keys.append(py::str(label));
    } else {
      keys.append(name);
    }
  }
  if (py::len(own) == 0) return py::reinterpret_borrow<py::object>(df);
  by = keys;
  return dask_assigned(df, added);
}

py::object FrameEngine::sort(py::handle df, py::handle by, py::handle asc) const {
  py::dict kw;
  kw["by"] = by;
  if (truthy(asc)) kw["ascending"] = asc;
  if (sorts_by_arrow_floats(df, by)) kw["key"] = py::cpp_function(&plus_zeros);
  return df.attr("sort_values")(**kw);
}

py::list group_columns(py::handle keys, py::handle agg) {
  py::list cols;
  for (py::handle k : keys)
    if (!cols.contains(k)) cols.append(k);
  for (py::handle c : agg.attr("keys")())
    if (!cols.contains(c)) cols.append(c);
  return cols;
}

GroupStandIns group_stand_ins(py::list cols, py::handle keys, py::handle agg, py::handle taken) {
  GroupStandIns s;
  s.cols = std::move(cols);
  for (size_t i = 0; i < py::len(s.cols); ++i)
    s.stand_ins.append(py::str(mvl::own_label("__mvl_column_" + std::to_string(i), {taken})));
  auto stand_in = [&](py::handle c) -> py::object {
    for (size_t i = 0; i < py::len(s.cols); ++i)
      if (mvl::eq(s.cols[i], c)) return s.stand_ins[i];
    mvl::value_error("no stand-in for " + mvl::repr(c));
  };
  for (py::handle k : keys) s.by.append(stand_in(k));
  for (py::handle item : agg.attr("items")()) {
    py::tuple kv = py::reinterpret_borrow<py::tuple>(item);
    s.asked[stand_in(kv[0])] = kv[1];
  }
  return s;
}

namespace {

// A min or max of an object column holding a blank: its place among the
// result's columns, its column and what it asks.
struct PresentExtreme {
  Py_ssize_t at;
  py::object column;
  py::object how;
  py::object blank;  // the column's isna()
};

// pandas 2 compares every cell of an object column for its min and max, a
// missing one too, and fails on a blank among texts ("agg function failed
// [how->min,dtype->object]"), where numbers and pandas 3's texts skip
// missing cells. Such a min or max is left out of the grouping of the whole
// frame and made by the same grouping of the column's present cells, set in
// its place after; a group without one gets a missing cell. Every other
// column and aggregation is pandas' own.
py::object present_min_max(py::handle frame, py::handle keys, py::handle agg,
                           std::vector<PresentExtreme>& later) {
  py::object same = py::reinterpret_borrow<py::object>(agg);
  if (!PyDict_Check(agg.ptr()) || !PyList_Check(keys.ptr()) ||
      !mvl::is_instance(frame, mvl::attr("pandas", "DataFrame")))
    return same;
  py::object columns = frame.attr("columns");
  if (!truthy(columns.attr("is_unique"))) return same;
  py::dict out;
  Py_ssize_t at = 0;
  for (auto kv : py::reinterpret_borrow<py::dict>(agg)) {
    if (!PyList_Check(kv.second.ptr())) {
      later.clear();
      return same;
    }
    Py_ssize_t first = at;
    at += PyList_GET_SIZE(kv.second.ptr());
    out[kv.first] = kv.second;
    int has = PySequence_Contains(columns.ptr(), kv.first.ptr());
    if (has < 0) throw py::error_already_set();
    if (!has) continue;
    py::object column = frame[kv.first];
    if (!mvl::eq(column.attr("dtype"), py::str("O"))) continue;
    auto extreme = [](py::handle fn) { return mvl::eq(fn, py::str("min")) || mvl::eq(fn, py::str("max")); };
    bool asks = false;
    for (py::handle fn : kv.second) asks = asks || extreme(fn);
    if (!asks) continue;
    py::object blank = column.attr("isna")();
    if (!truthy(blank.attr("any")())) continue;
    py::list kept;
    Py_ssize_t i = 0;
    for (py::handle fn : kv.second) {
      if (extreme(fn))
        later.push_back({first + i, py::reinterpret_borrow<py::object>(kv.first),
                         py::reinterpret_borrow<py::object>(fn), blank});
      else
        kept.append(fn);
      ++i;
    }
    if (py::len(kept))
      out[kv.first] = kept;
    else if (PyDict_DelItem(out.ptr(), kv.first.ptr()) < 0)
      throw py::error_already_set();
  }
  return later.empty() ? same : py::object(out);
}

// The rows' group numbers in the order of the grouping's result (-1 where a
// key is missing); null where a key is not one of the frame's columns or is
// a categorical (its unobserved groups have no number).
py::object group_numbers(py::handle frame, py::handle keys, py::handle grouped) {
  py::object columns = frame.attr("columns");
  for (py::handle k : keys) {
    int has = PySequence_Contains(columns.ptr(), k.ptr());
    if (has < 0 && mvl::clear_only(PyExc_TypeError)) return {};
    if (has != 1) return {};
    py::object column = frame[k];
    if (!mvl::is_instance(column, mvl::attr("pandas", "Series")) ||
        mvl::is_instance(column.attr("dtype"), mvl::attr("pandas", "CategoricalDtype")))
      return {};
  }
  return grouped.attr("ngroup")().attr("to_numpy")(py::arg("dtype") = "int64", py::arg("na_value") = -1);
}

// Each group's least ("min") or greatest present text for each of `hows`, a
// missing cell for a group without one, from the rows' group numbers: one
// pass, where pandas 2 would compare the blanks. Empty where a present cell
// is not exactly a str (pandas' own comparison decides then) or none is.
std::vector<py::object> text_extremes(py::handle column, py::handle blank, py::handle numbers, Py_ssize_t groups,
                                      py::handle hows) {
  py::object values = column.attr("to_numpy")();
  py::object missing = blank.attr("to_numpy")(py::arg("dtype") = "bool");
  py::buffer_info v = py::reinterpret_borrow<py::buffer>(values).request();
  py::buffer_info m = py::reinterpret_borrow<py::buffer>(missing).request();
  py::buffer_info g = py::reinterpret_borrow<py::buffer>(numbers).request();
  const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(column));
  if (v.format != "O" || v.ndim != 1 || m.ndim != 1 || g.ndim != 1 || g.itemsize != 8 || v.shape[0] != n ||
      m.shape[0] != n || g.shape[0] != n)
    return {};
  std::vector<bool> lows;
  for (py::handle how : hows) lows.push_back(mvl::eq(how, py::str("min")));
  bool low = false, high = false;
  for (bool l : lows) (l ? low : high) = true;
  // Borrowed: the column holds them.
  std::vector<PyObject*> least(low ? groups : 0, nullptr), most(high ? groups : 0, nullptr);
  const char* vp = static_cast<const char*>(v.ptr);
  const char* mp = static_cast<const char*>(m.ptr);
  const char* gp = static_cast<const char*>(g.ptr);
  bool any = false;
  mvl::SignalCheck signals;
  for (Py_ssize_t i = 0; i < n; ++i) {
    signals.tick();
    if (*reinterpret_cast<const bool*>(mp + i * m.strides[0])) continue;
    const int64_t at = *reinterpret_cast<const int64_t*>(gp + i * g.strides[0]);
    if (at < 0) continue;
    PyObject* text = *reinterpret_cast<PyObject* const*>(vp + i * v.strides[0]);
    if (at >= groups || !PyUnicode_CheckExact(text)) return {};
    any = true;
    if (low && (!least[at] || PyUnicode_Compare(text, least[at]) < 0)) least[at] = text;
    if (high && (!most[at] || PyUnicode_Compare(text, most[at]) > 0)) most[at] = text;
  }
  if (!any) return {};
  py::module_ np = mvl::imp("numpy");
  py::object nan = np.attr("nan");
  std::vector<py::object> out;
  for (bool l : lows) {
    const std::vector<PyObject*>& got = l ? least : most;
    py::list cells(groups);
    for (Py_ssize_t c = 0; c < groups; ++c) {
      py::handle cell = got[c] ? py::handle(got[c]) : py::handle(nan);
      PyList_SET_ITEM(cells.ptr(), c, cell.inc_ref().ptr());
    }
    out.push_back(np.attr("array")(cells, py::arg("dtype") = "object"));
  }
  return out;
}

// The grouping of the frame for what is left (the groups alone where nothing
// is), then each column's extremes from the same grouping's numbers, or from
// one grouping of its present cells where they are not all texts; set in
// their places in order.
py::object present_grouping(py::handle frame, py::handle keys, py::handle asked,
                            const std::vector<PresentExtreme>& later) {
  py::object grouped = frame.attr("groupby")(keys);
  if (later.empty()) return grouped.attr("agg")(asked);
  py::object res = py::len(asked) ? grouped.attr("agg")(asked)
                                  : grouped.attr("size")().attr("to_frame")().attr("iloc")[py::make_tuple(
                                        py::slice(py::none(), py::none(), py::none()), py::slice(0, 0, 1))];
  py::object index = res.attr("index");
  py::object every = py::slice(py::none(), py::none(), py::none());
  py::object numbers = group_numbers(frame, keys, grouped);
  for (size_t i = 0; i < later.size();) {
    const PresentExtreme& e = later[i];
    size_t end = i;
    py::list hows;
    while (end < later.size() && later[end].column.is(e.column)) hows.append(later[end++].how);
    std::vector<py::object> made;
    if (numbers)
      made = text_extremes(frame[e.column], e.blank, numbers, static_cast<Py_ssize_t>(py::len(index)), hows);
    if (made.empty()) {
      py::list need;
      for (py::handle k : keys) need.append(k);
      int has = PySequence_Contains(need.ptr(), e.column.ptr());
      if (has < 0) throw py::error_already_set();
      if (!has) need.append(e.column);
      py::object present = frame.attr("loc")[py::make_tuple(frame[e.column].attr("notna")(), need)];
      py::object cells = present.attr("groupby")(keys)[e.column].attr("agg")(hows).attr("reindex")(index);
      for (size_t j = i; j < end; ++j)
        made.push_back(cells.attr("iloc")[py::make_tuple(every, py::int_(j - i))].attr("to_numpy")());
    }
    for (size_t j = i; j < end; ++j)
      res.attr("insert")(later[j].at, py::make_tuple(e.column, later[j].how), made[j - i]);
    i = end;
  }
  return res;
}

// pandas' grouping, with the present min and max above.
py::object grouped(py::handle df, py::handle keys, py::handle agg, py::handle flat) {
  py::object frame = same_zero_keys(df, keys, &same_zeros);
  std::vector<PresentExtreme> later;
  py::object asked = present_min_max(frame, keys, agg, later);
  py::object res = present_grouping(frame, keys, asked, later);
  res.attr("columns") = flat;
  return res.attr("reset_index")();
}

// pandas' groupby of a tuple label beside one-level labels fails in its own
// words: aggregating it alone ("Length of names must match number of levels
// in MultiIndex"), and on pandas 3 beside a text it aggregates ("zip()
// argument 2 is shorter than argument 1"). The columns read are grouped
// under text stand-ins and the keys take their labels back. Null where no
// such label is read, the labels have levels or repeat, or one is not the
// frame's (its own error).
py::object group_tuples_by_stand_ins(py::handle df, py::handle keys, py::handle agg, py::handle flat) {
  if (!PyList_Check(keys.ptr())) return {};
  py::object columns = df.attr("columns");
  if (py::cast<Py_ssize_t>(columns.attr("nlevels")) != 1 || !truthy(columns.attr("is_unique"))) return {};
  py::list cols = group_columns(keys, agg);
  bool tuple = false;
  for (py::handle c : cols) {
    if (!columns.contains(c)) return {};
    tuple = tuple || PyTuple_Check(c.ptr());
  }
  if (!tuple) return {};
  GroupStandIns s = group_stand_ins(cols, keys, agg, flat);
  py::object at = columns.attr("get_indexer")(s.cols).attr("tolist")();
  py::object frame = df.attr("iloc")[py::make_tuple(py::slice(py::none(), py::none(), py::none()), at)];
  frame.attr("columns") = mvl::attr("pandas", "Index")(s.stand_ins);
  py::object res = grouped(frame, s.by, s.asked, flat);
  py::list labels;  // (the step's own list stays as it is)
  for (py::handle k : keys) labels.append(k);
  for (py::handle name : flat) labels.append(name);
  res.attr("columns") = mvl::attr("pandas", "Index")(labels, py::arg("dtype") = "object",
                                                      py::arg("tupleize_cols") = false);
  return res;
}

}  // namespace

py::object FrameEngine::group_by(py::handle df, py::handle keys, py::handle agg, py::handle flat) const {
  if (py::object res = group_tuples_by_stand_ins(df, keys, agg, flat)) return res;
  return grouped(df, keys, agg, flat);
}

bool FrameEngine::merge_parts_zeros(py::handle left_dtype, py::handle right_dtype) const {
  // pandas 2 matches such keys by numpy's hashing.
  return pandas_at_least(3, 0) && arrow_floats(left_dtype) && mvl::eq(left_dtype, right_dtype);
}

py::object FrameEngine::random_rows(py::handle df, py::handle size) const {
  // A small frame gives all its rows (in random order) instead of failing.
  py::int_ rows(py::len(df));
  py::object n = py::reinterpret_borrow<py::object>(size);
  if (PyObject_RichCompareBool(n.ptr(), rows.ptr(), Py_GT) == 1) n = rows;
  if (PyErr_Occurred()) throw py::error_already_set();
  return own_frame(df.attr("sample")(py::arg("n") = n));
}

void FrameEngine::save_csv(py::handle df, const py::object& target, const py::object&, const py::object&) const {
  // Written whole beside the target and synced; a replaced file keeps its
  // mode.
  mvl::FreshFile::Commit how;
  how.keep_mode = true;
  mvl::write_fresh(
      target, [&](mvl::FreshFile& fresh) { to_csv(df, fresh.path()); }, how);
}

void FrameEngine::to_csv(py::handle df, py::handle path) const {
  df.attr("to_csv")(path, py::arg("index") = false, py::arg("encoding") = "utf-8");
}

}  // namespace mvl::wrangle
