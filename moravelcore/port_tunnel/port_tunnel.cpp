// PortTunnel: one ssh local forward to a service on a Worker Node, run by a
// worker thread and watched by a keep-alive thread.
#include <mvl/net_names.hpp>
#include <string>

#include "tunnel_common.hpp"

namespace mvl::port_tunnel {

namespace {

constexpr const char* kHostKeyPolicy = "-oStrictHostKeyChecking=accept-new";
// A forward that cannot bind its local port would leave ssh connected and
// useless; ending it lets the keep-alive loop see the failure.
constexpr const char* kForwardFailure = "-oExitOnForwardFailure=yes";
constexpr double kFirstHttpProbeWaitSec = 3.0;
// The wait for a killed ssh to end before the next one starts: two would
// compete for the local port.
constexpr double kKilledSshWaitSec = 5.0;
// The exit's wait for the locks of all tunnels together.
constexpr double kExitLockSec = 2.0;
// ... and for their threads to finish, after that.
constexpr double kExitJoinSec = 2.0;

// The tunnel's lock guards start_disconnect, ssh_proc and the list of live ssh
// processes together, so a disconnect cannot fall between a start's check and
// its process.
class Locked {
 public:
  explicit Locked(py::handle self) : lock_(self.attr("_lock")) { lock_.attr("acquire")(); }
  ~Locked() {
    try {
      lock_.attr("release")();
    } catch (py::error_already_set& e) {
      e.discard_as_unraisable("PortTunnel lock release");
    }
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  py::object lock_;
};

// ssh expands "%" in file options; "%%" is a literal percent sign.
std::string ssh_percent(const std::string& s) {
  std::string r;
  for (char c : s) r += c == '%' ? std::string("%%") : std::string(1, c);
  return r;
}

// A value of an -o option is split by ssh's own rules: double quotes keep
// blanks, a backslash escapes a quote or a backslash.
std::string ssh_quoted(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\"";
}

std::string decoded(py::handle b) { return mvl::str(b.attr("decode")("utf-8", "backslashreplace")); }

// Ends an ssh process and what it started (a proxy command) where process
// groups exist. A process already reaped is left alone: its id may be reused.
void kill_proc(py::handle proc) {
  if (proc.is_none() || !proc.attr("returncode").is_none()) return;
  py::object os = this_module()("os");
  if (has_attr(os, "killpg")) {
    try {
      os.attr("killpg")(proc.attr("pid"), this_module()("signal").attr("SIGKILL"));
      return;
    } catch (py::error_already_set& e) {
      catch_only(e, PyExc_OSError);
    }
  }
  proc.attr("kill")();
}

// The time limit of each probe, read at each probe from the module.
double probe_timeout() { return as_double(this_module()("PROBE_TIMEOUT_SEC")); }

// ssh's own keep-alive, read from the module when the tunnel is made: ssh
// ends when the node has sent nothing through `count` of its keep-alive
// messages `interval` seconds apart, and a connection whose banner does not
// come within `connect` seconds; a dead network then ends ssh, and the
// keep-alive loop sees the forward go and starts it again.
struct SshAlive {
  long long interval, count, connect;
  // The longest an ssh that got past its banner can run on after the node
  // last answered: its keep-alive messages and one interval more.
  double window() const { return double(interval * (count + 1)); }
};

SshAlive ssh_alive_settings() {
  SshAlive a{as_index(this_module()("SSH_SERVER_ALIVE_INTERVAL_SEC")),
             as_index(this_module()("SSH_SERVER_ALIVE_COUNT_MAX")),
             as_index(this_module()("SSH_CONNECT_TIMEOUT_SEC"))};
  if (a.interval < 1 || a.count < 1 || a.connect < 1)
    mvl::value_error("ssh's keep-alive interval, count and connect time-out must each be at least 1");
  return a;
}

// The killed process's end, within a bound; the worker that runs it may be
// waiting for it too.
void wait_ended(py::handle proc) {
  if (proc.is_none()) return;
  try {
    proc.attr("wait")(py::arg("timeout") = kKilledSshWaitSec);
  } catch (py::error_already_set& e) {
    catch_only(e, this_module()("subprocess").attr("TimeoutExpired"));
  }
}

enum class Run { Ended, Skipped, Failed };

// One ssh process from start to end. `epoch` (the disconnect count the start
// was decided on) or None: a start whose epoch is stale is not made.
Run run_ssh(py::handle self, py::handle epoch) {
  py::object proc;
  {
    Locked l(self);
    if (!epoch.is_none() && !mvl::eq(epoch, self.attr("_disconnects"))) return Run::Skipped;
    self.attr("start_disconnect") = py::bool_(false);
    debug(self, "Connecting to port tunnel");
    py::object sp = this_module()("subprocess");
    py::dict kw;
    kw["stdout"] = sp.attr("PIPE");
    kw["stderr"] = sp.attr("PIPE");
    // Its own process group, so a kill reaches the proxy command too, and no
    // terminal from which ssh could ask anything.
    if (has_attr(this_module()("os"), "killpg")) kw["start_new_session"] = true;
    try {
      proc = sp.attr("Popen")(self.attr("_ssh_args"), **kw);
    } catch (py::error_already_set& e) {
      catch_only(e);
      mvl::Handling h(e);
      self.attr("logger").attr("error")("Could not start port tunnel: ssh cannot be run",
                                        py::arg("exc_info") = true);
      return Run::Failed;
    }
    self.attr("ssh_proc") = proc;
    self.attr("_ssh_procs").attr("append")(proc);
  }
  py::object out = py::bytes(""), err = py::bytes("");
  try {
    py::tuple r = proc.attr("communicate")();
    out = r[0];
    err = r[1];
  } catch (py::error_already_set& e) {
    catch_only(e);
    proc.attr("wait")();
  }
  self.attr("std_out") = out;
  self.attr("std_err") = err;
  {
    Locked l(self);
    py::list live = self.attr("_ssh_procs");
    for (Py_ssize_t i = 0; i < (Py_ssize_t)py::len(live); ++i)
      if (live[i].ptr() == proc.ptr()) {
        if (PySequence_DelItem(live.ptr(), i) < 0) throw py::error_already_set();
        break;
      }
  }
  debug(self, "Stopped port tunnel. std_out:" + decoded(out) + " std_err:" + decoded(err));
  return Run::Ended;
}

// The keep-alive loop; `keep_alive_thread_working` is false whenever it ends.
void keep_alive_loop(py::handle self) {
  if (self.attr("is_http_connection").is_none()) {
    this_module()("sleep")(kFirstHttpProbeWaitSec);
    py::object r = self.attr("test_http_connection")();
    self.attr("is_http_connection") = r;
    if (truthy(r)) debug(self, "HTTP connection detected");
  }
  self.attr("keep_alive_thread_working") = py::bool_(true);
  long counter = 0;
  py::object last = py::none();
  for (;;) {
    {
      Locked l(self);
      if (truthy(self.attr("start_disconnect"))) {
        self.attr("keep_alive_thread_working") = py::bool_(false);
        return;
      }
    }
    py::object healthy = self.attr("test_tcp_connection")();
    self.attr("healthy_connection") = healthy;
    if (truthy(healthy) && truthy(self.attr("is_http_connection")) &&
        counter >= as_index(base_def("TEST_TUNNEL_HTTP_CONNECTION_NTH_TIME"))) {
      counter = 0;
      healthy = self.attr("test_http_connection")();
      self.attr("healthy_connection") = healthy;
    }
    if (truthy(healthy)) {
      last = now();
    } else {
      debug(self, "Connection issue detected");
      py::object epoch = py::none();
      bool restart = false;
      {
        Locked l(self);
        kill_proc(self.attr("ssh_proc"));
        if (!truthy(self.attr("start_disconnect"))) {
          epoch = self.attr("_disconnects");
          restart = true;
        }
      }
      if (restart) {
        wait_ended(self.attr("ssh_proc"));
        py::object started = now();
        const Run run = run_ssh(self, epoch);
        if (run == Run::Failed) {
          self.attr("keep_alive_thread_working") = py::bool_(false);
          return;
        }
        // No test runs while the restarted ssh does. One that ran past its
        // banner's time-out had the node answering until at most its own
        // keep-alive window before it ended: the give-up counts from there,
        // not from the test before the restart (which may be hours old).
        const double connect = as_double(self.attr("_ssh_connect_sec"));
        const double window = as_double(self.attr("_ssh_alive_window_sec"));
        if (run == Run::Ended && !last.is_none() && elapsed_since(started) > connect) {
          py::object alive = now() - mvl::attr("datetime", "timedelta")(py::arg("seconds") = window);
          if (alive > last) last = alive;
        }
      }
    }
    py::object limit = base_def("TRY_RECONNECTING_FOR_SEC");
    if (!last.is_none() && elapsed_since(last) > as_double(limit)) {
      debug(self, "Cannot reconnect port tunnel " + text_or_none(self.attr("svc_name")) + " for " +
                      mvl::str(limit) + " seconds. Giving up");
      self.attr("keep_alive_thread_working") = py::bool_(false);
      return;
    }
    ++counter;
    this_module()("sleep")(base_def("TEST_TUNNEL_CONNECTION_SEC"));
  }
}

// ---- members ----

void init(py::handle self, py::handle svc_name, py::handle instance_id, py::handle host_dns,
          py::handle key_path, py::handle remote_port, py::handle local_port, py::handle keep_alive,
          py::handle open_browser, bool compress) {
  // The address reaches ssh, and through a proxy command's %h a shell.
  if (!host_dns.is_none()) mvl::check_ssh_destination(py::str("ubuntu"), host_dns);

  // The proxy settings are read once: every start runs the same command.
  std::string proxy;
  py::object conf = this_module()("base_conf_glbl");
  if (truthy(conf.attr("proxy_enabled"))) {
    py::object p = conf.attr("get_proxy_conf_for_ssh")();
    if (!p.is_none()) proxy = mvl::str(p);
  }
  py::list proxy_args;
  if (!proxy.empty()) {
    try {
      proxy_args = this_module()("shlex").attr("split")(proxy);
    } catch (py::error_already_set& e) {
      catch_only(e, PyExc_ValueError);
      // The text may hold a password: only the parser's own words are shown.
      mvl::value_error("The ssh proxy option text cannot be read as ssh arguments: " + mvl::str(e.value()));
    }
  }

  const std::string forward = mvl::str(local_port) + ":localhost:" + mvl::str(remote_port);
  const std::string dest = "ubuntu@" + text_or_none(host_dns);
  const std::string key = text_or_none(key_path);
  // The node's own known hosts, beside its key in its instance folder: a reused
  // address of another node is not refused, a changed key of this one is.
  py::object path = this_module()("os").attr("path");
  const std::string known =
      mvl::str(path.attr("join")(path.attr("dirname")(path.attr("abspath")(key)), "known_hosts"));
  const std::string known_opt = "-oUserKnownHostsFile=" + ssh_quoted(ssh_percent(known));

  const SshAlive alive = ssh_alive_settings();
  const std::string alive_opts[] = {"-oServerAliveInterval=" + std::to_string(alive.interval),
                                    "-oServerAliveCountMax=" + std::to_string(alive.count),
                                    "-oConnectTimeout=" + std::to_string(alive.connect)};

  py::list args;
  for (const char* s : {"ssh", "-N"}) args.append(s);
  if (compress) args.append("-C");
  args.append("-L");
  args.append(forward);
  args.append(dest);
  args.append(kHostKeyPolicy);
  args.append(known_opt);
  args.append(kForwardFailure);
  for (const std::string& o : alive_opts) args.append(o);
  args.append("-i");
  args.append(ssh_percent(key));
  for (py::handle p : proxy_args) args.append(p);

  const std::string line = std::string("ssh -N ") + (compress ? "-C" : "") + " -L " + forward + " " + dest +
                           " " + kHostKeyPolicy + " -oUserKnownHostsFile=\"" + known + "\" " +
                           kForwardFailure + " " + alive_opts[0] + " " + alive_opts[1] + " " + alive_opts[2] +
                           " -i \"" + key + "\" " + proxy;

  self.attr("logger") = this_module()("log_manager_glbl").attr("get_logger")();
  self.attr("base_conf") = conf;
  self.attr("ssh_proc") = py::none();
  self.attr("svc_name") = svc_name;
  self.attr("instance_id") = instance_id;
  self.attr("host_dns") = host_dns;
  self.attr("key_path") = key_path;
  self.attr("remote_port") = remote_port;
  self.attr("local_port") = local_port;
  self.attr("keep_alive") = keep_alive;
  self.attr("keep_alive_thread_working") = py::bool_(false);
  self.attr("open_browser") = open_browser;
  self.attr("ssh_conn_str") = py::str(line);
  self.attr("is_http_connection") = py::none();
  self.attr("healthy_connection") = py::none();
  self.attr("start_disconnect") = py::bool_(false);
  self.attr("std_out") = py::bytes("");
  self.attr("std_err") = py::bytes("");
  self.attr("_ssh_args") = args;
  self.attr("_lock") = this_module()("threading").attr("Lock")();
  self.attr("_ssh_procs") = py::list();
  self.attr("_disconnects") = py::int_(0);
  self.attr("_ssh_connect_sec") = py::int_(alive.connect);
  self.attr("_ssh_alive_window_sec") = py::float_(alive.window());

  if (truthy(base_def("DEBUG"))) {
    // "user:password@" of a proxy text never reaches the log.
    py::object masked =
        this_module()("re").attr("sub")(R"([^\s"'@/:=]+:[^\s"'@]*@)", "***:***@", py::str(line));
    debug(self, "Opening SStunnel using command:" + mvl::str(masked));
  }
}

void del(py::handle self) {
  try {
    self.attr("disconnect")();
  } catch (py::error_already_set& e) {
    catch_only(e);
  }
}

py::object tcp_on_port(py::handle local_port) {
  return py::bool_(socket_probe([&](py::handle s) {
    s.attr("settimeout")(probe_timeout());
    s.attr("connect")(py::make_tuple("127.0.0.1", local_port));
    return true;
  }));
}

py::object http_on_port(py::handle local_port) {
  try {
    py::object r =
        mvl::loaded("requests")
            .attr("head")("http://localhost:" + mvl::str(local_port), py::arg("timeout") = probe_timeout(),
                          py::arg("allow_redirects") = false);
    bool found = false;
    for (py::handle name : r.attr("headers")) {
      const std::string n = mvl::str(name);
      if (n == "Server" || n == "Content-Type" || n == "Content-Length") {
        found = true;
        break;
      }
    }
    r.attr("close")();
    return py::bool_(found);
  } catch (py::error_already_set& e) {
    catch_only(e);
    return py::bool_(false);
  }
}

py::object test_tcp(py::handle self) {
  return self.attr("test_tcp_connection_on_port")(self.attr("local_port"));
}
py::object test_http(py::handle self) {
  return self.attr("test_http_connection_on_port")(self.attr("local_port"));
}

void connect_worker(py::handle self) { run_ssh(self, py::none()); }

void note_connected(py::handle self);

void connect(py::handle self) {
  py::object epoch;
  bool loop = false;
  {
    Locked l(self);
    // A disconnect that comes after this point ends this start's ssh.
    self.attr("start_disconnect") = py::bool_(false);
    epoch = self.attr("_disconnects");
    if (truthy(self.attr("keep_alive")) && !truthy(self.attr("keep_alive_thread_working"))) {
      // Marked now, so a second connect starts no second loop.
      self.attr("keep_alive_thread_working") = py::bool_(true);
      loop = true;
    }
  }
  note_connected(self);
  start_thread(this_module()("_tunnel_worker"), py::make_tuple(self, epoch), "PortTunnel._connect_worker");
  if (loop) {
    debug(self, "Keeping port tunnel alive");
    try {
      start_thread(this_module()("_tunnel_keep_alive"), py::make_tuple(self), "PortTunnel._keep_alive_async");
    } catch (py::error_already_set&) {
      self.attr("keep_alive_thread_working") = py::bool_(false);
      throw;
    }
  }
  if (truthy(self.attr("open_browser"))) {
    try {
      mvl::imp("webbrowser")
          .attr("open")("http://localhost:" + mvl::str(self.attr("local_port")) + "/", py::arg("new") = 2);
    } catch (py::error_already_set& e) {
      catch_only(e);
      mvl::Handling h(e);
      debug_exc(self, "Could not open the web browser");
    }
  }
}

// What a disconnect does under the tunnel's lock.
void stop_locked(py::handle self) {
  self.attr("start_disconnect") = py::bool_(true);
  self.attr("_disconnects") = py::object(self.attr("_disconnects")) + py::int_(1);
  // Every ssh this tunnel started that still runs, not only the latest.
  kill_proc(self.attr("ssh_proc"));
  py::list live = self.attr("_ssh_procs");
  for (py::handle p : py::list(live)) kill_proc(p);
}

void disconnect(py::handle self) {
  try {
    Locked l(self);
    stop_locked(self);
  } catch (py::error_already_set& e) {
    catch_only(e);
    mvl::Handling h(e);
    debug_exc(self, "Could not disconnect port tunnel");
  }
}

// The tunnels connected in this process, held weakly: one that is dropped
// has been disconnected by its destructor. Never destroyed: the process
// ends with it.
py::object* connected = nullptr;

void note_connected(py::handle self) {
  if (connected == nullptr) connected = new py::object(mvl::attr("weakref", "WeakSet")());
  connected->attr("add")(self);
}

// The exit hook: every tunnel still up ends as a disconnect ends it. The
// lock is waited for within one bound for all tunnels; a lock still held
// then (a start under way) does not keep its ssh alive.
void end_tunnels() {
  if (connected == nullptr) return;
  py::list all(*connected);
  py::object clock = mvl::attr("time", "monotonic");
  const double end = as_double(clock()) + kExitLockSec;
  for (py::handle t : all) {
    try {
      py::object lock = t.attr("_lock");
      double left = end - as_double(clock());
      const bool held = truthy(lock.attr("acquire")(py::arg("timeout") = left > 0 ? left : 0.0));
      try {
        stop_locked(t);
      } catch (...) {
        if (held) lock.attr("release")();
        throw;
      }
      if (held) lock.attr("release")();
    } catch (py::error_already_set& e) {
      catch_only(e);
      mvl::Handling h(e);
      try {
        debug_exc(t, "Could not disconnect port tunnel");
      } catch (py::error_already_set& e2) {
        catch_only(e2);
      }
    }
  }
  // The workers see their ssh end and finish at once; a keep-alive loop
  // ends at its next look at the disconnect flag.
  join_threads(end + kExitJoinSec);
}

void keep_alive_async(py::handle self) {
  try {
    keep_alive_loop(self);
  } catch (py::error_already_set&) {
    // A later connect must be able to start a loop again.
    try {
      self.attr("keep_alive_thread_working") = py::bool_(false);
    } catch (py::error_already_set& e2) {
      catch_only(e2);
      e2.discard_as_unraisable("PortTunnel._keep_alive_async");
    }
    throw;
  }
}

// A thread's failure ends the thread with a debug line (itself best effort);
// an interrupt or an exit goes on to the thread's own handling.
template <typename Fn>
void logged_thread(py::handle tunnel, const char* stopped, Fn&& fn) {
  try {
    fn();
  } catch (py::error_already_set& e) {
    catch_only(e);
    mvl::Handling h(e);
    try {
      debug_exc(tunnel, stopped);
    } catch (py::error_already_set& err) {
      catch_only(err);
    }
  }
}

void tunnel_worker(py::handle tunnel, py::handle epoch) {
  logged_thread(tunnel, "Port tunnel worker stopped", [&] { run_ssh(tunnel, epoch); });
}

void tunnel_keep_alive(py::handle tunnel) {
  logged_thread(tunnel, "Port tunnel keep-alive stopped", [&] { tunnel.attr("_keep_alive_async")(); });
}

}  // namespace

py::object build_worker_target() {
  return make_func({.name = "_tunnel_worker",
                    .module = kModule,
                    .params = {"tunnel", "epoch"},
                    .body = impl<&tunnel_worker>});
}
py::object build_keep_alive_target() {
  return make_func({.name = "_tunnel_keep_alive",
                    .module = kModule,
                    .params = {"tunnel"},
                    .body = impl<&tunnel_keep_alive>});
}

py::object build_exit_hook() {
  return make_func({.name = "_end_port_tunnels",
                    .module = kModule,
                    .params = {},
                    .body = impl<&end_tunnels>});
}

py::object build_port_tunnel() {
  const py::object F = py::bool_(false), Y = py::bool_(true);
  ClassBuilder b("PortTunnel", kModule);
  b.method("__init__",
           {"self", Param("svc_name").str(), Param("instance_id").str(), Param("host_dns").str(),
            Param("key_path").str(), "remote_port", "local_port", Param("keep_alive").def(Y),
            Param("open_browser").def(F), Param("compress").def(Y)},
           impl<&init>);
  b.method("__del__", {"self"}, impl<&del>);
  b.static_method("test_tcp_connection_on_port", {"local_port"}, impl<&tcp_on_port>);
  b.method("test_tcp_connection", {"self"}, impl<&test_tcp>);
  b.static_method("test_http_connection_on_port", {"local_port"}, impl<&http_on_port>);
  b.method("test_http_connection", {"self"}, impl<&test_http>);
  b.method("_connect_worker", {"self"}, impl<&connect_worker>);
  b.method("connect", {"self"}, impl<&connect>);
  b.method("disconnect", {"self"}, impl<&disconnect>);
  b.method("_keep_alive_async", {"self"}, impl<&keep_alive_async>);
  return b.build();
}

}  // namespace mvl::port_tunnel
