/*
 * Keeps a settings store in two ConfigParser objects on a Python instance: default_config, read
 * from the shipped file, and config, read from the user's copy. The initialiser has to fill both,
 * and the logger, before a typed read. Such a read looks the option up, converts it and runs its
 * checks; text that is missing, will not convert or fails a check is replaced by the default.
 * Changes go into the parser in memory first, and a separate save writes the whole parser to the
 * user's file. The functions at the end bind all this to an abstract Python class whose subclass
 * supplies the folder and the file name.
 */
#include "conf_base.hpp"

#include "secure_file.hpp"
#include "section_lists.hpp"

#include <string>
#include <unordered_map>

namespace mvl::base_conf {

namespace {

const char* const kConfBaseMod = "moravelcore.base_conf";

std::string text(py::handle o) { return mvl::str(o); }

py::object logger_of(py::handle self) { return self.attr("logger"); }

// Asked through the Python attribute, so the subclass's own method decides the name.
std::string conf_base_conf_file_name(py::handle self) { return text(self.attr("get_conf_file_name")()); }

// An entry of a dict read with its lookup error kept (set, nullptr returned).
PyObject* dict_item(PyObject* d, const char* name) { return PyDict_GetItemWithError(d, istr(name).ptr()); }

}  // namespace

// On true, out holds a reference of its own to the stored text; on false, out is untouched. For
// example, "localhost" is returned directly, while "50%%" is left to the parser, whose
// interpolation turns it into "50%".
bool plain_lookup(py::handle cfg, py::handle section, py::handle key, py::object& out) {
  // The host's ConfigParser.get of an option present in its section whose
  // text holds no '%' returns that very text; only then is the section's
  // dict read directly. Any other parser, key form or text goes the host's
  // way (config[section][key]), as does an ordinary error met here (the
  // host's way meets it again); interrupts, exits and memory errors pass.
  PyObject* mod = PyImport_GetModule(istr("configparser").ptr());
  // The module is looked up among those already imported, not imported here, so null can also come
  // without an error set.
  if (!mod) {
    mvl::clear_only();
    return false;
  }
  py::object m = py::reinterpret_steal<py::object>(mod);
  PyObject* cls = PyObject_GetAttrString(mod, "ConfigParser");
  // The second attribute is asked for only when the first was found, so no Python call is made
  // with an error pending.
  PyObject* interp_cls = cls ? PyObject_GetAttrString(mod, "BasicInterpolation") : nullptr;
  py::object c = py::reinterpret_steal<py::object>(cls), ic = py::reinterpret_steal<py::object>(interp_cls);
  // The type must match exactly: a subclass of ConfigParser may override get, and reading its dict
  // would pass that override by.
  if (!cls || !interp_cls || (PyObject*)Py_TYPE(cfg.ptr()) != cls) {
    mvl::clear_only();
    return false;
  }
  PyObject* d = PyObject_GenericGetDict(cfg.ptr(), nullptr);
  if (!d) {
    mvl::clear_only();
    return false;
  }
  py::object dict = py::reinterpret_steal<py::object>(d);
  PyObject* sections = dict_item(d, "_sections");
  PyObject* interp = sections ? dict_item(d, "_interpolation") : nullptr;
  // By default optionxform is a method of the class. Finding it in the instance's own dict means
  // someone replaced the key normalisation, for instance with str, so the parser has to decide.
  PyObject* xform = interp ? dict_item(d, "optionxform") : nullptr;
  // A null entry may mean absence or a failed lookup. The chain above stops at the first null, so
  // a pending error is still the one from that lookup when PyErr_Occurred is asked.
  if (!sections || !interp || xform || PyErr_Occurred() || !PyDict_CheckExact(sections) ||
      (PyObject*)Py_TYPE(interp) != interp_cls) {
    mvl::clear_only();
    return false;
  }
  PyObject* sec = PyDict_GetItemWithError(sections, section.ptr());
  if (!sec || !PyDict_CheckExact(sec)) {
    mvl::clear_only();
    return false;
  }
  // The key is looked up as given. One in another case than the stored lower-case name, or an
  // option inherited from the DEFAULT section, is not found here and takes the parser's way.
  PyObject* v = PyDict_GetItemWithError(sec, key.ptr());
  // PyUnicode_FindChar gives -1 for "not found" and -2 for an error, so comparing with -1 sends
  // both a '%' and a failure to the parser.
  if (!v || !PyUnicode_CheckExact(v) || PyUnicode_FindChar(v, '%', 0, PyUnicode_GET_LENGTH(v), 1) != -1) {
    mvl::clear_only();
    return false;
  }
  out = py::reinterpret_borrow<py::object>(v);
  return true;
}

namespace {

// config[section][key]; false (no error set) when either is missing.
bool lookup(py::handle cfg, py::handle section, py::handle key, py::object& out) {
  // Subscripting goes through the parser, so interpolation applies. KeyError is the one error that
  // counts as absence; a broken "%" reference is a different error and does not become "missing".
  PyObject* sec = PyObject_GetItem(cfg.ptr(), section.ptr());
  if (!sec) return !mvl::clear_only(PyExc_KeyError);
  PyObject* v = PyObject_GetItem(sec, key.ptr());
  // Released before v is tested, so the section's reference is dropped on both paths.
  Py_DECREF(sec);
  if (!v) return !mvl::clear_only(PyExc_KeyError);
  out = py::reinterpret_steal<py::object>(v);
  return true;
}

// The default document's text for section/key; KeyError when it lacks them.
py::object default_text(py::handle self, py::handle section, py::handle key) {
  // The subscript interpolates: "50%%" in the file arrives as "50%". This is the form to convert
  // and check, not the form to write back.
  py::object dflt = self.attr(istr("default_config"));
  return dflt[section][key];
}

// Text stored back by a repair: the default's own file text for text
// settings (it may hold "%%"), the value's text form otherwise.
py::object repair_text(py::handle self, py::handle section, py::handle key, py::handle key_type,
                       py::handle value) {
  // A text default of "50%%" has to go back raw, because the parser's set refuses a lone percent
  // sign. Numbers and truth values have no such trouble: 8080 is stored as "8080" and true as
  // "True", which reads back as true since case is ignored.
  if (mvl::eq(key_type, mvl::str_type()))
    return self.attr("default_config").attr("get")(section, key, py::arg("raw") = true);
  return py::str(value);
}

// Step 1 of the typed read: a key missing from the user's settings comes
// from the shipped default, is stored and saved.
py::object copy_missing(py::handle self, py::handle section, py::handle key) {
  py::object value = default_text(self, section, key);  // KeyError: nothing logged or written
  // The two forms part here: the raw one is stored in the user's settings, the interpolated one is
  // returned for conversion.
  py::object raw = self.attr("default_config").attr("get")(section, key, py::arg("raw") = true);
  std::string msg = "[" + text(section) + "] " + text(key) + " was not found in " +
                    conf_base_conf_file_name(self) + " file, using default value";
  if (!is_secret(section, key)) msg += " = " + text(value);
  logger_of(self).attr("warning")(msg);
  // The user's file may lack the whole section, so it is created when needed.
  set_value(self, section, key, raw, true);
  save(self);
  return value;
}

// The list of checks of one read: C++ ranges or the caller's pairs.
class CheckList {
 public:
  // Neither constructor copies the checks: the array, or the Python object behind the handle, must
  // outlive this list. With a count of 0, load is not reached and the pointer is not read.
  CheckList(const NativeCheck* n, size_t count) : native_(n), n_(count) {}
  explicit CheckList(py::handle host) : host_(host), n_(py::len(host)) {}
  size_t size() const { return n_; }

  // Check i; a host check of the wrong shape raises the host's unpacking error.
  void load(size_t i) {
    // Both test() and msg() speak of the check loaded last, so load(i) must come before them.
    if (native_) {
      cur_native_ = &native_[i];
      return;
    }
    // The cast neither converts nor checks, so the caller has to hand over a real tuple. Its items
    // may be any iterable of two.
    py::object pair = py::reinterpret_borrow<py::tuple>(host_)[i];
    PyObject* it = PyObject_GetIter(pair.ptr());
    if (!it) {
      // Only the refusal of a non-iterable is reworded, as the host's unpacking does.
      mvl::clear_only(PyExc_TypeError);
      mvl::type_error("cannot unpack non-iterable " + mvl::type_name(pair) + " object");
    }
    py::object iter = py::reinterpret_steal<py::object>(it);
    py::object got[2];
    for (int k = 0; k < 2; ++k) {
      PyObject* x = PyIter_Next(iter.ptr());
      // PyIter_Next returns null both at the end and on failure; the error indicator tells them
      // apart. At the end, k is the number of items already taken, so a pair holding just a test
      // reports "expected 2, got 1".
      if (!x) {
        if (PyErr_Occurred()) throw py::error_already_set();
        mvl::value_error("not enough values to unpack (expected 2, got " + std::to_string(k) + ")");
      }
      got[k] = py::reinterpret_steal<py::object>(x);
    }
    // A third item is asked for to detect a pair that is too long, and is released before the
    // error is thrown.
    PyObject* extra = PyIter_Next(iter.ptr());
    if (extra) {
      Py_DECREF(extra);
      mvl::value_error("too many values to unpack (expected 2)");
    }
    if (PyErr_Occurred()) throw py::error_already_set();
    test_ = got[0];
    msg_ = got[1];
  }

  bool test(py::handle v) const {
    // The value stands on the left and the bound on the right: with op Py_GE and bound 1, a value
    // of 5 is tested as 5 >= 1 and passes. A negative result means that the comparison itself
    // raised.
    if (cur_native_) {
      py::int_ bound(cur_native_->bound);
      int r = PyObject_RichCompareBool(v.ptr(), bound.ptr(), cur_native_->op);
      if (r < 0) throw py::error_already_set();
      return r == 1;
    }
    return mvl::truthy(test_(v));
  }

  py::object msg() const { return cur_native_ ? py::object(py::str(cur_native_->msg)) : msg_; }

 private:
  const NativeCheck* native_ = nullptr;
  py::handle host_;
  size_t n_;
  const NativeCheck* cur_native_ = nullptr;
  py::object test_, msg_;
};

// Conversion inside the typed read: a secret's parse error would quote it.
py::object convert_in_read(py::handle value, py::handle key_type, py::handle section, py::handle key) {
  try {
    return convert_key_value(value, key_type);
  } catch (py::error_already_set& e) {
    // The message is replaced while the exception type is kept: int("abc") raises a ValueError
    // quoting 'abc', and a secret must not appear that way. An unsupported key type raises
    // SystemError, which is about the type and passes unchanged.
    if (!is_secret(section, key) || e.matches(PyExc_SystemError)) throw;
    mvl::catch_only(e);
    mvl::raise((PyObject*)Py_TYPE(e.value().ptr()), "[" + text(section) + "] " + text(key) +
                                                          " cannot be read as " + text(key_type) + " (not shown)");
  }
}

// Take an int option with default "8080". User text "abc" fails conversion, so 8080 is used and
// then checked. User text "70000" converts but fails a bound of at most 65535, so 8080 is stored,
// saved and returned. An option absent from both documents ends in a KeyError.
py::object get_impl(py::handle self, py::handle section, py::handle key, py::handle key_type, CheckList& checks,
                    bool plain_key) {
  py::object cfg = self.attr(istr("config"));

  // 1. Read.
  py::object value;
  bool found;
  try {
    found = (plain_key && plain_lookup(cfg, section, key, value)) || lookup(cfg, section, key, value);
  } catch (py::error_already_set& e) {
    if (mvl::must_pass(e)) throw;
    std::string msg = "[" + text(section) + "] " + text(key) + " could not be read";
    if (is_secret(section, key)) {
      // Its trace would quote the value.
      logger_of(self).attr("error")(msg);
      // This call throws, so the logging with a trace below is reached for ordinary options alone.
      raise_secret_unreadable(section, key);
    }
    {
      // With exc_info true, Python's logging takes the exception the interpreter is currently
      // handling, so the call has to sit inside the scope of h.
      mvl::Handling h(e);
      logger_of(self).attr("error")(msg, py::arg("exc_info") = true);
    }
    throw;
  }
  // The default text then goes through the same conversion and checks as a text of the user's.
  if (!found) value = copy_missing(self, section, key);

  // 2. Convert.
  py::object conv;
  try {
    conv = convert_key_value(value, key_type);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    // Fetched before anything is logged: if the default lacks the option too, its KeyError leaves
    // this function.
    py::object dtext = default_text(self, section, key);
    bool secret = is_secret(section, key);
    std::string msg = "Configuration error occurred while reading [" + text(section) + "] " + text(key);
    if (!secret) msg += " = " + text(value);
    msg += " from " + conf_base_conf_file_name(self) + ". Type needs to be " + text(key_type) +
           ". \nUsing default value";
    if (!secret) msg += " " + text(dtext);
    // A conversion error usually quotes the text it refused, so for a secret just the type of the
    // error is logged.
    msg += ". \nError msg: " + (secret ? mvl::type_name(e.value()) : text(e.value()));
    logger_of(self).attr("warning")(msg);
    conv = convert_in_read(dtext, key_type, section, key);
    // This changes the parser in memory; the file keeps the old text until a save runs. The
    // section must already exist, which holds because the value was read from it or copy_missing
    // has just created it.
    set_value(self, section, key, repair_text(self, section, key, key_type, conv), false);
  }

  // 3. Checks, in order; the first that fails ends them.
  for (size_t i = 0; i < checks.size(); ++i) {
    // The loaded check stays current for the rest of this pass, so the test of the default further
    // down uses the very check that the user's value failed.
    checks.load(i);
    if (checks.test(conv)) continue;
    py::object short_msg = checks.msg();
    std::string msg = "[" + text(section) + "] " + text(key) + " value ";
    if (!is_secret(section, key)) msg += text(conv) + " ";
    msg += "is not valid. " + text(short_msg);
    py::object dflt = convert_in_read(default_text(self, section, key), key_type, section, key);
    // With assertions on, a default that fails the same check raises before anything is stored.
    // The other checks are not run on the default.
    if (mvl::assertions_on() && !checks.test(dflt))
      mvl::assertion_error("Default configuration value fails validation: " + msg +
                           ". \nPlease re-install Moravel AI to ensure configuration file integrity");
    logger_of(self).attr("warning")(msg);
    conv = convert_key_value(dflt, key_type);
    set_value(self, section, key, repair_text(self, section, key, key_type, conv), false);
    self.attr("validation_error") = short_msg;
    // The flag works once: it is cleared before the raise, so the next failed check is logged and
    // repaired without an exception. On this path save is skipped, so the default is in memory
    // while the file still holds the refused text.
    if (py::bool_(self.attr("raise_validation_error"))) {
      self.attr("raise_validation_error") = false;
      mvl::raise(PyExc_ValueError, short_msg);
    }
    save(self);
    // The loop ends with the first failure, and the default is returned without going through the
    // later checks.
    return conv;
  }
  return conv;
}

// ---- folders and files ----

py::object conf_base_home() { return mvl::imp("os.path").attr("expanduser")("~"); }

py::object get_config_dir(py::handle self) {
  py::module_ os = mvl::imp("os");
  py::module_ path = mvl::imp("os.path");
  py::object dir = path.attr("join")(conf_base_home(), self.attr("CONFIG_DIR"));
  // An existing folder is returned as it is, without looking at its subfolders; the getters for
  // instances and key pairs make their own when missing.
  if (py::bool_(path.attr("exists")(dir))) return dir;
  // Settings, instance keys and key pairs are the user's alone.
  mvl::make_private_dir(dir);
  // Another process of the user may be making the same folders.
  os.attr("makedirs")(path.attr("join")(dir, self.attr("LOG_DIR")), py::arg("exist_ok") = true);
  for (const char* sub : {"INSTANCES_DIR", "KEY_PAIRS_DIR"})
    mvl::make_private_dir(path.attr("join")(dir, self.attr(sub)));
  // A leading dot does not hide a folder on Windows, so the attribute is set separately.
  if (mvl::is_windows()) this_module()("OSHelper").attr("make_windows_file_hidden")(dir);
  return dir;
}

// The argument names a class attribute, not a folder: "INSTANCES_DIR" leads to "instances" and so
// to ~/.moravel/instances. The parent comes from the Python method, which creates it when needed.
py::object sub_dir(py::handle self, const char* constant) {
  py::module_ path = mvl::imp("os.path");
  py::object dir = path.attr("join")(self.attr("get_config_dir")(), self.attr(constant));
  if (!py::bool_(path.attr("exists")(dir))) mvl::make_private_dir(dir);
  return dir;
}

py::object get_config_file_path(py::handle self) {
  py::module_ path = mvl::imp("os.path");
  py::object p = path.attr("join")(self.attr("get_config_dir")(), self.attr("get_conf_file_name")());
  // The copy is made just when the file is missing, so settings the user already has are not
  // overwritten here. save() asks for this path too and may thereby recreate a deleted file before
  // replacing its content.
  if (!py::bool_(path.attr("exists")(p))) copy_file_secure(self.attr("get_default_config_file_path")(), p);
  return p;
}

void init(py::handle self) {
  py::module_ configparser = mvl::imp("configparser");
  py::module_ path = mvl::imp("os.path");
  self.attr("default_config") = configparser.attr("ConfigParser")();
  py::object dpath = self.attr("get_default_config_file_path")();
  // ConfigParser.read skips a file it cannot open without raising, so absence has to be tested for
  // here.
  if (!py::bool_(path.attr("exists")(dpath)))
    mvl::raise(PyExc_FileNotFoundError, "Configuration file " + text(dpath) + " cannot be found.");
  check_settings_file(dpath);
  self.attr("default_config").attr("read")(dpath, py::arg("encoding") = "utf-8");
  self.attr("config") = configparser.attr("ConfigParser")();
  // May create the per-user folder and copy the shipped file into it, so it comes after the
  // shipped file has been found and checked.
  py::object upath = self.attr("get_config_file_path")();
  // Read empty, the first repair would save the defaults over the user's file.
  check_settings_file(upath);
  self.attr("config").attr("read")(upath, py::arg("encoding") = "utf-8");
  self.attr("logger") = this_module()("log_manager_glbl").attr("get_logger")();
  // A caller that wants the next failed check raised as ValueError sets this to true; the read
  // that raises sets it back.
  self.attr("raise_validation_error") = false;
  self.attr("validation_error") = py::str("");
}

py::object default_config_file_path(py::handle self) {
  return mvl::imp("os.path").attr("join")(self.attr("get_default_config_dir")(),
                                          self.attr("get_conf_file_name")());
}

py::object get_instances_dir(py::handle self) { return sub_dir(self, "INSTANCES_DIR"); }
py::object get_key_pairs_dir(py::handle self) { return sub_dir(self, "KEY_PAIRS_DIR"); }

py::object get_host_checked(py::handle self, py::handle section, py::handle key, py::handle key_type,
                            Args& a) {
  // The extra arguments of _get are the checks, each a pair of a callable and a message, such as
  // (lambda v: v > 0, "Must be positive").
  return typed_get_host(self, section, key, key_type, a.varargs());
}

void save_value(py::handle self, py::handle section, py::handle key, py::handle value) {
  // If the value is refused, the exception leaves before save and the file stays as it was.
  set_value(self, section, key, value, true);
  save(self);
}

py::object get_list(py::handle section_dict, py::handle key_format) {
  py::list out;
  // Counts from 0 and stops at the first gap: with "node_{}" and the keys node_0, node_1 and
  // node_3, the result holds two values. The format needs a placeholder, since the loop ends only
  // at a key that is absent.
  for (long i = 0;; ++i) {
    py::object k = key_format.attr("format")(i);
    int has = PySequence_Contains(section_dict.ptr(), k.ptr());
    if (has < 0) throw py::error_already_set();
    if (!has) return out;
    out.append(section_dict[k]);
  }
}

}  // namespace

py::handle istr(const char* s) {
  // The map is keyed by address, not by text, so callers must pass string literals or other
  // storage that lives as long: a reused buffer would return the name made for its earlier
  // content. The handle returned is borrowed from the map, and callers must hold the GIL.
  static std::unordered_map<const char*, PyObject*> made;  // names live for the process
  auto it = made.find(s);
  if (it != made.end()) return it->second;
  PyObject* o = PyUnicode_InternFromString(s);
  if (!o) throw py::error_already_set();
  made.emplace(s, o);
  return o;
}

py::object convert_key_value(py::handle value, py::handle key_type) {
  if (mvl::eq(key_type, mvl::str_type())) return py::reinterpret_borrow<py::object>(value);
  if (mvl::eq(key_type, mvl::int_type())) {
    // Follows Python's int(): " 42 " gives 42, while "4.5" raises ValueError, which the typed read
    // answers with the default.
    PyObject* r = PyNumber_Long(value.ptr());
    if (!r) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(r);
  }
  if (mvl::eq(key_type, mvl::float_type())) {
    PyObject* r = PyNumber_Float(value.ptr());
    if (!r) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(r);
  }
  if (mvl::eq(key_type, mvl::bool_type())) {
    // Whatever is not "true" after lowering and stripping gives false without an error: " TRUE "
    // is true, "yes" and "1" are false. A misspelt truth value therefore does not bring the
    // default back.
    py::object t = mvl::host_str(value).attr("lower")().attr("strip")();
    return py::bool_(t.equal(py::str("true")));
  }
  mvl::system_error("Unsupported key_type: " + text(key_type));
}

py::object typed_get(py::handle self, py::handle section, py::handle key, py::handle key_type,
                     const NativeCheck* checks, size_t n_checks) {
  // The array is used during this call alone, so it may be a local of the caller.
  CheckList c(checks, n_checks);
  return get_impl(self, section, key, key_type, c, true);
}

py::object typed_get_host(py::handle self, py::handle section, py::handle key, py::handle key_type,
                          py::handle checks) {
  CheckList c(checks);
  return get_impl(self, section, key, key_type, c, false);
}

void save(py::handle self) {
  py::object p = self.attr("get_config_file_path")();
  py::object buf = mvl::imp("io").attr("StringIO")();
  // The whole document is built and encoded in memory first, so a failure up to that point leaves
  // the file untouched. ConfigParser does not keep comments when it reads, so those in the user's
  // file are gone after a save.
  self.attr("config").attr("write")(buf);
  write_file_secure(p, buf.attr("getvalue")().attr("encode")("utf-8"));
}

// Decides for the whole store what logs and errors may show, so a new secret option has to be
// added here. Key names are lowered first, as the parser does by default, while sections must
// match in case. The prefix covers numbered sections such as "k8s_config_0".
bool is_secret(py::handle section, py::handle key) {
  if (!mvl::is_str(section) || !mvl::is_str(key)) return false;
  std::string s = text(section), k = text(py::str(key).attr("lower")());
  if (s == "network") return k == "proxy_pwd";
  if (s == "container") return k == "registry_read_token";
  if (s.rfind("k8s_config_", 0) == 0) return k == "password" || k == "refresh_token" || k == "access_token";
  return false;
}

void raise_secret_unreadable(py::handle section, py::handle key) {
  // InterpolationError takes the option before the section. The function always leaves by an
  // exception.
  py::object err = mvl::attr("configparser", "InterpolationError")(
      key, section, "[" + text(section) + "] " + text(key) + " holds a value that cannot be read (not shown)");
  PyErr_SetObject((PyObject*)Py_TYPE(err.ptr()), err.ptr());
  throw py::error_already_set();
}

void check_storable(py::handle section, py::handle key, py::handle value) {
  // Texts of other types are left to the store, which refuses them itself.
  if (mvl::is_str(section) && (text(section).empty() || text(section).find_first_of("\r\n") != std::string::npos))
    mvl::value_error("Invalid section name: " + mvl::repr(section));
  if (mvl::is_str(key)) {
    std::string k = text(key);
    // Such a key would not survive a save and a read: "a=b" with value "v" is written as "a=b = v"
    // and comes back as key "a" with value "b = v", and a key starting with '#' comes back as a
    // comment.
    if (k.empty() || k.find_first_of("=:\r\n") != std::string::npos || k[0] == '#' || k[0] == ';' || k[0] == '[' ||
        !py::str(key).attr("strip")().equal(key))
      mvl::value_error("Invalid key " + mvl::repr(key) + " in [" + mvl::str(section) +
                       "]: a key is not empty, has no blanks at its ends, holds no '=', ':' or line break and does "
                       "not start with '#', ';' or '['");
  }
  // Reading in text mode turns a carriage return into a line feed, so the value would come back
  // changed. A line feed is allowed, since the parser writes it as an indented continuation line.
  if (mvl::is_str(value) && text(value).find('\r') != std::string::npos)
    mvl::value_error("The value of [" + mvl::str(section) + "] " + mvl::str(key) +
                     " holds a carriage return, which base.conf cannot keep (not shown)");
}

// Changes the parser in memory alone; callers that want the change on disk call save afterwards.
// Without create, a missing section is a KeyError rather than a new section.
void set_value(py::handle self, py::handle section, py::handle key, py::handle value, bool create) {
  check_storable(section, key, value);
  py::object cfg = self.attr("config");
  if (!py::bool_(cfg.attr("has_section")(section))) {
    if (!create) mvl::key_error(section);
    cfg.attr("add_section")(section);
  }
  try {
    // The parser refuses a lone percent sign with a ValueError that quotes the whole value, hence
    // the rewording for secrets below.
    cfg.attr("set")(section, key, value);
  } catch (py::error_already_set& e) {
    if (!is_secret(section, key)) throw;
    mvl::catch_only(e, PyExc_ValueError);
    mvl::value_error("invalid interpolation syntax in the value of [" + text(section) + "] " + text(key) +
                     " (not shown): write a percent sign as '%%'");
  }
}

py::dict read_section(py::handle cfg, py::handle name) {
  py::dict d;
  // The options include those inherited from DEFAULT, and each value is interpolated. One that
  // cannot be read ends the whole call, so no partial dict is returned.
  for (py::handle k : cfg.attr("options")(name)) {
    try {
      d[k] = cfg.attr("get")(name, k);
    } catch (py::error_already_set& e) {
      if (!is_secret(name, k)) throw;
      mvl::catch_only(e);
      raise_secret_unreadable(name, k);
    }
  }
  return d;
}

// Examples shared by members of ConfBase and BaseConf: each runs once.
const char* const kShippedFileExample =
    "    base_conf_glbl.get_conf_file_name()  # 'base.conf'\n"
    "    folder, name = base_conf_glbl.get_default_config_dir(), base_conf_glbl.get_conf_file_name()\n"
    "    shipped = os.path.join(folder, name)\n"
    "    shipped == base_conf_glbl.get_default_config_file_path(), os.path.isfile(shipped)  # (True, True)";

namespace {

const char* const kUserFoldersExample =
    "    base_conf_glbl.get_instances_dir() == os.path.expanduser(\"~/.moravel/instances\")  # True\n"
    "    base_conf_glbl.get_key_pairs_dir() == os.path.expanduser(\"~/.moravel/key_pairs\")  # True";

}  // namespace

// The two abstract methods must be supplied by a subclass before an instance can be made. The C++
// bodies call them, and the folder and path getters, through Python attributes, so overrides take
// effect inside these functions as well.
py::object make_conf_base() {
  py::object str_t = mvl::str_type();
  auto s = [](const char* v) { return py::object(py::str(v)); };
  // The type object str_t serves as return annotation, parameter hint and default of key_type, so
  // _get without a type returns the text unconverted. The static methods take no instance and can
  // be called on the class itself.
  return mvl::ClassBuilder("ConfBase", kConfBaseMod)
      .base(mvl::attr("abc", "ABC"))
      .abc()
      .doc("Settings store over the shipped default base.conf and the user's copy (BaseConf is the\n"
           "package's); the class attributes name the per-user folder and its subfolders.\n"
           "Example:\n"
           "    isinstance(base_conf_glbl, ConfBase), ConfBase.CONFIG_DIR  # (True, '.moravel')\n"
           "    ConfBase.LOG_DIR, ConfBase.INSTANCES_DIR, ConfBase.KEY_PAIRS_DIR  # ('logs', 'instances', "
           "'key_pairs')\n"
           "    sorted(os.listdir(base_conf_glbl.get_config_dir()))  # ['base.conf', 'instances', "
           "'key_pairs', 'logs']")
      .attr("CONFIG_DIR", s(".moravel"))
      .attr("LOG_DIR", s("logs"))
      .attr("INSTANCES_DIR", s("instances"))
      .attr("KEY_PAIRS_DIR", s("key_pairs"))
      .method("__init__", {"self"}, impl<&init>)
      .abstract_method("get_default_config_dir", {"self"}, returns_none)
      .abstract_method("get_conf_file_name", {"self"}, returns_none)
      .method("get_default_config_file_path", {"self"}, impl<&default_config_file_path>, str_t)
      .method("get_config_dir", {"self"}, impl<&get_config_dir>, str_t)
      .method("get_instances_dir", {"self"}, impl<&get_instances_dir>, str_t)
      .method("get_key_pairs_dir", {"self"}, impl<&get_key_pairs_dir>, str_t)
      .method("get_config_file_path", {"self"}, impl<&get_config_file_path>, str_t)
      .member_doc("get_default_config_dir",
                  std::string("The folder of the shipped default settings file.\nExample:\n") +
                      kShippedFileExample)
      .member_doc("get_conf_file_name",
                  std::string("The settings file's name.\nExample:\n") + kShippedFileExample)
      .member_doc("get_default_config_file_path",
                  std::string("The shipped default settings file: its folder and name joined.\nExample:\n") +
                      kShippedFileExample)
      .member_doc("get_config_dir",
                  "The per-user folder, ~/.moravel, made on first use with its logs, instances and key_pairs\n"
                  "folders, readable by you alone.\n"
                  "Example:\n"
                  "    folder = base_conf_glbl.get_config_dir()\n"
                  "    folder == os.path.expanduser(\"~/.moravel\"), oct(os.stat(folder).st_mode & 0o777)  # "
                  "(True, '0o700')")
      .member_doc("get_instances_dir",
                  std::string("~/.moravel/instances, the Worker Nodes' instance folders (made when\n"
                              "missing).\nExample:\n") +
                      kUserFoldersExample)
      .member_doc("get_key_pairs_dir",
                  std::string("~/.moravel/key_pairs, the saved key pairs (made when missing).\nExample:\n") +
                      kUserFoldersExample)
      .member_doc("get_config_file_path",
                  "The user's settings file, ~/.moravel/base.conf, copied from the shipped default (mode 0600)\n"
                  "when it is missing.\n"
                  "Example:\n"
                  "    path = base_conf_glbl.get_config_file_path()\n"
                  "    path == os.path.expanduser(\"~/.moravel/base.conf\"), oct(os.stat(path).st_mode & "
                  "0o777)  # (True, '0o600')")
      .method("_save", {"self"}, impl<&save>)
      .static_method("_convert_key_value", {"key_value", "key_type"}, impl<&convert_key_value>)
      .method("_get",
              {"self", mvl::Param("section").hint(str_t), mvl::Param("key").hint(str_t),
               mvl::Param("key_type").def(str_t), mvl::varargs("validation_tuples")},
              impl<&get_host_checked>)
      .static_method("_get_list",
                     {mvl::Param("section_dict").hint("dict"), mvl::Param("key_format").hint(str_t)},
                     impl<&get_list>, py::str("list"))
      .method("_get_section_list", {"self", mvl::Param("section_prefix").str()}, impl<&get_section_list>,
              py::str("list"))
      .method("_save_section_list",
              {"self", mvl::Param("section_prefix").str(), mvl::Param("value").hint("list")},
              impl<&save_section_list>)
      .method("_save_value",
              {"self", mvl::Param("section").str(), mvl::Param("key").str(), mvl::Param("value").str()},
              impl<&save_value>)
      .build();
}

}  // namespace mvl::base_conf
