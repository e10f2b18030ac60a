#include <algorithm>
#include <cctype>
#include <mvl/saved_dates.hpp>
#include <mvl/step_code.hpp>
#include <string>

#include "unread_steps.hpp"
#include "wbk_classes.hpp"

namespace mvl::wbk {

namespace {

constexpr double kBusyLockTimeout = 2.0;

// The worksheet JSON's keys this version writes (its fields, and the version
// that wrote the file); any other is a newer version's, kept as read under
// kUnreadFields.
constexpr const char* kWrittenFields[] = {"wbk_uuid",         "activity_log_list",  "df",
                                          "original_df",      "keep_original_df",   "step_list",
                                          "col_view_stat_list", "export_data_step", "build_model_step",
                                          "busy_internal",    "busy_internal_lock", "sampling_settings",
                                          "moravelcore_version", kUnreadField};
constexpr const char* kUnreadFields = "unread_fields";

py::object step_param(const char* name) { return mvl::pkg("steps").attr("StepParam").attr(name); }
py::object step_type(const char* name) { return mvl::pkg("steps").attr("StepType").attr(name); }

bool contains(py::handle mapping, py::handle key) {
  int r = PySequence_Contains(mapping.ptr(), key.ptr());
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

// Field names under which a credential is kept in the clear.
bool secret_name(py::handle key) {
  if (!PyUnicode_Check(key.ptr())) return false;
  std::string k = key.cast<std::string>();
  for (char& c : k) c = (char)std::tolower((unsigned char)c);
  for (const char* s : {"password", "pwd", "secret", "token", "private_key", "passphrase"})
    if (k.find(s) != std::string::npos) return true;
  return false;
}

// Data frames, locks and threads, and loggers: the worksheet JSON writes them
// as empty texts.
bool written_empty(py::handle o) {
  py::handle t((PyObject*)Py_TYPE(o.ptr()));
  std::string full = mvl::str(t.attr("__module__")) + "." + mvl::str(t.attr("__qualname__"));
  for (char& ch : full) ch = (char)std::tolower((unsigned char)ch);
  for (const char* k : {"dataframe", "thread", "logging"})
    if (full.find(k) != std::string::npos) return true;
  return false;
}

// The containers and records being walked: a value that refers back to one of
// them is left as it is (the JSON writer reports the cycle), and deep nesting
// ends in the host's RecursionError instead of exhausting the C stack.
struct Walk {
  std::vector<PyObject*> path;
  struct Enter {
    Walk& w;
    Enter(Walk& walk, PyObject* o) : w(walk) {
      if (Py_EnterRecursiveCall(" while securing step parameters")) throw py::error_already_set();
      w.path.push_back(o);
    }
    ~Enter() {
      w.path.pop_back();
      Py_LeaveRecursiveCall();
    }
  };
  bool on_path(PyObject* o) const { return std::find(path.begin(), path.end(), o) != path.end(); }
};

// A secured stand-in for `v` (a value found in step parameters), or a null
// handle when `v` carries no credential. Connection settings give their own
// secure copy; records and mappings get their secret fields emptied; nested
// containers are walked. The original value is never changed.
py::object secure_value(py::handle v, Walk& walk) {
  if (v.is_none() || PyUnicode_Check(v.ptr()) || PyLong_Check(v.ptr()) || PyFloat_Check(v.ptr())) return {};
  if (walk.on_path(v.ptr()) || written_empty(v)) return {};
  Walk::Enter enter(walk, v.ptr());
  if (mvl::has_attr(v, "copy_secure") && !PyType_Check(v.ptr())) return v.attr("copy_secure")();
  if (PyDict_Check(v.ptr())) {
    py::dict out;
    bool changed = false;
    for (auto kv : py::reinterpret_borrow<py::dict>(v)) {
      py::object nv;
      if (secret_name(kv.first) && !kv.second.is_none())
        nv = py::none();
      else
        nv = secure_value(kv.second, walk);
      if (nv) changed = true;
      out[kv.first] = nv ? nv : py::reinterpret_borrow<py::object>(kv.second);
    }
    return changed ? py::object(out) : py::object();
  }
  if (PyList_Check(v.ptr()) || PyTuple_Check(v.ptr())) {
    py::list out;
    bool changed = false;
    for (py::handle e : v) {
      py::object ne = secure_value(e, walk);
      if (ne) changed = true;
      out.append(ne ? ne : py::reinterpret_borrow<py::object>(e));
    }
    if (!changed) return {};
    return PyTuple_Check(v.ptr()) ? py::object(py::tuple(out)) : py::object(out);
  }
  if (mvl::has_attr(v, "__dict__") && !PyType_Check(v.ptr()) && !PyModule_Check(v.ptr())) {
    py::dict d = v.attr("__dict__");
    py::dict repl;
    for (auto kv : d) {
      if (secret_name(kv.first) && !kv.second.is_none())
        repl[kv.first] = py::none();
      else if (py::object nv = secure_value(kv.second, walk))
        repl[kv.first] = nv;
    }
    if (repl.empty()) return {};
    py::object c = mvl::attr("copy", "copy")(v);
    for (auto kv : repl) py::setattr(c, kv.first, kv.second);
    return c;
  }
  return {};
}

// A copy of `step` whose parameters carry no credential and hold their dates
// in the form that reads back as the same dates, or the step itself when
// there is nothing to change. CONN_CONF goes through the connection factory,
// as the load step's does.
py::object secured_step(py::handle step) {
  if (step.is_none()) return py::reinterpret_borrow<py::object>(step);
  py::object params = step.attr("step_params");
  if (!PyDict_Check(params.ptr())) return py::reinterpret_borrow<py::object>(step);
  py::object conn_key = step_param("CONN_CONF");
  py::dict out;
  bool changed = false;
  for (auto kv : py::reinterpret_borrow<py::dict>(params)) {
    py::object nv;
    if (mvl::eq(kv.first, conn_key) && !kv.second.is_none()) {
      py::object conf = mvl::pkg("req_base").attr("ConnConfFactory").attr("create_or_get")(kv.second);
      nv = conf.is_none() ? py::object() : conf.attr("copy_secure")();
    } else {
      Walk walk;
      nv = secure_value(kv.second, walk);
    }
    if (nv) changed = true;
    out[kv.first] = nv ? nv : py::reinterpret_borrow<py::object>(kv.second);
  }
  py::object written = mvl::params_with_saved_dates(out);
  if (!changed && !written) return py::reinterpret_borrow<py::object>(step);
  py::object c = mvl::attr("copy", "copy")(step);
  c.attr("step_params") = written ? written : py::object(out);
  return c;
}

py::object ws_init(py::handle self, py::handle keep_original_df) {
  py::object pd = mvl::imp("pandas");
  self.attr("wbk_uuid") = py::str(mvl::attr("uuid", "uuid4")());
  self.attr("activity_log_list") = py::list();
  self.attr("df") = pd.attr("DataFrame")();
  self.attr("original_df") = pd.attr("DataFrame")();
  self.attr("keep_original_df") = keep_original_df;
  self.attr("step_list") = py::list();
  self.attr("col_view_stat_list") = py::list();
  self.attr("export_data_step") = py::none();
  self.attr("build_model_step") = py::none();
  self.attr("busy_internal") = py::bool_(false);
  self.attr("busy_internal_lock") = mvl::attr("threading", "Lock")();
  self.attr("sampling_settings") = py::none();
  return py::none();
}

py::object ws_create_from_dict(py::handle wbk_dict) {
  py::object w = cls("Worksheet")();
  py::object step_cls = mvl::pkg("steps").attr("Step");
  deserialize(w, wbk_dict, "wbk_uuid");
  // Steps are read one by one. A step this version cannot read (a kind or a
  // key of a newer version, or one that fails its check) is kept as read
  // beside the list, not replayed, and written back in its place on saving.
  py::object stored =
      wbk_dict.is_none() ? py::object() : py::reinterpret_borrow<py::dict>(wbk_dict).attr("get")("step_list");
  py::list held;
  // Any other step list (a mapping, a text) would leave the worksheet
  // without the file's steps, as if it had none.
  if (stored && !stored.is_none() && !PyList_Check(stored.ptr()))
    mvl::value_error("The worksheet's step_list (of type " + mvl::type_name(stored) +
                     ") is not a list of step dictionaries: none of its steps can be read");
  if (stored && PyList_Check(stored.ptr())) {
    py::list steps;
    py::object report = mvl::pkg("base_def").attr("MvlDeserializer").attr("report_error");
    Py_ssize_t i = 0;
    for (py::handle e : stored) {
      ++i;
      std::string reason;
      try {
        py::object step = step_cls.attr("create_from_dict")(e);
        // A key this version does not know may change what a newer version
        // does with the step: it is not replayed without it.
        reason = unknown_keys(e);
        if (reason.empty()) reason = keep_other_fields(step, e);
        if (reason.empty()) {
          steps.append(step);
          continue;
        }
        report("Step " + std::to_string(i) + " of the file's step list has " + reason +
                   "; the step is kept as read and not replayed",
               py::arg("exc_info") = false);
      } catch (py::error_already_set& err) {
        mvl::catch_only(err);
        mvl::Handling h(err);
        reason = unread_reason(e, mvl::str(h.value()));
        report("Could not deserialize step_list entry " + std::to_string(i - 1) +
                   "; the step is kept as read and not replayed",
               py::arg("exc_info") = true);
      }
      held.append(unread_record(py::int_(i), e, reason));
    }
    w.attr("step_list") = steps;
  } else {
    py::dict opt;
    opt["child_class"] = step_cls;
    opt["is_list"] = true;
    deserialize(w, wbk_dict, "step_list", opt);
  }
  py::dict step_opt;
  step_opt["child_class"] = step_cls;
  for (const char* single : {"export_data_step", "build_model_step"}) {
    deserialize(w, wbk_dict, single, step_opt);
    if (wbk_dict.is_none()) continue;
    py::object value = py::reinterpret_borrow<py::dict>(wbk_dict).attr("get")(single);
    std::string reason;
    if (!w.attr(single).is_none()) {
      reason = keep_other_fields(w.attr(single), value);
      if (reason.empty()) continue;
      w.attr(single) = py::none();
    }
    if (!value.is_none())
      held.append(unread_record(py::str(single), value, reason.empty() ? unread_reason(value, "") : reason));
  }
  if (py::len(held)) w.attr(kUnreadField) = held;
  py::dict ss_opt;
  ss_opt["child_class"] = cls("SamplingSettings");
  deserialize(w, wbk_dict, "sampling_settings", ss_opt);
  py::dict al_opt, cv_opt;
  al_opt["child_class"] = cls("ActivityLog");
  al_opt["is_list"] = true;
  deserialize(w, wbk_dict, "activity_log_list", al_opt);
  cv_opt["child_class"] = cls("ColViewStat");
  cv_opt["is_list"] = true;
  deserialize(w, wbk_dict, "col_view_stat_list", cv_opt);
  // Fields of a newer version's worksheet go back into the file as read.
  if (!wbk_dict.is_none()) {
    py::dict other;
    for (auto kv : py::reinterpret_borrow<py::dict>(wbk_dict)) {
      bool known = !PyUnicode_Check(kv.first.ptr());
      for (const char* f : kWrittenFields) known = known || mvl::str(kv.first) == f;
      if (!known) other[kv.first] = kv.second;
    }
    if (py::len(other)) w.attr(kUnreadFields) = other;
  }
  w.attr("original_df") = py::none();
  w.attr("df") = py::none();
  return w;
}

py::object ws_get_trimmed_wbk_for_json(py::handle self) {
  py::object c = cls("Worksheet")();
  c.attr("wbk_uuid") = self.attr("wbk_uuid");
  // The copy carries secured steps; the worksheet's own steps, its live
  // load step included, keep their connection settings.
  py::object steps = self.attr("step_list");
  if (PyList_Check(steps.ptr())) {
    py::list out;
    bool changed = false;
    for (py::handle s : steps) {
      py::object ns = secured_step(s);
      if (!ns.is(s)) changed = true;
      out.append(ns);
    }
    c.attr("step_list") = changed ? py::object(out) : steps;
  } else {
    c.attr("step_list") = steps;
  }
  c.attr("activity_log_list") = self.attr("activity_log_list");
  c.attr("export_data_step") = secured_step(self.attr("export_data_step"));
  c.attr("build_model_step") = secured_step(self.attr("build_model_step"));
  // Steps the file held that this version could not read go back as read.
  if (py::object held = unread_steps_of(self); !held.is_none()) {
    c.attr("step_list") = with_unread_steps(held, c.attr("step_list"));
    for (const char* single : {"export_data_step", "build_model_step"})
      if (c.attr(single).is_none()) c.attr(single) = unread_single_step(held, single);
  }
  c.attr("col_view_stat_list") = self.attr("col_view_stat_list");
  c.attr("sampling_settings") = self.attr("sampling_settings");
  if (py::object other = mvl::attr_or_null(self, kUnreadFields); other && PyDict_Check(other.ptr()))
    for (auto kv : py::reinterpret_borrow<py::dict>(other))
      if (!mvl::has_attr(c, mvl::str(kv.first).c_str())) py::setattr(c, kv.first, kv.second);
  c.attr("df") = py::none();
  c.attr("original_df") = py::none();
  c.attr("busy_internal") = py::none();
  c.attr("busy_internal_lock") = py::none();
  return c;
}

py::object ws_load_step(py::handle self) {
  py::object steps = self.attr("step_list");
  if (steps.is_none() || py::len(steps) == 0) return py::none();
  py::object first = steps[py::int_(0)];
  return mvl::eq(first.attr("step_type"), step_type("LOAD")) ? first : py::object(py::none());
}

py::object ws_load_step_conn_conf(py::handle self) {
  py::object step = self.attr("load_step");
  if (step.is_none()) return py::none();
  py::object params = step.attr("step_params");
  py::object key = step_param("CONN_CONF");
  if (params.is_none() || !contains(params, key)) return py::none();
  return mvl::pkg("req_base").attr("ConnConfFactory").attr("create_or_get")(params[key]);
}

py::object ws_secure_load_step(py::handle self) {
  py::object step = self.attr("load_step");
  if (step.is_none()) return py::none();
  py::object conf = self.attr("load_step_conn_conf");
  if (conf.is_none()) return py::none();
  step.attr("step_params")[step_param("CONN_CONF")] = conf.attr("copy_secure")();
  return py::none();
}

py::object ws_json_converter(py::handle /*cls*/, py::handle o) {
  // A plain date-time (the activity log's times) is POSIX seconds, as the log
  // reads it back. Every other date and duration (numpy's, pandas', a date,
  // a column's label) takes the saved form that reads back as itself: numpy's
  // own plain value was a count (nanoseconds, a date as an integer) or failed.
  if (Py_TYPE(o.ptr()) == reinterpret_cast<PyTypeObject*>(mvl::attr("datetime", "datetime").ptr()))
    return o.attr("timestamp")();
  if (py::object saved = mvl::saved_date(o)) return saved;
  // numpy scalars are written as their plain values.
  if (py::isinstance(o, mvl::attr("numpy", "generic"))) return o.attr("item")();
  if (written_empty(o)) return py::str("");
  return mvl::imp("builtins").attr("vars")(o);
}

py::object ws_busy(py::handle self) {
  py::object lock = self.attr("busy_internal_lock");
  if (!mvl::truthy(lock.attr("acquire")(py::arg("timeout") = kBusyLockTimeout)))
    return py::bool_(true);  // someone holds the flag's lock: treat as busy
  py::object v;
  try {
    v = self.attr("busy_internal");
  } catch (...) {
    lock.attr("release")();
    throw;
  }
  lock.attr("release")();
  return v;
}

py::object ws_set_busy(py::handle self, py::handle value) {
  py::object lock = self.attr("busy_internal_lock");
  if (!mvl::truthy(lock.attr("acquire")(py::arg("timeout") = kBusyLockTimeout)))
    mvl::raise(PyExc_TimeoutError,
               "Could not set the worksheet busy flag: its lock was not free within 2 seconds");
  try {
    self.attr("busy_internal") = value;
  } catch (...) {
    lock.attr("release")();
    throw;
  }
  lock.attr("release")();
  return py::none();
}

py::object ws_row_count(py::handle self) { return self.attr("df").attr("shape")[py::int_(0)]; }

py::object ws_load_df(py::handle self, py::handle df, py::handle load_step) {
  if (df.is_none()) mvl::assertion_error("Dataframe to load = None");
  self.attr("df") = df;
  if (mvl::truthy(self.attr("keep_original_df"))) self.attr("original_df") = df.attr("copy")();
  if (!load_step.is_none()) self.attr("step_list").attr("append")(load_step);
  return py::none();
}

py::object ws_delete(py::handle self) {
  self.attr("df") = py::none();
  self.attr("original_df") = py::none();
  py::delattr(self, "df");
  py::delattr(self, "original_df");
  return py::none();
}

// A label's hash, or false when it has none (a list read back from a saved
// tuple label); an interrupt raised by __hash__ propagates.
bool hashable(py::handle label) {
  if (PyObject_Hash(label.ptr()) != -1) return true;
  mvl::clear_only();
  return false;
}

py::object ws_update_col_view_stat_list_for_new_columns(py::handle self) {
  py::list stats = self.attr("col_view_stat_list");
  long index = (long)py::len(stats);
  // Names by hash; a name read back that cannot be hashed is compared one by one.
  py::dict known;
  py::list unhashable;
  auto remember = [&](py::handle name) {
    if (hashable(name))
      known[name] = py::none();
    else
      unhashable.append(name);
  };
  auto is_known = [&](py::handle label) {
    if (!hashable(label)) {
      for (py::handle r : stats)
        if (mvl::eq(r.attr("col_name"), label)) return true;
      return false;
    }
    return contains(known, label) || contains(unhashable, label);
  };
  for (py::handle r : stats) remember(r.attr("col_name"));
  py::object view_stat = cls("ColViewStat");
  for (py::handle label : self.attr("df").attr("columns")) {
    if (is_known(label)) continue;
    stats.append(view_stat(label, index, false, false));
    remember(label);
    ++index;
  }
  return py::none();
}

py::object ws_get_all_custom_code_to_review(py::handle self) {
  py::list seen, parts;
  auto gather = [&](py::object code) {
    if (contains(seen, code)) return;
    parts.append(code);
    parts.append(py::str("\n\n"));
    seen.append(code);
  };
  py::object run_code = step_type("RUN_CODE"), run_formula = step_type("RUN_FORMULA");
  py::object enc_key = step_param("CODE_BLOCK_IS_ENCODED"), udf_key = step_param("UDF_DEF_CODE_LIST");
  for (py::handle s : self.attr("step_list")) {
    // Every step's code and formulas, also those the review does not show:
    // a step it passes runs as it stands.
    mvl::check_step_code(s);
    py::object t = s.attr("step_type");
    py::object params = s.attr("step_params");
    if (mvl::eq(t, run_code)) {
      // Text only, read as the step executor reads it: what is shown is what runs.
      py::object block = mvl::step_code_text(params, "RUN_CODE", "CODE_BLOCK");
      // An encoded block is shown as the code it holds, so a reviewer reads the real thing.
      if (contains(params, enc_key) && mvl::truthy(params[enc_key]))
        block = mvl::attr("base64", "b64decode")(block).attr("decode")("utf-8");
      gather(block);
    } else if (mvl::eq(t, run_formula) && !params.is_none() && contains(params, udf_key)) {
      for (py::handle code : mvl::step_udf_codes(params)) gather(py::reinterpret_borrow<py::object>(code));
    }
  }
  return py::str("").attr("join")(parts);
}

py::object ws_get_activity_text(py::handle self, py::handle use_markdown) {
  const bool md = mvl::truthy(use_markdown);
  py::object escape = mvl::attr("html", "escape");
  py::object error = cls("ActivityState").attr("ERROR");
  // Assembled from host texts, so an entry may hold any code point.
  py::list parts;
  auto put = [&](py::handle piece) { parts.append(piece); };
  const py::str red("<span style='color:red'>"), end_span("</span>"), sep("\n\n");
  for (py::handle e : self.attr("activity_log_list")) {
    py::object time_str = e.attr("log_time").attr("strftime")("%Y-%m-%d %I:%M:%S");
    py::object text = e.attr("activity_text");
    const bool is_error = mvl::eq(e.attr("activity_state"), error);
    // Entry texts are escaped in the markdown form: they may hold anything.
    py::object shown = md ? (text.is_none() ? py::str("None") : escape(mvl::host_str(text)))
                          : py::object(mvl::host_str(text));
    if (md) {
      put(py::str("*"));
      if (is_error) put(red);
      put(time_str);
      if (is_error) put(end_span);
      put(py::str("* : "));
      if (is_error) put(py::str("<span style='color:red'>ERROR:</span>\n"));
    } else {
      put(time_str);
      put(py::str(is_error ? " : ERROR: " : " : "));
    }
    put(shown);
    put(sep);
  }
  return py::str("").attr("join")(parts);
}

}  // namespace

py::object build_worksheet(const std::string& module) {
  ClassBuilder b("Worksheet", module);
  b.method("__init__", {"self", Param("keep_original_df").def(py::bool_(true)), varargs(), varkw()},
           impl<&ws_init>);
  static_method_by_name(b, "create_from_dict", Param("wbk_dict").dict(), impl<&ws_create_from_dict>);
  b.method("get_trimmed_wbk_for_json", {"self"}, impl<&ws_get_trimmed_wbk_for_json>);
  b.prop("load_step", impl<&ws_load_step>);
  b.prop("load_step_conn_conf", impl<&ws_load_step_conn_conf>);
  b.method("secure_load_step", {"self"}, impl<&ws_secure_load_step>);
  b.class_method("json_converter", {"cls", "o"}, impl<&ws_json_converter>);
  b.prop("busy", impl<&ws_busy>, impl<&ws_set_busy>);
  b.prop("row_count", impl<&ws_row_count>);
  b.method("load_df", {"self", "df", Param("load_step").none()}, impl<&ws_load_df>);
  b.method("delete", {"self"}, impl<&ws_delete>);
  b.method("update_col_view_stat_list_for_new_columns", {"self"},
           impl<&ws_update_col_view_stat_list_for_new_columns>);
  b.method("get_all_custom_code_to_review", {"self"}, impl<&ws_get_all_custom_code_to_review>);
  b.method("get_activity_text", {"self", Param("use_markdown").def(py::bool_(false))},
           impl<&ws_get_activity_text>);
  return b.build();
}

}  // namespace mvl::wbk
