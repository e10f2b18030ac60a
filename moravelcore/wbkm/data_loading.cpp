// Loading data into the worksheet: a worksheet file, a local data file, a
// data frame in memory, or a dedicated worker on the Worker Node.
#include "wbkm_common.hpp"

namespace mvl::wbkm {

namespace {

// Goes through Python's own endswith, so the match is case-sensitive: "x.csv" ends with ".csv" and
// "x.CSV" does not.
bool ends_with(py::handle s, py::handle suffix) { return truthy(s.attr("endswith")(suffix)); }

std::string took(py::handle self) { return text(self.attr("timer").attr("seconds_passed")()); }

}  // namespace

// Picks one of four routes from the type of conf and, for a disk file, its ending, then treats the
// outcome alike: the route's result object comes back to the caller, with success deciding which
// system log it goes to. A failed load is therefore usually a returned result, not an exception,
// and callers have to look at success.
py::object load(py::handle self, py::handle conf, py::handle eng, py::handle encoding,
                py::handle estimated_row_count, py::handle pool) {
  const bool on_disk = is_a(conf, "DiskFileConnConf");
  const bool in_memory = !on_disk && is_a(conf, "InMemoryConnConf");
  // Checked before the timer starts or a step is built. Disk files and in-memory frames load
  // without a node; any other connection raises here if the manager has none.
  if (!on_disk && !in_memory && self.attr("node").is_none())
    system_error("Need a Worker Node for connection: " + text(conf.attr("friendly_desc")));
  self.attr("timer").attr("start")();
  py::dict params;
  params[step_param("CONN_CONF")] = conf;
  // The key is left out instead of being stored as None; load_from_node reads it with get(), so a
  // missing key reaches the request as None.
  if (!eng.is_none()) params[step_param("NODE_ENG_CONF")] = eng;
  py::object load_step = this_module()("Step")(step_type("LOAD"), py::arg("step_params") = params);

  py::object result;
  if (on_disk) {
    if (ends_with(conf.attr("file_path"), this_module()("BaseDef").attr("APP_FILE_TYPE"))) {
      result = self.attr("load_wbk")(conf);
      // Dropping the step marks this as a worksheet load for the code below: nothing is appended
      // to the step list, and the message takes the "Worksheet load" wording.
      load_step = py::none();
    } else {
      result = self.attr("_load_from_local")(load_step, encoding, estimated_row_count);
    }
  } else if (in_memory) {
    // Unlike load_from_local and load_from_node, this branch has no catch, so an error raised by
    // load_df leaves load() as an exception and not as a failed result.
    self.attr("load_df")(py::arg("df") = conf.attr("df"));
    result = op_success();
  } else {
    result = self.attr("_load_from_node")(load_step, pool);
  }

  if (truthy(result.attr("success"))) {
    std::string msg;
    if (!load_step.is_none()) {
      // Recorded only once the load has succeeded, so a failed attempt leaves no load step in the
      // worksheet.
      self.attr("wbk").attr("step_list").attr("append")(load_step);
      msg = text(load_step.attr("get_friendly_name")()) + " completed in " + took(self) + " seconds";
    } else {
      msg = "Worksheet load completed in " + took(self) + " seconds";
      // What the file could not give back (steps set aside, frames it does
      // not keep) is part of the result, never replaced by the bare line.
      py::object said = result.attr("msg");
      if (is_str(said) && !text(said).empty()) msg += ". " + text(said);
    }
    result.attr("msg") = py::str(msg);
    self.attr("add_sys_log_loading_success")(py::str(msg));
  } else {
    std::string err = text(result.attr("msg"));
    // The step's friendly name is put in front for the log only; the msg of the returned result
    // stays as the route wrote it.
    if (!load_step.is_none()) err = text(load_step.attr("get_friendly_name")()) + ". " + err;
    self.attr("add_sys_log_err")(py::str(err));
  }
  return result;
}

// Reads the connection out of the step's own parameters, loads the file through disk_file and
// hands the frame to load_df. Errors caught below, a failed host_assert among them if it raises a
// Python error, come back as a failed result.
py::object load_from_local(py::handle self, py::handle load_step, py::handle encoding,
                           py::handle estimated_row_count) {
  try {
    py::object conf = load_step.attr("step_params")[step_param("CONN_CONF")];
    host_assert(is_a(conf, "DiskFileConnConf"));
    py::object path = conf.attr("file_path");
    // Only the leading "~" stands for the home folder ("~2/x.csv" of files
    // saved earlier is the home folder followed by "2/x.csv").
    if (truthy(path.attr("startswith")("~"))) {
      const Py_ssize_t n = PyObject_Length(path.ptr());
      if (n < 0) throw py::error_already_set();
      path = home_dir() + path[py::slice(1, n, 1)];
      // Written back to the connection object that the step's parameters hold, so later readers of
      // that object see the expanded path. "~/a.csv" has length 7; characters 1 to 6, "/a.csv",
      // are added to the home folder.
      conf.attr("file_path") = path;
    }
    py::object disk = self.attr("disk_file");
    py::object df;
    // Only this branch passes on the encoding, the sampling settings and the row estimate; for
    // other endings they have no effect.
    if (ends_with(path, py::str(".csv")) || ends_with(path, py::str(".part")))
      df = disk.attr("load_csv")(py::arg("file_path") = path, py::arg("encoding") = encoding,
                                 py::arg("sampling") = conf.attr("sampling_method"),
                                 py::arg("samples") = conf.attr("sample_size"),
                                 py::arg("estimated_row_count") = estimated_row_count);
    else
      df = disk.attr("load_non_csv")(path);
    self.attr("load_df")(py::arg("df") = df);
    return op_success();
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    return op_exc("Error while loading file");
  }
}

// Makes sure there is a worker, asks it for the table and loads what comes back. The worker's
// client is kept on the manager, so later calls reuse it and pass over the creation block, where
// pool is used.
py::object load_from_node(py::handle self, py::handle load_step, py::handle pool) {
  try {
    py::object params = load_step.attr("step_params");
    py::object conf = params[step_param("CONN_CONF")];
    py::object eng = params.attr("get")(step_param("NODE_ENG_CONF"));
    py::object gateway = self.attr("gateway_manager");
    if (self.attr("sock_client").is_none()) {
      py::tuple made = gateway.attr("create_worker")(py::arg("node") = self.attr("node"),
                                                     py::arg("auto_ping") = false, py::arg("pool") = pool);
      py::object client = made[0], r = made[2];
      if (truthy(r.attr("error"))) {
        r.attr("msg") = py::str("Couldn't get new worker from node. Message :  " + text(r.attr("msg")));
        // Returns before sock_client is set, so the next load tries again to create a worker.
        return r;
      }
      self.attr("sock_client") = client;
      self.attr("_append_latency_activity_log")(client);
    }
    py::object request =
        pkg("req_def").attr("LoadRequest")(py::arg("conn_conf") = conf, py::arg("eng_conf") = eng,
                                           py::arg("wbk_uuid") = self.attr("wbk").attr("wbk_uuid"));
    py::tuple got = gateway.attr("get_df")(py::arg("request") = request,
                                           py::arg("sock_client") = self.attr("sock_client"));
    py::object df = got[0], r = got[1];
    // A table that came with a failed reply is loaded all the same.
    if (!df.is_none()) self.attr("load_df")(py::arg("df") = df);
    py::object wu = r.attr("worker_uuid");
    // Stored before success is looked at, so a failed reply that carries a worker id still updates
    // it.
    if (!wu.is_none()) self.attr("worker_uuid") = wu;
    if (!truthy(r.attr("success"))) {
      py::str msg(text(request.attr("name")) + " had an issue. Message: " + text(r.attr("msg")));
      // Replaces the reply's message with one that names the request; load() then logs it with the
      // step's friendly name in front.
      r.attr("msg") = msg;
      logger(self).attr("debug")(msg);
    }
    return r;
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    return op_exc("Error while loading from Worker Node.");
  }
}

}  // namespace mvl::wbkm
