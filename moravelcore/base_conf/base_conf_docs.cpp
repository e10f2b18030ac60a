// The docstrings of BaseConf's members: what each setting holds, where it
// lives in base.conf and what a change does.
#include "base_conf.hpp"

namespace mvl::base_conf {

namespace {

struct BaseConfDoc {
  const char* name;
  const char* doc;
};

// A typed setting reads [section] key of the user's base.conf; a value that
// is missing or does not convert is repaired from the shipped default (with
// a warning in the log). Setting one writes the user's file at once.
constexpr BaseConfDoc kBaseConfDocs[] = {
    {"get_default_config_dir", "The folder of the shipped default base.conf: the configuration module's own."},
    {"get_conf_file_name", "The settings file's name, \"base.conf\"."},
    {"log_path", "The path of the package's log file, ~/.moravel/logs/moravel.log (read-only)."},
    {"cloud__upload_chunk_mb",
     "[cloud] upload_chunk_mb: the size in MB of one chunk of an upload (an integer, 1 to 1000).\n"
     "Read-only; a value out of range raises instead of being repaired."},
    {"cloud__download_chunk_mb",
     "[cloud] download_chunk_mb: the size in MB of one chunk of a download (an integer, 1 to 1000).\n"
     "Read-only; a value out of range raises instead of being repaired."},
    {"cloud__default_cpu_node_disk_size",
     "[cloud] default_cpu_node_disk_size: the disk size in GB of a new CPU node (16 to 100000).\n"
     "Read-only; a value out of range raises instead of being repaired."},
    {"cloud__default_gpu_node_disk_size",
     "[cloud] default_gpu_node_disk_size: the disk size in GB of a new GPU node (40 to 100000).\n"
     "Read-only; a value out of range raises instead of being repaired."},
    {"cloud__default_config_index",
     "[cloud] default_config: the index of the default cloud configuration in sky_config_list.\n"
     "Setting it saves base.conf; a value that is no integer is repaired from the default."},
    {"sky_config_list",
     "The saved cloud configurations, the sections sky_config_0, sky_config_1, ... as a list of dicts.\n"
     "Setting it replaces all of them and saves base.conf."},
    {"k8s_config_list",
     "The saved Kubernetes logins, the sections k8s_config_<i>, as a list of K8sConfig.\n"
     "Setting it replaces all of them and saves base.conf."},
    {"append_k8s_config", "Adds one K8sConfig at the end of k8s_config_list and saves base.conf."},
    {"sky_config_region",
     "The region (cloud_region) of the default cloud configuration, or None when it has none.\n"
     "Setting it changes the default configuration's section, when there is one, and saves base.conf."},
    {"set_default_sky_config_instance_profile_name",
     "Sets instance_profile_name of the default cloud configuration, when there is one, and saves base.conf."},
    {"cloud_default_config",
     "The default cloud configuration as a dict of its section, or None when the index names no section."},
    {"add_sky_config", "Adds a cloud configuration (a dict) at the end of sky_config_list and saves base.conf."},
    {"add_sky_config_as_default",
     "Adds a cloud configuration (a dict) at the end of sky_config_list and makes it the default."},
    {"cloud_latest_node_number",
     "[cloud] latest_node_number: the number of the last node launched (0 when unset, which is then saved).\n"
     "Setting it takes an int and saves base.conf; a value of another type fails the host assertion."},
    {"increment_cloud_latest_node_number", "Adds one to cloud_latest_node_number and saves base.conf."},
    {"team_config__refresh_interval_in_minutes",
     "[team_config] refresh_interval: minutes between reads of the team configuration (1440 when unset).\n"
     "Setting it saves base.conf."},
    {"team_config__hash_value",
     "[team_config] hash_value: the hash of the team configuration last read, or None. Setting it saves base.conf."},
    {"team_config__last_check_date",
     "[team_config] last_check_date: when the team configuration was last checked, as epoch seconds, or None.\n"
     "Setting it takes a number and saves base.conf."},
    {"cloud__always_wait_until_cloud_vendor_ready",
     "[cloud] always_wait_until_cloud_vendor_ready: a switch of the App's (False when unset; read-only); nothing in "
     "the package reads it."},
    {"cloud__never_wait_until_cloud_vendor_ready",
     "[cloud] never_wait_until_cloud_vendor_ready: a switch of the App's (False when unset; read-only); nothing in "
     "the package reads it."},
    {"cloud__auto_verify_mp_subscriptions",
     "[cloud] auto_verify_mp_subscriptions: a switch of the App's (False when unset; read-only); nothing in "
     "the package reads it."},
    {"mlflow__db_conn_str",
     "[mlflow] db_conn_str: the MLflow tracking store's database address, or None. Setting it saves base.conf."},
    {"mlflow__artifacts_uri",
     "[mlflow] artifacts_uri: where MLflow keeps its artifacts, or None. Setting it saves base.conf."},
    {"proxy_enabled",
     "True when network__proxy_host holds more than two characters: HTTP clients and ssh then go through\n"
     "the proxy. Read-only; it follows every change of network__proxy_host."},
    {"network__proxy_host",
     "[network] proxy_host: the proxy's host name or address (an http:// or https:// prefix is dropped);\n"
     "empty for direct connections. Takes text; setting it saves base.conf and updates proxy_enabled."},
    {"network__proxy_port",
     "[network] proxy_port: the proxy's port, as text (\"3128\"). Setting it saves base.conf."},
    {"network__proxy_user",
     "[network] proxy_user: the proxy's user name, used only with a password. Setting it saves base.conf."},
    {"network__proxy_pwd",
     "[network] proxy_pwd: the proxy's password. Setting it saves base.conf, which is readable by you alone."},
    {"network__proxy_custom_ssh",
     "[network] proxy_custom_ssh: the ssh options that reach nodes through the proxy, given whole; empty for\n"
     "the ones made from the proxy's host and port. Setting it saves base.conf."},
    {"network__disable_ssl_check",
     "[network] disable_ssl_check: True turns off the certificate check of HTTPS clients behind the proxy\n"
     "(False when unset). Setting it stores True or False by the value's truth and saves base.conf."},
    {"network__aws_custom_vpc",
     "[network] aws_custom_vpc: the VPC id new EC2 nodes launch in, or None for the default VPC.\n"
     "Setting it saves base.conf."},
    {"network__aws_custom_subnet",
     "[network] aws_custom_subnet: the subnet id new EC2 nodes launch in, or None. Setting it saves base.conf."},
    {"apply_proxy_settings",
     "Sets HTTP_PROXY and HTTPS_PROXY (both cases) in os.environ from the proxy settings, and adds the local\n"
     "addresses to NO_PROXY. Without a proxy it removes them when force_overwrite is true, else changes nothing."},
    {"get_proxy_conf_tuple",
     "The proxy URLs as (http, https), user and password percent-encoded in them, or (None, None) without a\n"
     "proxy. A proxy host without a port logs the error and gives (None, None)."},
    {"get_proxy_conf_for_ssh",
     "The ssh options that go through the proxy: network__proxy_custom_ssh when set, else a ProxyCommand made\n"
     "of the proxy's host and port (no credentials); None without a proxy or on a fault, which is logged."},
    {"debug_mode",
     "True when the package logs at DEBUG level. Setting it sets the level of every handler and logger in\n"
     "base.conf (DEBUG or INFO) and saves the file."},
    {"development_settings__use_development_ami",
     "[development_settings] use_development_ami: launch nodes from the development image (False when unset).\n"
     "Setting it saves base.conf."},
    {"development_settings__profiler_node_second",
     "[development_settings] profiler_node_second: above 0, a new EC2 node runs the profiler for that many\n"
     "seconds and quits; 0 when unset (read-only)."},
    {"development_settings__log_websocket_traffic_kb",
     "[development_settings] log_websocket_traffic_kb: log websocket messages up to this many KB; 0.0 when\n"
     "unset (read-only)."},
    {"aws_mp_verified__cpu_payg",
     "[aws_mp_verified] cpu_payg: the AWS Marketplace subscription of the pay-as-you-go CPU image was\n"
     "verified (False when unset). Setting it saves base.conf."},
    {"aws_mp_verified__gpu_payg",
     "[aws_mp_verified] gpu_payg: the subscription of the pay-as-you-go GPU image was verified (False when\n"
     "unset). Setting it saves base.conf."},
    {"aws_mp_verified__cpu_byol",
     "[aws_mp_verified] cpu_byol: the subscription of the bring-your-own-licence CPU image was verified\n"
     "(False when unset). Setting it saves base.conf."},
    {"aws_mp_verified__gpu_byol",
     "[aws_mp_verified] gpu_byol: the subscription of the bring-your-own-licence GPU image was verified\n"
     "(False when unset). Setting it saves base.conf."},
    {"current_username", "The name of the user running the process (getpass.getuser())."},
    {"container__engine",
     "[container] engine: the container engine command of the local Worker Node (\"docker\" when unset or\n"
     "not text). Setting it saves base.conf."},
    {"container__registry_read_token",
     "[container] registry_read_token: the token that pulls the Worker Node image, or None (read-only)."},
    {"container__query_timeout_sec",
     "[container] query_timeout_sec: the time limit in seconds of a container engine query (30.0 when unset;\n"
     "read-only)."},
    {"container__control_timeout_sec",
     "[container] control_timeout_sec: the time limit in seconds of a start, stop or removal (120.0 when\n"
     "unset; read-only)."},
    {"container__run_timeout_sec",
     "[container] run_timeout_sec: the time limit in seconds of the run that may pull the image (1800.0 when\n"
     "unset; read-only)."},
    {"cnt_eng", "The same setting as container__engine, by its short name."},
    {"get_default_sky_conf",
     "The user's default cloud configuration as a SkyConf.\n"
     "Raises SystemError \"No default cloud configuration found. Please provide user_name\" when there is none."},
};

}  // namespace

void add_base_conf_docs(mvl::ClassBuilder& cb) {
  for (const BaseConfDoc& d : kBaseConfDocs) cb.member_doc(d.name, d.doc);
}

}  // namespace mvl::base_conf
