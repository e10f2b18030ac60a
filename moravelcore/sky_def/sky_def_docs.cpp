// The docstrings of the cloud model's classes and their members: what help()
// and an editor's hover show, and what the stubs carry.
#include "sky_def_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::sky_def {

namespace {

// The members every marketplace listing answers.
void document_listing(py::handle cls, const char* doc) {
  document(cls, {{"", doc},
                 {"get_product_code", "The listing's product code (also on the class)."},
                 {"get_instance_template_pay_type", "The listing's InstanceTemplatePayType."},
                 {"is_gpu", "True for a GPU listing."},
                 {"get_processor_type_name", "\"CPU\" or \"GPU\"."}});
}

}  // namespace

void add_sky_def_docs(py::module_& m) {
  document(m, {{"static_init",
                "Class decorator: calls cls.static_init() when the class has a true static_init "
                "attribute, and\n"
                "returns cls."}});
  document(m.attr("CloudRegionDef"),
           {{"",
             "One cloud region: CloudRegionDef(cloud, name, long_name, short_name), each text or None;\n"
             "str() gives \"cloud: AWS, name : us-east-1\".\n"
             "Example:\n"
             "    region = CloudRegionDef(\"AWS\", \"eu-west-1\", \"Europe (Ireland)\", \"Ireland\")\n"
             "    CloudRegionDef.from_dict(vars(region)).long_name  # 'Europe (Ireland)'"},
            {"to_dict", "The region as a dict of its four fields."},
            {"from_dict",
             "A new region from the dict d's \"cloud\", \"name\", \"long_name\" and \"short_name\"."},
            {"is_local", "True for the local container region (cloud \"local\")."}});
  document(m.attr("CloudRegions"),
           {{"",
             "The catalogue of regions a Worker Node can run in (region_list): the local container and "
             "AWS's.\n"
             "Example:\n"
             "    local = CloudRegions.get_local_container_region()\n"
             "    local.cloud, local.name  # ('local', 'container')\n"
             "    [r.name for r in CloudRegions.region_list][:3]  # ['container', 'us-east-1', 'us-east-2']"},
            {"default_region",
             "The catalogue's first region: the local container region.\n"
             "Example:\n"
             "    CloudRegions.default_region() == CloudRegions.get_local_container_region()  # True"},
            {"find",
             "The catalogue's region of cloud and region_name.\n"
             "Example:\n"
             "    region = CloudRegions.find(\"AWS\", \"eu-west-1\")\n"
             "    region.cloud, region.name, region.short_name  # ('AWS', 'eu-west-1', 'Ireland')"},
            {"get_local_container_region",
             "The local container region: find(\"local\", \"container\").\n"
             "Example:\n"
             "    CloudRegions.get_local_container_region().name  # 'container'"}});
  document(m.attr("CloudInstanceFamily"),
           {{"",
             "The families of instance types the App lists: POPULAR, GENERAL_PURPOSE, MEMORY_OPTIMIZED "
             "and\n"
             "ACCELERATED_COMPUTING."},
            {"to_list", "A new list of the four members in declaration order."}});
  document(m.attr("CloudInstanceTypeDef"),
           {{"",
             "One instance type: CloudInstanceTypeDef(cloud, instance_type, power, cpu_cores, "
             "memory_gb,\n"
             "gpu_cores, local_ssd, network, instance_family_list, available_regions, discount,\n"
             "development_instance=False); power, memory_gb and discount stored as floats.\n"
             "Example:\n"
             "    t = next(t for t in CloudInstances.instance_type_list if t.instance_type == "
             "\"t3.large\")\n"
             "    t.cpu_cores, t.memory_gb, CloudInstanceFamily.GENERAL_PURPOSE in t.instance_family_list  "
             "# (2, 8.0, True)"},
            {"get_empty",
             "A new placeholder type (AWS m5.large with no resources) for a node record without one."},
            {"is_free_tier", "True for AWS's t3.micro."}});
  document(m.attr("CloudInstances"),
           {{"",
             "The catalogue of instance types (instance_type_list), built when the module loads.\n"
             "Example:\n"
             "    t = CloudInstances.get_default_instance_type_def(\"AWS\", False)\n"
             "    t.instance_type, t.cpu_cores, t.memory_gb  # ('t3.micro', 2, 1.0)"},
            {"static_init", "Builds instance_type_list. Returns None."},
            {"add_dev_instances",
             "Builds instance_type_list again, with the development types. Returns None."},
            {"find",
             "The catalogue's instance type of cloud and instance_type.\n"
             "Example:\n"
             "    t = CloudInstances.find(\"AWS\", \"m5.xlarge\")\n"
             "    t.cpu_cores, t.memory_gb, t.gpu_cores  # (4, 16.0, 0)"},
            {"get_local_region",
             "The local container region.\n"
             "Example:\n"
             "    CloudInstances.get_local_region().name  # 'container'"},
            {"get_default_instance_type_def",
             "The default instance type of cloud, a GPU one when is_gpu.\n"
             "Example:\n"
             "    CloudInstances.get_default_instance_type_def(\"AWS\", False).instance_type  # "
             "'t3.micro'\n"
             "    CloudInstances.get_default_instance_type_def(\"AWS\", True).instance_type  # "
             "'g4dn.xlarge'"},
            {"filter",
             "A new list of the catalogue's types of family, in region_name when given, the development "
             "types\n"
             "only when include_development_instances.\n"
             "Example:\n"
             "    gpus = CloudInstances.filter(CloudInstanceFamily.ACCELERATED_COMPUTING, \"us-east-1\")\n"
             "    all(t.gpu_cores > 0 for t in gpus)  # True\n"
             "    [t.instance_type for t in gpus][:2]  # ['g4dn.xlarge', 'g4dn.2xlarge']"}});
  document(m.attr("CloudInstanceConfig"),
           {{"",
             "How a Worker Node is launched: CloudInstanceConfig(disk_size, "
             "launch_instance_settings=None,\n"
             "key_pair_name=None, instance_template=None, name=None, instance_profile_name=None); a new "
             "uuid\n"
             "each time.\n"
             "Example:\n"
             "    conf = CloudInstanceConfig(100, name=\"analytics\")\n"
             "    conf.disk_size, conf.name, conf.get_safe_instance_profile_name()  # (100, 'analytics', "
             "'')"},
            {"get_safe_instance_profile_name",
             "instance_profile_name, or the empty text when it is None. Raises TypeError for another "
             "type."}});
  document(m.attr("CloudAuth"),
           {{"",
             "The credentials that reach a cloud: the abstract base of LocalCloudAuth and AWSCloudAuth;\n"
             "CloudAuthFactory.from_dict rebuilds one.\n"
             "Example:\n"
             "    auth = CloudAuthFactory.from_dict({\"cloud\": \"local\"})\n"
             "    type(auth), isinstance(auth, CloudAuth)  # (LocalCloudAuth, True)"},
            {"to_dict", "The credentials as a dict (\"cloud\" first)."},
            {"get_ready", "Makes the credentials usable (reads a profile's keys). Returns None."},
            {"is_ready", "True when the credentials can be used as they are."}});
  document(m.attr("LocalCloudAuth"),
           {{"",
             "The credentials of the local container: none are needed (LocalCloudAuth(), cloud "
             "\"local\")."},
            {"to_dict", "{\"cloud\": \"local\"}."},
            {"get_ready", "Does nothing."},
            {"is_ready", "Always True."}});
  document(m.attr("AWSCloudAuth"),
           {{"",
             "AWS credentials: AWSCloudAuth(aws_access_key_id, aws_secret_access_key, "
             "aws_session_token,\n"
             "aws_profile), each text or None; a profile's keys are read on first use. repr() and str()\n"
             "mask the secrets.\n"
             "Example:\n"
             "    auth = AWSCloudAuth(aws_access_key_id=\"AKIAEXAMPLE\", "
             "aws_secret_access_key=\"secret\")\n"
             "    auth.cloud, CloudAuthFactory.from_dict(auth.to_dict()).aws_access_key_id  # ('AWS', "
             "'AKIAEXAMPLE')"},
            {"get_ready", "Reads the keys of aws_profile when one is given. Returns None."},
            {"is_ready", "True when both the key id and the secret key are set (the profile is not read)."},
            {"aws_access_key_id", "The access key id, read from aws_profile when not given."},
            {"aws_secret_access_key", "The secret access key, read from aws_profile when not given."},
            {"aws_session_token", "The session token, as given."},
            {"to_dict", "The credentials as a dict, the keys read from the profile first when not given."},
            {"start_sso_login_process",
             "Starts the single sign-on login of aws_profile in the background. Returns None."}});
  document(m.attr("CloudAuthFactory"),
           {{"", "Rebuilds credentials from their dict form."},
            {"from_dict", "An AWSCloudAuth or a LocalCloudAuth from the dict d, by its \"cloud\"."}});
  document(m.attr("NodeState"),
           {{"",
             "The states of a Worker Node (UNKNOWN, PENDING, STARTING, RUNNING, STOPPING, "
             "SHUTTING_DOWN,\n"
             "STOPPED, TERMINATED); a member is its display text (\"Running\").\n"
             "Example:\n"
             "    state = NodeState.from_value(\"Running\")\n"
             "    state is NodeState.RUNNING, state == \"Running\"  # (True, True)"},
            {"to_display_state", "STARTING for PENDING, the member itself otherwise."}});
  document(m.attr("SkyNode"),
           {{"",
             "A Worker Node record: SkyNode(region, instance_id, instance_type_def, uuid, name, "
             "dns_address,\n"
             "state=NodeState.UNKNOWN, instance_profile_name=None, key_pair_name=None), with port 443 "
             "and the\n"
             "node's last system statistics (system_stat). AWSSkyNode and LocalTestSkyNode are the "
             "kinds;\n"
             "SkyNodeFactory.from_dict rebuilds one. Raises TypeError for a non-text id, uuid, name or "
             "address.\n"
             "Example:\n"
             "    node = LocalTestSkyNode()\n"
             "    node.short_desc, node.ready  # ('Container localhost (localhost)', False)"},
            {"to_dict",
             "The node dictionary: region, instance id and type, uuid, name, address, state, key pair."},
            {"ready", "True once the node has answered a ping; settable (under a lock)."},
            {"is_free_tier", "True when the node's instance type is AWS's free tier."},
            {"worker_count", "The number of workers the node may run."},
            {"get_ready_description", "\"Ready\" when ready, else \"Not Ready\"."},
            {"workers_count", "The number of worker processes the node reports, or None."},
            {"short_desc",
             "The region's short name, the name and the instance id: \"Container localhost (localhost)\"."},
            {"get_worker_stat",
             "(process id, used memory) of worker_id as the node reports them, each int or None."},
            {"free_mem_bytes", "Free memory in bytes, or None."},
            {"free_mem_gb", "Free memory in gigabytes to 2 decimal places, or None."},
            {"total_mem_gb", "The instance type's memory in gigabytes, or None."},
            {"cpu_cores", "The instance type's processor cores, or None."},
            {"gpu_cores", "The instance type's GPU cores, or None."},
            {"free_mem_percentage", "Free memory in percent of the total, or None."},
            {"disk_total", "The disk size, or None."},
            {"disk_free", "The free disk space, or None."},
            {"disk_free_percentage", "Free disk space in percent of the disk size, or None."}});
  document(m.attr("LocalTestSkyNode"),
           {{"",
             "The Worker Node container on this machine: LocalTestSkyNode(region=None, "
             "instance_id=\"localhost\",\n"
             "instance_type_def=None, uuid=\"localhost\", name=\"localhost\", "
             "dns_address=\"localhost\",\n"
             "state=NodeState.UNKNOWN, use_proxy=False), every argument optional."},
            {"to_dict", "The node dictionary, as SkyNode.to_dict."},
            {"is_free_tier", "Always False."},
            {"worker_count", "The container's workers (BaseDef.DEFAULT_CONTAINER_WORKERS)."},
            {"total_mem_bytes", "Total memory in bytes as the container reports it, or None."},
            {"total_mem_gb", "Total memory in gigabytes to 2 decimal places, or None."},
            {"cpu_cores", "The processor cores the container reports, or None."}});
  document(m.attr("AWSSkyNode"),
           {{"",
             "A Worker Node on EC2: the arguments of SkyNode, its region's cloud \"AWS\" (an "
             "AssertionError\n"
             "otherwise)."},
            {"is_free_tier", "The instance type's is_free_tier."},
            {"worker_count", "100."}});
  document(m.attr("SkyNodeFactory"),
           {{"",
             "Rebuilds Worker Node records from their node dictionaries.\n"
             "Example:\n"
             "    node = SkyNodeFactory.from_dict(LocalTestSkyNode().to_dict())\n"
             "    type(node), node.dns_address  # (LocalTestSkyNode, 'localhost')"},
            {"from_dict", "An AWSSkyNode or a LocalTestSkyNode from the node dictionary d."}});
  document(m.attr("ActiveNodeConfig"),
           {{"",
             "The Worker Node in use and the credentials that reach it: ActiveNodeConfig(node, auth). "
             "Its\n"
             "dict is what DataPipelineInternal.setup_node returns and a task keeps.\n"
             "Example:\n"
             "    node = ActiveNodeConfig.from_dict(DataPipelineInternal.setup_node(task_params)).node"},
            {"to_dict", "{\"node\": the node dictionary, \"auth\": the credentials dictionary}."},
            {"from_dict", "A new ActiveNodeConfig from its dict d (the node and the credentials rebuilt)."}});
  document(m.attr("SecurityGroupRule"),
           {{"",
             "One inbound firewall rule of a Worker Node: SecurityGroupRule(from_port, to_port, "
             "ip_protocol,\n"
             "description=None); equal rules have equal ports, protocol and description."}});
  document(m.attr("SecurityGroupRules"),
           {{"",
             "The inbound rules a Worker Node is launched with (inbound_list).\n"
             "Example:\n"
             "    rules = SecurityGroupRules.inbound_list\n"
             "    [(r.from_port, r.to_port, r.ip_protocol) for r in rules]  # [(443, 443, 'tcp'), (22, 22, "
             "'tcp')]"}});
  document(m.attr("InstanceTemplatePayType"),
           {{"", "How a node image is paid for: MP_PAYG, MP_BYOL (marketplace listings) or DEV."}});
  document(m.attr("MPSubscriptionType"),
           {{"", "The marketplace listings: CPU_PAYG, GPU_PAYG, CPU_BYOL and GPU_BYOL."}});
  document(m.attr("MpSubscription"),
           {{"",
             "A marketplace listing of the node image: the abstract base of the four listings, each "
             "made\n"
             "without arguments.\n"
             "Example:\n"
             "    s = CpuPaygMpSubscription()\n"
             "    s.get_processor_type_name(), s.get_instance_template_pay_type()  # ('CPU', "
             "InstanceTemplatePayType.MP_PAYG)"},
            {"get_url", "The listing's product page address."},
            {"get_product_code", "The listing's product code (None on the base class)."},
            {"get_instance_template_pay_type", "The listing's InstanceTemplatePayType."},
            {"is_gpu", "True for a GPU listing."},
            {"get_processor_type_name", "\"CPU\" or \"GPU\"."}});
  document_listing(m.attr("CpuPaygMpSubscription"), "The CPU listing paid by the hour.");
  document_listing(m.attr("GpuPaygMpSubscription"), "The GPU listing paid by the hour.");
  document_listing(m.attr("CpuByolMpSubscription"), "The CPU listing with the user's own licence.");
  document_listing(m.attr("GpuByolMpSubscription"), "The GPU listing with the user's own licence.");
  document(m.attr("InstanceTemplate"),
           {{"",
             "A node machine image: InstanceTemplate(instance_template_id, name, product_pay_type, "
             "created_date,\n"
             "region, is_gpu=False, version=None, min_app_version=None, rec_app_version=None)."},
            {"friendly_name", "The image's name as the App shows it."},
            {"create_from",
             "A template from a cloud image's id, name, creation date and region (product_code_id names "
             "its\n"
             "listing), or None when the name is none of the system's images."},
            {"product_url", "The product page address of the image's listing."}});
}

}  // namespace mvl::sky_def
