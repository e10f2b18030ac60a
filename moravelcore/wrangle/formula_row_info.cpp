#include "formula_row_info.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <mvl/arrow_text.hpp>
#include <mvl/float_text.hpp>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "formula_kinds.hpp"
#include "formula_row_columns.hpp"
#include "formula_rows.hpp"
#include "formula_texts.hpp"
#include "step_access.hpp"
#include "mvl/names.hpp"

namespace mvl::wrangle {

// Its own namespace: the module's files are compiled in batches, whose
// internal names meet.
namespace row_info {

PyObject** object_items(py::handle arr) {
  py::tuple data = arr.attr("__array_interface__")["data"];
  return reinterpret_cast<PyObject**>(py::cast<uintptr_t>(data[0]));
}

// A text's UTF-8 bytes: its own for ASCII, else written to `scratch`. False
// for a text with a surrogate code point, which UTF-8 does not hold.
bool utf8_of(PyObject* s, std::string& scratch, const char*& p, Py_ssize_t& n) {
  n = PyUnicode_GET_LENGTH(s);
  if (PyUnicode_IS_ASCII(s)) {
    p = reinterpret_cast<const char*>(PyUnicode_1BYTE_DATA(s));
    return true;
  }
  const int kind = PyUnicode_KIND(s);
  const void* data = PyUnicode_DATA(s);
  scratch.resize((size_t)n * 4);
  char* q = scratch.data();
  for (Py_ssize_t k = 0; k < n; ++k) {
    Py_UCS4 ch = PyUnicode_READ(kind, data, k);
    if (ch >= 0xD800 && ch < 0xE000) return false;
    q = utf8_encode(q, ch);
  }
  p = scratch.data();
  n = q - p;
  return true;
}

enum class CellKind : unsigned char { Missing, Text, Other };

// One cell as the loops read it: a text's bytes, and for a column of
// objects the element itself.
struct Cell {
  const char* p = nullptr;
  Py_ssize_t n = 0;
  PyObject* obj = nullptr;
};

// pandas' type of an Arrow array of texts (ArrowDtype of string or
// large_string).
bool arrow_texts(py::handle dtype) {
  if (!py::isinstance(dtype, mvl::attr("pandas", "ArrowDtype"))) return false;
  py::object t = dtype.attr("pyarrow_dtype");
  return truthy(mvl::attr("pyarrow.types", "is_string")(t)) ||
         truthy(mvl::attr("pyarrow.types", "is_large_string")(t));
}

// The cells of one text column in row order: Arrow-backed texts read in
// place, or the objects of an object or pandas-own text column; or one text
// in every row.
class Source {
 public:
  // Null for a column of another kind.
  static std::unique_ptr<Source> of(py::handle col) {
    auto s = std::unique_ptr<Source>(new Source());
    py::object dtype = col.attr("dtype");
    py::object values;
    if (py::isinstance(dtype, mvl::attr("pandas", "StringDtype"))) {
      s->string_dtype = true;
      std::string storage = mvl::str(dtype.attr("storage"));
      if (storage == "pyarrow" || storage == "pyarrow_numpy") {
        s->arrow_ = ArrowText::read(col.attr("array"));
        if (!s->arrow_) return nullptr;
        s->cursor_ = std::make_unique<ArrowCursor>(*s->arrow_);
        s->n = s->arrow_->n;
        return s;
      }
      values = col.attr("to_numpy")(py::arg("dtype") = mvl::attr("builtins", "object"));
    } else if (arrow_texts(dtype)) {
      s->arrow_ = ArrowText::read(col.attr("array"));
      if (!s->arrow_) return nullptr;
      s->cursor_ = std::make_unique<ArrowCursor>(*s->arrow_);
      s->n = s->arrow_->n;
      return s;
    } else if (py::isinstance(dtype, mvl::attr("pandas", "CategoricalDtype"))) {
      return categories(col, dtype);
    } else if (mvl::str(dtype) == "object") {
      values = mvl::attr("numpy", "ascontiguousarray")(col.attr("to_numpy")(),
                                                       py::arg("dtype") = mvl::attr("builtins", "object"));
    } else {
      return nullptr;
    }
    s->owner_ = values;
    s->items = object_items(values);
    s->n = static_cast<Py_ssize_t>(py::len(values));
    return s;
  }
  // The objects of an array of objects (the row loop's).
  static std::unique_ptr<Source> objects(py::object values) {
    auto s = std::unique_ptr<Source>(new Source());
    s->items = object_items(values);
    s->n = static_cast<Py_ssize_t>(py::len(values));
    s->owner_ = std::move(values);
    return s;
  }
  static std::unique_ptr<Source> text(const char* p, Py_ssize_t n) {
    auto s = std::unique_ptr<Source>(new Source());
    s->literal_ = true;
    s->lit_.p = p;
    s->lit_.n = n;
    return s;
  }

  // Read without a host object.
  bool arrow() const { return arrow_ != nullptr || literal_ || width_; }
  // The next cell; its bytes last until the next call.
  CellKind next(Cell& c) {
    if (literal_) {
      c = lit_;
      return CellKind::Text;
    }
    if (width_) {
      const Py_ssize_t code = code_at(at_++);
      if (code < 0) return CellKind::Missing;
      c.p = cats_[code].data();
      c.n = static_cast<Py_ssize_t>(cats_[code].size());
      c.obj = cat_items_[code];
      return CellKind::Text;
    }
    if (arrow_) {
      Utf8 u;
      if (!cursor_->next(u)) return CellKind::Missing;
      c.p = u.p;
      c.n = u.n;
      c.obj = nullptr;
      return CellKind::Text;
    }
    PyObject* v = items[at_++];
    c.obj = v;
    if (PyUnicode_CheckExact(v)) return utf8_of(v, scratch_, c.p, c.n) ? CellKind::Text : CellKind::Other;
    return missing_value(v) ? CellKind::Missing : CellKind::Other;
  }
  // The cell last read, an object that is no text: its text form as the
  // row forms write it (the host's str()), or Missing where the row forms
  // skip it; Other where it has no text (a lone surrogate). With the GIL.
  CellKind text_form(Cell& c) {
    PyObject* v = c.obj;
    if (v == Py_True || v == Py_False) {
      form_ = v == Py_True ? "True" : "False";
    } else if (PyFloat_CheckExact(v)) {
      double d = PyFloat_AS_DOUBLE(v);
      if (std::isnan(d)) return CellKind::Missing;
      mvl::float_text(d, form_);
    } else if (PyLong_CheckExact(v)) {
      int overflow = 0;
      long long x = PyLong_AsLongLongAndOverflow(v, &overflow);
      if (overflow) return host_form(c);
      char buf[24];
      form_.assign(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
    } else {
      if (missing_value(v)) return CellKind::Missing;
      // What pandas calls missing the row forms skip too.
      py::object na = mvl::attr("pandas", "isna")(py::handle(v));
      int t = PyObject_IsTrue(na.ptr());
      if (t < 0) throw py::error_already_set();
      if (t) return CellKind::Missing;
      return host_form(c);
    }
    c.p = form_.data();
    c.n = static_cast<Py_ssize_t>(form_.size());
    return CellKind::Text;
  }

  // Arrow: whether each cell holds a text is `want`, in row order; eight
  // cells at a time from each whole byte of validity bits.
  void validity(bool* out, bool want) const {
    bool spread[256][8];
    for (int b = 0; b < 256; ++b)
      for (int k = 0; k < 8; ++k) spread[b][k] = (((b >> k) & 1) != 0) == want;
    for (const ArrowChunk& c : arrow_->chunks) {
      int64_t j = 0;
      if (!c.valid) {
        std::memset(out, want, (size_t)c.length);
      } else {
        for (; j < c.length && ((c.offset + j) & 7); ++j) out[j] = c.is_valid(j) == want;
        for (; j + 8 <= c.length; j += 8) std::memcpy(out + j, spread[c.valid[(c.offset + j) >> 3]], 8);
        for (; j < c.length; ++j) out[j] = c.is_valid(j) == want;
      }
      out += c.length;
    }
  }
  // Arrow: the next cell's validity alone.
  bool next_valid() {
    Utf8 u;
    return cursor_->next(u);
  }

  PyObject** items = nullptr;  // of a column of objects
  Py_ssize_t n = 0;
  bool string_dtype = false;  // pandas' StringDtype, of any storage

 private:
  Source() = default;
  // A categorical whose categories are all exact texts: its codes, and the
  // categories' bytes. Null for other categories.
  static std::unique_ptr<Source> categories(py::handle col, py::handle dtype) {
    auto s = std::unique_ptr<Source>(new Source());
    py::object contiguous = mvl::attr("numpy", "ascontiguousarray");
    s->owner_ = contiguous(
        dtype.attr("categories").attr("to_numpy")(py::arg("dtype") = mvl::attr("builtins", "object")),
        py::arg("dtype") = mvl::attr("builtins", "object"));
    s->cat_items_ = object_items(s->owner_);
    const Py_ssize_t k = static_cast<Py_ssize_t>(py::len(s->owner_));
    std::string scratch;
    for (Py_ssize_t j = 0; j < k; ++j) {
      const char* p = nullptr;
      Py_ssize_t len = 0;
      if (!PyUnicode_CheckExact(s->cat_items_[j]) || !utf8_of(s->cat_items_[j], scratch, p, len))
        return nullptr;
      s->cats_.emplace_back(p, (size_t)len);
    }
    s->codes_ = contiguous(col.attr("cat").attr("codes").attr("to_numpy")());
    py::tuple data = s->codes_.attr("__array_interface__")["data"];
    s->code_p_ = PyLong_AsVoidPtr(data[0].ptr());
    s->width_ = py::cast<int>(s->codes_.attr("dtype").attr("itemsize"));
    s->n = static_cast<Py_ssize_t>(py::len(s->codes_));
    if (s->width_ != 1 && s->width_ != 2 && s->width_ != 4 && s->width_ != 8) return nullptr;
    return s;
  }
  Py_ssize_t code_at(Py_ssize_t i) const {
    switch (width_) {
      case 1:
        return static_cast<const int8_t*>(code_p_)[i];
      case 2:
        return static_cast<const int16_t*>(code_p_)[i];
      case 4:
        return static_cast<const int32_t*>(code_p_)[i];
      default:
        return static_cast<Py_ssize_t>(static_cast<const int64_t*>(code_p_)[i]);
    }
  }
  std::vector<std::string> cats_;
  PyObject** cat_items_ = nullptr;
  py::object codes_;
  const void* code_p_ = nullptr;
  int width_ = 0;
  CellKind host_form(Cell& c) {
    form_obj_ = mvl::steal(PyObject_Str(c.obj));
    const char* p = nullptr;
    Py_ssize_t n = 0;
    if (!utf8_of(form_obj_.ptr(), form_, p, n)) return CellKind::Other;
    c.p = p;
    c.n = n;
    return CellKind::Text;
  }
  std::string form_;
  py::object form_obj_;
  py::object owner_;
  std::shared_ptr<ArrowText> arrow_;
  std::unique_ptr<ArrowCursor> cursor_;
  Py_ssize_t at_ = 0;
  std::string scratch_;
  bool literal_ = false;
  Cell lit_;
};

// The GIL let go for byte work, taken back at the first host call.
class Gil {
 public:
  Gil() = default;
  ~Gil() { take(); }
  Gil(const Gil&) = delete;
  Gil& operator=(const Gil&) = delete;
  void let_go() {
    if (!state_) state_ = PyEval_SaveThread();
  }
  void take() {
    if (state_) PyEval_RestoreThread(state_), state_ = nullptr;
  }
  bool released() const { return state_ != nullptr; }

 private:
  PyThreadState* state_ = nullptr;
};

// row(i) for each row in order, a block at a time: with `release` the GIL
// is let go for each block (row takes it back before a host call), and
// Ctrl-C is answered between blocks. False as soon as a row gives up.
template <class F>
bool each_row(Py_ssize_t n, bool release, Gil& gil, F&& row) {
  constexpr Py_ssize_t kBlock = Py_ssize_t(1) << 14;
  SignalCheck interrupts(1);
  for (Py_ssize_t at = 0; at < n; at += kBlock) {
    const Py_ssize_t to = std::min(n, at + kBlock);
    if (release && n >= 4096) gil.let_go();
    for (Py_ssize_t i = at; i < to; ++i)
      if (!row(i)) {
        gil.take();
        return false;
      }
    if (!gil.released()) {
      interrupts.tick(to - at);
    } else if (interrupts.due()) {
      gil.take();
      SignalCheck::check();
    }
  }
  gil.take();
  return true;
}

// What pandas makes of a list of texts, as the row loop builds it: an
// Arrow-backed text type (the declared one, or pandas 3's `str`), or null
// for objects.
py::object result_text_type(py::handle texts) {
  if (texts) return py::reinterpret_borrow<py::object>(texts);
  py::list probe;
  probe.append(py::str("a"));
  return arrow_text_type(mvl::attr("pandas", "Series")(probe).attr("dtype"));
}

// Text results in row order: Arrow texts of `type`, or objects. Objects
// made from bytes (`from_bytes`) are written as Arrow texts too and made
// objects at the end, a text met before being the same object again, as
// data columns repeat their values.
class TextResults {
 public:
  TextResults(py::object type, Py_ssize_t n, int64_t bytes_hint, bool from_bytes = false)
      : type_(std::move(type)) {
    if (type_ || from_bytes) {
      b_ = std::make_unique<ArrowTextBuilder>(true, n, bytes_hint);
    } else {
      // Its items start as None.
      arr_ = mvl::attr("numpy", "empty")(n, py::arg("dtype") = mvl::attr("builtins", "object"));
      items_ = object_items(arr_);
    }
  }
  bool arrow() const { return b_ != nullptr; }
  ArrowTextBuilder& builder() { return *b_; }
  // A text from its bytes (objects: with the GIL held).
  void bytes(const char* p, Py_ssize_t n) {
    if (b_) return b_->append(p, (size_t)n);
    put(mvl::steal(PyUnicode_DecodeUTF8(p, n, nullptr)).release().ptr());
  }
  // The cell's text unchanged.
  void same(const Cell& c) {
    if (b_ || !c.obj) return bytes(c.p, c.n);
    put(Py_NewRef(c.obj));
  }
  // A text object and its bytes.
  void text(PyObject* s, const std::string& utf8) {
    if (b_) return b_->append(utf8.data(), utf8.size());
    put(Py_NewRef(s));
  }
  void missing() {
    if (b_)
      b_->null();
    else
      ++at_;
  }
  py::object column(py::handle index) {
    py::object pd_series = mvl::attr("pandas", "Series");
    if (!b_)
      return pd_series(arr_, py::arg("index") = index, py::arg("dtype") = "O", py::arg("copy") = false);
    py::object chunked = b_->finish();
    b_.reset();
    if (!type_) {
      py::object arrow =
          pd_series(mvl::attr("pandas.arrays", "ArrowStringArray")(chunked), py::arg("copy") = false);
      py::object values = mvl::loaded("moravelcore.wrangle2").attr("_row_columns")["object_texts"](arrow);
      if (values.is_none())
        values = arrow.attr("to_numpy")(py::arg("dtype") = mvl::attr("builtins", "object"),
                                        py::arg("na_value") = py::none());
      return pd_series(values, py::arg("index") = index, py::arg("dtype") = "O", py::arg("copy") = false);
    }
    py::object values = type_.attr("construct_array_type")()(chunked);
    // Built with Arrow's own missing value; the type decides which one shows.
    if (!mvl::eq(values.attr("dtype"), type_)) values = values.attr("astype")(type_);
    return pd_series(values, py::arg("index") = index, py::arg("copy") = false);
  }

 private:
  void put(PyObject* v) {
    PyObject* before = items_[at_];
    items_[at_++] = v;
    Py_XDECREF(before);
  }
  py::object type_, arr_;
  std::unique_ptr<ArrowTextBuilder> b_;
  PyObject** items_ = nullptr;
  Py_ssize_t at_ = 0;
};

// Integer results, NaN where missing (pandas makes floats of the row loop's
// integers then).
class IntResults {
 public:
  explicit IntResults(Py_ssize_t n)
      : arr_(mvl::attr("numpy", "empty")(n, py::arg("dtype") = "int64")),
        v_(static_cast<int64_t*>(
            PyLong_AsVoidPtr(py::tuple(arr_.attr("__array_interface__")["data"])[0].ptr()))),
        missing_(n, 0) {}
  void put(Py_ssize_t i, int64_t v) { v_[i] = v; }
  void missing(Py_ssize_t i) {
    v_[i] = 0;
    missing_[i] = 1;
    any_ = true;
  }
  py::object column(py::handle index) {
    py::object values = arr_;
    if (any_) {
      values = arr_.attr("astype")("float64");
      py::tuple data = values.attr("__array_interface__")["data"];
      double* d = static_cast<double*>(PyLong_AsVoidPtr(data[0].ptr()));
      for (size_t i = 0; i < missing_.size(); ++i)
        if (missing_[i]) d[i] = std::nan("");
    }
    return mvl::attr("pandas", "Series")(values, py::arg("index") = index, py::arg("copy") = false);
  }

 private:
  py::object arr_;
  int64_t* v_;
  std::vector<unsigned char> missing_;
  bool any_ = false;
};

class BoolResults {
 public:
  explicit BoolResults(Py_ssize_t n)
      : arr_(mvl::loaded("numpy").attr("empty")(n, py::arg("dtype") = "bool")),
        v_(static_cast<bool*>(
            PyLong_AsVoidPtr(py::tuple(arr_.attr("__array_interface__")["data"])[0].ptr()))) {}
  void put(Py_ssize_t i, bool v) { v_[i] = v; }
  bool* data() { return v_; }
  const py::object& array() const { return arr_; }
  py::object column(py::handle index) {
    return mvl::loaded("pandas").attr("Series")(arr_, py::arg("index") = index, py::arg("copy") = false);
  }

 private:
  py::object arr_;
  bool* v_;
};

// Which code points are upper- or lower-case letters (general category Lu
// or Ll) as the host's Unicode database says, a page of 256 at a time when
// first met (with the GIL).
class CasedLetters {
 public:
  CasedLetters() : pages_(0x110000 >> 8) {}
  // -1: beyond Unicode.
  int cased(uint32_t cp, Gil& gil) {
    if (cp >= 0x110000) return -1;
    auto& page = pages_[cp >> 8];
    if (!page) {
      gil.take();
      page = fill(cp >> 8);
    }
    return (int)(((*page)[(cp & 255) >> 6] >> (cp & 63)) & 1);
  }

 private:
  using Page = std::array<uint64_t, 4>;
  std::unique_ptr<Page> fill(uint32_t page) {
    if (!category_) category_ = mvl::attr("unicodedata", "category");
    auto bits = std::make_unique<Page>();
    bits->fill(0);
    for (uint32_t k = 0; k < 256; ++k) {
      py::object one = mvl::steal(PyUnicode_FromOrdinal((int)((page << 8) | k)));
      py::object cat = category_(one);
      Py_ssize_t len = 0;
      const char* c = PyUnicode_AsUTF8AndSize(cat.ptr(), &len);
      if (!c) throw py::error_already_set();
      if (len == 2 && c[0] == 'L' && (c[1] == 'u' || c[1] == 'l')) (*bits)[k >> 6] |= uint64_t(1) << (k & 63);
    }
    return bits;
  }
  py::object category_;
  std::vector<std::unique_ptr<Page>> pages_;
};

// CLEAN of one text: its upper- and lower-case letters, written to q.
// Returns the end, or null where the host must decide.
char* clean_bytes(const Cell& c, char* q, CasedLetters& letters, Gil& gil) {
  const char* p = c.p;
  const Py_ssize_t n = c.n;
  for (Py_ssize_t i = 0; i < n;) {
    unsigned char b = (unsigned char)p[i];
    if (b < 0x80) {
      if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') *q++ = (char)b;
      ++i;
      continue;
    }
    Py_ssize_t j = i;
    int32_t cp = utf8_decode(p, n, j);
    if (cp < 0) return nullptr;
    int keep = letters.cased((uint32_t)cp, gil);
    if (keep < 0) return nullptr;
    if (keep) {
      std::memcpy(q, p + i, (size_t)(j - i));
      q += j - i;
    }
    i = j;
  }
  return q;
}

// The white space the host's float() strips from a text's ends.
bool float_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

bool same_letters(const char* a, const char* word, size_t k) {
  for (size_t i = 0; i < k; ++i)
    if ((a[i] | 0x20) != word[i]) return false;
  return true;
}

// A decimal number, or inf, infinity or nan in any letter case, with an
// optional sign, filling [s, e) exactly.
bool number_literal(const char* s, const char* e) {
  if (s < e && (*s == '+' || *s == '-')) ++s;
  const size_t left = (size_t)(e - s);
  if ((left == 3 && (same_letters(s, "inf", 3) || same_letters(s, "nan", 3))) ||
      (left == 8 && same_letters(s, "infinity", 8)))
    return true;
  const char* q = s;
  size_t digits = 0;
  while (q < e && digit(*q)) ++q, ++digits;
  if (q < e && *q == '.') {
    ++q;
    while (q < e && digit(*q)) ++q, ++digits;
  }
  if (digits == 0) return false;
  if (q < e && (*q == 'e' || *q == 'E')) {
    ++q;
    if (q < e && (*q == '+' || *q == '-')) ++q;
    const char* d = q;
    while (q < e && digit(*q)) ++q;
    if (q == d) return false;
  }
  return q == e;
}

// Whether the host's float() takes the text: 1 yes, 0 no, -1 for the host
// to say (a text beyond ASCII, which float() reads with any Unicode decimal
// digit and white space, and which holds no ASCII character a number cannot).
int float_text(const char* p, Py_ssize_t n) {
  bool ascii = true;
  for (Py_ssize_t i = 0; i < n; ++i)
    if ((unsigned char)p[i] >= 0x80) {
      ascii = false;
      break;
    }
  if (!ascii) {
    for (Py_ssize_t i = 0; i < n; ++i) {
      unsigned char c = (unsigned char)p[i];
      if (c >= 0x80 || digit((char)c) || float_space(c) || std::strchr("+-._eEiInNfFaAtTyY", c)) continue;
      return 0;
    }
    return -1;
  }
  const char* s = p;
  const char* e = p + n;
  while (s < e && float_space((unsigned char)*s)) ++s;
  while (s < e - 1 && float_space((unsigned char)e[-1])) --e;
  if (s == e) return 0;
  if (!std::memchr(s, '_', (size_t)(e - s))) return number_literal(s, e);
  // Underscores only between two digits, then read without them.
  std::string kept;
  char prev = '\0';
  for (const char* q = s; q < e; ++q) {
    if (*q == '_') {
      if (!digit(prev)) return 0;
    } else {
      if (prev == '_' && !digit(*q)) return 0;
      kept.push_back(*q);
    }
    prev = *q;
  }
  if (prev == '_') return 0;
  return number_literal(kept.data(), kept.data() + kept.size());
}

// The host's float() of a text beyond ASCII: true when it takes it.
bool host_float_text(const Cell& c) {
  py::object s =
      c.obj ? py::reinterpret_borrow<py::object>(c.obj) : mvl::steal(PyUnicode_DecodeUTF8(c.p, c.n, nullptr));
  PyObject* r = PyFloat_FromString(s.ptr());
  if (r) {
    Py_DECREF(r);
    return true;
  }
  mvl::clear_only();
  return false;
}

// The first code point of a non-empty text.
int64_t first_code(const Cell& c) {
  unsigned char b = (unsigned char)c.p[0];
  if (b < 0x80) return b;
  Py_ssize_t j = 0;
  return utf8_decode(c.p, c.n, j);
}

// Other: a row-only function read a categorical at a time (RIGHT,
// SUBSTITUTE, REPLACE, ISERR, ISERROR), whose result follows from its
// arguments alone.
enum class Fn : unsigned char { None, Clean, T, Code, IsText, IsNonText, Type, TextJoin, Other };

Fn which(const std::string& name) {
  if (name == "mvl_clean") return Fn::Clean;
  if (name == "mvl_t") return Fn::T;
  if (name == "mvl_code" || name == "mvl_unicode") return Fn::Code;
  if (name == "mvl_istext") return Fn::IsText;
  if (name == "mvl_isnontext") return Fn::IsNonText;
  if (name == "mvl_type") return Fn::Type;
  if (name == "mvl_textjoin") return Fn::TextJoin;
  if (name == "mvl_right" || name == "mvl_substitute" || name == "mvl_replace" || name == "mvl_iserr" ||
      name == "mvl_iserror")
    return Fn::Other;
  return Fn::None;
}

// CLEAN, T and CODE of each cell: a text, or missing (a missing result);
// any other cell, a text CODE refuses or a column without a text is left to
// the row loop.
py::object text_cells(Fn fn, Source& src, py::handle index, py::handle texts) {
  const Py_ssize_t n = src.n;
  Gil gil;
  Cell c;
  Py_ssize_t seen_texts = 0;
  if (fn == Fn::Code) {
    IntResults out(n);
    bool done = each_row(n, src.arrow(), gil, [&](Py_ssize_t i) {
      CellKind k = src.next(c);
      if (k == CellKind::Other) return false;
      if (k == CellKind::Missing) {
        out.missing(i);
        return true;
      }
      if (c.n == 0) return false;
      int64_t code = first_code(c);
      if (code < 0) return false;
      out.put(i, code);
      ++seen_texts;
      return true;
    });
    if (!done || !seen_texts) return {};
    return out.column(index);
  }
  TextResults out(result_text_type(texts), n, 0, src.arrow());
  CasedLetters letters;
  std::string scratch;
  bool done = each_row(n, src.arrow() && out.arrow(), gil, [&](Py_ssize_t) {
    CellKind k = src.next(c);
    if (k == CellKind::Other) return false;
    if (k == CellKind::Missing) {
      out.missing();
      return true;
    }
    ++seen_texts;
    if (fn == Fn::T) {
      int number = float_text(c.p, c.n);
      if (number < 0) {
        gil.take();
        number = host_float_text(c);
      }
      if (number)
        out.bytes("", 0);
      else
        out.same(c);
      return true;
    }
    // CLEAN: written in place in Arrow's buffer, or beside it for objects.
    if (out.arrow()) {
      ArrowTextBuilder& b = out.builder();
      char* q = b.open((size_t)c.n);
      char* end = clean_bytes(c, q, letters, gil);
      if (!end) {
        b.abandon((size_t)c.n);
        return false;
      }
      b.close((size_t)(end - q), (size_t)c.n);
      return true;
    }
    scratch.resize((size_t)c.n);
    char* end = clean_bytes(c, scratch.data(), letters, gil);
    if (!end) return false;
    if (end - scratch.data() == c.n)
      out.same(c);
    else
      out.bytes(scratch.data(), end - scratch.data());
    return true;
  });
  if (!done || !seen_texts) return {};
  return out.column(index);
}

// A type's name as the host spells it, with its bytes.
struct TypeName {
  py::object name;
  std::string utf8;
};

TypeName type_name(PyTypeObject* t) {
  TypeName r;
  r.name = mvl::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(t), "__name__"));
  r.utf8 = mvl::str(r.name);
  return r;
}

// The missing value a row shows for a missing cell of the pandas text column
// `col` of `df`: the frame's common text type's, to which the row loop casts
// the column, or the column's own where the frame holds other kinds too.
py::object row_missing_value(py::handle df, py::handle col) {
  py::object dtypes = df.attr("dtypes").attr("tolist")();
  py::object common = mvl::attr("pandas.core.dtypes.cast", "find_common_type")(dtypes);
  if (py::isinstance(common, mvl::attr("pandas", "StringDtype"))) return common.attr("na_value");
  return col.attr("dtype").attr("na_value");
}

// ISTEXT, ISNONTEXT and TYPE read every kind of cell.
py::object kind_cells(Fn fn, Source& src, py::handle col, py::handle df, py::handle index, py::handle texts) {
  const Py_ssize_t n = src.n;
  Gil gil;
  if (fn != Fn::Type) {
    const bool want = fn == Fn::IsText;
    BoolResults out(n);
    if (!src.items) {
      // The validity bits alone: some milliseconds for ten million rows.
      gil.let_go();
      src.validity(out.data(), want);
      gil.take();
      return out.column(index);
    }
    each_row(n, false, gil, [&](Py_ssize_t i) {
      out.put(i, (PyUnicode_Check(src.items[i]) != 0) == want);
      return true;
    });
    return out.column(index);
  }
  TextResults out(result_text_type(texts), n, n * 4);
  std::unordered_map<PyTypeObject*, TypeName> names;
  auto name_of = [&](PyTypeObject* t) -> const TypeName& {
    auto it = names.find(t);
    if (it == names.end()) it = names.emplace(t, type_name(t)).first;
    return it->second;
  };
  const TypeName& str_name = name_of(&PyUnicode_Type);
  // A pandas text column holds texts and its missing value alone, which the
  // row shows as the frame's.
  const TypeName* missing_name = nullptr;
  if (src.string_dtype) missing_name = &name_of(Py_TYPE(row_missing_value(df, col).ptr()));
  PyTypeObject* last = nullptr;
  const TypeName* last_name = nullptr;
  each_row(n, src.arrow() && out.arrow(), gil, [&](Py_ssize_t i) {
    if (!src.items) {
      const TypeName& t = src.next_valid() ? str_name : *missing_name;
      out.text(t.name.ptr(), t.utf8);
      return true;
    }
    PyObject* v = src.items[i];
    PyTypeObject* t = Py_TYPE(v);
    if (src.string_dtype && !PyUnicode_Check(v)) {
      out.text(missing_name->name.ptr(), missing_name->utf8);
      return true;
    }
    if (t != last) {
      last = t;
      last_name = &name_of(t);
    }
    out.text(last_name->name.ptr(), last_name->utf8);
    return true;
  });
  return out.column(index);
}

// TEXTJOIN(delimiter, ignore_empty, values...): the values that are texts,
// with the delimiter between them; missing values, and with ignore_empty
// empty texts, left out.
py::object text_join(const std::vector<py::object>& args, const std::vector<bool>& is_column, py::handle df,
                     py::handle index, py::handle texts) {
  if (args.size() < 3 || is_column[0] || is_column[1]) return {};
  std::string dscratch;
  const char* dp = nullptr;
  Py_ssize_t dn = 0;
  if (!PyUnicode_CheckExact(args[0].ptr()) || !utf8_of(args[0].ptr(), dscratch, dp, dn)) return {};
  const std::string delimiter(dp, (size_t)dn);
  int ignore = PyObject_IsTrue(args[1].ptr());
  if (ignore < 0) {
    mvl::clear_only();
    return {};
  }
  std::vector<std::unique_ptr<Source>> sources;
  std::vector<std::string> literals;
  literals.reserve(args.size());
  Py_ssize_t n = -1;
  bool arrow = true;
  for (size_t k = 2; k < args.size(); ++k) {
    if (is_column[k]) {
      auto s = Source::of(args[k]);
      if (!s) {
        // Another kind of column: its values as the row loop reads them,
        // when they are objects.
        std::vector<py::object> columns;
        bool objects = false;
        if (!row_values(df, {args[k].attr("name")}, columns, objects)) return {};
        if (!objects) {
          // A frame of numbers alone: rows hold numpy's numbers, whose text
          // forms are the host's of the same values for whole numbers,
          // truths and 64-bit floats (not for narrower floats).
          py::object dtype = columns[0].attr("dtype");
          const std::string kind = mvl::str(dtype.attr("kind"));
          if (!(kind == "i" || kind == "u" || kind == "b" ||
                (kind == "f" && py::cast<int>(dtype.attr("itemsize")) == 8)))
            return {};
          columns[0] = mvl::attr("numpy", "ascontiguousarray")(
              columns[0].attr("astype")(mvl::attr("builtins", "object")),
              py::arg("dtype") = mvl::attr("builtins", "object"));
        }
        s = Source::objects(columns[0]);
      }
      n = s->n;
      arrow = arrow && s->arrow();
      sources.push_back(std::move(s));
      continue;
    }
    // A constant: its text form, or nothing where it is missing.
    auto one = Source::objects(mvl::attr("numpy", "array")(py::make_tuple(args[k]), py::arg("dtype") = "O"));
    Cell c;
    CellKind kind = one->next(c);
    if (kind == CellKind::Other) kind = one->text_form(c);
    if (kind == CellKind::Missing) continue;
    if (kind == CellKind::Other) return {};
    literals.emplace_back(c.p, (size_t)c.n);
    sources.push_back(Source::text(literals.back().data(), (Py_ssize_t)literals.back().size()));
  }
  if (n < 0) return {};
  TextResults out(result_text_type(texts), n, 0, true);
  Gil gil;
  std::vector<Cell> parts(sources.size());
  std::string joined;
  bool done = each_row(n, arrow && out.arrow(), gil, [&](Py_ssize_t) {
    size_t k = 0, bytes = 0;
    for (auto& s : sources) {
      Cell& c = parts[k];
      CellKind kind = s->next(c);
      if (kind == CellKind::Other) kind = s->text_form(c);
      if (kind == CellKind::Other) return false;
      if (kind == CellKind::Missing || (ignore && c.n == 0)) continue;
      bytes += (size_t)c.n;
      ++k;
    }
    if (k) bytes += delimiter.size() * (k - 1);
    char* q;
    if (out.arrow()) {
      q = out.builder().open(bytes);
    } else {
      joined.resize(bytes);
      q = joined.data();
    }
    for (size_t j = 0; j < k; ++j) {
      if (j) q = static_cast<char*>(std::memcpy(q, delimiter.data(), delimiter.size())) + delimiter.size();
      q = static_cast<char*>(std::memcpy(q, parts[j].p, (size_t)parts[j].n)) + parts[j].n;
    }
    if (out.arrow())
      out.builder().close();
    else
      out.bytes(joined.data(), (Py_ssize_t)bytes);
    return true;
  });
  if (!done) return {};
  return out.column(index);
}

// The rows of a column sorted into classes whose cells every row shows
// alike, for a column whose cells are all of one kind: 0 a missing cell, 1
// a set one, 2 a set NaN of a nullable float column (NaN there is a value
// beside the missing one); for a categorical, the code + 1.
class Classes {
 public:
  // False for a column of another kind.
  bool of(py::handle col) {
    py::object dtype = col.attr("dtype");
    py::object contiguous = mvl::attr("numpy", "ascontiguousarray");
    n_ = static_cast<Py_ssize_t>(py::len(col));
    if (py::isinstance(dtype, mvl::attr("pandas", "CategoricalDtype"))) {
      // The array's own codes (a view), without the Series .cat makes.
      codes_ = contiguous(col.attr("array").attr("codes"));
      width_ = py::cast<int>(codes_.attr("dtype").attr("itemsize"));
      count_ = static_cast<Py_ssize_t>(py::len(dtype.attr("categories"))) + 1;
      if (width_ != 1 && width_ != 2 && width_ != 4 && width_ != 8) return false;
      p_ = data_of(codes_);
      return static_cast<Py_ssize_t>(py::len(codes_)) == n_;
    }
    bool floats = false;
    if (py::isinstance(dtype, mvl::attr("numpy", "dtype"))) {
      // Numbers, truths, dates and durations; NaN and NaT are their missing cells.
      std::string kind = mvl::str(dtype.attr("kind"));
      if (kind.size() != 1 || !std::strchr("biufmM", kind[0])) return false;
      count_ = 2;
      // Whole numbers and truths of numpy have no missing cell: every row is set.
      if (std::strchr("biu", kind[0])) {
        all_set_ = true;
        return true;
      }
      if (native_missing(col, dtype, kind[0])) return true;
    } else if (py::isinstance(dtype, mvl::attr("pandas.core.dtypes.dtypes", "BaseMaskedDtype"))) {
      floats = mvl::str(dtype.attr("kind")) == "f";
    } else if (py::isinstance(dtype, mvl::attr("pandas", "ArrowDtype"))) {
      py::object t = dtype.attr("pyarrow_dtype");
      auto is = [&](const char* test) { return truthy(mvl::attr("pyarrow.types", test)(t)); };
      floats = is("is_floating");
      if (!floats && !is("is_string") && !is("is_large_string") && !is("is_integer") && !is("is_boolean") &&
          !is("is_timestamp") && !is("is_date"))
        return false;
      // Texts: which are missing read from their validity bits, without
      // pandas' isna pass.
      if (arrow_texts(dtype))
        if (auto src = Source::of(col); src && src->arrow() && src->n == n_) {
          own_.resize((size_t)n_);
          src->validity(reinterpret_cast<bool*>(own_.data()), false);
          count_ = 2;
          p_ = own_.data();
          return true;
        }
    } else if (!py::isinstance(dtype, mvl::attr("pandas", "DatetimeTZDtype"))) {
      return false;
    }
    codes_ = contiguous(col.attr("isna")().attr("to_numpy")(), py::arg("dtype") = "bool");
    count_ = floats ? 3 : 2;
    if (floats) {
      nan_owner_ = contiguous(col.attr("to_numpy")(py::arg("dtype") = "float64", py::arg("na_value") = 0.0));
      nan_ = static_cast<const double*>(data_of(nan_owner_));
    }
    p_ = data_of(codes_);
    return static_cast<Py_ssize_t>(py::len(codes_)) == n_;
  }
  bool categorical() const { return width_ != 0; }
  Py_ssize_t count() const { return count_; }
  Py_ssize_t n() const { return n_; }

  // The first row of each class, -1 for a class no row has; the scan ends
  // once every class is met. False for a categorical code out of range.
  // `defer_range`: a categorical's codes past the scan are left for
  // truths() to check as it reads them (range_unchecked()), one pass.
  bool first_rows(std::vector<Py_ssize_t>& first, bool defer_range = false) {
    first.assign(static_cast<size_t>(count_), -1);
    if (n_ == 0) return true;
    if (all_set_) {
      first[1] = 0;
      return true;
    }
    if (floats_ || times_) {
      // Both classes are mostly met in the first rows.
      for (Py_ssize_t at = 0; at < n_ && (first[0] < 0 || first[1] < 0); at += kScan) {
        const Py_ssize_t to = std::min(n_, at + kScan);
        if (first[0] < 0 && !any_missing(at, to)) {
          if (first[1] < 0) first[1] = at;
          continue;
        }
        each(at, to, [&](Py_ssize_t i, Py_ssize_t c) {
          if (first[c] < 0) first[c] = i;
        });
      }
      return true;
    }
    if (!width_ && !nan_) {
      const auto* m = static_cast<const unsigned char*>(p_);
      for (int c = 0; c < 2; ++c)
        if (const void* at = std::memchr(m, c ? 0 : 1, (size_t)n_))
          first[c] = static_cast<const unsigned char*>(at) - m;
      return true;
    }
    Py_ssize_t left = count_;
    bool bad = false;
    for (Py_ssize_t at = 0; at < n_ && left > 0 && !bad; at += kScan) {
      each(at, std::min(n_, at + kScan), [&](Py_ssize_t i, Py_ssize_t c) {
        if (c < 0 || c >= count_)
          bad = true;
        else if (first[c] < 0)
          first[c] = i, --left;
      });
    }
    if (bad) return false;
    // A categorical's every code in range, where the scan ended early.
    if (width_ && left == 0) {
      if (!defer_range) return codes_in_range();
      unchecked_ = true;
    }
    return true;
  }
  // A categorical's codes not yet checked in range past first_rows' scan.
  bool range_unchecked() const { return unchecked_; }
  bool codes_in_range() const { return in_range(0, n_); }

  // f(i, class of row i) for the rows [from, to).
  template <class F>
  void each(Py_ssize_t from, Py_ssize_t to, F&& f) const {
    switch (width_) {
      case 1:
        return codes<int8_t>(from, to, f);
      case 2:
        return codes<int16_t>(from, to, f);
      case 4:
        return codes<int32_t>(from, to, f);
      case 8:
        return codes<int64_t>(from, to, f);
      default:
        break;
    }
    if (all_set_) {
      for (Py_ssize_t i = from; i < to; ++i) f(i, 1);
      return;
    }
    if (floats_) {
      for (Py_ssize_t i = from; i < to; ++i) f(i, floats_[i] != floats_[i] ? 0 : 1);
      return;
    }
    if (times_) {
      for (Py_ssize_t i = from; i < to; ++i) f(i, times_[i] == INT64_MIN ? 0 : 1);
      return;
    }
    const bool* missing = static_cast<const bool*>(p_);
    if (!nan_) {
      for (Py_ssize_t i = from; i < to; ++i) f(i, missing[i] ? 0 : 1);
      return;
    }
    for (Py_ssize_t i = from; i < to; ++i) f(i, missing[i] ? 0 : (std::isnan(nan_[i]) ? 2 : 1));
  }

  // v[i] = truth[class of row i] for the rows [from, to), where `met` says
  // which classes occur (without the GIL). A truth that is the same for
  // every class met, or that only tells a missing cell from a set one, is
  // written without a look-up per row. False for a code out of range met
  // in the same pass (range_unchecked()): the truths are then not to be
  // used.
  bool truths(bool* v, Py_ssize_t from, Py_ssize_t to, const std::vector<unsigned char>& truth,
              const std::vector<unsigned char>& met) const {
    // The one truth the classes from `from_class` on give, -1 where they
    // give two.
    auto alike = [&](Py_ssize_t from_class) {
      int same = -1;
      for (Py_ssize_t c = from_class; c < count_; ++c) {
        if (!met[c]) continue;
        if (same >= 0 && same != truth[c]) return -1;
        same = truth[c];
      }
      return same;
    };
    const int all = alike(0);
    if (all >= 0) {
      std::memset(v + from, all, (size_t)(to - from));
      return !unchecked_ || in_range(from, to);
    }
    // Set cells alike, missing ones the other way.
    const int set = alike(1);
    if (set >= 0) {
      const unsigned char flip = set > 0 ? 1 : 0;
      if (floats_) {
        for (Py_ssize_t i = from; i < to; ++i) v[i] = ((unsigned char)(floats_[i] != floats_[i]) ^ flip) != 0;
        return true;
      }
      if (times_) {
        for (Py_ssize_t i = from; i < to; ++i) v[i] = ((unsigned char)(times_[i] == INT64_MIN) ^ flip) != 0;
        return true;
      }
      if (width_ == 0) {
        bytes_flipped(v, static_cast<const unsigned char*>(p_), from, to, flip, 0);
        return true;
      }
      if (!unchecked_) {
        flipped_codes(v, from, to, flip);
        return true;
      }
      // The codes checked a block at a time just before the block's truths
      // are written from them, while it is in cache: memory is read once.
      bool ok = true;
      for (Py_ssize_t at = from; at < to; at += kScan) {
        const Py_ssize_t end = std::min(to, at + kScan);
        ok = in_range(at, end) && ok;
        flipped_codes(v, at, end, flip);
      }
      return ok;
    }
    bool ok = true;
    each(from, to, [&](Py_ssize_t i, Py_ssize_t c) {
      if (c < 0 || c >= count_)
        ok = false;
      else
        v[i] = truth[c] != 0;
    });
    return ok;
  }

 private:
  static constexpr Py_ssize_t kScan = Py_ssize_t(1) << 12;
  template <class T, class F>
  void codes(Py_ssize_t from, Py_ssize_t to, F& f) const {
    const T* c = static_cast<const T*>(p_);
    for (Py_ssize_t i = from; i < to; ++i) f(i, static_cast<Py_ssize_t>(c[i]) + 1);
  }
  // v[i] = ((b[i] >> shift) & 1) ^ flip, eight bytes at a time.
  static void bytes_flipped(bool* v, const unsigned char* b, Py_ssize_t from, Py_ssize_t to,
                            unsigned char flip, int shift) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    const uint64_t mask = flip ? kOnes : 0;
    Py_ssize_t i = from;
    for (; i + 8 <= to; i += 8) {
      uint64_t w;
      std::memcpy(&w, b + i, 8);
      w = ((w >> shift) & kOnes) ^ mask;
      std::memcpy(v + i, &w, 8);
    }
    for (; i < to; ++i) v[i] = (((b[i] >> shift) & 1) ^ flip) != 0;
  }
  // The truths of the codes [from, to): a missing one (-1) `flip`.
  void flipped_codes(bool* v, Py_ssize_t from, Py_ssize_t to, unsigned char flip) const {
    switch (width_) {
      case 1:
        // A missing code is -1: its sign bit set.
        return bytes_flipped(v, static_cast<const unsigned char*>(p_), from, to, flip, 7);
      case 2:
        return set_or_missing<int16_t>(v, from, to, flip);
      case 4:
        return set_or_missing<int32_t>(v, from, to, flip);
      default:
        return set_or_missing<int64_t>(v, from, to, flip);
    }
  }
  template <class T>
  void set_or_missing(bool* v, Py_ssize_t from, Py_ssize_t to, unsigned char set) const {
    const T* c = static_cast<const T*>(p_);
    for (Py_ssize_t i = from; i < to; ++i) v[i] = ((unsigned char)(c[i] >= 0) ^ set ^ 1) != 0;
  }
  // A code is -1 or a category's exactly where code + 1, unsigned, is below
  // the count of classes: one maximum (which vectorises) says it for all.
  template <class T>
  bool in_range_of(Py_ssize_t from, Py_ssize_t to) const {
    using U = std::make_unsigned_t<T>;
    const U* c = static_cast<const U*>(p_);
    U top = 0;
    for (Py_ssize_t i = from; i < to; ++i) top = std::max<U>(top, (U)(c[i] + 1));
    return static_cast<uint64_t>(top) < static_cast<uint64_t>(count_);
  }
  // Every code of the rows [from, to) -1 or a category's.
  bool in_range(Py_ssize_t from, Py_ssize_t to) const {
    switch (width_) {
      case 1:
        return in_range_of<int8_t>(from, to);
      case 2:
        return in_range_of<int16_t>(from, to);
      case 4:
        return in_range_of<int32_t>(from, to);
      default:
        return in_range_of<int64_t>(from, to);
    }
  }
  // Whether a row in [from, to) of a column read in place is missing.
  bool any_missing(Py_ssize_t from, Py_ssize_t to) const {
    bool any = false;
    if (floats_)
      for (Py_ssize_t i = from; i < to; ++i) any |= floats_[i] != floats_[i];
    else
      for (Py_ssize_t i = from; i < to; ++i) any |= times_[i] == INT64_MIN;
    return any;
  }
  // A column of numpy floats, dates or durations of 8 bytes in the
  // machine's order is read in place: its missing cells are NaN and NaT,
  // without pandas' isna pass. False for other layouts.
  bool native_missing(py::handle col, py::handle dtype, char kind) {
    if (py::cast<int>(dtype.attr("itemsize")) != 8 || !truthy(dtype.attr("isnative"))) return false;
    py::object values = col.attr("to_numpy")();
    if (!truthy(values.attr("flags").attr("c_contiguous")) || static_cast<Py_ssize_t>(py::len(values)) != n_)
      return false;
    nan_owner_ = values;
    if (kind == 'f')
      floats_ = static_cast<const double*>(data_of(values));
    else
      times_ = static_cast<const int64_t*>(data_of(values));
    return true;
  }
  static const void* data_of(py::handle arr) {
    py::tuple data = arr.attr("__array_interface__")["data"];
    return PyLong_AsVoidPtr(data[0].ptr());
  }
  py::object codes_, nan_owner_;
  std::vector<unsigned char> own_;
  const void* p_ = nullptr;
  const double* floats_ = nullptr;
  const int64_t* times_ = nullptr;
  const double* nan_ = nullptr;
  int width_ = 0;
  bool all_set_ = false, unchecked_ = false;
  Py_ssize_t count_ = 0, n_ = 0;
};

// The values the rows `rows` of `df` show for the column `key`, read as the
// row loop reads them, or as the frame's own apply shows them where the row
// loop leaves a frame to it.
py::list shown_values(py::handle df, py::handle key, const std::vector<Py_ssize_t>& rows) {
  // Rows close together are read from a slice of the frame, a view, which
  // costs less than taking them: the row loop reads a slice as it reads the
  // whole frame (the same types).
  Py_ssize_t lo = 0, hi = -1;
  if (!rows.empty()) {
    lo = *std::min_element(rows.begin(), rows.end());
    hi = *std::max_element(rows.begin(), rows.end());
  }
  py::object sub;
  std::vector<Py_ssize_t> at(rows);
  const bool near = hi - lo < 1024;
  if (near) {
    sub = df.attr("iloc")[mvl::attr("builtins", "slice")(lo, hi + 1)];
    for (Py_ssize_t& r : at) r -= lo;
  } else {
    py::list taken;
    for (size_t k = 0; k < rows.size(); ++k) taken.append(rows[k]), at[k] = static_cast<Py_ssize_t>(k);
    sub = df.attr("iloc")[taken];
  }
  std::vector<py::object> columns;
  bool objects = false;
  py::list shown;
  if (row_values(sub, {py::reinterpret_borrow<py::object>(key)}, columns, objects)) {
    for (Py_ssize_t r : at) shown.append(mvl::steal(PySequence_GetItem(columns[0].ptr(), r)));
    return shown;
  }
  py::object k = py::reinterpret_borrow<py::object>(key);
  py::list all;
  py::cpp_function read([all, k](py::object row) {
    py::list(all).append(row[k]);
    return py::none();
  });
  sub.attr("apply")(read, py::arg("axis") = 1);
  if (static_cast<Py_ssize_t>(py::len(all)) != (near ? hi - lo + 1 : static_cast<Py_ssize_t>(rows.size())))
    return shown;
  for (Py_ssize_t r : at) shown.append(all[r]);
  return shown;
}

// Every category of a categorical of this type a text.
bool text_categories_of(py::handle dtype) {
  py::object categories = dtype.attr("categories");
  py::object type = categories.attr("dtype");
  if (py::isinstance(type, mvl::loaded("pandas").attr("StringDtype"))) return true;
  return is_numpy_kind(type, "O") && mvl::str(categories.attr("inferred_type")) == "string";
}

// Every category of the categorical `col` a text.
bool text_categories(py::handle col) { return text_categories_of(col.attr("dtype")); }

// v[i] = whether code i shows a text (`text`) or not, for the codes
// [from, to); false where a code is neither -1 nor a category's (of
// `count`). One pass: the range is the codes' least and greatest, kept
// beside the truths (the pointers apart, so the loop is one of vectors).
template <class T>
inline __attribute__((always_inline)) bool code_truths_of(const T* __restrict c, unsigned char* __restrict v,
                                                          Py_ssize_t from, Py_ssize_t to, Py_ssize_t count,
                                                          bool text) {
  T lo = -1, hi = -1;
  if (text)
    for (Py_ssize_t i = from; i < to; ++i) {
      lo = std::min(lo, c[i]);
      hi = std::max(hi, c[i]);
      v[i] = c[i] >= 0;
    }
  else
    for (Py_ssize_t i = from; i < to; ++i) {
      lo = std::min(lo, c[i]);
      hi = std::max(hi, c[i]);
      v[i] = c[i] < 0;
    }
  return lo >= -1 && static_cast<int64_t>(hi) < static_cast<int64_t>(count);
}

// Built for each vector unit, as numpy's own comparisons are (the
// reference's one pass over the codes is numpy's AVX2 loop).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define MVL_CODE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define MVL_CODE_CLONES
#endif
#define MVL_CODE_TRUTHS(T)                                                                              \
  MVL_CODE_CLONES bool code_truths_##T(const void* p, unsigned char* v, Py_ssize_t from, Py_ssize_t to, \
                                       Py_ssize_t count, bool text) {                                   \
    return code_truths_of(static_cast<const T*>(p), v, from, to, count, text);                          \
  }
MVL_CODE_TRUTHS(int8_t)
MVL_CODE_TRUTHS(int16_t)
MVL_CODE_TRUTHS(int32_t)
MVL_CODE_TRUTHS(int64_t)
#undef MVL_CODE_TRUTHS

// ISTEXT (`text`) or ISNONTEXT of a categorical whose categories are all
// texts, from its codes alone: a row shows its category, a text, or NaN for
// a missing code, whatever the frame's other columns. The rows' truths as
// an array; null for other categoricals and for a code out of range.
py::object category_truths(bool text, py::handle values, py::handle dtype) {
  if (!text_categories_of(dtype)) return {};
  py::object codes = mvl::attr_or_null(values, "codes");
  if (!codes) return {};
  Py_buffer view;
  if (PyObject_GetBuffer(codes.ptr(), &view, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) < 0) {
    mvl::clear_only();
    return {};
  }
  struct Release {
    Py_buffer* v;
    ~Release() { PyBuffer_Release(v); }
  } release{&view};
  const Py_ssize_t width = view.itemsize;
  const std::string format = view.format ? view.format : "";
  // Signed whole numbers of numpy's native order, as pandas keeps codes.
  if (view.ndim != 1 || format.size() != 1 || !std::strchr("bhilq", format[0]) ||
      (width != 1 && width != 2 && width != 4 && width != 8))
    return {};
  const Py_ssize_t n = view.shape[0];
  const Py_ssize_t count = static_cast<Py_ssize_t>(py::len(dtype.attr("categories")));
  BoolResults out(n);
  auto* v = reinterpret_cast<unsigned char*>(out.data());
  const void* p = view.buf;
  bool in_range = true;
  SignalCheck::released((size_t)n, [&](size_t from, size_t to) {
    const auto a = (Py_ssize_t)from, b = (Py_ssize_t)to;
    bool ok = width == 1   ? code_truths_int8_t(p, v, a, b, count, text)
              : width == 2 ? code_truths_int16_t(p, v, a, b, count, text)
              : width == 4 ? code_truths_int32_t(p, v, a, b, count, text)
                           : code_truths_int64_t(p, v, a, b, count, text);
    in_range = ok && in_range;
  });
  if (!in_range) return {};
  return out.array();
}

// The row form's arguments: the column's value at `at` among constants.
struct CallArgs {
  std::vector<py::object> args;
  size_t at = 0;
  // A row whose value is a blank cell and which the row form refuses with
  // TypeError or ValueError gives a missing result, as in the row loop.
  bool blanks_missing = false;

  // The row form on the value `v` (`blank_class`: of the missing cells).
  py::object of(py::handle fn, py::handle v, bool blank_class) const {
    std::vector<PyObject*> argv;
    argv.reserve(std::max<size_t>(args.size(), 1));
    if (args.empty()) argv.push_back(v.ptr());
    for (size_t i = 0; i < args.size(); ++i) argv.push_back(i == at ? v.ptr() : args[i].ptr());
    PyObject* r = PyObject_Vectorcall(fn.ptr(), argv.data(), argv.size(), nullptr);
    if (r) return mvl::steal(r);
    py::error_already_set e;
    if (blanks_missing && blank_class && missing_value(v.ptr()) &&
        (e.matches(PyExc_TypeError) || e.matches(PyExc_ValueError)))
      return py::none();
    throw e;
  }
};

// A one-argument row form over a column whose classes of cells it answers
// alike (ISTEXT, ISNONTEXT, TYPE and T of numbers, dates and truths; any of
// them of a categorical): the row form called once on the value a row of
// each class met shows, and each row given its class's result. Null where
// the row loop must decide: a result neither a truth, an integer nor a text
// (or missing), results of two kinds, a value the row form refuses.
py::object class_cells(Fn f, py::handle fn, py::handle col, py::handle df, py::handle index, py::handle texts,
                       const CallArgs& call, bool* spread) {
  Classes cls;
  if (!cls.of(col)) return {};
  // Of numbers these refuse every set cell; the row loop says so.
  if (!cls.categorical() && (f == Fn::Clean || f == Fn::Code)) return {};
  const Py_ssize_t n = cls.n(), count = cls.count();
  std::vector<Py_ssize_t> first;
  // A categorical's truths check its codes as they are read: one pass.
  const bool truths_only = f == Fn::IsText || f == Fn::IsNonText;
  if (!cls.first_rows(first, truths_only)) return {};
  std::vector<Py_ssize_t> met, rows;
  for (Py_ssize_t c = 0; c < count; ++c)
    if (first[c] >= 0) met.push_back(c), rows.push_back(first[c]);
  py::list shown;
  if ((f == Fn::IsText || f == Fn::IsNonText) && cls.categorical() && text_categories(col)) {
    // Whether a row shows a text needs no row: every category is one, and
    // a missing code shows NaN whatever the frame's other columns.
    // The categories as the host's objects in one call (an item each
    // would be one of pandas' lookups per category).
    py::list categories = col.attr("dtype").attr("categories").attr("tolist")();
    if (static_cast<Py_ssize_t>(py::len(categories)) != count - 1) return {};
    for (Py_ssize_t c : met)
      shown.append(c == 0 ? py::object(py::float_(std::nan(""))) : py::object(categories[(size_t)(c - 1)]));
  } else {
    shown = shown_values(df, col.attr("name"), rows);
  }
  if (static_cast<size_t>(py::len(shown)) != met.size()) return {};
  std::vector<py::object> result(static_cast<size_t>(count));
  std::vector<std::string> utf8(static_cast<size_t>(count));
  std::vector<int64_t> ints(static_cast<size_t>(count), 0);
  bool truths = false, numbers = false, words = false, none = false;
  std::string scratch;
  for (size_t k = 0; k < met.size(); ++k) {
    py::object v = shown[k];
    // A text of a column of numbers is the cell's own: no class answers for it.
    if (!cls.categorical() && f == Fn::T && PyUnicode_Check(v.ptr())) return {};
    const Py_ssize_t c = met[k];
    py::object r = call.of(fn, v, c == 0);
    PyObject* o = r.ptr();
    if (PyBool_Check(o)) {
      truths = true;
    } else if (o == Py_None) {
      none = true;
    } else if (PyLong_CheckExact(o)) {
      int overflow = 0;
      ints[c] = PyLong_AsLongLongAndOverflow(o, &overflow);
      if (overflow) return {};
      numbers = true;
    } else if (PyUnicode_CheckExact(o)) {
      const char* p = nullptr;
      Py_ssize_t len = 0;
      if (!utf8_of(o, scratch, p, len)) return {};
      utf8[c].assign(p, (size_t)len);
      words = true;
    } else {
      return {};
    }
    result[c] = r;
  }
  if (truths + numbers + words != 1 || (truths && none)) return {};
  // What pandas makes of the texts (asked once: it costs a column).
  py::object type = words ? result_text_type(texts) : py::object();
  if (spread && !met.empty()) {
    // One result for every row met: the value itself, which setting the
    // column spreads over the rows (a truth, or on pandas 2 a text, whose
    // column of objects would otherwise be made and then copied whole).
    py::object one = result[met[0]];
    bool same = !none && (truths || (words && !type));
    for (size_t k = 1; k < met.size() && same; ++k)
      same = truths ? result[met[k]].ptr() == one.ptr() : utf8[met[k]] == utf8[met[0]];
    if (same) {
      if (cls.range_unchecked() && !cls.codes_in_range()) return {};
      *spread = true;
      return one;
    }
  }
  if (cls.range_unchecked() && !truths && !cls.codes_in_range()) return {};
  SignalCheck interrupts(1);
  constexpr Py_ssize_t kBlock = Py_ssize_t(1) << 16;
  if (truths) {
    BoolResults out(n);
    bool* v = out.data();
    std::vector<unsigned char> truth(static_cast<size_t>(count), 0), occurs(static_cast<size_t>(count), 0);
    for (Py_ssize_t c = 0; c < count; ++c) {
      truth[c] = result[c] && result[c].ptr() == Py_True;
      occurs[c] = first[c] >= 0;
    }
    bool in_range = true;
    SignalCheck::released((size_t)n, [&](size_t from, size_t to) {
      in_range = cls.truths(v, (Py_ssize_t)from, (Py_ssize_t)to, truth, occurs) && in_range;
    });
    if (!in_range) return {};
    return out.column(index);
  }
  if (numbers) {
    IntResults out(n);
    for (Py_ssize_t at = 0; at < n; at += kBlock) {
      cls.each(at, std::min(n, at + kBlock), [&](Py_ssize_t i, Py_ssize_t c) {
        if (result[c].ptr() == Py_None)
          out.missing(i);
        else
          out.put(i, ints[c]);
      });
      interrupts.tick(kBlock);
    }
    return out.column(index);
  }
  int64_t bytes = 0;
  for (size_t k = 0; k < met.size(); ++k) bytes = std::max<int64_t>(bytes, (int64_t)utf8[met[k]].size());
  if (type) {
    // Arrow texts: the chunk's buffers written in one pass without the GIL.
    std::vector<unsigned char> missing(static_cast<size_t>(count), 0);
    bool any_missing = false;
    for (Py_ssize_t c = 0; c < count; ++c)
      if (result[c] && result[c].ptr() == Py_None) missing[c] = 1, any_missing = true;
    constexpr size_t kWord = 16;
    const bool short_texts = bytes <= (int64_t)kWord;
    std::vector<std::array<char, kWord>> word(static_cast<size_t>(count));
    std::vector<int64_t> len(static_cast<size_t>(count), 0);
    for (Py_ssize_t c = 0; c < count; ++c) {
      len[c] = static_cast<int64_t>(utf8[c].size());
      word[c].fill(0);
      if (short_texts) std::memcpy(word[c].data(), utf8[c].data(), utf8[c].size());
    }
    Buf data, offsets, valid;
    // Room for the longest text in every row (pages never written are
    // never given memory), and a word's overhang at the end.
    data.grow((size_t)(bytes * n) + kWord);
    offsets.grow((size_t)(n + 1) * 8);
    if (any_missing) std::memset(valid.grow((size_t)(n + 7) / 8), 0, (size_t)(n + 7) / 8);
    char* d = data.data();
    auto* off = reinterpret_cast<int64_t*>(offsets.data());
    auto* bits = reinterpret_cast<uint8_t*>(valid.data());
    int64_t at_byte = 0, nulls = 0;
    off[0] = 0;
    std::vector<uint32_t> block_classes(kBlock);
    uint32_t* classes = block_classes.data();
    const int64_t* lens = len.data();
    const unsigned char* gone = missing.data();
    SignalCheck::released((size_t)n, [&](size_t from_u, size_t to_u) {
      const Py_ssize_t from = (Py_ssize_t)from_u, to = (Py_ssize_t)to_u;
      for (Py_ssize_t at = from; at < to; at += kBlock) {
        const Py_ssize_t end = std::min(to, at + kBlock);
        cls.each(at, end, [classes, at](Py_ssize_t i, Py_ssize_t c) { classes[i - at] = (uint32_t)c; });
        int64_t b = at_byte;
        for (Py_ssize_t i = at; i < end; ++i) {
          const uint32_t c = classes[i - at];
          if (gone[c]) {
            ++nulls;
          } else {
            if (short_texts)
              std::memcpy(d + b, word[c].data(), kWord);
            else
              std::memcpy(d + b, utf8[c].data(), (size_t)lens[c]);
            b += lens[c];
            if (bits) bits[i >> 3] |= (uint8_t)(1 << (i & 7));
          }
          off[i + 1] = b;
        }
        at_byte = b;
      }
    });
    data.shrink((size_t)(bytes * n) + kWord - (size_t)at_byte);
    if (!nulls) valid = Buf();
    TextResults out(type, 0, 0);
    out.builder().adopt(std::move(data), std::move(offsets), std::move(valid), n, nulls);
    return out.column(index);
  }
  // Objects: each row its class's text (None where missing) written over
  // the None numpy fills the array with. Counting each reference as it is
  // written chains every row through a few objects' counts (half the step
  // at 10^6 rows), so a block's rows are counted per class and the counts
  // added after it: the array's references are whole at every Ctrl-C check.
  py::object arr = mvl::attr("numpy", "empty")(n, py::arg("dtype") = mvl::attr("builtins", "object"));
  PyObject** items = object_items(arr);
  std::vector<PyObject*> shown_as(static_cast<size_t>(count), Py_None);
  for (Py_ssize_t c = 0; c < count; ++c)
    if (result[c]) shown_as[c] = result[c].ptr();
  std::vector<Py_ssize_t> uses(static_cast<size_t>(count));
  PyObject* const* as = shown_as.data();
  Py_ssize_t* used = uses.data();
  for (Py_ssize_t at = 0; at < n; at += kBlock) {
    const Py_ssize_t end = std::min(n, at + kBlock);
    std::fill(uses.begin(), uses.end(), 0);
    cls.each(at, end, [items, as, used](Py_ssize_t i, Py_ssize_t c) {
      items[i] = as[c];
      ++used[c];
    });
    // In one write each, as that many calls would leave them (an immortal
    // object's count stays as it is); None keeps the fill's other rows.
    for (Py_ssize_t c = 0; c < count; ++c)
      if (used[c]) Py_SET_REFCNT(as[c], Py_REFCNT(as[c]) + used[c]);
    Py_SET_REFCNT(Py_None, Py_REFCNT(Py_None) - (end - at));
    interrupts.tick(kBlock);
  }
  return mvl::attr("pandas", "Series")(arr, py::arg("index") = index, py::arg("dtype") = "O",
                                       py::arg("copy") = false);
}

// A column whose cells no row shows as a text: numbers, truths, dates and
// durations, numpy's or pandas' own (a frame of them and texts interleaves
// them as objects, which keep their kind).
bool never_texts(py::handle dtype) {
  constexpr const char* kKinds = "biufcmM";
  // numpy's own first: the commonest, and the cheapest to ask.
  if (is_numpy_kind(dtype, kKinds)) return true;
  const bool known =
      py::isinstance(dtype, mvl::loaded("pandas.core.dtypes.dtypes").attr(mvl::name<"BaseMaskedDtype">())) ||
      py::isinstance(dtype, mvl::loaded("pandas").attr(mvl::name<"DatetimeTZDtype">()));
  if (!known) return false;
  std::string kind = mvl::str(dtype.attr(mvl::name<"kind">()));
  return kind.size() == 1 && std::strchr(kKinds, kind[0]);
}

// The function a package method is, by its name; None for anything else
// (a function put in a method's place is called row by row, as written).
Fn package_fn(py::handle fn) {
  if (!mvl::is_func(fn)) return Fn::None;
  PyObject* name_obj = PyObject_GetAttr(fn.ptr(), mvl::name<"__name__">().ptr());
  if (!name_obj) {
    mvl::clear_only();
    return Fn::None;
  }
  return which(mvl::str(py::reinterpret_steal<py::object>(name_obj)));
}

}  // namespace row_info

py::object row_info_one_value(py::handle fn, const std::vector<py::object>& args,
                              const std::vector<bool>& is_column) {
  using namespace row_info;
  if (args.size() != 1 || !is_column[0]) return {};
  const Fn f = package_fn(fn);
  if (f != Fn::IsText && f != Fn::IsNonText) return {};
  // What a cell is needs no row where none shows a text.
  if (never_texts(args[0].attr("dtype"))) return py::bool_(f == Fn::IsNonText);
  return {};
}

py::object row_info_from_store(py::handle fn, py::handle df, Py_ssize_t at, bool* spread, bool& type_read) {
  using namespace row_info;
  type_read = false;
  const Fn f = package_fn(fn);
  if (f != Fn::IsText && f != Fn::IsNonText) return {};
  py::object values = column_values_at(df, at);
  py::object dtype = values ? mvl::attr_or_null(values, mvl::name<"dtype">()) : py::object();
  if (!dtype) return {};
  type_read = true;
  // What a cell is needs no row where none shows a text.
  if (never_texts(dtype)) {
    *spread = true;
    return py::bool_(f == Fn::IsNonText);
  }
  if (py::isinstance(dtype, mvl::loaded("pandas").attr(mvl::name<"CategoricalDtype">())))
    return category_truths(f == Fn::IsText, values, dtype);
  return {};
}

// pandas 3 sets a column's values without a copy and keeps the frames that
// share them apart (a write to one copies first), so the same truth over
// the same rows is one array, made once: pandas spreads a truth it is
// given by filling a new array each time (a pass over the column). The
// last column of each truth is kept, on a plain range of rows only (the
// labels of any other index would be compared row by row). pandas 2 copies
// a column it is given: there the truth goes as it is.
py::object spread_truth(py::handle df, py::handle truth) {
  py::object same = py::reinterpret_borrow<py::object>(truth);
  constexpr Py_ssize_t kLarge = 1 << 16;
  if (truth.ptr() != Py_True && truth.ptr() != Py_False) return same;
  py::object pandas = mvl::loaded("pandas");
  if (Py_TYPE(df.ptr()) != reinterpret_cast<PyTypeObject*>(pandas.attr(mvl::name<"DataFrame">()).ptr()))
    return same;
  py::object index = df.attr(mvl::name<"index">());
  if (Py_TYPE(index.ptr()) != reinterpret_cast<PyTypeObject*>(pandas.attr(mvl::name<"RangeIndex">()).ptr()))
    return same;
  Py_ssize_t n = PyObject_Length(index.ptr());
  if (n < 0) throw py::error_already_set();
  if (n < kLarge || !pandas_copies_lazily()) return same;
  // Left to the process's end: a column of each truth at most.
  static PyObject* kept[2] = {nullptr, nullptr};
  PyObject*& made = kept[truth.ptr() == Py_True];
  if (made && truthy(py::handle(made).attr(mvl::name<"index">()).attr(mvl::name<"equals">())(index)))
    return py::reinterpret_borrow<py::object>(made);
  py::object np = mvl::loaded("numpy");
  py::object cells = np.attr(truth.ptr() == Py_True ? "ones" : "zeros")(n, py::arg("dtype") = np.attr("bool_"));
  py::object column = pandas.attr(mvl::name<"Series">())(cells, py::arg("index") = index, py::arg("copy") = false);
  Py_XSETREF(made, Py_NewRef(column.ptr()));
  return column;
}

py::object row_info_over_columns(py::handle fn, const std::vector<py::object>& args,
                                 const std::vector<bool>& is_column, py::handle df, py::handle texts,
                                 bool blanks_missing, bool* spread) {
  using namespace row_info;
  // The package's own methods only.
  const Fn f = package_fn(fn);
  if (f == Fn::None) return {};
  py::object index = df.attr("index");
  try {
    if (f == Fn::TextJoin) return text_join(args, is_column, df, index, texts);
    CallArgs call;
    call.blanks_missing = blanks_missing;
    if (f == Fn::Other) {
      // One categorical among constants: the row form once per code.
      size_t columns = 0;
      for (size_t i = 0; i < args.size(); ++i)
        if (is_column[i]) ++columns, call.at = i;
      if (columns != 1 ||
          !py::isinstance(args[call.at].attr("dtype"), mvl::attr("pandas", "CategoricalDtype")))
        return {};
      call.args = args;
      return class_cells(f, fn, args[call.at], df, index, texts, call, spread);
    }
    if (args.size() != 1 || !is_column[0]) return {};
    const bool reads_kind = f == Fn::IsText || f == Fn::IsNonText || f == Fn::Type;
    py::object dtype = args[0].attr("dtype");
    // An Arrow array of texts is read as texts, but what its cells are
    // follows from their class.
    if ((reads_kind && arrow_texts(dtype)) || py::isinstance(dtype, mvl::attr("pandas", "CategoricalDtype")))
      return class_cells(f, fn, args[0], df, index, texts, call, spread);
    auto src = Source::of(args[0]);
    if (!src) return class_cells(f, fn, args[0], df, index, texts, call, spread);
    if (reads_kind) return kind_cells(f, *src, args[0], df, index, texts);
    return text_cells(f, *src, index, texts);
  } catch (py::error_already_set& e) {
    // What the row form refuses, the row loop raises at its row.
    mvl::catch_only(e);
    return {};
  }
}

}  // namespace mvl::wrangle
