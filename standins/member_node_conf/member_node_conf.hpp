// The per-user Worker Node settings text that a launch carries to a new node.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::member_node_conf {

py::object make_member_node_conf();

}  // namespace mvl::member_node_conf
