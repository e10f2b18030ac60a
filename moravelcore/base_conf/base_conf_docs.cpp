// The docstrings of BaseConf's members: what each setting holds, where it
// lives in base.conf and what a change does.
#include "base_conf.hpp"
#include "conf_base.hpp"

namespace mvl::base_conf {

namespace {

struct BaseConfDoc {
  const char* name;
  const char* doc;
  const char* example;  // nullptr for none
};

// The examples several settings share: each runs once, under the first.
constexpr const char* kSizesExample =
    "    base_conf_glbl.cloud__upload_chunk_mb, base_conf_glbl.cloud__download_chunk_mb  # (16, 16)\n"
    "    base_conf_glbl.cloud__default_cpu_node_disk_size, "
    "base_conf_glbl.cloud__default_gpu_node_disk_size  # (64, 128)";

constexpr const char* kK8sExample =
    "    base_conf_glbl.append_k8s_config(K8sConfig(username=\"ann\", password=\"secret\"))\n"
    "    saved = BaseConf().k8s_config_list\n"
    "    saved, saved[0].password  # ([K8sConfig(username='ann')], 'secret')";

constexpr const char* kNodeNumberExample =
    "    base_conf_glbl.cloud_latest_node_number  # 0\n"
    "    base_conf_glbl.cloud_latest_node_number = 7\n"
    "    base_conf_glbl.increment_cloud_latest_node_number()\n"
    "    BaseConf().cloud_latest_node_number  # 8";

constexpr const char* kAppSwitchesExample =
    "    base_conf_glbl.cloud__always_wait_until_cloud_vendor_ready  # False\n"
    "    base_conf_glbl.cloud__never_wait_until_cloud_vendor_ready  # False\n"
    "    base_conf_glbl.cloud__auto_verify_mp_subscriptions  # True";

constexpr const char* kMlflowExample =
    "    base_conf_glbl.mlflow__db_conn_str, base_conf_glbl.mlflow__artifacts_uri  # ('', '')\n"
    "    base_conf_glbl.mlflow__db_conn_str = \"postgresql://mlflow@db.example.com/mlflow\"\n"
    "    base_conf_glbl.mlflow__artifacts_uri = \"s3://models/mlflow\"\n"
    "    saved = BaseConf()\n"
    "    saved.mlflow__db_conn_str, saved.mlflow__artifacts_uri  # "
    "('postgresql://mlflow@db.example.com/mlflow', 's3://models/mlflow')";

constexpr const char* kProxyHostExample =
    "    base_conf_glbl.proxy_enabled  # False\n"
    "    base_conf_glbl.network__proxy_host = \"http://proxy.example.com\"\n"
    "    base_conf_glbl.network__proxy_port = \"3128\"\n"
    "    base_conf_glbl.proxy_enabled, base_conf_glbl.get_proxy_conf_tuple()[0]  # (True, "
    "'http://proxy.example.com:3128')\n"
    "    base_conf_glbl.network__proxy_host = \"\"\n"
    "    base_conf_glbl.proxy_enabled  # False";

constexpr const char* kProxyUrlsExample =
    "    base_conf_glbl.get_proxy_conf_tuple()  # (None, None)\n"
    "    base_conf_glbl.network__proxy_host = \"proxy.example.com\"\n"
    "    base_conf_glbl.network__proxy_port = \"3128\"\n"
    "    base_conf_glbl.network__proxy_user = \"ann\"\n"
    "    base_conf_glbl.network__proxy_pwd = \"p@ss\"\n"
    "    base_conf_glbl.get_proxy_conf_tuple()  # ('http://ann:p%40ss@proxy.example.com:3128', "
    "'https://ann:p%40ss@proxy.example.com:3128')";

constexpr const char* kProxySshExample =
    "    base_conf_glbl.get_proxy_conf_for_ssh() is None  # True\n"
    "    base_conf_glbl.network__proxy_host = \"proxy.example.com\"\n"
    "    base_conf_glbl.network__proxy_port = \"3128\"\n"
    "    base_conf_glbl.get_proxy_conf_for_ssh()  # '-o \"ProxyCommand=nc -X connect -x "
    "proxy.example.com:3128 %h %p\"'\n"
    "    base_conf_glbl.network__proxy_custom_ssh = \"-o ProxyJump=bastion.example.com\"\n"
    "    base_conf_glbl.get_proxy_conf_for_ssh()  # '-o ProxyJump=bastion.example.com'";

constexpr const char* kCustomNetworkExample =
    "    base_conf_glbl.network__aws_custom_vpc, base_conf_glbl.network__aws_custom_subnet  # ('', '')\n"
    "    base_conf_glbl.network__aws_custom_vpc = \"vpc-0a1b2c3d\"\n"
    "    base_conf_glbl.network__aws_custom_subnet = \"subnet-0e1f2a3b\"\n"
    "    saved = BaseConf()\n"
    "    saved.network__aws_custom_vpc, saved.network__aws_custom_subnet  # ('vpc-0a1b2c3d', "
    "'subnet-0e1f2a3b')";

constexpr const char* kDevReadOnlyExample =
    "    base_conf_glbl.development_settings__profiler_node_second  # 0\n"
    "    base_conf_glbl.development_settings__log_websocket_traffic_kb  # 0.0";

constexpr const char* kMarketplaceExample =
    "    base_conf_glbl.aws_mp_verified__cpu_payg = True\n"
    "    saved = BaseConf()\n"
    "    saved.aws_mp_verified__cpu_payg, saved.aws_mp_verified__gpu_payg  # (True, False)\n"
    "    saved.aws_mp_verified__cpu_byol, saved.aws_mp_verified__gpu_byol  # (False, False)";

constexpr const char* kEngineExample =
    "    base_conf_glbl.container__engine  # 'docker'\n"
    "    base_conf_glbl.container__engine = \"podman\"\n"
    "    base_conf_glbl.cnt_eng, BaseConf().container__engine  # ('podman', 'podman')";

constexpr const char* kTimeoutsExample =
    "    base_conf_glbl.container__query_timeout_sec  # 30.0\n"
    "    base_conf_glbl.container__control_timeout_sec  # 120.0\n"
    "    base_conf_glbl.container__run_timeout_sec  # 1800.0";

// A typed setting reads [section] key of the user's base.conf; a value that
// is missing or does not convert is repaired from the shipped default (with
// a warning in the log). Setting one writes the user's file at once.
const BaseConfDoc kBaseConfDocs[] = {
    {"get_default_config_dir",
     "The folder of the shipped default base.conf: the configuration module's own.",
     kShippedFileExample},
    {"get_conf_file_name",
     "The settings file's name, \"base.conf\".",
     kShippedFileExample},
    {"log_path",
     "The path of the package's log file, ~/.moravel/logs/moravel.log (read-only).",
     "    base_conf_glbl.log_path == os.path.expanduser(\"~/.moravel/logs/moravel.log\")  # True"},
    {"cloud__upload_chunk_mb",
     "[cloud] upload_chunk_mb: the size in MB of one chunk of an upload (an integer, 1 to 1000).\n"
     "Read-only; a value out of range raises instead of being repaired.",
     kSizesExample},
    {"cloud__download_chunk_mb",
     "[cloud] download_chunk_mb: the size in MB of one chunk of a download (an integer, 1 to 1000).\n"
     "Read-only; a value out of range raises instead of being repaired.",
     kSizesExample},
    {"cloud__default_cpu_node_disk_size",
     "[cloud] default_cpu_node_disk_size: the disk size in GB of a new CPU node (16 to 100000).\n"
     "Read-only; a value out of range raises instead of being repaired.",
     kSizesExample},
    {"cloud__default_gpu_node_disk_size",
     "[cloud] default_gpu_node_disk_size: the disk size in GB of a new GPU node (40 to 100000).\n"
     "Read-only; a value out of range raises instead of being repaired.",
     kSizesExample},
    {"cloud__default_config_index",
     "[cloud] default_config: the index of the default cloud configuration in sky_config_list.\n"
     "Setting it saves base.conf; a value that is no integer is repaired from the default.",
     "    base_conf_glbl.add_sky_config({\"cloud\": \"AWS\", \"cloud_region\": \"us-east-1\", "
     "\"aws_profile\": \"ann\"})\n"
     "    base_conf_glbl.add_sky_config({\"cloud\": \"AWS\", \"cloud_region\": \"eu-west-1\", "
     "\"aws_profile\": \"bob\"})\n"
     "    base_conf_glbl.cloud__default_config_index = 1\n"
     "    BaseConf().cloud_default_config[\"aws_profile\"]  # 'bob'"},
    {"sky_config_list",
     "The saved cloud configurations, the sections sky_config_0, sky_config_1, ... as a list of dicts.\n"
     "Setting it replaces all of them and saves base.conf.",
     "    base_conf_glbl.sky_config_list = [{\"cloud\": \"AWS\", \"cloud_region\": \"us-east-1\", "
     "\"aws_profile\": \"ann\"}]\n"
     "    BaseConf().sky_config_list  # [{'cloud': 'AWS', 'cloud_region': 'us-east-1', 'aws_profile': "
     "'ann'}]"},
    {"k8s_config_list",
     "The saved Kubernetes logins, the sections k8s_config_<i>, as a list of K8sConfig.\n"
     "Setting it replaces all of them and saves base.conf.",
     kK8sExample},
    {"append_k8s_config",
     "Adds one K8sConfig at the end of k8s_config_list and saves base.conf.",
     kK8sExample},
    {"sky_config_region",
     "The region (cloud_region) of the default cloud configuration, or None when it has none.\n"
     "Setting it changes the default configuration's section, when there is one, and saves base.conf.",
     "    base_conf_glbl.sky_config_region  # None\n"
     "    base_conf_glbl.add_sky_config_as_default({\"cloud\": \"AWS\", \"cloud_region\": \"us-east-1\", "
     "\"aws_profile\": \"ann\"})\n"
     "    base_conf_glbl.sky_config_region = \"eu-west-2\"\n"
     "    BaseConf().cloud_default_config[\"cloud_region\"]  # 'eu-west-2'"},
    {"set_default_sky_config_instance_profile_name",
     "Sets instance_profile_name of the default cloud configuration, when there is one, and saves "
     "base.conf.",
     "    base_conf_glbl.add_sky_config_as_default({\"cloud\": \"AWS\", \"cloud_region\": \"us-east-1\", "
     "\"aws_profile\": \"ann\"})\n"
     "    base_conf_glbl.set_default_sky_config_instance_profile_name(\"moravel-ann-profile\")\n"
     "    BaseConf().cloud_default_config[\"instance_profile_name\"]  # 'moravel-ann-profile'"},
    {"cloud_default_config",
     "The default cloud configuration as a dict of its section, or None when the index names no section.",
     "    base_conf_glbl.cloud_default_config is None  # True\n"
     "    base_conf_glbl.add_sky_config({\"cloud\": \"AWS\", \"cloud_region\": \"us-east-1\", "
     "\"aws_profile\": \"ann\"})\n"
     "    base_conf_glbl.cloud_default_config  # {'cloud': 'AWS', 'cloud_region': 'us-east-1', "
     "'aws_profile': 'ann'}\n"
     "    base_conf_glbl.cloud__default_config_index = 3\n"
     "    base_conf_glbl.cloud_default_config is None  # True"},
    {"add_sky_config",
     "Adds a cloud configuration (a dict) at the end of sky_config_list and saves base.conf.",
     "    base_conf_glbl.add_sky_config({\"cloud\": \"AWS\", \"cloud_region\": \"us-east-1\", "
     "\"aws_profile\": \"ann\"})\n"
     "    base_conf_glbl.add_sky_config({\"cloud\": \"AWS\", \"cloud_region\": \"eu-west-1\", "
     "\"aws_profile\": \"bob\"})\n"
     "    [c[\"aws_profile\"] for c in BaseConf().sky_config_list], "
     "base_conf_glbl.cloud__default_config_index  # (['ann', 'bob'], 0)"},
    {"add_sky_config_as_default",
     "Adds a cloud configuration (a dict) at the end of sky_config_list and makes it the default.",
     "    base_conf_glbl.add_sky_config({\"cloud\": \"AWS\", \"cloud_region\": \"us-east-1\", "
     "\"aws_profile\": \"ann\"})\n"
     "    base_conf_glbl.add_sky_config_as_default({\"cloud\": \"AWS\", \"cloud_region\": \"eu-west-1\", "
     "\"aws_profile\": \"bob\"})\n"
     "    base_conf_glbl.cloud__default_config_index, base_conf_glbl.sky_config_region  # (1, 'eu-west-1')"},
    {"cloud_latest_node_number",
     "[cloud] latest_node_number: the number of the last node launched (0 when unset, which is then "
     "saved).\n"
     "Setting it takes an int and saves base.conf; a value of another type fails the host assertion.",
     kNodeNumberExample},
    {"increment_cloud_latest_node_number",
     "Adds one to cloud_latest_node_number and saves base.conf.",
     kNodeNumberExample},
    {"team_config__refresh_interval_in_minutes",
     "[team_config] refresh_interval: minutes between reads of the team configuration (1440 when unset).\n"
     "Setting it saves base.conf.",
     "    base_conf_glbl.team_config__refresh_interval_in_minutes  # 1440\n"
     "    base_conf_glbl.team_config__refresh_interval_in_minutes = 60\n"
     "    BaseConf().team_config__refresh_interval_in_minutes  # 60"},
    {"team_config__hash_value",
     "[team_config] hash_value: the hash of the team configuration last read; empty as shipped, None when "
     "the\n"
     "key is missing. Setting it saves base.conf.",
     "    base_conf_glbl.team_config__hash_value  # ''\n"
     "    base_conf_glbl.team_config__hash_value = \"9f86d081\"\n"
     "    BaseConf().team_config__hash_value  # '9f86d081'"},
    {"team_config__last_check_date",
     "[team_config] last_check_date: when the team configuration was last checked, as epoch seconds; 0.0 "
     "as\n"
     "shipped, None when the key is missing. Setting it takes a number and saves base.conf.",
     "    base_conf_glbl.team_config__last_check_date  # 0.0\n"
     "    base_conf_glbl.team_config__last_check_date = 1700000000.5\n"
     "    BaseConf().team_config__last_check_date  # 1700000000.5"},
    {"cloud__always_wait_until_cloud_vendor_ready",
     "[cloud] always_wait_until_cloud_vendor_ready: a switch of the App's (False when unset; read-only); "
     "nothing in the package reads it.",
     kAppSwitchesExample},
    {"cloud__never_wait_until_cloud_vendor_ready",
     "[cloud] never_wait_until_cloud_vendor_ready: a switch of the App's (False when unset; read-only); "
     "nothing in the package reads it.",
     kAppSwitchesExample},
    {"cloud__auto_verify_mp_subscriptions",
     "[cloud] auto_verify_mp_subscriptions: a switch of the App's (True as shipped, False when unset;\n"
     "read-only); nothing in the package reads it.",
     kAppSwitchesExample},
    {"mlflow__db_conn_str",
     "[mlflow] db_conn_str: the MLflow tracking store's database address; empty as shipped, None when the\n"
     "key is missing. Setting it saves base.conf.",
     kMlflowExample},
    {"mlflow__artifacts_uri",
     "[mlflow] artifacts_uri: where MLflow keeps its artifacts; empty as shipped, None when the key is\n"
     "missing. Setting it saves base.conf.",
     kMlflowExample},
    {"proxy_enabled",
     "True when network__proxy_host holds more than two characters: HTTP clients and ssh then go through\n"
     "the proxy. Read-only; it follows every change of network__proxy_host.",
     kProxyHostExample},
    {"network__proxy_host",
     "[network] proxy_host: the proxy's host name or address, as given (the proxy's URLs drop an http:// "
     "or\n"
     "https:// prefix); empty for direct connections. Takes text; setting it saves base.conf and updates\n"
     "proxy_enabled.",
     kProxyHostExample},
    {"network__proxy_port",
     "[network] proxy_port: the proxy's port, as text (\"3128\"). Setting it saves base.conf.",
     kProxyUrlsExample},
    {"network__proxy_user",
     "[network] proxy_user: the proxy's user name, used only with a password. Setting it saves base.conf.",
     kProxyUrlsExample},
    {"network__proxy_pwd",
     "[network] proxy_pwd: the proxy's password. Setting it saves base.conf, which is readable by you "
     "alone.",
     "    base_conf_glbl.network__proxy_pwd = \"p@ss\"\n"
     "    BaseConf().network__proxy_pwd  # 'p@ss'\n"
     "    oct(os.stat(base_conf_glbl.get_config_file_path()).st_mode & 0o777)  # '0o600'"},
    {"network__proxy_custom_ssh",
     "[network] proxy_custom_ssh: the ssh options that reach nodes through the proxy, given whole; empty "
     "for\n"
     "the ones made from the proxy's host and port. Setting it saves base.conf.",
     kProxySshExample},
    {"network__disable_ssl_check",
     "[network] disable_ssl_check: True turns off the certificate check of HTTPS clients behind the proxy\n"
     "(False when unset). Setting it stores True or False by the value's truth and saves base.conf.",
     "    base_conf_glbl.network__disable_ssl_check  # False\n"
     "    base_conf_glbl.network__disable_ssl_check = \"yes\"\n"
     "    BaseConf().network__disable_ssl_check  # True"},
    {"network__aws_custom_vpc",
     "[network] aws_custom_vpc: the VPC id new EC2 nodes launch in; empty (as shipped) or None for the\n"
     "default VPC. Setting it saves base.conf.",
     kCustomNetworkExample},
    {"network__aws_custom_subnet",
     "[network] aws_custom_subnet: the subnet id new EC2 nodes launch in; empty (as shipped) or None for "
     "the\n"
     "default. Setting it saves base.conf.",
     kCustomNetworkExample},
    {"apply_proxy_settings",
     "Sets HTTP_PROXY and HTTPS_PROXY (both cases) in os.environ from the proxy settings, and adds the "
     "local\n"
     "addresses to NO_PROXY. Without a proxy it removes them when force_overwrite is true, else changes "
     "nothing.",
     "    base_conf_glbl.network__proxy_host = \"proxy.example.com\"\n"
     "    base_conf_glbl.network__proxy_port = \"3128\"\n"
     "    base_conf_glbl.apply_proxy_settings()\n"
     "    os.environ[\"HTTPS_PROXY\"], os.environ[\"NO_PROXY\"]  # ('https://proxy.example.com:3128', "
     "'localhost,127.0.0.1,::1')\n"
     "    base_conf_glbl.network__proxy_host = \"\"\n"
     "    base_conf_glbl.apply_proxy_settings(force_overwrite=True)\n"
     "    \"HTTPS_PROXY\" in os.environ, \"https_proxy\" in os.environ  # (False, False)"},
    {"get_proxy_conf_tuple",
     "The proxy URLs as (http, https), user and password percent-encoded in them, or (None, None) without "
     "a\n"
     "proxy. A proxy host without a port logs the error and gives (None, None).",
     kProxyUrlsExample},
    {"get_proxy_conf_for_ssh",
     "The ssh options that go through the proxy: network__proxy_custom_ssh when set, else a ProxyCommand "
     "made\n"
     "of the proxy's host and port (no credentials); None without a proxy or on a fault, which is logged.",
     kProxySshExample},
    {"debug_mode",
     "True when base.conf sets the package's logging to DEBUG level. Setting it sets the level of every\n"
     "handler and logger in base.conf (DEBUG or INFO) and saves the file; the loggers of the running "
     "process\n"
     "keep theirs until logging is configured from the file again.",
     "    import logging\n"
     "    base_conf_glbl.debug_mode  # False\n"
     "    base_conf_glbl.debug_mode = True\n"
     "    BaseConf().debug_mode, logging.getLogger(\"moravel\").level == logging.DEBUG  # (True, False)"},
    {"development_settings__use_development_ami",
     "[development_settings] use_development_ami: launch nodes from the development image (False when "
     "unset).\n"
     "Setting it saves base.conf.",
     "    base_conf_glbl.development_settings__use_development_ami  # False\n"
     "    base_conf_glbl.development_settings__use_development_ami = True\n"
     "    BaseConf().development_settings__use_development_ami  # True"},
    {"development_settings__profiler_node_second",
     "[development_settings] profiler_node_second: above 0, a new EC2 node runs the profiler for that "
     "many\n"
     "seconds and quits; 0 when unset (read-only).",
     kDevReadOnlyExample},
    {"development_settings__log_websocket_traffic_kb",
     "[development_settings] log_websocket_traffic_kb: log websocket messages up to this many KB; 0.0 "
     "when\n"
     "unset (read-only).",
     kDevReadOnlyExample},
    {"aws_mp_verified__cpu_payg",
     "[aws_mp_verified] cpu_payg: the AWS Marketplace subscription of the pay-as-you-go CPU image was\n"
     "verified (False when unset). Setting it saves base.conf.",
     kMarketplaceExample},
    {"aws_mp_verified__gpu_payg",
     "[aws_mp_verified] gpu_payg: the subscription of the pay-as-you-go GPU image was verified (False "
     "when\n"
     "unset). Setting it saves base.conf.",
     kMarketplaceExample},
    {"aws_mp_verified__cpu_byol",
     "[aws_mp_verified] cpu_byol: the subscription of the bring-your-own-licence CPU image was verified\n"
     "(False when unset). Setting it saves base.conf.",
     kMarketplaceExample},
    {"aws_mp_verified__gpu_byol",
     "[aws_mp_verified] gpu_byol: the subscription of the bring-your-own-licence GPU image was verified\n"
     "(False when unset). Setting it saves base.conf.",
     kMarketplaceExample},
    {"current_username",
     "The name of the user running the process (getpass.getuser()).",
     "    import getpass\n"
     "    base_conf_glbl.current_username == getpass.getuser()  # True"},
    {"container__engine",
     "[container] engine: the container engine command of the local Worker Node (\"docker\" when unset or\n"
     "not text). Setting it saves base.conf.",
     kEngineExample},
    {"container__registry_read_token",
     "[container] registry_read_token: the token that pulls the Worker Node image, or None (read-only).",
     "    base_conf_glbl.container__registry_read_token is None  # True"},
    {"container__query_timeout_sec",
     "[container] query_timeout_sec: the time limit in seconds of a container engine query (30.0 when "
     "unset;\n"
     "read-only).",
     kTimeoutsExample},
    {"container__control_timeout_sec",
     "[container] control_timeout_sec: the time limit in seconds of a start, stop or removal (120.0 when\n"
     "unset; read-only).",
     kTimeoutsExample},
    {"container__run_timeout_sec",
     "[container] run_timeout_sec: the time limit in seconds of the run that may pull the image (1800.0 "
     "when\n"
     "unset; read-only).",
     kTimeoutsExample},
    {"cnt_eng",
     "The same setting as container__engine, by its short name.",
     kEngineExample},
    {"get_default_sky_conf",
     "The user's default cloud configuration as a SkyConf.\n"
     "Raises SystemError \"No default cloud configuration found. Please provide user_name\" when there is "
     "none.",
     "    try:\n"
     "        base_conf_glbl.get_default_sky_conf()\n"
     "    except SystemError as e:\n"
     "        print(e)  # No default cloud configuration found. Please provide user_name\n"
     "    base_conf_glbl.add_sky_config_as_default({\"cloud\": \"AWS\", \"cloud_region\": \"eu-west-1\", "
     "\"aws_profile\": \"ann\"})\n"
     "    sky = base_conf_glbl.get_default_sky_conf()\n"
     "    sky.cloud_region_def.name, sky.user_name == base_conf_glbl.current_username  # ('eu-west-1', "
     "True)"},
};

}  // namespace

void add_base_conf_docs(mvl::ClassBuilder& cb) {
  for (const BaseConfDoc& d : kBaseConfDocs)
    cb.member_doc(d.name, d.example ? std::string(d.doc) + "\nExample:\n" + d.example : std::string(d.doc));
}

}  // namespace mvl::base_conf
