// Plain data records and their dictionary forms (fields holding None are
// left out), the Kubernetes login record and the instance-settings holder.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::base_conf {

py::object data_class_to_dict(py::handle data);
py::list data_class_list_to_dict_list(py::handle data_list);
py::list data_class_list_from_dict_list(py::handle dict_list, py::handle class_to_convert);

// Binds the three conversion functions on the module.
void add_record_functions(py::module_& m);
py::object make_k8s_config();
py::object make_cloud_instance_settings();

}  // namespace mvl::base_conf
