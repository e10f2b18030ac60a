#include "resource_address.hpp"

namespace mvl::base_def {

namespace {

py::object construct(Args& a) {
  py::handle self = a[0];
  self.attr("cloud") = a[1];
  self.attr("bucket") = a[2];
  self.attr("key") = a[3];
  py::object split = pkg("util").attr("ObjectMetaTextUtil").attr("split_to_prefix_and_name")(a[3]);
  // Unpacked as a pair, with the host's wording for a wrong count.
  py::object it = py::reinterpret_steal<py::object>(PyObject_GetIter(split.ptr()));
  if (!it) throw py::error_already_set();
  py::object items[2];
  for (int i = 0; i < 2; ++i) {
    PyObject* x = PyIter_Next(it.ptr());
    if (!x) {
      if (PyErr_Occurred()) throw py::error_already_set();
      value_error("not enough values to unpack (expected 2, got " + std::to_string(i) + ")");
    }
    items[i] = py::reinterpret_steal<py::object>(x);
  }
  PyObject* extra = PyIter_Next(it.ptr());
  if (extra) {
    Py_DECREF(extra);
    value_error("too many values to unpack (expected 2)");
  }
  if (PyErr_Occurred()) throw py::error_already_set();
  self.attr("prefix") = items[0];
  return py::none();
}

py::object text(Args& a) {
  py::handle self = a[0];
  return py::str("ResourceAddress - cloud: " + mvl::str(self.attr("cloud")) + " bucket: " +
                 mvl::str(self.attr("bucket")) + " key = " + mvl::str(self.attr("key")));
}

}  // namespace

py::object make_resource_address() {
  return ClassBuilder("ResourceAddress", mod("base_def"))
      .method("__init__", {"self", Param("cloud").str(), Param("bucket").str(), Param("key").str()}, construct)
      .method("__str__", {"self"}, text)
      .build();
}

py::object make_aws_resource_address(py::handle base) {
  py::object init = base.attr("__init__");
  return ClassBuilder("AWSResourceAddress", mod("base_def"))
      .base(base)
      .method("__init__", {"self", Param("bucket").str(), Param("key").str()},
              [init](Args& a) -> py::object {
                init(a[0], "AWS", a[1], a[2]);
                return py::none();
              })
      .build();
}

}  // namespace mvl::base_def
