#include "wbk_classes.hpp"

namespace mvl::wbk {

namespace {

py::object util_cls(const char* name) { return mvl::pkg("util").attr(name); }

// int() of a number, truncating toward zero.
py::object to_int(py::handle v) { return mvl::int_type()(v); }

// The host's own comparison, so numpy and other number types compare by value
// (an int's own __gt__ answers NotImplemented for them).
bool cmp(py::handle a, py::handle b, int op) {
  int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), op);
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

// A size capped at the table's row count.
py::object capped(py::object size, py::handle total) {
  if (!size.is_none() && !total.is_none() && cmp(size, total, Py_GT))
    return py::reinterpret_borrow<py::object>(total);
  return size;
}

py::object ss_init(py::handle self, py::handle total_rows, py::handle sample_size_app,
                   py::handle sample_size_node, py::handle total_size_in_bytes, py::handle sampling_technique,
                   py::handle engine, py::handle run_steps_only_on_cloud) {
  self.attr("sampling_technique") = sampling_technique;
  self.attr("engine") = engine;
  self.attr("total_rows") = total_rows;
  self.attr("total_size_in_bytes") = total_size_in_bytes;
  self.attr("sample_size_app") = sample_size_app;
  self.attr("sample_size_node") = sample_size_node;
  self.attr("sample_size_app_percentage") = self.attr("_calculate_percentage")();
  self.attr("run_steps_only_on_cloud") = run_steps_only_on_cloud;
  return py::none();
}

py::object ss_create_from_dict(py::handle sampling_settings_dict) {
  py::object s = cls("SamplingSettings")();
  for (const char* k :
       {"total_rows", "sample_size_app", "sample_size_node", "total_size_in_bytes", "sampling_technique"})
    deserialize(s, sampling_settings_dict, k);
  py::dict eng;
  eng["enum_class"] = mvl::pkg("base_def").attr("MVLEng");
  deserialize(s, sampling_settings_dict, "engine", eng);
  deserialize(s, sampling_settings_dict, "run_steps_only_on_cloud");
  return s;
}

py::object ss_create_empty() {
  return cls("SamplingSettings")(py::none(), py::none(), py::none(), py::none());
}

py::object ss_initialize(py::handle self) {
  py::object total = self.attr("total_rows");
  // Compared as the host compares, whatever number type the threshold is.
  py::object all_threshold = mvl::pkg("base_def").attr("BaseDef").attr("SAMPLING_SIZE_DEFAULT_ALL_THRESHOLD");
  if (total.is_none() || cmp(total, all_threshold, Py_LE))
    self.attr("_initialize_for_all")();
  else
    self.attr("_initialize_for_top")();
  return py::none();
}

py::object ss_initialize_for_all(py::handle self) {
  self.attr("sampling_technique") = py::str("All");
  self.attr("_set_percentage")(100);
  self.attr("change_with_sample_size_app")(self.attr("total_rows"), py::arg("round_rows") = false);
  return py::none();
}

py::object ss_initialize_for_top(py::handle self) {
  self.attr("sampling_technique") = py::str("Top");
  py::object pct = self.attr("_calculate_initial_row_count_percentage")(self.attr("total_rows"));
  self.attr("change_with_percentage")(pct);
  return py::none();
}

py::object ss_change_with_sampling_technique(py::handle self, py::handle sampling_technique) {
  self.attr("sampling_technique") = sampling_technique;
  if (!sampling_technique.is_none() && mvl::eq(sampling_technique, py::str("All")))
    self.attr("_initialize_for_all")();
  return py::none();
}

py::object ss_change_with_percentage(py::handle self, py::handle percentage) {
  self.attr("_set_percentage")(percentage);
  py::object total = self.attr("total_rows");
  // Without a row count there is nothing to size: the sizes stay as they are.
  if (total.is_none()) return py::none();
  py::object size = to_int(util_cls("MathUtil").attr("calculate_with_percentage")(total, percentage));
  self.attr("_set_sample_size_app_and_node")(size);
  return py::none();
}

py::object ss_change_with_sample_size_app(py::handle self, py::handle sample_size_app,
                                          py::handle round_rows) {
  py::object size = py::reinterpret_borrow<py::object>(sample_size_app);
  if (mvl::truthy(round_rows)) size = self.attr("_round_number")(size);
  self.attr("_set_sample_size_app_and_node")(size, round_rows);
  self.attr("_set_percentage")(self.attr("_calculate_percentage")());
  return py::none();
}

py::object ss_change_with_sample_size_node(py::handle self, py::handle sample_size_node,
                                           py::handle round_rows) {
  py::object size = py::reinterpret_borrow<py::object>(sample_size_node);
  if (mvl::truthy(round_rows)) size = self.attr("_round_number")(size);
  py::object total = self.attr("total_rows");
  // A sample never holds more rows than the table.
  self.attr("sample_size_node") = capped(size, total);
  return py::none();
}

py::object ss_calculate_percentage(py::handle self) {
  py::object total = self.attr("total_rows");
  if (total.is_none() || mvl::eq(total, py::int_(0))) return py::int_(100);
  return to_int(util_cls("MathUtil").attr("to_percentage")(self.attr("sample_size_app"), total));
}

py::object ss_set_sample_size_app_and_node(py::handle self, py::handle sample_size, py::handle round_rows) {
  py::object size = py::reinterpret_borrow<py::object>(sample_size);
  if (mvl::truthy(round_rows)) size = self.attr("_round_number")(size);
  py::object total = self.attr("total_rows");
  size = capped(size, total);
  if (mvl::eq(self.attr("sample_size_app"), self.attr("sample_size_node")) ||
      mvl::eq(self.attr("sample_size_app_percentage"), py::int_(100)))
    self.attr("sample_size_node") = size;
  self.attr("sample_size_app") = size;
  return py::none();
}

py::object ss_set_percentage(py::handle self, py::handle percentage) {
  py::object p = py::reinterpret_borrow<py::object>(percentage);
  if (cmp(p, py::int_(1), Py_LT))
    p = py::int_(1);
  else if (cmp(p, py::int_(100), Py_GT))
    p = py::int_(100);
  self.attr("sample_size_app_percentage") = p;
  return py::none();
}

py::object ss_round_number(py::handle number) {
  return util_cls("NumberUtil").attr("round_number_to_readable_number")(number);
}

py::object ss_calculate_initial_row_count_percentage(py::handle estimated_total_rows) {
  static const std::pair<long, int> table[] = {{10000, 100}, {25000, 50}, {50000, 20},
                                               {100000, 10}, {250000, 5}, {500000, 2}};
  for (auto [bound, pct] : table)
    if (cmp(estimated_total_rows, py::int_(bound), Py_LT)) return py::int_(pct);
  return py::int_(1);
}

py::object technique_key(py::handle s) {
  py::object t = s.attr("sampling_technique");
  return py::isinstance<py::str>(t) ? t.attr("upper")() : t;
}

py::object ss_eq(py::handle self, py::handle o) {
  if (!mvl::is_instance(o, cls("SamplingSettings"))) return py::bool_(false);
  py::handle x = self, y = o;
  bool same = mvl::eq(technique_key(x), technique_key(y)) &&
              mvl::eq(x.attr("sample_size_app"), y.attr("sample_size_app")) &&
              mvl::eq(x.attr("sample_size_node"), y.attr("sample_size_node")) &&
              mvl::eq(x.attr("engine"), y.attr("engine")) &&
              mvl::eq(x.attr("run_steps_only_on_cloud"), y.attr("run_steps_only_on_cloud"));
  return py::bool_(same);
}

py::object ss_create_eng_conf(py::handle self) {
  py::object eng = self.attr("engine");
  py::object mvl_eng = mvl::pkg("base_def").attr("MVLEng");
  py::module_ rb = mvl::pkg("req_base");
  static const std::pair<const char*, const char*> table[] = {
      {"AUTO", "AutoEngConf"},     {"PANDAS", "PandasEngConf"},          {"DASK", "DaskEngConf"},
      {"RAPIDS", "RapidsEngConf"}, {"RAPIDS_DASK", "RapidsDaskEngConf"}, {"SPARK", "SparkEngConf"}};
  for (auto [member, klass] : table)
    if (mvl::eq(eng, mvl_eng.attr(member))) return rb.attr(klass)();
  return rb.attr("AutoEngConf")();
}

}  // namespace

py::object build_sampling_settings(const std::string& module, py::object engine_default) {
  ClassBuilder b("SamplingSettings", module);
  b.method("__init__",
           {"self", Param("total_rows").none(), Param("sample_size_app").none(),
            Param("sample_size_node").none(), Param("total_size_in_bytes").none(),
            Param("sampling_technique").str().def(py::str("All")), Param("engine").def(engine_default),
            Param("run_steps_only_on_cloud").def(py::bool_(false)), varargs(), varkw()},
           impl<&ss_init>);
  static_method_by_name(b, "create_from_dict", Param("sampling_settings_dict").dict(),
                        impl<&ss_create_from_dict>);
  b.static_method("create_empty", {}, impl<&ss_create_empty>);
  b.method("initialize", {"self"}, impl<&ss_initialize>);
  b.method("_initialize_for_all", {"self"}, impl<&ss_initialize_for_all>);
  b.method("_initialize_for_top", {"self"}, impl<&ss_initialize_for_top>);
  b.method("change_with_sampling_technique", {"self", Param("sampling_technique").str()},
           impl<&ss_change_with_sampling_technique>);
  b.method("change_with_percentage", {"self", Param("percentage").hint("int")},
           impl<&ss_change_with_percentage>);
  b.method("change_with_sample_size_app",
           {"self", Param("sample_size_app").hint("int"), Param("round_rows").def(py::bool_(true))},
           impl<&ss_change_with_sample_size_app>);
  b.method("change_with_sample_size_node",
           {"self", Param("sample_size_node").hint("int"), Param("round_rows").def(py::bool_(true))},
           impl<&ss_change_with_sample_size_node>);
  b.method("_calculate_percentage", {"self"}, impl<&ss_calculate_percentage>);
  b.method("_set_sample_size_app_and_node",
           {"self", Param("sample_size").hint("int"), Param("round_rows").def(py::bool_(true))},
           impl<&ss_set_sample_size_app_and_node>);
  b.method("_set_percentage", {"self", Param("percentage").hint("int")}, impl<&ss_set_percentage>);
  b.static_method("_round_number", {Param("number").hint("int")}, impl<&ss_round_number>);
  b.static_method("_calculate_initial_row_count_percentage", {Param("estimated_total_rows").hint("int")},
                  impl<&ss_calculate_initial_row_count_percentage>);
  b.method("__eq__", {"self", "o"}, impl<&ss_eq>);
  b.method("create_eng_conf", {"self"}, impl<&ss_create_eng_conf>);
  return b.build();
}

}  // namespace mvl::wbk
