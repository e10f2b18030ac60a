#include "split_step.hpp"
#include "param_shapes.hpp"

#include "engines/engine.hpp"
#include "partition_columns.hpp"
#include "pattern_steps.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

// The segments of one partition's cells (args: column, pattern, limit,
// names, type). A partition's own split makes only the segments its cells
// have: every partition gets all the limit allows, missing where a cell has
// fewer, in the one type pandas' split gives texts of the column's type.
py::object split_part(py::handle part, py::handle args) {
  py::object names = args[py::int_(3)];
  py::object parts = split_expand(part[args[py::int_(0)]], args[py::int_(1)], args[py::int_(2)]);
  py::object frame = mvl::attr("pandas", "DataFrame");
  py::object every = mvl::attr("builtins", "range")(py::len(names));
  parts = frame.attr("reindex")(parts, py::arg("columns") = every, py::arg("fill_value") = py::none());
  parts = parts.attr("astype")(args[py::int_(4)]);
  parts.attr("columns") = names;
  return parts;
}

// The number of segments pandas' split of one partition makes (the most of
// any cell), in each of its rows (args: column, pattern, limit, label): the
// whole column's is the most of its partitions'.
py::object split_width_part(py::handle part, py::handle args) {
  py::object parts = split_expand(part[args[py::int_(0)]], args[py::int_(1)], args[py::int_(2)]);
  py::object width = mvl::attr("numpy", "full")(py::len(part), py::len(parts.attr("columns")),
                                                py::arg("dtype") = "int64");
  py::dict column;
  column[args[py::int_(3)]] = width;
  return mvl::attr("pandas", "DataFrame")(column);
}

// Only texts split. pandas refuses a column of numbers, truths or dates by
// its accessor's name, Dask by parsing a made-up cell of the column's type
// ("invalid literal for int()") and Spark by its own types: said once, in
// the step's words, before any engine is asked.
void check_split_texts(py::handle df, py::handle name) {
  py::object column = df[name];
  py::object dtype = py::getattr(column, "dtype", py::none());
  // A categorical is read by its categories' type (pandas: "Can only use
  // .str accessor with string values!").
  py::object cells = dtype;
  if (!dtype.is_none() && mvl::is_instance(dtype, mvl::attr("pandas", "CategoricalDtype")))
    cells = dtype.attr("categories").attr("dtype");
  py::object kind = cells.is_none() ? py::none() : py::getattr(cells, "kind", py::none());
  if (!PyUnicode_Check(kind.ptr())) return;
  const std::string k = mvl::str(kind);
  if (k.size() != 1 || std::string_view("biufcmM").find(k[0]) == std::string_view::npos) return;
  const std::string type = cells.is(dtype) ? mvl::str(dtype) : mvl::str(dtype) + " of " + mvl::str(cells);
  mvl::attribute_error("SPLIT_COLUMN of the column " + mvl::repr(name) + ": its cells are " + type +
                       ", not texts; change its type to Text first (a CHANGE_COLUMN_TYPE step)");
}

py::object split_column(py::handle df, py::handle step) {
  const FrameEngine& eng = frame_engine(df);
  py::object name = param(step, "COLUMN_NAME");
  py::object pat = param(step, "SPLIT_USING");
  py::object n = param_or(step, "NUMBER_OF_SPLITS", py::int_(-1));
  // pandas makes every cell missing for a decimal count (pandas 3 fails),
  // though it names a whole number of splits.
  if (whole_float(n)) n = py::int_(py::float_(n).attr("__int__")());
  // None is no limit to pandas, as -1 is; pandas-on-Spark compares it with
  // a number and fails.
  if (n.is_none() && std::string_view(eng.name()) == "SPARK") n = py::int_(-1);
  check_split_texts(df, name);
  return eng.split_column(df, name, pat, n);
}

}  // namespace

// The type of pandas' split of texts of the column's type.
py::object segment_type(py::handle column, py::handle pat, py::handle n) {
  py::list one;
  one.append(py::str("x"));
  py::object sample = mvl::attr("pandas", "Series")(one, py::arg("dtype") = column.attr("dtype"));
  return split_expand(sample, pat, n).attr("dtypes").attr("iloc")[py::int_(0)];
}

py::object split_expanded(py::handle df, py::handle name, py::handle pat, py::handle n, bool first_only,
                          const FrameEngine& eng, py::handle cells) {
  std::string prefix = mvl::str(name) + "_";
  py::object parts = split_expand(cells ? py::reinterpret_borrow<py::object>(cells) : df[name], pat, n);
  if (first_only) {
    py::list first;
    first.append(parts.attr("columns")[py::int_(0)]);
    parts = parts[first];
  }
  py::dict names;
  for (py::handle label : parts.attr("columns"))
    names[label] = py::str(prefix + mvl::str(label.attr("__add__")(1)));
  parts = parts.attr("rename")(py::arg("columns") = names);
  return eng.join_left(df, parts);
}

void add_split_step(mvl::ClassBuilder& cb) {
  register_partition_maker("split", &split_part);
  register_partition_maker("split_width", &split_width_part);
  cb.static_method("_step_split_column", {"df", "step"}, impl<&split_column>);
}

}  // namespace mvl::wrangle
