// Made-up rows of a frame's types, and one type for each call of a formula
// across all the partitions or batches of a Dask or Spark frame.
//
// A partition gives the types pandas gives its own rows: integers where none
// passes 64 bits or is missing, truths where no text is missing. pandas gives
// the whole column's, wider where any row needs it. The type of each call of
// the formula is decided once, here, from a few made-up rows, and every
// partition's values are cast to it as each call returns, so later calls
// read values of that type too (STR(HOUR(col[d])) reads the hours as pandas
// holds them, floats where a date may be missing).

#include "formula_call_types.hpp"

#include <map>
#include <string>

#include "formula_ast.hpp"
#include "formula_bounds.hpp"
#include "formula_kinds.hpp"
#include "formula_partitions.hpp"
#include "formula_translate.hpp"

namespace mvl::wrangle {

namespace {

// A partition's statement with each call of a formula function wrapped in
// `.mvl_typed(i, call)` (i counts the calls in the order they are written,
// the same in every partition), and CREATE_INDICES read from `.mvl_positions`
// where the rows' positions in the whole frame are given. The statement has
// passed the allow-list; the two names cannot be written in a formula.
struct TypedRewriter {
  FormulaTree tree;
  bool positions = false;
  long count = 0;

  py::object wrap(py::handle node) {
    std::string function = called_function(node);
    if (function.empty()) {
      walk(node);
      return py::reinterpret_borrow<py::object>(node);
    }
    py::object index = tree.ast.attr("Constant")(py::int_(count++));
    py::object inner = py::reinterpret_borrow<py::object>(node);
    if (positions && function == "create_indices_fast")
      inner = tree.name(".mvl_positions");
    else
      walk(node);
    py::list args;
    args.append(index);
    args.append(inner);
    return tree.ast.attr("Call")(py::arg("func") = tree.name(".mvl_typed"), py::arg("args") = args,
                                 py::arg("keywords") = py::list());
  }

  void walk(py::handle node) {
    tree.replace_children(node, [this](py::handle child) { return wrap(child); });
  }
};

}  // namespace

py::object typed_code(const py::str& statement, bool positions) {
  TypedRewriter rw;
  rw.positions = positions;
  py::object tree = rw.tree.parse(statement);
  tree.attr("body") = rw.wrap(tree.attr("body"));
  rw.tree.ast.attr("fix_missing_locations")(tree);
  return mvl::attr("builtins", "compile")(guard_compares(guard_operators(tree)), "<formula>", "eval");
}

namespace {

// The formula's calls of formula functions, by the numbers typed_code gives them.
struct CallLister {
  FormulaTree tree;
  std::vector<py::object> calls;

  py::object visit(py::handle node) {
    if (!called_function(node).empty()) calls.push_back(py::reinterpret_borrow<py::object>(node));
    tree.replace_children(node, [this](py::handle child) { return visit(child); });
    return py::reinterpret_borrow<py::object>(node);
  }
};

// The calls of IF and IFNA that choose between values of two kinds as
// written (IF(c, col[t], 0.125)), by call number.
std::vector<bool> mixed_choices(py::handle formula, py::handle made_up, bool objects_are_texts) {
  CallLister lister;
  py::object tree = lister.tree.parse(translate(py::str("PANDAS"), py::int_(0), formula, true, false));
  lister.visit(tree.attr("body"));
  std::vector<bool> out;
  for (const py::object& call : lister.calls) {
    std::string function = called_function(call);
    bool unknown = false;
    out.push_back((function == "if_fast" || function == "ifna_fast") &&
                  written_columnwise_kind(call, made_up, objects_are_texts, unknown) == "O");
  }
  return out;
}

// A column-like value (a column, an array of rows), not a single value.
bool is_rows(py::handle value) {
  PyObject* ndim = PyObject_GetAttrString(value.ptr(), "ndim");
  if (!ndim) {
    mvl::clear_only();
    return false;
  }
  long n = PyLong_Check(ndim) ? PyLong_AsLong(ndim) : 0;
  Py_DECREF(ndim);
  return n >= 1 && mvl::has_attr(value, "dtype") && mvl::has_attr(value, "astype");
}

}  // namespace

// `.mvl_typed(i, value)`: on a probe, notes the type of call i's values; in
// a partition, casts them to the type decided for the whole column, so
// every partition and every later call reads values of that one type.
py::object batch_typed(py::handle self, py::handle i, py::handle value) {
  py::object out = py::reinterpret_borrow<py::object>(value);
  if (!is_rows(value)) return out;
  py::object types = self.attr("_types");
  if (!types.is_none()) {
    py::object t = types.attr("get")(i);
    if (!t.is_none() && !mvl::eq(value.attr("dtype"), t)) out = value.attr("astype")(t);
  }
  // A probe notes the type the call's values take after their cast.
  py::object record = py::getattr(self, "_record", py::none());
  if (!record.is_none()) record[i] = out.attr("dtype");
  return out;
}

// One row of the frame's types with a missing cell in every column that can
// hold one (numpy's integers and truths cannot): NaN in objects, as pandas
// reads a missing text from a file.
py::object missing_row(py::handle made_up) {
  py::object row = made_up.attr("iloc")[py::make_tuple(py::list(py::make_tuple(0)))];
  py::object series = mvl::attr("pandas", "Series");
  py::object index = row.attr("index");
  py::list dtypes = row.attr("dtypes").attr("tolist")();
  for (size_t i = 0; i < py::len(dtypes); ++i) {
    py::handle dtype = dtypes[i];
    if (is_numpy_kind(dtype, "iub")) continue;
    py::object gap = is_numpy_kind(dtype, "O") ? mvl::attr("numpy", "nan") : py::none();
    row.attr("isetitem")(py::int_(i), series(py::make_tuple(gap), py::arg("index") = index,
                                              py::arg("dtype") = dtype));
  }
  return row;
}

// One row of made-up values of each column's type (a missing cell where no
// value of the type is at hand), for a formula's kind on Spark.
py::object made_up_row(py::handle empty) {
  py::module_ types = mvl::imp("pandas.api.types");
  py::object series = mvl::attr("pandas", "Series");
  py::dict columns;
  Py_ssize_t i = 0;
  for (py::handle dtype : empty.attr("dtypes").attr("tolist")()) {
    py::object value = py::none();
    if (truthy(types.attr("is_bool_dtype")(dtype)))
      value = py::bool_(true);
    else if (truthy(types.attr("is_integer_dtype")(dtype)))
      value = py::int_(1);
    else if (truthy(types.attr("is_float_dtype")(dtype)))
      value = py::float_(1.0);
    else if (truthy(types.attr("is_datetime64_any_dtype")(dtype)))
      value = mvl::attr("pandas", "Timestamp")("2000-01-01");
    else if (truthy(types.attr("is_object_dtype")(dtype)) || truthy(types.attr("is_string_dtype")(dtype)))
      value = py::str("foo");
    columns[py::int_(i++)] = series(py::make_tuple(value), py::arg("dtype") = dtype);
  }
  return mvl::attr("pandas", "DataFrame")(columns).attr("set_axis")(empty.attr("columns"), py::arg("axis") = 1);
}

namespace {

// The type of each call's values on a small pandas frame (call number ->
// dtype), the calls `types` names cast to their type; empty when the
// formula cannot run there.
py::dict probe_call_types(py::handle formula, py::handle name, bool spark, py::handle positions,
                          py::handle frame, py::handle types = py::none()) {
  py::object ev = make_batch_evaluator(formula, "PANDAS", name, py::none(), spark, types, positions);
  py::dict record;
  ev.attr("_record") = record;
  try {
    ev(frame);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    return py::dict();
  }
  return record;
}

// The integer columns among those the formula reads.
py::list integer_columns(py::handle made_up, const std::vector<py::object>& keys) {
  py::list out;
  py::object columns = made_up.attr("columns");
  if (!truthy(columns.attr("is_unique"))) return out;
  py::object dtypes = made_up.attr("dtypes");
  for (const py::object& k : keys)
    if (columns.contains(k) && is_numpy_kind(dtypes[k], "iu") && !out.contains(k)) out.append(k);
  return out;
}

// Two made-up rows whose integer columns `cols` hold `lows` and `highs`.
py::object extreme_rows(py::handle made_up, py::list cols, py::handle lows, py::handle highs) {
  py::object rows = made_up.attr("iloc")[py::make_tuple(py::list(py::make_tuple(0, 0)))].attr("reset_index")(
      py::arg("drop") = true);
  py::object series = mvl::attr("pandas", "Series");
  py::object columns = made_up.attr("columns");
  for (size_t j = 0; j < py::len(cols); ++j) {
    py::object dtype = made_up.attr("dtypes")[cols[j]];
    py::object values =
        series(py::make_tuple(lows[py::int_(j)], highs[py::int_(j)]), py::arg("dtype") = dtype);
    rows.attr("isetitem")(columns.attr("get_loc")(cols[j]), values);
  }
  return rows;
}

// pandas' nullable types (Int64, Float64, boolean), as the column-wise
// twins give where a text is missing.
bool is_nullable_type(py::handle dtype) {
  if (py::isinstance(dtype, mvl::attr("numpy", "dtype"))) return false;
  py::module_ types = mvl::imp("pandas.api.types");
  return truthy(types.attr("is_extension_array_dtype")(dtype)) &&
         (truthy(types.attr("is_numeric_dtype")(dtype)) || truthy(types.attr("is_bool_dtype")(dtype)));
}

// Notes in `target` the calls whose numbers or truths (`base`) a probe
// shows wider: numpy's integers or truths as floats or objects, or numpy's
// numbers or truths as pandas' nullable type (`floats_only`: floats, as
// integers past 64 bits give; objects there come from another branch of an
// IF). Two widenings of one call meet in the wider: objects over all,
// floats over integers.
bool widen_calls(py::dict base, py::dict probe, std::map<long, py::object>& target,
                 bool floats_only = false) {
  bool any = false;
  py::object objects = mvl::attr("numpy", "dtype")(py::str("O"));
  py::object floats = mvl::attr("numpy", "dtype")(py::str("float64"));
  for (auto kv : probe) {
    if (!base.contains(kv.first)) continue;
    py::object was = base[kv.first];
    py::handle now = kv.second;
    if (mvl::eq(was, now)) continue;
    py::object wider;
    if (is_numpy_kind(was, floats_only ? "iu" : "iub") && is_numpy_kind(now, floats_only ? "f" : "fO"))
      wider = is_numpy_kind(now, "O") || is_numpy_kind(was, "b") ? objects : floats;
    else if (!floats_only && is_numpy_kind(was, "iubf") && is_nullable_type(now))
      wider = py::reinterpret_borrow<py::object>(now);
    else
      continue;
    long i = py::cast<long>(kv.first);
    auto had = target.find(i);
    if (had != target.end() && !mvl::eq(had->second, wider)) {
      if (is_numpy_kind(had->second, "O") || is_numpy_kind(wider, "O"))
        wider = objects;
      else if (is_numpy_kind(had->second, "f") || is_numpy_kind(wider, "f"))
        wider = floats;
    }
    target[i] = wider;
    any = true;
  }
  return any;
}

}  // namespace

// The type of each call's values on the whole column, where it is wider
// than a partition's own: a dict by call number (a call not in it keeps
// its own type), or None. A missing cell in a column that can hold one
// widens as pandas widens it; integers past 64 bits widen only where the
// integer columns read hold such values (`extremes` reads their least and
// greatest values, once, only when the formula could overflow at all).
// The made-up rows may hold a missing cell already (Dask's texts do), so
// the types of no rows, those a partition without one gives, widen too.
// An IF or IFNA of values of two kinds (IF(c, col[t], 0.125)) gives
// objects on no rows, as pandas gives for a column whose rows take both:
// a partition whose rows all take one gives that one's type (floats, which
// a text function refuses), so every partition holds objects there. (One
// whose values are of one kind as written, IF(False, col[b], 0), keeps the
// type its rows give.)
py::object decide_call_types(py::handle formula, py::handle name, bool spark, py::handle positions,
                             py::handle made_up, const std::vector<py::object>& keys,
                             const std::function<py::object(py::list)>& extremes) {
  std::map<long, py::object> target;
  py::object none = made_up.attr("iloc")[mvl::attr("builtins", "slice")(0, 0)];
  py::dict no_rows = probe_call_types(formula, name, spark, positions, none);
  if (py::len(no_rows) > 0) {
    std::vector<bool> mixed = mixed_choices(formula, made_up, spark);
    for (auto kv : no_rows) {
      long i = py::cast<long>(kv.first);
      if (i >= 0 && static_cast<size_t>(i) < mixed.size() && mixed[i] && is_numpy_kind(kv.second, "O"))
        target[i] = py::reinterpret_borrow<py::object>(kv.second);
    }
  }
  py::object choices = py::none();
  if (!target.empty()) {
    py::dict d;
    for (auto& [i, t] : target) d[py::int_(i)] = t;
    choices = d;
  }
  py::dict base = probe_call_types(formula, name, spark, positions, made_up, choices);
  if (py::len(base) == 0) return choices;
  py::dict missing = probe_call_types(formula, name, spark, positions, missing_row(made_up), choices);
  widen_calls(base, missing, target);
  widen_calls(no_rows, base, target);
  widen_calls(no_rows, missing, target);
  py::list cols = integer_columns(made_up, keys);
  if (py::len(cols) > 0) {
    py::list lows, highs;
    py::object iinfo = mvl::attr("numpy", "iinfo");
    for (py::handle c : cols) {
      py::object info = iinfo(made_up.attr("dtypes")[c]);
      lows.append(info.attr("min"));
      highs.append(info.attr("max"));
    }
    std::map<long, py::object> could;
    py::object bounds = extreme_rows(made_up, cols, lows, highs);
    if (widen_calls(base, probe_call_types(formula, name, spark, positions, bounds, choices), could, true)) {
      py::object seen = extremes(cols);  // (least values, greatest values), or None
      if (!seen.is_none())
        widen_calls(base,
                    probe_call_types(formula, name, spark, positions,
                                     extreme_rows(made_up, cols, seen[py::int_(0)], seen[py::int_(1)]),
                                     choices),
                    target, true);
    }
  }
  if (target.empty()) return py::none();
  py::dict types;
  for (auto& [i, t] : target) types[py::int_(i)] = t;
  return types;
}

// The least and greatest values of integer columns, or None where there
// are no rows (a missing extreme).
py::object seen_extremes(py::object lows, py::object highs) {
  if (truthy(lows.attr("isna")().attr("any")()) || truthy(highs.attr("isna")().attr("any")()))
    return py::none();
  return py::make_tuple(lows.attr("tolist")(), highs.attr("tolist")());
}

}  // namespace mvl::wrangle
