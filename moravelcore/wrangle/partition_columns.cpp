#include "partition_columns.hpp"

#include <map>
#include <string>

#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

constexpr const char* kPartitionColumns = "_PartitionColumns";

// Plain function pointers, filled once while the module builds its class.
std::map<std::string, PartitionMaker>& makers() {
  static std::map<std::string, PartitionMaker> m;
  return m;
}

PartitionMaker maker_of(const std::string& kind) {
  auto it = makers().find(kind);
  if (it == makers().end()) mvl::value_error("No partition columns of the kind " + kind);
  return it->second;
}

py::object partition_columns_call(py::handle self, py::handle part) {
  std::string kind = py::cast<std::string>(self.attr("_kind"));
  py::object made = maker_of(kind)(part, self.attr("_args"));
  if (py::len(made) != py::len(part))
    mvl::value_error("The " + kind + " columns have " + std::to_string(py::len(made)) + " rows for " +
                     std::to_string(py::len(part)) + " in the partition");
  // The partition's own labels on the new rows: a setitem whose index equals
  // the frame's takes the values as they stand, by position.
  made = made.attr("set_axis")(part.attr("index"));
  py::object out = part.attr("copy")(py::arg("deep") = false);
  py::object insert = out.attr("insert");
  for (py::handle label : made.attr("columns")) insert(py::len(out.attr("columns")), label, made[label]);
  return out;
}

void partition_columns_init(py::handle self, py::handle kind, py::handle args) {
  self.attr("_kind") = kind;
  self.attr("_args") = args;
}

py::object partition_columns_reduce(py::handle self) {
  return py::make_tuple(py::type::of(self), py::make_tuple(self.attr("_kind"), self.attr("_args")));
}

py::object partition_columns_tokenize(py::handle self) {
  return py::make_tuple(py::str(kPartitionColumns), self.attr("_kind"),
                        mvl::attr("dask.base", "tokenize")(self.attr("_args")));
}

}  // namespace

void register_partition_maker(const char* kind, PartitionMaker fn) { makers()[kind] = fn; }

py::object add_partition_columns(py::handle df, const char* kind, py::tuple args) {
  py::object attach = this_module()("WrangleC").attr(kPartitionColumns)(py::str(kind), args);
  py::object declared = df.attr("_meta");
  // pandas' own refusal of a column the frame already has.
  declared.attr("join")(maker_of(kind)(declared, args), py::arg("how") = "left");
  return df.attr("map_partitions")(attach, py::arg("meta") = attach(declared));
}

void add_partition_columns_class(mvl::ClassBuilder& cb) {
  mvl::ClassBuilder pc(kPartitionColumns, "moravelcore.wrangle");
  pc.qualname(std::string("WrangleC.") + kPartitionColumns);
  pc.doc("Adds the columns a step makes from one pandas partition to that partition, by position.");
  pc.method("__init__", {"self", mvl::Param("kind").str(), "args"}, impl<&partition_columns_init>);
  pc.method("__call__", {"self", "part"}, impl<&partition_columns_call>);
  pc.method("__reduce__", {"self"}, impl<&partition_columns_reduce>);
  pc.method("__dask_tokenize__", {"self"}, impl<&partition_columns_tokenize>);
  cb.attr(kPartitionColumns, pc.build());
}

}  // namespace mvl::wrangle
