// Column statistics with a histogram, and the distinct values of a column,
// computed afresh from the worksheet's data frame at each call.
#include "wbkm_common.hpp"

namespace mvl::wbkm {

namespace {
py::object column(py::handle self, py::handle col_name) { return self.attr("wbk").attr("df")[col_name]; }
}  // namespace

py::object get_unique_values(py::handle self, py::handle col_name, py::handle rows_to_return) {
  py::object values = column(self, col_name).attr("unique")();
  PyObject* cut = PySlice_New(nullptr, rows_to_return.ptr(), nullptr);
  if (!cut) throw py::error_already_set();
  PyObject* r = PyObject_GetItem(values.ptr(), cut);
  Py_DECREF(cut);
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

py::object get_unique_values_count(py::handle self, py::handle col_name) {
  return column(self, col_name).attr("nunique")();
}

py::object get_col_stats(py::handle self, py::handle col_name) {
  try {
    py::object col = column(self, col_name);
    const bool is_bool = text(col.attr("dtype")).rfind("bool", 0) == 0;
    if (is_bool) {
      // Only this one column is copied, as integers (True 1, False 0); with
      // a missing cell (pandas' nullable truths) as floats, the missing one
      // NaN, which the statistics and the histogram leave out. The column was
      // kept as truths: statistics of another kind, a histogram of truths
      // with numpy's warning, or none for Arrow's.
      py::object frame = this_module()("pd").attr("DataFrame")();
      py::object numbers;
      try {
        numbers = col.attr("astype")("int");
      } catch (py::error_already_set& e) {
        catch_only(e, {PyExc_ValueError, PyExc_TypeError});
        numbers = col.attr("astype")("float64");
      }
      frame[col_name] = numbers;
      col = frame[col_name];
    }
    py::object stats = col.attr("describe")();
    py::object np = this_module()("np");
    py::object values = col.attr("values");
    py::object present = values[np.attr("logical_not")(np.attr("isnan")(values))];
    py::tuple hist = np.attr("histogram")(present);
    return this_module()("ColStats")(py::arg("col_name") = col_name, py::arg("stats") = stats,
                                     py::arg("hist_values") = hist[0], py::arg("hist_labels") = hist[1],
                                     py::arg("is_boolean_field") = is_bool);
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    logger(self).attr("debug")("Could not generate histogram for column " + text(col_name),
                               py::arg("exc_info") = true);
    return py::none();
  }
}

}  // namespace mvl::wbkm
