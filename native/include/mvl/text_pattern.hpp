// Regular expressions from users' formulas, filters and steps, matched in
// bounded time.
//
// A pattern is read in the host's `re` syntax and compiled by `re` first, so
// a bad pattern gets the host's own error (and warning) as before; it is then
// matched by the `regex` package (its `re`-compatible version 0), whose
// matching loop answers Ctrl-C and takes a time limit per call: a pattern
// that backtracks without end on a text (`(a|aa)+$`) raises TimeoutError
// naming the pattern instead of holding the host. A pattern that can only
// backtrack a little (its repetitions repeat one character each, at most two
// of them unbounded) is matched on short texts by `re` itself, whose calls
// are then short and cheaper (the time limit costs about a microsecond a
// call, and `regex` matches more slowly). The two spellings where
// `regex` reads more than `re` does are given to it as `re` reads them: a
// "{" that is no repeat count (`regex` would read a fuzzy match) and a "["
// inside a set (a POSIX class).
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace mvl {

namespace py = pybind11;

// The seconds one text may take (moravelcore.wrangle2.PATTERN_TIME_LIMIT,
// read at each call so a test can shrink it).
double pattern_time_limit();

class TextPattern {
 public:
  // `flags`: the host re module's flag bits (re.IGNORECASE, ...).
  explicit TextPattern(py::handle pattern, long re_flags = 0);

  // compiled.search / findall / split of the one text, within the limit;
  // nullptr with the host's error set on failure (a time-out included).
  PyObject* search(PyObject* text) const;
  PyObject* findall(PyObject* text) const;
  PyObject* split(PyObject* text, PyObject* maxsplit) const;

  // The same, raising.
  py::object search(py::handle text) const;

  // Whether every text of the list is one `re` matches itself (see below):
  // a caller may then leave the whole list to `re`.
  bool re_matches_all(py::handle texts) const;

  // Whether the pattern can only backtrack a little (see below): an engine
  // without a time limit can take it.
  bool little_backtracking() const { return unlimited_ >= 0; }

  // The `regex` compiled pattern (for tests and callers that need groups).
  const py::object& compiled() const { return compiled_; }

 private:
  PyObject* call(const py::object& method, PyObject* text, PyObject* maxsplit) const;

  py::object pattern_;
  py::object re_, re_search_, re_findall_, re_split_;
  py::object compiled_, search_, findall_, split_;
  py::object timeout_;
  py::object kw_timeout_, kw_split_;
  double seconds_;
  // Texts up to this length are matched by re itself (-1: none): the pattern
  // can only backtrack a little (see text_pattern.cpp), so each call ends soon.
  Py_ssize_t unlimited_ = -1;
};

// The pattern as `regex` must read it to match what `re` matches.
py::str regex_spelling(py::handle pattern);

}  // namespace mvl
