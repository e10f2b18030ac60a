// moravelcore.base_conf: the settings store over "base.conf" and the logging
// set-up. Import order matters: the logging manager exists (and has made the
// per-user folder) before the settings object is built.
#include <mvl/module.hpp>
#include <mvl/mvl.hpp>

#include "base_conf.hpp"
#include "conf_base.hpp"
#include "data_records.hpp"
#include "log_manager.hpp"

namespace py = pybind11;
namespace bc = mvl::base_conf;

// MVL_MODULE: a failed start-up (missing shipped settings file, broken
// logging sections) fails the import with its own error.
MVL_MODULE(base_conf, m) {
  m.attr("BaseDef") = mvl::pkg("base_def").attr("BaseDef");
  m.attr("OSHelper") = mvl::pkg("util").attr("OSHelper");
  m.attr("BASE_CONF") = py::str("base.conf");
  bc::add_record_functions(m);
  m.attr("K8sConfig") = bc::make_k8s_config();
  py::object log_manager = bc::make_log_manager();
  m.attr("LogManager") = log_manager;
  m.attr("log_manager_glbl") = log_manager();
  m.attr("CloudInstanceSettings") = bc::make_cloud_instance_settings();
  py::object conf_base = bc::make_conf_base();
  m.attr("ConfBase") = conf_base;
  py::object base_conf = bc::make_base_conf(conf_base);
  m.attr("BaseConf") = base_conf;
  m.attr("base_conf_glbl") = base_conf();
}
