// ResourceAddress and AWSResourceAddress: an object's place in cloud storage.
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::base_def {
py::object make_resource_address();
py::object make_aws_resource_address(py::handle base);
}
