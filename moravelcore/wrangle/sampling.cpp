#include "sampling.hpp"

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
  // to_delayed goes through Dask's legacy frame, which would turn object
  // columns into Arrow texts; the partitions stay as the frame declares them.
  py::list parts;
  {
    py::dict no_conversion;
    no_conversion["dataframe.convert-string"] = false;
    HostContext keep(mvl::attr("dask", "config").attr("set")(no_conversion));
    parts = df.attr("to_delayed")();
  }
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
  return mvl::attr("dask.dataframe", "from_delayed")(kept, py::arg("meta") = df.attr("_meta"),
                                                     py::arg("divisions") = df.attr("divisions"),
                                                     py::arg("verify_meta") = false);
}

py::object sample(py::handle df, py::object method, py::object size) {
  if (method.is_none() || py::len(method) == 0) method = py::str("ALL");
  auto is = [&](const char* m) { return mvl::eq(method.attr("upper")(), py::str(m)); };
  if (is("TOP")) return is_partitioned(df) ? partitioned_edge(df, size, true) : df.attr("head")(size);
  if (is("RANDOM")) {
    // A small frame gives all its rows (in random order) instead of failing.
    py::int_ rows(py::len(df));
    py::object n = size;
    if (PyObject_RichCompareBool(n.ptr(), rows.ptr(), Py_GT) == 1) n = rows;
    if (PyErr_Occurred()) throw py::error_already_set();
    return df.attr("sample")(py::arg("n") = n);
  }
  if (is("BOTTOM")) return is_partitioned(df) ? partitioned_edge(df, size, false) : df.attr("tail")(size);
  return py::reinterpret_borrow<py::object>(df);
}

}  // namespace

void add_sampling(mvl::ClassBuilder& cb) {
  cb.static_method("sample",
                   {"df", mvl::Param("sampling_method").def(py::str("ALL")),
                    mvl::Param("sample_size").def(py::int_(50000))},
                   impl<&sample>);
}

}  // namespace mvl::wrangle
