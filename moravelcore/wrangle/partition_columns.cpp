/*
 * Adds or replaces columns of a Dask frame one partition at a time, matching rows by position.
 * While the graph is built, a maker's kind and arguments are wrapped in a picklable callable and
 * handed to map_partitions; when a task runs, the callable finds the maker in a per-process table,
 * has it compute the new columns and places them on a shallow copy of the partition. A maker must
 * therefore be registered in a process before a partition is handled there. The narrower path
 * sends selected columns as separate Series and rebuilds a frame from them for the function.
 */
#include "partition_columns.hpp"

#include <map>
#include <string>

#include "engines/dask/dask_engine.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

constexpr const char* kPartitionColumns = "_PartitionColumns";
constexpr const char* kColumnsFrame = "_ColumnsFrame";

// Plain function pointers, filled once while the module builds its class.
std::map<std::string, PartitionMaker>& makers() {
  // Built on first use, so a registration from another source file does not depend on the order in
  // which statics are initialised.
  static std::map<std::string, PartitionMaker> m;
  return m;
}

PartitionMaker maker_of(const std::string& kind) {
  // find, not operator[], which would insert a null function pointer for an unknown kind and hand
  // it back to be called.
  auto it = makers().find(kind);
  if (it == makers().end()) mvl::value_error("No partition columns of the kind " + kind);
  return it->second;
}

// The columns of `made` (one row per row of `part`, in its order) on a
// shallow copy of `part`: inserted last, or set as setitem sets them.
py::object place_columns(py::handle part, py::object made, bool replace, const std::string& kind) {
  // Checked before the labels are replaced, so a maker that drops or adds rows fails with its kind
  // and both counts named.
  if (py::len(made) != py::len(part))
    mvl::value_error("The " + kind + " columns have " + std::to_string(py::len(made)) + " rows for " +
                     std::to_string(py::len(part)) + " in the partition");
  // The partition's own labels on the new rows: a setitem whose index equals
  // the frame's takes the values as they stand, by position.
  made = made.attr("set_axis")(part.attr("index"));
  py::object out = part.attr("copy")(py::arg("deep") = false);
  py::object insert = out.attr("insert");
  if (replace) {
    // Not setitem: `out` has no holder but this call, which pandas' reference
    // count check takes for chained assignment (a FutureWarning on pandas 2,
    // ChainedAssignmentError on 3). isetitem and insert place the column as
    // setitem would, with no check: over every column of that label, else
    // last.
    py::object isetitem = out.attr("isetitem");
    for (py::handle label : made.attr("columns")) {
      py::object values = made[label];
      py::object columns = out.attr("columns");
      if (!columns.contains(label)) {
        insert(py::len(columns), label, values);
        continue;
      }
      // A label may stand more than once: with columns a, b, a and the label a this gives 0 and 2,
      // and both places take the new values.
      py::list at = columns.attr("get_indexer_for")(py::list(py::make_tuple(label))).attr("tolist")();
      for (py::handle i : at) isetitem(i, values);
    }
    return out;
  }
  // insert refuses a label the frame already has, so without `replace` a clash raises instead of
  // overwriting.
  for (py::handle label : made.attr("columns")) insert(py::len(out.attr("columns")), label, made[label]);
  return out;
}

py::object partition_columns_call(py::handle self, py::handle part) {
  std::string kind = py::cast<std::string>(self.attr("_kind"));
  py::object made = maker_of(kind)(part, self.attr("_args"));
  return place_columns(part, made, truthy(self.attr("_replace")), kind);
}

// args: (fn, name). One column of fn's values, a scalar spread over the rows.
py::object called_column(py::handle part, py::handle args) {
  py::handle name = args[py::int_(1)];
  py::object values = args[py::int_(0)](part);
  py::object series = mvl::attr("pandas", "Series");
  // The partition's index gives a scalar its length: 5 over three rows becomes 5, 5, 5.
  if (!py::isinstance(values, series)) values = series(values, py::arg("index") = part.attr("index"));
  return values.attr("rename")(name).attr("to_frame")();
}

void partition_columns_init(py::handle self, py::handle kind, py::handle args, py::handle replace) {
  self.attr("_kind") = kind;
  self.attr("_args") = args;
  // Stored as a plain bool, so that 1 and True give the same pickle and the same token.
  self.attr("_replace") = py::bool_(truthy(replace));
}

py::object partition_columns_reduce(py::handle self) {
  // Unpickling calls the class with these three values in the order __init__ takes them. Only the
  // kind's name travels, not the function pointer, which would mean nothing in another process.
  return py::make_tuple(py::type::of(self),
                        py::make_tuple(self.attr("_kind"), self.attr("_args"), self.attr("_replace")));
}

py::object partition_columns_tokenize(py::handle self) {
  // Dask names tasks by this token, so everything that changes the result has to be in it: two
  // callables differing only in `_replace` must not share a name.
  return py::make_tuple(py::str(kPartitionColumns), self.attr("_kind"),
                        mvl::attr("dask.base", "tokenize")(self.attr("_args")), self.attr("_replace"));
}

// fn(frame of the columns given, under their labels, in their order).
py::object columns_frame_call(py::handle self, py::handle first, mvl::Args& a) {
  py::dict columns = columns_by_label(self.attr("_labels"), first, a);
  // copy=False keeps the Series' arrays shared, so a function that writes into this frame in place
  // could reach the partition's own data.
  py::object frame = mvl::attr("pandas", "DataFrame")(columns, py::arg("copy") = false);
  return self.attr("_fn")(frame);
}

void columns_frame_init(py::handle self, py::handle fn, py::handle labels) {
  self.attr("_fn") = fn;
  self.attr("_labels") = mvl::attr("builtins", "tuple")(labels);
}

py::object columns_frame_reduce(py::handle self) {
  return py::make_tuple(py::type::of(self), py::make_tuple(self.attr("_fn"), self.attr("_labels")));
}

py::object columns_frame_tokenize(py::handle self) {
  return py::make_tuple(py::str(kColumnsFrame), mvl::attr("dask.base", "tokenize")(self.attr("_fn")),
                        self.attr("_labels"));
}

}  // namespace

py::dict columns_by_label(py::handle labels, py::handle first, const mvl::Args& a) {
  // `first` is counted apart from the varargs: three labels need `first` and two more.
  if (static_cast<Py_ssize_t>(py::len(labels)) != a.n_varargs() + 1)
    mvl::value_error("The partition's columns are " + std::to_string(a.n_varargs() + 1) + " for " +
                     std::to_string(py::len(labels)) + " labels");
  py::dict columns;
  columns[labels[py::int_(0)]] = first;
  // Shifted by one because label 0 went to `first`: vararg 0 belongs to label 1.
  for (Py_ssize_t i = 0; i < a.n_varargs(); ++i) columns[labels[py::int_(i + 1)]] = a.vararg(i);
  return columns;
}

py::object map_read_columns(py::handle df, py::handle read, py::handle fn, py::handle meta) {
  // A null `meta` is left out of the call altogether, which is what makes Dask infer it; None
  // would be a value of its own.
  auto own_map = [&] {
    return meta ? read.attr("map_partitions")(fn, py::arg("meta") = meta) : read.attr("map_partitions")(fn);
  };
  // Identity, not equality: == on a Dask frame would build an elementwise comparison.
  if (read.is(df)) return own_map();
  py::list labels = read.attr("columns").attr("tolist")();
  // With no columns there is no Series to pass as `first`, which the callable requires.
  if (py::len(labels) == 0) return own_map();
  py::list args;
  args.append(this_module()("WrangleC").attr(kColumnsFrame)(fn, labels));
  // Taken from `df`, not `read`, in the order of `labels`, since the callable pairs Series and
  // labels by position alone.
  for (py::handle label : labels) args.append(df[label]);
  Kw kw;
  if (meta) kw("meta", py::reinterpret_borrow<py::object>(meta));
  return call_kw(mvl::attr("dask.dataframe", "map_partitions"), py::tuple(args), kw);
}

void register_partition_maker(const char* kind, PartitionMaker fn) { makers()[kind] = fn; }

py::object set_partition_column(py::handle df, py::handle name, py::handle fn, py::handle meta) {
  py::object attach =
      this_module()("WrangleC").attr(kPartitionColumns)(py::str("called"), py::make_tuple(fn, name), true);
  if (!meta) return df.attr("map_partitions")(attach);
  py::object empty = mvl::attr("dask.dataframe.utils", "make_meta")(meta);
  // A Series meta takes the new column's name here, as called_column renames the real values; a
  // frame keeps its own labels.
  if (!py::isinstance(empty, mvl::attr("pandas", "DataFrame")))
    empty = empty.attr("rename")(name).attr("to_frame")();
  // The declared frame goes through the same placement as the partitions, so its column order
  // matches theirs: a replaced column keeps its place, a new one comes last.
  py::object declared = place_columns(df.attr("_meta"), empty, true, "called");
  return df.attr("map_partitions")(attach, py::arg("meta") = declared);
}

py::object set_read_column(py::handle df, py::handle read, py::handle name, py::handle fn, py::handle meta) {
  // assign takes its columns as keywords, so only a text can name one; the other cases go through
  // the callable, which accepts other labels.
  if (read.is(df) || !meta || !PyUnicode_Check(name.ptr())) return set_partition_column(df, name, fn, meta);
  py::object empty = mvl::attr("dask.dataframe.utils", "make_meta")(meta);
  if (!py::isinstance(empty, mvl::attr("pandas", "Series"))) return set_partition_column(df, name, fn, meta);
  py::object values = map_read_columns(df, read, fn, empty.attr("rename")(name));
  py::dict column;
  column[name] = values;
  return dask_assigned(df, column);
}

py::object add_partition_columns(py::handle df, const char* kind, py::tuple args) {
  // `replace` is left at its default of false, so a partition's columns are inserted and never
  // overwritten.
  py::object attach = this_module()("WrangleC").attr(kPartitionColumns)(py::str(kind), args);
  py::object declared = df.attr("_meta");
  // pandas' own refusal of a column the frame already has.
  declared.attr("join")(maker_of(kind)(declared, args), py::arg("how") = "left");
  return df.attr("map_partitions")(attach, py::arg("meta") = attach(declared));
}

void add_partition_columns_class(mvl::ClassBuilder& cb) {
  register_partition_maker("called", &called_column);
  mvl::ClassBuilder pc(kPartitionColumns, "moravelcore.wrangle");
  // Pickle finds a class by its module and qualified name, so this has to match the attribute of
  // WrangleC it is stored under below.
  pc.qualname(std::string("WrangleC.") + kPartitionColumns);
  pc.doc("Adds the columns a step makes from one pandas partition to that partition, by position.");
  pc.method("__init__",
            {"self", mvl::Param("kind").str(), "args", mvl::Param("replace").def(py::bool_(false))},
            impl<&partition_columns_init>);
  pc.method("__call__", {"self", "part"}, impl<&partition_columns_call>);
  pc.method("__reduce__", {"self"}, impl<&partition_columns_reduce>);
  pc.method("__dask_tokenize__", {"self"}, impl<&partition_columns_tokenize>);
  cb.attr(kPartitionColumns, pc.build());
  mvl::ClassBuilder cf(kColumnsFrame, "moravelcore.wrangle");
  cf.qualname(std::string("WrangleC.") + kColumnsFrame);
  cf.doc("Calls a partition function with a frame of the columns one partition's Series give.");
  cf.method("__init__", {"self", "fn", "labels"}, impl<&columns_frame_init>);
  cf.method("__call__", {"self", "first", mvl::varargs("more")}, impl<&columns_frame_call>);
  cf.method("__reduce__", {"self"}, impl<&columns_frame_reduce>);
  cf.method("__dask_tokenize__", {"self"}, impl<&columns_frame_tokenize>);
  cb.attr(kColumnsFrame, cf.build());
}

}  // namespace mvl::wrangle
