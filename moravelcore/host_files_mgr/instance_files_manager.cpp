/*
 * Builds the Python class that keeps a folder per node uuid with its certificates, a copy of its
 * ssh key and a connection script. The ifm_ functions become its methods and reach one another
 * through self.attr, so they are linked by their Python names. The file paths start from
 * get_instance_dir, which checks the uuid and makes a missing folder, so even asking for a path
 * can create one. save_certificates writes the key copy that the connection script later refers to
 * by path. The logger and base_conf set by __init__ are shared by the other methods.
 */
#include "instance_files_manager.hpp"

#include <mvl/files.hpp>
#include <mvl/net_names.hpp>
#include <string>

namespace mvl::host_files_mgr {

namespace {

// These names are used for writing and for finding the files again. After a change, folders
// already on disk would seem to lack the file: get_key_pair_pem_content, for one, would return
// None.
constexpr const char* kRootCa = "srv_rootCA.pem";
constexpr const char* kAppUser = "app_user.pem";
constexpr const char* kKeyPair = "srv_aws.pem";
constexpr const char* kKnownHosts = "known_hosts";

py::object join(py::handle a, py::handle b) { return mvl::attr("os.path", "join")(a, b); }
// Unlike os.path.exists, this is also true for a symbolic link whose target is gone, so
// refuse_existing stops at such a link too.
bool lexists(py::handle p) { return mvl::truthy(mvl::attr("os.path", "lexists")(p)); }

// A uuid names an instance folder only as one plain path component.
bool plain_folder_name(const std::string& s) {
  // "." and ".." consist of allowed characters and must be refused by name: joined to the
  // instances folder they would lead to that folder or the one above, which delete_instance_dir
  // would then remove. "n-0a1b" passes, "a/b" does not.
  if (s.empty() || s == "." || s == "..") return false;
  for (unsigned char c : s) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// None is let through here; os.path.join then raises its own TypeError for it.
void check_uuid(py::handle uuid) {
  if (!uuid.is_none() && !plain_folder_name(uuid.cast<std::string>()))
    mvl::value_error("Invalid instance uuid " + mvl::repr(uuid) +
                     ": a uuid must be a plain folder name (letters, digits, '-', '_', '.')");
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
    // The backslash is escaped as well, or one in the text could join with the next character. A
    // path /home/a$b is written as "/home/a\$b".
    if (c == '"' || c == '$' || c == '`' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\"";
}

// The instance folder and the instances folder above it hold keys: an open
// one is closed before anything is written into it.
void close_folders_of(py::handle file_path) {
  py::object folder = mvl::attr("os.path", "dirname")(file_path);
  mvl::private_dir(mvl::attr("os.path", "dirname")(folder));
  mvl::private_dir(folder);
}

// Text mode: the platform's encoding and line separator.
void write_text_replace(py::handle path, py::handle text, int mode) {
  mvl::PrivateWrite how;
  how.mode = mode;
  mvl::write_private(path, text, how);
}

// The account of this process (not an environment variable): its user id
// where the system has them; elsewhere (Windows) the name the process runs
// as. os.getlogin on POSIX names the terminal's login, which may differ.
std::string process_account() {
  py::object os = mvl::imp("os");
  // os has no getuid on Windows, which leads to the login name below. A user id without an entry
  // in the password database raises KeyError, which both callers catch and log.
  if (py::object getuid = mvl::attr_or_null(os, "getuid"))
    return mvl::str(mvl::imp("pwd").attr("getpwuid")(getuid()).attr("pw_name"));
  return mvl::str(os.attr("getlogin")());
}

struct RunResult {
  std::string out, err;
  int code;
};

// The arguments go to the program as a list, without a shell, so a path with spaces stays one
// argument. A non-zero exit status does not raise and is only found in code; a program that is
// missing does raise.
RunResult run_program(const py::list& argv) {
  py::object r = mvl::imp("subprocess").attr("run")(argv, py::arg("capture_output") = true);
  py::bytes out = r.attr("stdout"), err = r.attr("stderr");
  RunResult res;
  res.out = mvl::str(out.attr("decode")("utf-8"));
  res.err = mvl::str(err.attr("decode")("utf-8"));
  res.code = (int)mvl::as_index(r.attr("returncode"));
  return res;
}

// Goes through the Python method, so a subclass that overrides get_instance_dir moves the three
// file paths below along with it.
py::object self_get_instance_dir(py::handle self, py::handle uuid) {
  return self.attr("get_instance_dir")(uuid);
}

void ifm_init(py::handle self) {
  py::module_ bc = mvl::pkg("base_conf");
  self.attr("logger") = bc.attr("log_manager_glbl").attr("get_logger")();
  self.attr("base_conf") = bc.attr("BaseConf")();
}

// The uuid is checked before a path is built from it, since other methods write to the returned
// folder or delete it.
py::object ifm_get_instance_dir(py::handle self, py::handle uuid) {
  check_uuid(uuid);
  py::object base = self.attr("base_conf").attr("get_instances_dir")();
  py::object path = join(base, uuid);
  // Two connections to a new node may create the folder at the same time.
  if (!lexists(path)) mvl::make_private_dir(path);
  return path;
}

// The order matters: save_certificates picks the root CA path as item 0 and the App user path as
// item 1.
py::object ifm_get_certificate_full_paths(py::handle self, py::handle uuid) {
  return py::make_tuple(self.attr("_get_srv_root_ca_pem_full_path")(uuid),
                        self.attr("_get_app_user_pem_full_path")(uuid),
                        self.attr("_get_key_pair_pem_instance_full_path")(uuid));
}

py::object ifm_root_ca_path(py::handle self, py::handle uuid) {
  return join(self_get_instance_dir(self, uuid), py::str(kRootCa));
}
py::object ifm_app_user_path(py::handle self, py::handle uuid) {
  return join(self_get_instance_dir(self, uuid), py::str(kAppUser));
}
py::object ifm_key_pair_path(py::handle self, py::handle uuid) {
  return join(self_get_instance_dir(self, uuid), py::str(kKeyPair));
}

// The key pair's copy is read-only once made; it is never silently replaced.
void refuse_existing(py::handle copy_path) {
  if (!lexists(copy_path)) return;
  // The same error that opening a read-only file for writing gives: errno 13 with the path as its
  // filename.
  py::object err = mvl::host_type((PyTypeObject*)PyExc_PermissionError)(13, "Permission denied", copy_path);
  PyErr_SetObject(PyExc_PermissionError, err.ptr());
  throw py::error_already_set();
}

// Written through a temporary file, then made read-only and renamed.
void write_key_copy(py::handle copy_path, py::handle data) {
  mvl::PrivateWrite how;
  // Only the owner may read the copy and nobody may write it. ssh refuses a private key that other
  // users can read.
  how.final_mode = 0400;
  mvl::write_private(copy_path, data, how);
}

// The folders are closed first, then the certificates are replaced, and the key comes last. A
// second save for the same uuid therefore renews both certificates and then raises PermissionError
// at the existing key copy.
void ifm_save_certificates(py::handle self, py::handle uuid, py::handle srv_rootCA_pem,
                           py::handle app_user_pem, py::handle key_pair_full_path) {
  py::tuple paths = self.attr("get_certificate_full_paths")(uuid);
  close_folders_of(paths[0]);
  write_text_replace(paths[0], srv_rootCA_pem, 0644);
  // The App user's certificate carries its private key.
  write_text_replace(paths[1], app_user_pem, 0600);
  py::object copy_path = self.attr("_get_key_pair_pem_instance_full_path")(uuid);
  refuse_existing(copy_path);
  write_key_copy(copy_path, mvl::read_file(key_pair_full_path));
  // On Windows the POSIX mode bits do not limit who can read a file, so the access list is changed
  // instead.
  if (mvl::is_windows()) self.attr("_update_pem_perm_for_windows")(copy_path);
}

void log_restrict_failure(py::handle self, py::handle path, py::error_already_set& e) {
  // With exc_info=True logging reads the exception being handled at that moment, so h has to live
  // until the call is done.
  mvl::Handling h(e);
  self.attr("logger").attr("error")("Could not restrict permissions for " + mvl::str(path) + ".",
                                    py::arg("exc_info") = true);
}

// Drops the inherited access entries, then replaces the account's own grant with read only; for
// the user ann the second command carries "ann:(R)". The first failure ends it. Failures of the
// commands are logged, not raised, so save_certificates still returns normally.
void ifm_update_pem_perm_for_windows(py::handle self, py::handle path) {
  std::string user;
  try {
    user = process_account();
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    log_restrict_failure(self, path, e);
    return;
  }
  const std::pair<py::list, const char*> steps[] = {
      {py::list(py::make_tuple("icacls", path, "/inheritance:r")), "step1"},
      {py::list(py::make_tuple("icacls", path, "/grant:r", py::str(user + ":(R)"))), "step2"}};
  for (const auto& [argv, name] : steps) {
    RunResult r;
    try {
      r = run_program(argv);
    } catch (py::error_already_set& e) {
      mvl::catch_only(e);
      log_restrict_failure(self, path, e);
      return;
    }
    self.attr("logger").attr("debug")(std::string("Windows setup for .pem, ") + name + ": std_out:" + r.out +
                                      " std_err:" + r.err);
    // icacls reports trouble by its exit status, which raises nothing, so it is tested here; the
    // second step never runs after a failed first one.
    if (r.code != 0) {
      self.attr("logger").attr("error")("Could not restrict permissions for " + mvl::str(path) +
                                        ". icacls exit status " + std::to_string(r.code));
      return;
    }
  }
}

// Finding the path makes the instance folder when it is missing, so a call for an unknown uuid
// returns None but leaves an empty folder behind.
py::object ifm_get_key_pair_pem_content(py::handle self, py::handle uuid) {
  py::object path = self.attr("_get_key_pair_pem_instance_full_path")(uuid);
  if (!lexists(path)) return py::none();
  return mvl::read_file(path, "r");
}

void ifm_delete_instance_dir(py::handle self, py::handle uuid) {
  py::object logger = self.attr("logger");
  std::string uuid_text = uuid.is_none() ? "None" : mvl::str(uuid);
  // A bad uuid is logged and ignored here, whereas get_instance_dir would raise ValueError. None
  // passes this test and fails in get_instance_dir, outside the try block, so that error reaches
  // the caller.
  if (!uuid.is_none() && !plain_folder_name(uuid_text)) {
    logger.attr("error")("Couldn't delete instance directory. instance uuid: " + uuid_text);
    return;
  }
  // Makes the folder if there is none, so deleting an unknown uuid creates and removes an empty
  // folder and logs it as deleted.
  py::object dir = self.attr("get_instance_dir")(uuid);
  try {
    // Windows does not delete a file with the read-only attribute, so the key copy is made
    // writable before the tree is removed.
    if (mvl::is_windows())
      self.attr("_update_pem_perm_for_windows_remove")(
          self.attr("_get_key_pair_pem_instance_full_path")(uuid));
    mvl::imp("shutil").attr("rmtree")(dir, py::arg("ignore_errors") = true);
    // rmtree stays silent about what it could not remove, so looking for the folder afterwards is
    // the only way to tell.
    if (lexists(dir))
      logger.attr("warning")("Could not delete every file of instance directory " + mvl::str(dir) +
                             ". instance uuid: " + uuid_text);
    else
      logger.attr("debug")("Deleted instance directory. instance uuid: " + uuid_text);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    mvl::Handling h(e);
    logger.attr("error")("Couldn't delete instance directory. instance uuid: " + uuid_text,
                         py::arg("exc_info") = true);
  }
}

// Gives the account write access, then clears the read-only attribute. The exit statuses are not
// tested, so with no key copy in the folder the failed commands show up only in the debug log, and
// the deletion goes on.
void ifm_update_pem_perm_for_windows_remove(py::handle self, py::handle path) {
  try {
    std::string user = process_account();
    RunResult r1 = run_program(py::list(py::make_tuple("icacls", path, "/grant:r", py::str(user + ":(W)"))));
    self.attr("logger").attr("debug")("Windows remove for .pem, step1: std_out:" + r1.out +
                                      " std_err:" + r1.err);
    RunResult r2 = run_program(py::list(py::make_tuple("attrib", "-r", path)));
    self.attr("logger").attr("debug")("Windows remove for .pem, step2: std_out:" + r2.out +
                                      " std_err:" + r2.err);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    mvl::Handling h(e);
    self.attr("logger").attr("error")("Could not change permissions for " + mvl::str(path) + ".",
                                      py::arg("exc_info") = true);
  }
}

// The command of the connection script: into the local container, or ssh to
// the node with its key (and known hosts unless the check is strict).
std::string ssh_command(py::handle self, py::handle uuid, py::handle dns_arg, py::handle strict_host_checking,
                        py::handle is_local_container, bool windows, const std::string& proxy_part) {
  const bool strict = mvl::truthy(strict_host_checking);
  // The container command needs neither a host name nor a key, so dns may be None in this case
  // alone.
  if (mvl::truthy(is_local_container))
    return mvl::str(self.attr("base_conf").attr("cnt_eng")) + " exec -it moravel /bin/bash";
  if (dns_arg.is_none()) mvl::type_error("can only concatenate str (not \"NoneType\") to str");
  // dns goes into the command without quotes, so it has to pass this check before it is used.
  mvl::check_ssh_destination(py::str("ubuntu"), dns_arg);
  std::string dns = mvl::str(dns_arg);
  py::object key = self.attr("_get_key_pair_pem_instance_full_path")(uuid);
  std::string cmd = "ssh ";
  if (!strict) {
    // Each node has its own known hosts: the first contact records the key,
    // later contacts check it.
    py::object known = join(self.attr("get_instance_dir")(uuid), py::str(kKnownHosts));
    cmd += "-oStrictHostKeyChecking=accept-new -oUserKnownHostsFile=" + dquote(mvl::str(known), windows);
  }
  // For strict checking on bash with no proxy this gives: ssh -i "FOLDER/srv_aws.pem" ubuntu@DNS,
  // and the known hosts come from ssh's own settings. The proxy text is appended as it is, without
  // quoting.
  return cmd + " -i " + dquote(mvl::str(key), windows) + " ubuntu@" + (windows ? cmd_percent(dns) : dns) +
         " " + proxy_part;
}

py::object ifm_save_ssh_connection_file(py::handle self, py::handle uuid, py::handle dns,
                                        py::handle strict_host_checking, py::handle is_local_container) {
  check_uuid(uuid);
  const bool windows = mvl::is_windows();
  py::object conf = self.attr("base_conf");
  std::string proxy_part;
  if (mvl::truthy(conf.attr("proxy_enabled"))) {
    py::object p = conf.attr("get_proxy_conf_for_ssh")();
    if (!p.is_none()) proxy_part = mvl::str(p);
  }
  std::string cmd =
      ssh_command(self, uuid, dns, strict_host_checking, is_local_container, windows, proxy_part);
  // Only bash needs the interpreter line; the Windows command file holds just the command.
  std::string content = windows ? cmd : "#!/bin/bash\n" + cmd;
  // The suffix follows the platform: cmd runs .cmd files, and macOS opens .command files in a
  // terminal.
  py::object path =
      join(self.attr("get_instance_dir")(uuid), py::str(windows ? "ssh_connect.cmd" : "ssh_connect.command"));
  // The proxy part may carry the user's own proxy text. Replaced whole, so a
  // failed write leaves the earlier script in place.
  close_folders_of(path);
  write_text_replace(path, py::str(content), 0600);
  return path;
}

}  // namespace

// The names given here are the ones that self.attr looks up, so a misspelt one shows only when the
// method is called, not when this is compiled.
py::object build_instance_files_manager(const std::string& module) {
  const Param uuid = Param("uuid").str(), pem_path = Param("key_pair_pem_instance_full_path").str();
  ClassBuilder b("InstanceFilesManager", module);
  b.method("__init__", {"self"}, impl<&ifm_init>);
  b.method("get_instance_dir", {"self", uuid}, impl<&ifm_get_instance_dir>);
  b.method("get_certificate_full_paths", {"self", uuid}, impl<&ifm_get_certificate_full_paths>);
  b.method("_get_srv_root_ca_pem_full_path", {"self", uuid}, impl<&ifm_root_ca_path>);
  b.method("_get_app_user_pem_full_path", {"self", uuid}, impl<&ifm_app_user_path>);
  b.method("_get_key_pair_pem_instance_full_path", {"self", uuid}, impl<&ifm_key_pair_path>);
  b.method("save_certificates",
           {"self", uuid, Param("srv_rootCA_pem").str(), Param("app_user_pem").str(),
            Param("key_pair_full_path").str()},
           impl<&ifm_save_certificates>);
  b.method("_update_pem_perm_for_windows", {"self", pem_path}, impl<&ifm_update_pem_perm_for_windows>);
  b.method("get_key_pair_pem_content", {"self", uuid}, impl<&ifm_get_key_pair_pem_content>);
  b.method("delete_instance_dir", {"self", uuid}, impl<&ifm_delete_instance_dir>);
  b.method("_update_pem_perm_for_windows_remove", {"self", pem_path},
           impl<&ifm_update_pem_perm_for_windows_remove>);
  // Called with just uuid and dns, this writes a script for a remote node that records the host
  // key on first contact, as both flags default to false.
  b.method("save_ssh_connection_file",
           {"self", uuid, Param("dns").str(), Param("strict_host_checking").def(py::bool_(false)),
            Param("is_local_container").def(py::bool_(false))},
           impl<&ifm_save_ssh_connection_file>);
  return b.build();
}

}  // namespace mvl::host_files_mgr
