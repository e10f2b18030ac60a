// ConfBase: the settings store over the shipped default "base.conf" and the
// user's copy. Its typed read converts, checks and repairs values from the
// default; every change rewrites the user's whole file.
#pragma once

#include <mvl/mvl.hpp>

#include <cstddef>

namespace mvl::base_conf {

// A range check of an integer setting, run in C++.
struct NativeCheck {
  int op;            // Py_GT, Py_GE or Py_LE: value <op> bound is valid
  long bound;
  const char* msg;   // "Must be <= 1000"
};

py::object convert_key_value(py::handle value, py::handle key_type);

// config[section][key] for an option present as plain text, read from the
// parser's own dict (the host would return the same text); false when the
// host must answer. `key` must already be in the parser's key form.
bool plain_lookup(py::handle cfg, py::handle section, py::handle key, py::object& out);

// The example of the shipped settings file's name and folder (ConfBase's and
// BaseConf's members).
extern const char* const kShippedFileExample;

// A constant name as an interned host string, made once.
py::handle istr(const char* s);

// The typed read `_get` with checks run in C++ (the settings getters; their
// keys are in lower case) ...
py::object typed_get(py::handle self, py::handle section, py::handle key, py::handle key_type,
                     const NativeCheck* checks = nullptr, size_t n_checks = 0);
// ... and with the caller's (test, message) pairs.
py::object typed_get_host(py::handle self, py::handle section, py::handle key, py::handle key_type,
                          py::handle checks);

// `_save`: the whole user file from `config`.
void save(py::handle self);

// Refuses what the written form could not give back as it stands: a section
// name or key the reader would take apart (empty, a line break, a delimiter,
// a comment or section mark, blanks at the ends) or a value with a carriage
// return, which the reader takes as a line break. Either would change the
// file's structure or make it unreadable, failing every later import.
void check_storable(py::handle section, py::handle key, py::handle value);

// Sets one key of `config`. `create` adds a missing section; otherwise a
// missing section raises KeyError(section) as the mapping form does. The
// store's refusals pass on; those of secret keys never quote the value.
void set_value(py::handle self, py::handle section, py::handle key, py::handle value, bool create);

// A new dict of one section of `config` (interpolated values). A value that
// cannot be read raises the store's error; a secret one without its text.
py::dict read_section(py::handle cfg, py::handle name);

// Keys whose values are never shown in logs or error texts.
bool is_secret(py::handle section, py::handle key);

// Raises the store's refusal of a secret value without quoting it.
[[noreturn]] void raise_secret_unreadable(py::handle section, py::handle key);

py::object make_conf_base();

}  // namespace mvl::base_conf
