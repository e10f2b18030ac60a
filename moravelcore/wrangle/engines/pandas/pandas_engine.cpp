// pandas: the engine whose frame API the others mirror. Its own rules: rows
// set back on their labels without a copy, the native row loop, and the
// text forms a pandas partition of a larger frame is read in.
#include <string>
#include <vector>

#include "encoding_steps.hpp"
#include "engines/dask/dask_conversions.hpp"
#include "engines/engine.hpp"
#include "formula_ast.hpp"
#include "formula_columnwise.hpp"
#include "formula_row_info.hpp"
#include "formula_rows.hpp"
#include "formula_texts.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

// pandas 3 never copies for set_axis (and deprecates the keyword).
py::object set_axis_uncopied(py::handle obj, py::handle labels) {
  if (pandas_copies_lazily()) return obj.attr("set_axis")(labels, py::arg("axis") = 0);
  return obj.attr("set_axis")(labels, py::arg("axis") = 0, py::arg("copy") = false);
}

// "Boolean" of a column that holds pandas' NA among other cells (objects,
// pandas' string types, Arrow's): astype(bool) refuses the whole column for
// it. Each other cell is read as astype(bool) reads it (None false, NaN
// true, as in a column without NA), and the NA cells stay missing, in
// pandas' nullable truths. Null where no cell is NA: the refusal was for
// another cell.
py::object truths_beside_na(py::handle column) {
  py::object na = mvl::attr("pandas", "NA");
  py::list cells = column.attr("to_numpy")(py::arg("dtype") = "object").attr("tolist")();
  const Py_ssize_t n = PyList_GET_SIZE(cells.ptr());
  std::string missing((size_t)n, '\0');
  bool any = false;
  mvl::SignalCheck signals;
  for (Py_ssize_t i = 0; i < n; ++i) {
    signals.tick();
    if (PyList_GET_ITEM(cells.ptr(), i) != na.ptr()) continue;
    Py_INCREF(Py_False);
    PyList_SetItem(cells.ptr(), i, Py_False);  // steals; drops the NA
    missing[(size_t)i] = 1;
    any = true;
  }
  if (!any) return py::object();
  py::object pd = mvl::imp("pandas");
  py::object np = mvl::imp("numpy");
  // The other cells' truths are pandas' own reading of them.
  py::object filled = pd.attr("Series")(cells, py::arg("dtype") = "object").attr("astype")("bool");
  py::object mask = np.attr("frombuffer")(py::bytes(missing), py::arg("dtype") = "bool").attr("copy")();
  py::object truths = pd.attr("arrays").attr("BooleanArray")(filled.attr("to_numpy")(), mask);
  return pd.attr("Series")(truths, py::arg("index") = column.attr("index"),
                           py::arg("name") = column.attr("name"));
}

py::object pandas_truths(py::handle column) {
  try {
    return column.attr("astype")("bool");
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, {PyExc_ValueError, PyExc_TypeError});
    py::object dtype = column.attr("dtype");
    auto dtype_is = [&](const char* test) { return truthy(mvl::attr("pandas.api.types", test)(dtype)); };
    // pandas' nullable truths with a missing cell are truths already, the
    // missing one kept missing.
    if (dtype_is("is_bool_dtype")) return py::reinterpret_borrow<py::object>(column);
    // pandas' nullable numbers refuse to be truths once a cell is missing;
    // they are read as Dask reads them (pandas' nullable truths, the missing
    // cell kept missing). Without a missing cell they are plain truths, as
    // pandas makes them.
    if (dtype_is("is_extension_array_dtype") && dtype_is("is_numeric_dtype")) return column_truths(column);
    py::object truths;
    {
      mvl::Handling h(e);
      // A text is true where it is not empty: pandas' own lengths, a
      // missing text's missing, without a host object a cell.
      if (dtype_is("is_string_dtype") && !dtype_is("is_object_dtype"))
        truths = column.attr("str").attr("len")().attr("gt")(0).attr("astype")("boolean");
      else
        truths = truths_beside_na(column);
    }
    if (!truths) throw;
    return truths;
  }
}

class PandasEngine final : public FrameEngine {
 public:
  const char* name() const override { return "PANDAS"; }
  const char* module_name() const override { return "pandas"; }

  py::object on_row_positions(py::handle df, const std::function<py::object(py::handle)>& eval) const override {
    return eval_on_positions(
        df, eval,
        [](py::handle frame, Py_ssize_t n) {
          return set_axis_uncopied(frame, mvl::attr("pandas", "RangeIndex")(n));
        },
        [](py::object result, py::handle labels) {
          if (py::isinstance(result, mvl::attr("pandas", "Series"))) return set_axis_uncopied(result, labels);
          result.attr("index") = labels;
          return result;
        });
  }

  // numpy's errstate is entered only once a call is to be made: a result
  // known from a column's type makes none, and entering costs more than the
  // rest of such a step's own work.
  bool quiets_own_rows() const override { return true; }

  py::object formula_rows(const FormulaRun& run) const override {
    const bool bare = !truthy(run.registration);
    {
      // Left at the block's end, where leaving may raise (an interrupt).
      HostContext quiet;
      auto calls = [&] {
        if (bare && !quiet.entered()) quiet.enter(numpy_quiet());
      };
      // A result the same in every row may be that value alone: the setter
      // spreads it over the rows.
      bool spread = false;
      py::object result = native_rows(run.df, run.statement, run.globals, {}, bare, &spread, calls);
      if (result && spread) result = spread_truth(run.df, result);
      if (!result) {
        calls();
        result = run.df.attr("apply")(
            make_row_evaluator(run.statement, run.code, run.row_globals(), run.registration),
            py::arg("axis") = 1);
      }
      set_column(run.df, run.new_column, result);
    }
    return py::reinterpret_borrow<py::object>(run.df);
  }

  py::object batch_inputs(py::handle self, py::handle part, py::handle frame_in,
                          const py::str& statement) const override {
    py::object frame = py::reinterpret_borrow<py::object>(frame_in);
    if (!py::isinstance(part, mvl::attr("pandas", "DataFrame"))) return frame;
    // The columns whose texts are read as pandas' objects: the same in every
    // partition (their statements differ in the row count only).
    py::object texts = py::getattr(self, "_object_texts", py::none());
    if (texts.is_none()) {
      std::vector<py::object> read;
      py::object tree = parse_source(statement, "<formula>", "eval");
      py::list keys, same;
      if (!same_on_either_texts(tree.attr("body"), read))
        for (const py::object& k : read) keys.append(k);
      else
        for (const py::object& k : read) same.append(k);
      texts = py::tuple(keys);
      self.attr("_object_texts") = texts;
      self.attr("_same_texts") = py::tuple(same);
    }
    std::vector<py::object> keys;
    for (py::handle k : texts) keys.push_back(py::reinterpret_borrow<py::object>(k));
    frame = object_texts(frame, keys, truthy(self.attr("_spark")));
    if (py::object declared = arrow_text_type(self.attr("_dtype"))) {
      keys.clear();
      for (py::handle k : self.attr("_same_texts")) keys.push_back(py::reinterpret_borrow<py::object>(k));
      frame = arrow_inputs(frame, keys, declared);
    }
    return frame;
  }

  // "Text" and "Boolean" fail as pandas' astype fails, but for the missing
  // cells "Boolean" keeps missing.
  py::object change_type(py::handle column, py::handle name, const std::string& kind,
                         py::handle type) const override {
    if (kind == "text") return texts_keep_missing(column, column.attr("astype")("str"));
    if (kind == "boolean") return pandas_truths(column);
    return FrameEngine::change_type(column, name, kind, type);
  }

  py::object one_hot(py::object df, py::handle col, py::handle prefix) const override {
    return dummies_join(df, col, prefix, "pandas", *this);
  }
};

}  // namespace

const FrameEngine& pandas_engine() {
  static const PandasEngine engine;
  return engine;
}

}  // namespace mvl::wrangle
