// The JSON export's writer. pandas' to_json cuts floats to ten places (at most
// fifteen), so the frame is written here, in pandas' default layout and with
// pandas' texts for every other value; what has no form of its own here is
// handed to pandas' encoder in one call per column.
#include "frame_json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace mvl::wbkm {
namespace {

constexpr size_t kJsonBlock = size_t(1) << 20;

// The text written so far, handed to the file in blocks.
class Out {
 public:
  explicit Out(py::handle file) : write_(file.attr("write")) { buf_.reserve(kJsonBlock + 4096); }
  std::string& buf() { return buf_; }
  void maybe_flush() {
    if (buf_.size() >= kJsonBlock) flush();
  }
  void flush() {
    if (buf_.empty()) return;
    py::object view = steal(PyMemoryView_FromMemory(buf_.data(), Py_ssize_t(buf_.size()), PyBUF_READ));
    write_(view);
    view.attr("release")();
    buf_.clear();
  }

 private:
  py::object write_;
  std::string buf_;
};

// A contiguous numpy array's memory, released with the guard.
class Buffer {
 public:
  explicit Buffer(py::handle arr) {
    if (PyObject_GetBuffer(arr.ptr(), &view_, PyBUF_C_CONTIGUOUS) < 0) throw py::error_already_set();
  }
  ~Buffer() { PyBuffer_Release(&view_); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  template <class T>
  const T* data() const {
    return static_cast<const T*>(view_.buf);
  }

 private:
  Py_buffer view_;
};

template <class I>
void put_int(std::string& b, I v) {
  char t[24];
  auto r = std::to_chars(t, t + sizeof t, v);
  b.append(t, r.ptr);
}

// Shortest digits that read back as the same value, laid out as the host's
// repr lays them out (fixed from 1e-4 up to 1e16, "0.0" form for whole
// numbers, exponent form beyond).
template <class F>
void put_float(std::string& b, F v) {
  char sci[64];
  auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
  const char* p = sci;
  const bool neg = *p == '-';
  if (neg) ++p;
  const char* e = std::find(p, static_cast<const char*>(r.ptr), 'e');
  char digits[48];
  int n = 0;
  for (const char* q = p; q < e; ++q)
    if (*q != '.') digits[n++] = *q;
  int exp = 0;
  const char* x = e + 1;
  if (*x == '+') ++x;
  std::from_chars(x, r.ptr, exp);
  if (exp < -4 || exp >= 16) {
    b.append(sci, r.ptr);
    return;
  }
  if (neg) b.push_back('-');
  if (exp >= 0) {
    if (n <= exp + 1) {
      b.append(digits, n);
      b.append(size_t(exp + 1 - n), '0');
      b.append(".0");
    } else {
      b.append(digits, size_t(exp + 1));
      b.push_back('.');
      b.append(digits + exp + 1, size_t(n - exp - 1));
    }
  } else {
    b.append("0.");
    b.append(size_t(-exp - 1), '0');
    b.append(digits, n);
  }
}

template <class F>
void put_finite_or_null(std::string& b, F v) {
  if (std::isfinite(v))
    put_float(b, v);
  else
    b.append("null");
}

// A text as pandas' encoder writes it: ASCII only, "/" escaped, control
// characters as \b \f \n \r \t or \u00XX, the rest of the BMP as \uXXXX and
// the planes above as surrogate pairs. A lone surrogate has no UTF-8 form,
// which pandas refuses with the codec's error: so does this.
void put_text(std::string& b, PyObject* s) {
  static const char hex[] = "0123456789abcdef";
  const Py_ssize_t n = PyUnicode_GET_LENGTH(s);
  const int kind = PyUnicode_KIND(s);
  const void* data = PyUnicode_DATA(s);
  const auto* c1 = static_cast<const unsigned char*>(data);
  auto plain = [](Py_UCS4 c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '/'; };
  auto u4 = [&](unsigned c) {
    const char t[6] = {'\\', 'u', hex[c >> 12 & 15], hex[c >> 8 & 15], hex[c >> 4 & 15], hex[c & 15]};
    b.append(t, 6);
  };
  b.push_back('"');
  for (Py_ssize_t i = 0; i < n;) {
    if (kind == PyUnicode_1BYTE_KIND) {  // runs of plain characters copied whole
      Py_ssize_t j = i;
      while (j < n && plain(c1[j])) ++j;
      b.append(reinterpret_cast<const char*>(c1 + i), size_t(j - i));
      i = j;
      if (i == n) break;
    }
    const Py_UCS4 c = PyUnicode_READ(kind, data, i);
    ++i;
    if (plain(c)) {
      b.push_back(char(c));
      continue;
    }
    switch (c) {
      case '"': b.append("\\\""); continue;
      case '\\': b.append("\\\\"); continue;
      case '/': b.append("\\/"); continue;
      case '\b': b.append("\\b"); continue;
      case '\f': b.append("\\f"); continue;
      case '\n': b.append("\\n"); continue;
      case '\r': b.append("\\r"); continue;
      case '\t': b.append("\\t"); continue;
      default: break;
    }
    if (c < 0x20) {
      u4(c);
    } else if (c < 0x80) {
      b.push_back(char(c));  // DEL, as pandas leaves it
    } else if (c < 0x10000) {
      if (c >= 0xD800 && c < 0xE000) steal(PyUnicode_AsUTF8String(s));  // raises the codec's error
      u4(c);
    } else {
      const Py_UCS4 v = c - 0x10000;
      u4(0xD800 + (v >> 10));
      u4(0xDC00 + (v & 0x3FF));
    }
  }
  b.push_back('"');
}

// ---- pandas' own texts, split out of its compact output ----

size_t skip_string(std::string_view t, size_t i) {
  for (++i; i < t.size(); ++i) {
    if (t[i] == '\\')
      ++i;
    else if (t[i] == '"')
      return i + 1;
  }
  return t.size();
}

size_t skip_value(std::string_view t, size_t i) {
  if (i < t.size() && t[i] == '"') return skip_string(t, i);
  int depth = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '"') {
      i = skip_string(t, i) - 1;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (depth == 0) return i;
      if (--depth == 0) return i + 1;
    } else if (c == ',' && depth == 0) {
      return i;
    }
  }
  return i;
}

std::string_view text_of(const py::object& s) {
  Py_ssize_t n = 0;
  const char* p = PyUnicode_AsUTF8AndSize(s.ptr(), &n);
  if (!p) throw py::error_already_set();
  return {p, size_t(n)};
}

// Texts of many values kept in one block.
class Texts {
 public:
  void reserve(size_t n) { end_.reserve(n); }
  void add(std::string_view t) {
    text_.append(t);
    end_.push_back(text_.size());
  }
  std::string& open() { return text_; }  // append one text, then close()
  void close() { end_.push_back(text_.size()); }
  std::string_view operator[](size_t i) const {
    const size_t start = i ? end_[i - 1] : 0;
    return std::string_view(text_).substr(start, end_[i] - start);
  }
  size_t size() const { return end_.size(); }

 private:
  std::string text_;
  std::vector<size_t> end_;
};

// The elements of pandas' array text "[a,b,...]".
Texts array_items(std::string_view t) {
  Texts out;
  size_t i = 1;
  while (i < t.size() && t[i] != ']') {
    const size_t j = skip_value(t, i);
    out.add(t.substr(i, j - i));
    i = j < t.size() && t[j] == ',' ? j + 1 : j;
  }
  return out;
}

// The keys of pandas' object text {"k":v,...}, quotes included.
Texts object_keys(std::string_view t) {
  Texts out;
  size_t i = 1;
  while (i < t.size() && t[i] == '"') {
    const size_t k = skip_string(t, i);
    out.add(t.substr(i, k - i));
    const size_t v = skip_value(t, k + 1);
    i = v < t.size() && t[v] == ',' ? v + 1 : v;
  }
  return out;
}

// ---- dates and durations ----

// Whole milliseconds since the epoch (UTC), cut toward zero, as pandas 2's
// writer gives them; `missing` marks NaT.
struct Epoch {
  py::object ticks, missing;  // int64 and bool arrays
  long long per_ms = 1, ms_per = 1;
  long long ms(int64_t t) const {
    long long v = t / per_ms;
    long long out = 0;
    if (__builtin_mul_overflow(v, ms_per, &out))
      raise(PyExc_OverflowError, "date out of range for epoch milliseconds");
    return out;
  }
};

bool is_zoned(py::handle dtype) { return is_instance(dtype, mvl::attr("pandas", "DatetimeTZDtype")); }

// A datetime64 or timedelta64 column or index of numpy's, or a zoned one.
bool native_dates(py::handle dtype) {
  std::string kind = mvl::str(dtype.attr("kind"));
  if (kind != "M" && kind != "m") return false;
  return is_instance(dtype, mvl::attr("numpy", "dtype")) || is_zoned(dtype);
}

Epoch epoch_of(py::handle values) {
  py::module_ np = mvl::imp("numpy");
  py::object s = mvl::attr("pandas", "Series")(values, py::arg("copy") = false);
  if (is_zoned(s.attr("dtype")))
    s = s.attr("dt").attr("tz_convert")("UTC").attr("dt").attr("tz_localize")(py::none());
  Epoch e;
  e.missing = np.attr("ascontiguousarray")(s.attr("isna")().attr("to_numpy")());
  py::object arr = s.attr("to_numpy")();
  py::tuple unit = np.attr("datetime_data")(arr.attr("dtype"));
  const std::string u = mvl::str(unit[0]);
  const long long count = as_index(unit[1]);
  if (u == "ns")
    e.per_ms = 1000000;
  else if (u == "us")
    e.per_ms = 1000;
  else if (u == "s")
    e.ms_per = 1000;
  else if (u != "ms")
    value_error("dates in units of '" + u + "' have no epoch form here");
  if (count != 1) value_error("dates in steps of " + std::to_string(count) + u + " have no epoch form here");
  e.ticks = np.attr("ascontiguousarray")(arr.attr("view")("int64"));
  return e;
}

// ---- the row labels and the column names ----

// Each label as the JSON text of its key, as pandas writes it.
Texts label_keys(py::handle labels) {
  py::module_ np = mvl::imp("numpy");
  const Py_ssize_t n = PyObject_Length(labels.ptr());
  if (n < 0) throw py::error_already_set();
  Texts keys;
  keys.reserve(size_t(n));
  auto quoted_int = [&](long long v) {
    std::string& t = keys.open();
    t.push_back('"');
    put_int(t, v);
    t.push_back('"');
    keys.close();
  };
  if (is_instance(labels, mvl::attr("pandas", "RangeIndex"))) {
    const long long start = as_index(labels.attr("start")), step = as_index(labels.attr("step"));
    for (Py_ssize_t i = 0; i < n; ++i) quoted_int(start + step * i);
    return keys;
  }
  py::object dtype = labels.attr("dtype");
  const std::string kind = mvl::str(dtype.attr("kind"));
  const bool numpy_dtype = is_instance(dtype, np.attr("dtype"));
  if (numpy_dtype && (kind == "i" || kind == "u")) {
    if (kind == "u") {
      Buffer buf(np.attr("ascontiguousarray")(labels.attr("to_numpy")(), "uint64"));
      for (Py_ssize_t i = 0; i < n; ++i) {
        std::string& t = keys.open();
        t.push_back('"');
        put_int(t, buf.data<uint64_t>()[i]);
        t.push_back('"');
        keys.close();
      }
    } else {
      Buffer buf(np.attr("ascontiguousarray")(labels.attr("to_numpy")(), "int64"));
      for (Py_ssize_t i = 0; i < n; ++i) quoted_int(buf.data<int64_t>()[i]);
    }
    return keys;
  }
  if (native_dates(dtype)) {
    Epoch e = epoch_of(labels);
    Buffer ticks(e.ticks), missing(e.missing);
    for (Py_ssize_t i = 0; i < n; ++i) {
      if (missing.data<bool>()[i])
        keys.add("\"null\"");
      else
        quoted_int(e.ms(ticks.data<int64_t>()[i]));
    }
    return keys;
  }
  if (kind == "O" || kind == "U") {
    py::list all = labels.attr("tolist")();
    bool texts = true;
    for (Py_ssize_t i = 0; i < n && texts; ++i) texts = PyUnicode_Check(PyList_GET_ITEM(all.ptr(), i));
    if (texts) {
      for (Py_ssize_t i = 0; i < n; ++i) {
        put_text(keys.open(), PyList_GET_ITEM(all.ptr(), i));
        keys.close();
      }
      return keys;
    }
  }
  // Floats, truths, tuples, mixed labels: pandas' own key texts.
  py::object probe = mvl::attr("pandas", "Series")(np.attr("zeros")(n, "int8"), py::arg("index") = labels);
  py::object json = probe.attr("to_json")();
  Texts theirs = object_keys(text_of(json));
  if (Py_ssize_t(theirs.size()) != n) value_error("the row labels could not be written as JSON keys");
  return theirs;
}

// ---- the values of one column ----

template <class T, class Put>
void put_entries(Out& out, const Texts& rows, const T* v, const bool* missing, Put put) {
  std::string& b = out.buf();
  SignalCheck interrupts;
  b.push_back('{');
  for (size_t i = 0; i < rows.size(); ++i) {
    interrupts.tick();
    if (i) b.push_back(',');
    b.append(rows[i]);
    b.push_back(':');
    if (missing && missing[i])
      b.append("null");
    else
      put(b, v[i]);
    out.maybe_flush();
  }
  b.push_back('}');
}

template <class T>
void put_ints(Out& out, const Texts& rows, py::handle arr, const bool* missing) {
  Buffer buf(arr);
  put_entries(out, rows, buf.data<T>(), missing, [](std::string& b, T x) { put_int(b, x); });
}

template <class T>
void put_floats(Out& out, const Texts& rows, py::handle arr, const bool* missing) {
  Buffer buf(arr);
  put_entries(out, rows, buf.data<T>(), missing, [](std::string& b, T x) { put_finite_or_null(b, x); });
}

// A numpy array of ints, floats or truths.
void put_numbers(Out& out, const Texts& rows, py::object arr, const bool* missing) {
  py::module_ np = mvl::imp("numpy");
  py::object dtype = arr.attr("dtype");
  const std::string kind = mvl::str(dtype.attr("kind"));
  long long size = as_index(dtype.attr("itemsize"));
  if (kind == "f" && size == 2) {  // half floats in the digits of single ones
    arr = arr.attr("astype")("float32");
    size = 4;
  }
  // native byte order
  arr = np.attr("ascontiguousarray")(arr, dtype.attr("newbyteorder")("="));
  if (kind == "b") {
    Buffer buf(arr);
    put_entries(out, rows, buf.data<bool>(), missing,
                [](std::string& b, bool x) { b.append(x ? "true" : "false"); });
  } else if (kind == "f") {
    if (size == 8)
      put_floats<double>(out, rows, arr, missing);
    else if (size == 4)
      put_floats<float>(out, rows, arr, missing);
    else  // long double: the nearest double
      put_floats<double>(out, rows, arr.attr("astype")("float64"), missing);
  } else if (kind == "i") {
    if (size == 1)
      put_ints<int8_t>(out, rows, arr, missing);
    else if (size == 2)
      put_ints<int16_t>(out, rows, arr, missing);
    else if (size == 4)
      put_ints<int32_t>(out, rows, arr, missing);
    else
      put_ints<int64_t>(out, rows, arr, missing);
  } else {
    if (size == 1)
      put_ints<uint8_t>(out, rows, arr, missing);
    else if (size == 2)
      put_ints<uint16_t>(out, rows, arr, missing);
    else if (size == 4)
      put_ints<uint32_t>(out, rows, arr, missing);
    else
      put_ints<uint64_t>(out, rows, arr, missing);
  }
}

enum class Cell : unsigned char { Null, True, False, Int, Float, Text, Theirs };

// One value of an object, text or categorical column.
Cell cell_kind(PyObject* v, PyObject* na, PyObject* nat) {
  if (v == Py_None || v == na || v == nat) return Cell::Null;
  if (v == Py_True) return Cell::True;
  if (v == Py_False) return Cell::False;
  if (PyUnicode_Check(v)) return Cell::Text;
  if (PyFloat_Check(v)) return std::isfinite(PyFloat_AS_DOUBLE(v)) ? Cell::Float : Cell::Null;
  if (PyLong_CheckExact(v)) return Cell::Int;
  return Cell::Theirs;
}

void put_cells(Out& out, const Texts& rows, py::handle column) {
  py::list cells = column.attr("tolist")();
  const size_t n = rows.size();
  py::object na = mvl::attr("pandas", "NA"), nat = mvl::attr("pandas", "NaT");
  std::vector<Cell> kinds(n);
  py::list theirs;
  SignalCheck interrupts;
  for (size_t i = 0; i < n; ++i) {
    interrupts.tick();
    kinds[i] = cell_kind(PyList_GET_ITEM(cells.ptr(), Py_ssize_t(i)), na.ptr(), nat.ptr());
    if (kinds[i] == Cell::Theirs) theirs.append(PyList_GET_ITEM(cells.ptr(), Py_ssize_t(i)));
  }
  Texts their_texts;
  py::object json;  // keeps the texts' storage
  if (py::len(theirs)) {
    py::object s = mvl::attr("pandas", "Series")(theirs, py::arg("dtype") = "object");
    json = s.attr("to_json")(py::arg("orient") = "values");
    their_texts = array_items(text_of(json));
    if (their_texts.size() != py::len(theirs)) value_error("a column's values could not be written as JSON");
  }
  std::string& b = out.buf();
  size_t k = 0;
  b.push_back('{');
  for (size_t i = 0; i < n; ++i) {
    interrupts.tick();
    if (i) b.push_back(',');
    b.append(rows[i]);
    b.push_back(':');
    PyObject* v = PyList_GET_ITEM(cells.ptr(), Py_ssize_t(i));
    switch (kinds[i]) {
      case Cell::Null: b.append("null"); break;
      case Cell::True: b.append("true"); break;
      case Cell::False: b.append("false"); break;
      case Cell::Text: put_text(b, v); break;
      case Cell::Float: put_float(b, PyFloat_AS_DOUBLE(v)); break;
      case Cell::Int: {
        int overflow = 0;
        const long long x = PyLong_AsLongLongAndOverflow(v, &overflow);
        if (overflow) {
          b.append(text_of(host_str(v)));  // pandas writes big ints whole too
        } else {
          if (x == -1 && PyErr_Occurred()) throw py::error_already_set();
          put_int(b, x);
        }
        break;
      }
      case Cell::Theirs: b.append(their_texts[k++]); break;
    }
    out.maybe_flush();
  }
  b.push_back('}');
}

void put_column(Out& out, const Texts& rows, py::handle column) {
  py::module_ np = mvl::imp("numpy");
  py::object dtype = column.attr("dtype");
  const std::string kind = mvl::str(dtype.attr("kind"));
  const bool numeric = kind == "i" || kind == "u" || kind == "f" || kind == "b";
  if (native_dates(dtype)) {
    Epoch e = epoch_of(column);
    Buffer missing(e.missing);
    Buffer ticks(e.ticks);
    put_entries(out, rows, ticks.data<int64_t>(), missing.data<bool>(),
                [&](std::string& b, int64_t t) { put_int(b, e.ms(t)); });
  } else if (numeric && is_instance(dtype, np.attr("dtype"))) {
    put_numbers(out, rows, column.attr("to_numpy")(), nullptr);
  } else if (numeric && has_attr(dtype, "numpy_dtype")) {
    // nullable and Arrow-backed numbers: the values with a mask of the missing
    py::object missing = np.attr("ascontiguousarray")(column.attr("isna")().attr("to_numpy")());
    py::object fill = kind == "f" ? py::object(py::float_(NAN)) : kind == "b" ? py::object(py::bool_(false))
                                                                               : py::object(py::int_(0));
    py::object arr = column.attr("to_numpy")(py::arg("dtype") = dtype.attr("numpy_dtype"),
                                             py::arg("na_value") = fill);
    Buffer mask(missing);
    put_numbers(out, rows, arr, mask.data<bool>());
  } else {
    put_cells(out, rows, column);
  }
}

}  // namespace

void write_frame_json(py::handle df, py::handle out_file) {
  // pandas' own refusals, in its order
  if (!truthy(df.attr("index").attr("is_unique")))
    value_error("DataFrame index must be unique for orient='columns'.");
  if (!truthy(df.attr("columns").attr("is_unique")))
    value_error("DataFrame columns must be unique for orient='columns'.");
  py::object columns = df.attr("columns");
  const Py_ssize_t ncols = PyObject_Length(columns.ptr());
  if (ncols < 0) throw py::error_already_set();
  Out out(out_file);
  std::string& b = out.buf();
  b.push_back('{');
  if (ncols > 0) {
    Texts rows = label_keys(df.attr("index"));
    Texts names = label_keys(columns);
    py::object iloc = df.attr("iloc");
    py::object every = steal(PySlice_New(nullptr, nullptr, nullptr));
    for (Py_ssize_t j = 0; j < ncols; ++j) {
      if (j) b.push_back(',');
      b.append(names[size_t(j)]);
      b.push_back(':');
      put_column(out, rows, iloc[py::make_tuple(every, j)]);
    }
  }
  b.push_back('}');
  out.flush();
}

}  // namespace mvl::wbkm
