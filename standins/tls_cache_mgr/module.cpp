/*
 * Publishes the class first, then documents it, since the docstring step reads it from the module.
 */
#include <mvl/mvl.hpp>
#include "tls_cache_mgr_docs.hpp"

namespace py = pybind11;

namespace mvl::tls_cache_mgr {
py::object build_ssl_session_manager();
}

MVL_MODULE(tls_cache_mgr, m) {
  m.attr("SSLSessionManager") = mvl::tls_cache_mgr::build_ssl_session_manager();
  mvl::tls_cache_mgr::add_tls_cache_mgr_docs(m);
}
