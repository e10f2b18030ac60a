// The docstrings of the saved cloud configurations: what help() and an editor's hover show, and
// what the stubs carry.
#include "sky_conf_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::sky_conf {

void add_sky_conf_docs(py::module_& m) {
  document(m.attr("SkyConf"),
           {{"",
             "One saved cloud configuration: SkyConf(cloud_region_def, cloud_auth, user_name=None,\n"
             "instance_profile_name=None), a plain record.\n"
             "Example:\n"
             "    conf = SkyConf(CloudRegions.get_local_container_region(), LocalCloudAuth(), "
             "user_name=\"ann\")\n"
             "    conf.cloud_region_def.cloud, conf.user_name  # ('local', 'ann')"}});
  document(m.attr("SkyConfManager"),
           {{"",
             "The user's saved cloud configurations, read from base.conf: "
             "SkyConfManager(sdk_interaction=None)."},
            {"get_default_sky_conf",
             "The default configuration (the region, the named AWS profile's credentials or the local "
             "ones,\n"
             "the user and the instance profile), or None when there is none or its region is unknown."}});
}

}  // namespace mvl::sky_conf
