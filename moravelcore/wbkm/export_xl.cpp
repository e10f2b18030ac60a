// The Excel export: the working table, whole or sampled, written through
// openpyxl's write-only workbook. The row loop, the missing-cell test and the
// cell conversion run here; only the header row of "Data" carries a style.
#include <datetime.h>

#include <cmath>
#include <list>
#include <vector>

#include "export_ops.hpp"

#include <mvl/client_rows.hpp>
#include <mvl/files.hpp>

namespace mvl::wbkm {
namespace {

constexpr Py_ssize_t kMaxRows = 1048576;
constexpr Py_ssize_t kMaxCols = 16384;
// The longest text a cell holds; openpyxl cuts longer ones without a word.
constexpr Py_ssize_t kMaxText = 32767;
// The largest double whose 16-digit form reads back finite.
constexpr double kTop16 = 1.797693134862315e308;

struct Cells {
  py::object WriteOnlyCell;
  py::object na;  // pandas.NA: no equality of its own, so tested by identity
  py::str text_type = py::str("s");

  bool missing(PyObject* v) const {
    if (v == Py_None || v == na.ptr()) return true;
    if (PyFloat_CheckExact(v)) return std::isnan(PyFloat_AS_DOUBLE(v));
    if (PyLong_CheckExact(v) || PyUnicode_CheckExact(v) || PyBool_Check(v)) return false;
    int r = PyObject_RichCompareBool(v, v, Py_EQ);
    if (r < 0) {  // a value without a plain equality is a value
      clear_only();
      return false;
    }
    return r == 0;
  }
  // What a present value is written as: infinities as the texts pandas'
  // to_excel writes ("inf", "-inf"), which openpyxl would leave empty; null
  // for a date or time with a zone, which no cell holds (borrowed).
  // openpyxl writes numbers in 16 digits, which round the largest doubles up
  // past the largest one: read back as infinity, or refused by pandas'
  // reader. Those are written as the largest number of 16 digits instead.
  py::str inf_text = py::str("inf"), neg_inf_text = py::str("-inf");
  py::float_ top = py::float_(kTop16), neg_top = py::float_(-kTop16);
  PyObject* cell_value(PyObject* v) const {
    if (PyFloat_Check(v)) {
      const double d = PyFloat_AS_DOUBLE(v);
      if (std::isinf(d)) return d > 0 ? inf_text.ptr() : neg_inf_text.ptr();
      if (std::fabs(d) > kTop16) return d > 0 ? top.ptr() : neg_top.ptr();
      return v;
    }
    if (PyLong_CheckExact(v) || PyUnicode_CheckExact(v)) return v;
    if (PyDateTime_Check(v)) return PyDateTime_DATE_GET_TZINFO(v) == Py_None ? v : nullptr;
    if (PyTime_Check(v)) return PyDateTime_TIME_GET_TZINFO(v) == Py_None ? v : nullptr;
    return v;
  }
  static bool formula_like(PyObject* v) {
    return PyUnicode_Check(v) && PyUnicode_GET_LENGTH(v) > 0 && PyUnicode_READ_CHAR(v, 0) == '=';
  }
  // A text starting with "=" stays text: openpyxl would take it for a formula.
  py::object as_text_cell(py::handle ws, py::handle v) const {
    py::object c = WriteOnlyCell(ws, py::arg("value") = v);
    c.attr("data_type") = text_type;
    return c;
  }
};

// Every value of each column as a host list: missing values None, "=" texts
// left for the row loop.
std::vector<py::list> column_values(py::handle table, Py_ssize_t ncols) {
  std::vector<py::list> cols;
  cols.reserve(ncols);
  py::object iloc = table.attr("iloc");
  for (Py_ssize_t j = 0; j < ncols; ++j) {
    py::object s = iloc[py::make_tuple(py::slice(py::none(), py::none(), py::none()), j)];
    cols.push_back(s.attr("tolist")());
  }
  return cols;
}

const char* type_word(const std::string& dtype) {
  if (dtype.find("int") != std::string::npos) return "Integer";
  if (dtype.find("float") != std::string::npos) return "Float";
  if (dtype.find("bool") != std::string::npos) return "Bool";
  return "String";
}

py::object select_rows(py::handle df, py::handle method, py::handle size) {
  std::string m = text(method.attr("upper")());
  // A count of rows: pandas' head, tail and sample refused a text or a
  // fraction in words about positional indexers, and a negative count gave
  // all rows but the last ones on pandas and none on Dask. (None is left to
  // pandas, as before.)
  if ((m == "TOP" || m == "RANDOM" || m == "BOTTOM") && !size.is_none() &&
      (!(PyLong_Check(size.ptr()) || mvl::is_instance(size, mvl::attr("numpy", "integer"))) ||
       PyBool_Check(size.ptr()) || PyObject_RichCompareBool(size.ptr(), py::int_(0).ptr(), Py_LT) == 1))
    mvl::value_error("sample_size must be a whole number of rows, 0 or more, such as 50000; got " +
                     mvl::repr(size) + " (" + mvl::type_name(size) + ")");
  py::object sel;
  if (mvl::rows_elsewhere(df)) {
    // A Dask or Spark frame is sampled as the executor samples it (Dask's
    // head reads its first partition only) and the rows are brought here.
    sel = py::reinterpret_borrow<py::object>(df);
    if (m == "TOP" || m == "RANDOM" || m == "BOTTOM")
      sel = this_module()("WrangleC")
                .attr("sample")(py::arg("df") = df, py::arg("sampling_method") = py::str(m),
                                py::arg("sample_size") = size);
    sel = mvl::client_frame(sel);
  } else if (m == "TOP") {
    sel = df.attr("head")(size);
  } else if (m == "RANDOM") {
    // as the executor's sampling: a small table gives all its rows
    py::object n = py::reinterpret_borrow<py::object>(size);
    const Py_ssize_t len = PyObject_Length(df.ptr());
    if (len < 0) throw py::error_already_set();
    py::object rows = py::int_(len);
    if (PyLong_Check(size.ptr())) {
      int gt = PyObject_RichCompareBool(size.ptr(), rows.ptr(), Py_GT);
      if (gt < 0) throw py::error_already_set();
      if (gt) n = rows;
    }
    sel = df.attr("sample")(py::arg("n") = n);
  } else if (m == "BOTTOM") {
    sel = df.attr("tail")(size);
  } else {
    sel = df.attr("copy")();
  }
  return sel.attr("reset_index")(py::arg("drop") = true);
}

// After a failure: the sheets' open row writers closed and their temporary
// part files removed now, not at the process's exit.
void discard_workbook(py::handle wb) {
  if (!wb || wb.is_none()) return;
  auto quietly = [](auto&& fn) {
    try {
      fn();
    } catch (py::error_already_set& e) {
      catch_only(e);
    }
  };
  py::list sheets;
  quietly([&] { sheets = as_list(wb.attr("worksheets")); });
  for (py::handle ws : sheets) {
    quietly([&] {
      py::object rows = attr_or(ws, "_rows", py::none());
      if (!rows.is_none()) rows.attr("close")();
    });
    quietly([&] {
      py::object writer = attr_or(ws, "_writer", py::none());
      if (writer.is_none()) return;
      quietly([&] { writer.attr("close")(); });
      writer.attr("cleanup")();
    });
  }
}

// A write-only sheet keeps its rows in a file of its own until the save, by
// default in the system's temporary folder, where a killed export would leave
// the user's rows for good. Each sheet writes to a temporary file beside the
// target instead, named as the export's own, so the next export of the same
// target removes what a killed one left. Given before the sheet's first row
// and after its properties, which the sheet's head carries. Outlives the
// failure path's discard_workbook, whose writers' clean-up removes the files
// (and their entries in openpyxl's own list) first.
class SheetFiles {
 public:
  void give(py::handle target, py::handle ws) {
    mvl::FreshFile& f = files_.emplace_back(target);
    f.close(false);  // the sheet's writer opens the path itself
    py::object path = f.path();
    py::object mod = mvl::imp("openpyxl.worksheet._writer");
    py::object writer = mod.attr("WorksheetWriter")(ws, py::arg("out") = path);
    // The writer's clean-up after the save takes the path off this list.
    mod.attr("ALL_TEMP_FILES").attr("append")(path);
    ws.attr("_writer") = writer;
    writer.attr("write_top")();
  }

 private:
  std::list<mvl::FreshFile> files_;
};

// The warning for texts the workbook holds cut short, or "" when none was.
std::string cut_note(const py::list& names, const std::vector<Py_ssize_t>& cut) {
  std::string cols;
  for (size_t j = 0; j < cut.size(); ++j) {
    if (!cut[j]) continue;
    if (!cols.empty()) cols += ", ";
    cols += "column \"" + text(names[j]) + "\": " + std::to_string(cut[j]) + (cut[j] == 1 ? " cell" : " cells");
  }
  if (cols.empty()) return cols;
  return "Excel export cut texts longer than " + std::to_string(kMaxText) +
         " characters, the most a worksheet cell holds: " + cols;
}

}  // namespace

py::object export_to_xl(py::handle self, py::handle path, py::handle sampling_method, py::handle sample_size,
                        py::handle for_xl_prep) {
  SheetFiles sheet_files;
  py::object wb = py::none();
  try {
    self.attr("timer").attr("start")();
    py::object Workbook, WriteOnlyCell;
    try {
      Workbook = mvl::attr("openpyxl", "Workbook");
      WriteOnlyCell = mvl::attr("openpyxl.cell.cell", "WriteOnlyCell");
      mvl::attr("openpyxl.utils.dataframe", "dataframe_to_rows");
    } catch (py::error_already_set& e) {
      catch_only(e);
      Handling h(e);
      PyObject* err = PyObject_CallFunction(PyExc_SystemError, "sO",
                                            "Could not import openpyxl. Please try to manually install it",
                                            h.value().ptr());
      if (!err) throw py::error_already_set();
      PyErr_SetObject(PyExc_SystemError, err);
      Py_DECREF(err);
      throw py::error_already_set();
    }
    refuse_folder_target(path);
    const bool prep = truthy(for_xl_prep);
    py::object df = self.attr("wbk").attr("df");
    py::object table =
        mvl::with_holding_client(df, [&] { return select_rows(df, sampling_method, sample_size); });
    py::object columns = table.attr("columns");
    const Py_ssize_t ncols = PyObject_Length(columns.ptr());
    const Py_ssize_t nrows = PyObject_Length(table.ptr());
    if (ncols < 0 || nrows < 0) throw py::error_already_set();
    if (nrows + 1 > kMaxRows || ncols + (prep ? 1 : 0) > kMaxCols)
      value_error("The table does not fit a sheet: " + std::to_string(nrows + 1) + " rows and " +
                  std::to_string(ncols + (prep ? 1 : 0)) + " columns, at most " + std::to_string(kMaxRows) +
                  " rows and " + std::to_string(kMaxCols) + " columns");

    if (!PyDateTimeAPI) PyDateTime_IMPORT;
    if (!PyDateTimeAPI) throw py::error_already_set();
    Cells cells{WriteOnlyCell, mvl::attr("pandas", "NA")};
    wb = Workbook(py::arg("write_only") = true);
    py::object data = wb.attr("create_sheet")(py::arg("title") = "Data");
    data.attr("freeze_panes") = "A2";
    py::object orig = py::none(), types;
    py::list names = columns.attr("tolist")();
    // Labels no cell holds (a tuple, two-level columns' too; a date with a
    // zone) failed the whole export: they are written as their texts, as the
    // JSON export writes them; a missing one blank.
    for (Py_ssize_t j = 0; j < ncols; ++j) {
      PyObject* v = PyList_GET_ITEM(names.ptr(), j);
      if (cells.missing(v))
        PyList_SetItem(names.ptr(), j, py::none().release().ptr());
      else if (PyTuple_Check(v) || !cells.cell_value(v))
        PyList_SetItem(names.ptr(), j, py::str(py::handle(v)).release().ptr());
    }
    if (prep) {
      orig = wb.attr("create_sheet")(py::arg("title") = "__Original_Data");
      types = wb.attr("create_sheet")(py::arg("title") = "__Data_Types");
      orig.attr("sheet_state") = "veryHidden";
      types.attr("sheet_state") = "veryHidden";
      data.attr("column_dimensions")["A"].attr("hidden") = true;
    }
    sheet_files.give(path, data);
    if (prep) {
      sheet_files.give(path, orig);
      sheet_files.give(path, types);
      types.attr("append")(py::make_tuple("index", "Integer"));
      py::object dtypes = table.attr("dtypes").attr("tolist")();
      for (Py_ssize_t j = 1; j < ncols; ++j) {
        py::handle name = names[j];
        py::object cell = Cells::formula_like(name.ptr()) ? cells.as_text_cell(types, name)
                                                          : py::reinterpret_borrow<py::object>(name);
        types.attr("append")(py::make_tuple(cell, type_word(text(dtypes[py::int_(j)]))));
      }
    }

    const Py_ssize_t width = ncols + (prep ? 1 : 0);
    // The header: "index" over the row numbers in the prepared form.
    {
      py::list head(width);
      Py_ssize_t k = 0;
      if (prep) PyList_SET_ITEM(head.ptr(), k++, py::str("index").release().ptr());
      for (Py_ssize_t j = 0; j < ncols; ++j)
        PyList_SET_ITEM(head.ptr(), k++, py::object(names[j]).release().ptr());
      if (prep) {
        py::list plain(width);
        for (Py_ssize_t i = 0; i < width; ++i) {
          py::handle v = PyList_GET_ITEM(head.ptr(), i);
          py::object c = Cells::formula_like(v.ptr()) ? cells.as_text_cell(orig, v)
                                                      : py::reinterpret_borrow<py::object>(v);
          PyList_SET_ITEM(plain.ptr(), i, c.release().ptr());
        }
        orig.attr("append")(plain);
      }
      py::str style("Pandas");
      for (Py_ssize_t i = 0; i < width; ++i) {
        py::handle v = PyList_GET_ITEM(head.ptr(), i);
        py::object c = WriteOnlyCell(data, py::arg("value") = v);
        if (Cells::formula_like(v.ptr())) c.attr("data_type") = cells.text_type;
        // The style's General format showed a date label as its serial number.
        py::object format = c.attr("number_format");
        c.attr("style") = style;
        c.attr("number_format") = format;
        if (PyList_SetItem(head.ptr(), i, c.release().ptr()) < 0) throw py::error_already_set();
      }
      data.attr("append")(head);
    }

    std::vector<py::list> cols = column_values(table, ncols);
    py::object append_data = data.attr("append");
    py::object append_orig = py::none();
    if (prep) append_orig = orig.attr("append");
    std::vector<Py_ssize_t> cut(ncols, 0);
    for (Py_ssize_t r = 0; r < nrows; ++r) {
      py::list row(width);
      Py_ssize_t k = 0;
      bool texts = false;
      if (prep) PyList_SET_ITEM(row.ptr(), k++, PyLong_FromSsize_t(r));
      for (Py_ssize_t j = 0; j < ncols; ++j) {
        PyObject* v = PyList_GET_ITEM(cols[j].ptr(), r);
        if (cells.missing(v)) {
          v = Py_None;
        } else if (PyObject* w = cells.cell_value(v)) {
          v = w;
        } else {
          py::object zone = py::reinterpret_borrow<py::object>(v).attr("tzinfo");
          const char* what = PyTime_Check(v) ? "times" : "dates";
          value_error("column \"" + text(names[j]) + "\" holds " + what + " with a time zone (" + text(zone) +
                      "), which an Excel cell cannot hold; remove the zone first (tz_localize(None) keeps "
                      "the local times)");
        }
        if (PyUnicode_Check(v) && PyUnicode_GET_LENGTH(v) > kMaxText) ++cut[j];
        texts = texts || Cells::formula_like(v);
        Py_INCREF(v);
        PyList_SET_ITEM(row.ptr(), k++, v);
      }
      // An all-missing row of the plain form stays as an empty row.
      if (!texts) {
        if (prep) append_orig(row);
        append_data(row);
        continue;
      }
      auto with_text_cells = [&](py::handle ws) {
        py::list out(width);
        for (Py_ssize_t i = 0; i < width; ++i) {
          PyObject* v = PyList_GET_ITEM(row.ptr(), i);
          py::object c =
              Cells::formula_like(v) ? cells.as_text_cell(ws, v) : py::reinterpret_borrow<py::object>(v);
          PyList_SET_ITEM(out.ptr(), i, c.release().ptr());
        }
        return out;
      };
      if (prep) append_orig(with_text_cells(orig));
      append_data(with_text_cells(data));
    }

    if (prep) {
      py::object letter = mvl::attr("openpyxl.utils.cell", "get_column_letter")(ncols + 1);
      data.attr("auto_filter").attr("ref") =
          py::str("A1:") + py::str(letter) + py::str(std::to_string(nrows + 2));
    }
    mvl::write_fresh(path, [&](mvl::FreshFile& fresh) {
      wb.attr("save")(fresh.path());
      wb.attr("close")();
    });
    std::string msg = "Excel export completed in " + text(self.attr("timer").attr("seconds_passed")()) +
                      " seconds. File: " + text(path);
    const std::string note = cut_note(names, cut);
    if (note.empty()) return self.attr("success")(py::str(msg));
    logger(self).attr("warning")(note);
    return success_noted(self, py::str(msg), note);
  } catch (py::error_already_set& e) {
    // whatever the error, interrupts too, nothing is left behind
    discard_workbook(wb);
    catch_only(e);
    Handling h(e);
    // The message's words are what callers match on, the doubled word
    // included; an error without text of its own is told by the details'
    // traceback.
    std::string msg = "Excel Export Failed failed (" + text(h.value()) + ")";
    py::object details = this_module()("Err").attr("get_err_traceback")();
    return self.attr("error")(py::str(msg), details);
  }
}

}  // namespace mvl::wbkm
