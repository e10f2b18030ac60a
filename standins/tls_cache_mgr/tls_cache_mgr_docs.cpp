// The docstrings of the TLS package of a new Worker Node: what help() and an editor's hover show, and
// what the stubs carry.
#include "tls_cache_mgr_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::tls_cache_mgr {

void add_tls_cache_mgr_docs(py::module_& m) {
  document(m.attr("SSLSessionManager"),
           {{"",
             "Makes the TLS certificates of a new Worker Node, keeping the App's own in cache_dir\n"
             "(the per-user tls_cache folder by default, mode 0700): SSLSessionManager(cache_dir=None)."},
            {"get_final_package",
             "Five PEM texts: the server certificate and key (new), the App CA certificate, the node's "
             "root\n"
             "CA certificate (new) and the App user certificate with its key."}});
}

}  // namespace mvl::tls_cache_mgr
