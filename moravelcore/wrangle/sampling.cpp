#include "sampling.hpp"

#include <algorithm>
#include <mvl/own_label.hpp>

#include "engines/engine.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

// Dask's head reads the first partition only and its tail the last one, so a
// sample larger than a partition comes back short. Each partition instead
// keeps what the partitions before it (TOP) or after it (BOTTOM) left of the
// row count. Their lengths are computed with the partitions themselves, so
// the sample stays a lazy frame; the graph holds only host builtins and the
// partitions' own head/tail, which any worker can unpickle.
py::object partitioned_edge(py::handle df, py::handle size, bool top) {
  py::object delayed = mvl::attr("dask", "delayed");
  py::object length = delayed(mvl::attr("builtins", "len"));
  py::object sum = delayed(mvl::attr("builtins", "sum"));
  py::object max = delayed(mvl::attr("builtins", "max"));
  py::object meta = df.attr("_meta");
  py::object divisions = df.attr("divisions");
  // Left at the block's end, before the return: leaving may raise.
  py::object out;
  {
    HostContext keep(keep_object_columns());
    py::list parts = df.attr("to_delayed")();
    // The parts are those of the frame as lowered under this setting (after a
    // sort's concat, not always as many as its declared divisions tell).
    if (py::len(divisions) != py::len(parts) + 1) divisions = py::none();
    py::list lengths;
    for (py::handle p : parts) lengths.append(length(p));
    size_t n = py::len(parts);
    py::list kept;
    for (size_t i = 0; i < n; ++i) {
      py::list others;
      for (size_t j = top ? 0 : i + 1; j < (top ? i : n); ++j) others.append(lengths[j]);
      py::object left = max(py::int_(0), py::reinterpret_borrow<py::object>(size) - sum(others));
      kept.append(parts[i].attr(top ? "head" : "tail")(left));
    }
    out = mvl::attr("dask.dataframe", "from_delayed")(kept, py::arg("meta") = meta,
                                                      py::arg("divisions") = divisions,
                                                      py::arg("verify_meta") = false);
  }
  return out;
}

}  // namespace

// A column label the frame does not hold, for the random keys of a sample.
py::str key_label(py::handle df) {
  return py::str(mvl::own_label("__mvl_sample_key__", {df.attr("columns")}));
}

// The row count of a sample on an engine whose own sample takes only a
// fraction: an integer, refused as pandas refuses it when negative.
py::object sample_count(py::handle size) {
  py::object n = mvl::attr("operator", "index")(size);
  if (PyObject_RichCompareBool(n.ptr(), py::int_(0).ptr(), Py_LT) == 1)
    mvl::value_error("A negative number of rows requested. Please provide `n` >= 0.");
  if (PyErr_Occurred()) throw py::error_already_set();
  return n;
}

namespace {

// Dask and Spark sample by a fraction, which gives about, not exactly, the
// rows asked for. Every row instead gets a random key, and the rows with the
// `size` smallest keys are the sample: distinct rows, each set of them as
// likely as any other, in random order (all rows when the frame is smaller).
// Each partition keeps its own smallest ones as it is computed, so the frame
// is read once and never held whole; the survivors are reduced eight
// partitions at a time into one partition. Seeds are drawn here, so every
// compute of the sample (and a retried task) gives the same rows.
py::object partitioned_random(py::handle df, py::handle size) {
  py::object n = sample_count(size);
  py::object delayed = mvl::attr("dask", "delayed");
  py::object length = delayed(mvl::attr("builtins", "len"));
  py::object rng = delayed(mvl::attr("numpy.random", "default_rng"));
  py::object concat = delayed(mvl::attr("pandas", "concat"));
  py::str key = key_label(df);
  py::object meta = df.attr("_meta");
  // Left at the block's end, before the return: leaving may raise.
  py::object out;
  {
    HostContext keep(keep_object_columns());
    py::list parts = df.attr("to_delayed")();
    size_t count = py::len(parts);
    py::list seeds =
        mvl::attr("numpy.random", "SeedSequence")().attr("generate_state")(count).attr("tolist")();
    py::list level;
    for (size_t i = 0; i < count; ++i) {
      py::dict keys;
      keys[key] = rng(seeds[i]).attr("random")(length(parts[i]));
      level.append(parts[i].attr("assign")(**keys).attr("nsmallest")(n, key));
    }
    constexpr size_t kFanIn = 8;
    while (py::len(level) > 1) {
      py::list next;
      for (size_t i = 0; i < py::len(level); i += kFanIn) {
        py::list group;
        for (size_t j = i; j < std::min(i + kFanIn, static_cast<size_t>(py::len(level))); ++j)
          group.append(level[j]);
        next.append(concat(group).attr("nsmallest")(n, key));
      }
      level = next;
    }
    py::list one;
    one.append(level[0].attr("drop")(py::arg("columns") = key));
    out = mvl::attr("dask.dataframe", "from_delayed")(one, py::arg("meta") = meta,
                                                      py::arg("verify_meta") = false);
  }
  return out;
}

py::object sample(py::handle df, py::object method, py::object size) {
  if (method.is_none() || py::len(method) == 0) method = py::str("ALL");
  auto is = [&](const char* m) { return mvl::eq(method.attr("upper")(), py::str(m)); };
  // A pandas sample is the worksheet's frame now: it records no frame it came from.
  if (is("TOP")) return is_partitioned(df) ? partitioned_edge(df, size, true) : own_frame(df.attr("head")(size));
  if (is("RANDOM")) {
    if (is_partitioned(df)) return partitioned_random(df, size);
    return frame_engine(df).random_rows(df, size);
  }
  if (is("BOTTOM")) return is_partitioned(df) ? partitioned_edge(df, size, false) : own_frame(df.attr("tail")(size));
  return py::reinterpret_borrow<py::object>(df);
}

}  // namespace

// Dask turns object columns into Arrow texts when a frame is taken apart into
// delayed partitions (older releases' to_delayed goes through the legacy
// frame) and, on newer releases, when one is made from them (from_delayed);
// the partitions and declared columns stay as the frame declares them (its
// declaration is read before this setting is entered).
py::object keep_object_columns() {
  py::dict no_conversion;
  no_conversion["dataframe.convert-string"] = false;
  return mvl::attr("dask", "config").attr("set")(no_conversion);
}

void add_sampling(mvl::ClassBuilder& cb) {
  cb.static_method("sample",
                   {"df", mvl::Param("sampling_method").def(py::str("ALL")),
                    mvl::Param("sample_size").def(py::int_(50000))},
                   impl<&sample>);
}

}  // namespace mvl::wrangle
