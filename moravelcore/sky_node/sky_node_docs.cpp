// The docstrings of the node back ends and the cloud manager: what help() and
// an editor's hover show, and what the stubs carry.
#include "sky_node_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::sky_node {

namespace {

constexpr const char* kLaunch =
    "Launches a Worker Node of instance_type_def in region as instance_config says (dry_run only asks\n"
    "whether it would be allowed). Returns (the new node or None, OPResult).";
constexpr const char* kList = "The Worker Nodes of username in region that the credentials auth reach (EC2 "
                              "lists by username, which it needs).";
constexpr const char* kStart = "Starts (or, with reboot, restarts) the node instance_id of region. Returns "
                               "None.";
constexpr const char* kStop = "Stops the node instance_id of region. Returns None.";
constexpr const char* kTerminate = "Terminates the node instance_id of region. Returns None.";
constexpr const char* kTemplates = "The node machine images of region (the public listings when is_public).";
constexpr const char* kCreateKey =
    "Creates the key pair key_pair_name in region for username. Returns (its private key text or None,\n"
    "OPResult).";
constexpr const char* kDeleteKey = "Deletes the key pair key_pair_name of region. Returns None.";

}  // namespace

void add_sky_node_docs(py::module_& m) {
  document(m.attr("NodeManager"),
           {{"",
             "A back end of Worker Nodes (a cloud, or the local container): the abstract operations on "
             "nodes;\n"
             "CloudManager picks the one of a region."},
            {"launch_node", kLaunch},
            {"list_instances", kList},
            {"start_node", kStart},
            {"stop_node", kStop},
            {"terminate_node", kTerminate},
            {"list_instance_templates", kTemplates}});
  document(m.attr("SkyNodeManager"),
           {{"",
             "A cloud back end: launches nodes with the node security group, and manages key pairs.\n"
             "Example:\n"
             "    private_key, r = AWSNodeManager().create_key_pair(region, auth, \"mvl-ann-1\", \"ann\")\n"
             "    r.success, private_key.startswith(\"-----BEGIN\")  # (True, True)"},
            {"launch_node", kLaunch},
            {"create_key_pair", kCreateKey},
            {"delete_key_pair", kDeleteKey}});
  document(m.attr("AWSNodeManager"),
           {{"",
             "The EC2 back end: nodes, key pairs, the security group and machine images, through boto3.\n"
             "Example:\n"
             "    ec2 = AWSNodeManager()\n"
             "    image = InstanceTemplate(\"ami-12c6146b\", \"MORAVEL_AI_CPU_v_1.0.0\", "
             "InstanceTemplatePayType.DEV, None, None)\n"
             "    config = CloudInstanceConfig(40, instance_template=image, name=\"etl\")\n"
             "    micro = CloudInstances.find(\"AWS\", \"t3.micro\")\n"
             "    node, r = ec2.launch_node(region, micro, config, auth, \"ann\")\n"
             "    r.success, node.name, node.state  # (True, 'etl', NodeState.STARTING)\n"
             "    [(n.name, n.state) for n in ec2.list_instances(region, auth, \"ann\")]  # [('etl', "
             "NodeState.RUNNING)]\n"
             "    ec2.list_instances(region, auth, \"bob\")  # []"},
            {"list_instance_templates", kTemplates},
            {"list_instances", kList},
            {"start_node", kStart},
            {"stop_node",
             "Stops the node instance_id of region. Returns None.\n"
             "Example:\n"
             "    ec2 = AWSNodeManager()\n"
             "    image = InstanceTemplate(\"ami-12c6146b\", \"MORAVEL_AI_CPU_v_1.0.0\", "
             "InstanceTemplatePayType.DEV, None, None)\n"
             "    large = CloudInstances.find(\"AWS\", \"m5.large\")\n"
             "    node, r = ec2.launch_node(region, large, CloudInstanceConfig(100, "
             "instance_template=image, name=\"batch\"), auth, \"ann\")\n"
             "    ec2.stop_node(region, auth, node.instance_id)\n"
             "    ec2.list_instances(region, auth, \"ann\")[0].state  # NodeState.STOPPED\n"
             "    ec2.start_node(region, auth, node.instance_id)\n"
             "    ec2.list_instances(region, auth, \"ann\")[0].state  # NodeState.RUNNING\n"
             "    ec2.terminate_node(region, auth, node.instance_id)\n"
             "    ec2.list_instances(region, auth, \"ann\")[0].state  # NodeState.TERMINATED"},
            {"terminate_node", kTerminate},
            {"create_key_pair",
             "Creates the key pair key_pair_name in region for username. Returns (its private key text or\n"
             "None, OPResult).\n"
             "Example:\n"
             "    ec2 = AWSNodeManager()\n"
             "    private_key, r = ec2.create_key_pair(region, auth, \"mvl-ann-2\", \"ann\")\n"
             "    r.success, private_key.startswith(\"-----BEGIN RSA PRIVATE KEY-----\")  # (True, True)\n"
             "    ec2.create_key_pair(region, auth, \"mvl-ann-2\", \"ann\")[1].success  # False"},
            {"delete_key_pair",
             "Deletes the key pair key_pair_name of region. Returns None.\n"
             "Example:\n"
             "    ec2 = AWSNodeManager()\n"
             "    ec2.create_key_pair(region, auth, \"mvl-ann-3\", \"ann\")[1].success  # True\n"
             "    ec2.delete_key_pair(region, auth, \"mvl-ann-3\")\n"
             "    ec2.create_key_pair(region, auth, \"mvl-ann-3\", \"ann\")[1].success  # True"}});
  document(m.attr("LocalContainerNodeManager"),
           {{"",
             "The back end of the Worker Node container on this machine, through the container engine."},
            {"list_instances",
             "The local container node, when its container exists; else an empty list.\n"
             "Example:\n"
             "    here = CloudRegions.get_local_container_region()\n"
             "    LocalContainerNodeManager().list_instances(here)  # []\n"
             "    RuntimeHelper().run_mvl_container_image(\"23.4.3\")[1].success  # True\n"
             "    [n.state for n in LocalContainerNodeManager().list_instances(here)]  # "
             "[NodeState.RUNNING]"},
            {"launch_node", "Runs the Worker Node container. Returns (the node or None, OPResult)."},
            {"start_node", "Starts (or, with reboot, restarts) the container. Returns None."},
            {"stop_node", "Stops the container. Returns None."},
            {"terminate_node", "Removes the container. Returns None."},
            {"list_instance_templates",
             "A template (pay type DEV) for each published version of the container image."}});
  document(m.attr("CloudManager"),
           {{"",
             "The Worker Nodes a program knows (node_list) and the back end of each region:\n"
             "CloudManager(sdk_interaction=None). refresh_node_list fills the list; the find_ methods "
             "look in it.\n"
             "Example:\n"
             "    cm = CloudManager()\n"
             "    cm.refresh_node_list(CloudRegions.get_local_container_region(), LocalCloudAuth())\n"
             "    node = cm.get_ready_node_next_in_line()  # a node that answered, or None"},
            {"has_free_tier",
             "True when a listed node that is not ending is of the free tier.\n"
             "Example:\n"
             "    region = CloudRegions.find(\"AWS\", \"us-east-1\")\n"
             "    micro = CloudInstances.find(\"AWS\", \"t3.micro\")\n"
             "    free = AWSSkyNode(region, \"i-0abc\", micro, \"n1\", \"small\", \"10.0.0.1\")\n"
             "    cm = CloudManager()\n"
             "    cm.has_free_tier  # False\n"
             "    cm.node_list.append(free)\n"
             "    cm.has_free_tier  # True"},
            {"get_ready_node_next_in_line",
             "The first listed node that is ready, or None.\n"
             "Example:\n"
             "    cm = CloudManager()\n"
             "    cm.node_list += [LocalTestSkyNode(uuid=\"n1\"), LocalTestSkyNode(uuid=\"n2\")]\n"
             "    cm.get_ready_node_next_in_line()  # None\n"
             "    cm.node_list[1].ready = True\n"
             "    cm.get_ready_node_next_in_line().uuid  # 'n2'"},
            {"add_to_sock_client_pool",
             "Offers sock_client (a connected worker's client) for a later get_from_sock_client_pool. "
             "Returns\n"
             "None; the client is dropped when the pool is busy for 3 seconds."},
            {"get_from_sock_client_pool",
             "A pooled client of the node node_uuid, taken out of the pool (the node's others leave it "
             "too), or\n"
             "None."},
            {"find_node_by_instance_id",
             "The listed node of instance_id, or None.\n"
             "Example:\n"
             "    cm = CloudManager()\n"
             "    cm.node_list.append(LocalTestSkyNode(instance_id=\"local-1\", uuid=\"n1\"))\n"
             "    cm.find_node_by_instance_id(\"local-1\").uuid, cm.find_node_by_instance_id(\"i-0abc\")  "
             "# ('n1', None)"},
            {"find_node_by_uuid",
             "The listed node of uuid, or None.\n"
             "Example:\n"
             "    cm = CloudManager()\n"
             "    cm.node_list.append(LocalTestSkyNode())\n"
             "    cm.find_node_by_uuid(\"localhost\").short_desc  # 'Container localhost (localhost)'\n"
             "    cm.find_node_by_instance_id(\"i-0abc\"), cm.get_ready_node_next_in_line(), "
             "cm.has_free_tier  # (None, None, False)"},
            {"refresh_node_list",
             "Lists region's nodes (the credentials auth reach, username's alone when given), pings each "
             "running\n"
             "one and reads its statistics, and makes that the node list. Returns None; never raises."},
            {"launch_node",
             "Launches a Worker Node through region's back end. Returns (the new node or None, OPResult)."},
            {"try_launching_node",
             "Asks region's back end whether the launch would be allowed (a dry run). Returns an "
             "OPResult."},
            {"list_instances", kList},
            {"start_node", kStart},
            {"stop_node", kStop},
            {"terminate_node", kTerminate},
            {"create_key_pair", kCreateKey},
            {"delete_key_pair", kDeleteKey},
            {"list_current_instance_templates", kTemplates},
            {"get_default_instance_template",
             "The newest machine image of region for the listing mp_subscription, or None."}});
}

}  // namespace mvl::sky_node
