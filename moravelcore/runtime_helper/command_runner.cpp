// The two runners every engine operation is built on.
#include "runtime_helper.hpp"

namespace mvl::runtime_helper {

namespace {

// What is left of an ended command's output is read for this long at most:
// a program that left the group may still hold the pipe.
constexpr double kDrainSec = 2.0;

// Ends the command's process group: the shell, the engine and whatever the
// engine started. The group outlives a reaped leader while any member runs.
void end_group(py::handle proc) {
  py::object os = mvl::imp("os");
  if (mvl::has_attr(os, "killpg")) {
    try {
      os.attr("killpg")(proc.attr("pid"), mvl::attr("signal", "SIGKILL"));
      return;
    } catch (py::error_already_set& e) {
      mvl::catch_only(e, PyExc_OSError);  // the group is gone already
    }
  }
  proc.attr("kill")();
}

// The command line runs through the system shell: the engine setting is the
// user's own command text (several words, a path, "sudo docker"). It runs
// in a process group of its own, so a command that does not end within its
// time limit is ended with everything it started.
py::object run_command(py::handle command, py::handle env, py::object limit) {
  py::module_ sp = mvl::imp("subprocess");
  if (limit.is_none())
    limit = mvl::pkg("base_conf").attr("base_conf_glbl").attr("container__query_timeout_sec");
  py::dict kw;
  kw["shell"] = true;
  kw["stdout"] = sp.attr("PIPE");
  if (!env.is_none()) kw["env"] = env;
  if (mvl::has_attr(mvl::imp("os"), "killpg")) kw["start_new_session"] = true;
  py::object proc = sp.attr("Popen")(command, **kw);
  py::object out;
  try {
    py::tuple r = proc.attr("communicate")(py::arg("timeout") = limit);
    out = r[0];
  } catch (py::error_already_set& e) {
    // The limit, an interrupt or any other failure: nothing started here
    // runs on.
    end_group(proc);
    py::object partial = py::none();
    try {
      py::tuple r = proc.attr("communicate")(py::arg("timeout") = kDrainSec);
      partial = r[0];
    } catch (py::error_already_set& e2) {
      mvl::catch_only(e2);
    }
    if (!e.matches(sp.attr("TimeoutExpired"))) throw;
    py::object err = sp.attr("TimeoutExpired")(command, limit, py::arg("output") = partial);
    PyErr_SetObject((PyObject*)Py_TYPE(err.ptr()), err.ptr());
    throw py::error_already_set();
  }
  py::object code = proc.attr("returncode");
  if (!mvl::eq(code, py::int_(0))) {
    py::object err = sp.attr("CalledProcessError")(code, command, py::arg("output") = out);
    PyErr_SetObject((PyObject*)Py_TYPE(err.ptr()), err.ptr());
    throw py::error_already_set();
  }
  return py::repr(out);
}

// A background command that fails is reported from its own thread: nobody
// waits for it.
void report_background_failure(py::handle self, py::handle command, py::error_already_set& e) {
  if (e.matches(mvl::attr("subprocess", "TimeoutExpired"))) {
    log_to(self.attr("logger"), "error",
           py::str("Container engine command ended at its time limit of " +
                   mvl::str(e.value().attr("timeout")) + " seconds: " + mvl::str(command)));
    return;
  }
  if (e.matches(mvl::attr("subprocess", "CalledProcessError"))) {
    py::object err = e.value();
    py::object out = err.attr("output");
    std::string shown = out.is_none() ? std::string("b''") : mvl::repr(out);
    log_to(self.attr("logger"), "error",
           py::str("Container engine command failed: " + mvl::str(command) + " (exit status " +
                   mvl::str(err.attr("returncode")) + "), output: " + shown));
    return;
  }
  log_exc(self.attr("logger"), "error",
          py::str("Container engine command could not run: " + mvl::str(command)), e);
}

void run_command_async(py::object self, py::object command) {
  // What runs in the background are the starts and stops of the container.
  py::object limit = control_limit(self);
  FuncDef fd;
  fd.name = "_run_in_background";
  fd.qualname = "RuntimeHelper._run_command_async.<locals>._run_in_background";
  fd.module = "moravelcore.runtime_helper";
  fd.body = [self, command, limit](Args&) -> py::object {
    try {
      self.attr("_run_command")(command, py::arg("timeout") = limit);
    } catch (py::error_already_set& e) {
      mvl::catch_only(e);
      report_background_failure(self, command, e);
    }
    return py::none();
  };
  py::object target = make_func(std::move(fd));
  py::object t = mvl::attr("threading", "Thread")(
      py::arg("target") = target, py::arg("name") = "moravel-container-engine", py::arg("daemon") = false);
  t.attr("start")();
}

}  // namespace

void add_runner(ClassBuilder& b) {
  b.static_method("_run_command",
                  {Param("command").str(), Param("env").none().kwonly(), Param("timeout").none().kwonly()},
                  impl<&run_command>);
  b.method("_run_command_async", {"self", Param("command").str()}, impl<&run_command_async>);
}

}  // namespace mvl::runtime_helper
