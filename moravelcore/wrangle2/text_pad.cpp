// PAD, LJUST, RJUST, ZFILL and REPT: widening texts to a width and
// repeating them, within the size bound of one formula call.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "text_column.hpp"

namespace mvl::wrangle2 {
namespace {

// Refuses a width that would build a text beyond the bound.
void check_width(py::handle width, const char* fn) {
  if (!PyLong_Check(width.ptr())) return;
  int overflow = 0;
  long long w = PyLong_AsLongLongAndOverflow(width.ptr(), &overflow);
  if (overflow > 0 || (overflow == 0 && w > kMaxTextChars)) check_text_size(1e300, fn);
}

enum Side { Right = 0, Left = 1, Both = 2, Bad = 3 };

// PAD's side: "right" fills on the right, "left" on the left, "both" on both.
Side side_of(py::handle side) {
  if (PyUnicode_Check(side.ptr())) {
    if (PyUnicode_CompareWithASCIIString(side.ptr(), "right") == 0) return Right;
    if (PyUnicode_CompareWithASCIIString(side.ptr(), "left") == 0) return Left;
    if (PyUnicode_CompareWithASCIIString(side.ptr(), "both") == 0) return Both;
  }
  return Bad;
}

[[noreturn]] void bad_side(py::handle side) {
  mvl::value_error("PAD side must be 'left', 'right' or 'both', got " + mvl::repr(side));
}

const char* pad_method(Side s) { return s == Right ? "ljust" : s == Left ? "rjust" : "center"; }

// Padding to a width, as the host's ljust/rjust/center/zfill place the fill.
struct Pad {
  Side side;
  bool zeros;
  Py_ssize_t width = 0;
  Py_UCS4 fill = ' ';
  py::object method;
  Pad(Side s, py::handle w, py::handle fillchar, bool z) : side(s), zeros(z) {
    py::object idx = steal(PyNumber_Index(w.ptr()));
    check_width(idx, zeros ? "ZFILL" : "PAD");
    width = PyLong_AsSsize_t(idx.ptr());
    if (width == -1 && PyErr_Occurred()) throw py::error_already_set();
    if (zeros) {
      fill = '0';
      method = py::str("zfill");
    } else {
      // The host's own checks and messages for the fill character.
      py::str("").attr(pad_method(s))(0, fillchar);
      fill = PyUnicode_READ_CHAR(fillchar.ptr(), 0);
      method = py::str(pad_method(s));
    }
    py::object f = steal(PyUnicode_FromOrdinal((int)fill));
    Py_ssize_t k = 0;
    const char* p = PyUnicode_AsUTF8AndSize(f.ptr(), &k);
    if (p)
      fill_bytes.assign(p, (size_t)k);
    else
      mvl::clear_only(PyExc_UnicodeEncodeError);  // a lone surrogate: no UTF-8 form, no byte path
  }
  std::string fill_bytes;
  // On UTF-8 bytes: widths count characters; the fill is copied as bytes.
  int operator()(const Utf8& u, ArrowTextBuilder& out) const {
    if (fill_bytes.empty()) return 0;
    Py_ssize_t n = u.ascii ? u.n : utf8_chars(u.p, u.n);
    if (n >= width) {
      out.append_part(u, 0, u.n);
      return 1;
    }
    char* q = out.open((size_t)u.n + (size_t)(width - n) * fill_bytes.size());
    place(u, n, q, [](char* to, const char* from, size_t k) {
      std::memcpy(to, from, k);
      return to + k;
    });
    out.close();
    return 1;
  }
  // The chunk loop's form (map_text_chunks): at most `width` fills an
  // element. The bound passes the result by at most the chunk's bytes and
  // its blanks' fills (pages never written are never backed), so only
  // chunks whose bound would pass a GB take the builder: a quarter of a GB
  // sent PAD(20) of 10^7 short texts (300 MB) to it, 1.3 times Arrow's own.
  int64_t bound(int64_t bytes, int64_t rows) const {
    if (fill_bytes.empty()) return -1;
    double b =
        (double)bytes + (double)rows * (double)std::max<Py_ssize_t>(width, 0) * (double)fill_bytes.size();
    return b > 1073741824.0 && b > 2.0 * (double)bytes ? -1 : (int64_t)b;
  }
  char* write(const Utf8& u, char* q) const {
    Py_ssize_t n = u.ascii ? u.n : utf8_chars_in(u);
    if (n >= width) return copy_text(q, u.p, (size_t)u.n, u.end);
    return place(u, n, q, [&u](char* to, const char* from, size_t k) { return copy_text(to, from, k, u.end); });
  }
  // Writes the text of n characters (fewer than width) padded to width at q,
  // its bytes copied by copy(to, from, count), which returns their end; the
  // end of what it wrote. zfill's zeros go after a leading sign.
  template <class Copy>
  char* place(const Utf8& u, Py_ssize_t n, char* q, Copy copy) const {
    Py_ssize_t marg = width - n;
    if (zeros && n > 0 && (u.p[0] == '+' || u.p[0] == '-')) {
      q[0] = u.p[0];
      std::memset(q + 1, '0', (size_t)marg);
      return copy(q + 1 + marg, u.p + 1, (size_t)(u.n - 1));
    }
    Py_ssize_t left = side == Right ? 0 : side == Left ? marg : marg / 2 + (marg & width & 1);
    const size_t fb = fill_bytes.size();
    auto put_fill = [&](Py_ssize_t k) {
      if (fb == 1) {
        std::memset(q, fill_bytes[0], (size_t)k);
        q += k;
      } else {
        for (Py_ssize_t j = 0; j < k; ++j, q += fb) std::memcpy(q, fill_bytes.data(), fb);
      }
    };
    put_fill(left);
    q = copy(q, u.p, (size_t)u.n);
    put_fill(marg - left);
    return q;
  }
  // Room the padded texts of a column take, as a first reservation.
  int64_t hint(const Column& c) const {
    if (!c.arrow) return -1;
    double b =
        (double)c.arrow->bytes + (double)c.n * (double)width * (double)std::max<size_t>(fill_bytes.size(), 1);
    return (int64_t)std::min(b, 268435456.0);
  }
  PyObject* operator()(PyObject* s) const {
    Py_ssize_t n = PyUnicode_GET_LENGTH(s);
    if (n >= width) {
      if (PyUnicode_CheckExact(s)) {
        Py_INCREF(s);
        return s;
      }
      return PyUnicode_Substring(s, 0, n);
    }
    // zfill moves a leading sign ahead of the zeros: the host does that.
    if (zeros && n > 0) {
      Py_UCS4 c0 = PyUnicode_READ_CHAR(s, 0);
      if (c0 == '+' || c0 == '-') return PyObject_CallMethodOneArg(s, method.ptr(), py::int_(width).ptr());
    }
    Py_ssize_t marg = width - n;
    Py_ssize_t left = side == Right ? 0 : side == Left ? marg : marg / 2 + (marg & width & 1);
    if (fill < 128 && PyUnicode_IS_ASCII(s)) {
      PyObject* r = PyUnicode_New(width, 127);
      if (!r) return nullptr;
      unsigned char* q = PyUnicode_1BYTE_DATA(r);
      std::memset(q, (int)fill, (size_t)left);
      std::memcpy(q + left, PyUnicode_1BYTE_DATA(s), (size_t)n);
      std::memset(q + left + n, (int)fill, (size_t)(marg - left));
      return r;
    }
    Py_UCS4 maxc = PyUnicode_MAX_CHAR_VALUE(s);
    if (fill > maxc) maxc = fill;
    PyObject* r = PyUnicode_New(width, maxc);
    if (!r) return nullptr;
    if ((left && PyUnicode_Fill(r, 0, left, fill) < 0) || PyUnicode_CopyCharacters(r, left, s, 0, n) < 0 ||
        (marg - left && PyUnicode_Fill(r, left + n, marg - left, fill) < 0)) {
      Py_DECREF(r);
      return nullptr;
    }
    return r;
  }
};

py::object pad(py::handle args, py::handle width, py::handle side, py::handle fillchar) {
  if (float_or_none(args, "args") || missing_scalar(side)) return py::none();
  Side s = side_of(side);
  if (s == Bad) bad_side(side);
  check_width(width, "PAD");
  return args.attr(pad_method(s))(width, fillchar);
}

py::object just(py::handle args, py::handle width, py::handle fillchar, const char* method) {
  if (float_or_none(args, "args")) return py::none();
  check_width(width, method[0] == 'l' ? "LJUST" : "RJUST");
  return args.attr(method)(width, fillchar);
}

py::object zfill(py::handle args, py::handle width) {
  if (float_or_none(args, "args")) return py::none();
  check_width(width, "ZFILL");
  return args.attr("zfill")(width);
}

py::object pad_fast(py::handle engine, py::handle row_count, py::handle col, py::handle width,
                    py::handle side, py::handle fillchar) {
  Column c = text_column(engine, row_count, col);
  if (missing_scalar(side)) return all_missing_text(c);
  Side s = side_of(side);
  if (s == Bad) bad_side(side);
  Pad f(s, width, fillchar, false);
  if (py::object r = map_text_chunks(c, f)) return r;
  return map_text(c, "col", f, true, f, f.hint(c));
}

// Arrow's own padding on an Arrow column, where pyarrow has it: the fill
// placed as the host's ljust, rjust and zfill place it (zfill's after a
// leading sign), widths counted in code points. Null for centring (the loop
// is quicker) and for a fill UTF-8 cannot hold.
py::object arrow_pad(const Column& c, const Pad& f) {
  if (!c.arrow || f.width < 0 || f.side == Both || (f.fill >= 0xD800 && f.fill <= 0xDFFF)) return {};
  const char* kernel = f.zeros ? "utf8_zfill" : f.side == Right ? "utf8_rpad" : "utf8_lpad";
  if (!mvl::has_attr(mvl::imp("pyarrow.compute"), kernel)) return {};
  py::dict options;
  options["width"] = py::int_(f.width);
  options["padding"] = py::reinterpret_steal<py::object>(PyUnicode_FromOrdinal((int)f.fill));
  return arrow_text_kernel(c, kernel, options);
}

template <Side s>
py::object just_fast(py::handle engine, py::handle row_count, py::handle col, py::handle width,
                     py::handle fillchar) {
  Column c = text_column(engine, row_count, col);
  Pad f(s, width, fillchar, false);
  if (py::object r = map_text_chunks(c, f)) return r;
  if (py::object r = arrow_pad(c, f)) return r;
  return map_text(c, "col", f, true, f, f.hint(c));
}

py::object zfill_fast(py::handle engine, py::handle row_count, py::handle col, py::handle width) {
  Column c = text_column(engine, row_count, col);
  Pad f(Left, width, py::none(), true);
  if (py::object r = map_text_chunks(c, f)) return r;
  if (py::object r = arrow_pad(c, f)) return r;
  return map_text(c, "col", f, true, f, f.hint(c));
}

// --- REPT ----------------------------------------------------------------------------

// The number of copies: an integer (a boolean serves) or a float holding a
// finite whole number. Returns false for a missing count.
bool copies(PyObject* n, long long& out) {
  py::handle h(n);
  if (PyFloat_Check(n) || (!PyLong_Check(n) && !PyUnicode_Check(n) && mvl::has_attr(n, "__float__") &&
                           !mvl::has_attr(n, "__index__"))) {
    double d = mvl::as_double(n);
    if (std::isnan(d)) return false;
    if (!std::isfinite(d) || d != std::floor(d))
      mvl::value_error("REPT needs a finite whole number of copies, got " + mvl::repr(h));
    if (d > 9e18) check_text_size(1e300, "REPT");
    out = d < 0 ? 0 : (long long)d;
    return true;
  }
  if (missing_scalar(h)) return false;
  PyObject* idx = PyNumber_Index(n);
  if (!idx) {
    mvl::clear_only();
    std::string msg = std::string("REPT needs a whole number of copies, got ") + Py_TYPE(n)->tp_name;
    mvl::type_error(msg);
  }
  int overflow = 0;
  out = PyLong_AsLongLongAndOverflow(idx, &overflow);
  Py_DECREF(idx);
  if (overflow > 0) check_text_size(1e300, "REPT");
  if (overflow < 0 || out < 0) out = 0;
  return true;
}

// One multiplication of the text, after the size check.
PyObject* repeat(PyObject* t, long long k) {
  Py_ssize_t len = PyUnicode_GET_LENGTH(t);
  if (k > 0 && len > 0) check_text_size((double)len * (double)k, "REPT");
  return PySequence_Repeat(t, (Py_ssize_t)(len == 0 ? 0 : k));
}

py::object rept(py::handle t, py::handle n) {
  if (text_none(t, "t")) return py::none();
  long long k = 0;
  if (!copies(n.ptr(), k)) return py::none();
  return steal(repeat(t.ptr(), k));
}

// `k` copies of every text of an Arrow column by Arrow's own repeat, where
// no copy can pass the bound on a text's size (its bytes bound its
// characters) nor the offsets of the column's type; else null.
py::object arrow_repeat(const Column& c, long long k) {
  if (!c.arrow || !c.source) return {};
  // All the column's bytes bound its longest text: the offsets are read
  // only where those copies could pass the bound.
  int64_t longest = c.arrow->bytes;
  bool read_offsets = (double)longest * (double)k > (double)kMaxTextChars;
  if (read_offsets) longest = 0;
  for (const ArrowChunk& ch : c.arrow->chunks) {
    if (!read_offsets) break;
    if (ch.off64) {
      const int64_t* o = ch.off64 + ch.offset;
      for (int64_t j = 0; j < ch.length; ++j) longest = std::max<int64_t>(longest, o[j + 1] - o[j]);
    } else {
      const int32_t* o = ch.off32 + ch.offset;
      for (int64_t j = 0; j < ch.length; ++j) longest = std::max<int64_t>(longest, (int64_t)o[j + 1] - o[j]);
    }
  }
  if ((double)longest * (double)k > (double)kMaxTextChars) return {};
  // No copy passes the bound: the chunk loop, where the copies of a chunk
  // take less than 2 GB.
  struct Copies {
    long long k;
    int64_t bound(int64_t bytes, int64_t) const {
      double b = (double)bytes * (double)std::max(k, 0LL);
      return b > 2147483647.0 ? -1 : (int64_t)b;
    }
    char* write(const Utf8& u, char* q) const {
      for (long long j = 0; j < k; ++j) q = copy_text(q, u.p, (size_t)u.n, u.end);
      return q;
    }
  };
  if (py::object r = map_text_chunks(c, Copies{k})) return r;
  if (!c.arrow->large && (double)c.arrow->bytes * (double)k >= 2147483647.0) return {};
  py::object chunked = c.source.attr("array").attr("__arrow_array__")();
  py::list args;
  args.append(chunked);
  args.append(py::int_(k));
  py::object r = arrow_sliced("binary_repeat", args);
  return wrap_like(c, wrap_arrow(r, c.storage, c.dtype));
}

py::object rept_fast(py::handle engine, py::handle row_count, py::handle t, py::handle n) {
  // Counts from a column pair with elements one by one: Arrow texts are read
  // as host texts then.
  Column c = text_column(engine, row_count, t, !is_column(n));
  if (!is_column(n)) {
    long long k = 0;
    if (!copies(n.ptr(), k)) return all_missing_text(c);
    if (py::object r = arrow_repeat(c, k)) return r;
    return map_text(
        c, "t", [k](PyObject* s) { return repeat(s, k); }, true,
        [k](const Utf8& u, ArrowTextBuilder& out) {
          Py_ssize_t chars = u.ascii ? u.n : utf8_chars(u.p, u.n);
          if (k <= 0 || chars == 0) {
            out.append(u.p, 0);
            return 1;
          }
          check_text_size((double)chars * (double)k, "REPT");
          char* q = out.open((size_t)u.n * (size_t)k);
          for (long long j = 0; j < k; ++j, q += u.n) std::memcpy(q, u.p, (size_t)u.n);
          out.close();
          return 1;
        });
  }
  Column counts = column_of(n, Need::Any);
  if (counts.n != c.n) mvl::value_error("REPT: the counts and the texts have different lengths");
  TextOut out(c);
  SignalCheck interrupts;
  for (Py_ssize_t i = 0; i < c.n; ++i) {
    interrupts.tick();
    PyObject* x = c[i];
    long long k = 0;
    if (c.missing(x) || !copies(counts[i], k)) {
      out.missing(i, c.missing(x) ? x : Py_None);
      continue;
    }
    if (!PyUnicode_Check(x)) bad_text("t", x);
    PyObject* r = repeat(x, k);
    if (!r) throw py::error_already_set();
    out.put(i, r);
  }
  return out.finish();
}

const bool text_pad_registered = register_bodies({
    {"mvl_pad", impl<&pad>},
    {"mvl_pad_fast", impl<&pad_fast>},
    {"mvl_ljust", impl<+[](py::handle args, py::handle width, py::handle fillchar) {
       return just(args, width, fillchar, "ljust");
     }>},
    {"mvl_ljust_fast", impl<&just_fast<Right>>},
    {"mvl_rjust", impl<+[](py::handle args, py::handle width, py::handle fillchar) {
       return just(args, width, fillchar, "rjust");
     }>},
    {"mvl_rjust_fast", impl<&just_fast<Left>>},
    {"mvl_zfill", impl<&zfill>},
    {"mvl_zfill_fast", impl<&zfill_fast>},
    {"mvl_rept", impl<&rept>},
    {"mvl_rept_fast", impl<&rept_fast>},
});

}  // namespace
}  // namespace mvl::wrangle2
