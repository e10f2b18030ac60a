// The docstrings of the node back ends and the cloud manager: what help() and
// an editor's hover show, and what the stubs carry.
#include "sky_node_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::sky_node {

namespace {

constexpr const char* kLaunch =
    "Launches a Worker Node of instance_type_def in region as instance_config says. Returns (the new node\n"
    "or None, OPResult). dry_run launches nothing and only asks whether it would be allowed: an allowed\n"
    "launch answers (None, an error result of code DRY_RUN_OPERATION).\n"
    "Example:\n"
    "    ec2 = AWSNodeManager()\n"
    "    image = InstanceTemplate(\"ami-12c6146b\", \"MORAVEL_AI_CPU_v_1.0.0\", "
    "InstanceTemplatePayType.DEV, None, None)\n"
    "    config = CloudInstanceConfig(40, instance_template=image, name=\"etl\")\n"
    "    node, r = ec2.launch_node(region, CloudInstances.find(\"AWS\", \"t3.micro\"), config, auth, "
    "\"ann\", dry_run=True)\n"
    "    node, r.error_code, ec2.list_instances(region, auth, \"ann\")  # (None, "
    "OPResultErrorCode.DRY_RUN_OPERATION, [])";
constexpr const char* kList =
    "The Worker Nodes of username in region that the credentials auth reach (EC2 lists by username, which "
    "it needs).\n"
    "Example:\n"
    "    [n.instance_id for n in CloudManager().list_instances(region, auth, \"ann\")] == [instance_id]  # "
    "True\n"
    "    AWSNodeManager().list_instances(region, auth, \"bob\")  # []";
constexpr const char* kStart =
    "Starts (or, with reboot, restarts) the node instance_id of region. Returns None.\n"
    "Example:\n"
    "    cm = CloudManager()\n"
    "    cm.stop_node(region, auth, instance_id)\n"
    "    cm.start_node(region, auth, instance_id)\n"
    "    cm.list_instances(region, auth, \"ann\")[0].state  # NodeState.RUNNING";
constexpr const char* kStop =
    "Stops the node instance_id of region. Returns None.\n"
    "Example:\n"
    "    cm = CloudManager()\n"
    "    cm.stop_node(region, auth, instance_id)\n"
    "    cm.list_instances(region, auth, \"ann\")[0].state  # NodeState.STOPPED";
constexpr const char* kTerminate =
    "Terminates the node instance_id of region. Returns None.\n"
    "Example:\n"
    "    CloudManager().terminate_node(region, auth, instance_id)\n"
    "    AWSNodeManager().list_instances(region, auth, \"ann\")[0].state  # NodeState.TERMINATED";
constexpr const char* kTemplates =
    "The node machine images of region (the public listings when is_public).\n"
    "Example:\n"
    "    cm = CloudManager()\n"
    "    [(t.version, t.is_gpu) for t in cm.list_current_instance_templates(region, auth)]  # [('1.2.0', "
    "False)]\n"
    "    len(cm.list_current_instance_templates(region, auth, is_public=False))  # 2";
constexpr const char* kCreateKey =
    "Creates the key pair key_pair_name in region for username. Returns (its private key text or None,\n"
    "OPResult).\n"
    "Example:\n"
    "    private_key, r = CloudManager().create_key_pair(region, auth, \"mvl-ann-4\", \"ann\")\n"
    "    r.success, private_key.startswith(\"-----BEGIN\")  # (True, True)";
constexpr const char* kDeleteKey =
    "Deletes the key pair key_pair_name of region. Returns None.\n"
    "Example:\n"
    "    import boto3\n"
    "    cm = CloudManager()\n"
    "    cm.create_key_pair(region, auth, \"mvl-ann-5\", \"ann\")[1].success  # True\n"
    "    cm.delete_key_pair(region, auth, \"mvl-ann-5\")\n"
    "    boto3.client(\"ec2\", region_name=\"us-east-1\").describe_key_pairs()[\"KeyPairs\"]  # []";

}  // namespace

void add_sky_node_docs(py::module_& m) {
  document(m.attr("NodeManager"),
           {{"",
             "A back end of Worker Nodes (a cloud, or the local container): the abstract operations on "
             "nodes;\n"
             "CloudManager picks the one of a region.\n"
             "Example:\n"
             "    isinstance(AWSNodeManager(), NodeManager), isinstance(LocalContainerNodeManager(), "
             "NodeManager)  # (True, True)"},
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
             "The back end of the Worker Node container on this machine, through the container engine.\n"
             "Example:\n"
             "    here = CloudRegions.get_local_container_region()\n"
             "    local = LocalContainerNodeManager()\n"
             "    node, r = local.launch_node(here, None, CloudInstanceConfig(40))\n"
             "    r.success, [n.state for n in local.list_instances(here)]  # (True, [NodeState.RUNNING])"},
            {"list_instances",
             "The local container node, when its container exists; else an empty list.\n"
             "Example:\n"
             "    here = CloudRegions.get_local_container_region()\n"
             "    LocalContainerNodeManager().list_instances(here)  # []\n"
             "    RuntimeHelper().run_mvl_container_image(\"23.4.3\")[1].success  # True\n"
             "    [n.state for n in LocalContainerNodeManager().list_instances(here)]  # "
             "[NodeState.RUNNING]"},
            {"launch_node",
             "Runs the Worker Node container of the image tagged latest, whatever instance_config names. "
             "Returns\n"
             "(the node or None, OPResult). A dry run runs nothing and answers as EC2 does for a launch it "
             "would\n"
             "allow: an error result of code DRY_RUN_OPERATION.\n"
             "Example:\n"
             "    here = CloudRegions.get_local_container_region()\n"
             "    local = LocalContainerNodeManager()\n"
             "    node, r = local.launch_node(here, None, CloudInstanceConfig(40), dry_run=True)\n"
             "    node, r.error_code  # (None, OPResultErrorCode.DRY_RUN_OPERATION)\n"
             "    node, r = local.launch_node(here, None, CloudInstanceConfig(40))\n"
             "    r.success, RuntimeHelper().get_running_mvl_container_image_full_name()  # (True, "
             "'ghcr.io/moravelai/moravel:latest')"},
            {"start_node", "Starts (or, with reboot, restarts) the container. Returns None.\n"
                           "Example:\n"
                           "    import time\n"
                           "    here = CloudRegions.get_local_container_region()\n"
                           "    local = LocalContainerNodeManager()\n"
                           "    RuntimeHelper().run_mvl_container_image(\"23.5.0\")[1].success  # True\n"
                           "    local.start_node(here, None, \"localhost\", reboot=True)  # returns at "
                           "once: the engine restarts it in the background\n"
                           "    while local.list_instances(here)[0].state != NodeState.RUNNING: "
                           "time.sleep(0.05)"},
            {"stop_node", "Stops the container. Returns None.\n"
                          "Example:\n"
                          "    import time\n"
                          "    here = CloudRegions.get_local_container_region()\n"
                          "    local = LocalContainerNodeManager()\n"
                          "    node, r = local.launch_node(here, None, CloudInstanceConfig(40))\n"
                          "    local.stop_node(here, None, node.instance_id)  # returns at once: the "
                          "engine stops it in the background\n"
                          "    while local.list_instances(here)[0].state != NodeState.STOPPED: "
                          "time.sleep(0.05)"},
            {"terminate_node", "Removes the container. Returns None.\n"
                               "Example:\n"
                               "    here = CloudRegions.get_local_container_region()\n"
                               "    local = LocalContainerNodeManager()\n"
                               "    node, r = local.launch_node(here, None, CloudInstanceConfig(40))\n"
                               "    local.terminate_node(here, None, node.instance_id)\n"
                               "    local.list_instances(here)  # []"},
            {"list_instance_templates",
             "A template (pay type DEV) for each version of the Worker Node image that the container "
             "engine holds\n"
             "(RuntimeHelper.list_mvl_container_image_versions); empty when it holds none or cannot say.\n"
             "Example:\n"
             "    here = CloudRegions.get_local_container_region()\n"
             "    [(t.name, t.product_pay_type) for t in "
             "LocalContainerNodeManager().list_instance_templates(here, None)]  # [('23.5.0', "
             "InstanceTemplatePayType.DEV)]"}});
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
             "None; the client is dropped when the pool is busy for 3 seconds.\n"
             "Example:\n"
             "    gateway = GatewayManager()\n"
             "    client, worker_id, r = gateway.create_worker(node, pool=False)\n"
             "    cm = CloudManager()\n"
             "    cm.add_to_sock_client_pool(client)\n"
             "    cm.get_from_sock_client_pool(node.uuid) is client, "
             "cm.get_from_sock_client_pool(node.uuid)  # (True, None)\n"
             "    gateway.kill_worker(node, worker_id, kill_async=False).success  # True"},
            {"get_from_sock_client_pool",
             "A pooled client of the node node_uuid, taken out of the pool (the node's others leave it "
             "too), or\n"
             "None.\n"
             "Example:\n"
             "    CloudManager().get_from_sock_client_pool(\"no-such-node\")  # None"},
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
             "one and reads its statistics, and makes that the node list. Returns None; never raises.\n"
             "Example:\n"
             "    cm = CloudManager()\n"
             "    cm.refresh_node_list(region, auth, \"ann\")\n"
             "    [(n.instance_id == instance_id, n.state, n.ready) for n in cm.node_list]  # [(True, "
             "NodeState.RUNNING, True)]"},
            {"launch_node",
             "Launches a Worker Node through region's back end. Returns (the new node or None, OPResult).\n"
             "Example:\n"
             "    image = InstanceTemplate(\"ami-12c6146b\", \"MORAVEL_AI_CPU_v_1.0.0\", "
             "InstanceTemplatePayType.DEV, None, None)\n"
             "    config = CloudInstanceConfig(40, instance_template=image, name=\"etl\")\n"
             "    node, r = CloudManager().launch_node(region, auth, CloudInstances.find(\"AWS\", "
             "\"t3.micro\"), config, \"ann\")\n"
             "    r.success, node.name, node.state  # (True, 'etl', NodeState.STARTING)"},
            {"try_launching_node",
             "Asks region's back end whether the launch would be allowed (a dry run). Returns an "
             "OPResult.\n"
             "Example:\n"
             "    image = InstanceTemplate(\"ami-12c6146b\", \"MORAVEL_AI_CPU_v_1.0.0\", "
             "InstanceTemplatePayType.DEV, None, None)\n"
             "    config = CloudInstanceConfig(40, instance_template=image, name=\"etl\")\n"
             "    cm = CloudManager()\n"
             "    cm.try_launching_node(region, auth, CloudInstances.find(\"AWS\", \"t3.micro\"), "
             "config).success  # True\n"
             "    cm.try_launching_node(CloudRegions.get_local_container_region(), None, None, "
             "config).success  # True"},
            {"list_instances", kList},
            {"start_node", kStart},
            {"stop_node", kStop},
            {"terminate_node", kTerminate},
            {"create_key_pair", kCreateKey},
            {"delete_key_pair", kDeleteKey},
            {"list_current_instance_templates", kTemplates},
            {"get_default_instance_template",
             "The newest machine image of region for the listing mp_subscription, or None.\n"
             "Example:\n"
             "    cm = CloudManager()\n"
             "    cm.get_default_instance_template(region, auth, CpuPaygMpSubscription())  # None"}});
}

}  // namespace mvl::sky_node
