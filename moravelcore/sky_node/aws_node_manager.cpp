// AWSNodeManager: Worker Nodes on AWS EC2.
#include "sky_node_common.hpp"

namespace mvl::sky_node {

void add_aws_node_manager(const Globals& g) {
  ClassBuilder b("AWSNodeManager", g.module_name());
  b.base(g("SkyNodeManager"));
  add_aws_client(b);
  add_aws_images(b);
  add_aws_launch(b);
  add_aws_instances(b);
  add_aws_key_pairs(b);
  add_aws_security_group(b);
  g.bind("AWSNodeManager", b.build());
}

}  // namespace mvl::sky_node
