// The docstrings of the cloud model's classes and their members: what help()
// and an editor's hover show, and what the stubs carry.
#include "sky_def_docs.hpp"

#include <mvl/docs.hpp>

#include <string>

namespace mvl::sky_def {

namespace {

// Joins a summary and a shared example into one docstring of the same shape as the literals below:
// the summary, a line break, the heading, another line break, then the indented code. The summary
// must not end in a line break of its own, or a blank line appears before the heading. Wrapping
// doc in std::string first is what lets + work, since two char pointers can't be added. Both
// arguments must be non-null. The result is a new string that the caller has to keep alive for as
// long as it uses its c_str().
std::string with_example(const char* doc, const char* example) {
  return std::string(doc) + "\nExample:\n" + example;
}

// A Worker Node's figures: the examples SkyNode's members share.
constexpr const char* kMemoryExample =
    "    node = LocalTestSkyNode()\n"
    "    node.free_mem_bytes  # None\n"
    "    node.system_stat = {\"TOTAL_MEMORY\": 8 * 2**30, \"FREE_MEMORY\": 2 * 2**30}\n"
    "    node.free_mem_bytes, node.free_mem_gb, node.free_mem_percentage  # (2147483648, 2.0, 25)";

// This example sets no system_stat, because SkyNode takes these three figures from the instance
// type and not from what the node reports. The g4dn.xlarge entry gives 16.0 GB, 4 cores and 1 GPU,
// so the last line changes if that catalogue entry does. The constructor arguments go by position:
// region, instance id, instance type, uuid, name, address.
constexpr const char* kCoresExample =
    "    region = CloudRegions.find(\"AWS\", \"us-east-1\")\n"
    "    gpu = CloudInstances.find(\"AWS\", \"g4dn.xlarge\")\n"
    "    node = AWSSkyNode(region, \"i-0abc\", gpu, \"u-1\", \"train\", \"ec2.example.com\")\n"
    "    node.total_mem_gb, node.cpu_cores, node.gpu_cores  # (16.0, 4, 1)";

// The sizes carry no unit because only their ratio matters here: 25 free of 100 gives 25 / 100 *
// 100 = 25.0 percent. The percentage is shown as a float, unlike the memory one, which the memory
// example shows as the whole number 25.
constexpr const char* kDiskExample =
    "    node = LocalTestSkyNode()\n"
    "    node.system_stat = {\"DISK_TOTAL\": 100, \"DISK_FREE\": 25}\n"
    "    node.disk_total, node.disk_free, node.disk_free_percentage  # (100, 25, 25.0)";

// An image of the system's found among a cloud's images: the example of
// InstanceTemplate's members.
constexpr const char* kImageExample =
    "    name = \"MORAVEL_AI_CPU_v_1.2.0_min_app_v_1.0.0_rec_app_v_1.1.0 2024-03-05_10_20_30\"\n"
    "    region = CloudRegions.find(\"AWS\", \"us-east-1\")\n"
    "    code = CpuPaygMpSubscription().get_product_code()\n"
    "    image = InstanceTemplate.create_from(\"ami-1\", name, \"2024-03-05\", region, code)\n"
    "    image.version, image.product_pay_type  # ('1.2.0', InstanceTemplatePayType.MP_PAYG)\n"
    "    image.friendly_name  # 'MP_PAYG - CPU_v_1.2.0 - 2024-03-05_10_20_30 - [us-east-1]'\n"
    "    image.product_url == CpuPaygMpSubscription().get_url()  # True\n"
    "    InstanceTemplate.create_from(\"ami-2\", \"ubuntu-22.04\", \"2024-03-05\", region) is None  # True";

// The members every marketplace listing answers, each shown once.
void document_listing(py::handle cls, const char* doc) {
  // Hands document one list of name and text pairs, with the class's own text under the empty
  // name. The four member texts are the same for whichever listing is passed, so their wording and
  // examples have to hold for CPU and GPU, hourly and own-licence listings alike. That is why
  // is_gpu shows one listing of each kind: (False, True). Only doc varies between calls. get_url
  // is not in the list; its text is given once, on MpSubscription.
  document(cls,
           {{"", doc},
            {"get_product_code",
             "The listing's product code (also on the class).\n"
             "Example:\n"
             "    CpuByolMpSubscription().get_product_code() == CpuByolMpSubscription.get_product_code()  # "
             "True"},
            {"get_instance_template_pay_type",
             "The listing's InstanceTemplatePayType.\n"
             "Example:\n"
             "    GpuPaygMpSubscription().get_instance_template_pay_type()  # "
             "InstanceTemplatePayType.MP_PAYG"},
            {"is_gpu",
             "True for a GPU listing.\n"
             "Example:\n"
             "    CpuPaygMpSubscription().is_gpu, GpuPaygMpSubscription().is_gpu  # (False, True)"},
            {"get_processor_type_name",
             "\"CPU\" or \"GPU\".\n"
             "Example:\n"
             "    CpuByolMpSubscription().get_processor_type_name()  # 'CPU'"}});
}

}  // namespace

// Looks up the model's classes on m by name and passes each to document with its texts, so the
// classes must already be registered on m when this runs; a missing name raises an AttributeError
// at the lookup and the texts after it are not set. In the lists, the empty name stands for the
// class itself and the other names for its members. The calls don't depend on one another, except
// that the strings built for SkyNode and InstanceTemplate must come before the call that uses
// them. Renaming a class or member in the bindings means renaming it here too.
void add_sky_def_docs(py::module_& m) {
  // The target is the module itself, since static_init is a free function and not a member of a
  // class. There is no entry with an empty name, so this list supplies no text for the module as a
  // whole. The example shows that the decorator runs the hook while the class statement executes:
  // built already holds 'types' before any instance exists.
  document(m, {{"static_init",
                "Class decorator: calls cls.static_init() when the class has a true static_init "
                "attribute, and\n"
                "returns cls.\n"
                "Example:\n"
                "    built = []\n"
                "    @static_init\n"
                "    class Catalogue:\n"
                "        @staticmethod\n"
                "        def static_init():\n"
                "            built.append(\"types\")\n"
                "    built  # ['types']"}});
  // The class example passes vars(region) to from_dict, which works only while the attribute names
  // equal the four keys that from_dict reads: cloud, name, long_name and short_name. The text form
  // has a space before its second colon, "cloud: AWS, name : eu-west-1"; the from_dict example
  // repeats it exactly, so both places change together if the format does. is_local depends on the
  // cloud being "local", which is why its example contrasts the container with an AWS region.
  document(m.attr("CloudRegionDef"),
           {{"",
             "One cloud region: CloudRegionDef(cloud, name, long_name, short_name), each text or None;\n"
             "str() gives \"cloud: AWS, name : us-east-1\".\n"
             "Example:\n"
             "    region = CloudRegionDef(\"AWS\", \"eu-west-1\", \"Europe (Ireland)\", \"Ireland\")\n"
             "    CloudRegionDef.from_dict(vars(region)).long_name  # 'Europe (Ireland)'"},
            {"to_dict", "The region as a dict of its four fields.\n"
                        "Example:\n"
                        "    CloudRegions.find(\"AWS\", \"eu-west-1\").to_dict()  # {'cloud': 'AWS', "
                        "'name': 'eu-west-1', 'long_name': 'Europe (Ireland)', 'short_name': 'Ireland'}"},
            {"from_dict",
             "A new region from the dict d's \"cloud\", \"name\", \"long_name\" and \"short_name\".\n"
             "Example:\n"
             "    region = CloudRegionDef.from_dict({\"cloud\": \"AWS\", \"name\": \"eu-west-1\", "
             "\"long_name\": \"Europe (Ireland)\", \"short_name\": \"Ireland\"})\n"
             "    region.short_name, str(region)  # ('Ireland', 'cloud: AWS, name : eu-west-1')"},
            {"is_local", "True for the local container region (cloud \"local\").\n"
                         "Example:\n"
                         "    CloudRegions.get_local_container_region().is_local, "
                         "CloudRegions.find(\"AWS\", \"eu-west-1\").is_local  # (True, False)"}});
  // Order matters in region_list: default_region is described as its first entry, and the example
  // shows 'container' ahead of 'us-east-1' and 'us-east-2'. Putting another region first would
  // change the default and make the equality in the default_region example false.
  // get_local_container_region goes by the pair "local" and "container" instead, so it doesn't
  // depend on position. The lookup needs both cloud and name, as the two clouds share one list.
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
  // A member has two forms that must not be mixed up: the identifier GENERAL_PURPOSE and the value
  // 'General Purpose', which is the text to show. to_list follows declaration order, so reordering
  // the members changes the order in its example, where 'Popular' comes first. It gives a new list
  // on each call, so a caller may change the result without touching a later one.
  document(m.attr("CloudInstanceFamily"),
           {{"",
             "The families of instance types the App lists: POPULAR, GENERAL_PURPOSE, MEMORY_OPTIMIZED "
             "and\n"
             "ACCELERATED_COMPUTING.\n"
             "Example:\n"
             "    CloudInstanceFamily.GENERAL_PURPOSE, CloudInstanceFamily.GENERAL_PURPOSE.value  # "
             "(CloudInstanceFamily.GENERAL_PURPOSE, 'General Purpose')"},
            {"to_list", "A new list of the four members in declaration order.\n"
                        "Example:\n"
                        "    [f.value for f in CloudInstanceFamily.to_list()]  # ['Popular', 'General "
                        "Purpose', 'Memory Optimized', 'Accelerated Computing']"}});
  // The example walks instance_type_list directly because t3.large is a development type, which
  // CloudInstances.filter leaves out by default. Memory shows as 8.0 because power, memory_gb and
  // discount are stored as floats, while core counts stay whole numbers. One type can belong to
  // several families, hence the membership test on instance_family_list. get_empty gives a real
  // type name with 0 cores, so a caller can't tell a placeholder from a true m5.large by its name
  // alone. is_free_tier is about t3.micro only: t3.large gives False.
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
             "A new placeholder type (AWS m5.large with no resources) for a node record without one.\n"
             "Example:\n"
             "    empty = CloudInstanceTypeDef.get_empty()\n"
             "    empty.cloud, empty.instance_type, empty.cpu_cores  # ('AWS', 'm5.large', 0)"},
            {"is_free_tier", "True for AWS's t3.micro.\n"
                             "Example:\n"
                             "    CloudInstances.find(\"AWS\", \"t3.micro\").is_free_tier, "
                             "CloudInstances.find(\"AWS\", \"t3.large\").is_free_tier  # (True, False)"}});
  // These members share one list, instance_type_list. It is filled when the module loads, so
  // calling static_init again is a rebuild: the example expects its length to equal that of
  // instance_type_def_list afterwards, not twice that. add_dev_instances also rebuilds, with
  // BaseDef.DEBUG switched on only meanwhile, which is why its example ends with False for the
  // flag. The development types stay in the list in both cases; t3.large is therefore found by
  // find yet missing from filter unless include_development_instances is given. The filter example
  // relies on catalogue order for its first two GPU types.
  document(m.attr("CloudInstances"),
           {{"",
             "The catalogue of instance types (instance_type_list), built when the module loads.\n"
             "Example:\n"
             "    t = CloudInstances.get_default_instance_type_def(\"AWS\", False)\n"
             "    t.instance_type, t.cpu_cores, t.memory_gb  # ('t3.micro', 2, 1.0)"},
            {"static_init", "Builds instance_type_list. Returns None.\n"
                            "Example:\n"
                            "    CloudInstances.static_init()\n"
                            "    len(CloudInstances.instance_type_list) == "
                            "len(CloudInstances.instance_type_def_list)  # True\n"
                            "    CloudInstances.find(\"AWS\", \"t3.micro\").memory_gb  # 1.0"},
            {"add_dev_instances",
             "Builds instance_type_list again with BaseDef.DEBUG true for the rebuild (its value is put "
             "back after).\n"
             "The list holds the development types either way, marked development_instance; filter leaves "
             "them out\n"
             "unless include_development_instances. Returns None.\n"
             "Example:\n"
             "    CloudInstances.add_dev_instances()\n"
             "    CloudInstances.find(\"AWS\", \"t3.large\").development_instance, BaseDef.DEBUG  # (True, "
             "False)\n"
             "    \"t3.large\" in [t.instance_type for t in "
             "CloudInstances.filter(CloudInstanceFamily.GENERAL_PURPOSE)]  # False"},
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
  // Only disk_size is required; the other arguments default to None. Two configurations made from
  // equal arguments still differ, since each gets its own uuid. get_safe_instance_profile_name
  // lets a caller use the result as text without testing for None: "moravel-ann" comes back
  // unchanged and None becomes ''. Any other type raises TypeError instead of being converted, so
  // a number passed by mistake shows up here.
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
             "type.\n"
             "Example:\n"
             "    CloudInstanceConfig(40, "
             "instance_profile_name=\"moravel-ann\").get_safe_instance_profile_name()  # 'moravel-ann'\n"
             "    CloudInstanceConfig(40).get_safe_instance_profile_name()  # ''"}});
  // These texts state the contract that both kinds of credentials follow; the subclasses get their
  // own wording below where they differ. get_ready and is_ready share an example because one
  // changes the answer of the other: with only a profile given, is_ready is False until get_ready
  // has read the keys, then True. The values for the profile "ann" are illustrative and presume a
  // profile of that name on the machine. "cloud" comes in the dict because CloudAuthFactory
  // chooses the class by it.
  document(m.attr("CloudAuth"),
           {{"",
             "The credentials that reach a cloud: the abstract base of LocalCloudAuth and AWSCloudAuth;\n"
             "CloudAuthFactory.from_dict rebuilds one.\n"
             "Example:\n"
             "    auth = CloudAuthFactory.from_dict({\"cloud\": \"local\"})\n"
             "    type(auth), isinstance(auth, CloudAuth)  # (LocalCloudAuth, True)"},
            {"to_dict", "The credentials as a dict (\"cloud\" first).\n"
                        "Example:\n"
                        "    LocalCloudAuth().to_dict()  # {'cloud': 'local'}\n"
                        "    list(AWSCloudAuth(\"AKIAEXAMPLE\", \"secret\").to_dict())[0]  # 'cloud'"},
            {"get_ready", "Makes the credentials usable (reads a profile's keys). Returns None.\n"
                          "Example:\n"
                          "    auth = AWSCloudAuth(aws_profile=\"ann\")\n"
                          "    auth.is_ready  # False\n"
                          "    auth.get_ready()\n"
                          "    auth.is_ready, auth.aws_access_key_id  # (True, 'AKIAANN')"},
            {"is_ready", "True when the credentials can be used as they are.\n"
                         "Example:\n"
                         "    auth = AWSCloudAuth(aws_profile=\"ann\")\n"
                         "    auth.is_ready  # False\n"
                         "    auth.get_ready()\n"
                         "    auth.is_ready, auth.aws_access_key_id  # (True, 'AKIAANN')"}});
  // Nothing has to be fetched for the local container, so is_ready is True from construction and
  // get_ready changes nothing. Code that handles either kind of credentials can thus call
  // get_ready without asking which cloud it has. The dict holds the single key "cloud", and that
  // is enough for CloudAuthFactory to rebuild the object.
  document(m.attr("LocalCloudAuth"),
           {{"",
             "The credentials of the local container: none are needed (LocalCloudAuth(), cloud "
             "\"local\").\n"
             "Example:\n"
             "    auth = LocalCloudAuth()\n"
             "    auth.cloud, auth.is_ready, auth.to_dict()  # ('local', True, {'cloud': 'local'})"},
            {"to_dict", "{\"cloud\": \"local\"}.\n"
                        "Example:\n"
                        "    LocalCloudAuth().to_dict(), CloudAuthFactory.from_dict({\"cloud\": "
                        "\"local\"}).to_dict()  # ({'cloud': 'local'}, {'cloud': 'local'})"},
            {"get_ready", "Does nothing.\n"
                          "Example:\n"
                          "    auth = LocalCloudAuth()\n"
                          "    auth.get_ready()\n"
                          "    auth.to_dict()  # {'cloud': 'local'}"},
            {"is_ready", "Always True.\n"
                         "Example:\n"
                         "    auth = LocalCloudAuth()\n"
                         "    auth.is_ready  # True"}});
  // Reading a profile is lazy, and that decides the order of calls. is_ready looks only at keys
  // already held, so it gives False for AWSCloudAuth(aws_profile="ann") until get_ready or a key
  // property has read them. to_dict writes None for the keys of a profile even after they were
  // read, so an object rebuilt from that dict has to read the profile again.
  // start_sso_login_process returns while the login is still going on in the background; get_ready
  // belongs after the user has finished it.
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
            {"get_ready", "Reads the keys of aws_profile when one is given. Returns None.\n"
                          "Example:\n"
                          "    auth = AWSCloudAuth(aws_profile=\"ann\")\n"
                          "    auth.get_ready()\n"
                          "    auth.is_ready, auth.aws_secret_access_key  # (True, 'ann-secret')"},
            {"is_ready", "True when both the key id and the secret key are set (the profile is not read).\n"
                         "Example:\n"
                         "    AWSCloudAuth(\"AKIAEXAMPLE\", \"secret\").is_ready, "
                         "AWSCloudAuth(aws_profile=\"ann\").is_ready  # (True, False)"},
            {"aws_access_key_id", "The access key id, read from aws_profile when not given.\n"
                                  "Example:\n"
                                  "    auth = AWSCloudAuth(aws_profile=\"ann\")\n"
                                  "    auth.aws_access_key_id, auth.aws_secret_access_key  # ('AKIAANN', "
                                  "'ann-secret')"},
            {"aws_secret_access_key", "The secret access key, read from aws_profile when not given.\n"
                                      "Example:\n"
                                      "    auth = AWSCloudAuth(aws_profile=\"ann\")\n"
                                      "    auth.aws_access_key_id, auth.aws_secret_access_key  # "
                                      "('AKIAANN', 'ann-secret')"},
            {"aws_session_token", "The session token, as given.\n"
                                  "Example:\n"
                                  "    AWSCloudAuth(\"AKIAEXAMPLE\", \"secret\", "
                                  "\"token-1\").aws_session_token  # 'token-1'\n"
                                  "    AWSCloudAuth(\"AKIAEXAMPLE\", \"secret\").aws_session_token is None "
                                  " # True"},
            {"to_dict",
             "The credentials as a dict. With aws_profile the keys are left out (None): the profile names "
             "the\n"
             "credentials, and the keys it gives may be short-lived.\n"
             "Example:\n"
             "    auth = AWSCloudAuth(aws_profile=\"ann\")\n"
             "    auth.aws_access_key_id  # 'AKIAANN'\n"
             "    auth.to_dict()  # {'cloud': 'AWS', 'aws_access_key_id': None, 'aws_secret_access_key': "
             "None, 'aws_session_token': None, 'aws_profile': 'ann'}\n"
             "    AWSCloudAuth(\"AKIAEXAMPLE\", \"secret\").to_dict()[\"aws_secret_access_key\"]  # "
             "'secret'"},
            {"start_sso_login_process",
             "Starts the single sign-on login of aws_profile in the background. Returns None.\n"
             "Example:\n"
             "    auth = AWSCloudAuth(aws_profile=\"ann-sso\")\n"
             "    auth.start_sso_login_process()  # the AWS command line opens the profile's login page in "
             "a browser\n"
             "    auth.get_ready()  # once the login is done, the profile's keys are read"}});
  // The "cloud" entry picks the class. For AWS the dict must have all the keys that to_dict
  // writes, including those whose value is None, so a dict built by hand needs the session token
  // and profile keys too. The example therefore starts from to_dict and not from a literal. A
  // local dict needs only its "cloud".
  document(m.attr("CloudAuthFactory"),
           {{"", "Rebuilds credentials from their dict form.\n"
                 "Example:\n"
                 "    type(CloudAuthFactory.from_dict({\"cloud\": \"local\"})).__name__  # 'LocalCloudAuth'"},
            {"from_dict",
             "An AWSCloudAuth or a LocalCloudAuth from the dict d, by its \"cloud\"; an AWS dict holds "
             "every key\n"
             "to_dict writes.\n"
             "Example:\n"
             "    auth = CloudAuthFactory.from_dict(AWSCloudAuth(\"AKIAEXAMPLE\", \"secret\").to_dict())\n"
             "    type(auth).__name__, auth.aws_access_key_id  # ('AWSCloudAuth', 'AKIAEXAMPLE')"}});
  // A member is also its display text, so state == "Running" is true without reading a value
  // attribute, and from_value gives back the very same member, as the identity test shows. Node
  // dictionaries hold the text form, such as 'Unknown'. to_display_state merges two states for the
  // user: PENDING appears as STARTING and the other members stay as they are. Code that must tell
  // PENDING from STARTING has to test the member itself before that call.
  document(m.attr("NodeState"),
           {{"",
             "The states of a Worker Node (UNKNOWN, PENDING, STARTING, RUNNING, STOPPING, "
             "SHUTTING_DOWN,\n"
             "STOPPED, TERMINATED); a member is its display text (\"Running\").\n"
             "Example:\n"
             "    state = NodeState.from_value(\"Running\")\n"
             "    state is NodeState.RUNNING, state == \"Running\"  # (True, True)"},
            {"to_display_state", "STARTING for PENDING, the member itself otherwise.\n"
                                 "Example:\n"
                                 "    NodeState.PENDING.to_display_state(), "
                                 "NodeState.RUNNING.to_display_state()  # (NodeState.STARTING, "
                                 "NodeState.RUNNING)"}});
  // This string and the eight after it own the text that the SkyNode list below points into
  // through c_str(). They must be built before that call and left unchanged until it returns. The
  // three memory texts share one example, where 2 * 2**30 bytes free reads back as 2147483648;
  // without a system_stat the answer is None, as the example's second line shows.
  const std::string free_mem_bytes_doc = with_example("Free memory in bytes, or None.", kMemoryExample);
  // A gigabyte here is 2**30 bytes: 2147483648 / 1073741824 = 2.0 in the shared example. The
  // result is rounded to 2 places, so code that needs the exact amount should use free_mem_bytes.
  const std::string free_mem_gb_doc =
      with_example("Free memory in gigabytes to 2 decimal places, or None.", kMemoryExample);
  // Needs both figures of system_stat: 2 * 2**30 free of 8 * 2**30 total is a quarter, shown as
  // 25.
  const std::string free_mem_percentage_doc =
      with_example("Free memory in percent of the total, or None.", kMemoryExample);
  // The source here is the instance type, so the figure is known before the node has reported
  // anything. LocalTestSkyNode replaces this text further down, because it takes the figure from
  // system_stat.
  const std::string total_mem_gb_doc =
      with_example("The instance type's memory in gigabytes, or None.", kCoresExample);
  // Reads 4 in the shared example, from the g4dn.xlarge type. LocalTestSkyNode has its own text
  // for this member too, as its count comes from the "CPU_CORES" the container reports.
  const std::string cpu_cores_doc =
      with_example("The instance type's processor cores, or None.", kCoresExample);
  // Reads 1 for the g4dn.xlarge of the example, the type having been chosen because it has a GPU.
  // The LocalTestSkyNode list below has no entry for this member.
  const std::string gpu_cores_doc = with_example("The instance type's GPU cores, or None.", kCoresExample);
  // The text names no unit, and the example's 100 is only a figure to compute with; it is the
  // "DISK_TOTAL" the node reported.
  const std::string disk_total_doc = with_example("The disk size, or None.", kDiskExample);
  // Comes from "DISK_FREE" in system_stat, which is 25 in the shared example, and so it is only as
  // recent as the last statistics stored.
  const std::string disk_free_doc = with_example("The free disk space, or None.", kDiskExample);
  // Derived from the two figures above, 25 of 100 giving 25.0, so it needs both to have been
  // reported.
  const std::string disk_free_percentage_doc =
      with_example("Free disk space in percent of the disk size, or None.", kDiskExample);
  // Most examples use LocalTestSkyNode because it needs no arguments. Memory, disk and worker
  // figures come from system_stat and are None until the node has reported. Two similar names
  // differ: worker_count is how many workers the node may run (100 on AWS), while workers_count is
  // how many it reports now. get_worker_stat gives a pair even for an unknown worker, (None,
  // None), so the result can always be unpacked. ready is separate from state and starts as False.
  // short_desc joins 'N. Virginia', 'etl' and the id into 'N. Virginia etl (i-0abc)'.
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
             "The node dictionary: region, instance id and type, uuid, name, address, state, key pair.\n"
             "Example:\n"
             "    node = LocalTestSkyNode()\n"
             "    d = node.to_dict()\n"
             "    d[\"region\"][\"name\"], d[\"instance_id\"], d[\"state\"]  # ('container', 'localhost', "
             "'Unknown')"},
            {"ready", "True once the node has answered a ping; settable (under a lock).\n"
                      "Example:\n"
                      "    node = LocalTestSkyNode()\n"
                      "    node.get_ready_description()  # 'Not Ready'\n"
                      "    node.ready = True\n"
                      "    node.ready, node.get_ready_description()  # (True, 'Ready')"},
            {"is_free_tier", "True when the node's instance type is AWS's free tier.\n"
                             "Example:\n"
                             "    region, micro = CloudRegions.find(\"AWS\", \"us-east-1\"), "
                             "CloudInstances.find(\"AWS\", \"t3.micro\")\n"
                             "    AWSSkyNode(region, \"i-0abc\", micro, \"u-1\", \"etl\", "
                             "\"ec2.example.com\").is_free_tier  # True\n"
                             "    LocalTestSkyNode().is_free_tier  # False"},
            {"worker_count", "The number of workers the node may run.\n"
                             "Example:\n"
                             "    region, micro = CloudRegions.find(\"AWS\", \"us-east-1\"), "
                             "CloudInstances.find(\"AWS\", \"t3.micro\")\n"
                             "    AWSSkyNode(region, \"i-0abc\", micro, \"u-1\", \"etl\", "
                             "\"ec2.example.com\").worker_count  # 100\n"
                             "    LocalTestSkyNode().worker_count == BaseDef.DEFAULT_CONTAINER_WORKERS  # "
                             "True"},
            {"get_ready_description", "\"Ready\" when ready, else \"Not Ready\".\n"
                                      "Example:\n"
                                      "    node = LocalTestSkyNode()\n"
                                      "    node.get_ready_description()  # 'Not Ready'\n"
                                      "    node.ready = True\n"
                                      "    node.ready, node.get_ready_description()  # (True, 'Ready')"},
            {"workers_count", "The number of worker processes the node reports, or None.\n"
                              "Example:\n"
                              "    node = LocalTestSkyNode()\n"
                              "    node.workers_count, node.get_worker_stat(1)  # (None, (None, None))\n"
                              "    node.system_stat = {\"WORKER_MEMORY_LIST\": [{\"worker_id\": 1, "
                              "\"process_id\": 4242, \"used_memory\": 104857600}]}\n"
                              "    node.workers_count, node.get_worker_stat(1), node.get_worker_stat(2)  # "
                              "(1, (4242, 104857600), (None, None))"},
            {"short_desc",
             "The region's short name, the name and the instance id: \"Container localhost (localhost)\".\n"
             "Example:\n"
             "    region, micro = CloudRegions.find(\"AWS\", \"us-east-1\"), CloudInstances.find(\"AWS\", "
             "\"t3.micro\")\n"
             "    AWSSkyNode(region, \"i-0abc\", micro, \"u-1\", \"etl\", \"ec2.example.com\").short_desc  "
             "# 'N. Virginia etl (i-0abc)'"},
            {"get_worker_stat",
             "(process id, used memory) of worker_id as the node reports them, each int or None.\n"
             "Example:\n"
             "    node = LocalTestSkyNode()\n"
             "    node.workers_count, node.get_worker_stat(1)  # (None, (None, None))\n"
             "    node.system_stat = {\"WORKER_MEMORY_LIST\": [{\"worker_id\": 1, \"process_id\": 4242, "
             "\"used_memory\": 104857600}]}\n"
             "    node.workers_count, node.get_worker_stat(1), node.get_worker_stat(2)  # (1, (4242, "
             "104857600), (None, None))"},
            {"free_mem_bytes", free_mem_bytes_doc.c_str()},
            {"free_mem_gb", free_mem_gb_doc.c_str()},
            {"total_mem_gb", total_mem_gb_doc.c_str()},
            {"cpu_cores", cpu_cores_doc.c_str()},
            {"gpu_cores", gpu_cores_doc.c_str()},
            {"free_mem_percentage", free_mem_percentage_doc.c_str()},
            {"disk_total", disk_total_doc.c_str()},
            {"disk_free", disk_free_doc.c_str()},
            {"disk_free_percentage", disk_free_percentage_doc.c_str()}});
  // The members listed are those whose meaning differs from SkyNode's or needs its own example.
  // Memory and cores come from what the container reports: "TOTAL_MEMORY" of 8 * 2**30 gives
  // 8589934592 bytes and, divided by 2**30, 8.0 GB. Before a report they are None. use_proxy
  // decides the port, 50000 when reached directly and 443 through the proxy, and to_dict includes
  // it so that a saved node keeps this choice. The same example is written out for
  // total_mem_bytes, total_mem_gb and cpu_cores, so a change to one belongs in all three.
  document(m.attr("LocalTestSkyNode"),
           {{"",
             "The Worker Node container on this machine: LocalTestSkyNode(region=None, "
             "instance_id=\"localhost\",\n"
             "instance_type_def=None, uuid=\"localhost\", name=\"localhost\", dns_address=\"localhost\",\n"
             "state=NodeState.UNKNOWN, use_proxy=False), every argument optional. Reached directly it "
             "listens on\n"
             "SysCmd.INTERNAL_PORT_RANGE_BEGIN (50000); with use_proxy, on SkyNode's 443.\n"
             "Example:\n"
             "    node = LocalTestSkyNode()\n"
             "    node.dns_address, node.port, node.region.name  # ('localhost', 50000, 'container')\n"
             "    LocalTestSkyNode(use_proxy=True).port  # 443"},
            {"to_dict", "The node dictionary, as SkyNode.to_dict.\n"
                        "Example:\n"
                        "    d = LocalTestSkyNode(name=\"mine\").to_dict()\n"
                        "    d[\"name\"], d[\"instance_type_name\"], d[\"use_proxy\"]  # ('mine', "
                        "'local.container', False)"},
            {"is_free_tier", "Always False.\n"
                             "Example:\n"
                             "    node = LocalTestSkyNode()\n"
                             "    node.is_free_tier, node.worker_count == "
                             "BaseDef.DEFAULT_CONTAINER_WORKERS  # (False, True)"},
            {"worker_count", "The container's workers (BaseDef.DEFAULT_CONTAINER_WORKERS).\n"
                             "Example:\n"
                             "    node = LocalTestSkyNode()\n"
                             "    node.is_free_tier, node.worker_count == "
                             "BaseDef.DEFAULT_CONTAINER_WORKERS  # (False, True)"},
            {"total_mem_bytes", "Total memory in bytes as the container reports it, or None.\n"
                                "Example:\n"
                                "    node = LocalTestSkyNode()\n"
                                "    node.total_mem_gb  # None\n"
                                "    node.system_stat = {\"TOTAL_MEMORY\": 8 * 2**30, \"CPU_CORES\": 4}\n"
                                "    node.total_mem_bytes, node.total_mem_gb, node.cpu_cores  # "
                                "(8589934592, 8.0, 4)"},
            {"total_mem_gb", "Total memory in gigabytes to 2 decimal places, or None.\n"
                             "Example:\n"
                             "    node = LocalTestSkyNode()\n"
                             "    node.total_mem_gb  # None\n"
                             "    node.system_stat = {\"TOTAL_MEMORY\": 8 * 2**30, \"CPU_CORES\": 4}\n"
                             "    node.total_mem_bytes, node.total_mem_gb, node.cpu_cores  # (8589934592, "
                             "8.0, 4)"},
            {"cpu_cores", "The processor cores the container reports, or None.\n"
                          "Example:\n"
                          "    node = LocalTestSkyNode()\n"
                          "    node.total_mem_gb  # None\n"
                          "    node.system_stat = {\"TOTAL_MEMORY\": 8 * 2**30, \"CPU_CORES\": 4}\n"
                          "    node.total_mem_bytes, node.total_mem_gb, node.cpu_cores  # (8589934592, "
                          "8.0, 4)"}});
  // The constructor insists on a region whose cloud is "AWS"; the class example passes the
  // container region, whose cloud is "local", to show the AssertionError. is_free_tier is handed
  // on to the instance type, so t3.micro gives True and m5.xlarge False. worker_count doesn't
  // follow the type: it is 100 for both, however many cores or how much memory they have. The
  // round trip in the example also shows that from_dict brings back an AWSSkyNode on port 443, not
  // a plain SkyNode.
  document(m.attr("AWSSkyNode"),
           {{"",
             "A Worker Node on EC2: the arguments of SkyNode, its region's cloud \"AWS\" (an "
             "AssertionError\n"
             "otherwise).\n"
             "Example:\n"
             "    region, micro = CloudRegions.find(\"AWS\", \"us-east-1\"), CloudInstances.find(\"AWS\", "
             "\"t3.micro\")\n"
             "    node = AWSSkyNode(region, \"i-0abc\", micro, \"u-1\", \"etl\", \"ec2.example.com\")\n"
             "    type(SkyNodeFactory.from_dict(node.to_dict())).__name__, node.port  # ('AWSSkyNode', "
             "443)\n"
             "    try:\n"
             "        AWSSkyNode(CloudRegions.get_local_container_region(), \"i-0abc\", micro, \"u-1\", "
             "\"etl\", \"ec2.example.com\")\n"
             "    except AssertionError:\n"
             "        print(\"not an AWS region\")"},
            {"is_free_tier", "The instance type's is_free_tier.\n"
                             "Example:\n"
                             "    region = CloudRegions.find(\"AWS\", \"us-east-1\")\n"
                             "    node = AWSSkyNode(region, \"i-0abc\", CloudInstances.find(\"AWS\", "
                             "\"m5.xlarge\"), \"u-1\", \"etl\", \"ec2.example.com\")\n"
                             "    node.is_free_tier, node.worker_count  # (False, 100)"},
            {"worker_count", "100.\n"
                             "Example:\n"
                             "    region = CloudRegions.find(\"AWS\", \"us-east-1\")\n"
                             "    node = AWSSkyNode(region, \"i-0abc\", CloudInstances.find(\"AWS\", "
                             "\"m5.xlarge\"), \"u-1\", \"etl\", \"ec2.example.com\")\n"
                             "    node.is_free_tier, node.worker_count  # (False, 100)"}});
  // What counts is that the kind of node survives the round trip: a local dictionary becomes a
  // LocalTestSkyNode and an AWS one an AWSSkyNode, so the overridden members behave as before. The
  // from_dict example also checks that instance_type_def is again an object with its own
  // instance_type, 't3.micro', and not just the name. The input is expected to be a dictionary
  // made by the node's to_dict.
  document(m.attr("SkyNodeFactory"),
           {{"",
             "Rebuilds Worker Node records from their node dictionaries.\n"
             "Example:\n"
             "    node = SkyNodeFactory.from_dict(LocalTestSkyNode().to_dict())\n"
             "    type(node), node.dns_address  # (LocalTestSkyNode, 'localhost')"},
            {"from_dict", "An AWSSkyNode or a LocalTestSkyNode from the node dictionary d.\n"
                          "Example:\n"
                          "    region, micro = CloudRegions.find(\"AWS\", \"us-east-1\"), "
                          "CloudInstances.find(\"AWS\", \"t3.micro\")\n"
                          "    node = SkyNodeFactory.from_dict(AWSSkyNode(region, \"i-0abc\", micro, "
                          "\"u-1\", \"etl\", \"ec2.example.com\").to_dict())\n"
                          "    type(node).__name__, node.instance_type_def.instance_type  # ('AWSSkyNode', "
                          "'t3.micro')"}});
  // The dict nests two others, the node's under "node" and the credentials' under "auth", and
  // from_dict turns both back into objects. It follows that credentials given as an AWS profile
  // are stored by the profile's name, with None for the keys, and are read again after rebuilding.
  // The class example shows the usual path, from setup_node's dict to the node; it gives no result
  // because that depends on task_params.
  document(m.attr("ActiveNodeConfig"),
           {{"",
             "The Worker Node in use and the credentials that reach it: ActiveNodeConfig(node, auth). "
             "Its\n"
             "dict is what DataPipelineInternal.setup_node returns and a task keeps.\n"
             "Example:\n"
             "    node = ActiveNodeConfig.from_dict(DataPipelineInternal.setup_node(task_params)).node"},
            {"to_dict", "{\"node\": the node dictionary, \"auth\": the credentials dictionary}.\n"
                        "Example:\n"
                        "    config = ActiveNodeConfig(node=LocalTestSkyNode(name=\"mine\"), "
                        "auth=LocalCloudAuth())\n"
                        "    saved = config.to_dict()\n"
                        "    list(saved), ActiveNodeConfig.from_dict(saved).node.name  # (['node', "
                        "'auth'], 'mine')"},
            {"from_dict", "A new ActiveNodeConfig from its dict d (the node and the credentials rebuilt).\n"
                          "Example:\n"
                          "    config = ActiveNodeConfig(node=LocalTestSkyNode(name=\"mine\"), "
                          "auth=LocalCloudAuth())\n"
                          "    saved = config.to_dict()\n"
                          "    list(saved), ActiveNodeConfig.from_dict(saved).node.name  # (['node', "
                          "'auth'], 'mine')"}});
  // Equality takes in both ports and the protocol and ignores the description. The example shows
  // each side of that: the first pair differs only in description and is equal, the second shares
  // the description "https" but has other ports and is not. A membership test on a list of rules
  // therefore finds a rule whatever its description says.
  document(m.attr("SecurityGroupRule"),
           {{"",
             "One inbound firewall rule of a Worker Node: SecurityGroupRule(from_port, to_port, "
             "ip_protocol,\n"
             "description=None); equal rules have equal ports and protocol (the description does not "
             "count).\n"
             "Example:\n"
             "    rule = SecurityGroupRule(443, 443, \"tcp\", \"https\")\n"
             "    rule == SecurityGroupRule(443, 443, \"tcp\"), rule == SecurityGroupRule(22, 22, \"tcp\", "
             "\"https\")  # (True, False)"}});
  // The example spells out the whole list in order, so adding, removing or moving a rule means
  // changing this text as well. Both rules open a single port, with from_port equal to to_port.
  // Port 443 is also the one SkyNode uses to reach a node, so the two have to agree.
  document(m.attr("SecurityGroupRules"),
           {{"",
             "The inbound rules a Worker Node is launched with (inbound_list).\n"
             "Example:\n"
             "    rules = SecurityGroupRules.inbound_list\n"
             "    [(r.from_port, r.to_port, r.ip_protocol) for r in rules]  # [(443, 443, 'tcp'), (22, 22, "
             "'tcp')]"}});
  // The two marketplace members are what the listing classes return: the hourly listings give
  // MP_PAYG and the own-licence ones MP_BYOL, for CPU and GPU alike. DEV comes from none of the
  // four listings; the InstanceTemplate example below uses it for an image made without one.
  document(m.attr("InstanceTemplatePayType"),
           {{"", "How a node image is paid for: MP_PAYG, MP_BYOL (marketplace listings) or DEV.\n"
                 "Example:\n"
                 "    CpuByolMpSubscription().get_instance_template_pay_type(), "
                 "InstanceTemplatePayType.DEV.value  # (InstanceTemplatePayType.MP_BYOL, 'DEV')"}});
  // Combines processor and way of paying in one member, whereas InstanceTemplatePayType holds only
  // the latter: CPU_PAYG and GPU_PAYG both correspond to MP_PAYG. The values equal the member
  // names. The four listing classes documented further down come in this same order.
  document(m.attr("MPSubscriptionType"),
           {{"", "The marketplace listings: CPU_PAYG, GPU_PAYG, CPU_BYOL and GPU_BYOL.\n"
                 "Example:\n"
                 "    [t.value for t in MPSubscriptionType]  # ['CPU_PAYG', 'GPU_PAYG', 'CPU_BYOL', "
                 "'GPU_BYOL']"}});
  // The examples use concrete listings because the base is abstract and its product code is None.
  // get_url is described only here, as the rule is the same for the listings: a fixed address with
  // the product code appended, so a changed code changes the address with it. The remaining
  // members are described both here and, through document_listing, on the four listings; a change
  // in what they return calls for both texts to be updated.
  document(m.attr("MpSubscription"),
           {{"",
             "A marketplace listing of the node image: the abstract base of the four listings, each "
             "made\n"
             "without arguments.\n"
             "Example:\n"
             "    s = CpuPaygMpSubscription()\n"
             "    s.get_processor_type_name(), s.get_instance_template_pay_type()  # ('CPU', "
             "InstanceTemplatePayType.MP_PAYG)"},
            {"get_url", "The listing's product page address.\n"
                        "Example:\n"
                        "    s = GpuPaygMpSubscription()\n"
                        "    s.get_url() == \"https://aws.amazon.com/marketplace/pp?sku=\" + "
                        "s.get_product_code()  # True"},
            {"get_product_code", "The listing's product code (None on the base class).\n"
                                 "Example:\n"
                                 "    s = GpuPaygMpSubscription()\n"
                                 "    s.get_url() == \"https://aws.amazon.com/marketplace/pp?sku=\" + "
                                 "s.get_product_code()  # True"},
            {"get_instance_template_pay_type", "The listing's InstanceTemplatePayType.\n"
                                               "Example:\n"
                                               "    s = GpuByolMpSubscription()\n"
                                               "    s.is_gpu, s.get_processor_type_name(), "
                                               "s.get_instance_template_pay_type()  # (True, 'GPU', "
                                               "InstanceTemplatePayType.MP_BYOL)"},
            {"is_gpu", "True for a GPU listing.\n"
                       "Example:\n"
                       "    s = GpuByolMpSubscription()\n"
                       "    s.is_gpu, s.get_processor_type_name(), s.get_instance_template_pay_type()  # "
                       "(True, 'GPU', InstanceTemplatePayType.MP_BYOL)"},
            {"get_processor_type_name", "\"CPU\" or \"GPU\".\n"
                                        "Example:\n"
                                        "    s = GpuByolMpSubscription()\n"
                                        "    s.is_gpu, s.get_processor_type_name(), "
                                        "s.get_instance_template_pay_type()  # (True, 'GPU', "
                                        "InstanceTemplatePayType.MP_BYOL)"}});
  // First of four calls that differ only in class and class text; the member texts come from
  // document_listing. The pair to remember for this listing is 'CPU' and MP_PAYG.
  document_listing(m.attr("CpuPaygMpSubscription"),
                   "The CPU listing paid by the hour.\n"
                   "Example:\n"
                   "    s = CpuPaygMpSubscription()\n"
                   "    s.get_processor_type_name(), s.get_instance_template_pay_type()  # ('CPU', "
                   "InstanceTemplatePayType.MP_PAYG)");
  // Shares its pay type, MP_PAYG, with the CPU listing above and differs in processor. The example
  // checks that the page address ends with the product code, without writing out either one, so it
  // stays true if the code changes.
  document_listing(m.attr("GpuPaygMpSubscription"),
                   "The GPU listing paid by the hour.\n"
                   "Example:\n"
                   "    s = GpuPaygMpSubscription()\n"
                   "    s.is_gpu, s.get_url().endswith(s.get_product_code())  # (True, True)");
  // Same processor as the first listing but another pay type, MP_BYOL. The shared member examples
  // for get_product_code and get_processor_type_name are also written with this class.
  document_listing(m.attr("CpuByolMpSubscription"),
                   "The CPU listing with the user's own licence.\n"
                   "Example:\n"
                   "    CpuByolMpSubscription().get_instance_template_pay_type()  # "
                   "InstanceTemplatePayType.MP_BYOL");
  // Completes the two-by-two set: 'GPU' with MP_BYOL. A further listing would need its own call
  // here, and the shared texts in document_listing would have to hold for it too.
  document_listing(m.attr("GpuByolMpSubscription"),
                   "The GPU listing with the user's own licence.\n"
                   "Example:\n"
                   "    s = GpuByolMpSubscription()\n"
                   "    s.get_processor_type_name(), s.get_instance_template_pay_type()  # ('GPU', "
                   "InstanceTemplatePayType.MP_BYOL)");
  // Builds the heading and the image example once, as the tail for the three texts below. The
  // result is the same as with_example would give, but the heading is spelled out here a second
  // time, so a change to its wording has to be made in both places and in the literals.
  const std::string example = std::string("\nExample:\n") + kImageExample;
  // In the example the shown name is put together from the pay type, the processor and version,
  // the time stamp and the region: 'MP_PAYG - CPU_v_1.2.0 - 2024-03-05_10_20_30 - [us-east-1]'.
  // The minimum and recommended app versions in the image name, 1.0.0 and 1.1.0, are left out of
  // it.
  const std::string friendly_name = "The image's name as the App shows it." + example;
  // Most of the template is read from the image's name: "MORAVEL_AI_CPU_v_1.2.0_..." yields
  // version '1.2.0', while "ubuntu-22.04" doesn't fit and yields None. Callers going through a
  // cloud's image list must therefore test for None. The pay type depends on the product code: the
  // code of CpuPaygMpSubscription gives MP_PAYG.
  const std::string create_from =
      "A template from a cloud image's id, name, creation date and region (product_code_id names its\n"
      "listing), or None when the name is none of the system's images." +
      example;
  // The example compares the address with CpuPaygMpSubscription's get_url, since the image was
  // created with that listing's product code; image and listing have to lead to the same page.
  const std::string product_url = "The product page address of the image's listing." + example;
  // The class text has its own example, which calls the constructor directly with a pay type of
  // DEV and None for both date and region. The other three entries use the shared example, where
  // create_from does the work from the image's name. The c_str() pointers refer to the strings
  // built just above, which live until this function returns.
  document(m.attr("InstanceTemplate"),
           {{"",
             "A node machine image: InstanceTemplate(instance_template_id, name, product_pay_type, "
             "created_date,\n"
             "region, is_gpu=False, version=None, min_app_version=None, rec_app_version=None).\n"
             "Example:\n"
             "    image = InstanceTemplate(\"ami-12c6146b\", \"MORAVEL_AI_CPU_v_1.0.0\", "
             "InstanceTemplatePayType.DEV, None, None)\n"
             "    image.instance_template_id, image.is_gpu  # ('ami-12c6146b', False)"},
            {"friendly_name", friendly_name.c_str()},
            {"create_from", create_from.c_str()},
            {"product_url", product_url.c_str()}});
}

}  // namespace mvl::sky_def
