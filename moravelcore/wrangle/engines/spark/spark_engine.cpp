// pandas-on-Spark: a frame of batches whose columns each hold one type, a
// query language of its own (Spark SQL), and a join that loses the rows'
// order. The formula paths (column-wise batches and row by row), the
// filter's batch mask, and the rules of Spark's types (spark_types) are
// here.
#include "engines/spark/spark_engine.hpp"

#include <algorithm>
#include <mvl/client_rows.hpp>
#include <mvl/files.hpp>
#include <mvl/text_pattern.hpp>
#include <string>

#include "encoding_steps.hpp"
#include "engines/engine.hpp"
#include "engines/spark/spark_exprs.hpp"
#include "engines/spark/spark_group_own.hpp"
#include "engines/spark/spark_types.hpp"
#include "filter_step.hpp"
#include "formula_ast.hpp"
#include "formula_call_types.hpp"
#include "formula_kinds.hpp"
#include "formula_partitions.hpp"
#include "formula_rows.hpp"
#include "join_step.hpp"
#include "sampling.hpp"
#include "split_step.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

// pandas' own evaluation of the query on one batch of a pandas-on-Spark frame.
py::object batch_mask(py::handle part, py::handle query, bool python, py::handle refs) {
  py::object mask =
      frame_mask(part, query, refs.is_none() ? py::tuple() : py::reinterpret_borrow<py::tuple>(refs), python);
  // One value, which the filter refuses, has no truths to make plain.
  if (!py::isinstance(mask, mvl::attr("pandas", "Series"))) return mask;
  return spark_mask(mask);
}

// pandas-on-Spark's query is Spark SQL: it takes no engine option, knows no
// isnull/notnull or text tests, and compares missing cells as SQL does (a
// != on a missing cell drops the row pandas keeps). Where every comparison
// of the filter has a Spark form that gives pandas' answer on every row, the
// mask is that Spark expression and no batch goes through Python; otherwise
// the rows are chosen by pandas' evaluation, batch by batch, of the columns
// the filter reads only, which gives each row pandas' answer. The mask's
// type is read from the filter on the frame's declared types with no rows,
// and handed to Spark, which then runs no job to learn it. The frame's
// pending column expressions are projected first, so the mask reads a
// column a formula made instead of computing it again.
// Spark splits with its own (Java) engine, which has no time limit: a
// pattern that can backtrack without end is refused before Spark runs it. A
// pattern re cannot read is Spark's to read, as before.
void refuse_backtracking_split(py::handle pat) {
  if (!PyUnicode_Check(pat.ptr()) || PyUnicode_GET_LENGTH(pat.ptr()) <= 1) return;
  try {
    if (mvl::TextPattern(pat).little_backtracking()) return;
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, mvl::attr("re", "error"));
    return;
  }
  mvl::value_error("SPLIT on Spark gives the pattern " + mvl::repr(pat) +
                   " to Spark's own engine, which has no time limit: a pattern that repeats a group or refers "
                   "back to one is refused there (split on pandas or Dask, or repeat single characters only)");
}

py::object spark_filter(py::handle df, const FilterRun& f) {
  py::object fn = this_module()("WrangleC").attr("_filter_batch_mask");
  py::object none = batch_mask(spark_empty(df), f.query, f.python, f.refs);
  // Values that are no truths (one value, a column's numbers) are refused
  // as pandas and Dask refuse them.
  if (!py::isinstance(none, mvl::attr("pandas", "Series")) ||
      !truthy(mvl::attr("pandas.api.types", "is_bool_dtype")(none.attr("dtype"))))
    refuse_values_filter(none, "");
  if (!mvl::eq(none.attr("dtype"), mvl::attr("numpy", "dtype")("bool")))
    mvl::value_error("Filter expression does not give a truth value for each row: " + f.written);
  py::object base = spark_resolved(df);
  py::object tree = parse_source(f.query, "<filter>", "eval");
  py::object mask = spark_filter_column(base, tree, f.refs);
  if (!mask) {
    py::object bound = mvl::attr("functools", "partial")(fn, py::arg("query") = f.query,
                                                         py::arg("python") = py::bool_(f.python),
                                                         py::arg("refs") = f.refs);
    py::object read = base;
    if (query_reads_refs_only(tree, f.refs)) {
      std::vector<py::object> keys;
      for (py::handle ref : f.refs) keys.push_back(py::reinterpret_borrow<py::tuple>(ref)[1]);
      read = spark_read_columns(base, keys);
    }
    mask = transform_batch_as(read, bound, mvl::attr("builtins", "bool"));
  }
  // loc takes the truths as they are (the frame's [] casts them first,
  // which reads the mask twice).
  return base.attr("loc")[mask];
}

// Whether a row formula's expression gives a whole number, a fraction or
// nothing in every row: 2 where it does and calls N, 1 for a number written
// in the formula, 0 otherwise. N gives such a value whatever it is given;
// the host's negation, sum and difference of whole numbers and fractions
// give one again (of nothing they fail, which the read of the rows raises).
int numbers_of_n(py::handle node, int depth = 0) {
  if (depth > 50) return 0;
  const std::string k = mvl::type_name(node);
  if (k == "Constant") {
    PyObject* v = node.attr("value").ptr();
    return PyLong_CheckExact(v) || PyFloat_CheckExact(v) ? 1 : 0;
  }
  if (k == "UnaryOp") {
    const std::string op = mvl::type_name(node.attr("op"));
    return op == "USub" || op == "UAdd" ? numbers_of_n(node.attr("operand"), depth + 1) : 0;
  }
  if (k == "BinOp") {
    const std::string op = mvl::type_name(node.attr("op"));
    if (op != "Add" && op != "Sub") return 0;
    const int left = numbers_of_n(node.attr("left"), depth + 1),
              right = numbers_of_n(node.attr("right"), depth + 1);
    return left && right ? std::max(left, right) : 0;
  }
  return called_function(node) == "n" ? 2 : 0;
}

// get_dummies' columns of a pandas-on-Spark column, built as it builds them
// (its values sorted, each an indicator of bytes named prefix_value) from
// its distinct values `distinct` (collect_set of the column) read as rows:
// get_dummies reads them again through Arrow, a second job. Null for a
// type whose values the rows give otherwise than its Arrow read does
// (timestamps), and for types get_dummies refuses (its own error then).
py::object dummies_of_read_values(py::handle column, py::handle prefix, py::handle distinct) {
  static const char* const same[] = {"byte",   "short",   "integer", "long",    "float",
                                     "double", "boolean", "string",  "decimal", "date"};
  const std::string type = mvl::str(column.attr("spark").attr("data_type").attr("typeName")());
  if (std::find_if(std::begin(same), std::end(same), [&](const char* t) { return type == t; }) ==
      std::end(same))
    return {};
  py::list rows = spark_collect(distinct);
  py::object values = mvl::attr("builtins", "sorted")(py::reinterpret_borrow<py::tuple>(rows[0])[0]);
  py::object frame = column.attr("to_frame")();
  py::object own = frame[frame.attr("_internal").attr("column_labels")[py::int_(0)]];
  const bool named = !prefix.is_none();
  py::str form("{}{}{}");
  py::list columns;
  for (py::handle v : values) {
    py::object name = named ? py::object(form.attr("format")(py::str(prefix), "_", v))
                            : py::reinterpret_borrow<py::object>(v);
    columns.append(own.attr("notnull")()
                       .attr("__and__")(own.attr("__eq__")(v))
                       .attr("astype")("byte")
                       .attr("rename")(name));
  }
  return frame[columns];
}

// get_dummies' columns of a categorical as pandas makes them: an indicator
// (of bytes, as get_dummies' others here) for each category in the
// categories' order, used or not, and none set for a missing cell.
// pandas-on-Spark's get_dummies compares its codes with the values
// ("Cannot compare a Categorical with a scalar").
py::object category_dummies(py::handle column, py::handle prefix) {
  py::object frame = column.attr("to_frame")();
  py::object codes = frame[frame.attr("_internal").attr("column_labels")[py::int_(0)]].attr("cat").attr("codes");
  const bool named = !prefix.is_none();
  py::str form("{}_{}");
  py::list columns;
  long code = 0;
  for (py::handle v : column.attr("dtype").attr("categories").attr("tolist")()) {
    py::object name = named ? py::object(form.attr("format")(py::str(prefix), v)) : py::reinterpret_borrow<py::object>(v);
    columns.append(codes.attr("__eq__")(py::int_(code++)).attr("astype")("byte").attr("rename")(name));
  }
  return frame[columns];
}

// Spark's row keys: a random number per row (the seed is fixed as the
// expression is made, so the frame gives the same rows at every compute).
py::object spark_random(py::handle) { return mvl::attr("pyspark.sql.functions", "rand")(); }

// A date as a Spark literal holds it (a datetime of microseconds, as Spark
// keeps it, or a plain date), or null for any other value.
py::object spark_date_literal(py::handle v) {
  py::object pd = mvl::loaded("pandas"), np = mvl::loaded("numpy");
  py::object ts;
  if (mvl::is_instance(v, np.attr("datetime64"))) {
    if (truthy(np.attr("isnat")(v))) return {};
    ts = pd.attr("Timestamp")(v);
  } else if (mvl::is_instance(v, pd.attr("Timestamp"))) {
    ts = py::reinterpret_borrow<py::object>(v);
  } else if (mvl::is_instance(v, mvl::attr("datetime", "date"))) {
    return py::reinterpret_borrow<py::object>(v);
  } else {
    return {};
  }
  return ts.attr("as_unit")("us").attr("to_pydatetime")();
}

// A duration as the Spark literal that holds it (a timedelta of
// microseconds, Spark's day-time interval), or null for any other value.
py::object spark_span_literal(py::handle v) {
  py::object pd = mvl::loaded("pandas"), np = mvl::loaded("numpy");
  if (mvl::is_instance(v, np.attr("timedelta64"))) {
    if (truthy(np.attr("isnat")(v))) return {};
  } else if (!mvl::is_instance(v, mvl::attr("datetime", "timedelta"))) {
    return {};
  }
  return pd.attr("Timedelta")(v).attr("to_pytimedelta")();
}

// The Spark column with its nulls (`old` None) or its cells equal to `old`
// set to `value`, both literals.
py::object spark_dates_set(py::handle old, py::handle value, py::handle scol) {
  py::object f = mvl::imp("pyspark.sql.functions");
  py::object to = f.attr("lit")(value);
  if (old.is_none()) return f.attr("coalesce")(scol, to);
  return f.attr("when")(scol.attr("__eq__")(f.attr("lit")(old)), to).attr("otherwise")(scol);
}

// Removes Spark's leftover folder; a failure here must not hide the error
// that made the save fail.
void discard(const py::object& folder) {
  try {
    mvl::attr("shutil", "rmtree")(folder, py::arg("ignore_errors") = true);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
  }
}

// What Spark wrote, on the disk before it takes the target's name: a machine
// that loses power then finds the old file or the new one whole, as after the
// other writers' atomic writes.
void sync_to_disk(const py::object& path) {
  py::module_ os = mvl::imp("os");
  py::object fd = os.attr("open")(path, os.attr("O_RDONLY"));
  try {
    os.attr("fsync")(fd);
  } catch (...) {
    // The sync's error is the one raised; a failed close only replaces it
    // when it is an interrupt, exit or memory error.
    PyObject* r = PyObject_CallMethod(os.ptr(), "close", "O", fd.ptr());
    if (!r) {
      if (mvl::must_pass_type(PyErr_Occurred())) throw py::error_already_set();
      PyErr_Clear();
    }
    Py_XDECREF(r);
    throw;
  }
  os.attr("close")(fd);
}

// The options of Spark's CSV writer as the save step gives them. A quote in
// a text is doubled, as pandas and other readers of CSV expect (Spark's own
// backslash before it is read as part of the text), and a text's leading
// and trailing spaces are kept (Spark's writer drops them by default).
py::dict csv_options() {
  py::dict o;
  o["sep"] = ",";
  o["nullValue"] = "";
  o["quote"] = "\"";
  o["escape"] = "\"";
  o["ignoreLeadingWhiteSpace"] = false;
  o["ignoreTrailingWhiteSpace"] = false;
  return o;
}

// pandas writes a header line for each level of columns that have levels,
// where pandas-on-Spark names such a column by its parts in one text
// ("(a, x)"): pandas' own header lines for such a frame, null for one level.
py::object level_header(py::handle df) {
  py::object columns = df.attr("columns");
  if (py::cast<Py_ssize_t>(columns.attr("nlevels")) <= 1) return {};
  return mvl::attr("pandas", "DataFrame")(py::arg("columns") = columns)
      .attr("to_csv")(py::arg("index") = false, py::arg("lineterminator") = "\n");
}

// A file closed after an error: the close's own error only replaces it when
// it is an interrupt, exit or memory error.
void close_after_error(const py::object& file) {
  PyObject* r = PyObject_CallMethod(file.ptr(), "close", nullptr);
  if (!r) {
    if (mvl::must_pass_type(PyErr_Occurred())) throw py::error_already_set();
    PyErr_Clear();
  }
  Py_XDECREF(r);
}

// The header lines and then Spark's part file (written without a header),
// as a new file beside it.
py::object with_header(const py::object& header, const py::object& part) {
  py::object open = mvl::attr("builtins", "open");
  py::object path = py::str(part) + py::str(".header");
  py::object out = open(path, "wb");
  try {
    out.attr("write")(header.attr("encode")("utf-8"));
    py::object in = open(part, "rb");
    try {
      mvl::attr("shutil", "copyfileobj")(in, out);
    } catch (...) {
      close_after_error(in);
      throw;
    }
    in.attr("close")();
  } catch (...) {
    close_after_error(out);
    throw;
  }
  out.attr("close")();
  return path;
}

// Spark writes a folder of part files; the one part file becomes the target.
void write_spark_csv(py::handle df, const py::object& folder, const py::object& base, py::object& tmp_dir,
                     py::object& part) {
  py::module_ os = mvl::imp("os");
  // Named as the target's own temporary files: a killed save's folder goes at
  // the next write of the target.
  tmp_dir = mvl::fresh_dir(os.attr("path").attr("join")(folder, base));
  py::object out = os.attr("path").attr("join")(os.attr("path").attr("abspath")(tmp_dir), "csv");
  // A path without a scheme is Spark's default file system's (HDFS, where a
  // session says so), and a relative one its JVM's folder (where the JVM
  // started, not where this process is now): the file is this disk's. Spark
  // takes the path as it is written, not %-escaped.
  py::object posix = mvl::attr("pathlib", "Path")(out).attr("as_posix")();
  py::object uri = py::str(posix.attr("startswith")("/").cast<bool>() ? "file://" : "file:///") + posix;
  // What the frame's to_csv writes, in one partition, through Spark's own
  // writer: its data columns without the index (to_csv's to_spark warns that
  // the index is lost, which is what the file means), and repartition in
  // place of to_csv's deprecated num_files; a categorical's values, where
  // to_csv wrote its codes (-1 for a missing cell).
  py::object sdf = spark_frame_of_values(df).attr("repartition")(1);
  py::object writer = sdf.attr("write").attr("mode")("overwrite");
  py::object header = level_header(df);
  py::dict opts = csv_options();
  opts["header"] = !header;
  writer = writer.attr("options")(**opts);
  writer.attr("format")("csv").attr("save")(uri);
  py::list parts;
  for (py::handle n : mvl::attr("builtins", "sorted")(os.attr("listdir")(out))) {
    std::string name = py::cast<std::string>(n);
    if (name.rfind("part-", 0) == 0) parts.append(n);
  }
  if (py::len(parts) != 1)
    mvl::runtime_error("Spark wrote " + std::to_string(py::len(parts)) + " part files instead of one");
  part = os.attr("path").attr("join")(out, parts[0]);
  if (header) part = with_header(header, part);
}

// Whether Spark's executors write where this process reads: a classic
// session of a local master. A cluster's executors write on their own hosts,
// a Connect server on its own.
bool executors_write_here(py::handle sdf) {
  py::object session = sdf.attr("sparkSession");
  py::object module = mvl::attr_or(py::type::handle_of(session), "__module__", py::str(""));
  if (mvl::str(module).rfind("pyspark.sql.connect", 0) == 0) return false;
  return mvl::str(session.attr("sparkContext").attr("master")).rfind("local", 0) == 0;
}

// The frame written to `path` by this process: each row made into its line
// by Spark's own CSV generator (to_csv, the writer's options), so the file
// holds what Spark's writer writes, and the lines brought here a partition
// at a time.
void write_lines_here(py::handle df, py::handle path) {
  py::module_ f = mvl::imp("pyspark.sql.functions");
  py::object sdf = spark_frame_of_values(df);
  py::dict opts = csv_options();
  py::list names;
  size_t i = 0;
  for (py::handle n : sdf.attr("columns"))
    names.append(f.attr("lit")(n).attr("alias")(py::str("_") + py::str(py::int_(i++))));
  py::str nl("\n");
  py::object header = level_header(df);
  if (!header) {
    py::object header_row = sdf.attr("sparkSession").attr("range")(1).attr("select")(
        f.attr("to_csv")(f.attr("struct")(*names), opts));
    header = py::object(py::reinterpret_borrow<py::tuple>(header_row.attr("collect")()[py::int_(0)])[0]) + nl;
  }
  py::object lines = sdf.attr("select")(f.attr("to_csv")(f.attr("struct")(py::str("*")), opts));
  py::object out =
      mvl::attr("builtins", "open")(path, "w", py::arg("encoding") = "utf-8", py::arg("newline") = "");
  try {
    out.attr("write")(header);
    py::list batch;
    for (py::handle row : lines.attr("toLocalIterator")()) {
      batch.append(py::reinterpret_borrow<py::tuple>(row)[0]);
      batch.append(nl);
      if (py::len(batch) >= 8192) {
        out.attr("write")(py::str("").attr("join")(batch));
        batch = py::list();
      }
    }
    out.attr("write")(py::str("").attr("join")(batch));
  } catch (...) {
    close_after_error(out);
    throw;
  }
  out.attr("close")();
}

// A Spark frame this step kept in the cache, let go; its failure to do so
// matters less than the step's own result or error.
void let_go(py::handle sdf) {
  try {
    sdf.attr("unpersist")(false);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
  }
}

// Spark sends no struct of two fields of one name to Python's batches as
// Arrow: on pyspark 4.3 the step's column then fails every read, where 4.0
// numbers the fields itself. A column the formula reads goes to the batches
// with its fields numbered as 4.0 numbers them (a_0, a_1); one it does not
// read goes as missing texts, which keep each row's values objects, as the
// struct's own objects made them.
py::object carried_in_batches(py::handle read, const std::vector<py::object>& keys) {
  py::object out = py::reinterpret_borrow<py::object>(read);
  py::object columns = read.attr("columns");
  if (!truthy(columns.attr("is_unique")) || py::cast<int>(columns.attr("nlevels")) != 1) return out;
  bool copied = false;
  for (py::handle label : columns) {
    py::object type = read[label].attr("spark").attr("data_type");
    if (!mvl::duplicate_fields(type.attr("jsonValue")())) continue;
    const bool used =
        std::any_of(keys.begin(), keys.end(), [&](const py::object& k) { return mvl::eq(k, label); });
    py::object target = used ? mvl::fields_numbered(type) : py::object(py::str("string"));
    py::object carry = mvl::make_func({.name = "_carried",
                                       .qualname = "_carried",
                                       .module = "moravelcore.wrangle",
                                       .params = {"scol"},
                                       .body = [target, used](mvl::Args& a) -> py::object {
                                         py::object scol = py::reinterpret_borrow<py::object>(a[0]);
                                         if (!used) scol = mvl::attr("pyspark.sql.functions", "lit")(py::none());
                                         return scol.attr("cast")(target);
                                       }});
    if (!copied) out = out.attr("copy")();
    copied = true;
    set_column(out, label, read[label].attr("spark").attr("transform")(carry));
  }
  return out;
}

class SparkEngine final : public FrameEngine {
 public:
  const char* name() const override { return "SPARK"; }
  bool holds_plain_values() const override { return true; }
  const char* module_name() const override { return "pyspark.pandas"; }
  bool translates_per_partition() const override { return true; }

  // A Spark string column's batches hold texts as objects (pandas'
  // objects: decimals, lists and bytes too, by Spark's type).
  bool computes_later() const override { return true; }
  py::object kind_sample(py::handle df, py::handle column, bool rows) const override {
    py::object dtype = declared_type(df, column);
    if (!dtype) return {};
    if (!is_numpy_kind(dtype, "O")) return kind_sample_of(dtype, false, rows);
    const std::string type = mvl::str(df[column].attr("spark").attr("data_type").attr("typeName")());
    return type == "string" ? kind_sample_of(dtype, true, rows) : py::object();
  }

  // Column-wise, batch by batch; the frame comes back with its column.
  py::object formula_columns(const FormulaRun& run) const override {
    py::object df = py::reinterpret_borrow<py::object>(run.df);
    py::handle formula = run.formula, new_column = run.new_column;
    const std::vector<py::object>& keys = run.keys;
    // Spark's own expression where it gives pandas' values: no Python.
    if (py::object made = spark_formula_column(df, run.statement)) {
      set_column(df, new_column, made);
      return df;
    }
    // CREATE_INDICES numbers the rows across the whole frame: each row
    // carries its position, counted in the frame's order.
    py::object positions = py::none();
    if (calls_create_indices(formula)) {
      positions = py::str(kPositions);
      // A column of the frame itself, so the values join it as its own;
      // it goes once the step's column is set. Spark numbers the rows in
      // their current order (a sort's too; the frame's own order column
      // keeps the order rows were made in).
      py::module_ f = mvl::imp("pyspark.sql.functions");
      py::object ids =
          mvl::attr("pyspark.sql", "Window").attr("orderBy")(f.attr("monotonically_increasing_id")());
      py::object number = f.attr("row_number")().attr("over")(ids).attr("__sub__")(1).attr("cast")("long");
      // The number, whatever the column it replaces.
      py::object replace = mvl::attr("functools", "partial")(
          f.attr("when")(f.attr("lit")(true), number).attr("otherwise"));
      set_column(df, positions, py::int_(1));
      set_column(df, positions, df[positions].attr("spark").attr("transform")(replace));
    }
    try {
      // A Spark column holds one type in every batch. Where pandas gives
      // objects on no rows (texts, or texts beside numbers, as IF("big", 0)
      // gives), every batch gives texts: Arrow refuses a number under a text
      // column, and a batch of one branch only would give another type.
      py::object empty = spark_empty(df);
      py::object made_up = made_up_row(empty);
      // The integer columns' least and greatest values, in one job whose
      // row comes as a row.
      auto extremes = [&](py::list cols) {
        py::module_ f = mvl::imp("pyspark.sql.functions");
        py::list exprs;
        for (py::handle c : cols) {
          py::object scol = df[c].attr("spark").attr("column");
          exprs.append(f.attr("min")(scol));
          exprs.append(f.attr("max")(scol));
        }
        py::tuple row = spark_aggregates(df, exprs);
        py::list lows, highs;
        for (size_t i = 0; i < py::len(cols); ++i) {
          lows.append(row[2 * i]);
          highs.append(row[2 * i + 1]);
        }
        py::object series = mvl::attr("pandas", "Series");
        return seen_extremes(series(lows, py::arg("dtype") = "object"),
                             series(highs, py::arg("dtype") = "object"));
      };
      py::object types = decide_call_types(formula, new_column, true, positions, made_up, keys, extremes);
      auto batch = [&](py::handle declared) {
        return make_batch_evaluator(formula, "PANDAS", new_column, declared, true, types, positions);
      };
      py::object ev = batch(py::none());
      py::object dtype;
      try {
        dtype = ev(empty).attr("dtype");
        if (mvl::eq(dtype.attr("kind"), py::str("O"))) {
          py::object rows;
          try {
            rows = no_rows_objects_type(formula, made_up, ev(made_up), true);
          } catch (py::error_already_set& e) {
            mvl::catch_only(e);
          }
          // Truths beside a missing cell (ISDIGIT of a missing text), which
          // pandas holds as objects: Spark's truths hold the missing cell as
          // null, and pandas' nullable boolean is their type in every batch.
          if (!rows && written_formula_kind(formula, made_up, true) == "b")
            rows = mvl::attr("pandas", "BooleanDtype")();
          dtype = rows ? rows : py::str("string");
          ev = batch(dtype);
        }
      } catch (py::error_already_set& e) {
        mvl::catch_only(e);
      }
      // The step's column joins the frame; the rows' positions go.
      auto joined = [&](py::object made) {
        set_column(df, new_column, made);
        if (!positions.is_none()) df.attr("pop")(positions);
        spark_compute_once(df, new_column);
        return df;
      };
      if (!dtype) {
        // The formula cannot run on no rows. One that fails on a made-up row of
        // the frame's types too raises its own error now, as on pandas and
        // Dask; otherwise that row gives the type, as Dask's made-up rows do
        // (texts again where it gives objects), and Spark is told it.
        dtype = ev(made_up).attr("dtype");
        if (mvl::eq(dtype.attr("kind"), py::str("O"))) {
          dtype = py::str("string");
          ev = batch(dtype);
        }
      }
      // The batches hold the columns read (and the rows' positions) only.
      std::vector<py::object> read = keys;
      if (!positions.is_none()) read.push_back(positions);
      return joined(transform_batch_as(carried_in_batches(spark_read_columns(df, read), keys), ev,
                                       mvl::attr("pandas.api.types", "pandas_dtype")(dtype)));
    } catch (py::error_already_set&) {
      // A step that fails leaves the frame as it was.
      if (!positions.is_none() && truthy(df.attr("columns").attr("__contains__")(positions)))
        df.attr("pop")(positions);
      throw;
    }
  }

  py::object formula_rows(const FormulaRun& run) const override {
    if (!run.no_type()) mvl::attribute_error("Wrong engine " + mvl::str(run.engine));
    py::handle df = run.df;
    // Spark's own expression where it gives the rows' values: no Python.
    // (A UDF's registration may name anything: those stay in Python.)
    py::object made;
    if (!py::len(run.registration)) made = spark_row_formula_column(df, run.statement);
    if (made) {
      set_column(df, run.new_column, made);
      spark_compute_once(df, run.new_column);
      return py::reinterpret_borrow<py::object>(df);
    }
    // Batch by batch on the frame's own rows: the values stay beside their
    // rows, in the frame's order, with no pass over another frame. The
    // frame's apply gives a frame of its own, which joins back on the index:
    // a shuffle that loses a sort's or a filter's order and pairs every row
    // with every other of its label where labels repeat.
    // The values' type from the formula and made-up rows; Spark infers it
    // from the frame's first rows only where neither tells, or where a UDF
    // gives whole numbers on the made-up rows (x * 2), which cannot tell
    // whether a real row gives a fraction: pandas keeps them integers where
    // every row gives one.
    bool probed_whole = false;
    std::string dtype = spark_row_type(untyped_row_kind(made_up_row(spark_empty(df)), run.statement, run.code,
                                                        run.row_globals(), run.registration, run.new_column,
                                                        true, &probed_whole));
    if (probed_whole && py::len(run.registration)) dtype.clear();
    // A row of the frame's batches holds its values in the common type of
    // all its columns. Where a column read holds objects, that type is
    // objects on the columns read alone too, and each value is its own
    // column's: the batches then hold those columns only.
    py::object read = py::reinterpret_borrow<py::object>(df);
    py::object columns = df.attr("columns");
    bool single = truthy(columns.attr("is_unique")) && py::cast<int>(columns.attr("nlevels")) == 1;
    for (const py::object& k : run.keys) {
      if (!single || !PyUnicode_Check(k.ptr()) || !columns.contains(k)) continue;
      py::object t = df[k].attr("dtype");
      if (py::isinstance(t, mvl::attr("numpy", "dtype")) && mvl::str(t.attr("kind")) == "O") {
        read = spark_read_columns(df, run.keys);
        break;
      }
    }
    read = carried_in_batches(read, run.keys);
    py::object result;
    // The batches' missing texts are None: the evaluator reads them as NaN.
    if (dtype.empty()) {
      // The type the rows give, learnt here, and handed to Spark as the
      // evaluator's annotation.
      auto evaluator = [&](py::handle type) {
        return make_row_batch_evaluator(run.statement, run.code, run.row_globals(), run.registration,
                                        run.new_column, type, true);
      };
      const bool numbers = numbers_of_n(row_function_code(run.statement).body) == 2;
      SparkRowsType rows = spark_rows_type(read, evaluator, numbers);
      py::object ev = evaluator(rows.dtype ? rows.dtype : py::none());
      result = rows.annotation ? transform_batch_as(read, ev, rows.annotation)
                               : read.attr("pandas_on_spark").attr("transform_batch")(ev);
    } else
      result =
          transform_batch_as(read,
                             make_row_batch_evaluator(run.statement, run.code, run.row_globals(),
                                                      run.registration, run.new_column, py::str(dtype), true),
                             spark_row_annotation(dtype));
    set_column(df, run.new_column, result);
    spark_compute_once(df, run.new_column);
    return py::reinterpret_borrow<py::object>(df);
  }

  py::object filter_rows(py::handle df, const FilterRun& f) const override { return spark_filter(df, f); }

  // df.join loses the row order here: the columns of `parts` (taken from
  // `df` itself) are set on a copy of `df`, which keeps the rows as they are.
  py::object join_left(py::handle df, py::handle parts) const override {
    py::object out = df.attr("copy")();
    for (py::handle label : parts.attr("columns")) set_column(out, label, parts[label]);
    return out;
  }

  py::object change_type(py::handle column, py::handle name, const std::string& kind,
                         py::handle type) const override {
    return spark_change_type(column, name, kind, type);
  }

  // Spark writes a not-a-number into a text column as the text "NaN" and
  // refuses it in a boolean one; its missing cell is the null.
  py::object removed_cell() const override { return py::none(); }
  // pandas-on-Spark keeps declaring integers that compute as floats once a
  // cell is null.
  bool widens_removed_cells() const override { return true; }

  // A pandas-on-Spark column cannot be iterated. Its distinct values come
  // as rows, read as its own type reads them (a missing number is NaN, a
  // date a Timestamp).
  py::list distinct_values(py::handle column) const override {
    py::object distinct = column.attr("unique")();
    py::list values;
    for (py::handle row : spark_collect(distinct.attr("to_frame")().attr("spark").attr("frame")()))
      values.append(py::reinterpret_borrow<py::tuple>(row)[0]);
    py::object out = mvl::attr("pandas", "Series")(values, py::arg("dtype") = "object");
    py::object dtype = column.attr("dtype");
    if (py::isinstance(dtype, mvl::attr("numpy", "dtype"))) {
      const std::string kind = mvl::str(dtype.attr("kind"));
      if (kind == "f" || kind == "M" || kind == "m") out = out.attr("astype")(dtype);
    }
    return out.attr("tolist")();
  }

  // pandas-on-Spark's map matches no missing key, and keeps the column's
  // own type (codes would come back as texts on a text column): its CASE's
  // default is a missing cell of that type. Dates mix with no integer code
  // (a timestamp beside integers), and their NaT is no literal Spark can
  // compare: they map their present values, and every other row (only the
  // missing ones) takes the missing cells' code as the CASE's default. So do
  // truths, whose CASE's default was a missing truth beside integer codes
  // (Spark refused the map).
  py::object map_codes(py::handle column, py::handle keys, py::handle missing_code) const override {
    py::object dtype = column.attr("dtype");
    // (objects holding truths are Spark's truths too)
    const bool truths = mvl::is_instance(column.attr("spark").attr("data_type"),
                                         mvl::attr("pyspark.sql.types", "BooleanType"));
    if (!truths && (truthy(mvl::attr("pandas.api.types", "is_numeric_dtype")(dtype)) ||
                    truthy(mvl::attr("pandas.api.types", "is_string_dtype")(dtype)))) {
      py::object codes = column.attr("map")(keys);
      if (missing_code) codes = codes.attr("fillna")(missing_code);
      return codes.attr("astype")("int64");
    }
    py::object code =
        missing_code ? py::reinterpret_borrow<py::object>(missing_code) : py::object(py::int_(0));
    py::object present =
        mvl::attr("collections", "defaultdict")(mvl::attr("itertools", "repeat")(code).attr("__next__"));
    py::object isna = mvl::attr("pandas", "isna");
    for (py::handle item : keys.attr("items")()) {
      py::tuple kv = py::reinterpret_borrow<py::tuple>(item);
      if (!truthy(isna(kv[0]))) present[kv[0]] = kv[1];
    }
    return column.attr("map")(present).attr("astype")("int64");
  }

  py::object one_hot(py::object df, py::handle col, py::handle given) const override {
    // pandas-on-Spark's get_dummies reads the empty prefix as none (Oslo);
    // pandas names the columns _Oslo, as the prefix "_" without a separator.
    py::object prefix = py::reinterpret_borrow<py::object>(given);
    const char* sep = nullptr;
    if (PyUnicode_Check(given.ptr()) && PyUnicode_GET_LENGTH(given.ptr()) == 0) {
      prefix = py::str("_");
      sep = "";
    }
    if (mvl::has_attr(df, "one_hot_encoding")) {
      py::object uniq = df[col].attr("unique")();
      return df.attr("one_hot_encoding")(col, given, uniq);
    }
    py::object column = df[col];
    if (mvl::is_instance(column.attr("dtype"), mvl::attr("pandas", "CategoricalDtype")))
      return join_left(df, category_dummies(column, given));
    // get_dummies reads the column's distinct values (one aggregate of the
    // frame's Spark frame) through pyspark's Arrow conversion, which warns
    // before a failing batch's error (an earlier step's values). Where Spark
    // runs Python for the column and the session reads Arrow batches (without
    // them the error comes alone), that aggregate is read as rows instead, so
    // that such an error comes alone, and get_dummies' columns are made of the
    // values read. For values whose rows differ from their Arrow read, it is
    // kept in Spark's cache meanwhile: get_dummies' own read of the same
    // aggregate takes it from there, and the column is computed once. An
    // aggregate kept already (by another read at the same time) is left as it
    // is.
    if (!mvl::is_instance(column, mvl::attr("pyspark.pandas", "Series")))
      return dummies_join(df, col, prefix, "pyspark.pandas", *this, sep);
    auto aggregate = [&] {
      py::object values =
          mvl::attr("pyspark.sql.functions", "collect_set")(column.attr("spark").attr("column"));
      return df.attr("_internal").attr("spark_frame").attr("agg")(values);
    };
    py::object planned = aggregate();
    if (!mvl::spark_reads_arrow(planned) || !mvl::spark_runs_python(planned))
      return dummies_join(df, col, prefix, "pyspark.pandas", *this, sep);
    if (py::object dummies = dummies_of_read_values(column, given, planned)) return join_left(df, dummies);
    // A frame planned before it was kept would not read the cache: a new one.
    py::object distinct = aggregate();
    py::object level = distinct.attr("storageLevel");
    const bool kept =
        truthy(level.attr("useMemory")) || truthy(level.attr("useDisk")) || truthy(level.attr("useOffHeap"));
    if (kept) {
      spark_collect(distinct);
      return dummies_join(df, col, prefix, "pyspark.pandas", *this, sep);
    }
    distinct.attr("persist")();
    py::object out;
    try {
      spark_collect(distinct);
      out = dummies_join(df, col, prefix, "pyspark.pandas", *this, sep);
    } catch (...) {
      let_go(distinct);
      throw;
    }
    let_go(distinct);
    return out;
  }

  // pandas-on-Spark expands only with a positive limit: "no limit" becomes
  // the largest number of separators in the column. Spark reads every
  // pattern as a regular expression; pandas reads a one-character separator
  // as itself, so that one is escaped for the count and the split.
  py::object split_column(py::handle df, py::handle name, py::object pat, py::object n) const override {
    refuse_backtracking_split(pat);
    // pandas splits a categorical's texts; pandas-on-Spark holds its codes.
    py::object source = df[name], cells;
    if (mvl::is_instance(source.attr("dtype"), mvl::attr("pandas", "CategoricalDtype")))
      source = cells = decoded_categories(source);
    bool one = false;
    if (py::isinstance<py::str>(pat) && py::len(pat) == 1) pat = mvl::attr("re", "escape")(pat);
    // pandas makes as many columns as the cell of the most segments gives
    // within the limit (0 or below: none), where pandas-on-Spark makes the
    // limit's (and refuses 0).
    if (PyLong_Check(n.ptr()) && !PyBool_Check(n.ptr())) {
      // The most separators of a row, in one job whose row comes as a row
      // (None where no row holds a text). No separator (None) splits at runs
      // of blanks, the ends' dropped: a cell's separators are its runs of
      // other characters less one.
      const bool blanks = pat.is_none();
      py::list most_of;
      most_of.append(mvl::attr("pyspark.sql.functions", "max")(
          source.attr("str").attr("count")(blanks ? py::str("\\S+") : pat).attr("spark").attr("column")));
      py::object most = spark_aggregates(df, most_of)[0];
      py::object limit = n;
      n = py::int_(1);
      if (!truthy(mvl::attr("pandas", "isna")(most))) {
        py::object count = mvl::attr("builtins", "int")(most);
        if (blanks) count = count.attr("__sub__")(1);
        if (limit > py::int_(0) && count > limit) count = limit;
        if (count > py::int_(1)) n = count;
        one = !(count > py::int_(0));
      } else {
        one = true;
      }
    }
    // No cell holds the separator: pandas gives the one segment, Spark's
    // smallest expansion two.
    return split_expanded(df, name, pat, n, one, *this, cells);
  }

  bool refuses_interpolation() const override { return true; }

  // Spark columns hold one type: a date or a duration column refuses any
  // other fill (the engine's own analysis error names neither the column nor
  // the step).
  void check_fill(py::handle frame, py::handle cols, py::handle fill) const override {
    const bool date = mvl::is_instance(fill, mvl::attr("datetime", "date")) ||
                      mvl::is_instance(fill, mvl::loaded("numpy").attr("datetime64"));
    const bool span = mvl::is_instance(fill, mvl::attr("datetime", "timedelta")) ||
                      mvl::is_instance(fill, mvl::loaded("numpy").attr("timedelta64"));
    // A duration column takes a duration as Spark's literal of it (set_dates);
    // a missing one is no literal.
    const bool span_literal = span && spark_span_literal(fill);
    for (py::handle c : cols) {
      py::object dtype = frame[c].attr("dtype");
      std::string kind = mvl::str(dtype.attr("kind"));
      if ((kind == "M" && !date) || (kind == "m" && !span_literal))
        mvl::value_error("The fill value " + mvl::str(py::repr(fill)) + " does not fit the " +
                         (kind == "M" ? "date" : "duration") + " column " + mvl::str(py::repr(c)) +
                         " on the SPARK engine");
      // Nor does a column of another type take a date or a duration, which
      // pandas would hold as objects ("Unsupported type Timestamp").
      if (kind != "M" && kind != "m" && (date || span))
        mvl::value_error("The fill value " + mvl::str(py::repr(fill)) + " does not fit the " +
                         mvl::str(dtype) + " column " + mvl::str(py::repr(c)) + " on the SPARK engine: " +
                         (date ? "a date fills only a date column there"
                               : "a duration fills only a duration column there"));
    }
  }

  // pandas holds a number or a text filled among truths as objects (a
  // nullable truth column refuses it), which a Spark truth column cannot
  // hold: Spark's own fill failed in its analysis ("Input to `casewhen`
  // should all be the same type"), missing cells or not. Where a column
  // holds none, pandas leaves it as it is; whether one does is read in one
  // job for all such columns.
  py::list truths_unfilled(py::handle frame, py::handle cols, py::handle fill) const override {
    py::list truths, exprs, left;
    if (PyBool_Check(fill.ptr())) return left;
    // By Spark's type: a pandas column of truths and missing cells is held
    // as truths there, declared objects.
    py::object spark_truths = mvl::attr("pyspark.sql.types", "BooleanType");
    for (py::handle c : cols)
      if (py::isinstance(frame[c].attr("spark").attr("data_type"), spark_truths)) {
        truths.append(c);
        py::object missing = frame[c].attr("spark").attr("column").attr("isNull")().attr("cast")(py::str("int"));
        exprs.append(mvl::attr("pyspark.sql.functions", "max")(missing));
      }
    if (!py::len(truths)) return left;
    py::tuple row = spark_aggregates(frame, exprs);
    for (size_t i = 0; i < py::len(truths); ++i) {
      py::object c = truths[i];
      if (!row[i].is_none() && truthy(row[i]))
        mvl::value_error("The fill value " + mvl::repr(fill) + " does not fit the column " + mvl::repr(c) +
                         " on the SPARK engine: Spark holds it as truths, which take no other value, and it "
                         "has a missing cell (pandas would hold the value beside the truths as objects)");
      left.append(c);
    }
    return left;
  }

  // pandas-on-Spark's fillna and replace take texts and numbers only: a date
  // column takes a date as Spark's own literal. As in pandas, a plain date
  // (no time) matches no cell of date-times.
  // A duration column takes a duration the same way. A date or a duration
  // that pandas would hold beside other values as objects is refused: Spark's
  // column holds one type, and its replace wrote a text column's cell as the
  // interval's text ("INTERVAL '0 01:00:00' DAY TO SECOND").
  py::object set_dates(py::handle column, py::handle old_v, py::handle value) const override {
    const std::string kind = mvl::str(column.attr("dtype").attr("kind"));
    const bool spans = kind == "m";
    auto refuse = [&](const char* takes) {
      mvl::value_error("The new value " + mvl::str(py::repr(value)) + " does not fit the " +
                       mvl::str(column.attr("dtype")) + " column " + mvl::str(py::repr(column.attr("name"))) +
                       " on the SPARK engine: the column there takes " + takes);
    };
    py::object to = spans ? spark_span_literal(value) : spark_date_literal(value);
    // A date or a duration removed is a null cell (`value` None): pandas-on-
    // Spark's replace refused a date as the old value.
    if (!to && (spans || kind == "M") && value.is_none() && old_v) to = py::none();
    if (!to) {
      if (spans && !value.is_none()) refuse("durations only");
      if (!spans && spark_span_literal(value)) refuse(kind == "M" ? "dates only" : "no date or duration");
      return {};
    }
    if (kind != "M" && !spans) refuse("no date or duration");
    if (spans) {
      py::object from = py::none();
      if (old_v) {
        from = spark_span_literal(old_v);
        // Nothing but a duration matches a cell of durations.
        if (!from) return py::reinterpret_borrow<py::object>(column);
      }
      return column.attr("spark").attr("transform")(dates_set(from, to));
    }
    py::object from = py::none();
    if (old_v) {
      const bool plain_date = mvl::is_instance(old_v, mvl::attr("datetime", "date")) &&
                              !mvl::is_instance(old_v, mvl::attr("datetime", "datetime"));
      if (plain_date) return py::reinterpret_borrow<py::object>(column);
      from = spark_date_literal(old_v);
      if (!from) return {};
    }
    return column.attr("spark").attr("transform")(dates_set(from, to));
  }
  static py::object dates_set(py::handle from, py::handle to) {
    py::object f = mvl::make_func({.name = "_spark_dates_set",
                                   .qualname = "_spark_dates_set",
                                   .module = "moravelcore.wrangle",
                                   .params = {"old", "value", "scol"},
                                   .body = impl<&spark_dates_set>});
    return mvl::attr("functools", "partial")(f, from, to);
  }
  // One job for all the columns instead of one each: the aggregates a
  // column's own min, mean and max run, in one select of the frame's rows;
  // each value comes back as the column's own method gives it (a Python
  // number, NaN where the column holds none).
  py::list column_stats(py::handle df, py::handle cols, const char* stat) const override {
    py::list values;
    if (!py::len(cols)) return values;
    py::object fn = mvl::attr("pyspark.sql.functions", stat);
    py::list exprs;
    for (py::handle c : cols) exprs.append(fn(df[c].attr("spark").attr("column")));
    // The row comes as a row (one job); a date as pandas gives it.
    py::tuple row = spark_aggregates(df, exprs);
    py::object nan = mvl::attr("numpy", "nan");
    py::object datetime = mvl::attr("datetime", "datetime");
    for (size_t i = 0; i < py::len(cols); ++i) {
      py::object v = row[i];
      values.append(v.is_none()                     ? nan
                    : mvl::is_instance(v, datetime) ? mvl::attr("pandas", "Timestamp")(v)
                                                    : v);
    }
    return values;
  }

  // pandas' fill of a date column with the empty text leaves its dates and
  // missing cells as they are; Spark's column holds one type and would turn
  // into the dates' texts.
  bool fills_dates_with_text() const override { return false; }
  // Spark's fill of an integer column with a fraction gives doubles.
  bool widens_integers_by_fill() const override { return true; }

  py::object group_by(py::handle df, py::handle keys, py::handle agg, py::handle flat) const override {
    refuse_aggregations_spark_lacks(agg);
    return spark_group_agg(df, keys, agg, flat).attr("reset_index")();
  }

  // The smallest-keys sample (as on Dask) on pandas-on-Spark: a sort
  // followed by a limit, which Spark runs as one pass keeping the smallest
  // rows of each partition.
  py::object random_rows(py::handle df, py::handle size) const override {
    py::object n = sample_count(size);
    py::str key = key_label(df);
    py::object f = mvl::make_func({.name = "_spark_random",
                                   .qualname = "_spark_random",
                                   .module = "moravelcore.wrangle",
                                   .params = {"scol"},
                                   .body = impl<&spark_random>});
    py::dict keys;
    keys[key] =
        df.attr("iloc")[py::make_tuple(mvl::attr("builtins", "slice")(py::none()), 0)].attr("spark").attr(
            "transform")(f);
    py::object keyed = df.attr("assign")(**keys);
    return keyed.attr("sort_values")(key).attr("head")(n).attr("drop")(py::arg("columns") = key);
  }

  // pandas-on-Spark's merge of a pandas frame failed in its own words
  // ("'DataFrame' object has no attribute '_internal'"): the frame goes to
  // Spark first, without its row labels, which the merge keeps of neither
  // side (pandas-on-Spark takes no tuples among them). A tuple labelling a
  // column among one-level labels it cannot hold at all.
  py::object join_right(py::handle right) const override {
    if (!py::isinstance(right, mvl::attr("pandas", "DataFrame")))
      return py::reinterpret_borrow<py::object>(right);
    py::object columns = right.attr("columns");
    if (py::cast<Py_ssize_t>(columns.attr("nlevels")) == 1)
      for (py::handle label : columns)
        if (PyTuple_Check(label.ptr()))
          mvl::value_error("JOIN step parameter CONN_CONF holds a pandas frame whose column " + mvl::repr(label) +
                           " is labelled by a tuple beside labels of one level, which a frame of the SPARK "
                           "engine cannot hold; give that column a text label before the join");
    return mvl::attr("pyspark.pandas", "from_pandas")(right.attr("reset_index")(py::arg("drop") = true));
  }

  // pandas-on-Spark's merge has no indicator.
  bool merge_indicator() const override { return false; }
  bool cross_join_experimental() const override { return true; }
  py::object declare_merged(py::object res, py::handle df, py::handle right, py::handle how, py::handle left_key,
                            py::handle right_key, py::handle suffix) const override {
    return declare_missing(res, df, right, how, left_key, right_key, suffix);
  }

  // Where the executors would write on other hosts (a cluster, a Connect
  // server), the lines come here.
  void to_csv(py::handle df, py::handle path) const override {
    mvl::on_spark([&] {
      write_lines_here(df, path);
      return py::none();
    });
  }

  // Spark writes a folder of part files beside the target; its one part
  // file replaces the target.
  void save_csv(py::handle df, const py::object& target, const py::object& folder,
                const py::object& base) const override {
    if (!executors_write_here(df.attr("spark").attr("frame")())) {
      FrameEngine::save_csv(df, target, folder, base);
      return;
    }
    py::module_ os = mvl::imp("os");
    py::object tmp_dir, part;
    try {
      mvl::on_spark([&] {
        write_spark_csv(df, folder, base, tmp_dir, part);
        return py::none();
      });
      if (truthy(os.attr("path").attr("isfile")(target))) mvl::attr("shutil", "copymode")(target, part);
      sync_to_disk(part);
      os.attr("replace")(part, target);
    } catch (...) {
      if (tmp_dir) discard(tmp_dir);
      throw;
    }
    discard(tmp_dir);
  }
};

}  // namespace

const FrameEngine& spark_engine() {
  static const SparkEngine engine;
  return engine;
}

void add_spark_filter_mask(mvl::ClassBuilder& cb) {
  cb.static_method("_filter_batch_mask", {"part", "query", "python", mvl::Param("refs").def(py::none())},
                   impl<&batch_mask>);
}

}  // namespace mvl::wrangle
