#include "tc_common.hpp"

namespace tc = mvl::team_conf;
namespace py = pybind11;

MVL_MODULE(team_conf, m) {
  m.attr("datetime") = mvl::attr("datetime", "datetime");
  m.attr("base_conf_glbl") = mvl::imp("moravelcore.base_conf").attr("base_conf_glbl");
  m.attr("AWSCloudAuth") = mvl::imp("moravelcore.sky_def").attr("AWSCloudAuth");
  m.attr("AccountManager") = mvl::imp("moravelcore.account_manager").attr("AccountManager");
  py::module_ setup_def = mvl::imp("moravelcore.setup_def");
  m.attr("MVLEnvironment") = setup_def.attr("MVLEnvironment");
  m.attr("ConfType") = setup_def.attr("ConfType");
  py::module_ util = mvl::imp("moravelcore.util");
  m.attr("ObjectMetaTextUtil") = util.attr("ObjectMetaTextUtil");
  m.attr("CoreTextUtil") = util.attr("CoreTextUtil");
  py::module_ sky_conf = mvl::imp("moravelcore.sky_conf");
  m.attr("SkyConfManager") = sky_conf.attr("SkyConfManager");
  m.attr("SkyConf") = sky_conf.attr("SkyConf");
  tc::add_team_conf_cloud_manager(m);
  tc::add_team_conf_reader_writer(m);
  tc::add_team_conf_writer(m);
  tc::add_team_conf_reader(m);
  tc::add_team_conf(m);
  tc::add_team_conf_manager(m);
}
