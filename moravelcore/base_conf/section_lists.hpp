// The numbered section lists of "base.conf" (saved cloud configurations
// "sky_config_<i>", Kubernetes logins "k8s_config_<i>"), the default cloud
// configuration and the node counter.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::base_conf {

py::list get_section_list(py::handle self, py::handle prefix);
void save_section_list(py::handle self, py::handle prefix, py::handle value);

// BaseConf members built on the lists, in their declaration order.
void add_default_index_members(mvl::ClassBuilder& cb);   // cloud__default_config_index
void add_list_members(mvl::ClassBuilder& cb);            // sky_config_list .. add_sky_config_as_default
void add_node_number_members(mvl::ClassBuilder& cb);     // cloud_latest_node_number, increment_...

// A property whose setter's parameter has its own name.
void add_prop(mvl::ClassBuilder& cb, const std::string& name, mvl::Body getter, mvl::Param setter_param = {},
              mvl::Body setter = {});

}  // namespace mvl::base_conf
