// moravelcore.req_base: connection and engine settings, message bases.
#include <mvl/mvl.hpp>

namespace py = pybind11;

#include "conn_conf.hpp"
#include "eng_conf.hpp"
#include "message.hpp"
#include "req_base_docs.hpp"
#include "to_plain.hpp"

MVL_MODULE(req_base, m) {
  // The kinds these settings name come from base_def, looked up at each call.
  mvl::pkg("base_def");
  mvl::add_func(m, {.name = "to_plain",
                    .module = "moravelcore.req_base",
                    .params = {"value"},
                    .body = mvl::impl<&mvl::req_base::to_plain>});
  mvl::req_base::add_conn_confs(m);
  mvl::req_base::add_eng_confs(m);
  mvl::req_base::add_messages(m);
  mvl::req_base::add_req_base_docs(m);
}
