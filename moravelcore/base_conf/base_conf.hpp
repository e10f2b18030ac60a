// BaseConf: the package's settings object over "base.conf", one property
// per setting named <section>__<key>, plus folders, lists and proxies.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::base_conf {

py::object make_base_conf(py::handle conf_base);

// The docstrings of BaseConf's members (base_conf_docs.cpp).
void add_base_conf_docs(mvl::ClassBuilder& cb);

}  // namespace mvl::base_conf
