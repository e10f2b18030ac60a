#include "sampling.hpp"

#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

py::object sample(py::handle df, py::object method, py::object size) {
  if (method.is_none() || py::len(method) == 0) method = py::str("ALL");
  auto is = [&](const char* m) { return mvl::eq(method.attr("upper")(), py::str(m)); };
  if (is("TOP")) return df.attr("head")(size);
  if (is("RANDOM")) {
    // A small frame gives all its rows (in random order) instead of failing.
    py::int_ rows(py::len(df));
    py::object n = size;
    if (PyObject_RichCompareBool(n.ptr(), rows.ptr(), Py_GT) == 1) n = rows;
    if (PyErr_Occurred()) throw py::error_already_set();
    return df.attr("sample")(py::arg("n") = n);
  }
  if (is("BOTTOM")) return df.attr("tail")(size);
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
