// TEXTJOIN, TEXTJOIN2, TEXTCONCAT, CONCAT and CONCATENATE: joining the text
// forms of values, one row at a time or column by column.
#include <cmath>
#include <cstring>
#include <mvl/float_text.hpp>
#include <string>
#include <vector>

#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "text_column.hpp"

namespace mvl::wrangle2 {
namespace {

using mvl::Args;

// The host's str of a value (a new reference).
PyObject* text_form(PyObject* v) {
  if (PyUnicode_CheckExact(v)) {
    Py_INCREF(v);
    return v;
  }
  return PyObject_Str(v);
}

// Concatenates texts in one allocation.
PyObject* concat_all(PyObject* const* parts, size_t k) {
  if (k == 1) {
    Py_INCREF(parts[0]);
    return parts[0];
  }
  if (k == 2) return PyUnicode_Concat(parts[0], parts[1]);
  Py_ssize_t len = 0;
  Py_UCS4 maxc = 0;
  for (size_t j = 0; j < k; ++j) {
    len += PyUnicode_GET_LENGTH(parts[j]);
    Py_UCS4 m = PyUnicode_MAX_CHAR_VALUE(parts[j]);
    if (m > maxc) maxc = m;
  }
  PyObject* r = PyUnicode_New(len, maxc);
  if (!r) return nullptr;
  Py_ssize_t at = 0;
  for (size_t j = 0; j < k; ++j) {
    Py_ssize_t n = PyUnicode_GET_LENGTH(parts[j]);
    if (PyUnicode_CopyCharacters(r, at, parts[j], 0, n) < 0) {
      Py_DECREF(r);
      return nullptr;
    }
    at += n;
  }
  return r;
}

// Holds the text forms of one row.
struct JoinParts {
  std::vector<PyObject*> p;
  ~JoinParts() { clear(); }
  void clear() {
    for (PyObject* o : p) Py_DECREF(o);
    p.clear();
  }
  bool add(PyObject* v) {
    PyObject* s = text_form(v);
    if (!s) return false;
    p.push_back(s);
    return true;
  }
};

// A column of numbers or truths joined as the host's str writes each row's
// int, float or bool (a row holds them so), without a host object per row:
// int64, float64 and bool arrays and pandas' nullable kinds of them. A
// missing row (pd.NA, or a float's NaN) is missing, as the row's value is.
struct NumberColumn {
  enum class Kind { Ints, Floats, Truths } kind = Kind::Ints;
  py::object values, mask;
  const void* data = nullptr;
  const bool* missing = nullptr;  // the nullable kinds' missing rows
  Py_ssize_t n = 0;
  bool nullable = false;
  // Row i's text into `out` (kNumberTextRoom bytes): its length, or -1 where
  // the row is missing.
  int text(Py_ssize_t i, char* out) const {
    if (missing && missing[i]) return -1;
    switch (kind) {
      case Kind::Ints:
        return (int)mvl::int_text(static_cast<const int64_t*>(data)[i], out);
      case Kind::Floats: {
        const double x = static_cast<const double*>(data)[i];
        return std::isnan(x) ? -1 : (int)mvl::float_text(x, out);
      }
      default:
        if (static_cast<const bool*>(data)[i]) return std::memcpy(out, "True", 4), 4;
        return std::memcpy(out, "False", 5), 5;
    }
  }
  // What a row's missing value is: NaN, or pandas' NA of the nullable kinds.
  PyObject* marker() const {
    static PyObject* nan = PyFloat_FromDouble(NAN);
    static PyObject* na = mvl::attr("pandas", "NA").release().ptr();
    return nullable ? na : nan;
  }
};

// False for any other value.
bool number_column(py::handle h, NumberColumn& out) {
  if (!is_series(h)) return false;
  const std::string kind = mvl::str(h.attr("dtype"));
  using K = NumberColumn::Kind;
  const char* as = nullptr;
  if (kind == "int64" || kind == "Int64") {
    out.kind = K::Ints, as = "int64";
  } else if (kind == "float64" || kind == "Float64") {
    out.kind = K::Floats, as = "float64";
  } else if (kind == "bool" || kind == "boolean") {
    out.kind = K::Truths, as = "bool";
  } else {
    return false;
  }
  out.nullable = kind == "Int64" || kind == "Float64" || kind == "boolean";
  py::object ascontiguous = np().attr("ascontiguousarray");
  if (out.nullable) {
    out.values = ascontiguous(h.attr("to_numpy")(py::arg("dtype") = as, py::arg("na_value") = 0));
    out.mask = ascontiguous(h.attr("isna")().attr("to_numpy")(py::arg("dtype") = "bool"));
    out.missing = static_cast<const bool*>(array_data(out.mask));
  } else {
    out.values = ascontiguous(h.attr("to_numpy")());
  }
  out.data = array_data(out.values);
  out.n = static_cast<Py_ssize_t>(py::len(out.values));
  return true;
}

[[noreturn]] void no_values() { mvl::raise(PyExc_IndexError, "tuple index out of range"); }

// Row-wise joining: the text forms of all values; a missing value makes the
// whole result missing.
py::object concat_row(py::tuple values) {
  if (values.empty()) no_values();
  JoinParts parts;
  for (py::handle v : values) {
    if (missing_scalar(v)) return py::none();
    if (!parts.add(v.ptr())) throw py::error_already_set();
  }
  return steal(concat_all(parts.p.data(), parts.p.size()));
}

// Column-wise joining: the same text forms, row by row; single values take
// part in every row. With no column among the values the result is the
// row-wise one, a single text.
// Joining Arrow text columns (and single values) on their bytes. Null when
// a column among them is not an Arrow text column read in place.
// Columns of one Arrow text type and texts joined by Arrow's own join,
// which writes the same bytes and is missing where any column is; null
// where the columns are of other types or a single value is missing.
py::object concat_arrow_kernel(const std::vector<py::handle>& hs) {
  py::object type, first;
  py::list args;
  Py_ssize_t n = -1;
  for (py::handle h : hs) {
    if (!is_column(h)) continue;
    if (!is_series(h) || !is_arrow(storage_of(h.attr("dtype")))) return {};
    py::object chunked = h.attr("array").attr("__arrow_array__")();
    if (!type) {
      type = chunked.attr("type");
      first = py::reinterpret_borrow<py::object>(h);
      n = py::len(h);
    } else if (!mvl::eq(chunked.attr("type"), type) || (Py_ssize_t)py::len(h) != n) {
      return {};
    }
  }
  if (!type) return {};
  py::object scalar = mvl::attr("pyarrow", "scalar");
  for (py::handle h : hs) {
    if (is_column(h)) {
      args.append(h.attr("array").attr("__arrow_array__")());
      continue;
    }
    if (missing_scalar(h)) return {};
    py::object t = steal(text_form(h.ptr()));
    if (!PyUnicode_AsUTF8AndSize(t.ptr(), nullptr)) {
      mvl::clear_only(PyExc_UnicodeEncodeError);  // a lone surrogate: the general path
      return {};
    }
    args.append(scalar(t, py::arg("type") = type));
  }
  args.append(scalar(py::str(""), py::arg("type") = type));
  py::object joined = arrow_sliced("binary_join_element_wise", args);
  // The result in the first column's dtype, with its index and name.
  py::object dtype = first.attr("dtype");
  return pd().attr("Series")(wrap_arrow(joined, storage_of(dtype), dtype), py::arg("index") = first.attr("index"),
                             py::arg("name") = first.attr("name"), py::arg("copy") = false);
}

// Columns read in place whose chunks line up (the same lengths one by one)
// joined a whole chunk at a time, as map_text_chunks builds its results: a
// row is missing where any column is. Null where the chunks do not line up
// or the result would not fit the first column's offsets.
py::object concat_chunks(const std::vector<Column>& cols, const std::vector<std::string>& texts,
                         const std::vector<int>& which) {
  const Column& like = cols.front();
  const size_t m_chunks = like.arrow->chunks.size();
  for (const Column& c : cols) {
    if (c.arrow->chunks.size() != m_chunks) return {};
    for (size_t m = 0; m < m_chunks; ++m)
      if (c.arrow->chunks[m].length != like.arrow->chunks[m].length) return {};
  }
  size_t lit = 0;
  for (size_t k = 0; k < which.size(); ++k)
    if (which[k] < 0) lit += texts[k].size();
  struct Out {
    Buf data, offsets, valid;
    int64_t nulls = 0;
  };
  std::vector<Out> outs(m_chunks);
  constexpr size_t kRoom = 16;
  for (size_t m = 0; m < m_chunks; ++m) {
    int64_t rows = like.arrow->chunks[m].length;
    double bound = (double)lit * (double)rows;
    for (const Column& c : cols) {
      const ArrowChunk& ch = c.arrow->chunks[m];
      int64_t lo = ch.off64 ? ch.off64[ch.offset] : ch.off32[ch.offset];
      int64_t hi = ch.off64 ? ch.off64[ch.offset + ch.length] : ch.off32[ch.offset + ch.length];
      bound += (double)(hi - lo);
    }
    if (!like.large && bound > (double)INT32_MAX) return {};
    outs[m].data.grow((size_t)bound + kRoom);
    outs[m].offsets.grow((size_t)(rows + 1) * (like.large ? 8 : 4));
    huge_pages(outs[m].data);
    huge_pages(outs[m].offsets);
    for (const Column& c : cols) outs[m].nulls = validity_of(c.arrow->chunks[m], outs[m].valid);
  }
  for (size_t m = 0; m < m_chunks; ++m) {
    Out& o = outs[m];
    char* q = o.data.data();
    const uint8_t* valid = o.valid.size() ? reinterpret_cast<const uint8_t*>(o.valid.data()) : nullptr;
    auto rows = [&](size_t from, size_t to) {
      char* q0 = o.data.data();
      int64_t* o64 = like.large ? reinterpret_cast<int64_t*>(o.offsets.data()) : nullptr;
      int32_t* o32 = like.large ? nullptr : reinterpret_cast<int32_t*>(o.offsets.data());
      if (from == 0) {
        if (o64)
          o64[0] = 0;
        else
          o32[0] = 0;
      }
      for (size_t j = from; j < to; ++j) {
        if (!valid || (valid[j >> 3] >> (j & 7)) & 1) {
          for (size_t k = 0; k < which.size(); ++k) {
            if (which[k] < 0) {
              std::memcpy(q, texts[k].data(), texts[k].size());
              q += texts[k].size();
              continue;
            }
            Utf8 u = cols[(size_t)which[k]].arrow->chunks[m].at((int64_t)j);
            q = copy_text(q, u.p, (size_t)u.n, u.end);
          }
        }
        if (o64)
          o64[j + 1] = q - q0;
        else
          o32[j + 1] = (int32_t)(q - q0);
      }
    };
    size_t n = (size_t)like.arrow->chunks[m].length;
    if (like.n < 4096)
      rows(0, n);
    else
      SignalCheck::released(n, rows, size_t(1) << 16);
    o.data.shrink(o.data.size() - (size_t)(q - o.data.data()));
  }
  ArrowTextBuilder b(like.large, 0, 0);
  for (size_t m = 0; m < m_chunks; ++m)
    if (like.arrow->chunks[m].length)
      b.adopt(std::move(outs[m].data), std::move(outs[m].offsets), std::move(outs[m].valid),
              like.arrow->chunks[m].length, outs[m].nulls);
  return wrap_like(like, wrap_arrow(b.finish(), like.storage, like.dtype));
}

py::object concat_arrow(const std::vector<py::handle>& hs) {
  std::vector<Column> cols;
  std::vector<NumberColumn> nums;
  std::vector<std::string> texts(hs.size());
  // Each value's column: texts (k), numbers (-2 - k), or -1 for a single value.
  std::vector<int> which(hs.size(), -1);
  bool none = false;
  const Column* like = nullptr;
  for (size_t k = 0; k < hs.size(); ++k) {
    py::handle h = hs[k];
    if (is_column(h)) {
      // Numbers after the first column of texts, whose type the result takes.
      NumberColumn number;
      if (!cols.empty() && number_column(h, number)) {
        if (number.n != cols.front().n) return {};  // the general path words the error
        nums.push_back(std::move(number));
        which[k] = -2 - ((int)nums.size() - 1);
        continue;
      }
      if (!is_series(h) || !is_arrow(storage_of(h.attr("dtype")))) return {};
      cols.push_back(column_of(h, Need::Any, true));
      if (!cols.back().arrow) return concat_arrow_kernel(hs);
      if (cols.back().n != cols.front().n) return {};  // the general path words the error
      which[k] = (int)cols.size() - 1;
    } else if (missing_scalar(h)) {
      none = true;
    } else {
      py::object t = steal(text_form(h.ptr()));
      Py_ssize_t n = 0;
      const char* p = PyUnicode_AsUTF8AndSize(t.ptr(), &n);
      if (!p) {
        mvl::clear_only(PyExc_UnicodeEncodeError);  // a lone surrogate: the general path
        return {};
      }
      texts[k].assign(p, (size_t)n);
    }
  }
  like = &cols.front();
  if (nums.empty()) {
    if (!none)
      if (py::object r = concat_chunks(cols, texts, which)) return r;
    if (py::object r = concat_arrow_kernel(hs)) return r;
  }
  TextOut out(*like);
  ArrowTextBuilder& b = *out.arrow();
  std::vector<ArrowCursor> cur;
  cur.reserve(cols.size());
  for (const Column& c : cols) cur.emplace_back(*c.arrow);
  std::vector<Utf8> row(cols.size());
  std::vector<char> written(nums.size() * kNumberTextRoom);
  std::vector<int> sizes(nums.size());
  // Row by row in order (the cursors and the builder go forward), the GIL
  // let go: nothing here is a host object.
  auto rows = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      bool miss = none;
      size_t size = 0;
      for (size_t j = 0; j < cols.size(); ++j) {
        if (!cur[j].next(row[j]))
          miss = true;
        else
          size += (size_t)row[j].n;
      }
      for (size_t j = 0; j < nums.size() && !miss; ++j) {
        sizes[j] = nums[j].text((Py_ssize_t)i, written.data() + j * kNumberTextRoom);
        miss = sizes[j] < 0;
        size += (size_t)sizes[j];
      }
      if (miss) {
        b.null();
        continue;
      }
      for (size_t k = 0; k < hs.size(); ++k)
        if (which[k] == -1) size += texts[k].size();
      char* q = b.open(size);
      for (size_t k = 0; k < hs.size(); ++k) {
        if (which[k] == -1) {
          std::memcpy(q, texts[k].data(), texts[k].size());
          q += texts[k].size();
        } else if (which[k] < -1) {
          const size_t j = (size_t)(-2 - which[k]);
          std::memcpy(q, written.data() + j * kNumberTextRoom, (size_t)sizes[j]);
          q += sizes[j];
        } else {
          const Utf8& u = row[(size_t)which[k]];
          std::memcpy(q, u.p, (size_t)u.n);
          q += u.n;
        }
      }
      b.close();
    }
  };
  SignalCheck::released((size_t)like->n, rows, size_t(1) << 16);
  return out.finish();
}

py::object concat_twin(py::handle /*engine*/, py::handle /*row_count*/, Args& a) {
  py::tuple values = a.varargs();
  if (values.empty()) no_values();
  std::vector<py::handle> hs(values.begin(), values.end());
  bool any_col = false;
  for (py::handle h : hs) any_col = any_col || is_column(h);
  if (!any_col) return concat_row(values);
  py::object joined = concat_arrow(hs);
  if (joined) return joined;
  // Columns of numbers after the first column (whose type the result
  // takes) are written by their digits, not made host objects first.
  std::vector<py::handle> values_read = hs;
  std::vector<NumberColumn> nums(hs.size());
  std::vector<bool> by_digits(hs.size(), false);
  py::str stand_in("");
  Py_ssize_t first_n = -1;
  for (size_t k = 0; k < hs.size(); ++k) {
    if (!is_column(hs[k])) continue;
    if (first_n < 0) {
      if (!is_series(hs[k])) break;
      first_n = static_cast<Py_ssize_t>(py::len(hs[k]));
      continue;
    }
    if (number_column(hs[k], nums[k]) && nums[k].n == first_n) {
      by_digits[k] = true;
      values_read[k] = stand_in;
    }
  }
  Operands o = operands_of(values_read, Need::Any, "concat");
  for (size_t k = 0; k < hs.size(); ++k)
    if (by_digits[k] && nums[k].nullable) o.any_nullable = true;
  Column shape = *o.like;
  shape.nullable = o.any_nullable;
  if (shape.nullable && !shape.dtype) shape.dtype = py::none();
  TextOut out(shape);
  JoinParts parts;
  parts.p.reserve(hs.size());
  SignalCheck interrupts;
  for (Py_ssize_t i = 0; i < o.n; ++i) {
    interrupts.tick();
    parts.clear();
    PyObject* miss = nullptr;
    for (size_t k = 0; k < o.ops.size(); ++k) {
      if (by_digits[k]) {
        char digits[kNumberTextRoom];
        const int size = nums[k].text(i, digits);
        if (size < 0) {
          miss = nums[k].marker();
          break;
        }
        PyObject* t = PyUnicode_New(size, 127);
        if (!t) throw py::error_already_set();
        std::memcpy(PyUnicode_1BYTE_DATA(t), digits, (size_t)size);
        parts.p.push_back(t);
        continue;
      }
      PyObject* x = o.ops[k].at(i);
      if (PyUnicode_CheckExact(x)) {
        Py_INCREF(x);
        parts.p.push_back(x);
      } else if (operand_missing(o, x)) {
        miss = x;
        break;
      } else if (!parts.add(x)) {
        throw py::error_already_set();
      }
    }
    if (miss) {
      out.missing(i, miss);
      continue;
    }
    PyObject* r = concat_all(parts.p.data(), parts.p.size());
    if (!r) throw py::error_already_set();
    out.put(i, r);
  }
  return out.finish(true);
}

// TEXTJOIN(delimiter, ignore_empty, *values): the text forms of the values
// that are not missing, with the delimiter between them; with ignore_empty
// true, empty texts are left out too.
py::object textjoin(py::handle delimiter, py::handle ignore_empty, Args& a) {
  if (text_none(delimiter, "delimiter")) return py::none();
  int ignore = PyObject_IsTrue(ignore_empty.ptr());
  if (ignore < 0) throw py::error_already_set();
  py::list kept;
  for (py::handle v : a.varargs()) {
    if (missing_scalar(v)) continue;
    py::object s = steal(text_form(v.ptr()));
    if (ignore && PyUnicode_GET_LENGTH(s.ptr()) == 0) continue;
    kept.append(s);
  }
  return steal(PyUnicode_Join(delimiter.ptr(), kept.ptr()));
}

py::object concat(Args& a) { return concat_row(a.varargs()); }

const bool text_join_registered = register_bodies({
    {"mvl_textjoin", impl<&textjoin>},
    {"mvl_textjoin2", concat},
    {"mvl_textjoin2_fast", impl<&concat_twin>},
    {"mvl_textconcat", concat},
    {"mvl_textconcat_fast", impl<&concat_twin>},
    {"mvl_concat", concat},
    {"mvl_concat_fast", impl<&concat_twin>},
    {"mvl_concatenate", concat},
    {"mvl_concatenate_fast", impl<&concat_twin>},
});

}  // namespace
}  // namespace mvl::wrangle2
