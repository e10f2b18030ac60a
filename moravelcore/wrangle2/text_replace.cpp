// REPLACE, REPLACE2, SUBSTITUTE and SUBSTITUTE2: new text in place of a
// run of characters or of occurrences of a literal text.
#include "text_replace.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "row_columns.hpp"
#include "text_column.hpp"

namespace mvl::wrangle2 {
namespace {

py::object replace_host_int(py::handle v) { return steal(PyNumber_Long(v.ptr())); }

// REPLACE(t, start_num, num_chars, new_text): the num_chars characters from
// position start_num (counted from 1) give way to new_text. A start before
// the first character or a negative count would make the slice bounds count
// from the end and repeat part of the text, so both are refused.
// The common call, texts and small integers, as one new string. Null when
// the arguments are of another kind (the general path then decides).
PyObject* replace_plain(PyObject* t, PyObject* start, PyObject* count, PyObject* neu) {
  if (!PyUnicode_CheckExact(t) || !PyUnicode_CheckExact(neu) || !PyLong_CheckExact(start) ||
      !PyLong_CheckExact(count))
    return nullptr;
  int over = 0;
  long long s = PyLong_AsLongLongAndOverflow(start, &over);
  if (over || (s == -1 && PyErr_Occurred())) return nullptr;
  long long c = PyLong_AsLongLongAndOverflow(count, &over);
  if (over || (c == -1 && PyErr_Occurred()) || s < 1 || c < 0) return nullptr;
  const Py_ssize_t len = PyUnicode_GET_LENGTH(t);
  // Slice bounds as the host clamps them.
  const Py_ssize_t k = s - 1 < len ? (Py_ssize_t)(s - 1) : len;
  const Py_ssize_t e = c < len - k ? k + (Py_ssize_t)c : len;
  if (!PyUnicode_IS_ASCII(t) || !PyUnicode_IS_ASCII(neu)) {
    // The parts' own widths decide the result's.
    PyObject* head = PyUnicode_Substring(t, 0, k);
    if (!head) return nullptr;
    PyObject* left = PyUnicode_Concat(head, neu);
    Py_DECREF(head);
    if (!left) return nullptr;
    PyObject* tail = PyUnicode_Substring(t, e, len);
    if (!tail) {
      Py_DECREF(left);
      return nullptr;
    }
    PyObject* out = PyUnicode_Concat(left, tail);
    Py_DECREF(left);
    Py_DECREF(tail);
    return out;
  }
  const Py_ssize_t nn = PyUnicode_GET_LENGTH(neu);
  PyObject* out = PyUnicode_New(k + nn + (len - e), 127);
  if (!out) return nullptr;
  Py_UCS1* q = PyUnicode_1BYTE_DATA(out);
  const Py_UCS1* p = PyUnicode_1BYTE_DATA(t);
  std::memcpy(q, p, (size_t)k);
  std::memcpy(q + k, PyUnicode_1BYTE_DATA(neu), (size_t)nn);
  std::memcpy(q + k + nn, p + e, (size_t)(len - e));
  return out;
}

py::object replace(py::handle t, py::handle start_num, py::handle num_chars, py::handle new_text) {
  if (PyObject* r = replace_plain(t.ptr(), start_num.ptr(), num_chars.ptr(), new_text.ptr())) return steal(r);
  if (PyErr_Occurred()) throw py::error_already_set();
  bool t_missing = text_none(t, "t");
  bool new_missing = text_none(new_text, "new_text");
  if (t_missing || new_missing) return py::none();
  py::object start = replace_host_int(start_num);
  py::object count = replace_host_int(num_chars);
  if (holds(start, Py_LT, py::int_(1)))
    mvl::value_error("REPLACE start_num must be 1 or more, got " + mvl::repr(start));
  if (holds(count, Py_LT, py::int_(0)))
    mvl::value_error("REPLACE num_chars must not be negative, got " + mvl::repr(count));
  py::object k = steal(PyNumber_Subtract(start.ptr(), py::int_(1).ptr()));
  py::object e = steal(PyNumber_Add(k.ptr(), count.ptr()));
  py::object head = steal(PyObject_GetItem(t.ptr(), steal(PySlice_New(nullptr, k.ptr(), nullptr)).ptr()));
  py::object tail = steal(PyObject_GetItem(t.ptr(), steal(PySlice_New(e.ptr(), nullptr, nullptr)).ptr()));
  py::object out = steal(PyUnicode_Concat(head.ptr(), new_text.ptr()));
  return steal(PyUnicode_Concat(out.ptr(), tail.ptr()));
}

// The replacement count: all occurrences for None, else an integer index.
Py_ssize_t max_count(py::handle v) {
  if (v.is_none()) return -1;
  py::object i = steal(PyNumber_Index(v.ptr()));
  Py_ssize_t n = PyLong_AsSsize_t(i.ptr());
  if (n == -1 && PyErr_Occurred()) throw py::error_already_set();
  return n;
}

py::object replace2_row(py::handle t, py::handle old, py::handle neu, py::handle count) {
  bool m1 = text_none(t, "t"), m2 = text_none(old, "old"), m3 = text_none(neu, "new");
  if (m1 || m2 || m3) return py::none();
  return steal(PyUnicode_Replace(t.ptr(), old.ptr(), neu.ptr(), max_count(count)));
}

// find_bytes, with a one-byte text looked for in a short rest byte by byte:
// data columns' texts are short, and a call of memchr costs more there.
inline Py_ssize_t find_in(const Utf8& u, Py_ssize_t from, const char* op, Py_ssize_t ob) {
  if (ob == 1 && u.n - from <= 32) {
    for (Py_ssize_t i = from; i < u.n; ++i)
      if (u.p[i] == op[0]) return i;
    return -1;
  }
  return find_bytes(u.p, u.n, from, op, ob);
}

// Literal replacement of a non-empty old text on UTF-8 bytes: matches of
// valid UTF-8 start on characters, so replacing bytes replaces what the
// host replaces. The chunk loop's form (map_text_chunks) and the builder's.
struct LiteralReplace {
  static constexpr bool kBytesOnly = true;
  const char* op = nullptr;  // null: not taken here (no old text, or one UTF-8 cannot hold)
  const char* wp = nullptr;
  Py_ssize_t ob = 0, wb = 0, n = -1;  // n: at most this many, all when negative
  // The most matches one chunk's texts hold (for a new text longer than
  // the old one): each result is at most that many times longer. Until
  // counted, as many as the bytes hold.
  int64_t most_hits = INT64_MAX;

  LiteralReplace(PyObject* o, PyObject* w, Py_ssize_t count) : n(count) {
    op = PyUnicode_AsUTF8AndSize(o, &ob);
    wp = op ? PyUnicode_AsUTF8AndSize(w, &wb) : nullptr;
    if (!wp) {
      mvl::clear_only(PyExc_UnicodeEncodeError);
      op = nullptr;
    }
    if (ob == 0) op = nullptr;
  }
  // Counted over each chunk's bytes as one text: the non-overlapping
  // matches found from the left are the most any split of them holds.
  void count_hits(const std::vector<ArrowChunk>& chunks) {
    if (!op || wb <= ob) return;
    most_hits = 0;
    for (const ArrowChunk& ch : chunks) {
      int64_t lo = ch.off64 ? ch.off64[ch.offset] : ch.off32[ch.offset];
      int64_t hi = ch.off64 ? ch.off64[ch.offset + ch.length] : ch.off32[ch.offset + ch.length];
      int64_t hits = 0;
      for (Py_ssize_t i = 0;;) {
        i = find_bytes(ch.data + lo, (Py_ssize_t)(hi - lo), i, op, ob);
        if (i < 0) break;
        ++hits;
        i += ob;
      }
      most_hits = std::max(most_hits, hits);
    }
  }
  int64_t bound(int64_t bytes, int64_t rows) const {
    if (!op) return -1;
    if (wb <= ob || n == 0) return bytes;
    int64_t hits = std::min(most_hits, bytes / ob);
    if (n > 0 && rows <= INT64_MAX / n) hits = std::min(hits, rows * (int64_t)n);
    return bytes + hits * (int64_t)(wb - ob);
  }
  char* write(const Utf8& u, char* q) const {
    if (ob == 1 && wb == 1 && n < 0) {
      // One byte for another, everywhere: a translation of the bytes.
      const char a = op[0], b = wp[0];
      for (Py_ssize_t i = 0; i < u.n; ++i) q[i] = u.p[i] == a ? b : u.p[i];
      return q + u.n;
    }
    Py_ssize_t from = 0, done = 0;
    for (Py_ssize_t i = 0; n < 0 || done < n;) {
      Py_ssize_t h = find_in(u, i, op, ob);
      if (h < 0) break;
      std::memcpy(q, u.p + from, (size_t)(h - from));
      q += h - from;
      std::memcpy(q, wp, (size_t)wb);
      q += wb;
      from = i = h + ob;
      ++done;
    }
    return copy_text(q, u.p + from, (size_t)(u.n - from), u.end);
  }
  // The builder's form: the same, into room asked for each element.
  int operator()(const Utf8& u, ArrowTextBuilder& out) const {
    if (!op) return 0;
    Py_ssize_t hits = 0;
    if (wb > ob)
      for (Py_ssize_t i = 0; (n < 0 || hits < n);) {
        i = find_in(u, i, op, ob);
        if (i < 0) break;
        ++hits;
        i += ob;
      }
    size_t room = (size_t)u.n + (size_t)hits * (size_t)(wb - ob) + 16;
    char* q = out.open(room);
    char* end = write(u, q);
    out.close((size_t)(end - q), room);
    return 1;
  }
};

// Literal replacement over a column, as the row-wise form does.
py::object replace2_twin(py::handle engine, py::handle row_count, py::handle col, py::handle old,
                         py::handle neu, py::handle count) {
  bool m_old = single_text_missing(old, "old");
  bool m_new = single_text_missing(neu, "new");
  Column c = text_column(engine, row_count, col);
  Py_ssize_t n = max_count(count);
  if (m_old || m_new) return all_missing_text(c);
  PyObject* o = old.ptr();
  PyObject* w = neu.ptr();
  LiteralReplace k(o, w, n);
  if (c.arrow) {
    k.count_hits(c.arrow->chunks);
    if (py::object r = map_text_chunks(c, k)) return r;
  }
  return map_text(
      c, "col", [=](PyObject* s) { return PyUnicode_Replace(s, o, w, n); }, true, k);
}

// SUBSTITUTE(text, old_text, new_text, instance_num): all occurrences for
// instance 0, else only the occurrence with that number (occurrences may
// overlap: each search starts one character after the previous match).
py::object substitute(py::handle text, py::handle old_text, py::handle new_text, py::handle instance_num) {
  bool m1 = text_none(text, "text"), m2 = text_none(old_text, "old_text"),
       m3 = text_none(new_text, "new_text");
  if (m1 || m2 || m3) return py::none();
  PyObject* s = text.ptr();
  PyObject* old = old_text.ptr();
  if (holds(instance_num, Py_EQ, py::int_(0))) return steal(PyUnicode_Replace(s, old, new_text.ptr(), -1));
  py::object idx = steal(PyNumber_Index(instance_num.ptr()));
  if (holds(idx, Py_LT, py::int_(0))) return py::reinterpret_borrow<py::object>(text);
  int overflow = 0;
  long long wanted = PyLong_AsLongLongAndOverflow(idx.ptr(), &overflow);
  if (overflow) return py::reinterpret_borrow<py::object>(text);  // more occurrences than any text has
  Py_ssize_t len = PyUnicode_GET_LENGTH(s);
  Py_ssize_t pos = -1;
  for (long long k = 0; k < wanted; ++k) {
    Py_ssize_t r = PyUnicode_Find(s, old, pos + 1, len, 1);
    if (r == -2) throw py::error_already_set();
    if (r < 0) return py::reinterpret_borrow<py::object>(text);
    pos = r;
  }
  if (pos < 0) return py::reinterpret_borrow<py::object>(text);
  py::object head = steal(PyUnicode_Substring(s, 0, pos));
  py::object tail = steal(PyUnicode_Substring(s, pos + PyUnicode_GET_LENGTH(old), len));
  py::object out = steal(PyUnicode_Concat(head.ptr(), new_text.ptr()));
  return steal(PyUnicode_Concat(out.ptr(), tail.ptr()));
}

// The one occurrence of a literal text with a given number (from 1)
// replaced, occurrences counted overlapping, on UTF-8 bytes: a match of a
// non-empty valid UTF-8 text starts on a character, so the search from the
// byte after a match's first one is the host's from the next character.
struct NthReplace {
  static constexpr bool kBytesOnly = true;
  const char* op = nullptr;  // null: not taken here (a text UTF-8 cannot hold)
  const char* wp = nullptr;
  Py_ssize_t ob = 0, wb = 0;
  Py_ssize_t nth = 0;  // 1 or more

  NthReplace(PyObject* o, PyObject* w, Py_ssize_t k) : nth(k) {
    op = PyUnicode_AsUTF8AndSize(o, &ob);
    wp = op ? PyUnicode_AsUTF8AndSize(w, &wb) : nullptr;
    if (!wp) {
      mvl::clear_only(PyExc_UnicodeEncodeError);
      op = nullptr;
    }
  }
  // Where the occurrence starts in the element, or -1 when it has fewer.
  Py_ssize_t at(const Utf8& u) const {
    if (ob == 0) {
      // An empty old text is found before every character and at the end.
      Py_ssize_t chars = all_ascii(u) ? u.n : utf8_chars(u.p, u.n);
      if (nth - 1 > chars) return -1;
      return u.ascii ? nth - 1 : utf8_at(u.p, u.n, nth - 1);
    }
    Py_ssize_t pos = -1;
    for (Py_ssize_t k = 0; k < nth; ++k) {
      pos = find_in(u, pos + 1, op, ob);
      if (pos < 0) return -1;
    }
    return pos;
  }
  int64_t bound(int64_t bytes, int64_t rows) const {
    if (!op) return -1;
    return wb <= ob ? bytes : bytes + rows * (int64_t)(wb - ob);
  }
  char* write(const Utf8& u, char* q) const {
    Py_ssize_t h = at(u);
    if (h < 0) return copy_text(q, u.p, (size_t)u.n, u.end);
    std::memcpy(q, u.p, (size_t)h);
    std::memcpy(q + h, wp, (size_t)wb);
    q += h + wb;
    return copy_text(q, u.p + h + ob, (size_t)(u.n - h - ob), u.end);
  }
  int operator()(const Utf8& u, ArrowTextBuilder& out) const {
    if (!op) return 0;
    size_t room = (size_t)u.n + (size_t)std::max<Py_ssize_t>(wb, 0) + 16;
    char* q = out.open(room);
    out.close((size_t)(write(u, q) - q), room);
    return 1;
  }
};

}  // namespace

py::object substitute_rows(py::handle engine, py::handle row_count, py::handle col, py::handle old,
                           py::handle neu, py::handle instance) {
  bool m_old = single_text_missing(old, "old_text");
  bool m_new = single_text_missing(neu, "new_text");
  Column c = text_column(engine, row_count, col);
  if (m_old || m_new) return all_missing_text(c);
  // All occurrences for 0; none for a negative number or one past any
  // text's length (each occurrence takes a character at least, or an
  // empty old text one position).
  py::object idx = steal(PyNumber_Index(instance.ptr()));
  int over = 0;
  long long k = PyLong_AsLongLongAndOverflow(idx.ptr(), &over);
  if (k == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (!over && k == 0) return replace2_twin(engine, row_count, col, old, neu, py::none());
  // The first occurrence is the one the host's replace of one finds, an
  // empty old text's included (before the first character).
  if (!over && k == 1) return replace2_twin(engine, row_count, col, old, neu, py::int_(1));
  PyObject* o = old.ptr();
  PyObject* w = neu.ptr();
  py::object self = py::reinterpret_borrow<py::object>(instance);
  if (over || k < 0 || k > PY_SSIZE_T_MAX / 2) {
    return map_text(
        c, "col", [](PyObject* s) { return Py_NewRef(s); }, false);
  }
  NthReplace f(o, w, (Py_ssize_t)k);
  if (c.arrow)
    if (py::object r = map_text_chunks(c, f)) return r;
  return map_text(
      c, "col",
      [&](PyObject* s) -> PyObject* {
        try {
          return substitute(s, o, w, self).release().ptr();
        } catch (py::error_already_set& e) {
          e.restore();
          return nullptr;
        }
      },
      true, f);
}

py::object replace_rows(py::handle engine, py::handle row_count, py::handle col, py::handle start,
                        py::handle count, py::handle neu) {
  Column c = text_column(engine, row_count, col);
  Column r = text_column(engine, row_count, neu);
  if (r.n != c.n) mvl::value_error("REPLACE: the new texts and the texts differ in length");
  int over = 0;
  long long s = PyLong_AsLongLongAndOverflow(start.ptr(), &over);
  if (s == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (!over && s < 1) mvl::value_error("REPLACE start_num must be 1 or more, got " + mvl::repr(start));
  const Py_ssize_t k = over ? PY_SSIZE_T_MAX : (Py_ssize_t)std::min<long long>(s - 1, PY_SSIZE_T_MAX);
  long long cv = PyLong_AsLongLongAndOverflow(count.ptr(), &over);
  if (cv == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (!over && cv < 0) mvl::value_error("REPLACE num_chars must not be negative, got " + mvl::repr(count));
  const Py_ssize_t len = over ? PY_SSIZE_T_MAX : (Py_ssize_t)std::min<long long>(cv, PY_SSIZE_T_MAX);
  TextOut out(c);
  SignalCheck interrupts;
  if (c.arrow && r.arrow) {
    // Bytes from both: the head up to character k, the new text, the tail
    // from character k + len (or from k where that range is empty).
    ArrowTextBuilder& b = *out.arrow();
    ArrowCursor ct(*c.arrow), cr(*r.arrow);
    Utf8 t, w;
    for (Py_ssize_t i = 0; i < c.n; ++i) {
      interrupts.tick();
      bool has_t = ct.next(t), has_w = cr.next(w);
      if (!has_t || !has_w) {
        b.null();
        continue;
      }
      Py_ssize_t a = t.ascii ? std::min(k, t.n) : utf8_at(t.p, t.n, k);
      Py_ssize_t e = len == 0 ? a : a + (t.ascii ? std::min(len, t.n - a) : utf8_at(t.p + a, t.n - a, len));
      size_t size = (size_t)(a + w.n + (t.n - e));
      char* q = b.open(size);
      std::memcpy(q, t.p, (size_t)a);
      std::memcpy(q + a, w.p, (size_t)w.n);
      std::memcpy(q + a + w.n, t.p + e, (size_t)(t.n - e));
      b.close();
    }
    return out.finish();
  }
  // Host texts for either kind: the row form's own on each pair.
  py::object start_obj = py::reinterpret_borrow<py::object>(start);
  py::object count_obj = py::reinterpret_borrow<py::object>(count);
  auto element = [](const Column& from, std::unique_ptr<ArrowCursor>& cur, Py_ssize_t i) -> py::object {
    if (!from.arrow) {
      PyObject* x = from[i];
      if (PyUnicode_Check(x)) return py::reinterpret_borrow<py::object>(x);
      return py::object();
    }
    Utf8 u;
    if (!cur->next(u)) return py::object();
    PyObject* s = host_text(u);
    if (!s) throw py::error_already_set();
    return steal(s);
  };
  std::unique_ptr<ArrowCursor> ct, cr;
  if (c.arrow) ct = std::make_unique<ArrowCursor>(*c.arrow);
  if (r.arrow) cr = std::make_unique<ArrowCursor>(*r.arrow);
  for (Py_ssize_t i = 0; i < c.n; ++i) {
    interrupts.tick();
    py::object t = element(c, ct, i), w = element(r, cr, i);
    if (!t || !w) {
      out.missing(i, Py_None);
      continue;
    }
    out.put(i, replace(t, start_obj, count_obj, w).release().ptr());
  }
  return out.finish();
}

py::object substitute_objects(py::handle col, py::handle old, py::handle neu, py::handle instance) {
  if (!PyUnicode_Check(old.ptr()) || !PyUnicode_Check(neu.ptr())) return py::none();
  std::shared_ptr<ArrowText> t = arrow_texts(col);
  if (!t) return py::none();
  py::object idx = steal(PyNumber_Index(instance.ptr()));
  int over = 0;
  long long k = PyLong_AsLongLongAndOverflow(idx.ptr(), &over);
  if (k == -1 && PyErr_Occurred()) throw py::error_already_set();
  py::object r;
  if (over || k < 0 || k > PY_SSIZE_T_MAX / 2) {
    // No occurrence has that number: every text unchanged.
    r = object_results(*t, SameText{});
  } else if (k <= 1) {
    // Every occurrence for 0; the first is the one the host's replace of
    // one finds.
    r = object_results(*t, LiteralReplace(old.ptr(), neu.ptr(), k == 0 ? -1 : 1));
  } else {
    r = object_results(*t, NthReplace(old.ptr(), neu.ptr(), (Py_ssize_t)k));
  }
  return r ? r : py::none();
}

namespace {

const bool text_replace_registered = register_bodies({
    {"mvl_replace", impl<&replace>},
    {"mvl_replace2", impl<&replace2_row>},
    {"mvl_replace2_fast", impl<&replace2_twin>},
    {"mvl_substitute", impl<&substitute>},
    {"mvl_substitute2", impl<+[](py::handle t, py::handle old, py::handle neu) {
       return replace2_row(t, old, neu, py::none());
     }>},
    {"mvl_substitute2_fast",
     impl<+[](py::handle engine, py::handle row_count, py::handle t, py::handle old, py::handle neu) {
       return replace2_twin(engine, row_count, t, old, neu, py::none());
     }>},
});

}  // namespace
}  // namespace mvl::wrangle2
