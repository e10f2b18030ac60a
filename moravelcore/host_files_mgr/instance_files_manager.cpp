#include "instance_files_manager.hpp"

#include <string>

namespace mvl::host_files_mgr {

namespace {

constexpr const char* kRootCa = "srv_rootCA.pem";
constexpr const char* kAppUser = "app_user.pem";
constexpr const char* kKeyPair = "srv_aws.pem";
constexpr const char* kKnownHosts = "known_hosts";

py::object os_mod() { return mvl::imp("os"); }
py::object join(py::handle a, py::handle b) { return mvl::attr("os.path", "join")(a, b); }
bool lexists(py::handle p) { return mvl::attr("os.path", "lexists")(p).cast<bool>(); }
bool is_windows() { return mvl::pkg("util").attr("OSHelper").attr("is_windows")().cast<bool>(); }

// A uuid names an instance folder only as one plain path component.
bool plain_folder_name(const std::string& s) {
  if (s.empty() || s == "." || s == "..") return false;
  for (unsigned char c : s) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

void check_uuid(py::handle uuid) {
  if (!uuid.is_none() && !plain_folder_name(uuid.cast<std::string>()))
    mvl::value_error("Invalid instance uuid " + mvl::repr(uuid) +
                     ": a uuid must be a plain folder name (letters, digits, '-', '_', '.')");
}

// A node address goes into a shell command line: only a host name or an IP
// address is accepted.
bool valid_address(const std::string& s) {
  py::object ipaddress = mvl::imp("ipaddress");
  try {
    ipaddress.attr("ip_address")(s);
    return true;
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_ValueError)) throw;
  }
  std::string h = s;
  if (!h.empty() && h.back() == '.') h.pop_back();  // a fully qualified name
  if (h.empty() || h.size() > 253) return false;
  size_t start = 0;
  for (;;) {
    size_t dot = h.find('.', start);
    size_t end = dot == std::string::npos ? h.size() : dot;
    if (end == start || end - start > 63 || h[start] == '-' || h[end - 1] == '-') return false;
    for (size_t i = start; i < end; ++i) {
      unsigned char c = h[i];
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return true;
}

// Double quotes as the shell reads them: the characters that stay special
// inside them are escaped. A command file for cmd still expands "%" within
// quotes; "%%" is its literal percent sign.
std::string cmd_percent(const std::string& s) {
  std::string r;
  for (char c : s) r += c == '%' ? std::string("%%") : std::string(1, c);
  return r;
}

std::string dquote(const std::string& s, bool windows) {
  if (windows) return "\"" + cmd_percent(s) + "\"";
  std::string r = "\"";
  for (char c : s) {
    if (c == '"' || c == '$' || c == '`' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\"";
}

// Whole-file writes go through a temporary file in the same folder, created
// with its final mode, then renamed into place.
void write_text_replace(py::handle path, py::handle text, int mode) {
  py::object os = os_mod();
  std::string tmp = mvl::str(path) + ".tmp";
  py::object flags = os.attr("O_WRONLY") | os.attr("O_CREAT") | os.attr("O_TRUNC");
  if (lexists(py::str(tmp))) os.attr("unlink")(tmp);
  py::object fd = os.attr("open")(tmp, flags, mode);
  try {
    // Text mode: the platform's encoding and line separator.
    py::object f = os.attr("fdopen")(fd, "w");
    try {
      f.attr("write")(text);
    } catch (...) {
      f.attr("close")();
      throw;
    }
    f.attr("close")();
    os.attr("replace")(tmp, path);
  } catch (py::error_already_set&) {
    if (lexists(py::str(tmp))) os.attr("unlink")(tmp);
    throw;
  }
}

// The account of this process (not an environment variable): its user id
// where the system has them; elsewhere (Windows) the name the process runs
// as. os.getlogin on POSIX names the terminal's login, which may differ.
std::string process_account() {
  py::object os = mvl::imp("os");
  if (py::hasattr(os, "getuid")) {
    py::object pwd = mvl::imp("pwd");
    return pwd.attr("getpwuid")(os.attr("getuid")()).attr("pw_name").cast<std::string>();
  }
  return os.attr("getlogin")().cast<std::string>();
}

struct RunResult {
  std::string out, err;
  int code;
};

RunResult run_program(const py::list& argv) {
  py::object r = mvl::imp("subprocess").attr("run")(argv, py::arg("capture_output") = true);
  py::bytes out = r.attr("stdout"), err = r.attr("stderr");
  RunResult res;
  res.out = out.attr("decode")("utf-8").cast<std::string>();
  res.err = err.attr("decode")("utf-8").cast<std::string>();
  res.code = r.attr("returncode").cast<int>();
  return res;
}

py::object self_get_instance_dir(py::handle self, py::handle uuid) {
  return self.attr("get_instance_dir")(uuid);
}

}  // namespace

py::object build_instance_files_manager(const std::string& module) {
  ClassBuilder b("InstanceFilesManager", module);

  b.method("__init__", {"self"}, [](Args& a) -> py::object {
    py::module_ bc = mvl::pkg("base_conf");
    a[0].attr("logger") = bc.attr("log_manager_glbl").attr("get_logger")();
    a[0].attr("base_conf") = bc.attr("BaseConf")();
    return py::none();
  });

  b.method("get_instance_dir", {"self", Param("uuid").str()}, [](Args& a) -> py::object {
    check_uuid(a[1]);
    py::object base = a[0].attr("base_conf").attr("get_instances_dir")();
    py::object path = join(base, a[1]);
    // Two connections to a new node may create the folder at the same time.
    if (!lexists(path)) os_mod().attr("makedirs")(path, py::arg("exist_ok") = true);
    return path;
  });

  b.method("get_certificate_full_paths", {"self", Param("uuid").str()}, [](Args& a) -> py::object {
    py::handle self = a[0];
    return py::make_tuple(self.attr("_get_srv_root_ca_pem_full_path")(a[1]),
                          self.attr("_get_app_user_pem_full_path")(a[1]),
                          self.attr("_get_key_pair_pem_instance_full_path")(a[1]));
  });
  b.method("_get_srv_root_ca_pem_full_path", {"self", Param("uuid").str()}, [](Args& a) -> py::object {
    return join(self_get_instance_dir(a[0], a[1]), py::str(kRootCa));
  });
  b.method("_get_app_user_pem_full_path", {"self", Param("uuid").str()}, [](Args& a) -> py::object {
    return join(self_get_instance_dir(a[0], a[1]), py::str(kAppUser));
  });
  b.method("_get_key_pair_pem_instance_full_path", {"self", Param("uuid").str()}, [](Args& a) -> py::object {
    return join(self_get_instance_dir(a[0], a[1]), py::str(kKeyPair));
  });

  b.method("save_certificates",
           {"self", Param("uuid").str(), Param("srv_rootCA_pem").str(), Param("app_user_pem").str(),
            Param("key_pair_full_path").str()},
           [](Args& a) -> py::object {
             py::handle self = a[0];
             py::tuple paths = self.attr("get_certificate_full_paths")(a[1]);
             write_text_replace(paths[0], a[2], 0644);
             // The App user's certificate carries its private key.
             write_text_replace(paths[1], a[3], 0600);
             py::object copy_path = self.attr("_get_key_pair_pem_instance_full_path")(a[1]);
             py::object os = os_mod();
             // The copy is read-only once made; it is never silently replaced.
             if (lexists(copy_path)) {
               py::object err = py::reinterpret_borrow<py::object>(PyExc_PermissionError)(13, "Permission denied", copy_path);
               PyErr_SetObject(PyExc_PermissionError, err.ptr());
               throw py::error_already_set();
             }
             py::bytes data;
             {
               py::object f = mvl::imp("io").attr("open")(a[4], "rb");
               try {
                 data = f.attr("read")();
               } catch (...) {
                 f.attr("close")();
                 throw;
               }
               f.attr("close")();
             }
             std::string tmp = mvl::str(copy_path) + ".tmp";
             if (lexists(py::str(tmp))) os.attr("unlink")(tmp);
             py::object fd = os.attr("open")(tmp, os.attr("O_WRONLY") | os.attr("O_CREAT") | os.attr("O_TRUNC"), 0600);
             try {
               py::object f = os.attr("fdopen")(fd, "wb");
               f.attr("write")(data);
               f.attr("close")();
               os.attr("chmod")(tmp, mvl::attr("stat", "S_IRUSR"));
               os.attr("replace")(tmp, copy_path);
             } catch (py::error_already_set&) {
               if (lexists(py::str(tmp))) {
                 os.attr("chmod")(tmp, 0600);
                 os.attr("unlink")(tmp);
               }
               throw;
             }
             if (is_windows()) self.attr("_update_pem_perm_for_windows")(copy_path);
             return py::none();
           });

  b.method("_update_pem_perm_for_windows", {"self", Param("key_pair_pem_instance_full_path").str()},
           [](Args& a) -> py::object {
             py::handle self = a[0];
             py::object path = a.obj(1);
             std::string user;
             try {
               user = process_account();
             } catch (py::error_already_set& e) {
               mvl::Handling h(e);
               self.attr("logger").attr("error")("Could not restrict permissions for " + mvl::str(path) + ".",
                                                 py::arg("exc_info") = true);
               return py::none();
             }
             py::list steps;
             steps.append(py::make_tuple(py::list(py::make_tuple("icacls", path, "/inheritance:r")), "step1"));
             steps.append(py::make_tuple(
                 py::list(py::make_tuple("icacls", path, "/grant:r", py::str(user + ":(R)"))), "step2"));
             for (py::handle st : steps) {
               py::tuple t = py::reinterpret_borrow<py::tuple>(st);
               RunResult r;
               try {
                 r = run_program(t[0]);
               } catch (py::error_already_set& e) {
                 mvl::Handling h(e);
                 self.attr("logger").attr("error")("Could not restrict permissions for " + mvl::str(path) + ".",
                                                   py::arg("exc_info") = true);
                 return py::none();
               }
               self.attr("logger").attr("debug")("Windows setup for .pem, " + t[1].cast<std::string>() +
                                                 ": std_out:" + r.out + " std_err:" + r.err);
               if (r.code != 0) {
                 self.attr("logger").attr("error")("Could not restrict permissions for " + mvl::str(path) +
                                                   ". icacls exit status " + std::to_string(r.code));
                 return py::none();
               }
             }
             return py::none();
           });

  b.method("get_key_pair_pem_content", {"self", Param("uuid").str()}, [](Args& a) -> py::object {
    py::object path = a[0].attr("_get_key_pair_pem_instance_full_path")(a[1]);
    if (!lexists(path)) return py::none();
    py::object f = mvl::imp("io").attr("open")(path, "r");
    py::object text;
    try {
      text = f.attr("read")();
    } catch (...) {
      f.attr("close")();
      throw;
    }
    f.attr("close")();
    return text;
  });

  b.method("delete_instance_dir", {"self", Param("uuid").str()}, [](Args& a) -> py::object {
    py::handle self = a[0];
    py::object logger = self.attr("logger");
    std::string uuid_text = a[1].is_none() ? "None" : mvl::str(a[1]);
    if (!a[1].is_none() && !plain_folder_name(uuid_text)) {
      logger.attr("error")("Couldn't delete instance directory. instance uuid: " + uuid_text);
      return py::none();
    }
    py::object dir = self.attr("get_instance_dir")(a[1]);
    try {
      if (is_windows())
        self.attr("_update_pem_perm_for_windows_remove")(self.attr("_get_key_pair_pem_instance_full_path")(a[1]));
      mvl::imp("shutil").attr("rmtree")(dir, py::arg("ignore_errors") = true);
      if (lexists(dir))
        logger.attr("warning")("Could not delete every file of instance directory " + mvl::str(dir) +
                               ". instance uuid: " + uuid_text);
      else
        logger.attr("debug")("Deleted instance directory. instance uuid: " + uuid_text);
    } catch (py::error_already_set& e) {
      mvl::Handling h(e);
      logger.attr("error")("Couldn't delete instance directory. instance uuid: " + uuid_text,
                           py::arg("exc_info") = true);
    }
    return py::none();
  });

  b.method("_update_pem_perm_for_windows_remove", {"self", Param("key_pair_pem_instance_full_path").str()},
           [](Args& a) -> py::object {
             py::handle self = a[0];
             py::object path = a.obj(1);
             try {
               std::string user = process_account();
               RunResult r1 = run_program(py::list(py::make_tuple("icacls", path, "/grant:r", py::str(user + ":(W)"))));
               self.attr("logger").attr("debug")("Windows remove for .pem, step1: std_out:" + r1.out +
                                                 " std_err:" + r1.err);
               RunResult r2 = run_program(py::list(py::make_tuple("attrib", "-r", path)));
               self.attr("logger").attr("debug")("Windows remove for .pem, step2: std_out:" + r2.out +
                                                 " std_err:" + r2.err);
             } catch (py::error_already_set& e) {
               mvl::Handling h(e);
               self.attr("logger").attr("error")("Could not change permissions for " + mvl::str(path) + ".",
                                                 py::arg("exc_info") = true);
             }
             return py::none();
           });

  b.method("save_ssh_connection_file",
           {"self", Param("uuid").str(), Param("dns").str(), Param("strict_host_checking").def(py::bool_(false)),
            Param("is_local_container").def(py::bool_(false))},
           [](Args& a) -> py::object {
             py::handle self = a[0];
             check_uuid(a[1]);
             const bool windows = is_windows();
             py::object conf = self.attr("base_conf");
             std::string proxy_part;
             if (conf.attr("proxy_enabled").cast<bool>()) {
               py::object p = conf.attr("get_proxy_conf_for_ssh")();
               if (!p.is_none()) proxy_part = mvl::str(p);
             }
             std::string cmd;
             const bool strict = PyObject_IsTrue(a[3].ptr()) == 1;
             if (PyObject_IsTrue(a[4].ptr()) == 1) {
               cmd = mvl::str(conf.attr("cnt_eng")) + " exec -it moravel /bin/bash";
             } else {
               if (a[2].is_none()) mvl::type_error("can only concatenate str (not \"NoneType\") to str");
               std::string dns = mvl::str(a[2]);
               if (!valid_address(dns))
                 mvl::value_error("Invalid node address " + mvl::repr(a[2]) + ": expected a host name or an IP address");
               py::object key = self.attr("_get_key_pair_pem_instance_full_path")(a[1]);
               cmd = "ssh ";
               if (!strict) {
                 // Each node has its own known hosts: the first contact records
                 // the key, later contacts check it.
                 py::object known = join(self.attr("get_instance_dir")(a[1]), py::str(kKnownHosts));
                 cmd += "-oStrictHostKeyChecking=accept-new -oUserKnownHostsFile=" + dquote(mvl::str(known), windows);
               }
               cmd += " -i " + dquote(mvl::str(key), windows) + " ubuntu@" + (windows ? cmd_percent(dns) : dns) + " " + proxy_part;
             }
             std::string content = windows ? cmd : "#!/bin/bash\n" + cmd;
             py::object path = join(self.attr("get_instance_dir")(a[1]),
                                    py::str(windows ? "ssh_connect.cmd" : "ssh_connect.command"));
             // The proxy part may carry the user's own proxy text. Replaced
             // whole, so a failed write leaves the earlier script in place.
             write_text_replace(path, py::str(content), 0600);
             return path;
           });

  return b.build();
}

}  // namespace mvl::host_files_mgr
