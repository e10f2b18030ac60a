// Formulas on partitioned frames: column-wise one pandas partition (Dask) or
// batch (Spark) at a time, each translated with its own row count, and row
// by row one partition at a time through the row loop.
#include "formula_partitions.hpp"

#include <optional>
#include <string>
#include <vector>

#include "formula_call_types.hpp"
#include "formula_columnwise.hpp"
#include "formula_guard.hpp"
#include "formula_kinds.hpp"
#include "formula_rows.hpp"
#include "formula_scope.hpp"
#include "formula_texts.hpp"
#include "formula_translate.hpp"
#include "partition_columns.hpp"
#include "spark_types.hpp"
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
  if (eng_is(engine, {"PANDAS"}) && py::isinstance(part, mvl::attr("pandas", "DataFrame"))) {
    // The columns whose texts are read as pandas' objects: the same in every
    // partition (their statements differ in the row count only).
    py::object texts = py::getattr(self, "_object_texts", py::none());
    if (texts.is_none()) {
      std::vector<py::object> read;
      py::object tree = mvl::attr("ast", "parse")(statement, "<formula>", "eval");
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
  }
  py::object code = check_and_compile(statement, "df", {}).code;
  py::dict extra;
  if (!self.attr("_types").is_none() || !py::getattr(self, "_record", py::none()).is_none() || at) {
    code = typed_code(statement, static_cast<bool>(at));
    extra[".mvl_typed"] = self.attr("_typed");
    if (at) extra[".mvl_positions"] = at;
  }
  py::object result = eval_columnwise(frame, engine, code, extra);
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

namespace {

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

// The column that carries each row's position in the whole frame, for
// CREATE_INDICES (the row numbers across the frame, in its order).
constexpr const char* kPositions = "__mvl_row_position__";

bool calls_create_indices(py::handle formula) {
  py::str statement = translate(py::str("PANDAS"), py::int_(0), formula, true, false);
  return mvl::str(statement).find("mvl_create_indices_fast") != std::string::npos;
}


}  // namespace

py::object eval_partitioned(py::handle whole, py::handle engine, py::handle formula, py::handle new_column,
                            py::handle dtype, bool typed, const std::vector<py::object>& keys) {
  // Only the columns read travel through the partitions: a frame read from a
  // file then parses no others.
  py::object df =
      eng_is(engine, {"DASK"}) ? read_columns(whole, keys) : py::reinterpret_borrow<py::object>(whole);
  // CREATE_INDICES numbers the rows across the whole frame: each row
  // carries its position, counted in the frame's order.
  py::object positions = py::none();
  if (calls_create_indices(formula)) {
    positions = py::str(kPositions);
    if (eng_is(engine, {"SPARK"})) {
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
    } else if (eng_is(engine, {"DASK"})) {
      Kw one;
      one(kPositions, py::int_(1));
      df = call_kw(df.attr("assign"), py::tuple(), one);
      Kw count;
      count(kPositions, df[positions].attr("cumsum")().attr("__sub__")(1));
      df = call_kw(df.attr("assign"), py::tuple(), count);
    }
  }
  if (eng_is(engine, {"SPARK"})) try {
    // A Spark column holds one type in every batch. Where pandas gives
    // objects on no rows (texts, or texts beside numbers, as IF("big", 0)
    // gives), every batch gives texts: Arrow refuses a number under a text
    // column, and a batch of one branch only would give another type.
    py::object empty = spark_empty(df);
    py::object made_up = made_up_row(empty);
    auto extremes = [&](py::list cols) {
      py::list which;
      which.append("min");
      which.append("max");
      py::object agg = df[cols].attr("agg")(which).attr("to_pandas")();
      return seen_extremes(agg.attr("iloc")[py::int_(0)], agg.attr("iloc")[py::int_(1)]);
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
    return joined(transform_batch_as(df, ev, mvl::attr("pandas.api.types", "pandas_dtype")(dtype)));
  } catch (py::error_already_set&) {
    // A step that fails leaves the frame as it was.
    if (!positions.is_none() && truthy(df.attr("columns").attr("__contains__")(positions)))
      df.attr("pop")(positions);
    throw;
  }
  py::object ev = make_batch_evaluator(formula, eng_is(engine, {"DASK"}) ? "PANDAS" : "RAPIDS", new_column);
  py::object meta;
  if (eng_is(engine, {"DASK"})) {
    py::object made_up_rows = df.attr("_meta_nonempty");
    py::object types =
        decide_call_types(formula, new_column, false, positions, made_up_rows, keys, [&](py::list cols) {
          py::object picked = df[cols];
          py::object seen = mvl::attr("dask", "compute")(picked.attr("min")(), picked.attr("max")());
          return seen_extremes(seen[py::int_(0)], seen[py::int_(1)]);
        });
    auto batch = [&](py::handle declared) {
      return make_batch_evaluator(formula, "PANDAS", new_column, declared, false, types, positions);
    };
    ev = batch(py::none());
    // pandas computes the values whatever the return type says, and Dask's
    // partitions compute pandas' values: the empty partition gives their
    // type (Arrow texts where pandas has objects), else Dask's made-up rows
    // do (a formula such as RAND() builds no column of no rows), each
    // partition cast to that. A formula that runs on neither declares the
    // return type, in the types that hold missing rows and Dask's texts.
    try {
      meta = ev(df.attr("_meta"));
      // Objects on no rows (IF(c, "big", 0)): a partition whose rows all
      // take one branch would give numbers or texts.
      // Arrow texts on no rows: a partition whose texts are objects (Dask
      // reads some files so) gives its texts in that type as well.
      if (mvl::eq(meta.attr("dtype"), mvl::attr("numpy", "dtype")(py::str("O")))) {
        // Unless the formula as written gives one kind (IF(False, col[b], 0)).
        py::object rows;
        try {
          rows = no_rows_objects_type(formula, made_up_rows, ev(made_up_rows), false);
        } catch (py::error_already_set& e) {
          mvl::catch_only(e);
        }
        if (rows) meta = meta.attr("astype")(rows);
        ev = batch(meta.attr("dtype"));
      } else if (arrow_text_type(meta.attr("dtype"))) {
        ev = batch(meta.attr("dtype"));
      }
    } catch (py::error_already_set& e) {
      mvl::catch_only(e);
    }
    // Dask's own inference runs the formula on these made-up rows too, and
    // would bury the formula's error under "Metadata inference failed".
    std::optional<py::error_already_set> made_up_error;
    if (!meta) {
      try {
        py::object made_up = ev(made_up_rows);
        if (py::isinstance(made_up, mvl::attr("pandas", "Series"))) {
          meta = made_up.attr("iloc")[mvl::attr("builtins", "slice")(0)];
          ev = batch(meta.attr("dtype"));
        }
      } catch (py::error_already_set& e) {
        mvl::catch_only(e);
        made_up_error = std::move(e);
      }
    }
    if (!meta && typed) {
      py::object declared = py::reinterpret_borrow<py::object>(dtype);
      if (mvl::eq(declared, py::str("i8")))
        declared = py::str("float64");
      else if (mvl::eq(declared, py::str("object")))
        declared = py::str(dask_text_type());
      ev = batch(declared);
      meta = py::make_tuple(new_column, declared);
    }
    if (!meta && made_up_error) throw *made_up_error;
    // numpy's integers and truths on no rows are floats (YEAR of dates,
    // LEN) or objects (STARTSWITH) in a partition with a missing cell, and
    // stay as they are in one without: one row of missing cells shows the
    // type, which every partition takes, as pandas gives for a column with
    // a missing cell.
    if (meta && py::isinstance(meta, mvl::attr("pandas", "Series")) && is_numpy_kind(meta.attr("dtype"), "iub")) {
      py::object gap;
      try {
        gap = ev(missing_row(made_up_rows)).attr("dtype");
      } catch (py::error_already_set& e) {
        mvl::catch_only(e);  // the formula cannot run on missing cells: each partition's rows decide
      }
      if (gap && !mvl::eq(gap, meta.attr("dtype")) && is_numpy_kind(gap, "fO")) {
        py::object target = mvl::attr("numpy", "dtype")(py::str(is_numpy_kind(gap, "f") ? "float64" : "O"));
        ev = batch(target);
        meta = meta.attr("astype")(target);
      }
    }
    // Every partition takes the floats the frame declares: rows that all
    // take one branch of IF(c, col[x], 0) give that branch's integers, not
    // the type of both that no rows give. (A cast to integers would fail on
    // a partition's missing cell instead.)
    if (meta && py::isinstance(meta, mvl::attr("pandas", "Series")) && ev.attr("_dtype").is_none() &&
        is_numpy_kind(meta.attr("dtype"), "f"))
      ev = batch(meta.attr("dtype"));
  } else if (typed) {
    meta = py::make_tuple(new_column, dtype);
  } else {
    // The empty partition gives the result's type; Dask infers it itself
    // when the formula cannot run on no rows.
    try {
      meta = ev(df.attr("_meta"));
    } catch (py::error_already_set& e) {
      mvl::catch_only(e);
    }
  }
  // On Dask the whole frame comes back. A formula of the whole frame's
  // columns makes its column in the same task as each partition; one of
  // some columns reads those only, and Dask plans their read with the
  // frame's (a projection of both reads the columns both need).
  if (eng_is(engine, {"DASK"}) && df.is(whole)) return set_partition_column(whole, new_column, ev, meta);
  py::object values =
      meta ? df.attr("map_partitions")(ev, py::arg("meta") = meta) : df.attr("map_partitions")(ev);
  if (!eng_is(engine, {"DASK"})) return values;
  // A Dask frame's setitem only builds its graph: pandas' chained-assignment
  // option would not reach the partitions, and pandas 3 deprecates it.
  if (PyObject_SetItem(whole.ptr(), new_column.ptr(), values.ptr()) < 0) throw py::error_already_set();
  return py::reinterpret_borrow<py::object>(whole);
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

py::object eval_row_batch(py::handle self, py::handle part) {
  py::object statement = self.attr("_statement");
  py::object globals = self.attr("_globals");
  bool pandas_frame = py::isinstance(part, mvl::attr("pandas", "DataFrame"));
  // No rows give no values, in the declared type.
  if (pandas_frame && py::len(part) == 0)
    return mvl::attr("pandas", "Series")(py::list(), py::arg("index") = part.attr("index"),
                                         py::arg("dtype") = self.attr("_dtype"));
  py::object result;
  py::object frame = py::reinterpret_borrow<py::object>(part);
  if (pandas_frame) {
    // Spark's batches hold every missing text as None: read as NaN, as the
    // column-wise form reads them (MAX of a missing number text is NaN, not
    // the host's TypeError of float(None)).
    frame = object_texts(part, row_function_code(py::reinterpret_borrow<py::str>(statement)).keys,
                         truthy(self.attr("_spark")));
    result = native_rows(frame, py::reinterpret_borrow<py::str>(statement), globals,
                         arrow_text_type(self.attr("_dtype")));
  }
  if (!result) {
    py::object ev =
        make_row_evaluator(statement, self.attr("_code"), globals, self.attr("_registration_code"));
    result = frame.attr("apply")(ev, py::arg("axis") = 1);
  }
  // Each partition infers its values' type (integers here, floats where a
  // row is missing); all take the one the frame declares.
  py::object dtype = self.attr("_dtype");
  if (PyUnicode_Check(dtype.ptr()) && is_cast_type(py::cast<std::string>(dtype)) &&
      py::isinstance(result, mvl::attr("pandas", "Series"))) {
    check_fits(result, py::cast<std::string>(dtype), self.attr("_name"));
    if (!mvl::eq(result.attr("dtype"), dtype)) result = as_declared(result, dtype);
  }
  return result;
}

void set_row_batch(py::handle self, py::handle statement, py::handle registration, py::handle code,
                   py::handle globals, py::handle name, py::handle dtype, bool spark) {
  self.attr("_statement") = statement;
  self.attr("_registration_code") = registration;
  self.attr("_code") = code;
  self.attr("_globals") = globals;
  self.attr("_name") = name;
  self.attr("_dtype") = dtype;
  self.attr("_spark") = py::bool_(spark);
}

}  // namespace

// The step's checked and compiled formula, with its UDF table.
py::object make_row_batch_evaluator(py::handle statement, py::handle code, py::handle globals,
                                    py::handle registration, py::handle name, py::handle dtype, bool spark) {
  py::object cls = this_module()("WrangleC").attr(kRowBatch);
  py::object ev = cls.attr("__new__")(cls);
  set_row_batch(ev, statement, registration, code, globals, name, dtype, spark);
  return ev;
}

namespace {

// Rebuilt from its texts (after unpickling): checked again before use.
void row_batch_init(py::handle self, py::handle statement, py::handle registration, py::handle name,
                    py::handle dtype, py::handle spark) {
  py::object globals = checked_row_globals(statement, registration);
  set_row_batch(self, statement, registration, compile_formula(statement), globals, name, dtype,
                truthy(spark));
}

py::object row_batch_reduce(py::handle self) {
  return py::make_tuple(py::type::of(self),
                        py::make_tuple(self.attr("_statement"), self.attr("_registration_code"),
                                       self.attr("_name"), self.attr("_dtype"), self.attr("_spark")));
}

py::object row_batch_tokenize(py::handle self) {
  return py::make_tuple(py::str(kRowBatch), self.attr("_statement"), self.attr("_registration_code"),
                        self.attr("_name"), self.attr("_dtype"), self.attr("_spark"));
}

}  // namespace

py::object build_row_batch_class() {
  mvl::ClassBuilder cb(kRowBatch, "moravelcore.wrangle");
  cb.qualname(std::string("WrangleC.") + kRowBatch);
  cb.doc("Evaluates a checked formula row by row on one pandas partition of a larger frame.");
  cb.method("__init__",
            {"self", mvl::Param("statement").str(), mvl::Param("registration_code").str(), "name", "dtype",
             mvl::Param("spark").def(py::bool_(false))},
            impl<&row_batch_init>);
  cb.method("__call__", {"self", "part"}, impl<&eval_row_batch>);
  cb.method("__reduce__", {"self"}, impl<&row_batch_reduce>);
  cb.method("__dask_tokenize__", {"self"}, impl<&row_batch_tokenize>);
  return cb.build();
}

}  // namespace mvl::wrangle
