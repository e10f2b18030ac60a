/*
 * Records where a stored object lives as cloud, bucket and key, and derives a prefix from the key.
 * The AWS class reuses the general constructor with its cloud fixed, and inherits the text form.
 * The general class must be built first, since it is handed to the AWS builder as its base.
 */
#include "resource_address.hpp"

namespace mvl::base_def {

namespace {

void resource_address_construct(py::handle self, py::handle cloud, py::handle bucket, py::handle key) {
  self.attr("cloud") = cloud;
  self.attr("bucket") = bucket;
  self.attr("key") = key;
  py::object split = pkg("util").attr("ObjectMetaTextUtil").attr("split_to_prefix_and_name")(key);
  // Unpacked as a pair, with the host's wording for a wrong count.
  py::object it = py::reinterpret_steal<py::object>(PyObject_GetIter(split.ptr()));
  if (!it) throw py::error_already_set();
  py::object items[2];
  for (int i = 0; i < 2; ++i) {
    PyObject* x = PyIter_Next(it.ptr());
    // PyIter_Next returns null both at the end and on failure; only a pending exception tells them
    // apart.
    if (!x) {
      if (PyErr_Occurred()) throw py::error_already_set();
      value_error("not enough values to unpack (expected 2, got " + std::to_string(i) + ")");
    }
    items[i] = py::reinterpret_steal<py::object>(x);
  }
  // A third item has to be asked for, otherwise a longer result would pass unnoticed.
  PyObject* extra = PyIter_Next(it.ptr());
  if (extra) {
    Py_DECREF(extra);
    value_error("too many values to unpack (expected 2)");
  }
  if (PyErr_Occurred()) throw py::error_already_set();
  // Only the first half is stored; the second is needed just for the count.
  self.attr("prefix") = items[0];
}

py::object text(py::handle self) {
  return py::str("ResourceAddress - cloud: " + mvl::str(self.attr("cloud")) + " bucket: " +
                 mvl::str(self.attr("bucket")) + " key = " + mvl::str(self.attr("key")));
}

// ResourceAddress.__init__'s body itself: bucket and key are checked as its table would.
void aws_construct(py::handle self, py::handle bucket, py::handle key) {
  resource_address_construct(self, py::str("AWS"), bucket, key);
}

}  // namespace

py::object make_resource_address() {
  return ClassBuilder("ResourceAddress", mod("base_def"))
      .method("__init__", {"self", Param("cloud").str(), Param("bucket").str(), Param("key").str()},
              impl<&resource_address_construct>)
      .method("__str__", {"self"}, impl<&text>)
      .build();
}

py::object make_aws_resource_address(py::handle base) {
  return ClassBuilder("AWSResourceAddress", mod("base_def"))
      .base(base)
      .method("__init__", {"self", Param("bucket").str(), Param("key").str()}, impl<&aws_construct>)
      .build();
}

}  // namespace mvl::base_def
