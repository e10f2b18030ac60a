// The worksheet file: saving (home-folder rule, sampled data parts), opening,
// and the identifier-safe form of the tab name.
#include <mvl/client_rows.hpp>

#include <vector>

#include "wbkm_common.hpp"

namespace mvl::wbkm {

namespace {

// The worksheet JSON key of the package version that wrote the file.
constexpr const char* kVersionKey = "moravelcore_version";

// The sampled table as a CSV text stream at its start, or None when there is
// no row to store. The sample of a Dask or Spark frame is brought to this
// process first and written as pandas writes it; its whole table is never
// counted (an empty table gives an empty sample).
py::object data_part(py::handle df, py::handle dest) {
  if (df.is_none()) return py::none();
  const bool here = !mvl::rows_elsewhere(df);
  if (here && PyObject_Length(df.ptr()) <= 0) {
    if (PyErr_Occurred()) throw py::error_already_set();
    return py::none();
  }
  py::object sample = mvl::with_holding_client(df, [&] {
    py::object got =
        this_module()("WrangleC")
            .attr("sample")(py::arg("df") = df, py::arg("sampling_method") = dest.attr("sampling_method"),
                            py::arg("sample_size") = dest.attr("sample_size"));
    return here ? got : mvl::client_frame(got);
  });
  Py_ssize_t rows = PyObject_Length(sample.ptr());
  if (rows < 0) throw py::error_already_set();
  if (rows == 0) return py::none();
  py::object stream = this_module()("io").attr("StringIO")();
  sample.attr("to_csv")(stream, py::arg("index") = false, py::arg("encoding") = "utf-8");
  stream.attr("seek")(0);
  return stream;
}

// The rows read back from a data part, at most `limit` (None: all), under
// `levels` header lines (a frame whose columns have levels writes one line
// for each).
py::object read_part(py::handle stream, py::handle limit, Py_ssize_t levels = 1) {
  py::object pd = this_module()("pd");
  if (levels <= 1)
    return pd.attr("read_csv")(stream, py::arg("encoding") = "utf-8", py::arg("nrows") = limit);
  py::list header;
  for (Py_ssize_t i = 0; i < levels; ++i) header.append(py::int_(i));
  return pd.attr("read_csv")(stream, py::arg("encoding") = "utf-8", py::arg("nrows") = limit,
                             py::arg("header") = header);
}

// The header texts the data part gives columns under these labels, read
// back as `read_part` reads them, or an empty list where pandas cannot write
// or read such a header (every label blank, say).
py::list read_header(py::handle labels, Py_ssize_t levels = 1) {
  py::object pd = this_module()("pd");
  try {
    py::object stream = this_module()("io").attr("StringIO")();
    pd.attr("DataFrame")(py::arg("columns") = labels)
        .attr("to_csv")(stream, py::arg("index") = false, py::arg("encoding") = "utf-8");
    stream.attr("seek")(0);
    return as_list(read_part(stream, py::none(), levels).attr("columns"));
  } catch (py::error_already_set& e) {
    catch_only(e, {PyExc_ValueError, PyExc_TypeError});
    return py::list();
  }
}

// The file keeps no column types, and a frame whose columns have levels
// writes one header line for each: read with one, the others came back as
// rows. Its column views keep each label as a tuple of that many parts, so
// they tell how many lines to read; 1 where they tell no more (no views,
// labels that are not all tuples of one length).
Py_ssize_t view_levels(py::handle wbk) {
  py::object listed = wbk.attr("col_view_stat_list");
  if (!PyList_Check(listed.ptr()) || PyList_GET_SIZE(listed.ptr()) == 0) return 1;
  Py_ssize_t levels = -1;
  for (py::handle entry : listed) {
    py::object label = entry.attr("col_name");
    if (!PyTuple_Check(label.ptr())) return 1;
    const Py_ssize_t n = PyTuple_GET_SIZE(label.ptr());
    if (levels >= 0 && n != levels) return 1;
    levels = n;
  }
  return levels;
}

// The views' labels as the header of a data part of `levels` lines reads
// (one: the labels under one level).
py::list views_header(py::handle wbk, Py_ssize_t levels) {
  py::list labels;
  for (py::handle entry : wbk.attr("col_view_stat_list")) labels.append(entry.attr("col_name"));
  py::object pd = this_module()("pd"), index;
  try {
    index = levels > 1 ? pd.attr("MultiIndex").attr("from_tuples")(labels)
                       : pd.attr("Index")(labels, py::arg("dtype") = "object",
                                          py::arg("tupleize_cols") = false);
  } catch (py::error_already_set& e) {
    catch_only(e, {PyExc_ValueError, PyExc_TypeError});
    return py::list();
  }
  return read_header(index, levels);
}

// How a data part was read: under the views' levels, with one header line
// that gives the labels the views or the other part name, or with one line
// that may not be its whole header.
enum class Header { levels, one_line, unsure };

// A data part read with `levels` header lines where those lines give one of
// the headers in `known` (the views', the other part's), else with one line,
// as it always was; `flat` holds the one-line headers known to be whole
// (tuples under one level write one line). Only the header is read for the
// test, and a part too short for that header is read with one line too.
py::object read_levels(py::handle stream, py::handle limit, Py_ssize_t levels,
                       const std::vector<py::list>& known, const std::vector<py::list>& flat, Header& how) {
  how = Header::unsure;
  if (levels > 1) {
    py::object start = stream.attr("tell")();
    try {
      py::list cols = as_list(read_part(stream, py::int_(0), levels).attr("columns"));
      for (const py::list& header : known)
        if (py::len(header) > 0 && eq(cols, header)) how = Header::levels;
    } catch (py::error_already_set& e) {
      catch_only(e, {PyExc_ValueError});
    }
    stream.attr("seek")(start);
  }
  if (how == Header::levels) return read_part(stream, limit, levels);
  py::object out = read_part(stream, limit);
  py::list cols = as_list(out.attr("columns"));
  for (const py::list& header : flat)
    if (py::len(header) > 0 && eq(cols, header)) how = Header::one_line;
  return out;
}

// How many levels the columns of a frame have (1 for a plain index).
Py_ssize_t column_levels(py::handle df) { return py::int_(df.attr("columns").attr("nlevels")); }

// Whether the column views of `wbk` make the load read the data part of
// `df` with its header lines, one for each of its `levels`.
bool views_give_levels(py::handle wbk, py::handle df, Py_ssize_t levels) {
  if (view_levels(wbk) != levels) return false;
  py::list header = views_header(wbk, levels);
  return py::len(header) > 0 && eq(header, read_header(df.attr("columns"), levels));
}

// Only the column views can tell the load how many header lines a data part
// has, and views name the working data's columns. Where that data has
// levels the worksheet's views do not give (it has none, or they are of
// other columns), the file gets views brought in line with its columns, as
// the refresh makes them; the worksheet keeps its own. What the views cannot
// tell (an original data with other levels) is said; "" when all is told.
std::string give_levels(py::handle self, py::handle trimmed, bool present, bool original) {
  py::object wbk = self.attr("wbk");
  std::string said;
  auto untold = [&](const char* part, Py_ssize_t levels) {
    const std::string n = std::to_string(levels);
    const bool of_original = std::string(part) == "original";
    said += std::string(said.empty() ? "" : "\n") + "The " + part + " data's columns have " + n +
            " levels, written as " + n + " header lines; opening the file, only its column views tell " +
            "how many header lines to read, and " +
            (of_original ? "they name the present data's columns" : "they cannot name these labels") +
            ": the file opens with this data read with one header line, its other header lines as its " +
            "first rows";
  };
  if (present) {
    py::object df = wbk.attr("df");
    const Py_ssize_t levels = column_levels(df);
    if (levels > 1 && !views_give_levels(trimmed, df, levels)) {
      py::list views = views_of_columns(wbk.attr("col_view_stat_list"), df, true);
      reorder_views(self, views);
      trimmed.attr("col_view_stat_list") = views;
      if (!views_give_levels(trimmed, df, levels)) untold("present", levels);
    }
  }
  if (original) {
    py::object df = wbk.attr("original_df");
    const Py_ssize_t levels = column_levels(df);
    if (levels > 1 && !views_give_levels(trimmed, df, levels)) untold("original", levels);
  }
  return said;
}

// What to say of a data part read with one header line beside views of
// `levels`-part labels: its first rows may be the rest of its header.
std::string header_unsure(const char* part, Py_ssize_t levels) {
  const std::string n = std::to_string(levels);
  return std::string("The ") + part + " data of the file may have " + n +
         " header lines, as its column views name columns of " + n +
         " levels, but those lines do not give their labels: it is read with one header line, and its " +
         "first rows may be header text";
}

// The data part keeps its columns' labels as the texts of its CSV header,
// and the header text of a date depends on the whole label index
// ("2020-01-01" among midnights, "2020-01-01 00:00:00" among objects,
// nanoseconds beside a label that has them; a missing one is blank), so the
// column views, which keep the labels themselves, named no column of the
// reopened data. The views' labels are written again as the data part was,
// as an index of their own type and as one of objects: where one of them
// gives the data's header, each view takes its column's text. Otherwise
// no view is given to another column: those naming none are said, and
// their state starts afresh.
std::string views_of_read_columns(py::handle wbk, py::handle present, Py_ssize_t levels) {
  if (present.is_none()) return "";
  py::object listed = wbk.attr("col_view_stat_list");
  if (!PyList_Check(listed.ptr()) || PyList_GET_SIZE(listed.ptr()) == 0) return "";
  py::list cols = as_list(present.attr("columns"));
  py::list labels;
  for (py::handle entry : listed) labels.append(entry.attr("col_name"));
  if (eq(labels, cols)) return "";
  py::object pd = this_module()("pd");
  if (py::len(labels) == py::len(cols)) {
    for (bool objects : {false, true}) {
      py::object index;
      try {
        // Tuples under one level stay tuples: pandas would make levels of them.
        index = objects ? pd.attr("Index")(labels, py::arg("dtype") = "object",
                                           py::arg("tupleize_cols") = false)
                        : pd.attr("Index")(labels);
      } catch (py::error_already_set& e) {
        catch_only(e, {PyExc_ValueError, PyExc_TypeError});
        continue;
      }
      if (!eq(read_header(index, levels), cols)) continue;
      for (size_t i = 0; i < py::len(cols); ++i) listed[py::int_(i)].attr("col_name") = cols[py::int_(i)];
      return "";
    }
  }
  std::string lost;
  int count = 0;
  for (py::handle label : labels) {
    if (is_str(label) || cols.contains(label)) continue;
    lost += std::string(count++ ? ", " : "") + text(py::repr(label));
  }
  if (!count) return "";
  const bool one = count == 1;
  return std::string(one ? "The column view of " : "The column views of ") + lost +
         " cannot be matched to a column of the file's data, which keeps every label as the text of its " +
         "header: " + (one ? "its" : "their") + " state (hidden, width, selection) starts afresh";
}

// What to say of the JOIN steps whose right-hand frame was held in memory
// (their connection comes back as its kind alone: the file keeps no frame),
// or "" when there is none. Steps are counted from 1, as a user lists them.
std::string joins_without_frame(py::handle wbk) {
  py::object join = step_type("JOIN"), conn = step_param("CONN_CONF"), name = step_param("RIGHT_WBK_NAME");
  std::string listed;
  int count = 0, at = 0;
  for (py::handle step : wbk.attr("step_list")) {
    ++at;
    if (!eq(step.attr("step_type"), join)) continue;
    py::object params = step.attr("step_params");
    if (!py::isinstance<py::dict>(params)) continue;
    py::object conf = params.attr("get")(conn);
    bool in_memory =
        is_a(conf, "InMemoryConnConf")
            ? conf.attr("df").is_none()
            : py::isinstance<py::dict>(conf) && eq(conf.attr("get")("conn_type"), py::str("IN_MEMORY"));
    if (!in_memory) continue;
    py::object right = params.attr("get")(name);
    listed += std::string(count++ ? ", " : "") + std::to_string(at) + " (JOIN" +
              (right.is_none() ? std::string() : ", the data of " + text(py::repr(right))) + ")";
  }
  if (!count) return "";
  const char* how = " (step.step_params[StepParam.CONN_CONF] = InMemoryConnConf(df=<frame>))";
  if (count == 1)
    return "Step " + listed +
           " joins a data frame held in memory, which a worksheet file does not keep: give the step its "
           "frame again before replaying it" + how;
  return "Steps " + listed +
         " join data frames held in memory, which a worksheet file does not keep: give each step its frame "
         "again before replaying them" + how;
}

// What to say of the file's steps this version could not read (the
// worksheet keeps them as read beside its steps), or "" when every step was
// read. Steps are counted from 1, as a user lists them.
std::string steps_not_read(py::handle wbk_dict, py::handle wbk) {
  PyObject* got = PyObject_GetAttrString(wbk.ptr(), "unread_step_list");
  if (!got) {
    clear_only();
    return "";
  }
  py::object held = py::reinterpret_steal<py::object>(got);
  if (!PyList_Check(held.ptr()) || PyList_GET_SIZE(held.ptr()) == 0) return "";
  Py_ssize_t all = 0;
  if (py::isinstance<py::dict>(wbk_dict)) {
    py::object stored = wbk_dict.attr("get")("step_list");
    if (PyList_Check(stored.ptr())) all = PyList_GET_SIZE(stored.ptr());
  }
  std::string listed;
  Py_ssize_t in_list = 0;
  for (py::handle r : held) {
    py::object where = r["position"], d = r["step_dict"];
    std::string kind;
    if (py::isinstance<py::dict>(d)) {
      py::object k = d.attr("get")("step_type");
      if (!k.is_none()) kind = is_str(k) ? text(k) : text(py::repr(k));
    }
    std::string place = PyLong_Check(where.ptr()) ? "step " + text(where) : text(where);
    if (PyLong_Check(where.ptr())) ++in_list;
    listed += (listed.empty() ? "" : "; ") + place + (kind.empty() ? "" : " (" + kind + ")") + ": " +
              text(r["reason"]);
  }
  const Py_ssize_t n = PyList_GET_SIZE(held.ptr());
  const bool one = n == 1;
  std::string head = in_list == n && all > 0
                         ? std::to_string(n) + " of the file's " + std::to_string(all) +
                               (all == 1 ? " step" : " steps")
                         : std::to_string(n) + (one ? " step" : " steps") + " of the file";
  return head + (one ? " is" : " are") + " not read by this version of moravelcore and " + (one ? "is" : "are") +
         " kept as " + (one ? "it was" : "they were") + " read: not replayed (the other steps replay without " +
         (one ? "it" : "them") + "), and written back when the worksheet is saved. " + listed;
}

// Versions as dotted numbers: whether `a` is newer than `b`. A part that is
// not a number ends the comparison there.
bool newer_version(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    long x = 0, y = 0;
    bool xd = false, yd = false;
    while (i < a.size() && a[i] >= '0' && a[i] <= '9') x = x * 10 + (a[i++] - '0'), xd = true;
    while (j < b.size() && b[j] >= '0' && b[j] <= '9') y = y * 10 + (b[j++] - '0'), yd = true;
    if (x != y) return x > y;
    if (!xd && !yd) return false;
    if (i < a.size() && a[i] != '.') return false;
    if (j < b.size() && b[j] != '.') return false;
    if (i < a.size()) ++i;
    if (j < b.size()) ++j;
  }
  return false;
}

// What to say of a file written by a newer version of the package, or "".
std::string written_by_newer(py::handle wbk_dict) {
  if (!py::isinstance<py::dict>(wbk_dict)) return "";
  py::object wrote = wbk_dict.attr("get")(kVersionKey);
  if (!is_str(wrote)) return "";
  const std::string theirs = text(wrote), ours = text(imp("moravelcore").attr("__version__"));
  if (!newer_version(theirs, ours)) return "";
  return "This worksheet file was written by moravelcore " + theirs + ", newer than this version (" + ours +
         "): what this version does not know of it is kept, not used";
}

}  // namespace

void replace_home_dir(py::handle self) {
  py::object wbk = self.attr("wbk");
  py::object steps = wbk.attr("step_list");
  const Py_ssize_t n = PyObject_Length(steps.ptr());
  if (n < 0) throw py::error_already_set();
  py::object load = step_type("LOAD"), save = step_type("SAVE");
  py::object sep = this_module()("os").attr("sep"), altsep = this_module()("os").attr("altsep");
  for (Py_ssize_t i = 0; i < n; ++i) {
    py::object step = steps[py::int_(i)];
    py::object kind = step.attr("step_type");
    if (!eq(kind, load) && !eq(kind, save)) continue;
    py::object conf = step.attr("get_conn_conf")();
    if (conf.is_none() || !is_a(conf, "DiskFileConnConf")) continue;
    py::object path = conf.attr("file_path");
    if (!is_str(path)) continue;
    // The home folder itself, or home and a separator: /home/user2 is not
    // below /home/user.
    py::object seps = altsep.is_none() ? sep : sep + altsep;
    py::object home = home_dir().attr("rstrip")(seps);
    const Py_ssize_t hn = PyObject_Length(home.ptr());
    if (hn < 0) throw py::error_already_set();
    if (hn <= 0 || !truthy(path.attr("startswith")(home))) continue;
    const Py_ssize_t pn = PyObject_Length(path.ptr());
    if (pn > hn) {
      py::object next = path[py::int_(hn)];
      if (!eq(next, sep) && !(altsep.is_none() ? false : eq(next, altsep))) continue;
    }
    conf.attr("file_path") = py::str("~") + path[py::slice(hn, pn, 1)];
    step.attr("step_params")[step_param("CONN_CONF")] = conf;
    steps[py::int_(i)] = step;
  }
}

py::object save_wbk(py::handle self, py::handle dest, py::handle include_data) {
  if (!is_a(dest, "DiskFileConnConf"))
    not_implemented("Saving worksheets to cloud locations is not supported yet");
  logger(self).attr("debug")("Saving Worksheet to " + text(dest.attr("file_path")));
  self.attr("add_sys_log_success")(py::str("Saving to " + text(dest.attr("friendly_desc"))));
  return self.attr("save_wbk_simple")(dest, py::arg("include_data") = include_data);
}

py::object save_wbk_simple(py::handle self, py::handle dest, py::handle include_data) {
  try {
    self.attr("_replace_home_dir")();
    py::object wbk = self.attr("wbk");
    py::object trimmed = wbk.attr("get_trimmed_wbk_for_json")();
    // The data parts first: the views the file gets depend on them.
    py::object original = py::none(), present = py::none();
    std::string untold;
    if (truthy(include_data)) {
      original = data_part(wbk.attr("original_df"), dest);
      present = data_part(wbk.attr("df"), dest);
      untold = give_levels(self, trimmed, !present.is_none(), !original.is_none());
    }
    // The fields, then the version that wrote them: a later version reading
    // the file knows what it may not understand.
    py::setattr(trimmed, kVersionKey, imp("moravelcore").attr("__version__"));
    py::object wbk_json = this_module()("json").attr("dumps")(
        trimmed, py::arg("default") = this_module()("Worksheet").attr("json_converter"),
        py::arg("indent") = 2);
    trimmed = py::none();
    this_module()("WbkFile").attr("save_wbk_file")(
        py::arg("path") = dest.attr("file_path"), py::arg("wbk_data_json") = wbk_json,
        py::arg("original_df_str_io") = original, py::arg("present_df_str_io") = present);
    logger(self).attr("debug")("Completed saving Worksheet");
    if (!untold.empty()) {
      logger(self).attr("warning")(py::str(untold));
      untold = "Completed saving Worksheet\n" + untold;
      return this_module()("OPResult")(py::arg("msg") = py::str(untold), py::arg("success") = true);
    }
    return this_module()("OPResult")(py::arg("msg") = "Completed saving Worksheet",
                                     py::arg("success") = true);
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    logger(self).attr("error")("Could not save Worksheet", py::arg("exc_info") = true);
    return op_exc("Could not save Worksheet");
  }
}

py::object load_wbk(py::handle self, py::handle source) {
  try {
    if (!is_a(source, "DiskFileConnConf"))
      not_implemented("Loading Moravel AI worksheet from cloud location is not supported yet");
    py::object limit = source.attr("sample_size");
    if (!limit.is_none() && !(limit > py::int_(0))) limit = py::none();
    py::object content = this_module()("WbkFile").attr("read_wbk_file")(source.attr("file_path"));
    // Everything is read before the manager's worksheet is replaced: a file
    // that fails half-way must not take the place of unsaved work.
    py::object wbk = this_module()("Worksheet").attr("create_from_dict")(content.attr("wbk_data_dict"));
    py::object original = py::none(), present = py::none();
    bool keep_original = false;
    Header present_how = Header::unsure, original_how = Header::unsure;
    const Py_ssize_t levels = view_levels(wbk);
    std::vector<py::list> known, flat;
    if (levels > 1) {
      known.push_back(views_header(wbk, levels));
      flat.push_back(views_header(wbk, 1));
    }
    // The present data first: the views describe its columns, and the
    // original's header may be the same.
    py::object stream = content.attr("present_data_bytes_io");
    if (!stream.is_none()) {
      present = read_levels(stream, limit, levels, known, flat, present_how);
      if (present_how == Header::levels) known.push_back(as_list(present.attr("columns")));
      if (present_how == Header::one_line) flat.push_back(as_list(present.attr("columns")));
      stream = py::none();
      py::delattr(content, "present_data_bytes_io");
    }
    stream = content.attr("original_data_bytes_io");
    if (!stream.is_none()) {
      original = read_levels(stream, limit, levels, known, flat, original_how);
      keep_original = true;
      stream = py::none();
      py::delattr(content, "original_data_bytes_io");
    } else {
      original = this_module()("pd").attr("DataFrame")();
    }
    wbk.attr("original_df") = original;
    wbk.attr("keep_original_df") = py::bool_(keep_original);
    wbk.attr("df") = present;
    std::string views = views_of_read_columns(wbk, present, present_how == Header::levels ? levels : 1);
    if (levels > 1 && !present.is_none() && present_how == Header::unsure)
      views += (views.empty() ? "" : "\n") + header_unsure("present", levels);
    if (levels > 1 && keep_original && original_how == Header::unsure)
      views += (views.empty() ? "" : "\n") + header_unsure("original", levels);
    self.attr("wbk") = wbk;
    // The load itself succeeded; what the file could not keep is said here,
    // not by a failing merge when the steps are replayed.
    std::string missing = written_by_newer(content.attr("wbk_data_dict"));
    for (const std::string& more :
         {steps_not_read(content.attr("wbk_data_dict"), wbk), joins_without_frame(wbk), views})
      if (!more.empty()) missing += (missing.empty() ? "" : "\n") + more;
    if (missing.empty()) return op_success();
    logger(self).attr("warning")(py::str(missing));
    return this_module()("OPResult")(py::arg("success") = true, py::arg("msg") = py::str(missing));
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    logger(self).attr("debug")("Could not load Worksheet", py::arg("exc_info") = true);
    return op_exc("Could not load Worksheet");
  }
}

py::object get_code_friendly_wbk_name(py::handle self) {
  py::object name = self.attr("tab_name");
  if (name.is_none()) value_error("The worksheet has no tab name to make a code name of");
  name = name.attr("replace")(" ", "_").attr("lower")();
  name = this_module()("re").attr("sub")("[^a-zA-Z0-9_]", "", name);
  const Py_ssize_t n = PyObject_Length(name.ptr());
  if (n < 0) throw py::error_already_set();
  if (n == 0) return py::str("_");
  if (truthy(name[py::int_(0)].attr("isdigit")())) name = py::str("_") + name;
  return name;
}

}  // namespace mvl::wbkm
