// EXACT, CONTAINS, COUNTT, STARTSWITH and ENDSWITH: comparing texts, testing
// for a pattern (a regular expression of the host's `re`) and counting its
// matches, with the same rules in both forms.
#include <cstring>
#include <mvl/text_pattern.hpp>
#include <optional>
#include <string>
#include <vector>

#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "text_column.hpp"

namespace mvl::wrangle2 {
namespace {

// --- EXACT -------------------------------------------------------------------------

py::object exact(py::handle t1, py::handle t2) {
  bool m1 = text_none(t1, "t1"), m2 = text_none(t2, "t2");
  if (m1 || m2) return py::none();
  return py::bool_(PyUnicode_Compare(t1.ptr(), t2.ptr()) == 0);
}

py::object exact_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle t1, py::handle t2) {
  if (!is_column(t1) && !is_column(t2)) {
    bool m1 = single_text_missing(t1, "t1"), m2 = single_text_missing(t2, "t2");
    if (m1 || m2) return py::none();
    return py::bool_(PyUnicode_Compare(t1.ptr(), t2.ptr()) == 0);
  }
  // An Arrow column beside one text: its bytes compared in place.
  for (int k = 0; k < 2; ++k) {
    py::handle col = k ? t2 : t1, text = k ? t1 : t2;
    if (!is_series(col) || !PyUnicode_Check(text.ptr())) continue;
    Py_ssize_t m = 0;
    const char* bytes = PyUnicode_AsUTF8AndSize(text.ptr(), &m);
    if (!bytes) {
      PyErr_Clear();  // a lone surrogate: the loop below compares it
      break;
    }
    // Bytes compare whatever they hold: no scan for ASCII first.
    Column c = column_of(col, Need::Text, /*in_place=*/true, /*ascii_scan=*/false);
    if (!c.arrow) break;
    if (c.nullable || c.str_type) {
      // By value: a reference would be read again for every row.
      auto equal = [m, bytes](const Utf8& u) {
        return u.n == m && (m == 0 || std::memcmp(u.p, bytes, (size_t)m) == 0);
      };
      if (py::object r = map_bool_chunks(c, equal)) return r;
      py::object chunked = c.source.attr("array").attr("__arrow_array__")();
      py::object scalar = mvl::attr("pyarrow", "scalar")(text, py::arg("type") = chunked.attr("type"));
      py::list args;
      args.append(chunked);
      args.append(scalar);
      return arrow_truths(c, arrow_sliced("equal", args));
    }
    auto host = [&](PyObject* s) {
      int r = PyUnicode_Compare(s, text.ptr());
      return r == -1 && PyErr_Occurred() ? -1 : r == 0;
    };
    auto kernel = [&](const Utf8& u, bool& v) {
      v = u.n == m && (m == 0 || std::memcmp(u.p, bytes, (size_t)m) == 0);
      return 1;
    };
    return map_bool(c, k ? "t2" : "t1", host, false, kernel);
  }
  Operands o = operands_of({t1, t2}, Need::Text, "mvl_exact_fast");
  Column shape = *o.like;
  shape.nullable = o.any_nullable;
  BoolOut out(shape);
  SignalCheck interrupts;
  for (Py_ssize_t i = 0; i < o.n; ++i) {
    interrupts.tick();
    PyObject* x = o.ops[0].at(i);
    PyObject* y = o.ops[1].at(i);
    bool xs = PyUnicode_Check(x), ys = PyUnicode_Check(y);
    if (!xs && !operand_missing(o, x)) bad_text("t1", x);
    if (!ys && !operand_missing(o, y)) bad_text("t2", y);
    if (!xs || !ys) {
      out.missing(i, xs ? y : x);
      continue;
    }
    int c = PyUnicode_Compare(x, y);
    if (c == -1 && PyErr_Occurred()) throw py::error_already_set();
    out.put(i, c == 0);
  }
  return out.finish();
}

// --- CONTAINS and COUNTT -------------------------------------------------------------

// A pattern whose items each match one character: literal characters, ".",
// a backslash before punctuation, and sets of ASCII letters and digits
// ("[a-z0-9]", "[^x]"), with at most a "^" first and a "$" last. Every match
// of such a pattern is as many characters long as it has items, so a text
// holds one exactly where the items match its characters from some position,
// as `re` reads them; its UTF-8 bytes tell it without a host text. Anything
// else (repeats, groups, classes such as \d whose meaning is Unicode's) is
// not read here and stays with `re`.
class OneCharPattern {
 public:
  explicit OneCharPattern(PyObject* pat) {
    if (!PyUnicode_Check(pat) || !PyUnicode_AsUTF8AndSize(pat, nullptr)) {
      if (PyErr_Occurred()) mvl::clear_only(PyExc_UnicodeEncodeError);
      return;
    }
    const Py_ssize_t n = PyUnicode_GET_LENGTH(pat);
    const int kind = PyUnicode_KIND(pat);
    const void* d = PyUnicode_DATA(pat);
    auto at = [&](Py_ssize_t i) { return PyUnicode_READ(kind, d, i); };
    auto alnum = [](Py_UCS4 c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    for (Py_ssize_t i = 0; i < n; ++i) {
      Py_UCS4 ch = at(i);
      Item it;
      if (ch == '^' && i == 0) {
        start_ = true;
        continue;
      }
      if (ch == '$' && i == n - 1) {
        end_ = true;
        continue;
      }
      if (ch == '.') {
        it.kind = Item::Any;
      } else if (ch == '\\') {
        // Only punctuation is literal after a backslash whatever follows.
        if (i + 1 >= n) return;
        Py_UCS4 e = at(++i);
        if (e < 0x21 || e > 0x7E || alnum(e)) return;
        it.cp = e;
      } else if (ch == '[') {
        it.kind = Item::Set;
        Py_ssize_t j = i + 1;
        if (j < n && at(j) == '^') it.negate = true, ++j;
        bool any = false;
        for (;; ++j) {
          if (j >= n) return;
          Py_UCS4 a = at(j);
          if (a == ']' && any) break;
          if (!alnum(a)) return;
          Py_UCS4 b = a;
          if (j + 2 < n && at(j + 1) == '-' && at(j + 2) != ']') {
            b = at(j + 2);
            // Ranges within one kind of character only (a-z, A-Z, 0-9).
            if (!alnum(b) || b < a || ((a <= '9') != (b <= '9')) || ((a >= 'a') != (b >= 'a'))) return;
            j += 2;
          }
          for (Py_UCS4 c = a; c <= b; ++c) it.set[c] = 1;
          any = true;
        }
        i = j;
      } else if (ch < 0x80 && std::strchr("^$*+?{}[]()|", (int)ch)) {
        return;
      } else {
        it.cp = (int32_t)ch;
      }
      items_.push_back(it);
    }
    ok_ = true;
  }
  bool ok() const { return ok_; }

  // 1 with `found` set; 0 for bytes that are no UTF-8 (the host decides).
  int search(const Utf8& u, bool& found) const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(u.p);
    const Py_ssize_t n = u.n;
    const bool lead_literal = !items_.empty() && items_[0].kind == Item::Lit;
    char lead = 0;
    if (lead_literal) {
      char buf[4];
      utf8_encode(buf, (uint32_t)items_[0].cp);
      lead = buf[0];
    }
    for (Py_ssize_t i = 0; i <= n;) {
      if (lead_literal) {
        const void* hit = i < n ? std::memchr(u.p + i, lead, (size_t)(n - i)) : nullptr;
        if (!hit || (start_ && hit != u.p)) break;
        i = static_cast<const char*>(hit) - u.p;
      }
      Py_ssize_t e = i;
      int r = match_at(u, e);
      if (r < 0) return 0;
      if (r && (!end_ || e == n || (e == n - 1 && p[e] == '\n'))) {
        found = true;
        return 1;
      }
      if (start_ || i >= n) break;
      ++i;
      while (i < n && (p[i] & 0xC0) == 0x80) ++i;
    }
    found = false;
    return 1;
  }

 private:
  struct Item {
    enum Kind : unsigned char { Lit, Any, Set } kind = Lit;
    bool negate = false;
    int32_t cp = 0;
    unsigned char set[128] = {};
    bool matches(int32_t c) const {
      switch (kind) {
        case Lit:
          return c == cp;
        case Any:
          return c != '\n';
        case Set:
          return (c < 128 && set[c]) != negate;
      }
      return false;
    }
  };
  // 1: the items match the characters from i (i is then their end); 0: not;
  // -1: bytes that are no UTF-8.
  int match_at(const Utf8& u, Py_ssize_t& i) const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(u.p);
    for (const Item& it : items_) {
      if (i >= u.n) return 0;
      int32_t c = p[i];
      if (c < 0x80) {
        ++i;
      } else {
        c = utf8_decode(u.p, u.n, i);
        if (c < 0) return -1;
      }
      if (!it.matches(c)) return 0;
    }
    return 1;
  }
  std::vector<Item> items_;
  bool start_ = false, end_ = false, ok_ = false;
};

// A pattern compiled once (matched within the time limit of one text, see
// mvl/text_pattern.hpp). A pattern without any character that is special
// to `re` matches exactly its own text, so it is searched as plain text.
struct Pattern {
  py::object text;
  std::optional<mvl::TextPattern> matcher;
  bool literal = false;
  explicit Pattern(py::handle pat) {
    text = py::reinterpret_borrow<py::object>(pat);
    if (PyUnicode_Check(pat.ptr())) {
      py::object esc = mvl::attr("re", "escape")(pat);
      literal = PyUnicode_Compare(esc.ptr(), pat.ptr()) == 0;
    }
    if (literal) {
      Py_ssize_t n = 0;
      const char* p = PyUnicode_AsUTF8AndSize(text.ptr(), &n);
      // A lone surrogate has no UTF-8 form: the host searches then.
      if (p)
        bytes.assign(p, (size_t)n);
      else
        mvl::clear_only(PyExc_UnicodeEncodeError);
      bytes_ok = p != nullptr;
    } else {
      matcher.emplace(pat);
      simple.emplace(pat.ptr());
      if (!simple->ok()) simple.reset();
    }
  }
  bool bytes_ok = false;
  std::optional<OneCharPattern> simple;
  // A literal on UTF-8 bytes: a match of valid UTF-8 in valid UTF-8 always
  // starts on a character, so bytes find what the host finds.
  std::string bytes;
  Py_ssize_t find_in(const char* p, Py_ssize_t n, Py_ssize_t from) const {
    Py_ssize_t m = (Py_ssize_t)bytes.size();
    if (m == 0) return from;
    return find_bytes(p, n, from, bytes.data(), m);
  }
  int contains_kernel(const Utf8& u, bool& v) const {
    if (simple) return simple->search(u, v);
    if (!bytes_ok) return 0;
    v = find_in(u.p, u.n, 0) >= 0;
    return 1;
  }
  int count_kernel(const Utf8& u, int64_t& v) const {
    if (!bytes_ok) return 0;
    Py_ssize_t m = (Py_ssize_t)bytes.size();
    if (m == 0) {
      // Between every two characters and at both ends.
      v = (u.ascii ? u.n : utf8_chars(u.p, u.n)) + 1;
      return 1;
    }
    int64_t k = 0;
    for (Py_ssize_t at = find_in(u.p, u.n, 0); at >= 0; at = find_in(u.p, u.n, at + m)) ++k;
    v = k;
    return 1;
  }
  int contains(PyObject* s) const {
    if (literal) {
      Py_ssize_t r = PyUnicode_Find(s, text.ptr(), 0, PY_SSIZE_T_MAX, 1);
      return r == -2 ? -1 : r >= 0;
    }
    PyObject* m = matcher->search(s);
    if (!m) return -1;
    int found = m != Py_None;
    Py_DECREF(m);
    return found;
  }
  bool count(PyObject* s, int64_t& v) const {
    if (literal) {
      Py_ssize_t r = PyUnicode_Count(s, text.ptr(), 0, PY_SSIZE_T_MAX);
      if (r < 0) return false;
      v = r;
      return true;
    }
    PyObject* l = matcher->findall(s);
    if (!l) return false;
    v = PyList_GET_SIZE(l);
    Py_DECREF(l);
    return true;
  }
};

py::object contains(py::handle args, py::handle pat) {
  if (float_or_none(args, "args") || missing_scalar(pat)) return py::none();
  Pattern p(pat);
  int r = p.contains(args.ptr());
  if (r < 0) throw py::error_already_set();
  return py::bool_(r != 0);
}

py::object countt(py::handle args, py::handle counts) {
  if (float_or_none(args, "args") || missing_scalar(counts)) return py::none();
  Pattern p(counts);
  int64_t v = 0;
  if (!p.count(args.ptr(), v)) throw py::error_already_set();
  return py::int_(v);
}

py::object contains_fast(py::handle engine, py::handle row_count, py::handle col, py::handle pat) {
  // The byte tests read no ASCII flag: the column is not scanned for one.
  Column c = text_column(engine, row_count, col, true, /*ascii_scan=*/false);
  if (missing_scalar(pat)) return all_missing_bool(c);
  Pattern p(pat);
  if (p.bytes_ok || p.simple) {
    // Every text decided by its bytes: whole chunks at a time, the GIL let
    // go; bytes that are no UTF-8 send the column to the loop below.
    bool malformed = false;
    auto test = [&](const Utf8& u) {
      bool v = false;
      if (!p.contains_kernel(u, v)) malformed = true;
      return v;
    };
    if (py::object r = map_bool_chunks(c, test))
      if (!malformed) return r;
  }
  return map_bool(
      c, "col", [&](PyObject* s) { return p.contains(s); }, !p.literal,
      [&](const Utf8& u, bool& v) { return p.contains_kernel(u, v); });
}

py::object countt_fast(py::handle engine, py::handle row_count, py::handle col, py::handle counts) {
  Column c = text_column(engine, row_count, col);
  if (missing_scalar(counts)) return all_missing_int(c);
  Pattern p(counts);
  return map_int(
      c, "col", [&](PyObject* s, int64_t& v) { return p.count(s, v); },
      [&](const Utf8& u, int64_t& v) { return p.count_kernel(u, v); });
}

// --- STARTSWITH and ENDSWITH -----------------------------------------------------------

py::object affix_row(py::handle t, py::handle affix, const char* method) {
  if (float_or_none(t, "args") || missing_scalar(affix)) return py::none();
  return t.attr(method)(affix);
}

py::object affix_fast(py::handle engine, py::handle row_count, py::handle col, py::handle affix,
                      const char* method, int direction) {
  Column c = text_column(engine, row_count, col, true, /*ascii_scan=*/false);
  if (missing_scalar(affix)) return all_missing_bool(c);
  if (PyUnicode_Check(affix.ptr())) {
    PyObject* x = affix.ptr();
    Py_ssize_t m = 0;
    const char* ap = PyUnicode_AsUTF8AndSize(x, &m);
    if (!ap) mvl::clear_only(PyExc_UnicodeEncodeError);
    std::string bytes(ap ? ap : "", ap ? (size_t)m : 0);
    if (ap && c.arrow && (c.nullable || c.str_type)) {
      // Prefixes and suffixes of valid UTF-8 compare as bytes.
      const Py_ssize_t k = (Py_ssize_t)bytes.size();
      const char* b = bytes.data();
      auto test = [k, b, direction](const Utf8& u) {
        return k <= u.n && std::memcmp(direction < 0 ? u.p : u.p + u.n - k, b, (size_t)k) == 0;
      };
      if (py::object r = map_bool_chunks(c, test)) return r;
      py::object chunked = c.source.attr("array").attr("__arrow_array__")();
      py::list args;
      args.append(chunked);
      py::dict options;
      options["pattern"] = affix;
      return arrow_truths(c, arrow_sliced(direction < 0 ? "starts_with" : "ends_with", args, options));
    }
    return map_bool(
        c, "col",
        [=](PyObject* s) {
          Py_ssize_t r = PyUnicode_Tailmatch(s, x, 0, PY_SSIZE_T_MAX, direction);
          return r < 0 ? -1 : (int)r;
        },
        false,
        [&](const Utf8& u, bool& v) {
          // Prefixes and suffixes of valid UTF-8 compare as bytes.
          if (!ap) return 0;
          Py_ssize_t k = (Py_ssize_t)bytes.size();
          v = k <= u.n && std::memcmp(direction < 0 ? u.p : u.p + u.n - k, bytes.data(), (size_t)k) == 0;
          return 1;
        });
  }
  // A tuple of texts (or anything else) goes to the host method, which
  // accepts tuples and refuses other values with its own error.
  py::str empty("");
  empty.attr(method)(affix);
  StrMethod host(method);
  return map_bool(
      c, "col",
      [&](PyObject* s) {
        PyObject* r = host(s, affix.ptr());
        if (!r) return -1;
        int t = r == Py_True;
        Py_DECREF(r);
        return t;
      },
      true);
}

const bool text_match_registered = register_bodies({
    {"mvl_exact", impl<&exact>},
    {"mvl_exact_fast", impl<&exact_fast>},
    {"mvl_contains", impl<&contains>},
    {"mvl_contains_fast", impl<&contains_fast>},
    {"mvl_countt", impl<&countt>},
    {"mvl_countt_fast", impl<&countt_fast>},
    {"mvl_startswith",
     impl<+[](py::handle args, py::handle startswith) { return affix_row(args, startswith, "startswith"); }>},
    {"mvl_startswith_fast",
     impl<+[](py::handle engine, py::handle row_count, py::handle col, py::handle startswith) {
       return affix_fast(engine, row_count, col, startswith, "startswith", -1);
     }>},
    {"mvl_endswith",
     impl<+[](py::handle args, py::handle endswith) { return affix_row(args, endswith, "endswith"); }>},
    {"mvl_endswith_fast",
     impl<+[](py::handle engine, py::handle row_count, py::handle col, py::handle endswith) {
       return affix_fast(engine, row_count, col, endswith, "endswith", 1);
     }>},
});

}  // namespace
}  // namespace mvl::wrangle2
