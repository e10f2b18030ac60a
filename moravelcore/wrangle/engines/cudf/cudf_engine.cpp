// RAPIDS: cuDF frames and Dask on cuDF. They need a GPU; here they run
// through stand-in classes, which test the dispatch only. Their own rules:
// the filter is the engine's query on the columns' own names, a missing
// cell is the null, and cuDF's encodings where the frame has them.
#include "encoding_steps.hpp"
#include "engines/dask/dask_engine.hpp"
#include "engines/engine.hpp"
#include "formula_columnwise.hpp"
#include "formula_kinds.hpp"
#include "formula_partitions.hpp"
#include "formula_rows.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

// The rows the query keeps, by the engine's own query.
py::object query_rows(py::handle df, const FilterRun& f) {
  if (f.python) return df.attr("query")(f.query, py::arg("engine") = "python");
  return df.attr("query")(f.query);
}

// cuDF's own encoding, where the frame has one.
py::object own_one_hot(py::handle df, py::handle col, py::handle prefix) {
  if (!mvl::has_attr(df, "one_hot_encoding")) return {};
  py::object uniq = df[col].attr("unique")();
  return df.attr("one_hot_encoding")(col, prefix, uniq);
}

// cuDF's distinct values, as host values.
py::list host_distinct(py::handle column) { return column.attr("unique")().attr("to_pandas")().attr("to_list")(); }

class CudfEngine final : public FrameEngine {
 public:
  const char* name() const override { return "RAPIDS"; }
  const char* module_name() const override { return "cudf"; }

  // The frame's rows on positions by a reset of its index.
  py::object on_row_positions(py::handle df, const std::function<py::object(py::handle)>& eval) const override {
    return eval_on_positions(
        df, eval, [](py::handle frame, Py_ssize_t) { return frame.attr("reset_index")(py::arg("drop") = true); },
        [](py::object result, py::handle labels) {
          result.attr("index") = labels;
          return result;
        });
  }

  bool filters_by_query() const override { return true; }
  py::object filter_rows(py::handle df, const FilterRun& f) const override { return query_rows(df, f); }

  py::object astype_lenient(py::handle column, const char* dtype) const override {
    return column.attr("astype")(dtype, py::arg("errors") = "ignore");
  }
  py::object removed_cell() const override { return py::none(); }
  py::list distinct_values(py::handle column) const override { return host_distinct(column); }

  py::object one_hot(py::object df, py::handle col, py::handle prefix) const override {
    if (py::object own = own_one_hot(df, col, prefix)) return own;
    return dummies_join(df, col, prefix, "cudf", *this);
  }
};

class DaskCudfEngine final : public FrameEngine {
 public:
  const char* name() const override { return "RAPIDS_DASK"; }
  bool hashes_task_values() const override { return true; }
  const char* module_name() const override { return "dask_cudf"; }
  bool translates_per_partition() const override { return true; }

  // A type that is not text is handed to the engine as it is.
  py::object formula_return_type(py::object friendly) const override {
    if (PyUnicode_Check(friendly.ptr())) return meta_type(py::cast<std::string>(friendly));
    return friendly;
  }

  // Column-wise, one cuDF partition at a time.
  py::object formula_columns(const FormulaRun& run) const override {
    py::handle df = run.df;
    py::object ev = make_batch_evaluator(run.formula, "RAPIDS", run.new_column);
    py::object meta;
    if (run.typed) {
      meta = py::make_tuple(run.new_column, run.return_type);
    } else {
      // The empty partition gives the result's type; Dask infers it itself
      // when the formula cannot run on no rows.
      try {
        meta = ev(df.attr("_meta"));
      } catch (py::error_already_set& e) {
        mvl::catch_only(e);
      }
    }
    py::object values =
        meta ? df.attr("map_partitions")(ev, py::arg("meta") = meta) : df.attr("map_partitions")(ev);
    set_column(df, run.new_column, values);
    return py::reinterpret_borrow<py::object>(df);
  }

  py::object formula_rows(const FormulaRun& run) const override {
    py::object result = run.df.attr("apply")(
        make_row_evaluator(run.statement, run.code, run.row_globals(), run.registration), py::arg("axis") = 1,
        py::arg("meta") = py::make_tuple(run.new_column, run.return_type));
    set_column(run.df, run.new_column, result);
    return py::reinterpret_borrow<py::object>(run.df);
  }

  bool filters_by_query() const override { return true; }
  py::object filter_rows(py::handle df, const FilterRun& f) const override { return query_rows(df, f); }

  py::object removed_cell() const override { return py::none(); }
  py::list distinct_values(py::handle column) const override { return host_distinct(column); }

  // cuDF partitions, encoded by the engine's own get_dummies over the
  // categories of the whole column.
  py::object one_hot(py::object df, py::handle col, py::handle prefix) const override {
    if (py::object own = own_one_hot(df, col, prefix)) return own;
    py::object known = mvl::attr("pandas", "CategoricalDtype")(whole_column_categories(df, col));
    set_column(df, col, df[col].attr("astype")(known));
    py::object dummies = mvl::attr("dask.dataframe", "get_dummies")(df[col], py::arg("prefix") = prefix);
    return df.attr("join")(dummies, py::arg("how") = "left");
  }

  // Dask must know the number of result columns before it computes.
  py::object split_column(py::handle df, py::handle name, py::object pat, py::object n) const override {
    if (mvl::eq(n, py::int_(-1))) n = py::int_(10);
    return FrameEngine::split_column(df, name, pat, n);
  }

  bool refuses_interpolation() const override { return true; }
  bool cross_join_experimental() const override { return true; }

  void to_csv(py::handle df, py::handle path) const override {
    df.attr("to_csv")(path, py::arg("index") = false, py::arg("encoding") = "utf-8", py::arg("single_file") = true);
  }
};

}  // namespace

const FrameEngine& cudf_engine() {
  static const CudfEngine engine;
  return engine;
}

const FrameEngine& dask_cudf_engine() {
  static const DaskCudfEngine engine;
  return engine;
}

}  // namespace mvl::wrangle
