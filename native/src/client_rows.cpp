#include "mvl/client_rows.hpp"

#include <string>
#include <string_view>

#include "mvl/host.hpp"
#include "mvl/worker_errors.hpp"
#include "mvl/worker_modules.hpp"

namespace mvl {

namespace {

std::string module_of(py::handle df) {
  py::object m = attr_or_null((PyObject*)Py_TYPE(df.ptr()), "__module__");
  return m && PyUnicode_Check(m.ptr()) ? utf8(m) : std::string();
}

bool starts(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// fn() inside the host context manager `cm`, left on every path.
template <class F>
py::object within(py::object cm, F&& fn) {
  cm.attr("__enter__")();
  py::object r;
  try {
    r = fn();
  } catch (...) {
    cm.attr("__exit__")(py::none(), py::none(), py::none());
    throw;
  }
  cm.attr("__exit__")(py::none(), py::none(), py::none());
  return r;
}

}  // namespace

py::object on_cluster(const std::function<py::object()>& fn) {
  try {
    return fn();
  } catch (py::error_already_set& e) {
    if (e.matches(PyExc_ModuleNotFoundError)) {
      // Raised by a task as it runs: an import inside a UDF or a function.
      py::object err = e.value();
      py::object name = attr_or(err, "name", py::none());
      if (!PyUnicode_Check(name.ptr()) || !here_has_module(name)) throw;
      py::object mine = attr("builtins", "ModuleNotFoundError")(py::str(worker_module_message({utf8(name)})),
                                                                py::arg("name") = name);
      PyException_SetCause(mine.ptr(), err.release().ptr());
      PyErr_SetObject((PyObject*)Py_TYPE(mine.ptr()), mine.ptr());
      throw py::error_already_set();
    }
    if (!e.matches(PyExc_FileNotFoundError)) throw;
    py::object err = e.value();
    py::object path = attr_or(err, "filename", py::none());
    if (!PyUnicode_Check(path.ptr()) || !truthy(attr("os.path", "isfile")(path))) throw;
    std::string msg = "Dask's workers cannot find the file " + utf8(py::repr(path)) +
                      ", which this machine has: it is the workers' side that lacks it. Read it from a "
                      "folder every host shares (the same path on each), or from S3";
    py::object mine = attr("builtins", "FileNotFoundError")(attr("errno", "ENOENT"), py::str(msg), path);
    PyException_SetCause(mine.ptr(), err.release().ptr());
    PyErr_SetObject((PyObject*)Py_TYPE(mine.ptr()), mine.ptr());
    throw py::error_already_set();
  }
}

namespace {

// The file of Spark's "Encountered error while reading file <path>. File
// does not exist" (Spark 4.0 to 4.3), a local one as this machine names it;
// empty where the text is not that.
std::string spark_missing_file(const std::string& text) {
  const std::string tag = "[FAILED_READ_FILE.FILE_NOT_EXIST]", lead = "reading file ",
                    tail = ". File does not exist";
  size_t at = text.find(tag);
  if (at == std::string::npos) return {};
  size_t from = text.find(lead, at);
  if (from == std::string::npos) return {};
  from += lead.size();
  size_t to = text.find(tail, from);
  if (to == std::string::npos) return {};
  std::string uri = text.substr(from, to - from);
  if (uri.rfind("file:", 0) != 0) return uri;
  return utf8(attr("urllib.parse", "unquote")(attr("urllib.parse", "urlparse")(uri).attr("path")));
}

}  // namespace

py::object on_spark(const std::function<py::object()>& fn) {
  try {
    return fn();
  } catch (py::error_already_set& e) {
    if (must_pass(e)) throw;
    py::object err = e.value();
    std::string path;
    {
      // The text of a Py4J error is the JVM's trace, asked of the JVM.
      PyObject* text = PyObject_Str(err.ptr());
      if (!text) {
        if (must_pass_type(PyErr_Occurred())) throw py::error_already_set();
        PyErr_Clear();
      } else {
        path = spark_missing_file(utf8(steal(text)));
      }
    }
    if (path.empty()) throw;
    py::str name(path);
    const bool here = path.rfind('/', 0) == 0 && truthy(attr("os.path", "isfile")(name));
    std::string msg = "Spark's workers cannot find the file " + utf8(py::repr(name)) +
                      (here ? ", which this machine has: it is the workers' side that lacks it."
                            : ", which Spark listed as the frame was read: it was moved or deleted since, or it "
                              "is the workers' side that lacks it.") +
                      " Read it from a folder every host shares (the same path on each), or from S3";
    py::object mine = attr("builtins", "FileNotFoundError")(attr("errno", "ENOENT"), py::str(msg), name);
    PyException_SetCause(mine.ptr(), err.release().ptr());
    PyErr_SetObject((PyObject*)Py_TYPE(mine.ptr()), mine.ptr());
    throw py::error_already_set();
  }
}

py::object on_cluster_of(py::handle of, const std::function<py::object()>& fn) {
  return dask_cluster_client(of) ? on_cluster(fn) : fn();
}

bool rows_elsewhere(py::handle df) {
  const std::string m = module_of(df);
  return starts(m, "dask") || starts(m, "cudf") || starts(m, "pyspark");
}

namespace {

// A failing batch of a Spark frame's rows (an earlier step's values) raised
// as the worker raised it, from a job whose one value (the hash of the rows)
// passes no Arrow conversion: pyspark's conversion to pandas warns of its
// failed Arrow conversion before it raises such an error. The job's other
// failures (a value Spark fails to read, a UDF's error of another type)
// stand too: the conversion would run the rows again to meet them. A frame
// Spark cannot hash is left to the conversion.
void raise_failed_batches(py::handle sdf) {
  py::module_ f = imp("pyspark.sql.functions");
  py::list columns;
  for (py::handle name : sdf.attr("columns")) columns.append(sdf[name]);
  if (!py::len(columns)) return;
  py::object hashed;
  try {
    hashed = sdf.attr("select")(f.attr("max")(f.attr("hash")(*columns)));
  } catch (py::error_already_set& e) {
    catch_only(e);
    return;
  }
  try {
    hashed.attr("collect")();
  } catch (py::error_already_set& e) {
    raise_worker_python_error(e);
    // The rows' own failure: the conversion would compute them again.
    if (spark_job_error(e)) throw;
    catch_only(e);
  }
}

// A line of a Spark plan's tree text whose node runs Python for its rows:
// a UDF's or a pandas UDF's evaluation, batches mapped or grouped in pandas
// or Arrow (ArrowEvalPython, BatchEvalPython, MapInPandas, MapInArrow,
// FlatMapGroupsInPandas, ...), a Python data source's scan ("BatchScan
// name[...] (Python)"), or a scan of an RDD, which in pyspark is made by
// Python functions ("Scan ExistingRDD"). The node's name opens the line,
// after the tree's branches and a generated stage's "*(2) "; what follows
// it (column names, literals) is not read but for the scan's kind.
bool python_node(std::string_view line) {
  size_t at = line.find_first_not_of(" :+-");
  if (at == std::string_view::npos) return false;
  line.remove_prefix(at);
  if (line.starts_with("*(")) {
    size_t close = line.find(") ");
    if (close == std::string_view::npos) return false;
    line.remove_prefix(close + 2);
  }
  if (line.starts_with("Scan ExistingRDD")) return true;
  std::string_view name = line.substr(0, line.find_first_of(" [(,"));
  if (name == "BatchScan") return line.find("] (Python)") != std::string_view::npos;
  for (std::string_view part : {"Python", "Pandas", "InArrow"})
    if (name.find(part) != std::string_view::npos) return true;
  return false;
}

}  // namespace

bool spark_reads_arrow(py::handle sdf) {
  // Asked without a default: Spark then gives the value in effect, which
  // falls back to the older spark.sql.execution.arrow.enabled where unset.
  py::object on =
      sdf.attr("sparkSession").attr("conf").attr("get")("spark.sql.execution.arrow.pyspark.enabled");
  // Spark reads its truths without case or surrounding blanks.
  return !PyUnicode_Check(on.ptr()) || on.attr("strip")().attr("lower")().cast<std::string>() != "false";
}

bool spark_runs_python(py::handle sdf) {
  py::object jdf = attr_or_null(sdf, "_jdf");
  if (!jdf) return false;
  const std::string plan = utf8(jdf.attr("queryExecution")().attr("executedPlan")().attr("toString")());
  std::string_view rest(plan);
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    if (python_node(rest.substr(0, end))) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

bool duplicate_fields(py::handle type) {
  if (!PyDict_Check(type.ptr())) return false;
  py::dict t = py::reinterpret_borrow<py::dict>(type);
  for (const char* inner : {"elementType", "keyType", "valueType", "sqlType"})
    if (t.contains(inner) && duplicate_fields(t[inner])) return true;
  if (!t.contains("fields")) return false;
  py::set names;
  for (py::handle field : t["fields"]) {
    py::object name = field["name"];
    if (names.contains(name)) return true;
    names.add(name);
    if (duplicate_fields(field["type"])) return true;
  }
  return false;
}

namespace {

// The JSON form of a Spark type with each struct's repeated names numbered,
// as pyspark's conversion without Arrow numbers them (a, a, b -> a_0, a_1,
// b).
py::object numbered_fields(py::handle type) {
  if (!PyDict_Check(type.ptr())) return py::reinterpret_borrow<py::object>(type);
  py::dict t = py::reinterpret_borrow<py::dict>(type).attr("copy")();
  for (const char* inner : {"elementType", "keyType", "valueType"})
    if (t.contains(inner)) t[inner] = numbered_fields(t[inner]);
  if (!t.contains("fields")) return t;
  py::dict counts, seen;
  for (py::handle field : t["fields"]) {
    py::object name = field["name"];
    counts[name] = py::int_(counts.contains(name) ? py::cast<long>(counts[name]) + 1 : 1);
  }
  py::list fields;
  for (py::handle field : t["fields"]) {
    py::dict f = field.attr("copy")();
    py::object name = f["name"];
    if (py::cast<long>(counts[name]) > 1) {
      long k = seen.contains(name) ? py::cast<long>(seen[name]) : 0;
      seen[name] = py::int_(k + 1);
      f["name"] = py::str(utf8(py::str(name)) + "_" + std::to_string(k));
    }
    f["type"] = numbered_fields(f["type"]);
    fields.append(f);
  }
  t["fields"] = fields;
  return t;
}

}  // namespace

py::object fields_numbered(py::handle data_type) {
  py::object json = numbered_fields(data_type.attr("jsonValue")());
  return data_type.attr("__class__").attr("fromJson")(json);
}

namespace {

// pandas-on-Spark keeps the rows it read on the inner frame.
const char* const read_rows = "_lazy_to_pandas_frame";

// Whether pyspark's conversion of the classic Spark frame `sdf` to pandas
// fails on its Arrow batches alone: Spark refuses to send a struct of two
// fields of one name as Arrow (DUPLICATED_FIELD_NAME_IN_ARROW_STRUCT), in
// the middle of the job, after pyspark's warning; its rows read well.
bool arrow_refuses_rows(py::handle sdf) {
  return has_attr(sdf, "_jdf") && spark_reads_arrow(sdf) &&
         duplicate_fields(sdf.attr("schema").attr("jsonValue")());
}

// The classic Spark frame `sdf`'s rows as pyspark's conversion to pandas
// reads them where it reads no Arrow batches: the rows collected, each
// column converted by the session's settings (structs as Row values where
// the session reads them the legacy way).
py::object spark_rows_as_objects(py::handle sdf) {
  py::module_ pd = imp("pandas");
  py::object columns = sdf.attr("columns");
  py::list rows = sdf.attr("collect")();
  py::object pdf = py::len(rows) ? pd.attr("DataFrame").attr("from_records")(
                                       rows, py::arg("index") = attr("builtins", "range")(py::len(rows)),
                                       py::arg("columns") = columns)
                                 : pd.attr("DataFrame")(py::arg("columns") = columns);
  rows = py::list();
  if (!py::len(pdf.attr("columns"))) return pdf;
  py::object conf = sdf.attr("sparkSession").attr("conf");
  py::object zone = conf.attr("get")("spark.sql.session.timeZone");
  py::object mode = conf.attr("get")("spark.sql.execution.pandas.structHandlingMode");
  if (utf8(py::str(mode)) == "legacy") mode = py::str("row");
  py::object converter = attr("pyspark.sql.pandas.types", "_create_converter_to_pandas");
  py::list converted;
  py::object fields = sdf.attr("schema").attr("fields");
  size_t i = 0;
  for (py::handle item : pdf.attr("items")()) {
    py::object field = fields[py::int_(i++)];
    converted.append(converter(field.attr("dataType"), field.attr("nullable"), py::arg("timezone") = zone,
                               py::arg("struct_in_pandas") = mode, py::arg("error_on_duplicated_field_names") = false,
                               py::arg("timestamp_utc_localized") = false)(item[py::int_(1)]));
  }
  return pd.attr("concat")(converted, py::arg("axis") = "columns");
}

// The pandas-on-Spark frame of InternalFrame `inner` over the pandas rows
// `pdf` of its Spark frame `sdf`, as its own read makes it, kept on it as
// its own read keeps it: a whole value, set once, which a read from another
// thread takes or computes for itself.
py::object restored_rows(py::handle inner, py::handle sdf, py::object pdf) {
  py::object schema = sdf.attr("schema");
  if (!py::len(pdf) && py::len(schema)) {
    // pandas-on-Spark's types for no rows.
    py::dict types;
    py::object typed = attr("pyspark.pandas.typedef.typehints", "spark_type_to_pandas_dtype");
    for (py::handle field : schema.attr("fields")) types[field.attr("name")] = typed(field.attr("dataType"));
    pdf = pdf.attr("astype")(types);
  }
  py::object rows = attr("pyspark.pandas.internal", "InternalFrame")
                        .attr("restore_index")(pdf, **inner.attr("arguments_for_restore_index"));
  if (!has_attr(inner, read_rows)) inner.attr(read_rows) = rows;
  return rows.attr("copy")();
}

// The rows of the pandas-on-Spark frame or column `df` where pyspark's
// conversion fails on their Arrow batches alone (arrow_refuses_rows): read
// as that conversion reads them without Arrow; a null object elsewhere.
py::object rows_arrow_refuses(py::handle df) {
  const bool column = is_instance(df, attr("pyspark.pandas", "Series"));
  py::object frame = column ? df.attr("to_frame")() : py::reinterpret_borrow<py::object>(df);
  py::object inner = frame.attr("_internal");
  if (has_attr(inner, read_rows)) return py::object();  // read before: the frame gives them again
  py::object sdf = inner.attr("to_internal_spark_frame");
  if (!arrow_refuses_rows(sdf)) return py::object();
  py::object rows = restored_rows(inner, sdf, spark_rows_as_objects(sdf));
  if (!column) return rows;
  py::object values = rows.attr("iloc")[py::make_tuple(py::slice(py::none(), py::none(), py::none()), 0)];
  values.attr("name") = df.attr("name");
  return values;
}

// raise_failed_batches where Spark runs Python for the rows and they are
// read as Arrow batches: elsewhere no batch fails so, or its error comes
// alone, and no job is run. A plan this process cannot read (Spark Connect,
// whose rows always come as Arrow batches) keeps the job.
void raise_failed_python_batches(py::handle sdf) {
  if (!has_attr(sdf, "_jdf") || (spark_reads_arrow(sdf) && spark_runs_python(sdf))) raise_failed_batches(sdf);
}

// Whether a Spark type in its JSON form (of a value that may be missing
// where `nullable`) holds, at any depth, a struct that may be missing with
// a field that may not: toArrow's cast of the collected batches to
// pyspark's own schema fails on such a missing struct, after the job.
bool missing_struct_of_required_fields(py::handle type, bool nullable) {
  if (!PyDict_Check(type.ptr())) return false;
  py::dict t = py::reinterpret_borrow<py::dict>(type);
  auto flag = [&](const char* key) { return !t.contains(key) || truthy(t[key]); };
  if (t.contains("elementType")) return missing_struct_of_required_fields(t["elementType"], flag("containsNull"));
  if (t.contains("valueType"))
    return missing_struct_of_required_fields(t["keyType"], false) ||
           missing_struct_of_required_fields(t["valueType"], flag("valueContainsNull"));
  if (t.contains("sqlType")) return missing_struct_of_required_fields(t["sqlType"], nullable);
  if (!t.contains("fields")) return false;
  for (py::handle field : t["fields"]) {
    const bool may_miss = !field.contains("nullable") || truthy(field["nullable"]);
    if (nullable && !may_miss) return true;
    if (missing_struct_of_required_fields(field["type"], may_miss)) return true;
  }
  return false;
}

// How this pyspark converts the Arrow batches its toPandas collects: inline
// in toPandas (4.0), or by _convert_arrow_table_to_pandas (later ones, of
// that signature); None where it is neither, or where toArrow's batches
// would not reach it (missing_struct_of_required_fields).
enum class ArrowToPandas { None, Inline, Function };

ArrowToPandas arrow_to_pandas_of(py::handle sdf) {
  if (missing_struct_of_required_fields(sdf.attr("schema").attr("jsonValue")(), false)) return ArrowToPandas::None;
  if (starts(utf8(attr("pyspark", "__version__")), "4.0.")) return ArrowToPandas::Inline;
  // Later pandas-on-Spark reads structs by a mode of its own (4.3: Row
  // values whatever the session's): those keep the kept rows' path.
  const std::string shape = utf8(sdf.attr("schema").attr("simpleString")());
  if (shape.find("struct<", 1) != std::string::npos) return ArrowToPandas::None;
  py::object convert =
      attr_or_null(imp("pyspark.sql.pandas.conversion").ptr(), "_convert_arrow_table_to_pandas");
  if (!convert) return ArrowToPandas::None;
  py::object params = attr("inspect", "signature")(convert).attr("parameters");
  for (const char* p :
       {"arrow_table", "schema", "timezone", "struct_handling_mode", "date_as_object", "self_destruct"})
    if (!params.contains(p)) return ArrowToPandas::None;
  return ArrowToPandas::Function;
}

// The Arrow table of the classic Spark frame `sdf`'s rows as pyspark's
// toPandas converts the batches it collects, by the session's settings.
py::object arrow_table_to_pandas(py::handle sdf, py::object table, ArrowToPandas how) {
  py::object conf = sdf.attr("sparkSession").attr("conf");
  py::object zone = conf.attr("get")("spark.sql.session.timeZone");
  py::object mode = conf.attr("get")("spark.sql.execution.pandas.structHandlingMode");
  const bool destruct =
      utf8(py::str(conf.attr("get")("spark.sql.execution.arrow.pyspark.selfDestruct.enabled"))
               .attr("strip")()
               .attr("lower")()) == "true";
  py::object schema = sdf.attr("schema");
  if (how == ArrowToPandas::Function)
    return attr("pyspark.sql.pandas.conversion", "_convert_arrow_table_to_pandas")(
        table, schema, py::arg("timezone") = zone, py::arg("struct_handling_mode") = mode,
        py::arg("date_as_object") = true, py::arg("self_destruct") = destruct);
  // pyspark 4.0's toPandas after its collect: batches of no rows are none.
  py::module_ pd = imp("pandas");
  py::object columns = sdf.attr("columns");
  py::object pdf;
  if (py::cast<Py_ssize_t>(table.attr("num_rows")) > 0) {
    py::dict options;
    // Dates as datetime.date, as the rows' read gives them.
    options["date_as_object"] = true;
    const std::string arrow = utf8(attr("pyarrow", "__version__"));
    if (std::stoi(arrow.substr(0, arrow.find('.'))) >= 13) options["coerce_temporal_nanoseconds"] = true;
    if (destruct) {
      options["self_destruct"] = true;
      options["split_blocks"] = true;
      options["use_threads"] = false;
    }
    py::list names;
    const Py_ssize_t n = py::cast<Py_ssize_t>(table.attr("num_columns"));
    for (Py_ssize_t i = 0; i < n; ++i) names.append(py::str("col_" + std::to_string(i)));
    pdf = table.attr("rename_columns")(names).attr("to_pandas")(**options);
    table = py::object();
    pdf.attr("columns") = columns;
  } else {
    pdf = pd.attr("DataFrame")(py::arg("columns") = columns);
  }
  if (!py::len(pdf.attr("columns"))) return pdf;
  bool duplicates = false;
  if (utf8(py::str(mode)) == "legacy") {
    duplicates = true;
    mode = py::str("dict");
  }
  py::object converter = attr("pyspark.sql.pandas.types", "_create_converter_to_pandas");
  py::list converted;
  py::object fields = schema.attr("fields");
  size_t i = 0;
  for (py::handle item : pdf.attr("items")()) {
    py::object field = fields[py::int_(i++)];
    converted.append(converter(field.attr("dataType"), field.attr("nullable"), py::arg("timezone") = zone,
                               py::arg("struct_in_pandas") = mode,
                               py::arg("error_on_duplicated_field_names") = duplicates)(item[py::int_(1)]));
  }
  return pd.attr("concat")(converted, py::arg("axis") = "columns");
}

// The rows of the pandas-on-Spark frame `df` as its own conversion `own`
// gives them, a failing batch's Python error (an earlier step's values)
// raised alone: pyspark's conversion to pandas warns of its failed Arrow
// conversion before such an error. Where Spark runs no Python for the rows,
// no batch fails so, and the frame reads them; where the session reads no
// Arrow batches, the error comes alone. Otherwise, where this pyspark's
// conversion of the batches is known, they are collected by toArrow and
// converted by it; elsewhere Spark first
// computes and keeps them (a local checkpoint: a job that passes no Arrow
// conversion, where a failing batch raises), a frame of their own over the
// kept rows reads them through the same conversion, and they are let go:
// the rows are computed once, as by the conversion alone. The user's frame
// is not touched while they are read (another thread may read it at the
// same time, each its own kept rows). A job that fails by another error
// Spark reports (a value it fails to read, a UDF's error of another type)
// raises it as Spark gave it, run once; a failure before any job (a type
// toArrow refuses) takes the next path.
py::object frame_rows_alone(py::handle df, const std::function<py::object(py::handle)>& own) {
  py::object inner = df.attr("_internal");
  // Rows read before: given again, with no job.
  if (has_attr(inner, read_rows)) return own(df);
  py::object sdf = inner.attr("to_internal_spark_frame");
  if (!spark_reads_arrow(sdf) || !spark_runs_python(sdf)) return own(df);
  // The Arrow batches collected once (toArrow raises a failing batch's
  // error without the warning), then pyspark's and pandas-on-Spark's own
  // conversion of them: one job, as the frame's own read.
  if (ArrowToPandas how = arrow_to_pandas_of(sdf); how != ArrowToPandas::None) {
    py::object table;
    try {
      table = sdf.attr("toArrow")();
    } catch (py::error_already_set& e) {
      raise_worker_python_error(e);
      // The job's own failure (its rows', or Spark's): run again it would
      // fail again, after pyspark's warning.
      if (spark_job_error(e)) throw;
      catch_only(e);  // toArrow refused the frame before any job: the kept rows' path
    }
    if (table) return restored_rows(inner, sdf, arrow_table_to_pandas(sdf, std::move(table), how));
  }
  py::object kept;
  try {
    kept = sdf.attr("localCheckpoint")(py::arg("eager") = true);
  } catch (py::error_already_set& e) {
    raise_worker_python_error(e);
    if (spark_job_error(e)) throw;  // as above
    catch_only(e);
    return own(df);
  }
  // The kept rows' blocks, let go now rather than when the JVM collects them.
  py::object blocks = kept.attr("_jdf").attr("queryExecution")().attr("analyzed")().attr("rdd")();
  auto release = [&] {
    try {
      blocks.attr("unpersist")(false);
    } catch (py::error_already_set& e) {
      catch_only(e);  // the conversion's own error, or its rows, matter more
    }
  };
  py::object rows;
  try {
    py::object over = inner.attr("with_new_sdf")(kept);
    rows = own(attr("pyspark.pandas", "DataFrame")(over));
    // The user's frame keeps them as its own read would: a whole value, set
    // once, which a read from another thread takes or computes for itself.
    if (py::object got = attr_or_null(over, read_rows)) inner.attr(read_rows) = got;
  } catch (...) {
    release();
    throw;
  }
  release();
  return rows;
}

}  // namespace

namespace {

// The rows of a frame of any engine; `head`: a few first rows, whose Python
// batches are computed once more, in a job of one value, so that a failing
// one's error comes alone.
py::object frame_rows(py::handle df, bool head) {
  const std::string m = module_of(df);
  if (starts(m, "pandas")) return py::reinterpret_borrow<py::object>(df);
  if (starts(m, "dask")) {
    py::object got = dask_cluster_client(df) ? on_cluster([&] { return df.attr("compute")(); })
                                             : df.attr("compute")();
    // dask_cudf's partitions are cuDF frames.
    if (!starts(module_of(got), "pandas") && has_attr(got, "to_pandas")) got = got.attr("to_pandas")();
    return got;
  }
  if (starts(m, "pyspark.pandas")) {
    // The rows are asked for here: pandas-on-Spark's own conversion without
    // its advice that they come to the driver (no process-wide filter). A
    // batch's Python error is raised as the worker raised it.
    auto own = [](py::handle frame) {
      return has_attr(frame, "_to_pandas") ? frame.attr("_to_pandas")() : frame.attr("to_pandas")();
    };
    return on_spark([&] {
      return worker_errors_as_raised([&] {
        return spark_job([&] {
          if (py::object rows = rows_arrow_refuses(df)) return rows;
          if (head) {
            // The rows read: a column's own, not its frame's other columns.
            py::object frame = is_instance(df, attr("pyspark.pandas", "Series"))
                                   ? df.attr("to_frame")()
                                   : py::reinterpret_borrow<py::object>(df);
            raise_failed_python_batches(frame.attr("spark").attr("frame")());
            return own(df);
          }
          // A column reads its frame's rows.
          if (!is_instance(df, attr("pyspark.pandas", "DataFrame"))) return own(df);
          return frame_rows_alone(df, own);
        });
      });
    });
  }
  if (starts(m, "cudf")) return df.attr("to_pandas")();
  if (starts(m, "pyspark"))
    return on_spark([&] {
      return worker_errors_as_raised([&] {
        return spark_job([&] {
          if (arrow_refuses_rows(df)) return spark_rows_as_objects(df);
          if (head) raise_failed_python_batches(df);
          return df.attr("toPandas")();
        });
      });
    });
  return py::reinterpret_borrow<py::object>(df);
}

}  // namespace

py::object client_frame(py::handle df) { return frame_rows(df, false); }

py::object client_head(py::handle df) { return frame_rows(df, true); }

py::object dask_cluster_client(py::handle df) {
  if (!starts(module_of(df), "dask")) return py::object();
  py::object distributed = loaded("sys").attr("modules").attr("get")("distributed");
  if (distributed.is_none()) return py::object();
  py::list collections;
  collections.append(df);
  py::object get = attr("dask.base", "get_scheduler")(py::arg("collections") = collections);
  py::object client = get.is_none() ? py::object() : attr_or_null(get, "__self__");
  if (!client || !is_instance(client, distributed.attr("Client"))) return py::object();
  return client;
}

py::object with_holding_client(py::handle df, const std::function<py::object()>& fn) {
  if (!starts(module_of(df), "dask") || dask_cluster_client(df)) return fn();
  py::object distributed = loaded("sys").attr("modules").attr("get")("distributed");
  if (distributed.is_none()) return fn();
  // The graph is made once here, which a write of the whole frame makes
  // anyway.
  py::object client;
  for (py::handle future : distributed.attr("futures_of")(df)) {
    py::object c = attr_or_null(future, "client");
    if (c && is_instance(c, distributed.attr("Client"))) {
      client = c;
      break;
    }
  }
  if (!client) return fn();
  py::dict held;
  held["scheduler"] = client;
  return within(attr("dask", "config").attr("set")(held), fn);
}

void each_cluster_part(py::handle df, py::handle client, const std::function<void(py::handle)>& fn) {
  // Taken apart with Dask's text conversion off: the partitions hold the
  // columns as the frame declares them.
  py::dict off;
  off["dataframe.convert-string"] = false;
  py::list parts =
      as_list(within(attr("dask", "config").attr("set")(off), [&] { return df.attr("to_delayed")(); }));
  // One computation, so the partitions share what they have in common (a
  // sort's shuffle); each result leaves the cluster as it is written.
  py::list futures = as_list(client.attr("compute")(parts));
  parts = py::list();
  const size_t n = py::len(futures);
  try {
    for (size_t i = 0; i < n; ++i) {
      py::object future = futures[i];
      py::object part = on_cluster([&] { return future.attr("result")(); });
      futures[i] = py::none();
      future.attr("release")();
      future = py::object();
      fn(part);
    }
  } catch (...) {
    // What is not written yet is released (not cancelled: a computation
    // submitted next may share its keys).
    futures = py::list();
    throw;
  }
}

}  // namespace mvl
