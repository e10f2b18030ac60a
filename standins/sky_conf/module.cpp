#include <mvl/mvl.hpp>

#include "sky_conf.hpp"
#include "sky_conf_docs.hpp"

// Loads base_conf only; sky_def is reached inside the calls, which keeps the
// import graph acyclic.
MVL_MODULE(sky_conf, m) {
  m.attr("base_conf_glbl") = mvl::imp("moravelcore.base_conf").attr("base_conf_glbl");
  m.attr("SkyConf") = mvl::sky_conf::make_sky_conf();
  m.attr("SkyConfManager") = mvl::sky_conf::make_sky_conf_manager();
  mvl::sky_conf::add_sky_conf_docs(m);
}
