#include "join_step.hpp"

#include <mvl/own_label.hpp>
#include <string>
#include <vector>

#include "choice_help.hpp"
#include "engines/engine.hpp"
#include "formula_help.hpp"
#include "param_shapes.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

std::vector<py::object> key_list(py::handle key) {
  std::vector<py::object> out;
  if (py::isinstance<py::list>(key) || py::isinstance<py::tuple>(key)) {
    for (py::handle k : key) out.push_back(py::reinterpret_borrow<py::object>(k));
  } else {
    out.push_back(py::reinterpret_borrow<py::object>(key));
  }
  return out;
}

bool listed(const std::vector<py::object>& keys, py::handle name) {
  for (const py::object& k : keys)
    if (mvl::eq(k, name)) return true;
  return false;
}

}  // namespace

// A Dask merge declares the types of its empty inputs, and pandas-on-Spark
// the types of its inputs, but the columns of a side that may find no match
// gain missing cells: integers become floats and booleans objects in each
// partition that has such a row (pandas' merge; Spark's nulls compute so),
// others keep theirs. The frame declares the type that holds the missing
// cells, and every partition is cast to it. Booleans become the nullable
// type: Dask turns object columns into texts at some computes, and a Spark
// column cannot be declared objects.
py::object declare_missing(py::object res, py::handle left, py::handle right, py::handle how,
                           py::handle left_key, py::handle right_key, py::handle suffix) {
  std::string h = py::cast<std::string>(how);
  bool left_gains = h == "right" || h == "outer", right_gains = h == "left" || h == "outer";
  if (!left_gains && !right_gains) return res;
  std::vector<py::object> lk = key_list(left_key), rk = key_list(right_key), shared;
  for (size_t i = 0; i < lk.size() && i < rk.size(); ++i)
    if (mvl::eq(lk[i], rk[i])) shared.push_back(lk[i]);
  py::object left_cols = left.attr("columns");
  py::dict cast;
  py::object dtypes = res.attr("dtypes");
  py::object result_cols = res.attr("columns");
  auto mark = [&](py::handle name) {
    if (!result_cols.contains(name)) return;
    py::object dtype = dtypes[name];
    std::string kind = mvl::str(dtype.attr("kind"));
    bool numpy = py::isinstance(dtype, mvl::attr("numpy", "dtype"));
    if (!numpy) return;
    if (kind == "i" || kind == "u") cast[name] = py::str("float64");
    if (kind == "b") cast[name] = py::str("boolean");
  };
  if (left_gains)
    for (py::handle c : left_cols)
      if (!listed(shared, c)) mark(c);
  if (right_gains)
    for (py::handle c : right.attr("columns")) {
      if (listed(shared, c)) continue;
      mark(left_cols.contains(c) ? py::object(py::str(c).attr("__add__")(suffix))
                                 : py::reinterpret_borrow<py::object>(c));
    }
  if (py::len(cast) == 0) return res;
  return res.attr("astype")(cast);
}

namespace {

// Refused before the merge with the techniques listed: pandas 2 answers a
// slip with "do not recognize join method". pandas 3's anti joins are still
// handed to it; "asof" is refused too: merge knows the name but fails on it
// with an AssertionError of no text (an asof join is merge_asof's).
void check_join_technique(py::handle technique, py::handle how) {
  for (const std::string& t : join_techniques())
    if (mvl::eq(how, py::str(t))) return;
  for (const char* t : {"left_anti", "right_anti"})
    if (mvl::eq(how, py::str(t))) return;
  mvl::value_error("JOIN step parameter JOIN_TECHNIQUE is " + mvl::repr(technique) + ", which is no join technique" +
                   choice_help(how, join_techniques(), "techniques"));
}

// The label names one column of the frame; an unhashable one is left to
// the merge to report.
bool one_column(py::handle frame, py::handle columns, py::handle name) {
  int has = PySequence_Contains(columns.ptr(), name.ptr());
  if (has < 0) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw py::error_already_set();
    PyErr_Clear();
  }
  return has == 1 && !py::isinstance(frame[name], mvl::attr("pandas", "DataFrame"));
}

// A pair of keys whose merge may hold -0.0 apart from 0.0 is merged on
// columns of our own, the keys with -0.0 read as 0.0 (each in its type),
// dropped after: the key columns keep their cells. A key named alike on
// both sides is one column of the result, the left cell where the row has
// one and the right one else, as the merge gives it; the right key goes to
// the merge under a label of our own for that.
py::object plus_zero(py::object column) {
  return column.attr("__add__")(0.0).attr("astype")(column.attr("dtype"));
}

struct ZeroKeys {
  py::list own;                                      // the labels to drop
  std::vector<std::pair<py::object, py::str>> same;  // key name, the right key's own label
};

// The frames and keys to merge on made so where a pair of keys needs it
// (false: all as they are).
bool zero_keys(const FrameEngine& eng, py::object& left, py::object& right, py::object& left_on,
               py::object& right_on, ZeroKeys& z) {
  std::vector<py::object> lk = key_list(left_on), rk = key_list(right_on);
  if (lk.size() != rk.size()) return false;
  py::object left_cols = left.attr("columns"), right_cols = right.attr("columns");
  if (py::len(left_cols.attr("names")) != 1 || py::len(right_cols.attr("names")) != 1) return false;
  std::vector<bool> zeros(lk.size());
  bool any = false;
  for (size_t i = 0; i < lk.size(); ++i) {
    if (!one_column(left, left_cols, lk[i]) || !one_column(right, right_cols, rk[i])) continue;
    zeros[i] = eng.merge_parts_zeros(left[lk[i]].attr("dtype"), right[rk[i]].attr("dtype"));
    any = any || zeros[i];
  }
  if (!any) return false;
  left = left.attr("copy")(py::arg("deep") = false);
  right = right.attr("copy")(py::arg("deep") = false);
  py::list lon, ron;
  for (size_t i = 0; i < lk.size(); ++i) {
    if (!zeros[i]) {
      lon.append(lk[i]);
      ron.append(rk[i]);
      continue;
    }
    py::object right_name = rk[i];
    if (mvl::eq(lk[i], rk[i])) {
      py::str label(mvl::own_label("__mvl_right_key_" + std::to_string(i) + "__", {left_cols, right_cols}));
      py::list names;
      for (py::handle c : right.attr("columns"))
        names.append(mvl::eq(c, rk[i]) ? py::object(label) : py::reinterpret_borrow<py::object>(c));
      right.attr("columns") = names;
      z.same.emplace_back(lk[i], label);
      z.own.append(label);
      right_name = label;
    }
    py::str key(mvl::own_label("__mvl_key_" + std::to_string(i) + "__", {left_cols, right_cols}));
    set_column(left, key, plus_zero(left[lk[i]]));
    set_column(right, key, plus_zero(right[right_name]));
    z.own.append(key);
    lon.append(key);
    ron.append(key);
  }
  left_on = lon;
  right_on = ron;
  return true;
}

py::object zero_keys_merged(py::object res, const ZeroKeys& z, py::handle how) {
  // Every row of these joins has a left row.
  bool left_rows = false;
  for (const char* h : {"left", "inner", "left_anti"}) left_rows = left_rows || mvl::eq(how, py::str(h));
  for (const auto& [name, right_label] : z.same) {
    if (left_rows) break;
    py::object key = res[name];
    set_column(res, name, key.attr("mask")(key.attr("isna")(), res[right_label]));
  }
  return res.attr("drop")(py::arg("columns") = z.own);
}

py::object names_of_tuple(py::handle frame, py::handle key) {
  if (!PyTuple_Check(key.ptr())) return py::reinterpret_borrow<py::object>(key);
  int has = PySequence_Contains(frame.attr("columns").ptr(), key.ptr());
  if (has < 0) throw py::error_already_set();
  py::object names = py::reinterpret_borrow<py::object>(key);
  return has ? names : py::object(py::list(names));
}

// The key's first name the frame lacks, named with the frame's columns
// (the error's kind kept); false where the frame has every name.
bool explain_missing_key(py::error_already_set& e, py::handle frame, py::handle key, const char* param_name) {
  if (!e.matches(PyExc_KeyError)) return false;
  try {
    py::object columns = frame.attr("columns");
    py::list keys;
    if (PyList_Check(key.ptr())) keys = py::reinterpret_borrow<py::list>(key);
    else keys.append(key);
    for (py::handle k : keys) {
      int has = PySequence_Contains(columns.ptr(), k.ptr());
      if (has < 0) throw py::error_already_set();
      if (has) continue;
      e.value().attr("args") =
          py::make_tuple(py::str(std::string("JOIN step parameter ") + param_name + ": " +
                                 missing_column_text(k, columns)));
      return true;
    }
  } catch (py::error_already_set& inner) {
    mvl::catch_only(inner);  // explaining must never hide the error it explains
  }
  return false;
}

py::object join_step_join(py::handle df, py::handle step) {
  py::object conf = resolve_conn_conf(step);
  // Raised under python -O too: without it the step fails on the missing
  // frame with a bare AttributeError.
  if (!is_conf(conf, "InMemoryConnConf"))
    mvl::assertion_error("Local moravelcore can only join in memory. Use Node for other connections: give "
                         "the JOIN step its right-hand frame as step.step_params[StepParam.CONN_CONF] = "
                         "InMemoryConnConf(df=<frame>), or run it on a Worker Node (its connection here is " +
                         (conf.is_none() ? std::string("none") : mvl::type_name(conf)) + ")");
  py::object right = conf.attr("df");
  // A worksheet file keeps no frame held in memory: a JOIN read back from
  // one names its connection's kind and nothing else.
  if (right.is_none()) {
    py::object name = param_or(step, "RIGHT_WBK_NAME", py::none());
    std::string whose = name.is_none() ? std::string() : " (the data of " + mvl::str(py::repr(name)) + ")";
    mvl::value_error("The JOIN step has no right-hand data frame" + whose +
                     ": its in-memory connection holds none, as when it is read back from a worksheet file, "
                     "which keeps no in-memory frame. Give the step its frame again before running it: "
                     "step.step_params[StepParam.CONN_CONF] = InMemoryConnConf(df=<frame>)");
  }
  py::object left_key = param(step, "LEFT_KEY_COLUMN_NAME");
  py::object right_key = param(step, "RIGHT_KEY_COLUMN_NAME");
  py::object technique = param(step, "JOIN_TECHNIQUE");
  py::object how = py::str(technique).attr("lower")();
  check_join_technique(technique, how);
  py::object suffix = param(step, "JOIN_SUFFIX_FOR_OVERLAP");
  py::object summary = param(step, "JOIN_SUMMARY_COLUMN");
  // 0, 1 and numpy's truths as the flag pandas' merge takes ("indicator
  // option can only accept boolean or string arguments").
  if (is_flag(summary) && !PyBool_Check(summary.ptr())) summary = py::bool_(truthy(summary));
  const FrameEngine& eng = frame_engine(df);
  bool indicator = eng.merge_indicator();

  Kw kw;
  kw("suffixes", py::make_tuple(py::str(""), suffix));
  if (indicator) kw("indicator", summary);
  py::object left = py::reinterpret_borrow<py::object>(df), to;
  ZeroKeys z;
  bool zeros = false;
  if (mvl::eq(how, py::str("cross"))) {
    if (eng.cross_join_experimental())
      mvl::write_stdout("Cross join is experimental and might not work.\n");
    kw("how", py::str("cross"));
    to = eng.join_right(right);
  } else {
    to = eng.join_right(right);
    // A tuple that labels no column is its names, as pandas reads it (Dask:
    // "<class 'tuple'> not a supported type for partitioning_index").
    left_key = names_of_tuple(df, left_key);
    right_key = names_of_tuple(right, right_key);
    py::object left_on = left_key, right_on = right_key;
    zeros = zero_keys(eng, left, to, left_on, right_on, z);
    kw("how", how)("left_on", left_on)("right_on", right_on);
  }
  py::object res;
  try {
    res = call_kw(left.attr("merge"), py::make_tuple(to), kw);
  } catch (py::error_already_set& e) {
    // A key the frame lacks: pandas' bare KeyError 'ctiy'.
    if (!mvl::eq(how, py::str("cross")) && !explain_missing_key(e, df, left_key, "LEFT_KEY_COLUMN_NAME"))
      explain_missing_key(e, right, right_key, "RIGHT_KEY_COLUMN_NAME");
    throw;
  }
  if (zeros) res = zero_keys_merged(res, z, how);
  res = eng.declare_merged(res, df, right, how, left_key, right_key, suffix);
  if (indicator && truthy(summary)) {
    py::dict m;
    m["_merge"] = py::str("_join_summary");
    res = res.attr("rename")(py::arg("columns") = m);
  }
  return res;
}

}  // namespace

void add_join_step(mvl::ClassBuilder& cb) {
  cb.static_method("_step_join", {"df", "step"}, impl<&join_step_join>);
}

}  // namespace mvl::wrangle
