// What the steps need of a frame's engine, behind one interface.
//
// Each engine (pandas, Dask, Spark, and the cuDF engines' stand-ins) is one
// FrameEngine in a folder of its own under engines/, holding the rules that
// are that engine's own. The defaults here are the frame API pandas defines
// and the other engines mirror. A step chooses the engine once
// (frame_engine) and asks it; no step compares the engine's name.
#pragma once

#include <functional>
#include <mvl/mvl.hpp>
#include <string>
#include <vector>

#include "formula_scope.hpp"

namespace mvl::wrangle {

// A RUN_FORMULA step's formula, translated, checked and compiled.
struct FormulaRun {
  py::handle df;
  py::object engine;       // the frame's MVLEng member
  py::handle formula;      // the formula as written
  py::handle new_column;
  py::object return_type;  // as formula_return_type gives it; "" when none
  bool typed = false;      // the step names a return type
  py::str statement;       // the translated statement
  py::object code;         // its compiled form
  std::vector<py::object> keys;  // the columns it reads (column-wise form)
  py::handle registration; // row by row: the UDF registration code
  // Row by row: the UDF table, or the bare namespace, made when first asked
  // (a formula the pandas engine answers from a column's type needs none).
  const py::object& row_globals() const {
    if (!globals) globals = bare_globals();
    return globals;
  }
  mutable py::object globals;
  bool no_type() const { return PyUnicode_Check(return_type.ptr()) && py::len(return_type) == 0; }
};

// A filter, rewritten into the frame's query.
struct FilterRun {
  std::string written;  // as the user wrote it, for the errors
  py::str query;
  bool python = false;  // the query needs pandas' python engine (text tests)
  py::tuple refs;       // (name in the query, column) pairs
};

class FrameEngine {
 public:
  virtual ~FrameEngine() = default;
  // The MVLEng member's text ("PANDAS", "DASK", ...), for messages.
  virtual const char* name() const = 0;
  // The engine names each task by a hash of the values it takes (Dask's
  // graph): a step's name or value without a stable hash cannot reach it.
  virtual bool hashes_task_values() const { return false; }
  // The engine's columns hold plain values only (Spark's: texts, numbers,
  // truths, dates) and are named by them: an object of no such kind (an
  // object()) cannot reach it as a name or a cell.
  virtual bool holds_plain_values() const { return false; }

  // --- Formulas --------------------------------------------------------
  // The frame is split into partitions or batches, each translated with its
  // own row count.
  virtual bool translates_per_partition() const { return false; }
  // A step's return type ("Integer", ...) as the engine declares it.
  virtual py::object formula_return_type(py::object friendly) const { return friendly; }
  // The frame with the column-wise formula's column.
  virtual py::object formula_columns(const FormulaRun& run) const;
  // The frame with the row-by-row formula's column.
  virtual py::object formula_rows(const FormulaRun& run) const;
  // formula_rows enters numpy's errstate itself for a formula without UDFs
  // (otherwise the step enters it around the call).
  virtual bool quiets_own_rows() const { return false; }
  // `eval(frame)` of a column-wise statement on the frame's rows as
  // positions 0..n-1 (where constant columns put their values); a result of
  // the frame's length gets the frame's own row labels back.
  virtual py::object on_row_positions(py::handle df, const std::function<py::object(py::handle)>& eval) const {
    return eval(df);
  }
  // One partition of a column-wise formula (`batch` is its evaluator) as
  // the formula functions read it: `frame` is the partition's data columns.
  virtual py::object batch_inputs(py::handle batch, py::handle part, py::handle frame,
                                  const py::str& statement) const;

  // --- Comparisons -----------------------------------------------------
  // The frame's steps are computed later (pandas computes them at once, and
  // meets a comparison of two kinds in its own words then).
  virtual bool computes_later() const { return false; }
  // A one-row pandas column of the type the engine's partitions or batches
  // give the column, holding a value of its kind (a text, a number, a
  // truth; `rows`: that value alone, as a row of the frame holds it), so
  // that a comparison of two kinds fails at the step as on pandas. Null
  // where the kind is not known without the values.
  virtual py::object kind_sample(py::handle /*df*/, py::handle /*column*/, bool /*rows*/) const { return {}; }

  // --- Filter ----------------------------------------------------------
  // The filter is the engine's own query, on the columns' own names.
  virtual bool filters_by_query() const { return false; }
  // The rows the filter keeps.
  virtual py::object filter_rows(py::handle df, const FilterRun& f) const;

  // --- Columns ---------------------------------------------------------
  // df with the columns of `parts` (rows of df, by label) joined on the left.
  virtual py::object join_left(py::handle df, py::handle parts) const;
  // The module whose to_numeric and to_datetime convert the engine's columns.
  virtual const char* module_name() const = 0;
  // column.astype(dtype), or the column as it was where that fails.
  virtual py::object astype_lenient(py::handle column, const char* dtype) const;
  // The column changed to a type of the "Change Type" step (`kind`: "text",
  // "integer", "number", "date-time", "boolean"; `type` as the step names it).
  virtual py::object change_type(py::handle column, py::handle name, const std::string& kind,
                                 py::handle type) const;
  // The cell "Update Values" writes where a value is removed.
  virtual py::object removed_cell() const;
  // Removed cells leave a column of the type that holds a missing cell.
  virtual bool widens_removed_cells() const { return false; }
  // The distinct values of a column, as a host list.
  virtual py::list distinct_values(py::handle column) const;
  // The column mapped to the codes of `keys`; `missing_code` (or null) is
  // the code of a missing cell.
  virtual py::object map_codes(py::handle column, py::handle keys, py::handle missing_code) const;
  // The frame with the indicator columns of `col`.
  virtual py::object one_hot(py::object df, py::handle col, py::handle prefix) const = 0;
  // The frame with `name` split at `pat` into columns `<name>_1`, ... (at
  // most n + 1 of them; -1: no limit).
  virtual py::object split_column(py::handle df, py::handle name, py::object pat, py::object n) const;

  // --- Missing cells ---------------------------------------------------
  // Interpolation over a whole column in row order is refused.
  virtual bool refuses_interpolation() const { return false; }
  // Fills run partition by partition, each cast first to the filled type.
  virtual bool fills_by_partition() const { return false; }
  // Refuses a fill the columns cannot hold.
  virtual void check_fill(py::handle /*frame*/, py::handle /*cols*/, py::handle /*fill*/) const {}
  // The truth columns of `cols` that a fill with a value other than a truth
  // leaves as they are (they hold no missing cell); refused where one does
  // and the engine's truth columns cannot hold the value beside them.
  virtual py::list truths_unfilled(py::handle /*frame*/, py::handle /*cols*/, py::handle /*fill*/) const {
    return py::list();
  }
  // A date column takes the empty text as a fill (and keeps its dates).
  virtual bool fills_dates_with_text() const { return true; }
  // The date column with its missing cells (old_v null) or its cells equal
  // to old_v set to the date `value` (a duration column: the duration, or
  // null), where the engine's own fillna and replace take neither; null
  // where the engine's own call is to run.
  virtual py::object set_dates(py::handle /*column*/, py::handle /*old_v*/, py::handle /*value*/) const {
    return {};
  }
  // An integer column given a fill with a fraction becomes floats by
  // itself; elsewhere a nullable integer column is cast to floats first.
  virtual bool widens_integers_by_fill() const { return false; }
  // `stat` ("min", "mean" or "max") of each of the number columns `cols`, as
  // the column's own method gives it.
  virtual py::list column_stats(py::handle df, py::handle cols, const char* stat) const;

  // --- Rows ------------------------------------------------------------
  virtual py::object sort(py::handle df, py::handle by, py::handle ascending) const;
  // df.groupby(keys).agg(agg) under the flattened names, reset.
  virtual py::object group_by(py::handle df, py::handle keys, py::handle agg, py::handle flat) const;
  // `size` random rows.
  virtual py::object random_rows(py::handle df, py::handle size) const;
  // pandas' merge indicator column is available.
  virtual bool merge_indicator() const { return true; }
  // A cross join is experimental here.
  virtual bool cross_join_experimental() const { return false; }
  // The right-hand frame as the merge is handed it.
  virtual py::object join_right(py::handle right) const { return py::reinterpret_borrow<py::object>(right); }
  // A merge on a pair of keys of these types may hold -0.0 apart from 0.0:
  // pandas 3 matches keys of one Arrow float type by Arrow's hashing, which
  // tells them apart; numpy's, as IEEE equality, takes them as one.
  virtual bool merge_parts_zeros(py::handle left_dtype, py::handle right_dtype) const;
  // The merged frame declared as its computed rows are.
  virtual py::object declare_merged(py::object res, py::handle /*df*/, py::handle /*right*/, py::handle /*how*/,
                                    py::handle /*left_key*/, py::handle /*right_key*/,
                                    py::handle /*suffix*/) const {
    return res;
  }

  // --- Files -----------------------------------------------------------
  // Writes the frame as one CSV file `target` (named `base`, in `folder`),
  // replacing it whole: a failed write leaves the earlier file as it was.
  virtual void save_csv(py::handle df, const py::object& target, const py::object& folder,
                        const py::object& base) const;
  // df.to_csv(path) without the index, as save_csv writes it.
  virtual void to_csv(py::handle df, py::handle path) const;
};

// The column's dtype is one of pandas' ArrowDtype of floats (float or double).
bool arrow_floats(py::handle dtype);
// A column of Arrow floats with every zero holding the sign of its first
// zero: pandas groups and matches -0.0 and 0.0 of such a column apart, and
// float64 together under its first one. Any other column as it is.
py::object same_zeros(py::handle column);
// A column of Arrow floats with -0.0 read as 0.0, in its own type (a frame
// of parts cannot find its first zero without a compute).
py::object plus_zeros(py::handle column);
// The frame with its key columns (a label or a list of them) of Arrow floats
// made same_zeros (same_zeros or plus_zeros), on a shallow copy; the frame
// itself where none changes.
py::object same_zero_keys(py::handle df, py::handle keys, py::object (*same_zeros)(py::handle));
// The frame with a column of its own (plus_zeros, its label added to `own`)
// for each key of Arrow floats after the first of the list `by`, which then
// names those columns instead: a frame of parts sorts each part by pandas'
// sort of several keys. The frame and `by` as they are where none is.
py::object plus_zero_keys(py::handle df, py::object& by, py::list& own);

// A GROUP_BY's columns under text stand-ins, for labels an engine's groupby
// does not take as pandas names them: `cols` the columns read (the keys,
// then the columns aggregated, each once), `stand_ins` their texts (none of
// `taken`), `by` and `asked` the keys and the aggregations under them.
struct GroupStandIns {
  py::list cols, stand_ins, by;
  py::dict asked;
};
py::list group_columns(py::handle keys, py::handle agg);
GroupStandIns group_stand_ins(py::list cols, py::handle keys, py::handle agg, py::handle taken);

// `texts` (the column's astype("str")) with the column's missing cells kept
// missing instead of the text "nan".
py::object texts_keep_missing(py::handle column, py::object texts);

// The type the frame declares for its column `column`; null where it has
// no such single column.
py::object declared_type(py::handle df, py::handle column);
// kind_sample of a column of `dtype` (`objects_are_texts`: an object column
// holds texts only); null for other kinds.
py::object kind_sample_of(py::handle dtype, bool objects_are_texts, bool rows);

// The engine of a frame (WrangleC.get_eng); unknown frames are refused.
const FrameEngine& frame_engine(py::handle df);
// The engine of an MVLEng member or its text; null for any other.
const FrameEngine* find_engine(py::handle eng);
// find_engine, refusing anything else.
const FrameEngine& engine_for(py::handle eng);

const FrameEngine& pandas_engine();
const FrameEngine& dask_engine();
const FrameEngine& spark_engine();
const FrameEngine& cudf_engine();
const FrameEngine& dask_cudf_engine();

}  // namespace mvl::wrangle
