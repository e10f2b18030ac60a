#include "ct_common.hpp"

namespace ct = mvl::cred_token;
namespace py = pybind11;

MVL_MODULE(cred_token, m) {
  m.attr("datetime") = mvl::attr("datetime", "datetime");
  py::module_ base_def = mvl::imp("moravelcore.base_def");
  m.attr("BaseDef") = base_def.attr("BaseDef");
  m.attr("OPResult") = base_def.attr("OPResult");
  py::module_ base_conf = mvl::imp("moravelcore.base_conf");
  m.attr("log_manager_glbl") = base_conf.attr("log_manager_glbl");
  m.attr("base_conf_glbl") = base_conf.attr("base_conf_glbl");
  py::module_ sky_def = mvl::imp("moravelcore.sky_def");
  for (const char* n : {"AWSCloudAuth", "CloudAuth", "CloudRegionDef"}) m.attr(n) = sky_def.attr(n);
  ct::add_cred_token(m);
  ct::add_cred_token_service(m);
  ct::add_aws_cred_token_service(m);
  ct::add_cred_token_manager(m);
}
