// TRIM, LTRIM, RTRIM and CLEAN: removing white space, given characters, or
// everything that is not a cased letter.
#include "fn_registry.hpp"
#include "text_column.hpp"

namespace mvl::wrangle2 {
namespace {

// The host's white space among ASCII characters (what str.strip removes).
inline bool ascii_space(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20); }

// Strips one or both ends: white space (chars None) or a set of characters,
// through the host's own strip methods; ASCII white space takes a direct path.
struct Strip {
  int ends;  // 1 left, 2 right, 3 both
  py::object chars;
  StrMethod host;
  Strip(int e, py::handle ch)
      : ends(e),
        chars(py::reinterpret_borrow<py::object>(ch)),
        host(e == 1   ? "lstrip"
             : e == 2 ? "rstrip"
                      : "strip") {
    if (!chars.is_none() && !PyUnicode_Check(chars.ptr())) {
      std::string msg = std::string(e == 1 ? "lstrip" : "rstrip") + " arg must be None or str";
      mvl::type_error(msg);
    }
    load_set();
  }
  PyObject* operator()(PyObject* s) const {
    if (chars.is_none() && PyUnicode_IS_ASCII(s)) {
      Py_ssize_t n = PyUnicode_GET_LENGTH(s);
      const unsigned char* p = PyUnicode_1BYTE_DATA(s);
      Py_ssize_t a = 0, b = n;
      if (ends & 1)
        while (a < b && ascii_space(p[a])) ++a;
      if (ends & 2)
        while (b > a && ascii_space(p[b - 1])) --b;
      return PyUnicode_Substring(s, a, b);
    }
    if (chars.is_none()) {
      // Nothing to strip at the ends asked for: the text itself (the host
      // tests white space with the same character database).
      Py_ssize_t n = PyUnicode_GET_LENGTH(s);
      bool lead = n && (ends & 1) && Py_UNICODE_ISSPACE(PyUnicode_READ_CHAR(s, 0));
      bool trail = n && (ends & 2) && Py_UNICODE_ISSPACE(PyUnicode_READ_CHAR(s, n - 1));
      if (!lead && !trail && PyUnicode_CheckExact(s)) {
        Py_INCREF(s);
        return s;
      }
      return host(s);
    }
    return host(s, chars.ptr());
  }
  // On UTF-8 bytes. White space: ASCII white space goes from the ends; an end
  // that then shows a non-ASCII character may hold more white space, which
  // the host decides. Given characters, all ASCII: a non-ASCII character is
  // never one of them, so bytes decide every text.
  int operator()(const Utf8& u, ArrowTextBuilder& out) const {
    if (!chars.is_none() && !ascii_set) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(u.p);
    Py_ssize_t a = 0, b = u.n;
    const bool space = chars.is_none();
    auto strip = [&](unsigned char c) { return space ? ascii_space(c) : c < 128 && set[c] != 0; };
    if (ends & 1)
      while (a < b && strip(p[a])) ++a;
    if (ends & 2)
      while (b > a && strip(p[b - 1])) --b;
    if (chars.is_none() && a < b) {
      // A character beyond ASCII at an end: white space by the host's own
      // test means the host strips this text.
      if ((ends & 1) && p[a] >= 0x80) {
        Py_ssize_t i = a;
        int32_t cp = utf8_decode(u.p, u.n, i);
        if (cp < 0 || Py_UNICODE_ISSPACE((Py_UCS4)cp)) return 0;
      }
      if ((ends & 2) && p[b - 1] >= 0x80) {
        Py_ssize_t j = b - 1;
        while (j > a && (p[j] & 0xC0) == 0x80) --j;
        int32_t cp = utf8_decode(u.p, b, j);
        if (cp < 0 || Py_UNICODE_ISSPACE((Py_UCS4)cp)) return 0;
      }
    }
    out.append_part(u, a, b);
    return 1;
  }
  // The chunk loop's form (map_text_chunks), for white space and sets of
  // ASCII characters: a character beyond ASCII at an end is decoded and
  // tested as the host tests it (its white space is Py_UNICODE_ISSPACE).
  bool chunk_form() const { return chars.is_none() || ascii_set; }
  int64_t bound(int64_t bytes, int64_t) const { return chunk_form() ? bytes : -1; }
  char* write(const Utf8& u, char* q) const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(u.p);
    Py_ssize_t a = 0, b = u.n;
    if (!chars.is_none()) {
      if (ends & 1)
        while (a < b && p[a] < 128 && set[p[a]]) ++a;
      if (ends & 2)
        while (b > a && p[b - 1] < 128 && set[p[b - 1]]) --b;
      return copy_text(q, u.p + a, (size_t)(b - a), u.end);
    }
    if (ends & 1)
      while (a < b) {
        if (p[a] < 0x80) {
          if (!ascii_space(p[a])) break;
          ++a;
          continue;
        }
        Py_ssize_t i = a;
        int32_t cp = utf8_decode(u.p, b, i);
        if (cp < 0) return nullptr;
        if (!Py_UNICODE_ISSPACE((Py_UCS4)cp)) break;
        a = i;
      }
    if (ends & 2)
      while (b > a) {
        if (p[b - 1] < 0x80) {
          if (!ascii_space(p[b - 1])) break;
          --b;
          continue;
        }
        Py_ssize_t j = b - 1;
        while (j > a && (p[j] & 0xC0) == 0x80) --j;
        Py_ssize_t i = j;
        int32_t cp = utf8_decode(u.p, b, i);
        if (cp < 0 || i != b) return nullptr;
        if (!Py_UNICODE_ISSPACE((Py_UCS4)cp)) break;
        b = j;
      }
    return copy_text(q, u.p + a, (size_t)(b - a), u.end);
  }
  bool ascii_set = false;
  unsigned char set[128] = {};
  void load_set() {
    if (chars.is_none() || !PyUnicode_IS_ASCII(chars.ptr())) return;
    const Py_UCS1* c = PyUnicode_1BYTE_DATA(chars.ptr());
    for (Py_ssize_t i = 0; i < PyUnicode_GET_LENGTH(chars.ptr()); ++i) set[c[i]] = 1;
    ascii_set = true;
  }
};

py::object trim(py::handle t) {
  if (text_none(t, "t")) return py::none();
  return t.attr("strip")();
}

// Arrow's trim kernels on an Arrow column: they remove the code points of
// the set given from the ends, as the host's strip does with the same set
// (its white space where none is given). A set UTF-8 cannot hold (a lone
// surrogate) is no set for Arrow: the loop strips with it.
const char* const kTrimKernels[] = {nullptr, "utf8_ltrim", "utf8_rtrim", "utf8_trim"};

py::object arrow_trim(const Column& c, int ends, py::handle chars) {
  if (!c.arrow) return {};
  py::object set = chars.is_none() ? py::reinterpret_borrow<py::object>(host_white_space())
                                   : py::reinterpret_borrow<py::object>(chars);
  if (!PyUnicode_Check(set.ptr())) return {};
  if (!PyUnicode_AsUTF8AndSize(set.ptr(), nullptr)) {
    PyErr_Clear();
    return {};
  }
  py::dict options;
  options["characters"] = set;
  return arrow_text_kernel(c, kTrimKernels[ends], options);
}

py::object trim_fast(py::handle engine, py::handle row_count, py::handle col) {
  Column c = text_column(engine, row_count, col);
  Strip f(3, py::none());
  if (py::object r = map_text_chunks(c, f)) return r;
  if (py::object r = arrow_trim(c, 3, py::none())) return r;
  return map_text(c, "col", f, /*memo_on=*/false, f);
}

template <int ends>
py::object side_trim(py::handle args, py::handle to_strip) {
  if (float_or_none(args, "args")) return py::none();
  Strip f(ends, to_strip);
  PyObject* r = f(args.ptr());
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

template <int ends>
py::object side_trim_fast(py::handle engine, py::handle row_count, py::handle col, py::handle to_strip) {
  Column c = text_column(engine, row_count, col);
  Strip f(ends, to_strip);
  if (f.chunk_form())
    if (py::object r = map_text_chunks(c, f)) return r;
  if (py::object r = arrow_trim(c, ends, to_strip)) return r;
  // Stripping white space costs less than looking the text up.
  return map_text(c, "col", f, !f.chars.is_none(), f);
}

// Keeps the characters of general category Lu and Ll, as the host's Unicode
// database gives them.
py::object clean(py::handle t) {
  if (text_none(t, "t")) return py::none();
  PyObject* s = t.ptr();
  Py_ssize_t n = PyUnicode_GET_LENGTH(s);
  int kind = PyUnicode_KIND(s);
  const void* data = PyUnicode_DATA(s);
  py::object category = mvl::attr("unicodedata", "category");
  std::u32string kept;
  kept.reserve((size_t)n);
  for (Py_ssize_t i = 0; i < n; ++i) {
    Py_UCS4 ch = PyUnicode_READ(kind, data, i);
    bool keep;
    if (ch < 128) {
      keep = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    } else {
      py::object one = py::reinterpret_steal<py::object>(PyUnicode_FromOrdinal((int)ch));
      if (!one) throw py::error_already_set();
      std::string cat = py::str(category(one)).cast<std::string>();
      keep = cat == "Lu" || cat == "Ll";
    }
    if (keep) kept.push_back(ch);
  }
  PyObject* r = PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, kept.data(), (Py_ssize_t)kept.size());
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

const bool text_trim_registered = register_bodies({
    {"mvl_trim", impl<&trim>},
    {"mvl_trim_fast", impl<&trim_fast>},
    {"mvl_ltrim", impl<&side_trim<1>>},
    {"mvl_ltrim_fast", impl<&side_trim_fast<1>>},
    {"mvl_rtrim", impl<&side_trim<2>>},
    {"mvl_rtrim_fast", impl<&side_trim_fast<2>>},
    {"mvl_clean", impl<&clean>},
});

}  // namespace
}  // namespace mvl::wrangle2
