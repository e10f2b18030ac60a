#include "join_step.hpp"

#include <string>
#include <vector>

#include "choice_help.hpp"
#include "engines/engine.hpp"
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
// slip with "do not recognize join method". Names the merge knows besides
// (pandas 3's anti joins, asof) are still handed to it.
void check_join_technique(py::handle technique, py::handle how) {
  for (const std::string& t : join_techniques())
    if (mvl::eq(how, py::str(t))) return;
  for (const char* t : {"left_anti", "right_anti", "asof"})
    if (mvl::eq(how, py::str(t))) return;
  mvl::value_error("JOIN step parameter JOIN_TECHNIQUE is " + mvl::repr(technique) + ", which is no join technique" +
                   choice_help(how, join_techniques(), "techniques"));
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
  const FrameEngine& eng = frame_engine(df);
  bool indicator = eng.merge_indicator();

  Kw kw;
  kw("suffixes", py::make_tuple(py::str(""), suffix));
  if (indicator) kw("indicator", summary);
  if (mvl::eq(how, py::str("cross"))) {
    if (eng.cross_join_experimental())
      mvl::write_stdout("Cross join is experimental and might not work.\n");
    kw("how", py::str("cross"));
  } else {
    kw("how", how)("left_on", left_key)("right_on", right_key);
  }
  py::object res = call_kw(df.attr("merge"), py::make_tuple(eng.join_right(right)), kw);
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
