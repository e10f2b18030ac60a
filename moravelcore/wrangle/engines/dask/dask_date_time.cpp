#include "engines/dask/dask_date_time.hpp"

#include <mvl/client_rows.hpp>

#include <string>
#include <vector>

#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

constexpr const char* kDateTimeTexts = "_DateTimeTexts";

bool date_dtype_is(const char* test, py::handle dtype) {
  return truthy(mvl::attr("pandas.api.types", test)(dtype));
}

py::object cell_column(py::list cells) {
  return mvl::attr("pandas", "Series")(cells, py::arg("dtype") = "object");
}

// The cells pandas passes over when it looks for the text to read the
// format from (besides the missing ones).
py::list skipped_date_texts() {
  py::list l;
  for (const char* t : {"", "NaT", "nat", "NAT", "nan", "NaN", "NAN", "now", "today"}) l.append(py::str(t));
  return l;
}

// One partition's first present cell, as a one-cell column (none: no cell).
py::object first_cell_of(py::handle part) {
  py::object skipped = part.attr("isin")(skipped_date_texts());
  py::object keep = part.attr("notna")().attr("__and__")(skipped.attr("__invert__")());
  py::object flags = keep.attr("to_numpy")(py::arg("dtype") = "bool");
  py::list cells;
  if (truthy(flags.attr("any")())) cells.append(part.attr("iloc")[flags.attr("argmax")()]);
  return cell_column(cells);
}

py::object parse_times(py::handle part, py::handle format) {
  return mvl::attr("pandas", "to_datetime")(part, py::arg("format") = format, py::arg("errors") = "coerce");
}

// One partition's zone: its first time (its zone, or none), as a one-cell
// column; no cell where no cell is a time; a text where pandas refuses the
// partition's zones (pandas 3) or makes objects of them (pandas 2).
py::object zone_of_part(py::handle part, py::handle format) {
  py::object times;
  py::list cells;
  try {
    times = parse_times(part, format);
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_ValueError)) throw;
    cells.append(py::str(e.value()));
    return cell_column(cells);
  }
  if (date_dtype_is("is_object_dtype", times.attr("dtype"))) {
    cells.append(py::str("pandas makes them objects"));
    return cell_column(cells);
  }
  py::object present = times.attr("dropna")();
  if (py::len(present) > 0) cells.append(present.attr("iloc")[py::int_(0)]);
  return cell_column(cells);
}

// One partition's zones under a format that holds one: the first text of
// each UTC offset its times have. The offset is a text's wall time (the
// format read from the text's start, without its zone) less its time in UTC,
// each read with no zone left to mix: pandas warns of a partition of several
// zones (pandas 2) or refuses it (pandas 3).
py::object offsets_of_part(py::handle part, py::handle format) {
  py::object to_datetime = mvl::attr("pandas", "to_datetime");
  py::object wall_format = format.attr("replace")("%z", "").attr("replace")("%Z", "");
  py::object utc = to_datetime(part, py::arg("format") = format, py::arg("errors") = "coerce",
                               py::arg("utc") = true);
  py::object wall = to_datetime(part, py::arg("format") = wall_format, py::arg("errors") = "coerce",
                                py::arg("exact") = false);
  py::object offsets = wall.attr("__sub__")(utc.attr("dt").attr("tz_localize")(py::none()));
  py::object first_of_each = offsets.attr("duplicated")().attr("__invert__")();
  py::object first = offsets.attr("notna")().attr("__and__")(first_of_each);
  return cell_column(part.attr("__getitem__")(first).attr("tolist")());
}

// One partition in the column's declared type: a partition with no time
// parses as times without a zone, and takes the column's.
py::object convert_times(py::handle part, py::handle format, py::handle dtype) {
  py::object times = parse_times(part, format);
  py::object tz_type = mvl::attr("pandas", "DatetimeTZDtype");
  if (py::isinstance(dtype, tz_type) && !py::isinstance(times.attr("dtype"), tz_type))
    times = times.attr("dt").attr("tz_localize")(dtype.attr("tz"));
  return mvl::eq(times.attr("dtype"), dtype) ? times : times.attr("astype")(dtype);
}

py::object texts_call(py::handle self, py::handle part) {
  std::string mode = py::cast<std::string>(self.attr("_mode"));
  if (mode == "first") return first_cell_of(part);
  if (mode == "zone") return zone_of_part(part, self.attr("_format"));
  if (mode == "offsets") return offsets_of_part(part, self.attr("_format"));
  return convert_times(part, self.attr("_format"), self.attr("_dtype"));
}

void texts_init(py::handle self, py::handle mode, py::handle format, py::handle dtype) {
  self.attr("_mode") = mode;
  self.attr("_format") = format;
  self.attr("_dtype") = dtype;
}

py::tuple texts_args(py::handle self) {
  return py::make_tuple(self.attr("_mode"), self.attr("_format"), self.attr("_dtype"));
}

py::object texts_reduce(py::handle self) { return py::make_tuple(py::type::of(self), texts_args(self)); }

py::object texts_tokenize(py::handle self) {
  return py::make_tuple(py::str(kDateTimeTexts), mvl::attr("dask.base", "tokenize")(*texts_args(self)));
}

py::object texts_fn(const char* mode, py::handle format, py::handle dtype) {
  return this_module()("WrangleC").attr(kDateTimeTexts)(py::str(mode), format, dtype);
}

// Each partition's one-cell answer, in partition order.
py::list per_partition(py::handle column, const char* mode, py::handle format) {
  py::object meta = cell_column(py::list());
  py::object got = column.attr("map_partitions")(texts_fn(mode, format, py::none()), py::arg("meta") = meta);
  return mvl::on_cluster_of(got, [&] { return got.attr("compute")(); }).attr("tolist")();
}

// The column's first present cell, or none: the first partition's, else
// every partition's first, read in one pass.
py::object first_present(py::handle column) {
  py::list first = per_partition(column.attr("partitions")[py::int_(0)], "first", py::none());
  if (py::len(first) == 0 && py::cast<long long>(column.attr("npartitions")) > 1)
    first = per_partition(column, "first", py::none());
  return py::len(first) ? py::object(first[0]) : py::object(py::none());
}

std::string zone_label(py::handle time) {
  py::object tz = time.attr("tz");
  return tz.is_none() ? std::string("no zone") : mvl::str(tz);
}

// A time of each zone the partitions hold, or a text where pandas read
// several in one partition. Under a format, each zone's first text is read
// alone; without one (each cell read on its own), each partition's first time.
py::list zone_samples(py::handle column, py::handle format) {
  if (mvl::eq(format, py::str("mixed"))) return per_partition(column, "zone", format);
  py::list times;
  for (py::handle text : per_partition(column, "offsets", format)) {
    py::list one;
    one.append(text);
    times.append(parse_times(mvl::attr("pandas", "Series")(one), format).attr("iloc")[py::int_(0)]);
  }
  return times;
}

// The declared type: `unit`, with the one zone of every partition's times.
py::object zoned_type(py::handle column, py::handle format, py::handle unit) {
  std::vector<std::string> labels;
  py::list types;
  bool several = false;
  for (py::handle cell : zone_samples(column, format)) {
    std::string label;
    py::object type;
    if (py::isinstance<py::str>(cell)) {
      label = "several in one partition: " + py::cast<std::string>(cell);
      several = true;
    } else {
      label = zone_label(cell);
      py::object tz = cell.attr("tz");
      type = tz.is_none() ? py::reinterpret_borrow<py::object>(unit)
                          : mvl::attr("pandas", "DatetimeTZDtype")(
                                mvl::attr("numpy", "datetime_data")(unit)[py::int_(0)], tz);
    }
    bool known = false;
    for (const std::string& l : labels) known = known || l == label;
    if (!known) labels.push_back(label);
    if (type && !types.contains(type)) types.append(type);
  }
  if (!several && py::len(types) <= 1)
    return py::len(types) ? py::object(types[0]) : py::reinterpret_borrow<py::object>(unit);
  std::string zones;
  for (const std::string& l : labels) zones += (zones.empty() ? "" : ", ") + l;
  mvl::value_error("CHANGE_COLUMN_TYPE \"Date Time\" on the DASK engine: the column " +
                   mvl::str(py::repr(column.attr("name"))) + " holds times in more than one zone (" + zones +
                   "); a Dask column holds times of one zone (pandas 3 refuses such a column, pandas 2 makes "
                   "it objects)");
}

}  // namespace

py::object dask_date_time_of_texts(py::handle column, py::handle unit) {
  py::object dtype = column.attr("dtype");
  if (date_dtype_is("is_bool_dtype", dtype) || date_dtype_is("is_numeric_dtype", dtype) ||
      date_dtype_is("is_datetime64_any_dtype", dtype) ||
      py::isinstance(dtype, mvl::attr("pandas", "CategoricalDtype")) ||
      !(date_dtype_is("is_object_dtype", dtype) || date_dtype_is("is_string_dtype", dtype)))
    return py::object();
  py::object first = first_present(column);
  if (!py::type::of(first).is(py::type::of(py::str()))) return py::object();  // pandas reads no format
  py::object format = mvl::attr("pandas.tseries.api", "guess_datetime_format")(first);
  py::object type = py::reinterpret_borrow<py::object>(unit);
  if (format.is_none()) {
    format = py::str("mixed");  // every cell read on its own, as pandas does without a format
    type = zoned_type(column, format, unit);
  } else {
    std::string f = py::cast<std::string>(format);
    if (f.find("%z") != std::string::npos || f.find("%Z") != std::string::npos)
      type = zoned_type(column, format, unit);
  }
  py::object conv = texts_fn("convert", format, type);
  return column.attr("map_partitions")(conv, py::arg("meta") = conv(column.attr("_meta")));
}

void add_dask_date_time_class(mvl::ClassBuilder& owner) {
  mvl::ClassBuilder cb(kDateTimeTexts, "moravelcore.wrangle");
  cb.qualname(std::string("WrangleC.") + kDateTimeTexts);
  cb.doc("Reads one pandas partition of texts as times, as pandas reads the whole column.");
  cb.method("__init__", {"self", mvl::Param("mode").str(), "format", "dtype"}, impl<&texts_init>);
  cb.method("__call__", {"self", "part"}, impl<&texts_call>);
  cb.method("__reduce__", {"self"}, impl<&texts_reduce>);
  cb.method("__dask_tokenize__", {"self"}, impl<&texts_tokenize>);
  owner.attr(kDateTimeTexts, cb.build());
}

}  // namespace mvl::wrangle
