// The two runners every engine operation is built on.
#include "runtime_helper.hpp"

namespace mvl::runtime_helper {

namespace {

// The command line runs through the system shell: the engine setting is the
// user's own command text (several words, a path, "sudo docker").
py::object run_command(Args& a) {
  py::module_ sp = mvl::imp("subprocess");
  py::dict kw;
  kw["shell"] = true;
  kw["stdout"] = sp.attr("PIPE");
  if (!a.is_none(1)) kw["env"] = a[1];
  py::object done = sp.attr("run")(a[0], **kw);
  py::object out = done.attr("stdout");
  py::object code = done.attr("returncode");
  if (!mvl::eq(code, py::int_(0))) {
    py::object err = sp.attr("CalledProcessError")(code, a[0], py::arg("output") = out);
    PyErr_SetObject((PyObject*)Py_TYPE(err.ptr()), err.ptr());
    throw py::error_already_set();
  }
  return py::repr(out);
}

// A background command that fails is reported from its own thread: nobody
// waits for it.
void report_background_failure(py::handle self, py::handle command, py::error_already_set& e) {
  if (e.matches(mvl::attr("subprocess", "CalledProcessError"))) {
    py::object err = e.value();
    py::object out = err.attr("output");
    std::string shown = out.is_none() ? std::string("b''") : mvl::repr(out);
    log(self, "error",
        "Container engine command failed: " + mvl::str(command) + " (exit status " +
            mvl::str(err.attr("returncode")) + "), output: " + shown);
    return;
  }
  log_exc(self, "error", "Container engine command could not run: " + mvl::str(command), e);
}

py::object run_command_async(Args& a) {
  py::object self = a.obj(0), command = a.obj(1);
  FuncDef fd;
  fd.name = "_run_in_background";
  fd.qualname = "RuntimeHelper._run_command_async.<locals>._run_in_background";
  fd.module = "moravelcore.runtime_helper";
  fd.body = [self, command](Args&) -> py::object {
    try {
      self.attr("_run_command")(command);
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
  return py::none();
}

}  // namespace

void add_runner(ClassBuilder& b) {
  b.static_method("_run_command", {Param("command").str(), Param("env").none().kwonly()}, run_command);
  b.method("_run_command_async", {"self", Param("command").str()}, run_command_async);
}

}  // namespace mvl::runtime_helper
