// FIND, FIND2, SEARCH and SEARCH2: the position of one text in another, by
// the host's str.find, counted from 1 (0: not found) or from 0 (-1).
#include <cstring>
#include <string>

#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "text_column.hpp"

namespace mvl::wrangle2 {
namespace {

PyObject* upper(PyObject* s, const UpperLatin1* t = nullptr) { return upper_text(s, t); }

// The rows of an Arrow chunk through an element kernel that decides every
// valid element (map_int_chunks); a missing one gets 0.
template <class K>
struct ChunkRows {
  const K& kernel;
  template <class T>
  void rows(const T* off, size_t from, size_t to, const ArrowChunk& ch, int64_t* out) const {
    for (size_t j = from; j < to; ++j) {
      int64_t v = 0;
      if (ch.is_valid((int64_t)j))
        kernel(Utf8{ch.data + off[j], (Py_ssize_t)(off[j + 1] - off[j]), ch.ascii, ch.data_end}, v);
      out[j - from] = v;
    }
  }
};

// Row-wise: the host's str.find with the same start and end arguments.
py::object find_row(py::handle sub, py::handle within, py::handle start, py::handle end, bool fold,
                    bool from1) {
  if (text_none(sub, from1 ? "to_find" : "find") || text_none(within, "within")) return py::none();
  py::object w = py::reinterpret_borrow<py::object>(within), f = py::reinterpret_borrow<py::object>(sub);
  if (fold) {
    w = steal(upper(within.ptr()));
    f = steal(upper(sub.ptr()));
  }
  py::object st = py::reinterpret_borrow<py::object>(start);
  if (from1) st = steal(PyNumber_Subtract(start.ptr(), py::int_(1).ptr()));
  py::object r = end ? w.attr("find")(f, st, end) : w.attr("find")(f, st);
  if (from1) r = steal(PyNumber_Add(r.ptr(), py::int_(1).ptr()));
  return r;
}

// Twin: one resolution of start and end (as str.find resolves them), then
// the search on every element. Positions are integers, missing where the
// text is: pandas' nullable integers when one is missing.
py::object find_twin(py::handle engine, py::handle row_count, py::handle sub, py::handle within,
                     py::handle start_arg, py::handle end, bool fold, bool from1) {
  const char* sub_name = from1 ? "to_find" : "find";
  Column c = text_column(engine, row_count, within);
  py::object start = py::reinterpret_borrow<py::object>(start_arg);
  if (from1) start = steal(PyNumber_Subtract(start.ptr(), py::int_(1).ptr()));
  py::object bounds = steal(PySlice_New(start.ptr(), end.ptr(), nullptr));
  Py_ssize_t lo, hi, step;
  if (PySlice_Unpack(bounds.ptr(), &lo, &hi, &step) < 0) throw py::error_already_set();
  const int64_t shift = from1 ? 1 : 0;
  if (single_text_missing(sub, sub_name)) {
    // A missing text to find: no position in any row.
    return all_missing_int(c, true);
  }
  py::object f = fold ? steal(upper(sub.ptr())) : py::reinterpret_borrow<py::object>(sub);
  PyObject* fp = f.ptr();
  UpperLatin1 latin1;
  // ASCII elements: the search on their bytes (with the needle in capitals
  // for SEARCH), positions counted as the host counts them.
  std::string needle;
  Py_ssize_t needle_chars = PyUnicode_GET_LENGTH(fp);
  bool needle_ascii = PyUnicode_IS_ASCII(fp);
  if (needle_ascii)
    needle.assign(reinterpret_cast<const char*>(PyUnicode_1BYTE_DATA(fp)), (size_t)needle_chars);
  // Without case folding any element: the needle's UTF-8 bytes are found
  // where the host finds the needle, and positions count characters.
  std::string needle_utf8;
  bool utf8_ok = false;
  if (!fold) {
    Py_ssize_t k = 0;
    const char* p = PyUnicode_AsUTF8AndSize(fp, &k);
    if (p)
      needle_utf8.assign(p, (size_t)k), utf8_ok = true;
    else
      mvl::clear_only(PyExc_UnicodeEncodeError);  // a lone surrogate: no byte path
  }
  auto kernel = [&](const Utf8& u, int64_t& v) {
    if (!u.ascii && !fold && utf8_ok && lo == 0 && hi >= u.n) {
      // The whole text (a text has no more characters than bytes).
      Py_ssize_t r = 0;
      if (!needle_utf8.empty()) {
        const char* hit = static_cast<const char*>(
            needle_utf8.size() == 1 ? std::memchr(u.p, needle_utf8[0], (size_t)u.n)
                                    : memmem(u.p, (size_t)u.n, needle_utf8.data(), needle_utf8.size()));
        r = hit ? utf8_chars(u.p, hit - u.p) : -1;
      }
      v = r + shift;
      return 1;
    }
    if (!u.ascii && !fold && utf8_ok && !all_ascii(u)) {
      Py_ssize_t n = utf8_chars(u.p, u.n), a = lo, b = hi;
      if (b > n) {
        b = n;
      } else if (b < 0) {
        b += n;
        if (b < 0) b = 0;
      }
      if (a < 0) {
        a += n;
        if (a < 0) a = 0;
      }
      Py_ssize_t r = -1;
      if (b - a >= needle_chars) {
        if (needle_chars == 0) {
          r = a;
        } else {
          Py_ssize_t ba = utf8_at(u.p, u.n, a), bb = ba + utf8_at(u.p + ba, u.n - ba, b - a);
          const char* hit = static_cast<const char*>(
              memmem(u.p + ba, (size_t)(bb - ba), needle_utf8.data(), needle_utf8.size()));
          if (hit) r = a + utf8_chars(u.p + ba, hit - (u.p + ba));
        }
      }
      v = r + shift;
      return 1;
    }
    if (!all_ascii(u)) return 0;
    // str.find's bounds: a start past the end finds nothing, not even "".
    Py_ssize_t a = lo, b = hi, n = u.n;
    if (b > n) {
      b = n;
    } else if (b < 0) {
      b += n;
      if (b < 0) b = 0;
    }
    if (a < 0) {
      a += n;
      if (a < 0) a = 0;
    }
    Py_ssize_t m = needle_chars;
    Py_ssize_t r = -1;
    if (b - a >= m) {
      if (m == 0) {
        r = a;
      } else if (needle_ascii) {
        const char* p = u.p;
        for (Py_ssize_t i = a; i + m <= b; ++i) {
          Py_ssize_t j = 0;
          if (fold) {
            while (j < m) {
              unsigned char ch = (unsigned char)p[i + j];
              if (ch >= 'a' && ch <= 'z') ch ^= 0x20;
              if (ch != (unsigned char)needle[j]) break;
              ++j;
            }
          } else {
            const void* hit = memchr(p + i, needle[0], (size_t)(b - m + 1 - i));
            if (!hit) break;
            i = static_cast<const char*>(hit) - p;
            while (j < m && p[i + j] == needle[j]) ++j;
          }
          if (j == m) {
            r = i;
            break;
          }
        }
      }
      // A needle with a character beyond ASCII is in no ASCII text.
    }
    v = r + shift;
    return 1;
  };
  // When the bytes decide every element (no folding, or ASCII chunks only),
  // whole chunks at a time with the GIL let go.
  bool bytes_decide = c.arrow && ((!fold && utf8_ok) || c.arrow->scanned);
  if (bytes_decide && (fold || !utf8_ok))
    for (const ArrowChunk& ch : c.arrow->chunks) bytes_decide = bytes_decide && (ch.ascii || !ch.length);
  if (bytes_decide)
    if (py::object r = map_int_chunks(c, ChunkRows<decltype(kernel)>{kernel}, /*whole=*/true)) return r;
  return map_int(
      c, "within",
      [&](PyObject* s, int64_t& v) {
        Py_ssize_t r;
        if (fold) {
          PyObject* u = upper(s, &latin1);
          if (!u) return false;
          r = PyUnicode_Find(u, fp, lo, hi, 1);
          Py_DECREF(u);
        } else {
          r = PyUnicode_Find(s, fp, lo, hi, 1);
        }
        if (r == -2) return false;
        v = r + shift;
        return true;
      },
      kernel, /*whole=*/true);
}

// FIND and SEARCH (fold: in capitals) count from 1 and take no end; FIND2 and
// SEARCH2 count from 0.
template <bool fold>
py::object find1(py::handle to_find, py::handle within, py::handle start_num) {
  return find_row(to_find, within, start_num, {}, fold, true);
}
template <bool fold>
py::object find1_fast(py::handle engine, py::handle row_count, py::handle to_find, py::handle within,
                      py::handle start_num) {
  return find_twin(engine, row_count, to_find, within, start_num, py::none(), fold, true);
}
template <bool fold>
py::object find2(py::handle find, py::handle within, py::handle start_pos, py::handle end_pos) {
  return find_row(find, within, start_pos, end_pos, fold, false);
}
template <bool fold>
py::object find2_fast(py::handle engine, py::handle row_count, py::handle find, py::handle within,
                      py::handle start_pos, py::handle end_pos) {
  return find_twin(engine, row_count, find, within, start_pos, end_pos, fold, false);
}

const bool text_find_registered = register_bodies({
    {"mvl_find", impl<&find1<false>>},
    {"mvl_find_fast", impl<&find1_fast<false>>},
    {"mvl_search", impl<&find1<true>>},
    {"mvl_search_fast", impl<&find1_fast<true>>},
    {"mvl_find2", impl<&find2<false>>},
    {"mvl_find2_fast", impl<&find2_fast<false>>},
    {"mvl_search2", impl<&find2<true>>},
    {"mvl_search2_fast", impl<&find2_fast<true>>},
});

}  // namespace
}  // namespace mvl::wrangle2
