#include "join_step.hpp"

#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

py::object join(py::handle df, py::handle step) {
  py::object conf = resolve_conn_conf(step);
  mvl::host_assert(is_conf(conf, "InMemoryConnConf"),
                   "Local moravelcore can only join in memory. Use Node for other connections");
  py::object right = conf.attr("df");
  py::object left_key = param(step, "LEFT_KEY_COLUMN_NAME");
  py::object right_key = param(step, "RIGHT_KEY_COLUMN_NAME");
  py::object how = py::str(param(step, "JOIN_TECHNIQUE")).attr("lower")();
  py::object suffix = param(step, "JOIN_SUFFIX_FOR_OVERLAP");
  py::object summary = param(step, "JOIN_SUMMARY_COLUMN");
  py::object eng = engine_of(df);
  // pandas-on-Spark's merge has no indicator.
  bool indicator = !eng_is(eng, {"SPARK"});

  Kw kw;
  kw("suffixes", py::make_tuple(py::str(""), suffix));
  if (indicator) kw("indicator", summary);
  if (mvl::eq(how, py::str("cross"))) {
    if (eng_is(eng, {"DASK", "RAPIDS_DASK", "SPARK"}))
      mvl::write_stdout("Cross join is experimental and might not work.\n");
    kw("how", py::str("cross"));
  } else {
    kw("how", how)("left_on", left_key)("right_on", right_key);
  }
  py::object res = call_kw(df.attr("merge"), py::make_tuple(right), kw);
  if (indicator && truthy(summary)) {
    py::dict m;
    m["_merge"] = py::str("_join_summary");
    res = res.attr("rename")(py::arg("columns") = m);
  }
  return res;
}

}  // namespace

void add_join_step(mvl::ClassBuilder& cb) { cb.static_method("_step_join", {"df", "step"}, impl<&join>); }

}  // namespace mvl::wrangle
