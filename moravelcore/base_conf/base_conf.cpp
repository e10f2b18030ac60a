#include "base_conf.hpp"

#include "conf_base.hpp"
#include "module_path.hpp"
#include "module_ref.hpp"
#include "proxy_settings.hpp"
#include "section_lists.hpp"

#include <cstring>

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
const Setting kSettings[] = {
    {"team_config__refresh_interval_in_minutes", "team_config", "refresh_interval", 'i', Fallback::Minutes1440,
     Setter::TextOf},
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
    {"container__control_timeout_sec", "container", "control_timeout_sec", 'f', Fallback::Sec120, Setter::None},
    {"container__run_timeout_sec", "container", "run_timeout_sec", 'f', Fallback::Sec1800, Setter::None},
};

// The four checked sizes: no fallback, failures reach the caller.
const NativeCheck kChunk[] = {{Py_GT, 0, "Must be > 0"}, {Py_LE, 1000, "Must be <= 1000"}};
const NativeCheck kCpuDisk[] = {{Py_GE, 16, "Must be >= 16"}, {Py_LE, 100000, "Must be <= 100000"}};
const NativeCheck kGpuDisk[] = {{Py_GE, 40, "Must be >= 40"}, {Py_LE, 100000, "Must be <= 100000"}};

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

const Setting& setting(const char* name) {
  for (const Setting& s : kSettings)
    if (std::strcmp(s.name, name) == 0) return s;
  throw std::logic_error(std::string("no setting ") + name);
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

py::object write_typed(py::handle self, const Setting& s, py::handle value) {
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
  return py::none();
}

void typed(mvl::ClassBuilder& cb, const char* name) {
  const Setting& s = setting(name);
  mvl::Body get = [&s](Args& a) -> py::object { return read_typed(a[0], s); };
  if (s.setter == Setter::None) {
    add_prop(cb, name, get);
    return;
  }
  mvl::Param p("value");
  if (s.setter == Setter::Text || s.setter == Setter::ProxyHost) p = mvl::Param("value").str();
  add_prop(cb, name, get, std::move(p), [&s](Args& a) -> py::object { return write_typed(a[0], s, a[1]); });
}

void checked(mvl::ClassBuilder& cb, const char* name, const char* key, const NativeCheck* checks) {
  add_prop(cb, name, [key, checks](Args& a) -> py::object {
    return typed_get(a[0], istr("cloud"), istr(key), mvl::int_type(), checks, 2);
  });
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
py::object debug_mode_get(Args& a) {
  try {
    py::object lv = typed_get(a[0], py::str("logger_moravel"), py::str("level"), mvl::str_type());
    return py::bool_(lv.attr("lower")().equal(py::str("debug")));
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    return py::bool_(false);
  }
}

py::object debug_mode_set(Args& a) {
  py::str level(mvl::truthy(a[1]) ? "DEBUG" : "INFO");
  for (const char* s : {"handler_consoleHandler", "handler_rotatingFileHandler", "logger_root", "logger_moravel",
                        "logger_moravelAudit"})
    set_value(a[0], py::str(s), py::str("level"), level, false);
  save(a[0]);
  return py::none();
}

}  // namespace

py::object make_base_conf(py::handle conf_base) {
  py::object str_t = mvl::str_type();
  mvl::ClassBuilder cb("BaseConf", kMod);
  cb.base(conf_base).doc("The package's settings object over the user's base.conf.");
  cb.method("get_default_config_dir", {"self"}, [](Args&) -> py::object { return module_dir(); }, str_t);
  cb.method("get_conf_file_name", {"self"}, [](Args&) -> py::object { return module().attr("BASE_CONF"); }, str_t);
  add_prop(cb, "log_path", [](Args&) -> py::object {
    return mvl::imp("os.path").attr("join")(home(), module().attr("BaseDef").attr("CONFIG_DIR"), "logs",
                                            "moravel.log");
  });
  checked(cb, "cloud__upload_chunk_mb", "upload_chunk_mb", kChunk);
  checked(cb, "cloud__download_chunk_mb", "download_chunk_mb", kChunk);
  checked(cb, "cloud__default_cpu_node_disk_size", "default_cpu_node_disk_size", kCpuDisk);
  checked(cb, "cloud__default_gpu_node_disk_size", "default_gpu_node_disk_size", kGpuDisk);
  add_default_index_members(cb);
  add_list_members(cb);
  add_node_number_members(cb);
  typed(cb, "team_config__refresh_interval_in_minutes");
  typed(cb, "team_config__hash_value");
  typed(cb, "team_config__last_check_date");
  typed(cb, "cloud__always_wait_until_cloud_vendor_ready");
  typed(cb, "cloud__never_wait_until_cloud_vendor_ready");
  typed(cb, "cloud__auto_verify_mp_subscriptions");
  typed(cb, "mlflow__db_conn_str");
  typed(cb, "mlflow__artifacts_uri");
  add_proxy_enabled(cb);
  typed(cb, "network__proxy_host");
  typed(cb, "network__proxy_port");
  typed(cb, "network__proxy_user");
  typed(cb, "network__proxy_pwd");
  typed(cb, "network__proxy_custom_ssh");
  typed(cb, "network__disable_ssl_check");
  typed(cb, "network__aws_custom_vpc");
  typed(cb, "network__aws_custom_subnet");
  add_proxy_methods(cb);
  add_prop(cb, "debug_mode", debug_mode_get, mvl::Param("debug"), debug_mode_set);
  add_prop(
      cb, "development_settings__use_development_ami",
      [](Args& a) -> py::object { return read_raw<'b'>(a[0], "use_development_ami"); }, mvl::Param("value"),
      [](Args& a) -> py::object {
        store(a[0], "development_settings", "use_development_ami", mvl::host_str(a[1]));
        return py::none();
      });
  add_prop(cb, "development_settings__profiler_node_second",
           [](Args& a) -> py::object { return read_raw<'i'>(a[0], "profiler_node_second"); });
  add_prop(cb, "development_settings__log_websocket_traffic_kb",
           [](Args& a) -> py::object { return read_raw<'f'>(a[0], "log_websocket_traffic_kb"); });
  typed(cb, "aws_mp_verified__cpu_payg");
  typed(cb, "aws_mp_verified__gpu_payg");
  typed(cb, "aws_mp_verified__cpu_byol");
  typed(cb, "aws_mp_verified__gpu_byol");
  add_prop(cb, "current_username", [](Args&) -> py::object { return mvl::attr("getpass", "getuser")(); });
  typed(cb, "container__engine");
  typed(cb, "container__registry_read_token");
  typed(cb, "container__query_timeout_sec");
  typed(cb, "container__control_timeout_sec");
  typed(cb, "container__run_timeout_sec");
  {
    const Setting& s = setting("container__engine");
    add_prop(
        cb, "cnt_eng", [&s](Args& a) -> py::object { return read_typed(a[0], s); }, mvl::Param("value").str(),
        [&s](Args& a) -> py::object { return write_typed(a[0], s, a[1]); });
  }
  // The user's default cloud configuration as a SkyConf (for callers that
  // have no user name of their own).
  cb.method("get_default_sky_conf", {"self"}, [](Args&) -> py::object {
    py::object conf = mvl::pkg("sky_conf").attr("SkyConfManager")().attr("get_default_sky_conf")();
    if (conf.is_none()) mvl::system_error("No default cloud configuration found. Please provide user_name");
    return conf;
  });
  return cb.build();
}

}  // namespace mvl::base_conf
