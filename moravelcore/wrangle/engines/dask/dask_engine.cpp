// Dask: a frame of pandas partitions, each translated and evaluated on its
// own, whose declared columns and types are settled before any partition
// is computed. The formula paths (column-wise partitions and row by row),
// the filter per partition, the fills, conversions (dask_conversions,
// dask_date_time), sort and group-by (dask_sort_group) are here.
#include "engines/dask/dask_engine.hpp"

#include <mvl/client_rows.hpp>
#include <mvl/own_label.hpp>
#include <optional>
#include <initializer_list>
#include <string>

#include "engines/dask/dask_conversions.hpp"
#include "engines/dask/dask_sort_group.hpp"
#include "engines/spark/spark_exprs.hpp"
#include "engines/engine.hpp"
#include "filter_step.hpp"
#include "formula_call_types.hpp"
#include "formula_kinds.hpp"
#include "formula_partitions.hpp"
#include "formula_ast.hpp"
#include "formula_texts.hpp"
#include "join_step.hpp"
#include "partition_columns.hpp"
#include "split_step.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

// The column under a text name where its own is none: Dask's unique sets the
// values' name as the index, and reads a tuple there as a list of names
// ("None of ['x'] are in the columns").
py::object text_named(py::object column) {
  if (PyUnicode_Check(column.attr("name").ptr())) return column;
  return column.attr("rename")(py::str("values"));
}

}  // namespace

py::object whole_column_categories(py::handle df, py::handle col) {
  // Every partition needs the categories of the whole column. Dask's own
  // as_known goes through the distributed shuffle and comes back with its
  // unknown-categories placeholder on a cluster, so the distinct values
  // are reduced here (one output partition) and ordered as pandas orders
  // a column's categories, which also orders the indicator columns as
  // pandas' get_dummies does.
  py::object present = text_named(df[col].attr("dropna")());
  py::object unique = present.attr("unique")(py::arg("split_out") = 1);
  py::object distinct = mvl::on_cluster_of(unique, [&] { return unique.attr("compute")(); });
  return mvl::attr("pandas", "Categorical")(same_zeros(distinct)).attr("categories");
}

py::object set_partition_columns(py::handle part, py::handle labels, mvl::Args& a) {
  if (static_cast<Py_ssize_t>(py::len(labels)) != a.n_varargs())
    mvl::value_error("The partition's columns are " + std::to_string(a.n_varargs()) + " for " +
                     std::to_string(py::len(labels)) + " labels");
  py::object out = part.attr("copy")(py::arg("deep") = false);
  Py_ssize_t i = 0;
  for (py::handle label : labels) set_column(out, label, a.vararg(i++));
  return out;
}

py::object text_labelled_partition(py::handle part, py::handle labels, py::handle names) {
  py::object out = listed_columns(part, py::list(py::reinterpret_borrow<py::object>(labels)));
  out.attr("columns") = mvl::attr("pandas", "Index")(py::list(py::reinterpret_borrow<py::object>(names)));
  return out;
}

py::object dask_text_labelled(py::handle df, py::handle labels, py::handle names) {
  py::object fn = this_module()("WrangleC").attr(kTextLabelled);
  py::tuple keys(py::reinterpret_borrow<py::object>(labels));
  py::tuple texts(py::reinterpret_borrow<py::object>(names));
  return df.attr("map_partitions")(fn, keys, texts, py::arg("meta") = fn(df.attr("_meta"), keys, texts));
}

// A fill with a lazy reduction of the column's own frame, optimized twice
// (newer Dask's to_csv does, and a user's optimize() before a compute) with
// a group-by after it, loses the group-by's tree: "Missing dependency
// ('decomposablegroupbyaggregation-tree-...')" (from 2025), "unsupported
// operand type(s) for /: 'tuple' and 'tuple'" (before). A Delayed made of
// the statistic's unoptimized graph goes into the fill's partitions as a
// graph of its own, which the optimizer leaves whole, and shares the
// frame's read. Dask before 2025 hands a Delayed to a partition function
// unresolved.
bool dask_fills_by_statistic() {
  try {
    mvl::loaded("dask._expr");
    return true;
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, PyExc_ImportError);
    return false;
  }
}

py::object dask_filled_by(py::handle column, py::handle statistic) {
  py::object value = statistic.attr("to_delayed")(py::arg("optimize_graph") = false);
  return column.attr("map_partitions")(mvl::attr("pandas", "Series").attr("fillna"), value,
                                       py::arg("meta") = column.attr("_meta"));
}

namespace {

bool is_dask_frame(py::handle df) {
  // Not loaded: no frame of its.
  PyObject* dd = PyDict_GetItemString(PyImport_GetModuleDict(), "dask.dataframe");  // borrowed
  return dd && mvl::is_instance(df, py::handle(dd).attr("DataFrame"));
}

// Whether `labels` sort together (false where a comparison of two of them
// raises TypeError).
bool sort_together(py::list labels) {
  if (PyList_Sort(labels.ptr()) == 0) return true;
  return !mvl::clear_only(PyExc_TypeError);
}

}  // namespace

bool dask_one_level(py::handle df, py::handle columns) {
  if (!is_dask_frame(df)) return false;
  // Two levels' tuples sort together, and a text set beside them takes a
  // place in each level.
  return py::cast<Py_ssize_t>(columns.attr("nlevels")) == 1 && truthy(columns.attr("is_unique"));
}

bool dask_labels_unsorted(py::handle df) {
  if (!is_dask_frame(df)) return false;
  py::object columns = df.attr("columns");
  if (!dask_one_level(df, columns)) return false;
  // Dask orders the labels a projection keeps: texts, tuples and missing
  // labels each apart, the rest together.
  py::list rest, tuples;
  py::object isna = mvl::attr("pandas", "isna");
  for (py::handle label : columns) {
    if (PyUnicode_Check(label.ptr())) continue;
    if (PyTuple_Check(label.ptr()))
      tuples.append(label);
    else if (!truthy(isna(label)))
      rest.append(label);
  }
  return !sort_together(rest) || !sort_together(tuples);
}

py::object dask_projectable(py::handle df) {
  if (!dask_labels_unsorted(df)) return py::reinterpret_borrow<py::object>(df);
  // A partition task takes no projection down to the frame below it, so
  // the projections of the step's own work stop there.
  py::object copy = mvl::attr("pandas", "DataFrame").attr("copy");
  return df.attr("map_partitions")(copy, py::arg("deep") = false, py::arg("meta") = df.attr("_meta"));
}

bool dask_other_labels(py::handle df, py::handle columns) {
  if (!dask_one_level(df, columns)) return false;
  for (py::handle label : columns)
    if (!PyUnicode_Check(label.ptr())) return true;
  return false;
}

py::object dask_assigned(py::handle df, py::dict columns) {
  bool stand_ins = dask_other_labels(df, df.attr("columns"));
  for (auto kv : columns) stand_ins = stand_ins && PyUnicode_Check(kv.first.ptr());
  if (!stand_ins) return df.attr("assign")(**columns);
  py::object out = df.attr("copy")();
  for (auto kv : columns) dask_set_beside_other_labels(out, out.attr("columns"), kv.first, kv.second);
  return out;
}

bool dask_set_beside_other_labels(py::handle df, py::handle columns, py::handle key, py::handle value) {
  py::list keys;
  if (PyList_Check(key.ptr()))
    keys = py::reinterpret_borrow<py::list>(key);
  else
    keys.append(key);
  // Dask's setitem takes no other key ("Item assignment with <class 'int'>
  // not supported").
  bool other_key = false;
  for (py::handle k : keys) other_key = other_key || !PyUnicode_Check(k.ptr());
  if (other_key ? !dask_one_level(df, columns) : !dask_other_labels(df, columns)) return false;
  py::list labels = columns.attr("tolist")();
  py::list stand_ins, as_stand_ins, added;
  auto stand_in = [](size_t i) {
    std::string text(1, 'c');
    text += std::to_string(i);
    return py::str(text);
  };
  for (size_t i = 0; i < py::len(labels); ++i) stand_ins.append(stand_in(i));
  for (py::handle k : keys) {
    Py_ssize_t at = -1;
    for (size_t i = 0; at < 0 && i < py::len(labels); ++i)
      if (mvl::eq(labels[i], k)) at = static_cast<Py_ssize_t>(i);
    for (size_t i = 0; at < 0 && i < py::len(added); ++i)
      if (mvl::eq(added[i], k)) at = static_cast<Py_ssize_t>(py::len(labels) + i);
    if (at < 0) {
      at = static_cast<Py_ssize_t>(py::len(labels) + py::len(added));
      added.append(k);
    }
    as_stand_ins.append(stand_in(static_cast<size_t>(at)));
  }
  py::object back = py::reinterpret_borrow<py::object>(columns);
  if (py::len(added)) back = back.attr("append")(mvl::attr("pandas", "Index")(added, py::arg("dtype") = "object"));
  // The value was made from the frame as it was, and stays aligned with it.
  df.attr("columns") = stand_ins;
  py::object k = PyList_Check(key.ptr()) ? py::object(as_stand_ins) : py::object(as_stand_ins[0]);
  if (PyObject_SetItem(df.ptr(), k.ptr(), value.ptr()) < 0) {
    py::error_already_set failed;
    df.attr("columns") = columns;
    throw failed;
  }
  df.attr("columns") = back;
  return true;
}

py::object dask_with_columns(py::handle df, py::handle labels, py::handle values) {
  py::object fn = this_module()("WrangleC").attr(kSetColumns);
  py::tuple keys(py::reinterpret_borrow<py::object>(labels));
  py::list metas, args;
  metas.append(df.attr("_meta"));
  metas.append(keys);
  args.append(fn);
  args.append(df);
  args.append(keys);
  for (py::handle v : values) {
    metas.append(v.attr("_meta"));
    args.append(v);
  }
  Kw kw;
  kw("meta", fn(*py::tuple(metas)));
  return call_kw(mvl::attr("dask.dataframe", "map_partitions"), py::tuple(args), kw);
}

namespace {

// The columns a filter's query reads, in the frame's order: those of our
// references, and those whose names as pandas' query cleans them are other
// names it reads (index levels stay with every selection). False where a
// selection could resolve a name otherwise: a label that is no text, or a
// name for the frame's column labels themselves.
// pandas' own nullable (masked) numbers, by their exact type.
bool dtype_among(py::handle dtype, std::initializer_list<const char*> names) {
  py::object pandas = mvl::loaded("pandas");
  for (const char* name : names)
    if (Py_TYPE(dtype.ptr()) == reinterpret_cast<PyTypeObject*>(pandas.attr(name).ptr())) return true;
  return false;
}
bool nullable_floats(py::handle dtype) { return dtype_among(dtype, {"Float32Dtype", "Float64Dtype"}); }
bool nullable_integers(py::handle dtype) {
  return dtype_among(dtype, {"Int8Dtype", "Int16Dtype", "Int32Dtype", "Int64Dtype", "UInt8Dtype", "UInt16Dtype",
                             "UInt32Dtype", "UInt64Dtype"});
}

// A pandas frame's text columns as pandas reads them from a file (objects),
// with a text in each missing one's place (Dask's made-up texts hold one);
// the frame itself where it has none, or labels held twice.
py::object texts_as_read(py::handle frame) {
  if (!truthy(frame.attr("columns").attr("is_unique"))) return py::reinterpret_borrow<py::object>(frame);
  py::object is_text = mvl::attr("pandas.api.types", "is_string_dtype");
  py::object objects = mvl::attr("numpy", "dtype")("O");
  py::dict casts, fills;
  for (py::handle item : frame.attr("dtypes").attr("items")()) {
    py::tuple kv = py::reinterpret_borrow<py::tuple>(item);
    if (!mvl::eq(kv[1], objects) && truthy(is_text(kv[1]))) {
      casts[kv[0]] = objects;
      fills[kv[0]] = py::str("a");
    }
  }
  if (!py::len(casts)) return py::reinterpret_borrow<py::object>(frame);
  return frame.attr("astype")(casts).attr("fillna")(fills);
}

bool filter_keys(py::handle df, const FilterRun& f, std::vector<py::object>& keys) {
  py::object tree = parse_source(f.query, "<filter>", "eval");
  py::set ours, refs_read, names;
  for (py::handle ref : f.refs) {
    py::tuple pair = py::reinterpret_borrow<py::tuple>(ref);
    ours.add(pair[0]);
    refs_read.add(pair[1]);
  }
  for (py::handle node : mvl::attr("ast", "walk")(tree))
    if (mvl::type_name(node) == "Name" && !ours.contains(node.attr("id"))) names.add(node.attr("id"));
  py::object cols = df.attr("columns");
  if (py::len(names) > 0) {
    if (names.contains(py::str("columns"))) return false;
    for (py::handle level : cols.attr("names"))
      if (names.contains(level)) return false;
  }
  py::object clean;
  for (py::handle label : cols) {
    if (!PyUnicode_Check(label.ptr())) return false;
    bool read = refs_read.contains(label);
    if (!read && py::len(names) > 0) {
      // pandas' own cleaning of a backticked name: pandas has no public one.
      if (!clean) clean = mvl::attr("pandas.core.computation.parsing", "clean_column_name");
      read = names.contains(clean(label));
    }
    if (read) keys.push_back(py::reinterpret_borrow<py::object>(label));
  }
  return !keys.empty();
}

// The first column of numbers, else the first column (none: no column).
py::object row_carrier(py::handle df) {
  py::object dtypes = df.attr("_meta").attr("dtypes");
  py::list labels = dtypes.attr("index").attr("tolist")();
  if (py::len(labels) == 0) return py::none();
  py::list types = dtypes.attr("tolist")();
  for (size_t i = 0; i < py::len(types); ++i)
    if (is_numpy_kind(types[i], "biuf")) return labels[i];
  return labels[0];
}

class DaskEngine final : public FrameEngine {
 public:
  const char* name() const override { return "DASK"; }
  bool hashes_task_values() const override { return true; }
  const char* module_name() const override { return "dask.dataframe"; }
  bool translates_per_partition() const override { return true; }

  // The partitions hold the declared types; an object column may hold
  // anything.
  bool computes_later() const override { return true; }
  py::object kind_sample(py::handle df, py::handle column, bool rows) const override {
    py::object dtype = declared_type(df, column);
    return dtype ? kind_sample_of(dtype, false, rows) : py::object();
  }

  // A type that is not text is handed to the engine as it is.
  py::object formula_return_type(py::object friendly) const override {
    if (PyUnicode_Check(friendly.ptr())) return meta_type(py::cast<std::string>(friendly));
    return friendly;
  }

  // Column-wise, partition by partition; the frame comes back with its
  // column.
  py::object formula_columns(const FormulaRun& run) const override {
    py::handle whole = run.df, formula = run.formula, new_column = run.new_column;
    py::handle dtype = run.return_type;
    const bool typed = run.typed;
    const std::vector<py::object>& keys = run.keys;
    // Only the columns read travel through the partitions: a frame read from a
    // file then parses no others.
    py::object df = read_columns(whole, keys);
    // A formula of no columns needs only the partitions' rows: one column
    // carries them (a number's, cheaper to read than a text's).
    if (keys.empty()) df = read_columns(whole, {row_carrier(whole)});
    // CREATE_INDICES numbers the rows across the whole frame: each row
    // carries its position, counted in the frame's order.
    py::object positions = py::none();
    if (calls_create_indices(formula)) {
      positions = py::str(kPositions);
      Kw one;
      one(kPositions, py::int_(1));
      df = call_kw(df.attr("assign"), py::tuple(), one);
      Kw count;
      count(kPositions, df[positions].attr("cumsum")().attr("__sub__")(1));
      df = call_kw(df.attr("assign"), py::tuple(), count);
    }
    py::object ev = make_batch_evaluator(formula, "PANDAS", new_column);
    py::object meta;
    py::object made_up_rows = df.attr("_meta_nonempty");
    py::object types =
        decide_call_types(formula, new_column, false, positions, made_up_rows, keys, [&](py::list cols) {
          py::object picked = df[cols];
          py::object seen = mvl::on_cluster_of(picked, [&] {
            return mvl::attr("dask", "compute")(picked.attr("min")(), picked.attr("max")());
          });
          return seen_extremes(seen[py::int_(0)], seen[py::int_(1)]);
        });
    auto batch = [&](py::handle declared) {
      return make_batch_evaluator(formula, "PANDAS", new_column, declared, false, types, positions);
    };
    ev = batch(py::none());
    // pandas computes the values whatever the return type says, and Dask's
    // partitions compute pandas' values: the empty partition gives their
    // type (Arrow texts where pandas has objects), else Dask's made-up rows
    // do (a formula such as RAND() builds no column of no rows), each
    // partition cast to that. A formula that runs on neither declares the
    // return type, in the types that hold missing rows and Dask's texts.
    try {
      meta = ev(df.attr("_meta"));
      // Objects on no rows (IF(c, "big", 0)): a partition whose rows all
      // take one branch would give numbers or texts.
      // Arrow texts on no rows: a partition whose texts are objects (Dask
      // reads some files so) gives its texts in that type as well.
      if (mvl::eq(meta.attr("dtype"), mvl::attr("numpy", "dtype")(py::str("O")))) {
        // Unless the formula as written gives one kind (IF(False, col[b], 0)).
        py::object rows;
        try {
          rows = no_rows_objects_type(formula, made_up_rows, ev(made_up_rows), false);
        } catch (py::error_already_set& e) {
          mvl::catch_only(e);
        }
        if (rows) meta = meta.attr("astype")(rows);
        ev = batch(meta.attr("dtype"));
      } else if (arrow_text_type(meta.attr("dtype"))) {
        ev = batch(meta.attr("dtype"));
      }
    } catch (py::error_already_set& e) {
      mvl::catch_only(e);
    }
    // Dask's own inference runs the formula on these made-up rows too, and
    // would bury the formula's error under "Metadata inference failed".
    std::optional<py::error_already_set> made_up_error;
    if (!meta) {
      try {
        py::object made_up = ev(made_up_rows);
        if (py::isinstance(made_up, mvl::attr("pandas", "Series"))) {
          meta = made_up.attr("iloc")[mvl::attr("builtins", "slice")(0)];
          ev = batch(meta.attr("dtype"));
        }
      } catch (py::error_already_set& e) {
        mvl::catch_only(e);
        made_up_error = std::move(e);
      }
    }
    if (!meta && typed) {
      py::object declared = py::reinterpret_borrow<py::object>(dtype);
      if (mvl::eq(declared, py::str("i8")))
        declared = py::str("float64");
      else if (mvl::eq(declared, py::str("object")))
        declared = py::str(dask_text_type());
      ev = batch(declared);
      meta = py::make_tuple(new_column, declared);
    }
    if (!meta && made_up_error) throw *made_up_error;
    // numpy's integers and truths on no rows are floats (YEAR of dates,
    // LEN) or objects (STARTSWITH) in a partition with a missing cell, and
    // stay as they are in one without: one row of missing cells shows the
    // type, which every partition takes, as pandas gives for a column with
    // a missing cell.
    if (meta && py::isinstance(meta, mvl::attr("pandas", "Series")) && is_numpy_kind(meta.attr("dtype"), "iub")) {
      py::object gap;
      try {
        gap = ev(missing_row(made_up_rows)).attr("dtype");
      } catch (py::error_already_set& e) {
        mvl::catch_only(e);  // the formula cannot run on missing cells: each partition's rows decide
      }
      if (gap && !mvl::eq(gap, meta.attr("dtype")) && is_numpy_kind(gap, "fO")) {
        py::object target = mvl::attr("numpy", "dtype")(py::str(is_numpy_kind(gap, "f") ? "float64" : "O"));
        ev = batch(target);
        meta = meta.attr("astype")(target);
      }
    }
    // pandas' nullable floats where pandas' own step gives its nullable
    // integers (LEN(col[t]) + col[i] of an Int64 column): Dask's LEN is
    // float64 (a missing text is NaN, as pandas reads one from a file), which
    // the Int64 arithmetic widens to Float64, while pandas' Int64 holds the
    // missing rows itself (and on Dask's Arrow texts pandas' LEN is Int64).
    // Both are asked of the made-up rows (pandas' with texts as a file gives
    // them, none missing), so a formula whose values are
    // fractions there keeps its floats; every partition takes the integers
    // (a fraction in one fails the cast, never cut).
    if (meta && !typed && positions.is_none() && py::isinstance(meta, mvl::attr("pandas", "Series")) &&
        nullable_floats(meta.attr("dtype"))) {
      try {
        py::object own = ev(made_up_rows);
        py::object params = py::dict();
        py::object param = mvl::attr("moravelcore.steps", "StepParam");
        params[param.attr("NEW_COLUMN_NAME")] = new_column;
        params[param.attr("FORMULA_EXPRESSION")] = formula;
        py::object step = mvl::attr("moravelcore.steps", "Step")(
            mvl::attr("moravelcore.steps", "StepType").attr("RUN_FORMULA"), params);
        py::object on_pandas = this_module()("WrangleC").attr("_step_run_formula")(
            texts_as_read(made_up_rows), step, run.registration ? run.registration : py::str("").ptr());
        py::object plain = on_pandas[new_column].attr("dtype");
        if (nullable_floats(own.attr("dtype")) && nullable_integers(plain)) {
          ev = batch(plain);
          meta = meta.attr("astype")(plain);
        }
      } catch (py::error_already_set& e) {
        mvl::catch_only(e);  // the made-up rows cannot tell: the type stays
      }
    }
    // Every partition takes the floats the frame declares: rows that all
    // take one branch of IF(c, col[x], 0) give that branch's integers, not
    // the type of both that no rows give. (A cast to integers would fail on
    // a partition's missing cell instead.)
    if (meta && py::isinstance(meta, mvl::attr("pandas", "Series")) && ev.attr("_dtype").is_none() &&
        is_numpy_kind(meta.attr("dtype"), "f"))
      ev = batch(meta.attr("dtype"));
    // A formula of the whole frame's columns makes its column in the same
    // task as each partition; one of some columns reads those only, and Dask
    // plans their read with the frame's (a projection of both reads the
    // columns both need).
    if (df.is(whole)) return set_partition_column(whole, new_column, ev, meta);
    if (positions.is_none() && keys.empty()) return set_read_column(whole, df, new_column, ev, meta);
    py::object values;
    if (positions.is_none())
      values = map_read_columns(whole, df, ev, meta);
    else
      values = meta ? df.attr("map_partitions")(ev, py::arg("meta") = meta) : df.attr("map_partitions")(ev);
    // Dask's setitem takes text labels only; pandas' takes any (5, None).
    if (!PyUnicode_Check(new_column.ptr()))
      return dask_with_columns(whole, py::make_tuple(new_column), py::make_tuple(values));
    // A Dask frame's setitem only builds its graph: pandas' chained-assignment
    // option would not reach the partitions, and pandas 3 deprecates it.
    if (dask_set_beside_other_labels(whole, whole.attr("columns"), new_column, values))
      return py::reinterpret_borrow<py::object>(whole);
    if (PyObject_SetItem(whole.ptr(), new_column.ptr(), values.ptr()) < 0) throw py::error_already_set();
    return py::reinterpret_borrow<py::object>(whole);
  }

  py::object formula_rows(const FormulaRun& run) const override {
    py::handle df = run.df;
    // Integers with a missing row are floats in pandas, booleans with one
    // objects (nullable booleans on Dask); texts are Dask's.
    py::object dtype = run.return_type;
    if (!run.typed)
      dtype = py::str(
          untyped_row_type(df, run.statement, run.code, run.row_globals(), run.registration, run.new_column));
    else if (mvl::eq(run.return_type, py::str("i8")) || mvl::eq(run.return_type, py::str("f8")))
      dtype = py::str("float64");
    else if (mvl::eq(run.return_type, py::str("bool")))
      dtype = py::str("boolean");
    else if (mvl::eq(run.return_type, py::str("object")))
      dtype = py::str(dask_text_type());
    py::object meta = py::make_tuple(run.new_column, dtype);
    // The partitions of the columns the formula reads, each row shown in
    // the whole frame's common type.
    py::object read = read_columns(df, run.keys);
    py::object types = read.is(df) ? py::object(py::none()) : py::object(types_left_out(df, read));
    py::object ev = make_row_batch_evaluator(run.statement, run.code, run.row_globals(), run.registration,
                                             run.new_column, dtype, false, types);
    return set_read_column(df, read, run.new_column, ev, meta);
  }

  // Each partition keeps its own rows, in their order; the frame's
  // declaration is the query's result on the declared empty frame, which
  // reads the columns as the partitions will.
  // Where the query gives truths (on made-up rows, else on the declared
  // ones), the mask is computed from the columns it reads and Dask's own
  // filter picks the rows:
  // Dask's optimiser then sees which columns each step reads and reads only
  // those a file's later steps use (a map over the whole frame reads all).
  py::object filter_rows(py::handle df, const FilterRun& f) const override {
    py::object meta = df.attr("_meta");
    py::object declared = partition_rows(meta, f.query, f.python, f.refs);
    py::object wc = this_module()("WrangleC");
    std::vector<py::object> keys;
    if (!f.refs.is_none() && filter_keys(df, f, keys)) {
      py::object read = read_columns(df, keys);
      py::object shown;
      try {
        shown = frame_mask(read.attr("_meta_nonempty"), f.query, f.refs, f.python);
      } catch (py::error_already_set& e) {
        mvl::catch_only(e);  // made-up rows the query cannot read: the declared rows decide
      }
      if (!shown) {
        try {
          shown = frame_mask(read.attr("_meta"), f.query, f.refs, f.python);
        } catch (py::error_already_set& e) {
          mvl::catch_only(e);  // nor these: the rows' own pass decides
        }
      }
      if (shown && py::isinstance(shown, mvl::attr("pandas", "Series")) &&
          truthy(mvl::attr("pandas.api.types", "is_bool_dtype")(shown.attr("dtype")))) {
        py::object bools = mvl::attr("pandas", "Series")(py::arg("dtype") = "bool");
        py::object mask;
        if (read.is(df)) {
          mask = read.attr("map_partitions")(wc.attr("_filter_partition_mask"), f.query, py::bool_(f.python),
                                             f.refs, py::arg("meta") = bools);
        } else {
          // The columns' own Series: a selection of them would copy them in
          // every partition.
          py::list args;
          args.append(wc.attr("_filter_columns_mask"));
          args.append(df[keys[0]]);
          args.append(f.query);
          args.append(py::bool_(f.python));
          args.append(f.refs);
          py::list labels;
          for (const py::object& k : keys) labels.append(k);
          args.append(py::tuple(labels));
          for (size_t i = 1; i < keys.size(); ++i) args.append(df[keys[i]]);
          Kw kw;
          kw("meta", bools);
          mask = call_kw(mvl::attr("dask.dataframe", "map_partitions"), py::tuple(args), kw);
        }
        return df[mask];
      }
    }
    return df.attr("map_partitions")(wc.attr("_filter_partition_rows"), f.query, py::bool_(f.python), f.refs,
                                     py::arg("meta") = declared);
  }

  // A Dask column is converted one pandas partition at a time, every
  // partition in the one type the frame declares.
  py::object change_type(py::handle column, py::handle name, const std::string& kind,
                         py::handle type) const override {
    return dask_change_type(column, kind, name, type);
  }

  // Each Dask partition takes the type of the cells it holds (integers
  // where it matched nothing, floats where it did).
  bool widens_removed_cells() const override { return true; }

  // A Dask column is iterated partition by partition of the frame it was
  // declared with: after a sort's concat those partitions are not the
  // unique values' own (values left out, or a partition number out of
  // range). The distinct values are computed once, as one pandas column,
  // in the order they first appear, as pandas gives them: Dask's unique in
  // several output partitions gave them in the order of their hashes.
  py::list distinct_values(py::handle column) const override {
    py::list values;
    py::object unique =
        text_named(py::reinterpret_borrow<py::object>(column)).attr("unique")(py::arg("split_out") = 1);
    for (py::handle v : mvl::on_cluster_of(unique, [&] { return unique.attr("compute")(); })) values.append(v);
    return values;
  }

  // Every value the column holds has a code, so each partition maps to
  // whole numbers once its missing cells have theirs. A missing cell
  // matches no key of another kind of missing: Dask's distinct values
  // hold Arrow's, while a cluster's workers may read the column as objects
  // with NaN. The declaration is the floats of the map before the fill,
  // so the cast below runs in every partition.
  py::object map_codes(py::handle column, py::handle keys, py::handle missing_code) const override {
    py::tuple meta = py::make_tuple(column.attr("name"), "float64");
    py::object codes = column.attr("map")(keys, py::arg("meta") = meta);
    // A categorical partition mapped one to one gives categorical codes,
    // which refuse the missing cells' code as a new category.
    const bool categorical = mvl::is_instance(column.attr("dtype"), mvl::attr("pandas", "CategoricalDtype"));
    if (missing_code && categorical) codes = codes.attr("astype")(py::str("float64"));
    if (missing_code) codes = codes.attr("fillna")(missing_code);
    return codes.attr("astype")(categorical ? py::object(py::str("int64")) : codes_type(column, keys));
  }

  // The type of pandas' codes of a column of this type: from pandas 3 its
  // map of nullable numbers and truths gives Int64; numpy's floats (a
  // missing cell, pandas 2) become int64. Texts keep int64, pandas' codes of
  // objects and of pandas 3's str, which Dask holds as Arrow texts.
  static py::object codes_type(py::handle column, py::handle keys) {
    if (truthy(mvl::attr("pandas.api.types", "is_string_dtype")(column.attr("dtype")))) return py::str("int64");
    py::object isna = mvl::attr("pandas", "isna");
    for (py::handle k : keys) {
      if (truthy(isna(k))) continue;
      py::list one;
      one.append(k);
      py::object dtype;
      try {
        dtype = mvl::attr("pandas", "Series")(one, py::arg("dtype") = column.attr("dtype"))
                    .attr("map")(keys)
                    .attr("dtype");
      } catch (py::error_already_set& e) {
        mvl::catch_only(e, {PyExc_TypeError, PyExc_ValueError});  // a value the type cannot hold alone
        break;
      }
      const bool plain = py::isinstance(dtype, mvl::attr("numpy", "dtype"));
      return plain ? py::object(py::str("int64")) : dtype;
    }
    return py::str("int64");
  }

  // The given frame's column turns categorical; the result's stays as it
  // was, as pandas' does (categories on it broke a later sort's concat on a
  // cluster).
  py::object one_hot(py::object df, py::handle col, py::handle prefix) const override {
    py::object categories = whole_column_categories(df, col);
    py::object known = mvl::attr("pandas", "CategoricalDtype")(categories);
    py::object out = add_partition_columns(df, "one_hot", py::make_tuple(col, prefix, categories));
    set_column(df, col, df[col].attr("astype")(known));  // the given frame's column only
    return out;
  }

  // Dask must know the number of result columns before it computes: as
  // many as pandas' split of the whole column makes, the most segments of a
  // cell within the limit, counted when the step runs (one pass over the
  // column). The segments are made in each partition (a frame read from
  // files repeats its row labels, which a join by label would multiply).
  py::object split_column(py::handle df, py::handle name, py::object pat, py::object n) const override {
    if (mvl::eq(n, py::int_(-1))) n = py::int_(10);
    py::list one;
    one.append(name);
    py::object read = listed_columns(df, one);
    py::str label(mvl::own_label("width", {read.attr("columns")}));
    py::object widths = add_partition_columns(read, "split_width", py::make_tuple(name, pat, n, label))[label];
    py::object most = widths.attr("max")();
    most = mvl::on_cluster_of(most, [&] { return most.attr("compute")(); });
    long count = truthy(mvl::attr("pandas", "isna")(most)) ? 0 : py::cast<long>(mvl::attr("builtins", "int")(most));
    std::string prefix = mvl::str(name) + "_";
    py::list names;
    for (long i = 1; i <= count; ++i) names.append(py::str(prefix + std::to_string(i)));
    py::object dtype = segment_type(df[name], pat, n);
    return add_partition_columns(df, "split", py::make_tuple(name, pat, n, names, dtype));
  }

  bool refuses_interpolation() const override { return true; }
  bool fills_by_partition() const override { return true; }

  py::object sort(py::handle df, py::handle by, py::handle asc) const override {
    py::object keys = py::reinterpret_borrow<py::object>(by);
    py::list own;
    py::object sorted = dask_sorted(plus_zero_keys(df, keys, own), keys, asc);
    return py::len(own) > 0 ? sorted.attr("drop")(py::arg("columns") = own) : sorted;
  }

  // Arrow float keys group with -0.0 read as 0.0 (pandas tells them apart).
  py::object group_by(py::handle df, py::handle keys, py::handle agg, py::handle flat) const override {
    if (!is_partitioned(df)) return FrameEngine::group_by(df, keys, agg, flat);
    return dask_grouped(same_zero_keys(df, keys, &plus_zeros), keys, agg, flat);
  }

  bool cross_join_experimental() const override { return true; }
  // Dask names a frame made from pandas' by a token of its cells, which reads
  // nullable cells as objects whatever their type (UInt8 [1, NA] and Float64
  // [1, NA] alike), and hands back the frame it already made under that name:
  // the merge's own conversion of a right-hand frame gave one join the other's
  // types. The frame goes to Dask with a column whose label names every type,
  // dropped again before the merge.
  py::object join_right(py::handle right) const override {
    if (!py::isinstance(right, mvl::attr("pandas", "DataFrame")))
      return py::reinterpret_borrow<py::object>(right);
    py::list types;
    for (py::handle t : right.attr("dtypes")) types.append(py::str(t));
    types.append(py::str(right.attr("index").attr("dtype")));
    std::string label = mvl::own_label("__mvl_types_" + mvl::str(mvl::attr("dask.base", "tokenize")(types)),
                                       {right.attr("columns")});
    py::object tagged = right.attr("copy")(py::arg("deep") = false);
    tagged.attr("insert")(py::len(right.attr("columns")), py::str(label), py::int_(0));
    py::object dask_right = mvl::attr("dask.dataframe", "from_pandas")(tagged, py::arg("npartitions") = 1);
    return dask_right.attr("drop")(py::arg("columns") = py::str(label));
  }
  // A merge of frames of several parts each sends a row to the part its
  // keys' hash names, and pandas 2 hashes a float's bytes: -0.0 and 0.0 of
  // any float type meet in no part. pandas 3's per-part merge of Arrow
  // floats holds them apart too.
  bool merge_parts_zeros(py::handle left_dtype, py::handle right_dtype) const override {
    py::object is_float = mvl::attr("pandas.api.types", "is_float_dtype");
    return truthy(is_float(left_dtype)) && truthy(is_float(right_dtype));
  }
  py::object declare_merged(py::object res, py::handle df, py::handle right, py::handle how, py::handle left_key,
                            py::handle right_key, py::handle suffix) const override {
    return declare_missing(res, df, right, how, left_key, right_key, suffix);
  }

  void save_csv(py::handle df, const py::object& target, const py::object& folder,
                const py::object& base) const override {
    mvl::with_holding_client(df, [&] {
      FrameEngine::save_csv(df, target, folder, base);
      return py::none();
    });
  }

  void to_csv(py::handle df, py::handle path) const override {
    py::object client = is_partitioned(df) ? mvl::dask_cluster_client(df) : py::object();
    if (!client) {
      df.attr("to_csv")(path, py::arg("index") = false, py::arg("encoding") = "utf-8",
                        py::arg("single_file") = true);
      return;
    }
    // A cluster's workers would each write on their own disk, in their own
    // folder: the partitions come here in order and are written by this
    // process, as Dask's single-file writer writes them.
    py::object out = mvl::attr("builtins", "open")(path, "wb");
    try {
      bool first = true;
      mvl::each_cluster_part(df, client, [&](py::handle part) {
        part.attr("to_csv")(out, py::arg("index") = false, py::arg("encoding") = "utf-8",
                            py::arg("header") = first);
        first = false;
      });
    } catch (...) {
      PyObject* r = PyObject_CallMethod(out.ptr(), "close", nullptr);
      if (!r) {
        if (mvl::must_pass_type(PyErr_Occurred())) throw py::error_already_set();
        PyErr_Clear();
      }
      Py_XDECREF(r);
      throw;
    }
    out.attr("close")();
  }
};

}  // namespace

const FrameEngine& dask_engine() {
  static const DaskEngine engine;
  return engine;
}

}  // namespace mvl::wrangle
