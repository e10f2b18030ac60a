// Proxy settings for HTTP clients and ssh, built from section [network].
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::base_conf {

// The proxy-enabled test on a host text: more than two characters.
bool host_enables_proxy(py::handle host);

void add_proxy_enabled(mvl::ClassBuilder& cb);  // proxy_enabled
// apply_proxy_settings, _get_proxy_setup, get_proxy_conf_tuple, get_proxy_conf_for_ssh
void add_proxy_methods(mvl::ClassBuilder& cb);

}  // namespace mvl::base_conf
