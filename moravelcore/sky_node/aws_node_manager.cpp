// AWSNodeManager: Worker Nodes on AWS EC2.
#include "sky_node_common.hpp"

namespace mvl::sky_node {

void add_aws_node_manager(const Globals& g) {
  ClassBuilder b("AWSNodeManager", g.module_name());
  b.base(g("SkyNodeManager"));
  add_aws_client(g, b);
  add_aws_images(g, b);
  add_aws_launch(g, b);
  add_aws_instances(g, b);
  add_aws_key_pairs(g, b);
  add_aws_security_group(g, b);
  g.bind("AWSNodeManager", b.build());
}

}  // namespace mvl::sky_node
