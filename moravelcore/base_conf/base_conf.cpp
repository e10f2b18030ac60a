#include "base_conf.hpp"

#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "conf_base.hpp"
#include "module_path.hpp"
#include "proxy_settings.hpp"
#include "section_lists.hpp"

namespace mvl::base_conf {

namespace {

const char* const kMod = "moravelcore.base_conf";

enum class Fallback : unsigned char { Fails, None, False, Minutes1440, Docker, Sec30, Sec120, Sec1800 };
enum class Setter : unsigned char {
  None,
  Text,       // text (or None, which the store refuses), section added when missing
  ProxyHost,  // Text, then the proxy-enabled cache follows the new host
  TextOf,     // str(value)
  TrueFalse,  // "True" / "False" by the value's truth
  Real,       // a number, stored as the shortest text that reads back the same
};

struct Setting {
  const char* name;
  const char* section;
  const char* key;
  char type;  // 's', 'i', 'f', 'b'
  Fallback fallback;
  Setter setter;
};

// The typed settings read through the store's typed read.
constexpr Setting kSettings[] = {
    {"team_config__refresh_interval_in_minutes", "team_config", "refresh_interval", 'i',
     Fallback::Minutes1440, Setter::TextOf},
    {"team_config__hash_value", "team_config", "hash_value", 's', Fallback::None, Setter::Text},
    {"team_config__last_check_date", "team_config", "last_check_date", 'f', Fallback::None, Setter::Real},
    {"cloud__always_wait_until_cloud_vendor_ready", "cloud", "always_wait_until_cloud_vendor_ready", 'b',
     Fallback::False, Setter::None},
    {"cloud__never_wait_until_cloud_vendor_ready", "cloud", "never_wait_until_cloud_vendor_ready", 'b',
     Fallback::False, Setter::None},
    {"cloud__auto_verify_mp_subscriptions", "cloud", "auto_verify_mp_subscriptions", 'b', Fallback::False,
     Setter::None},
    {"mlflow__db_conn_str", "mlflow", "db_conn_str", 's', Fallback::None, Setter::Text},
    {"mlflow__artifacts_uri", "mlflow", "artifacts_uri", 's', Fallback::None, Setter::Text},
    {"network__proxy_host", "network", "proxy_host", 's', Fallback::None, Setter::ProxyHost},
    {"network__proxy_port", "network", "proxy_port", 's', Fallback::None, Setter::Text},
    {"network__proxy_user", "network", "proxy_user", 's', Fallback::None, Setter::Text},
    {"network__proxy_pwd", "network", "proxy_pwd", 's', Fallback::None, Setter::Text},
    {"network__proxy_custom_ssh", "network", "proxy_custom_ssh", 's', Fallback::None, Setter::Text},
    {"network__disable_ssl_check", "network", "disable_ssl_check", 'b', Fallback::False, Setter::TrueFalse},
    {"network__aws_custom_vpc", "network", "aws_custom_vpc", 's', Fallback::None, Setter::Text},
    {"network__aws_custom_subnet", "network", "aws_custom_subnet", 's', Fallback::None, Setter::Text},
    {"aws_mp_verified__cpu_payg", "aws_mp_verified", "cpu_payg", 'b', Fallback::False, Setter::TextOf},
    {"aws_mp_verified__gpu_payg", "aws_mp_verified", "gpu_payg", 'b', Fallback::False, Setter::TextOf},
    {"aws_mp_verified__cpu_byol", "aws_mp_verified", "cpu_byol", 'b', Fallback::False, Setter::TextOf},
    {"aws_mp_verified__gpu_byol", "aws_mp_verified", "gpu_byol", 'b', Fallback::False, Setter::TextOf},
    {"container__engine", "container", "engine", 's', Fallback::Docker, Setter::Text},
    {"container__registry_read_token", "container", "registry_read_token", 's', Fallback::None, Setter::None},
    // Time limits of container engine commands: a listing answers in seconds,
    // a start or stop waits for the container, a run may pull its image.
    {"container__query_timeout_sec", "container", "query_timeout_sec", 'f', Fallback::Sec30, Setter::None},
    {"container__control_timeout_sec", "container", "control_timeout_sec", 'f', Fallback::Sec120,
     Setter::None},
    {"container__run_timeout_sec", "container", "run_timeout_sec", 'f', Fallback::Sec1800, Setter::None},
};

// The entry of a typed setting, found when the module is compiled: a
// misspelt name does not build.
constexpr size_t setting_at(std::string_view name) {
  for (size_t i = 0; i < std::size(kSettings); ++i)
    if (name == kSettings[i].name) return i;
  throw std::logic_error("no such setting");
}

// The four checked sizes: no fallback, failures reach the caller.
constexpr NativeCheck kChunk[] = {{Py_GT, 0, "Must be > 0"}, {Py_LE, 1000, "Must be <= 1000"}};
constexpr NativeCheck kCpuDisk[] = {{Py_GE, 16, "Must be >= 16"}, {Py_LE, 100000, "Must be <= 100000"}};
constexpr NativeCheck kGpuDisk[] = {{Py_GE, 40, "Must be >= 40"}, {Py_LE, 100000, "Must be <= 100000"}};

struct CheckedSize {
  const char* name;
  const char* key;  // in [cloud]
  const NativeCheck* checks;
};

constexpr CheckedSize kCheckedSizes[] = {
    {"cloud__upload_chunk_mb", "upload_chunk_mb", kChunk},
    {"cloud__download_chunk_mb", "download_chunk_mb", kChunk},
    {"cloud__default_cpu_node_disk_size", "default_cpu_node_disk_size", kCpuDisk},
    {"cloud__default_gpu_node_disk_size", "default_gpu_node_disk_size", kGpuDisk},
};

py::object key_type(char t) {
  switch (t) {
    case 'i': return mvl::int_type();
    case 'f': return mvl::float_type();
    case 'b': return mvl::bool_type();
    default: return mvl::str_type();
  }
}

py::object fallback_value(Fallback f) {
  switch (f) {
    case Fallback::False: return py::bool_(false);
    case Fallback::Minutes1440: return py::int_(1440);
    case Fallback::Docker: return py::str("docker");
    case Fallback::Sec30: return py::float_(30.0);
    case Fallback::Sec120: return py::float_(120.0);
    case Fallback::Sec1800: return py::float_(1800.0);
    default: return py::none();
  }
}

py::object read_typed(py::handle self, const Setting& s) {
  try {
    py::object v = typed_get(self, istr(s.section), istr(s.key), key_type(s.type));
    if (s.fallback == Fallback::Docker && !mvl::is_str(v)) return fallback_value(s.fallback);
    // A time limit of 0 or less would fail every command at once.
    if ((s.fallback == Fallback::Sec30 || s.fallback == Fallback::Sec120 || s.fallback == Fallback::Sec1800) &&
        !(mvl::as_double(v) > 0))
      return fallback_value(s.fallback);
    return v;
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    return fallback_value(s.fallback);
  }
}

void store(py::handle self, const char* section, const char* key, py::handle text) {
  set_value(self, py::str(section), py::str(key), text, true);
  save(self);
}

void write_typed(py::handle self, const Setting& s, py::handle value) {
  switch (s.setter) {
    case Setter::Text:
      store(self, s.section, s.key, value);
      break;
    case Setter::ProxyHost:
      store(self, s.section, s.key, value);
      self.attr("_proxy_enabled") = py::bool_(host_enables_proxy(value));
      break;
    case Setter::TextOf:
      store(self, s.section, s.key, mvl::host_str(value));
      break;
    case Setter::TrueFalse:
      store(self, s.section, s.key, py::str(mvl::truthy(value) ? "True" : "False"));
      break;
    case Setter::Real: {
      if (mvl::is_str(value) || PyBytes_Check(value.ptr()) || PyByteArray_Check(value.ptr()))
        mvl::type_error("must be real number, not " + mvl::type_name(value));
      store(self, s.section, s.key, py::repr(py::float_(mvl::as_double(value))));
      break;
    }
    case Setter::None:
      break;
  }
}

template <size_t I>
py::object get_setting(py::handle self) {
  return read_typed(self, kSettings[I]);
}

template <size_t I>
void set_setting(py::handle self, py::handle value) {
  write_typed(self, kSettings[I], value);
}

// The property of typed setting I under `name` (its own, or another's).
template <size_t I>
void typed(mvl::ClassBuilder& cb, const char* name = kSettings[I].name) {
  constexpr Setter setter = kSettings[I].setter;
  if constexpr (setter == Setter::None) {
    add_prop(cb, name, impl<&get_setting<I>>);
  } else {
    mvl::Param p("value");
    if constexpr (setter == Setter::Text || setter == Setter::ProxyHost) p = mvl::Param("value").str();
    add_prop(cb, name, impl<&get_setting<I>>, std::move(p), impl<&set_setting<I>>);
  }
}

template <size_t I>
py::object get_checked_size(py::handle self) {
  const CheckedSize& c = kCheckedSizes[I];
  return typed_get(self, istr("cloud"), istr(c.key), mvl::int_type(), c.checks, 2);
}

template <size_t... I>
void add_checked_sizes(mvl::ClassBuilder& cb, std::index_sequence<I...>) {
  (add_prop(cb, kCheckedSizes[I].name, impl<&get_checked_size<I>>), ...);
}

// The developer settings are read straight from the user's settings: no
// default, no repair, no log.
template <char T>
py::object read_raw(py::handle self, const char* key) {
  try {
    py::object cfg = self.attr(istr("config"));
    py::object v;
    if (!plain_lookup(cfg, istr("development_settings"), istr(key), v))
      v = cfg[istr("development_settings")][istr(key)];
    if constexpr (T == 'b') return convert_key_value(v, mvl::bool_type());
    if constexpr (T == 'i') return convert_key_value(v, mvl::int_type());
    return convert_key_value(v, mvl::float_type());
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    if constexpr (T == 'b') return py::bool_(false);
    if constexpr (T == 'i') return py::int_(0);
    return py::float_(0.0);
  }
}

py::object home() { return mvl::imp("os.path").attr("expanduser")("~"); }

// debug_mode: the package logger's level; any fault of the read is "off".
py::object debug_mode_get(py::handle self) {
  try {
    py::object lv = typed_get(self, py::str("logger_moravel"), py::str("level"), mvl::str_type());
    return py::bool_(lv.attr("lower")().equal(py::str("debug")));
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    return py::bool_(false);
  }
}

void debug_mode_set(py::handle self, bool debug) {
  py::str level(debug ? "DEBUG" : "INFO");
  for (const char* s : {"handler_consoleHandler", "handler_rotatingFileHandler", "logger_root", "logger_moravel",
                        "logger_moravelAudit"})
    set_value(self, py::str(s), py::str("level"), level, false);
  save(self);
}

py::object use_development_ami(py::handle self) { return read_raw<'b'>(self, "use_development_ami"); }
void set_use_development_ami(py::handle self, py::handle value) {
  store(self, "development_settings", "use_development_ami", mvl::host_str(value));
}
py::object profiler_node_second(py::handle self) { return read_raw<'i'>(self, "profiler_node_second"); }
py::object log_websocket_traffic_kb(py::handle self) {
  return read_raw<'f'>(self, "log_websocket_traffic_kb");
}

py::object default_config_dir(py::handle /*self*/) { return module_dir(); }
py::object conf_file_name(py::handle /*self*/) { return this_module()("BASE_CONF"); }

py::object log_path(py::handle /*self*/) {
  return mvl::imp("os.path").attr("join")(home(), this_module()("BaseDef").attr("CONFIG_DIR"), "logs",
                                          "moravel.log");
}

py::object current_username(py::handle /*self*/) { return mvl::attr("getpass", "getuser")(); }

// The user's default cloud configuration as a SkyConf (for callers that
// have no user name of their own).
py::object get_default_sky_conf(py::handle /*self*/) {
  py::object conf = mvl::pkg("sky_conf").attr("SkyConfManager")().attr("get_default_sky_conf")();
  if (conf.is_none()) mvl::system_error("No default cloud configuration found. Please provide user_name");
  return conf;
}

}  // namespace

py::object make_base_conf(py::handle conf_base) {
  py::object str_t = mvl::str_type();
  mvl::ClassBuilder cb("BaseConf", kMod);
  cb.base(conf_base).doc(
      "The package's settings object over the user's base.conf (base_conf_glbl); each setting reads the "
      "file\n"
      "as it is now, and setting one saves it.\n"
      "Example:\n"
      "    base_conf_glbl.get_config_file_path() == os.path.expanduser(\"~/.moravel/base.conf\")  # True\n"
      "    base_conf_glbl.network__proxy_port = \"3128\"\n"
      "    BaseConf().network__proxy_port  # '3128'");
  cb.method("get_default_config_dir", {"self"}, impl<&default_config_dir>, str_t);
  cb.method("get_conf_file_name", {"self"}, impl<&conf_file_name>, str_t);
  add_prop(cb, "log_path", impl<&log_path>);
  add_checked_sizes(cb, std::make_index_sequence<std::size(kCheckedSizes)>{});
  add_default_index_members(cb);
  add_list_members(cb);
  add_node_number_members(cb);
  typed<setting_at("team_config__refresh_interval_in_minutes")>(cb);
  typed<setting_at("team_config__hash_value")>(cb);
  typed<setting_at("team_config__last_check_date")>(cb);
  typed<setting_at("cloud__always_wait_until_cloud_vendor_ready")>(cb);
  typed<setting_at("cloud__never_wait_until_cloud_vendor_ready")>(cb);
  typed<setting_at("cloud__auto_verify_mp_subscriptions")>(cb);
  typed<setting_at("mlflow__db_conn_str")>(cb);
  typed<setting_at("mlflow__artifacts_uri")>(cb);
  add_proxy_enabled(cb);
  typed<setting_at("network__proxy_host")>(cb);
  typed<setting_at("network__proxy_port")>(cb);
  typed<setting_at("network__proxy_user")>(cb);
  typed<setting_at("network__proxy_pwd")>(cb);
  typed<setting_at("network__proxy_custom_ssh")>(cb);
  typed<setting_at("network__disable_ssl_check")>(cb);
  typed<setting_at("network__aws_custom_vpc")>(cb);
  typed<setting_at("network__aws_custom_subnet")>(cb);
  add_proxy_methods(cb);
  add_prop(cb, "debug_mode", impl<&debug_mode_get>, mvl::Param("debug"), impl<&debug_mode_set>);
  add_prop(cb, "development_settings__use_development_ami", impl<&use_development_ami>, mvl::Param("value"),
           impl<&set_use_development_ami>);
  add_prop(cb, "development_settings__profiler_node_second", impl<&profiler_node_second>);
  add_prop(cb, "development_settings__log_websocket_traffic_kb", impl<&log_websocket_traffic_kb>);
  typed<setting_at("aws_mp_verified__cpu_payg")>(cb);
  typed<setting_at("aws_mp_verified__gpu_payg")>(cb);
  typed<setting_at("aws_mp_verified__cpu_byol")>(cb);
  typed<setting_at("aws_mp_verified__gpu_byol")>(cb);
  add_prop(cb, "current_username", impl<&current_username>);
  typed<setting_at("container__engine")>(cb);
  typed<setting_at("container__registry_read_token")>(cb);
  typed<setting_at("container__query_timeout_sec")>(cb);
  typed<setting_at("container__control_timeout_sec")>(cb);
  typed<setting_at("container__run_timeout_sec")>(cb);
  typed<setting_at("container__engine")>(cb, "cnt_eng");
  cb.method("get_default_sky_conf", {"self"}, impl<&get_default_sky_conf>);
  add_base_conf_docs(cb);
  return cb.build();
}

}  // namespace mvl::base_conf
