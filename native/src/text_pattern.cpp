#include "mvl/text_pattern.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include "mvl/host.hpp"

namespace mvl {

namespace {

constexpr double kDefaultSeconds = 5.0;

bool is_digit(Py_UCS4 c) { return c >= '0' && c <= '9'; }

// Whether pattern[i] == '{' starts a repeat count as re reads one:
// "{" digits ["," digits] "}", not "{}".
bool repeat_at(const std::u32string& p, size_t i) {
  size_t j = i + 1;
  if (j < p.size() && p[j] == U'}') return false;
  while (j < p.size() && is_digit(p[j])) ++j;
  if (j < p.size() && p[j] == U',') {
    ++j;
    while (j < p.size() && is_digit(p[j])) ++j;
  }
  return j < p.size() && p[j] == U'}';
}

// The regex flag bits of re's: the two modules number ASCII differently.
long regex_flags(long re_flags) {
  py::module_ re = mvl::imp("re"), rx = mvl::imp("regex");
  long out = py::cast<long>(rx.attr("VERSION0"));
  for (const char* name : {"IGNORECASE", "MULTILINE", "DOTALL", "VERBOSE", "ASCII", "UNICODE", "LOCALE"})
    if (re_flags & py::cast<long>(re.attr(name))) out |= py::cast<long>(rx.attr(name));
  return out;
}

// Whether a parsed pattern (re's own parse) can only backtrack a little: its
// repetitions repeat one character each, and nothing refers back. `unbounded`
// counts the places a match can take more than one way (a repetition of a
// varying count, however small its bound, and a choice of branches): with at
// most two of them a search of a short text takes at most its length cubed
// steps; a dozen of a{0,16} or of (a|aa) take minutes on 60 characters.
bool single_char(py::handle item) {
  std::string op = py::str(py::reinterpret_borrow<py::tuple>(item)[0]);
  return op == "LITERAL" || op == "NOT_LITERAL" || op == "ANY" || op == "IN" || op == "CATEGORY";
}

bool little_backtracking(py::handle seq, int& unbounded, int depth = 0) {
  if (depth > 50) return false;
  for (py::handle it : seq) {
    py::tuple item = py::reinterpret_borrow<py::tuple>(it);
    std::string op = py::str(item[0]);
    py::object av = item[1];
    if (single_char(item) || op == "AT") continue;
    if (op == "SUBPATTERN") {
      if (!little_backtracking(py::tuple(av)[3], unbounded, depth + 1)) return false;
    } else if (op == "ATOMIC_GROUP") {
      if (!little_backtracking(av, unbounded, depth + 1)) return false;
    } else if (op == "ASSERT" || op == "ASSERT_NOT") {
      if (!little_backtracking(py::tuple(av)[1], unbounded, depth + 1)) return false;
    } else if (op == "BRANCH") {
      ++unbounded;
      for (py::handle branch : py::tuple(av)[1])
        if (!little_backtracking(branch, unbounded, depth + 1)) return false;
    } else if (op == "MAX_REPEAT" || op == "MIN_REPEAT" || op == "POSSESSIVE_REPEAT") {
      py::tuple rep(av);
      py::object body = rep[2];
      if (py::len(body) != 1 || !single_char(py::reinterpret_borrow<py::object>(body)[py::int_(0)])) return false;
      if (py::cast<double>(rep[1]) > py::cast<double>(rep[0])) ++unbounded;
    } else {
      return false;  // a back reference, a conditional, anything else
    }
  }
  return true;
}

// The longest text that such a pattern matches without a time limit (the
// limit's own cost, about a microsecond a call, would be most of the work).
Py_ssize_t unlimited_length(py::handle pattern, long re_flags) {
  if (!PyUnicode_Check(pattern.ptr())) return -1;
  try {
    py::object parsed = mvl::attr("re._parser", "parse")(pattern, re_flags);
    int unbounded = 0;
    if (!little_backtracking(parsed, unbounded) || unbounded > 2) return -1;
    return unbounded <= 1 ? 1000 : 200;
  } catch (py::error_already_set& e) {
    // re's parser is not public: where it differs, every text gets the limit.
    catch_only(e);
    return -1;
  } catch (py::cast_error&) {
    return -1;
  }
}

}  // namespace

double pattern_time_limit() {
  py::object m = mvl::imp("moravelcore.wrangle2");
  py::object v = py::getattr(m, "PATTERN_TIME_LIMIT", py::none());
  if (v.is_none()) return kDefaultSeconds;
  double s = py::cast<double>(v);
  return std::isfinite(s) && s > 0 ? s : kDefaultSeconds;
}

py::str regex_spelling(py::handle pattern) {
  Py_UCS4* buf = PyUnicode_AsUCS4Copy(pattern.ptr());
  if (!buf) throw py::error_already_set();
  std::u32string p(reinterpret_cast<char32_t*>(buf), (size_t)PyUnicode_GET_LENGTH(pattern.ptr()));
  PyMem_Free(buf);
  std::u32string out;
  out.reserve(p.size() + 8);
  bool in_set = false;
  for (size_t i = 0; i < p.size(); ++i) {
    char32_t c = p[i];
    if (c == U'\\') {
      out += c;
      if (i + 1 < p.size()) {
        out += p[++i];
        // \N{NAME}: the braces belong to the escape.
        if (p[i] == U'N' && i + 1 < p.size() && p[i + 1] == U'{')
          while (++i < p.size()) {
            out += p[i];
            if (p[i] == U'}') break;
          }
      }
      continue;
    }
    if (in_set) {
      if (c == U']') in_set = false;
      if (c == U'[') out += U'\\';  // re: a "[" inside a set is itself
      out += c;
      continue;
    }
    if (c == U'[') {
      in_set = true;
      out += c;
      // A "]" first (after any "^") belongs to the set.
      if (i + 1 < p.size() && p[i + 1] == U'^') out += p[++i];
      if (i + 1 < p.size() && p[i + 1] == U']') out += p[++i];
      continue;
    }
    if (c == U'{' && !repeat_at(p, i)) out += U'\\';  // re: a "{" that counts nothing is itself
    out += c;
  }
  PyObject* s = PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, out.data(), (Py_ssize_t)out.size());
  if (!s) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

namespace {

// (pattern, flags) -> (re's compiled, regex's compiled, unlimited length):
// a row-by-row formula makes its pattern once per row. A plain bound.
py::dict& kept() {
  static py::dict* d = new py::dict();
  return *d;
}

}  // namespace

TextPattern::TextPattern(py::handle pattern, long re_flags) {
  pattern_ = py::reinterpret_borrow<py::object>(pattern);
  py::object key = py::make_tuple(py::type::of(pattern), pattern, py::int_(re_flags));
  PyObject* hit = PyUnicode_Check(pattern.ptr()) ? PyDict_GetItemWithError(kept().ptr(), key.ptr()) : nullptr;
  if (PyErr_Occurred()) throw py::error_already_set();
  if (hit) {
    re_ = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(hit, 0));
    compiled_ = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(hit, 1));
    unlimited_ = PyLong_AsSsize_t(PyTuple_GET_ITEM(hit, 2));
  } else {
    // re's own checks, errors and warnings for the pattern as written.
    re_ = mvl::attr("re", "compile")(pattern, re_flags);
    py::object spelled = PyUnicode_Check(pattern.ptr()) ? py::object(regex_spelling(pattern)) : pattern_;
    compiled_ = mvl::attr("regex", "compile")(spelled, regex_flags(re_flags));
    unlimited_ = unlimited_length(pattern, re_flags);
    if (PyUnicode_Check(pattern.ptr())) {
      if (PyDict_Size(kept().ptr()) >= 256) PyDict_Clear(kept().ptr());
      kept()[key] = py::make_tuple(re_, compiled_, py::int_(unlimited_));
    }
  }
  re_search_ = re_.attr("search");
  re_findall_ = re_.attr("findall");
  re_split_ = re_.attr("split");
  search_ = compiled_.attr("search");
  findall_ = compiled_.attr("findall");
  split_ = compiled_.attr("split");
  seconds_ = pattern_time_limit();
  timeout_ = py::float_(seconds_);
  kw_timeout_ = py::make_tuple(py::str("timeout"));
  kw_split_ = py::make_tuple(py::str("maxsplit"), py::str("timeout"));
}

PyObject* TextPattern::call(const py::object& method, PyObject* text, PyObject* maxsplit) const {
  if (unlimited_ >= 0 && PyUnicode_Check(text) && PyUnicode_GET_LENGTH(text) <= unlimited_) {
    // re itself: it backtracks little here, and each call is short.
    const py::object& own = &method == &search_ ? re_search_ : &method == &findall_ ? re_findall_ : re_split_;
    PyObject* plain[3] = {nullptr, text, maxsplit};
    return PyObject_Vectorcall(own.ptr(), plain + 1, (maxsplit ? 2 : 1) | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr);
  }
  PyObject* args[4] = {nullptr, text, maxsplit ? maxsplit : timeout_.ptr(), timeout_.ptr()};
  // One positional argument, the text; the rest by keyword.
  PyObject* kw = maxsplit ? kw_split_.ptr() : kw_timeout_.ptr();
  PyObject* r = PyObject_Vectorcall(method.ptr(), args + 1, 1 | PY_VECTORCALL_ARGUMENTS_OFFSET, kw);
  if (r || !PyErr_ExceptionMatches(PyExc_TimeoutError)) return r;
  PyErr_Clear();
  std::string pat = py::cast<std::string>(py::repr(pattern_));
  Py_ssize_t len = PyObject_Length(text);
  if (len < 0) PyErr_Clear();
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", seconds_);
  std::string msg = "The pattern " + pat + " took more than " + seconds + " seconds on one text of " +
                    std::to_string((long long)len) +
                    " characters: it backtracks without end (a repetition inside a repetition, such as "
                    "(a+)+, tries every way of cutting the text); simplify the pattern";
  PyErr_SetString(PyExc_TimeoutError, msg.c_str());
  return nullptr;
}

bool TextPattern::re_matches_all(py::handle texts) const {
  if (unlimited_ < 0) return false;
  for (py::handle t : texts)
    if (PyUnicode_Check(t.ptr()) && PyUnicode_GET_LENGTH(t.ptr()) > unlimited_) return false;
  return true;
}

PyObject* TextPattern::search(PyObject* text) const { return call(search_, text, nullptr); }
PyObject* TextPattern::findall(PyObject* text) const { return call(findall_, text, nullptr); }

PyObject* TextPattern::split(PyObject* text, PyObject* maxsplit) const { return call(split_, text, maxsplit); }

py::object TextPattern::search(py::handle text) const {
  PyObject* r = search(text.ptr());
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

}  // namespace mvl
