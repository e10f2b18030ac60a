// CSV and JSON exports of the working table, written to a temporary file
// beside the target and moved onto it.
#include <charconv>
#include <mvl/client_rows.hpp>
#include <mvl/files.hpp>
#include <string>

#include "csv_rows.hpp"
#include "export_ops.hpp"
#include "frame_json.hpp"

namespace mvl::wbkm {

namespace {

bool pandas_3_or_newer() {
  std::string v = mvl::str(mvl::loaded("pandas").attr("__version__"));
  int major = 0;
  std::from_chars(v.data(), v.data() + v.size(), major);
  return major >= 3;
}

// A date or duration column as pandas 2's JSON writer gives it: whole
// milliseconds since the epoch (UTC), cut toward zero, missing ones null.
py::object epoch_ms(py::handle column) {
  py::module_ np = mvl::imp("numpy");
  py::object dtype = column.attr("dtype");
  py::object values = py::reinterpret_borrow<py::object>(column);
  if (mvl::has_attr(dtype, "tz"))
    values = column.attr("dt").attr("tz_convert")("UTC").attr("dt").attr("tz_localize")(py::none());
  values = values.attr("to_numpy")();
  py::tuple unit = np.attr("datetime_data")(values.attr("dtype"));
  std::string u = mvl::str(unit[0]);
  long long per_ms = u == "ns" ? 1000000 : u == "us" ? 1000 : 1;
  long long ms_per = u == "s" ? 1000 : 1;
  py::object missing = column.attr("isna")().attr("to_numpy")();
  py::object ticks = np.attr("where")(missing, 0, values.attr("view")("int64"));
  py::object whole = np.attr("abs")(ticks).attr("__floordiv__")(py::int_(per_ms));
  whole = whole.attr("__mul__")(np.attr("sign")(ticks)).attr("__mul__")(py::int_(ms_per));
  py::object ints = mvl::attr("pandas.arrays", "IntegerArray")(whole.attr("astype")("int64"), missing);
  return mvl::attr("pandas", "Series")(ints, py::arg("index") = column.attr("index"),
                                       py::arg("name") = column.attr("name"));
}

// pandas 3 deprecates writing dates and durations as epoch numbers, pandas
// 2's default, which the export keeps so that a file reads the same on both:
// on pandas 3 a frame of another engine is handed to its writer holding those
// numbers already.
py::object json_ready(py::object df) {
  if (!pandas_3_or_newer()) return df;
  py::list dtypes = df.attr("dtypes").attr("tolist")();
  py::object copy;
  for (size_t i = 0; i < py::len(dtypes); ++i) {
    std::string kind = mvl::str(dtypes[i].attr("kind"));
    if (kind != "M" && kind != "m") continue;
    if (!copy) copy = df.attr("copy")();
    // by position: labels may repeat
    py::object every = mvl::steal(PySlice_New(nullptr, nullptr, nullptr));
    copy.attr("isetitem")(py::int_(i), epoch_ms(df.attr("iloc")[py::make_tuple(every, i)]));
  }
  return copy ? copy : df;
}

// A pandas frame whose writer is pandas' own (a subclass may have its own).
bool pandas_writer(py::handle df, const char* name) {
  py::object frame = mvl::attr("pandas", "DataFrame");
  if (!is_instance(df, frame)) return false;
  py::object mine = attr_or_null(py::type::handle_of(df), name);
  return mine && mine.is(frame.attr(name));
}

// A pandas frame's rows as the CSV export writes them into the open binary
// file `out` (the header too where `header`).
void write_csv_rows(py::handle df, py::handle out, bool header) {
  if (pandas_writer(df, "to_csv") && !csv_quotes_cr())
    write_csv_quoting_cr(df, out, header);
  else
    df.attr("to_csv")(out, py::arg("index") = false, py::arg("encoding") = "utf-8",
                      py::arg("header") = header);
}

void write_csv(py::handle df, mvl::FreshFile& fresh) {
  if (!mvl::rows_elsewhere(df)) {
    if (pandas_writer(df, "to_csv") && !csv_quotes_cr())
      write_csv_quoting_cr(df, fresh.open("wb"));
    else
      df.attr("to_csv")(fresh.path(), py::arg("index") = false, py::arg("encoding") = "utf-8");
    return;
  }
  // A cluster's workers would write on their own disks: the partitions come
  // here one at a time and are written in order, the header with the first.
  if (py::object client = mvl::dask_cluster_client(df)) {
    py::object out = fresh.open("wb");
    bool first = true;
    mvl::each_cluster_part(df, client, [&](py::handle part) {
      write_csv_rows(part, out, first);
      first = false;
    });
    return;
  }
  // Dask's scheduler in this process writes the partitions into the one
  // file itself (without single_file it makes the path a folder of parts).
  if (mvl::has_attr(df, "to_delayed")) {
    df.attr("to_csv")(fresh.path(), py::arg("index") = false, py::arg("encoding") = "utf-8",
                      py::arg("single_file") = true);
    return;
  }
  // Spark's writers write folders of parts where its executors run; the
  // rows come here, as the frame's own to_csv gives them without a path.
  write_csv_rows(mvl::client_frame(df), fresh.open("wb"), true);
}

void write_json(py::handle df, mvl::FreshFile& fresh) {
  py::object frame = py::reinterpret_borrow<py::object>(df);
  if (mvl::rows_elsewhere(df)) {
    // The layout maps every row label to its value, column by column: the
    // whole frame comes here. Labels that repeat (a frame read in parts
    // numbers each part from 0) become the rows' positions.
    frame = mvl::client_frame(df);
    if (!truthy(frame.attr("index").attr("is_unique")))
      frame = frame.attr("reset_index")(py::arg("drop") = true);
  }
  if (pandas_writer(frame, "to_json"))
    write_frame_json(frame, fresh.open("wb"));
  else
    json_ready(frame).attr("to_json")(fresh.path());
}

}  // namespace

// Said before a row is written: the file would go beside the folder, and its
// rename onto the folder fail in words that name that temporary file.
void refuse_folder_target(py::handle path) {
  if (path.is_none()) return;
  py::object ospath = mvl::imp("os.path");
  py::object p = mvl::imp("os").attr("fsdecode")(path);
  const bool there = truthy(ospath.attr("isdir")(p));
  if (!there && truthy(ospath.attr("basename")(p))) return;
  py::object err = py::reinterpret_borrow<py::object>(PyExc_IsADirectoryError)(
      mvl::imp("errno").attr("EISDIR"),
      there ? "A folder stands at the path to export to; name a file in it"
            : "The path to export to ends with a separator, so it names a folder; name a file",
      p);
  PyErr_SetObject(PyExc_IsADirectoryError, err.ptr());
  throw py::error_already_set();
}

namespace {

py::object export_file(py::handle self, py::handle path, bool csv) {
  const char* kind = csv ? "csv" : "json";
  self.attr("add_sys_log_success")(py::str(std::string("Saving ") + kind + " to " + text(path)));
  try {
    refuse_folder_target(path);
    py::object df = self.attr("wbk").attr("df");
    mvl::with_holding_client(df, [&] {
      mvl::write_fresh(path, [&](mvl::FreshFile& fresh) {
        if (csv)
          write_csv(df, fresh);
        else
          write_json(df, fresh);
      });
      return py::none();
    });
    std::string done = std::string("Completed saving to ") + kind;
    logger(self).attr("debug")(done);
    return this_module()("OPResult")(py::arg("msg") = done, py::arg("success") = true);
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    std::string failed = std::string("Could not save to ") + kind;
    logger(self).attr("error")(failed, py::arg("exc_info") = true);
    return op_exc(failed.c_str());
  }
}

}  // namespace

py::object export_to_csv(py::handle self, py::handle path) { return export_file(self, path, true); }
py::object export_to_json(py::handle self, py::handle path) { return export_file(self, path, false); }

}  // namespace mvl::wbkm
