#include "wrangle_c.hpp"

#include <mvl/client_rows.hpp>
#include <mvl/step_code.hpp>
#include <mvl/worker_errors.hpp>
#include <mvl/worker_modules.hpp>

#include <iterator>

#include "code_step.hpp"
#include "column_edit.hpp"
#include "encoding_steps.hpp"
#include "engines/dask/dask_engine.hpp"
#include "filter_step.hpp"
#include "formula_engine.hpp"
#include "formula_help.hpp"
#include "join_step.hpp"
#include "missing_step.hpp"
#include "node_steps.hpp"
#include "param_shapes.hpp"
#include "partition_columns.hpp"
#include "sampling.hpp"
#include "save_step.hpp"
#include "sort_group.hpp"
#include "split_step.hpp"
#include "step_access.hpp"
#include "wrangle_c_docs.hpp"
#include "mvl/names.hpp"

namespace mvl::wrangle {

namespace {

// Kinds dispatched with (df, step), in the order they are tested.
struct Dispatch {
  const char* kind;
  const char* op;
};
constexpr Dispatch kPlainKinds[] = {
    {"JOIN", "_step_join"},
    {"DELETE_COLUMNS", "_step_delete_columns"},
    {"RENAME_COLUMN", "_step_rename_column"},
    {"CHANGE_COLUMN_TYPE", "_step_change_column_type"},
    {"RUN_FILTER", "_step_run_filter"},
    {"RUN_FORMULA", nullptr},  // takes the UDF registration code as well
    {"ONE_HOT", "_step_one_hot"},
    {"CATEGORICAL_MAP", "_step_categorical_map"},
    {"SPLIT_COLUMN", "_step_split_column"},
    {"HANDLE_MISSING", "_step_handle_missing"},
    {"UPDATE_VALUES", "_step_update_values"},
    {"RUN_CODE", "_step_run_code"},
    {"SORT", "_step_sort"},
    {"GROUP_BY", "_step_group_by"},
};

// A step carrying the user's code onto a Dask cluster: the modules that code
// needs are asked of the workers before any work reaches them (a worker that
// cannot unpickle a task is dropped, and without a nanny the work waits).
py::object checked_on_workers(py::object out, bool code_step, py::handle udf_code) {
  py::object client = mvl::dask_cluster_client(out);
  if (!client) return out;
  if (code_step) {
    py::object expr = mvl::attr_or_null(out, "expr");
    mvl::check_worker_modules(client, mvl::pickled_modules(expr ? expr : out.attr("__dask_graph__")()));
  } else {
    // The UDF files' code runs as the workers read the task.
    mvl::check_worker_modules(client, mvl::imported_modules(udf_code));
  }
  return out;
}

// The kinds that read columns their parameter names: a KeyError of a name
// the frame lacks says so as SORT and GROUP_BY do ("no column 'spnd'; did you
// mean 'spend'? ...") instead of in pandas' words.
void explain_named_columns(py::error_already_set& e, py::handle df, py::handle step, std::string_view kind) {
  const bool listed = kind == "DELETE_COLUMNS" || kind == "HANDLE_MISSING";
  const bool one = kind == "CHANGE_COLUMN_TYPE" || kind == "SPLIT_COLUMN" || kind == "UPDATE_VALUES" ||
                   kind == "ONE_HOT" || kind == "CATEGORICAL_MAP";
  if (!(listed || one) || !e.matches(PyExc_KeyError)) return;
  try {
    py::object params = step.attr(mvl::name<"step_params">());
    py::object k = param_key(listed ? "COLUMN_LIST" : "COLUMN_NAME");
    if (!params.contains(k)) return;
    py::object names = params[k];
    // A single number (NaN, pandas' NA) stands for the one column it labels,
    // as pandas reads it.
    const bool single = one || PyLong_Check(names.ptr()) || PyFloat_Check(names.ptr()) ||
                        PyIndex_Check(names.ptr()) || missing_scalar(names);
    explain_missing_column(e, df, single ? py::object(py::make_tuple(names)) : names);
  } catch (py::error_already_set& inner) {
    mvl::catch_only(inner);  // explaining must never hide the error it explains
  }
}

// A column parameter of another kind than a name (a list or mapping where
// one column is meant, a mapping, None or a number where a list of names is)
// is refused in the step's words: pandas failed with "'DataFrame' object has
// no attribute 'dtype'", "Passing a dict as an indexer is not supported" or
// "No group keys passed!", and a pandas GROUP_BY by a mapping's keys gave no
// row at all. A single column that the frame lacks (None, a number) is
// named as a missing column.
void refuse_names_of_another_kind(py::handle df, py::handle names, std::string_view kind, bool listed) {
  const std::string k(kind);
  if (listed) {
    // Other sequences (a pandas Index of the names) are read as always, and
    // so is a number or None that labels a column (a file read without its
    // header has columns 0, 1, ...).
    // A set has no order to sort or group by (pandas failed with "'set'
    // object is not callable", or took it for one label).
    bool other = PyDict_Check(names.ptr()) || PyAnySet_Check(names.ptr());
    if (names.is_none() || single_label(names)) {
      int present = PySequence_Contains(df.attr(mvl::name<"columns">()).ptr(), names.ptr());
      if (present < 0) throw py::error_already_set();
      other = present == 0;
    }
    if (other)
      mvl::type_error(k + " step parameter COLUMN_LIST must be a list of column names, such as ['city']; got " +
                      mvl::type_name(names) + " " + mvl::repr(names));
    if (kind == "GROUP_BY" && (PyList_Check(names.ptr()) || PyTuple_Check(names.ptr())) &&
        PyObject_Length(names.ptr()) == 0)
      mvl::value_error("GROUP_BY step parameter COLUMN_LIST names no column to group by; give a list of column "
                       "names, such as ['city']; got " + mvl::repr(names));
    if (!PyList_Check(names.ptr())) return;
    py::object columns = df.attr(mvl::name<"columns">());
    py::set seen;
    for (py::handle c : names) {
      // pandas' group-by called None ("'NoneType' object is not callable").
      if (c.is_none()) {
        int present = PySequence_Contains(columns.ptr(), c.ptr());
        if (present < 0) throw py::error_already_set();
        if (present == 0) mvl::key_error(py::str(missing_column_text(c, columns)));
      }
      if (kind != "GROUP_BY") continue;
      if (PyObject_Hash(c.ptr()) == -1) {
        mvl::clear_only(PyExc_TypeError);  // unhashable: the step's own error follows
        continue;
      }
      // Its groups' columns are put back beside each other: pandas' "cannot
      // insert m, already exists".
      if (seen.contains(c))
        mvl::value_error("GROUP_BY step parameter COLUMN_LIST names the column " + mvl::repr(c) +
                         " twice; name each column to group by once");
      seen.add(c);
    }
    return;
  }
  if (PyList_Check(names.ptr()) || PyDict_Check(names.ptr()) || PyAnySet_Check(names.ptr()))
    mvl::type_error(k + " step parameter COLUMN_NAME must be the name of one column; got " + mvl::type_name(names) +
                    " " + mvl::repr(names));
  if (PyTuple_Check(names.ptr()) || PyUnicode_Check(names.ptr())) return;  // the name checks follow
  py::object columns = df.attr(mvl::name<"columns">());
  int present = PySequence_Contains(columns.ptr(), names.ptr());
  if (present < 0) mvl::clear_only(PyExc_TypeError);  // unhashable: the step's own error follows
  if (present == 0) mvl::key_error(py::str(missing_column_text(names, columns)));
}

// A name of the first level of two-level columns where a kind takes one
// column (or, for SORT and GROUP_BY, a list of single columns) is refused in
// the step's words before pandas fails on the frame df[name] gives.
// DELETE_COLUMNS, RENAME_COLUMN and HANDLE_MISSING take such a name for every
// column under it; ONE_HOT and SPLIT_COLUMN take no frame of several levels.
void check_first_level_names(py::handle df, py::handle step, std::string_view kind) {
  if (kind == "RUN_FORMULA") {
    // pandas-on-Spark wrote ('m',) over the column 'm', and failed on a
    // longer tuple in an assertion.
    py::object params = step.attr(mvl::name<"step_params">());
    py::object k = param_key("NEW_COLUMN_NAME");
    if (!params.is_none() && params.contains(k))
      refuse_spark_tuple_name(df, params[k], kind, "NEW_COLUMN_NAME", "'total'");
    return;
  }
  if (kind == "DELETE_COLUMNS" || kind == "HANDLE_MISSING") {
    // One label (NaN, pandas' NA, a truth, a number, a byte text, a date) as
    // the list that labels no column is named as any column the frame lacks:
    // pandas-on-Spark takes NA for a truth and fails on it, pandas iterates a
    // byte text and Dask any of them.
    py::object k = param_key("COLUMN_LIST");
    py::object params = step.attr(mvl::name<"step_params">());
    if (params.is_none() || !params.contains(k)) return;  // the step itself says what it lacks
    py::object v = params[k];
    py::object columns = df.attr(mvl::name<"columns">());
    // A tuple in the list, on columns of one level, is a label only where
    // the frame holds it (pandas: "[('m', 'x')] not found in axis").
    // On columns of one level, a listed name the frame lacks is named as
    // pandas names it, on every engine: pandas-on-Spark dropped the others
    // of a tuple and said nothing of the one it lacks, and failed on None
    // ("object of type 'NoneType' has no len()").
    py::object names = listed_names(df, v);
    if (PyList_Check(names.ptr()) &&
        !mvl::is_instance(columns, mvl::loaded("pandas").attr(mvl::name<"MultiIndex">()))) {
      refuse_first_level_names(df, names, kind);
      for (py::handle c : names) {
        int has = PySequence_Contains(columns.ptr(), c.ptr());
        if (has < 0) {
          mvl::clear_only(PyExc_TypeError);  // unhashable: the step's own error follows
          continue;
        }
        if (has == 0) mvl::key_error(py::str(missing_column_text(c, columns)));
      }
    }
    if (!single_label(v)) return;
    int present = PySequence_Contains(columns.ptr(), v.ptr());
    if (present < 0) throw py::error_already_set();
    if (present == 0) mvl::key_error(py::str(missing_column_text(v, columns)));
    return;
  }
  const bool listed = kind == "SORT" || kind == "GROUP_BY";
  const bool one = kind == "CHANGE_COLUMN_TYPE" || kind == "SPLIT_COLUMN" || kind == "UPDATE_VALUES" ||
                   kind == "ONE_HOT" || kind == "CATEGORICAL_MAP";
  if (!listed && !one) return;
  py::object params = step.attr(mvl::name<"step_params">());
  if (params.is_none()) return;
  py::object k = param_key(listed ? "COLUMN_LIST" : "COLUMN_NAME");
  if (params.contains(k)) refuse_names_of_another_kind(df, params[k], kind, listed);
  if (kind == "ONE_HOT" || kind == "SPLIT_COLUMN") {
    refuse_several_levels(df, kind);
    // On one level a tuple names a column only where the frame holds it
    // (pandas' bare KeyError of the tuple says no more).
    if (params.contains(k)) refuse_first_level_names(df, params[k], kind);
    return;
  }
  if (!params.contains(k)) return;
  // UPDATE_VALUES' and the aggregations' calls take whole labels only.
  // SORT's and GROUP_BY's tuple of names of one level is the list it stands
  // for, as the steps read it.
  py::object names = listed ? listed_names(df, params[k]) : py::object(params[k]);
  refuse_first_level_names(df, names, kind, kind == "UPDATE_VALUES");
  if (kind != "GROUP_BY" || !params.contains(param_key("GROUP_BY_AGG_DICT"))) return;
  py::object agg = params[param_key("GROUP_BY_AGG_DICT")];
  if (PyDict_Check(agg.ptr())) refuse_first_level_names(df, py::list(agg), kind, true);
}

// Whether a step's kind names a node step. A text's own prefix is read
// directly (the kinds are texts, mostly StepType's members); anything else
// is asked its startswith.
bool node_kind(py::handle kind) {
  PyTypeObject* type = Py_TYPE(kind.ptr());
  // The last class of texts found to keep str's own startswith (held, so
  // its address names no other class later).
  static PyObject* plain = nullptr;
  bool direct = PyUnicode_CheckExact(kind.ptr()) || reinterpret_cast<PyObject*>(type) == plain;
  if (!direct && PyUnicode_Check(kind.ptr())) {
    py::object own = py::handle(reinterpret_cast<PyObject*>(type)).attr(mvl::name<"startswith">());
    py::object str_own = py::handle(reinterpret_cast<PyObject*>(&PyUnicode_Type)).attr(mvl::name<"startswith">());
    if (own.is(str_own)) {
      Py_XSETREF(plain, Py_NewRef(reinterpret_cast<PyObject*>(type)));
      direct = true;
    }
  }
  if (direct) {
    Py_ssize_t r = PyUnicode_Tailmatch(kind.ptr(), mvl::name<"NODE_">().ptr(), 0, PY_SSIZE_T_MAX, -1);
    if (r < 0) throw py::error_already_set();
    return r == 1;
  }
  return truthy(kind.attr(mvl::name<"startswith">())(mvl::name<"NODE_">()));
}

py::object run_step(py::handle self, py::handle df_arg, py::handle step) {
  py::object kind = step.attr(mvl::name<"step_type">());
  // A worksheet's steps may have been changed since they were validated.
  mvl::check_step_code(step);
  check_param_kinds(step);
  // The node-side executor (a subclass) runs these itself; with assertions
  // off they fall through to "Unknown step".
  if (mvl::assertions_on() && node_kind(kind))
    mvl::assertion_error("Node steps need to be run in the child class at the Node");

  py::object df = dask_projectable(df_arg);
  static PyObject* const save = PyUnicode_InternFromString("SAVE");
  if (save ? mvl::eq(kind, py::handle(save)) : mvl::eq(kind, py::str("SAVE"))) {
    self.attr("_step_save")(df, step);
    return py::reinterpret_borrow<py::object>(df_arg);
  }
  // The kinds' texts are made once: a step's own work on a small frame is
  // a few tens of microseconds.
  static PyObject* const* kinds = [] {
    static PyObject* texts[std::size(kPlainKinds)];
    for (size_t i = 0; i < std::size(kPlainKinds); ++i) texts[i] = PyUnicode_InternFromString(kPlainKinds[i].kind);
    return texts;
  }();
  for (size_t i = 0; i < std::size(kPlainKinds); ++i) {
    const Dispatch& d = kPlainKinds[i];
    if (!(kinds[i] ? mvl::eq(kind, py::handle(kinds[i])) : mvl::eq(kind, py::str(d.kind)))) continue;
    if (d.op) {
      check_first_level_names(df, step, d.kind);
      check_hashed_params(df, step, d.kind);
      py::object out;
      try {
        out = self.attr(d.op)(df, step);
      } catch (py::error_already_set& e) {
        explain_named_columns(e, df, step, d.kind);
        throw;
      }
      if (std::string_view(d.kind) == "RUN_CODE") return checked_on_workers(std::move(out), true, {});
      return out;
    }
    check_first_level_names(df, step, d.kind);
    check_hashed_params(df, step, d.kind);
    py::object code = py::str("");
    py::object params = step.attr(mvl::name<"step_params">());
    py::object key = param_key("UDF_DEF_CODE_LIST");
    if (params.contains(key)) {
      // Always this class's registration code, whatever a subclass defines.
      py::object cls = this_module()("WrangleC");
      code = cls.attr("_get_udf_registration_code")(mvl::step_udf_codes(params));
    }
    py::object out = self.attr(mvl::name<"_step_run_formula">())(df, step, code);
    if (py::len(code) == 0) return out;
    return checked_on_workers(std::move(out), false, code);
  }
  mvl::attribute_error("Unknown step " + mvl::str(kind));
}

void wrangle_c_init(py::handle self) {
  self.attr("arr_f") = py::list();
  self.attr("populate_arr_f")();
  self.attr("arr_udf") = py::list();
  self.attr("arr_udf_code") = py::list();
  self.attr("_arr_non_gui_udf_code") = py::list();
}

}  // namespace

namespace {

// A step that runs a Spark job (a type read from the values, a sort, a
// save) meets there what an earlier step's batches raise in the workers:
// the error they raised, of its own type.
py::object run_step_raised(py::handle self, py::handle df, py::handle step) {
  return mvl::worker_errors_as_raised([&] { return run_step(self, df, step); });
}

}  // namespace

py::object build_wrangle_c(const std::string& module) {
  mvl::ClassBuilder cb("WrangleC", module);
  cb.doc("Applies one recorded step at a time to a data frame of any supported engine.\n"
         "Example:\n"
         "    wrangler = WrangleC()\n"
         "    saved = {\"step_type\": \"SORT\", \"run_on_node\": False,\n"
         "             \"step_params\": {\"COLUMN_LIST\": [\"spend\"], \"ASCENDING_LIST\": [False]}}\n"
         "    top = wrangler.run_step(pd.read_csv(\"data/customers.csv\"), Step.create_from_dict(saved))\n"
         "    top[\"spend\"].head(2).tolist()  # [12543.81, 11977.55]");
  cb.attr("FORMULA_REGEX", py::str(R"([A-Z]+[A-Z0-9\.\_]*\()"));
  cb.attr("UDF_FORMULA_REGEX", py::str(R"(\bUDF_[A-Z0-9\_]+\()"));

  cb.method("__init__", {"self"}, impl<&wrangle_c_init>);
  cb.static_method("get_eng", {"df"}, impl<&engine_of>);
  add_formula_catalogue(cb);
  add_partition_columns_class(cb);
  cb.method("run_step", {"self", "df", "step"}, impl<&run_step_raised>);
  add_column_edit_steps(cb);
  add_filter_step(cb);
  add_save_step(cb);
  add_join_step(cb);
  add_encoding_steps(cb);
  add_split_step(cb);
  add_missing_step(cb);
  add_node_handle_missing_infer(cb);
  add_update_values(cb);
  add_code_step(cb);
  add_sort_group_steps(cb);
  add_sampling(cb);
  add_formula_engine(cb);
  add_node_step_analysis(cb);
  add_wrangle_c_docs(cb);
  return cb.build();
}

}  // namespace mvl::wrangle
