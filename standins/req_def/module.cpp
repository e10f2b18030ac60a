// moravelcore.req_def: the messages and records exchanged with a Worker Node.
#include <mvl/mvl.hpp>

#include "message_builder.hpp"
#include "model_config.hpp"
#include "records.hpp"
#include "req_def_docs.hpp"

namespace py = pybind11;

MVL_MODULE(req_def, m) {
  py::module_ req_base = mvl::pkg("req_base");
  m.attr("MVLConn") = mvl::pkg("base_def").attr("MVLConn");
  m.attr("MVLRequest") = req_base.attr("MVLRequest");
  m.attr("MVLResponse") = req_base.attr("MVLResponse");
  m.attr("EmptyResponse") = req_base.attr("EmptyResponse");
  mvl::req_def::add_records(m);
  mvl::req_def::add_model_config(m);
  py::list all = mvl::req_def::add_messages(m);
  // EmptyResponse comes from req_base, not from the message table, so its name is added by hand.
  all.append("EmptyResponse");
  m.attr("__all__") = all;
  // Must come last: it looks up the classes and parse_message on m, which the calls above put
  // there.
  mvl::req_def::add_req_def_docs(m);
}
