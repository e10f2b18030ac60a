// LEFT, RIGHT, MID, LEN, SLICE and SLICE_REPL: cutting, replacing and
// counting characters, on the host's own slice rules.
#include "text_slice.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "row_columns.hpp"
#include "text_column.hpp"

namespace mvl::wrangle2 {
namespace {

py::object make_slice(py::handle start, py::handle stop, py::handle step = py::none()) {
  return steal(PySlice_New(start.ptr(), stop.ptr(), step.ptr()));
}

py::object cut(py::handle t, py::handle slice) { return steal(PyObject_GetItem(t.ptr(), slice.ptr())); }

// A slice resolved once and applied to every element.
struct Cut {
  static constexpr bool kBytesOnly = true;  // the byte form below
  py::object slice;
  Py_ssize_t start = 0, stop = 0, step = 1;
  explicit Cut(py::object s) : slice(std::move(s)) {
    if (PySlice_Unpack(slice.ptr(), &start, &stop, &step) < 0) throw py::error_already_set();
  }
  PyObject* operator()(PyObject* s) const {
    if (step != 1) return PyObject_GetItem(s, slice.ptr());
    Py_ssize_t a = start, b = stop;
    PySlice_AdjustIndices(PyUnicode_GET_LENGTH(s), &a, &b, 1);
    return PyUnicode_Substring(s, a, b);
  }
  // On UTF-8 bytes: the same bounds counted in code points, as byte
  // positions of the element.
  void span(const Utf8& u, Py_ssize_t& from, Py_ssize_t& to) const { utf8_span(u, start, stop, from, to); }
  int operator()(const Utf8& u, ArrowTextBuilder& out) const {
    if (step != 1) return 0;
    Py_ssize_t from, to;
    span(u, from, to);
    out.append_part(u, from, to);
    return 1;
  }
  // The chunk loop's form (map_text_chunks): a cut is never longer.
  int64_t bound(int64_t bytes, int64_t) const { return step == 1 ? bytes : -1; }
  char* write(const Utf8& u, char* q) const {
    Py_ssize_t from, to;
    span(u, from, to);
    return copy_text(q, u.p + from, (size_t)(to - from), u.end);
  }
};

// A count or start of LEFT or MID that differs by row: a column of whole
// numbers (another twin's too, whose floats stand for whole numbers beside
// its missing rows), or any other value, which the row form reads itself.
struct RowNumbers {
  py::object values, blanks, objects;
  const int64_t* ints = nullptr;
  const bool* missing = nullptr;
  PyObject** items = nullptr;
  py::handle constant;
  bool constant_int = false;
  int64_t constant_value = 0;

  RowNumbers(py::handle v, Py_ssize_t n) {
    if (!is_column(v)) {
      constant = v;
      if (PyLong_Check(v.ptr())) {
        int overflow = 0;
        const long long x = PyLong_AsLongLongAndOverflow(v.ptr(), &overflow);
        if (x == -1 && PyErr_Occurred()) throw py::error_already_set();
        constant_int = !overflow;
        constant_value = x;
      }
      return;
    }
    if (static_cast<Py_ssize_t>(py::len(v)) != n)
      mvl::raise(PyExc_ValueError, "a count or start column must have as many rows as the text column");
    py::object types = mvl::attr("pandas", "api").attr("types");
    py::object dtype = v.attr("dtype");
    py::object np = mvl::loaded("numpy");
    const bool ints_or_truths =
        truthy(types.attr("is_integer_dtype")(dtype)) || truthy(types.attr("is_bool_dtype")(dtype));
    const bool floats = !ints_or_truths && truthy(types.attr("is_float_dtype")(dtype));
    // Unsigned 64-bit numbers past int64 are read as the host's ints.
    const bool wide = ints_or_truths && mvl::str(dtype).find("uint64") != std::string::npos;
    if ((ints_or_truths && !wide) || floats) {
      py::object series = mvl::attr("pandas", "Series")(v, py::arg("copy") = false);
      py::object isna =
          np.attr("ascontiguousarray")(series.attr("isna")().attr("to_numpy")(py::arg("dtype") = "bool"));
      const bool any_missing = truthy(isna.attr("any")());
      if (floats) {
        // Floats are how a twin gives whole numbers beside a missing one (and
        // Dask in every partition of such a column), which no float column
        // can be told from: whole floats count as the numbers they hold, any
        // other float is the row form's to refuse.
        py::object f = series.attr("to_numpy")(py::arg("dtype") = "float64", py::arg("na_value") = 0.0);
        if (!truthy(np.attr("array_equal")(np.attr("trunc")(f), f)) ||
            !truthy(np.attr("less_equal")(np.attr("abs")(f), 9007199254740992.0).attr("all")())) {
          read_objects(v);
          return;
        }
        values = np.attr("ascontiguousarray")(f.attr("astype")("int64"));
      } else {
        values = np.attr("ascontiguousarray")(
            series.attr("to_numpy")(py::arg("dtype") = "int64", py::arg("na_value") = 0));
      }
      ints = static_cast<const int64_t*>(array_data(values));
      if (any_missing) {
        blanks = isna;
        missing = static_cast<const bool*>(array_data(blanks));
      }
      return;
    }
    read_objects(v);
  }

  void read_objects(py::handle v) {
    py::object object_type = mvl::attr("builtins", "object");
    objects = mvl::loaded("numpy").attr("ascontiguousarray")(
        mvl::attr("pandas", "Series")(v, py::arg("copy") = false)
            .attr("to_numpy")(py::arg("dtype") = object_type),
        py::arg("dtype") = object_type);
    items = static_cast<PyObject**>(array_data(objects));
  }

  // Row i's number: 1 a whole number in `out`, 0 missing, -1 another value
  // (in `other`, borrowed) for the row form to read.
  int at(Py_ssize_t i, int64_t& out, PyObject*& other) const {
    if (ints) {
      if (missing && missing[i]) return 0;
      out = ints[i];
      return 1;
    }
    PyObject* x = items ? items[i] : constant.ptr();
    if (!items && constant_int) {
      out = constant_value;
      return 1;
    }
    if (items) {
      if (PyLong_Check(x)) {
        int overflow = 0;
        const long long v = PyLong_AsLongLongAndOverflow(x, &overflow);
        if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
        if (!overflow) {
          out = v;
          return 1;
        }
      } else if (missing_scalar(x)) {
        return 0;
      }
    }
    other = x;
    return -1;
  }
};

// A bound of the host's slice of a 64-bit sum, held in its range: past
// either end it cuts as the end does.
Py_ssize_t slice_bound(__int128 v) {
  if (v > PY_SSIZE_T_MAX) return PY_SSIZE_T_MAX;
  if (v < PY_SSIZE_T_MIN) return PY_SSIZE_T_MIN;
  return static_cast<Py_ssize_t>(v);
}

PyObject* row_left(PyObject* t, PyObject* chars);
PyObject* row_mid(PyObject* t, PyObject* start, PyObject* how_many);

// LEFT (no `second`) or MID of every row where a count or start is a
// column: each text cut as the row form cuts it for the row's numbers, a
// row missing its text, count or start missing.
py::object cut_by_rows(py::handle engine, py::handle row_count, py::handle col, py::handle first,
                       py::handle second, bool is_mid) {
  Column c = text_column(engine, row_count, col, false);
  RowNumbers a(first, c.n);
  std::unique_ptr<RowNumbers> b;
  if (is_mid) b = std::make_unique<RowNumbers>(second, c.n);
  TextOut out(c);
  SignalCheck interrupts;
  for (Py_ssize_t i = 0; i < c.n; ++i) {
    interrupts.tick();
    PyObject* x = c[i];
    if (!PyUnicode_Check(x)) {
      out.missing(i, c.missing(x) ? x : not_text_na());
      continue;
    }
    int64_t u = 0, w = 0;
    PyObject *ou = nullptr, *ow = nullptr;
    const int ku = a.at(i, u, ou);
    const int kw = is_mid ? b->at(i, w, ow) : 1;
    if (ku == 0 || kw == 0) {
      out.missing(i, not_text_na());
      continue;
    }
    PyObject* r;
    if (ku < 0 || kw < 0) {
      // Any other value: the row form's own reading, and its error.
      py::object hu = ou ? py::reinterpret_borrow<py::object>(ou) : py::int_(u);
      if (!is_mid) {
        r = row_left(x, hu.ptr());
      } else {
        py::object hw = ow ? py::reinterpret_borrow<py::object>(ow) : py::int_(w);
        r = row_mid(x, hu.ptr(), hw.ptr());
      }
    } else {
      // t[:count] and t[start - 1:start + count - 1], with the host's clamping.
      Py_ssize_t from = 0, to = slice_bound(u);
      if (is_mid) {
        from = slice_bound(static_cast<__int128>(u) - 1);
        to = slice_bound(static_cast<__int128>(u) + w - 1);
      }
      PySlice_AdjustIndices(PyUnicode_GET_LENGTH(x), &from, &to, 1);
      r = PyUnicode_Substring(x, from, to < from ? from : to);
    }
    if (!r) throw py::error_already_set();
    out.put(i, r);
  }
  return out.finish();
}

py::object left(py::handle t, py::handle chars) {
  if (text_none(t, "t")) return py::none();
  return cut(t, make_slice(py::none(), chars));
}

py::object left_fast(py::handle engine, py::handle row_count, py::handle col, py::handle chars) {
  if (is_column(chars)) return cut_by_rows(engine, row_count, col, chars, py::none(), false);
  Column c = text_column(engine, row_count, col);
  Cut f(make_slice(py::none(), chars));
  if (py::object r = map_text_chunks(c, f)) return r;
  return map_text(c, "col", f, true, f);
}

py::object right(py::handle t, py::handle chars) {
  if (text_none(t, "t")) return py::none();
  py::object neg = steal(PyNumber_Negative(chars.ptr()));
  return cut(t, make_slice(neg, py::none()));
}

py::object mid_bounds(py::handle start, py::handle how_many) {
  py::int_ one(1);
  py::object lo = steal(PyNumber_Subtract(start.ptr(), one.ptr()));
  py::object sum = steal(PyNumber_Add(start.ptr(), how_many.ptr()));
  py::object hi = steal(PyNumber_Subtract(sum.ptr(), one.ptr()));
  return make_slice(lo, hi);
}

py::object mid(py::handle s, py::handle start, py::handle how_many) {
  if (text_none(s, "s")) return py::none();
  return cut(s, mid_bounds(start, how_many));
}

PyObject* row_left(PyObject* t, PyObject* chars) { return left(t, chars).release().ptr(); }

PyObject* row_mid(PyObject* t, PyObject* start, PyObject* how_many) {
  return mid(t, start, how_many).release().ptr();
}

py::object mid_fast(py::handle engine, py::handle row_count, py::handle s, py::handle start,
                    py::handle how_many) {
  if (is_column(start) || is_column(how_many))
    return cut_by_rows(engine, row_count, s, start, how_many, true);
  Column c = text_column(engine, row_count, s);
  Cut f(mid_bounds(start, how_many));
  if (py::object r = map_text_chunks(c, f)) return r;
  return map_text(c, "s", f, true, f);
}

py::object len(py::handle t) {
  if (text_none(t, "t")) return py::none();
  return py::int_(PyUnicode_GET_LENGTH(t.ptr()));
}

// LEN of the rows of an Arrow chunk: a block of ASCII texts (told by one
// test of its bytes) has the lengths of its offsets, the others count the
// bytes that start a character.
struct ArrowLengths {
  template <class T>
  void rows(const T* off, size_t from, size_t to, const ArrowChunk& ch, int64_t* out) const {
    const int64_t a0 = off[from], a1 = off[to];
    if (ascii_bytes(ch.data + a0, (Py_ssize_t)(a1 - a0))) {
      for (size_t j = from; j < to; ++j) out[j - from] = (int64_t)(off[j + 1] - off[j]);
      return;
    }
    for (size_t j = from; j < to; ++j)
      out[j - from] =
          utf8_chars_in(Utf8{ch.data + off[j], (Py_ssize_t)(off[j + 1] - off[j]), false, ch.data_end});
  }
};

py::object len_fast(py::handle engine, py::handle row_count, py::handle col) {
  // The chunk loop tests its blocks for ASCII itself.
  Column c = text_column(engine, row_count, col, true, false);
  if (py::object r = map_int_chunks(c, ArrowLengths{})) return r;
  return map_int(
      c, "col",
      [](PyObject* s, int64_t& v) {
        v = PyUnicode_GET_LENGTH(s);
        return true;
      },
      [](const Utf8& u, int64_t& v) {
        v = u.ascii ? u.n : utf8_chars_in(u);
        return 1;
      });
}

py::object slice(py::handle args, py::handle start, py::handle stop, py::handle step) {
  if (float_or_none(args, "args")) return py::none();
  return cut(args, make_slice(start, stop, step));
}

py::object slice_fast(py::handle engine, py::handle row_count, py::handle col, py::handle start,
                      py::handle stop, py::handle step) {
  Column c = text_column(engine, row_count, col);
  Cut f(make_slice(start, stop, step));
  if (py::object r = map_text_chunks(c, f)) return r;
  return map_text(c, "col", f, true, f);
}

// Replaces the characters from start to stop by repl. A missing bound means
// the start or the end of the text, and a stop below the start inserts repl
// at the start: no character of the text is ever written twice.
struct SliceRepl {
  py::object start, stop, repl, head, range;
  // The chunk loop's form, for bounds that are integers from 0 (counted
  // from the start, so no element's length is needed): -1 where not taken.
  Py_ssize_t from_char = -1, to_char = -1;
  const char* repl_p = nullptr;
  Py_ssize_t repl_n = 0;
  SliceRepl(py::handle st, py::handle sp, py::handle r) {
    start = py::reinterpret_borrow<py::object>(st);
    stop = py::reinterpret_borrow<py::object>(sp);
    repl = r.is_none() ? py::str("") : py::reinterpret_borrow<py::object>(r);
    if (!PyUnicode_Check(repl.ptr())) {
      std::string msg =
          std::string("can only concatenate str (not \"") + Py_TYPE(repl.ptr())->tp_name + "\") to str";
      mvl::type_error(msg);
    }
    head = make_slice(py::none(), start);
    range = make_slice(start, stop);
    if (PyLong_CheckExact(start.ptr()) && PyLong_CheckExact(stop.ptr())) {
      Py_ssize_t a = PyLong_AsSsize_t(start.ptr()), b = a < 0 ? -1 : PyLong_AsSsize_t(stop.ptr());
      if (PyErr_Occurred()) {
        mvl::clear_only(PyExc_OverflowError);
      } else if (a >= 0 && b >= 0) {
        repl_p = PyUnicode_AsUTF8AndSize(repl.ptr(), &repl_n);
        if (repl_p) {
          from_char = a;
          to_char = b;
        } else {
          mvl::clear_only(PyExc_UnicodeEncodeError);
        }
      }
    }
  }
  int64_t bound(int64_t bytes, int64_t rows) const {
    return from_char < 0 ? -1 : bytes + rows * (int64_t)repl_n;
  }
  // The characters before `start`, repl, then those from `stop` on, or
  // from `start` where none lies between them.
  char* write(const Utf8& u, char* q) const {
    Py_ssize_t a, b;
    if (u.ascii) {
      a = std::min(from_char, u.n);
      b = to_char > from_char ? a + std::min(to_char - from_char, u.n - a) : a;
    } else {
      a = utf8_at(u.p, u.n, from_char);
      b = to_char > from_char ? a + utf8_at(u.p + a, u.n - a, to_char - from_char) : a;
    }
    // Each piece written forward over the room the last one left past its end.
    q = copy_text(q, u.p, (size_t)a, u.end);
    std::memcpy(q, repl_p, (size_t)repl_n);
    q += repl_n;
    return copy_text(q, u.p + b, (size_t)(u.n - b), u.end);
  }
  PyObject* operator()(PyObject* s) const {
    py::handle x(s);
    py::object out = start.is_none() ? py::str("") : cut(x, head);
    out = steal(PyUnicode_Concat(out.ptr(), repl.ptr()));
    if (!stop.is_none()) {
      py::object mid = cut(x, range);
      py::handle from = PyUnicode_GET_LENGTH(mid.ptr()) == 0 ? start : stop;
      py::object tail = cut(x, make_slice(from, py::none()));
      out = steal(PyUnicode_Concat(out.ptr(), tail.ptr()));
    }
    return out.release().ptr();
  }
};

py::object slice_repl(py::handle args, py::handle start, py::handle stop, py::handle repl) {
  if (float_or_none(args, "args")) return py::none();
  SliceRepl f(start, stop, repl);
  return steal(f(args.ptr()));
}

py::object slice_repl_fast(py::handle engine, py::handle row_count, py::handle col, py::handle start,
                           py::handle stop, py::handle repl) {
  Column c = text_column(engine, row_count, col);
  SliceRepl f(start, stop, repl);
  if (py::object r = map_text_chunks(c, f)) return r;
  return map_text(c, "col", f);
}

}  // namespace

py::object right_objects(py::handle col, py::handle num_chars) {
  std::shared_ptr<ArrowText> t = arrow_texts(col);
  if (!t) return py::none();
  py::object start = steal(PyNumber_Negative(num_chars.ptr()));
  Cut f(make_slice(start, py::none()));
  if (py::object r = object_results(*t, f)) return r;
  return py::none();
}

namespace {

// RIGHT's cut with texts joined before and after it, as the host's + joins
// them: the row's cut written between the two in one go.
struct CutJoin {
  static constexpr bool kShortResults = true;  // the last few characters of each text
  Cut cut;
  std::string head, tail;  // UTF-8
  CutJoin(py::object slice, std::string h, std::string t)
      : cut(std::move(slice)), head(std::move(h)), tail(std::move(t)) {}
  int64_t bound(int64_t bytes, int64_t rows) const {
    return bytes + rows * (int64_t)(head.size() + tail.size());
  }
  char* write(const Utf8& u, char* q) const {
    Py_ssize_t from, to;
    cut.span(u, from, to);
    std::memcpy(q, head.data(), head.size());
    q = copy_text(q + head.size(), u.p + from, (size_t)(to - from), u.end);
    std::memcpy(q, tail.data(), tail.size());
    return q + tail.size();
  }
};

// A text's UTF-8 form; false (nothing set) for one the form cannot hold.
bool utf8_form(py::handle s, std::string& out) {
  Py_ssize_t n = 0;
  const char* p = PyUnicode_AsUTF8AndSize(s.ptr(), &n);
  if (!p) {
    mvl::clear_only(PyExc_UnicodeEncodeError);
    return false;
  }
  out.assign(p, (size_t)n);
  return true;
}

}  // namespace

py::object right_join_objects(py::handle col, py::handle num_chars, py::handle head, py::handle tail) {
  std::shared_ptr<ArrowText> t = arrow_texts(col);
  if (!t) return py::none();
  std::string h, e;
  if (!utf8_form(head, h) || !utf8_form(tail, e)) return py::none();
  py::object start = steal(PyNumber_Negative(num_chars.ptr()));
  CutJoin f(make_slice(start, py::none()), std::move(h), std::move(e));
  if (py::object r = object_results(*t, f)) return r;
  return py::none();
}

py::object replace_objects(py::handle col, py::handle start_num, py::handle num_chars, py::handle new_text) {
  std::shared_ptr<ArrowText> t = arrow_texts(col);
  if (!t) return py::none();
  // The slice replacement of k to k + c, as the row form's head and tail.
  py::object k = steal(PyNumber_Subtract(start_num.ptr(), py::int_(1).ptr()));
  py::object e = steal(PyNumber_Add(k.ptr(), num_chars.ptr()));
  SliceRepl f(k, e, new_text);
  if (py::object r = object_results(*t, f)) return r;
  return py::none();
}

namespace {

const bool text_slice_registered = register_bodies({
    {"mvl_left", impl<&left>},
    {"mvl_left_fast", impl<&left_fast>},
    {"mvl_right", impl<&right>},
    {"mvl_mid", impl<&mid>},
    {"mvl_mid_fast", impl<&mid_fast>},
    {"mvl_len", impl<&len>},
    {"mvl_len_fast", impl<&len_fast>},
    {"mvl_slice", impl<&slice>},
    {"mvl_slice_fast", impl<&slice_fast>},
    {"mvl_slice_repl", impl<&slice_repl>},
    {"mvl_slice_repl_fast", impl<&slice_repl_fast>},
});

}  // namespace
}  // namespace mvl::wrangle2
