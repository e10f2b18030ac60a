/*
 * Fills the Python module: shared names first, then the classes, then their docs.
 */
#include "ct_common.hpp"
#include "cred_token_docs.hpp"

namespace ct = mvl::cred_token;
namespace py = pybind11;

MVL_MODULE(cred_token, m) {
  m.attr("datetime") = mvl::attr("datetime", "datetime");
  // Methods look these names up in the module's globals when called, so they must stay bound here.
  mvl::bind_from(m, mvl::imp("moravelcore.base_def"), {"BaseDef", "OPResult"});
  mvl::bind_from(m, mvl::imp("moravelcore.base_conf"), {"log_manager_glbl", "base_conf_glbl"});
  mvl::bind_from(m, mvl::imp("moravelcore.sky_def"), {"AWSCloudAuth", "CloudAuth", "CloudRegionDef"});
  ct::add_cred_token(m);
  ct::add_cred_token_service(m);
  ct::add_aws_cred_token_service(m);
  ct::add_cred_token_manager(m);
  mvl::cred_token::add_cred_token_docs(m);
}
