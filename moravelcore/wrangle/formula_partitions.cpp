// Formulas on partitioned frames: column-wise one pandas partition (Dask) or
// batch (Spark) at a time, each translated with its own row count, and row
// by row one partition at a time through the row loop.
#include "formula_partitions.hpp"

#include <mvl/own_label.hpp>
#include <optional>
#include <string>
#include <vector>

#include "compare_kinds.hpp"
#include "engines/engine.hpp"
#include "formula_ast.hpp"
#include "formula_bounds.hpp"
#include "formula_call_types.hpp"
#include "formula_columnwise.hpp"
#include "formula_guard.hpp"
#include "formula_help.hpp"
#include "formula_kinds.hpp"
#include "formula_rows.hpp"
#include "formula_scope.hpp"
#include "formula_texts.hpp"
#include "formula_translate.hpp"
#include "partition_columns.hpp"
#include "engines/spark/spark_types.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

py::object eval_batch(py::handle self, py::handle part) {
  py::object formula = self.attr("_formula"), engine = self.attr("_engine");
  py::object n = py::int_(py::len(part));
  py::str statement = translate(engine, n, formula, true, false);
  py::object frame = py::reinterpret_borrow<py::object>(part);
  // The rows' positions in the whole frame travel as a column of their own.
  py::object positions = self.attr("_positions"), at;
  if (!positions.is_none() && truthy(part.attr("columns").attr("__contains__")(positions))) {
    at = part[positions].attr("to_numpy")().attr("reshape")(-1, 1);
    py::list drop;
    drop.append(positions);
    frame = part.attr("drop")(py::arg("columns") = drop);
  }
  // The engine of the partitions (pandas, or cuDF for Dask on RAPIDS).
  const FrameEngine& partitions = engine_for(engine);
  frame = partitions.batch_inputs(self, part, frame, statement);
  py::object code = check_and_compile(statement, "df", {}).code;
  py::dict extra;
  if (!self.attr("_types").is_none() || !py::getattr(self, "_record", py::none()).is_none() || at) {
    code = typed_code(statement, static_cast<bool>(at));
    extra[".mvl_typed"] = self.attr("_typed");
    if (at) extra[".mvl_positions"] = at;
  }
  py::object result;
  try {
    PartitionTextsScope texts;
    result = eval_columnwise(frame, partitions, code, extra);
  } catch (py::error_already_set& e) {
    // On the worker, where the partition's values show what did not fit.
    explain_failure(e, formula, frame, statement, {}, false);
    throw;
  }
  py::object series = mvl::attr("pandas", "Series");
  if (!py::isinstance(result, series)) {
    // An array of one column (CREATE_INDICES) is its rows' values, as
    // pandas sets it as a column.
    if (mvl::is_instance(result, mvl::attr("numpy", "ndarray")) && py::cast<long>(result.attr("ndim")) == 2 &&
        mvl::eq(result.attr("shape")[py::int_(1)], py::int_(1)))
      result = result[py::make_tuple(mvl::attr("builtins", "slice")(py::none()), py::int_(0))];
    result = series(result, py::arg("index") = part.attr("index"));
  }
  result.attr("name") = self.attr("_name");
  // pandas-on-Spark takes dates in nanoseconds only; a date value made
  // column-wide (TODAY(), NOW()) is one of microseconds.
  if (truthy(self.attr("_spark")) && mvl::eq(result.attr("dtype").attr("kind"), py::str("M")) &&
      !mvl::eq(result.attr("dtype"), py::str("datetime64[ns]")))
    result = result.attr("astype")(py::str("datetime64[ns]"));
  // A declared type the values were not seen to take (the formula could not
  // run on no rows): every partition is cast to it.
  py::object dtype = self.attr("_dtype");
  if (!dtype.is_none() && !mvl::eq(result.attr("dtype"), dtype)) result = as_declared(result, dtype);
  return result;
}

void batch_init(py::handle self, py::handle formula, py::handle engine, py::handle name, py::handle dtype,
                py::handle spark, py::handle types, py::handle positions) {
  self.attr("_formula") = formula;
  self.attr("_engine") = engine;
  self.attr("_name") = name;
  self.attr("_dtype") = dtype;
  self.attr("_spark") = py::bool_(truthy(spark));
  self.attr("_types") = types.is_none() ? py::object(py::none())
                                        : py::object(py::dict(py::reinterpret_borrow<py::object>(types)));
  self.attr("_positions") = positions;
}

py::object batch_reduce(py::handle self) {
  return py::make_tuple(py::type::of(self),
                        py::make_tuple(self.attr("_formula"), self.attr("_engine"), self.attr("_name"),
                                       self.attr("_dtype"), self.attr("_spark"), self.attr("_types"),
                                       self.attr("_positions")));
}

py::object batch_tokenize(py::handle self) {
  return py::make_tuple(py::str(kBatch), self.attr("_formula"), self.attr("_engine"), self.attr("_name"),
                        py::str(self.attr("_dtype")), self.attr("_spark"), py::str(self.attr("_types")),
                        self.attr("_positions"));
}

}  // namespace

py::object make_batch_evaluator(py::handle formula, const char* engine, py::handle name, py::handle dtype,
                                bool spark, py::handle types, py::handle positions) {
  py::object cls = this_module()("WrangleC").attr(kBatch);
  return cls(formula, py::str(engine), name, dtype, py::bool_(spark), types, positions);
}

py::object build_batch_class() {
  mvl::ClassBuilder cb(kBatch, "moravelcore.wrangle");
  cb.qualname(std::string("WrangleC.") + kBatch);
  cb.doc("Evaluates a formula column-wise on one pandas partition of a larger frame.");
  cb.method("__init__",
            {"self", mvl::Param("formula").str(), mvl::Param("engine").str(), "name",
             mvl::Param("dtype").def(py::none()), mvl::Param("spark").def(py::bool_(false)),
             mvl::Param("types").def(py::none()), mvl::Param("positions").def(py::none())},
            impl<&batch_init>);
  cb.method("__call__", {"self", "part"}, impl<&eval_batch>);
  cb.method("_typed", {"self", "i", "value"}, impl<&batch_typed>);
  cb.method("__reduce__", {"self"}, impl<&batch_reduce>);
  cb.method("__dask_tokenize__", {"self"}, impl<&batch_tokenize>);
  return cb.build();
}

// The columns the formula reads, as a selection of `df`: the whole frame when
// it reads none, or when a selection would not present the same columns (a
// missing or repeated label).
py::object read_columns(py::handle df, const std::vector<py::object>& keys) {
  py::object whole = py::reinterpret_borrow<py::object>(df);
  if (keys.empty()) return whole;
  py::object cols = df.attr("columns");
  if (!truthy(cols.attr("is_unique")) || py::cast<int>(cols.attr("nlevels")) != 1) return whole;
  py::list picked;
  for (const py::object& k : keys) {
    if (!PyUnicode_Check(k.ptr()) || !cols.contains(k)) return whole;
    if (!picked.contains(k)) picked.append(k);
  }
  if (py::len(picked) == py::len(cols)) return whole;
  return df[picked];
}

py::list types_left_out(py::handle df, py::handle read) {
  py::list kept = read.attr("_meta").attr("dtypes").attr("tolist")();
  py::list out;
  for (py::handle dtype : df.attr("_meta").attr("dtypes").attr("tolist")())
    if (!kept.contains(dtype) && !out.contains(dtype)) out.append(dtype);
  return out;
}

bool calls_create_indices(py::handle formula) {
  py::str statement = translate(py::str("PANDAS"), py::int_(0), formula, true, false);
  return mvl::str(statement).find("mvl_create_indices_fast") != std::string::npos;
}

namespace {

// The declared types every partition's values are cast to. Booleans are
// nullable: a missing value would silently read as false.
bool is_cast_type(const std::string& dtype) {
  return dtype == "float64" || dtype == "datetime64[ns]" || dtype == "string[pyarrow]" || dtype == "object" ||
         dtype == "boolean" || dtype == "string";
}

// Values a cast to the declared type would not convert but make up: numbers
// under Date Time become instants after 1970, numbers or texts under
// Boolean true or false. pandas keeps them as they are, and Dask cannot
// declare them, so the partition fails with the column and both types.
void check_fits(py::handle values, const std::string& dtype, py::handle name) {
  if (dtype != "datetime64[ns]" && dtype != "boolean") return;
  std::string kind = mvl::str(values.attr("dtype").attr("kind"));
  bool fits;
  if (dtype == "datetime64[ns]") {
    fits = kind == "M" || kind == "O";  // texts and dates are read as pandas reads them
  } else {
    fits = kind == "b";
    if (kind == "O") {
      std::string inferred =
          mvl::str(mvl::attr("pandas.api.types", "infer_dtype")(values, py::arg("skipna") = true));
      fits = inferred == "boolean" || inferred == "empty";
    }
  }
  if (!fits)
    mvl::type_error("The formula's values for column '" + mvl::str(name) + "' are " +
                    mvl::str(values.attr("dtype")) + ", not of its return type " +
                    (dtype == "boolean" ? "Boolean" : "Date Time"));
}

// The partition with a column of each type in `types` beside its own (their
// values never read): the row loop and the frame's apply present a row's
// values in the common type of all the frame's columns, so a partition of
// only the columns a formula reads still shows them as the whole frame does.
py::object with_types(py::handle part, py::handle types) {
  py::object out = part.attr("copy")(py::arg("deep") = false);
  py::object columns = out.attr("columns");
  Py_ssize_t n = static_cast<Py_ssize_t>(py::len(part));
  py::module_ np = mvl::imp("numpy");
  size_t i = 0;
  for (py::handle dtype : types) {
    std::string label = mvl::own_label("\x1fmvl_type_" + std::to_string(i++), {columns});
    py::object values;
    if (py::isinstance(dtype, np.attr("dtype")))
      values = np.attr("zeros")(n, py::arg("dtype") = dtype);
    else
      values = mvl::attr("pandas", "array")(py::list(), py::arg("dtype") = dtype)
                   .attr("take")(np.attr("full")(n, -1), py::arg("allow_fill") = true);
    out.attr("insert")(py::len(out.attr("columns")), py::str(label), values);
    columns = out.attr("columns");
  }
  return out;
}

// The columns whose Arrow texts the row loop reads as objects. Text
// functions of columns and constants (RIGHT(c, 2), SUBSTITUTE(c, "a", d))
// give a missing text for a missing cell from either form, so where the
// column is Arrow texts they read the partition's Arrow texts as they are:
// converting them to objects and the results back cost several times the
// functions' own loop. The same in every partition, so found once.
std::vector<py::object> row_object_texts(py::handle self, py::handle declared) {
  py::object kept = py::getattr(self, "_object_texts", py::none());
  if (kept.is_none()) {
    py::str statement = self.attr("_statement");
    std::vector<py::object> keys = row_function_code(statement).keys;
    std::vector<py::object> read;
    if (!truthy(self.attr("_spark")) && arrow_text_type(declared) &&
        same_on_either_texts(parse_source(statement, "<formula>", "eval").attr("body"), read))
      keys.clear();
    py::list listed;
    for (const py::object& k : keys) listed.append(k);
    kept = py::tuple(listed);
    self.attr("_object_texts") = kept;
  }
  std::vector<py::object> keys;
  for (py::handle k : kept) keys.push_back(py::reinterpret_borrow<py::object>(k));
  return keys;
}

py::object eval_row_batch(py::handle self, py::handle part) {
  py::object statement = self.attr("_statement");
  py::object globals = self.attr("_globals");
  bool pandas_frame = py::isinstance(part, mvl::attr("pandas", "DataFrame"));
  py::object declared = self.attr("_dtype");
  const bool kinds = PyUnicode_Check(declared.ptr()) && mvl::str(declared) == kValuesKind;
  // No rows give no values, in the declared type.
  if (pandas_frame && py::len(part) == 0)
    return mvl::attr("pandas", "Series")(py::list(), py::arg("index") = part.attr("index"),
                                         py::arg("dtype") = kinds ? py::object(py::str("object")) : declared);
  // Kept out of the return: leaving the quiet state may raise.
  py::object out;
  {
    NumpyQuiet quiet(!truthy(self.attr("_registration_code")));
    out = [&]() -> py::object {
      py::object result;
      py::object frame = py::reinterpret_borrow<py::object>(part);
      py::object types = self.attr("_frame_types");
      if (pandas_frame && !types.is_none() && py::len(types) > 0) frame = with_types(part, types);
      if (pandas_frame) {
        // Spark's batches hold every missing text as None: read as NaN, as the
        // column-wise form reads them (MAX of a missing number text is NaN, not
        // the host's TypeError of float(None)).
        frame = object_texts(frame, row_object_texts(self, declared), truthy(self.attr("_spark")));
        result = native_rows(frame, py::reinterpret_borrow<py::str>(statement), globals,
                             kinds ? py::object() : arrow_text_type(declared),
                             !truthy(self.attr("_registration_code")));
      }
      if (!result) {
        py::object ev =
            make_row_evaluator(statement, self.attr("_code"), globals, self.attr("_registration_code"));
        result = frame.attr("apply")(ev, py::arg("axis") = 1);
      }
      // Spark's batches asked what kind of values the rows give, for the
      // column's type.
      if (kinds)
        return mvl::attr("pandas", "Series")(py::str(spark_values_kind(result)),
                                             py::arg("index") = part.attr("index"), py::arg("dtype") = "object");
      // Each partition infers its values' type (integers here, floats where a
      // row is missing); all take the one the frame declares.
      py::object dtype = self.attr("_dtype");
      // Spark's durations are declared only where every batch gives durations
      // or none present.
      if (PyUnicode_Check(dtype.ptr()) &&
          (is_cast_type(py::cast<std::string>(dtype)) ||
           (truthy(self.attr("_spark")) && py::cast<std::string>(dtype) == "timedelta64[ns]")) &&
          py::isinstance(result, mvl::attr("pandas", "Series"))) {
        check_fits(result, py::cast<std::string>(dtype), self.attr("_name"));
        if (!mvl::eq(result.attr("dtype"), dtype)) result = as_declared(result, dtype);
      }
      return result;
    }();
  }
  return out;
}

void set_row_batch(py::handle self, py::handle statement, py::handle registration, py::handle code,
                   py::handle globals, py::handle name, py::handle dtype, bool spark,
                   py::handle frame_types) {
  self.attr("_statement") = statement;
  self.attr("_registration_code") = registration;
  self.attr("_code") = code;
  self.attr("_globals") = globals;
  self.attr("_name") = name;
  self.attr("_dtype") = dtype;
  self.attr("_spark") = py::bool_(spark);
  self.attr("_frame_types") =
      frame_types.is_none() ? py::object(py::none()) : mvl::attr("builtins", "tuple")(frame_types);
}

}  // namespace

// The step's checked and compiled formula, with its UDF table.
py::object make_row_batch_evaluator(py::handle statement, py::handle code, py::handle globals,
                                    py::handle registration, py::handle name, py::handle dtype, bool spark,
                                    py::handle frame_types) {
  py::object cls = this_module()("WrangleC").attr(kRowBatch);
  py::object ev = cls.attr("__new__")(cls);
  set_row_batch(ev, statement, registration, code, globals, name, dtype, spark, frame_types);
  return ev;
}

namespace {

// Rebuilt from its texts (after unpickling): checked again before use.
void row_batch_init(py::handle self, py::handle statement, py::handle registration, py::handle name,
                    py::handle dtype, py::handle spark, py::handle frame_types) {
  py::object globals = checked_row_globals(statement, registration);
  set_row_batch(self, statement, registration, compile_guarded(statement), globals, name, dtype,
                truthy(spark), frame_types);
}

py::object row_batch_reduce(py::handle self) {
  return py::make_tuple(py::type::of(self),
                        py::make_tuple(self.attr("_statement"), self.attr("_registration_code"),
                                       self.attr("_name"), self.attr("_dtype"), self.attr("_spark"),
                                       self.attr("_frame_types")));
}

py::object row_batch_tokenize(py::handle self) {
  return py::make_tuple(py::str(kRowBatch), self.attr("_statement"), self.attr("_registration_code"),
                        self.attr("_name"), self.attr("_dtype"), self.attr("_spark"),
                        mvl::attr("dask.base", "tokenize")(self.attr("_frame_types")));
}

}  // namespace

// eval_row_batch with its failure explained in the formula's terms (the
// values are made up where Dask asks for the type of the result).
py::object explained_row_batch(py::handle self, py::handle part) {
  try {
    return eval_row_batch(self, part);
  } catch (py::error_already_set& e) {
    explain_failure(e, py::none(), part, self.attr("_statement"), {}, false);
    throw;
  }
}

py::object build_row_batch_class() {
  mvl::ClassBuilder cb(kRowBatch, "moravelcore.wrangle");
  cb.qualname(std::string("WrangleC.") + kRowBatch);
  cb.doc("Evaluates a checked formula row by row on one pandas partition of a larger frame.");
  cb.method("__init__",
            {"self", mvl::Param("statement").str(), mvl::Param("registration_code").str(), "name", "dtype",
             mvl::Param("spark").def(py::bool_(false)), mvl::Param("frame_types").def(py::none())},
            impl<&row_batch_init>);
  cb.method("__call__", {"self", "part"}, impl<&explained_row_batch>);
  cb.method("__reduce__", {"self"}, impl<&row_batch_reduce>);
  cb.method("__dask_tokenize__", {"self"}, impl<&row_batch_tokenize>);
  return cb.build();
}

}  // namespace mvl::wrangle
