/*
 * Configures the host's logging for the whole process from one settings file and hands out
 * adapters that add the context fields to their records. The constructor makes the user's folder
 * and its logs folder, picks the file, loads it, and only then puts a filter on the handlers that
 * now exist. Records made through an adapter get the fields from the shared extras dict; for other
 * records the filter supplies None. Creating a further instance loads the configuration again.
 */
#include "log_manager.hpp"

#include "module_path.hpp"
#include "secure_file.hpp"

namespace mvl::base_conf {

// These names serve both as record attributes and as keys of extras, so they have to match the
// names used in the log format. A change in their number also needs the array size in the header
// changed.
const char* const kContextFields[6] = {"user_name",          "node_instance_id", "node_region",
                                       "node_instance_type", "node_address",     "client_ip"};

namespace {

const char* const kLogManagerMod = "moravelcore.base_conf";

// Marks a record with the context fields it lacks (None); a logging filter.
py::object fill_context_fields(py::handle record) {
  // A record whose lookup of a field fails for any ordinary reason is given
  // the field too, so that formatting it cannot fail.
  auto absent = [](py::error_already_set&) { return false; };
  // An attribute already on the record is left alone, so values put there by an adapter win over
  // the None given here.
  for (const char* f : kContextFields)
    if (!mvl::try_host([&] { return mvl::has_attr(record, f); }, absent)) py::setattr(record, f, py::none());
  // A false result would make the handler drop the record; this filter only completes records and
  // lets them all pass.
  return py::bool_(true);
}

// The shared record format names the context fields; records of plain
// named loggers and of other libraries lack them and would fail to format.
py::object context_defaults_filter() {
  return mvl::make_func({.name = "_context_defaults",
                         .module = kLogManagerMod,
                         .params = {"record"},
                         .body = impl<&fill_context_fields>});
}

// Recognises the filter by its function name, which must stay equal to the one given in
// context_defaults_filter. Filter objects that are not functions are passed over before __name__
// is read, since they may have none.
bool has_context_filter(py::handle handler) {
  for (py::handle f : handler.attr("filters"))
    if (mvl::is_func(f) && mvl::eq(f.attr("__name__"), py::str("_context_defaults"))) return true;
  return false;
}

// The filter goes on handlers, not on loggers, because a logger's own filters do not run for
// records that reach it from its child loggers. Handlers added after this call do not get it.
void add_context_defaults(py::object filter) {
  py::module_ logging = mvl::imp("logging");
  py::list loggers;
  // The root logger is not listed in loggerDict, so it is added by hand.
  loggers.append(logging.attr("getLogger")());
  py::object logger_cls = logging.attr("Logger");
  py::dict all = logging.attr("Logger").attr("manager").attr("loggerDict");
  // loggerDict also holds placeholders, such as one for "a" when only "a.b" was requested; they
  // have no handlers and are skipped.
  for (auto item : all)
    if (py::isinstance(item.second, logger_cls)) loggers.append(item.second);
  // Two loggers may share a handler, so each handler is checked first and gets the filter once.
  for (py::handle lg : loggers)
    for (py::handle h : lg.attr("handlers"))
      if (!has_context_filter(h)) h.attr("addFilter")(filter);
}

// Hiding is a convenience, so a failure is reported and start-up goes on. The report goes to
// stderr because logging is not configured yet at this point.
void hide_new_folder(py::handle folder) {
  try {
    if (mvl::is_windows()) {
      py::list cmd;
      cmd.append("attrib");
      cmd.append("+h");
      cmd.append(folder);
      mvl::imp("subprocess").attr("run")(cmd);  // waits; its exit status is not looked at
    }
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    mvl::write_stderr("Could not hide folder " + mvl::str(folder) + "\n" + mvl::str(e.value()) + "\n");
  }
}

void log_manager_init(py::handle self) {
  py::module_ os = mvl::imp("os");
  py::module_ path = mvl::imp("os.path");
  py::object home = path.attr("expanduser")("~");
  py::object folder = path.attr("join")(home, this_module()("BaseDef").attr("CONFIG_DIR"));
  // A folder that already exists is used as it is; it is neither created anew nor hidden again.
  if (!py::bool_(path.attr("exists")(folder))) {
    mvl::make_private_dir(folder);  // it will hold settings with secrets
    hide_new_folder(folder);
  }
  // This must come before fileConfig: a file handler normally opens its file when it is created,
  // and that fails if the folder is missing.
  py::object logs = path.attr("join")(folder, "logs");
  // Two processes of the user starting together both find it missing.
  if (!py::bool_(path.attr("exists")(logs))) os.attr("makedirs")(logs, py::arg("exist_ok") = true);

  py::object conf_name = this_module()("BASE_CONF");
  py::object conf = path.attr("join")(folder, conf_name);
  // The user's copy replaces the shipped file entirely for logging. The two are not merged, so a
  // user file without the logging sections is not filled in from the default.
  if (!py::bool_(path.attr("exists")(conf))) conf = path.attr("join")(module_dir(), conf_name);
  check_settings_file(conf);
  try {
    // With the host's default of True, loggers already created by earlier imports and not named in
    // the file would be switched off.
    mvl::imp("logging.config")
        .attr("fileConfig")(conf, py::arg("disable_existing_loggers") = false, py::arg("encoding") = "utf-8");
  } catch (py::error_already_set& e) {
    // The framework looks its sections up by name and reports only the name.
    mvl::catch_only(e, PyExc_KeyError);
    // For a file without [formatters] the KeyError text is just 'formatters', so the message adds
    // the path and what is needed.
    settings_file_error(
        mvl::str(conf) + " is not a usable logging configuration: " + mvl::str(e.value()) +
            " is missing (it needs the sections [loggers], [handlers] and [formatters], each with "
            "its keys, and a section for every name they list)",
        e.value());
  }
  add_context_defaults(context_defaults_filter());

  // LoggerAdapter keeps a reference to this dict, so a value changed in it later shows up in the
  // records of adapters already handed out. Assigning a new dict to self.extras would not reach
  // them.
  py::dict extras;
  for (const char* f : kContextFields) extras[f] = py::none();
  self.attr("extras") = extras;
  self.attr("logger") = py::none();
}

// Each call makes a new adapter over the one logger the host keeps for that name. self.logger is
// the most recent adapter, so a caller should hold on to the returned one.
py::object get_logger(py::handle self, py::handle name) {
  py::module_ logging = mvl::imp("logging");
  py::object lg = logging.attr("getLogger")(name);
  self.attr("logger") = lg;
  py::object adapter = logging.attr("LoggerAdapter")(lg, self.attr("extras"));
  self.attr("logger") = adapter;
  return self.attr("logger");
}

// This also replaces self.logger, which stays the audit adapter until the next get_logger call.
py::object get_audit_logger(py::handle self) { return get_logger(self, py::str("moravelAudit")); }

}  // namespace

py::object make_log_manager() {
  return mvl::ClassBuilder("LogManager", kLogManagerMod)
      .doc("Configures logging from base.conf and hands out loggers with the shared context fields.\n"
           "Example:\n"
           "    logger = log_manager_glbl.get_logger()\n"
           "    logger.logger.name, type(logger).__name__  # ('moravel', 'LoggerAdapter')")
      .method("__init__", {"self"}, impl<&log_manager_init>)
      .method("get_logger", {"self", mvl::Param("log_name").str().def(py::str("moravel"))}, impl<&get_logger>)
      .method("get_audit_logger", {"self"}, impl<&get_audit_logger>)
      .member_doc("get_logger",
                  "The logger log_name (\"moravel\" by default) as a logging.LoggerAdapter that adds the\n"
                  "shared context fields (user, node, region, ...) to every record; also kept as "
                  "self.logger.\n"
                  "Example:\n"
                  "    log = log_manager_glbl.get_logger(\"moravel.example\")\n"
                  "    log.logger.name, log_manager_glbl.logger is log  # ('moravel.example', True)\n"
                  "    sorted(log.extra)[:3]  # ['client_ip', 'node_address', 'node_instance_id']\n"
                  "    log_manager_glbl.get_logger().logger.name  # 'moravel'")
      .member_doc("get_audit_logger",
                  "The audit logger (\"moravelAudit\") as get_logger gives it; also kept as self.logger.\n"
                  "Example:\n"
                  "    audit = log_manager_glbl.get_audit_logger()\n"
                  "    audit.logger.name, log_manager_glbl.logger is audit  # ('moravelAudit', True)\n"
                  "    log_manager_glbl.get_logger().logger.name  # 'moravel'")
      .build();
}

}  // namespace mvl::base_conf
