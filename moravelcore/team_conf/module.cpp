/*
 * Fills the team_conf Python module: first the outside names, several of which the classes look up
 * through this_module() when they run, then the classes themselves and their docs.
 */
#include "tc_common.hpp"
#include "team_conf_docs.hpp"

namespace tc = mvl::team_conf;
namespace py = pybind11;

MVL_MODULE(team_conf, m) {
  m.attr("datetime") = mvl::attr("datetime", "datetime");
  // Binds the object present at import; rebinding the name in its home module later does not
  // change this one.
  m.attr("base_conf_glbl") = mvl::imp("moravelcore.base_conf").attr("base_conf_glbl");
  m.attr("AWSCloudAuth") = mvl::imp("moravelcore.sky_def").attr("AWSCloudAuth");
  m.attr("AccountManager") = mvl::imp("moravelcore.account_manager").attr("AccountManager");
  mvl::bind_from(m, mvl::imp("moravelcore.setup_def"), {"MVLEnvironment", "ConfType"});
  mvl::bind_from(m, mvl::imp("moravelcore.util"), {"ObjectMetaTextUtil", "CoreTextUtil"});
  mvl::bind_from(m, mvl::imp("moravelcore.sky_conf"), {"SkyConfManager", "SkyConf"});
  tc::add_team_conf_cloud_manager(m);
  tc::add_team_conf_reader_writer(m);
  tc::add_team_conf_writer(m);
  tc::add_team_conf_reader(m);
  tc::add_team_conf(m);
  tc::add_team_conf_manager(m);
  mvl::team_conf::add_team_conf_docs(m);
}
