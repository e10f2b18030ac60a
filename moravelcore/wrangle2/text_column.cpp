/*
 * Turns a pandas Series or a one-dimensional NumPy array into a Column whose rows can be read as
 * object pointers or as Arrow text, and builds results that fit the column they came from. Input
 * passes through column_of, which chooses between the Arrow buffers and an object array. Output
 * goes through TextOut, IntOut or BoolOut: each is filled row by row, then finish() picks the
 * dtype and wrap_like restores index and name. Large Arrow buffers come from result_bytes, which
 * shares one spare memory mapping across the process. The code calls into Python throughout, so it
 * needs the GIL.
 */
#include "text_column.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include "column_helpers.hpp"

namespace mvl::wrangle2 {

namespace {

// The `_keep` members own the references; na, nat and date_type are bare pointers taken from them.
// They stay valid only while this Column, or a copy of it, holds those members.
void load_markers(Column& c) {
  py::module_ p = pd();
  c.na_keep = p.attr("NA");
  c.nat_keep = p.attr("NaT");
  c.na = c.na_keep.ptr();
  c.nat = c.nat_keep.ptr();
  c.date_keep = mvl::attr("datetime", "date");
  c.date_type = reinterpret_cast<PyTypeObject*>(c.date_keep.ptr());
}

bool is_string_dtype(py::handle dtype) { return py::isinstance(dtype, pd().attr("StringDtype")); }

// Reads the object array behind `arr` (1-D, dtype object) in place.
void read_object_array(Column& c, py::object arr) {
  // The address, shape and strides come from NumPy's array interface, so no element is converted
  // or copied here.
  py::dict ai = arr.attr("__array_interface__");
  py::tuple shape = ai["shape"];
  if (shape.size() != 1) mvl::value_error("a column must be one-dimensional");
  c.n = shape[0].cast<Py_ssize_t>();
  py::tuple data = ai["data"];
  c.data = reinterpret_cast<PyObject**>(PyLong_AsVoidPtr(data[0].ptr()));
  // NumPy gives None as the strides of a C-contiguous array, so a step of 1 stands unless strides
  // are listed.
  c.step = 1;
  py::object strides = ai["strides"];
  // Strides are in bytes and become steps in elements: with 8-byte pointers, a stride of 16 gives
  // step 2, and a reversed view gives step -1. Row i is therefore at data[i * step], not at
  // data[i].
  if (!strides.is_none()) c.step = py::tuple(strides)[0].cast<Py_ssize_t>() / (Py_ssize_t)sizeof(PyObject*);
  // data points into this array's memory, so the Column has to hold the array for as long as it is
  // read.
  c.owner = std::move(arr);
}

[[noreturn]] void no_text_accessor() {
  mvl::attribute_error("Can only use .str accessor with string values!");
}

}  // namespace

// The identity tests must come first: NaT is an instance of datetime, hence of date, and the date
// test below would report it as present. Texts, integers, bytes and dates are settled by cheap
// type checks, and only other objects reach the general test.
bool Column::missing(PyObject* o) const {
  if (o == Py_None || o == na || o == nat) return true;
  if (PyFloat_Check(o)) return std::isnan(PyFloat_AS_DOUBLE(o));
  if (PyUnicode_Check(o) || PyLong_Check(o) || PyBytes_Check(o)) return false;
  if (date_type && PyObject_TypeCheck(o, date_type)) return false;
  return missing_scalar(o);
}

bool missing_scalar(py::handle v) { return is_missing_scalar(v); }

// Gives a null object when arrow_rules is off, so a caller has to test the result before using it.
py::object pandas_str_method(const Column& c, const char* method) {
  if (!c.arrow_rules) return {};
  return c.source.attr("str").attr(method)();
}

// Gives a null object unless the column was read in place as Arrow text. Otherwise the kernel's
// result is put back into the column's own storage and dtype.
py::object arrow_text_kernel(const Column& c, const char* fn, const py::dict& options) {
  if (!c.arrow || !c.source) return {};
  py::object chunked = c.source.attr("array").attr("__arrow_array__")();
  py::list args;
  args.append(chunked);
  py::object r = arrow_sliced(fn, args, options);
  return wrap_like(c, wrap_arrow(r, c.storage, c.dtype));
}

py::object arrow_truths(const Column& c, py::handle truths) {
  if (!c.nullable && !c.str_type) return {};
  // Nulls are filled with false before the conversion, because a boolean Arrow array with nulls
  // would come out of to_numpy as objects rather than as a plain bool array. The nulls are
  // recovered from `truths` itself below.
  py::object vals = mvl::attr("pyarrow.compute", "fill_null")(truths, false)
                        .attr("to_numpy")(py::arg("zero_copy_only") = false);
  // A `str` column without nulls keeps a plain bool result, and the mask is not built.
  if (c.str_type && !mvl::truthy(truths.attr("null_count"))) return wrap_like(c, vals);
  py::object mask = truths.attr("is_null")().attr("to_numpy")(py::arg("zero_copy_only") = false);
  if (c.str_type) return str_truths(c, vals, mask);
  return wrap_like(c, pd().attr("arrays").attr("BooleanArray")(vals, mask));
}

// Puts NaN where `missing` is true, which forces an object array: values [True, False] with mask
// [False, True] become [True, nan]. With no mask, or none set, the bool values go out unchanged.
py::object str_truths(const Column& c, py::handle vals, py::handle missing) {
  if (missing.is_none() || !mvl::truthy(missing.attr("any")())) return wrap_like(c, vals);
  py::object obj = vals.attr("astype")("O");
  obj.attr("__setitem__")(missing, np().attr("nan"));
  return wrap_like(c, obj);
}

py::handle host_white_space() {
  // Every code point is tested once, on the first call. If building the string throws, the static
  // stays uninitialised and the next call tries again. Callers get a borrowed handle.
  static PyObject* space = [] {
    std::u32string cs;
    for (Py_UCS4 ch = 0; ch <= 0x10FFFF; ++ch)
      if (Py_UNICODE_ISSPACE(ch)) cs.push_back(ch);
    PyObject* s = PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, cs.data(), (Py_ssize_t)cs.size());
    if (!s) throw py::error_already_set();
    return s;  // kept for the process
  }();
  return space;
}

bool is_column(py::handle v) { return is_array_like(v); }

Column column_of(py::handle v, Need need, bool in_place, bool ascii_scan) {
  Column c;
  load_markers(c);
  py::module_ numpy = np();
  py::object values;
  if (is_series(v)) {
    c.series = true;
    c.index = v.attr("index");
    c.name = v.attr("name");
    c.dtype = v.attr("dtype");
    py::object dtype = c.dtype;
    char kind = py::str(dtype.attr("kind")).cast<std::string>()[0];
    // Extension dtypes are those that are not numpy.dtype instances. The kind letter cannot tell
    // them apart, since a categorical dtype also reports 'O'.
    bool ext = !py::isinstance(dtype, numpy.attr("dtype"));
    c.source = py::reinterpret_borrow<py::object>(v);
    if (ext) {
      // What makes a column nullable is that its missing value is pd.NA itself, compared by
      // identity. A string dtype that uses NaN is not nullable, and under pandas 3 it is flagged
      // as str_type instead.
      c.nullable = py::reinterpret_borrow<py::object>(dtype.attr("na_value")).is(c.na_keep);
      c.storage = storage_of(dtype, &c.large);
      if (is_string_dtype(dtype) && pandas_major() >= 3) {
        c.str_type = !c.nullable;
        c.arrow_rules = c.storage == Storage::PyArrow;
      }
    }
    if (is_arrow(c.storage)) {
      c.arrow_na = py::float_(std::nan(""));
      if (in_place) {
        // A null result from read means the buffers can't be used in place, and the column falls
        // through to the object conversion below. On success the function returns before
        // read_object_array runs, so rows must be read through c.arrow and not c.data.
        c.arrow = ArrowText::read(v.attr("array"), ascii_scan);
        if (c.arrow) {
          c.n = c.arrow->n;
          return c;
        }
      }
    }
    if (!ext && kind == 'O') {
      values = numpy.attr("asarray")(v);
    } else if (ext && (is_string_dtype(dtype) || c.storage == Storage::ArrowDtype)) {
      values = numpy.attr("asarray")(v, py::arg("dtype") = "O");
    } else if (need == Need::Text) {
      // When texts are needed, the one other extension dtype let through is category, whose values
      // may be texts. Numbers, dates and the like raise the same error as pandas' own .str
      // accessor.
      if (!(ext && py::str(dtype.attr("name")).cast<std::string>() == "category")) no_text_accessor();
      values = v.attr("to_numpy")(py::arg("dtype") = "O");
    } else {
      values = v.attr("to_numpy")(py::arg("dtype") = "O");
    }
  } else if (is_ndarray(v)) {
    char kind = py::str(v.attr("dtype").attr("kind")).cast<std::string>()[0];
    if (need == Need::Text && kind != 'O' && kind != 'U') no_text_accessor();
    if (py::int_(v.attr("ndim")).cast<int>() != 1) mvl::value_error("a column must be one-dimensional");
    // An object array is used as it stands, without a copy, so its elements are the caller's own
    // objects. Other kinds, such as fixed-width 'U' text, are boxed into a new object array.
    values = kind == 'O' ? py::reinterpret_borrow<py::object>(v) : v.attr("astype")("O");
  } else {
    py::handle t = py::type::handle_of(v);
    std::string msg = "a column must be a pandas Series or a NumPy array, got " +
                      py::str(t.attr("__module__")).cast<std::string>() + "." +
                      py::str(t.attr("__qualname__")).cast<std::string>();
    mvl::type_error(msg);
  }
  read_object_array(c, values);
  return c;
}

Column text_column(py::handle engine, py::handle row_count, py::handle value, bool in_place, bool ascii_scan) {
  py::object pdx = get_pdx(engine);
  py::object col = get_column(pdx, row_count, py::str("string"), value);
  Column c = column_of(col, Need::Text, in_place, ascii_scan);
  // A literal text takes the rules of the row-wise form, not those of the
  // column made to hold it.
  if (!is_column(value)) c.arrow_rules = false;
  return c;
}

// NumPy dtypes are ruled out first, object dtype included: an object column may hold texts, but
// its dtype doesn't promise them.
bool is_text_dtype(py::handle dtype) {
  if (py::isinstance(dtype, np().attr("dtype"))) return false;
  return storage_of(dtype) != Storage::Object;
}

// Only sets the Python error; the caller still has to throw or return null, as TextOut::put does.
void bad_text_result(PyObject* got) {
  PyErr_Format(PyExc_TypeError, "Expected unicode, got %.200s", Py_TYPE(got)->tp_name);
}

void throw_arrow_append_error(const Column& like) {
  // Takes over the pending Python error, so one must be set on entry. Anything but an encoding
  // error is rethrown unchanged.
  py::error_already_set e;
  if (!e.matches(PyExc_UnicodeEncodeError)) throw e;
  std::string what = "a column";
  if (like.name && !like.name.is_none()) what = "column " + py::repr(like.name).cast<std::string>();
  std::string msg = what + " of dtype " + py::str(like.dtype).cast<std::string>() +
                    " cannot hold a text with a surrogate code point";
  py::object v = e.value();
  // The code point is an extra detail, such as " (U+D800)" for a lone surrogate. If it can't be
  // read from the error, the message goes out without it.
  try {
    py::str s = v.attr("object");
    Py_ssize_t at = v.attr("start").cast<Py_ssize_t>();
    char cp[16];
    std::snprintf(cp, sizeof cp, " (U+%04X)", (unsigned)PyUnicode_ReadChar(s.ptr(), at));
    msg += cp;
  } catch (py::error_already_set& inner) {
    mvl::catch_only(inner);
  }
  msg += "; object columns hold such texts";
  // Sets a ValueError with the encoding error as its cause; the throw that follows carries that
  // pair into C++.
  py::raise_from(e, PyExc_ValueError, msg.c_str());
  throw py::error_already_set();
}

PyObject* not_text_na() {
  // One NaN for the process, never freed: results only borrow it.
  static PyObject* na = PyFloat_FromDouble(std::nan(""));
  return na;
}

void bad_text(const char* param, PyObject* got) {
  std::string msg = std::string("Argument '") + param + "' has incorrect type (expected str, got " +
                    Py_TYPE(got)->tp_name + ")";
  mvl::type_error(msg);
}

// Only an exact str passes: a subclass of str is refused here, though single_text_missing accepts
// one.
bool text_none(py::handle v, const char* param) {
  if (v.is_none()) return true;
  if (!PyUnicode_CheckExact(v.ptr())) bad_text(param, v.ptr());
  return false;
}

bool single_text_missing(py::handle v, const char* param) {
  if (PyUnicode_Check(v.ptr())) return false;
  if (is_missing_scalar(v)) return true;
  bad_text(param, v.ptr());
}

// The pointer is valid only while `arr` lives, and strides are ignored, so the array must be
// contiguous. The arrays made in this code for results are.
void* array_data(py::handle arr) {
  py::dict ai = arr.attr("__array_interface__");
  py::tuple data = ai["data"];
  return PyLong_AsVoidPtr(data[0].ptr());
}

// With dtype "O" NumPy fills the slots with None, which gives Py_SETREF an old reference to drop.
// With "int64" the slots start undefined, so a row's value means nothing until it is written.
py::object empty_array(Py_ssize_t n, const char* dtype) {
  return np().attr("empty")(n, py::arg("dtype") = dtype);
}

// The mimalloc of pyarrow 21 and later (mimalloc 2.2, then 3; measured on
// pyarrow 26), not pyarrow 17's (2.0), nor jemalloc or the system's.
bool pool_keeps_pages() {
  static const int major = [] {
    std::string v = py::str(mvl::attr("pyarrow", "__version__")).cast<std::string>();
    // atoi stops at the first dot, so "21.0.0" gives 21.
    return std::atoi(v.c_str());
  }();
  if (major < 21) return false;
  // The pool's allocator, read once per process as pyarrow's version is:
  // asked for every result, it cost two calls into pyarrow each time. A
  // pool set later only changes where large results are made, never what
  // they hold.
  static const bool mimalloc = [] {
    py::object pool = mvl::attr("pyarrow", "default_memory_pool")();
    return py::str(pool.attr("backend_name")).cast<std::string>() == "mimalloc";
  }();
  return mimalloc;
}

namespace {

#if __has_include(<sys/mman.h>) && defined(MADV_HUGEPAGE)
// The start and full length of one mmap region. munmap needs exactly these, not the aligned
// address that results are written to.
struct Mapping {
  void* at;
  size_t size;
};

// The last mapping freed, for the next result of its size.
std::atomic<Mapping*> spare{nullptr};
// Larger mappings go back at once.
constexpr size_t kSpareMost = size_t(1) << 30;

void release(Mapping* m) {
  munmap(m->at, m->size);
  delete m;
}

// Runs when the capsule that owns a mapping is destroyed. The mapping is parked only if the spare
// slot is empty, so of two large results freed in a row the first is kept and the second is
// unmapped.
void give_back(void* p) {
  auto* m = static_cast<Mapping*>(p);
  Mapping* none = nullptr;
  if (m->size > kSpareMost || !spare.compare_exchange_strong(none, m)) return release(m);
#ifdef MADV_FREE
  // The system may take its pages back should it need them; until then
  // they stay in place, and writing to one keeps it.
  madvise(m->at, m->size, MADV_FREE);
#endif
}
#endif
}  // namespace

ResultBytes result_bytes(size_t n) {
#if __has_include(<sys/mman.h>) && defined(MADV_HUGEPAGE)
  constexpr size_t kHuge = size_t(1) << 21;
  // Applies from 8 MB up. The size is rounded up to whole 2 MB pages plus one page for alignment:
  // 9 MB becomes 10 + 2 = 12 MB. A 10 MB request also gives 12 MB, so results of slightly
  // different lengths can reuse one mapping.
  if (n >= 4 * kHuge && !pool_keeps_pages()) {
    // Whole huge pages from a 2 MB boundary: the slack before them is never
    // touched, so it takes no memory.
    const size_t size = ((n + kHuge - 1) & ~(kHuge - 1)) + kHuge;
    // The exchange empties the slot and makes the mapping ours alone, so no two results can share
    // it. One of another size is unmapped rather than put back.
    Mapping* mapping = spare.exchange(nullptr);
    if (mapping && mapping->size != size) {
      release(mapping);
      mapping = nullptr;
    }
    if (!mapping) {
      void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      // A failed mmap is not an error: `mapping` stays null and the request falls through to
      // pyarrow's allocator.
      if (at != MAP_FAILED) {
        mapping = new Mapping{at, size};
        huge_pages(at, size);
      }
    }
    if (mapping) {
      // Until the capsule exists nothing owns the mapping, hence the catch. Afterwards any
      // exception destroys the capsule, which gives the mapping back.
      py::capsule owner;
      try {
        owner = py::capsule(mapping, give_back);
      } catch (...) {
        release(mapping);
        throw;
      }
      // Moves the start up to the next 2 MB boundary. This skips less than 2 MB, which the extra
      // page in `size` covers, so n bytes still fit.
      auto* data =
          reinterpret_cast<unsigned char*>(((uintptr_t)mapping->at + kHuge - 1) & ~(uintptr_t)(kHuge - 1));
      py::object address = py::reinterpret_steal<py::object>(PyLong_FromVoidPtr(data));
      if (!address) throw py::error_already_set();
      return {mvl::attr("pyarrow", "foreign_buffer")(address, n, owner), data};
    }
  }
#endif
  py::object buffer = mvl::attr("pyarrow", "allocate_buffer")(n);
  auto* data = static_cast<unsigned char*>(PyLong_AsVoidPtr(buffer.attr("address").ptr()));
  // A null pointer may be a real address or a failed conversion; only a pending Python error tells
  // the two apart.
  if (!data && PyErr_Occurred()) throw py::error_already_set();
  return {std::move(buffer), data};
}

namespace {
void free_bytes(void* p) { std::free(p); }

// A buffer of ours handed to pyarrow: freed when pyarrow lets it go.
py::object owned_buffer(Buf&& b) {
  // The size is read before release() gives the memory up. From then on `p` has no owner until the
  // capsule takes it, so a failure in between has to free it by hand.
  const size_t n = b.size();
  char* p = b.release();
  py::capsule owner;
  try {
    owner = py::capsule(p, free_bytes);
  } catch (...) {
    std::free(p);
    throw;
  }
  py::object address = py::reinterpret_steal<py::object>(PyLong_FromVoidPtr(p));
  if (!address) throw py::error_already_set();
  return mvl::attr("pyarrow", "foreign_buffer")(address, n, owner);
}
}  // namespace

void TextChunkOut::take(size_t bytes, size_t rows, size_t width) {
  // Arrow stores one more offset than there are rows, as each text ends where the next begins:
  // 1000 rows with 4-byte offsets need 4004 bytes.
  offsets = result_bytes((rows + 1) * width);
  asked = bytes;
  // Exactly one of `pooled` and `data` receives the texts, and text_chunks_of tells which by
  // whether pooled.data is set. `bytes` is an upper bound; the length really written is `used`.
  if (pool_keeps_pages()) {
    pooled = result_bytes(bytes);
  } else {
    data.grow(bytes);
    huge_pages(data);
  }
}

py::object text_chunks_of(bool large, const std::vector<ArrowChunk>& in, std::vector<TextChunkOut>& outs) {
  py::object type = mvl::attr("pyarrow", large ? "large_string" : "string")();
  py::object from_buffers = mvl::attr("pyarrow", "Array").attr("from_buffers");
  py::list arrays;
  // in[m] and outs[m] describe the same chunk, so both must be in step. The outputs are moved from
  // here and can't be used again.
  for (size_t m = 0; m < in.size(); ++m) {
    // Empty chunks are dropped. Should none remain, the explicit type passed to chunked_array
    // still gives a valid empty result.
    if (!in[m].length) continue;
    TextChunkOut& o = outs[m];
    py::list buffers;
    // Without nulls the validity buffer is None, which Arrow reads as every row being present.
    buffers.append(o.nulls ? owned_buffer(std::move(o.valid)) : py::none());
    buffers.append(o.offsets.buffer);
    // Our own memory is cut to the bytes used and handed over. A pooled buffer is copied if less
    // than half of it was used, else sliced without a copy: of 100 MB asked, 40 MB used is copied
    // and 60 MB is sliced, which keeps the whole 100 MB alive.
    if (!o.pooled.data) {
      o.data.shrink(o.data.size() - o.used);
      buffers.append(owned_buffer(std::move(o.data)));
    } else if (o.used * 2 < o.asked) {
      // A result much shorter than its bound (a cut) keeps only its bytes;
      // the large buffer goes back to the pool, warm for the next call.
      ResultBytes exact = result_bytes(o.used);
      if (o.used) std::memcpy(exact.data, o.pooled.data, o.used);
      buffers.append(exact.buffer);
      o.pooled = ResultBytes{py::object(), nullptr};
    } else {
      buffers.append(o.pooled.buffer.attr("slice")(0, o.used));
    }
    arrays.append(from_buffers(type, in[m].length, buffers, py::arg("null_count") = o.nulls));
  }
  return mvl::attr("pyarrow", "chunked_array")(arrays, py::arg("type") = type);
}

// If the input was not a Series, the values are returned bare, with no index or name. A Series
// result shares memory with `values`, since no copy is asked for.
py::object wrap_like(const Column& like, py::handle values) {
  if (!like.series) return py::reinterpret_borrow<py::object>(values);
  // Host objects stay an object column: pandas 3 would read texts as `str`.
  if (is_object_dtype(values.attr("dtype")))
    return pd().attr("Series")(values, py::arg("index") = like.index, py::arg("name") = like.name,
                               py::arg("dtype") = "O", py::arg("copy") = false);
  return pd().attr("Series")(values, py::arg("index") = like.index, py::arg("name") = like.name,
                             py::arg("copy") = false);
}

bool is_object_dtype(py::handle dtype) {
  return py::isinstance(dtype, np().attr("dtype")) && py::str(dtype.attr("kind")).cast<std::string>() == "O";
}

// None is only the marker for plain object results; TextOut replaces it with pd.NA or an Arrow
// null where the column calls for that.
py::object all_missing_text(const Column& like) {
  TextOut out(like);
  for (Py_ssize_t i = 0; i < like.n; ++i) out.missing(i, Py_None);
  return out.finish();
}

py::object all_missing_int(const Column& like, bool whole) {
  IntOut out(like, whole);
  for (Py_ssize_t i = 0; i < like.n; ++i) out.missing(i);
  return out.finish();
}

py::object all_missing_bool(const Column& like) {
  BoolOut out(like);
  for (Py_ssize_t i = 0; i < like.n; ++i) out.missing(i, Py_None);
  return out.finish();
}

// --- TextOut -------------------------------------------------------------------

TextOut::TextOut(const Column& like, int64_t bytes_hint) : like_(like) {
  if (like.series && is_arrow(like.storage)) {
    // A negative hint means the size is unknown. The input's own byte count serves as the
    // estimate, or 8 bytes a row when it was not read in place.
    if (bytes_hint < 0) bytes_hint = like.arrow ? like.arrow->bytes : like.n * 8;
    arrow_ = std::make_unique<ArrowTextBuilder>(like.large, like.n, bytes_hint);
    return;
  }
  arr_ = empty_array(like.n, "O");
  data_ = static_cast<PyObject**>(array_data(arr_));
}

namespace {
[[noreturn]] void out_of_order() {
  mvl::raise(PyExc_SystemError, "Arrow results must be written in row order");
}
}  // namespace

// Takes over the caller's reference to `v` on both paths. On the Arrow path `keep` drops it after
// the text is copied, and also when an exception is thrown.
void TextOut::put(Py_ssize_t i, PyObject* v) {
  if (!arrow_) {
    Py_SETREF(data_[i], v);
    return;
  }
  py::object keep = py::reinterpret_steal<py::object>(v);
  // The Arrow builder can only append, so row i must be the next one. Object arrays accept rows in
  // any order.
  if (i != arrow_->size()) out_of_order();
  if (!PyUnicode_Check(v)) {
    bad_text_result(v);
    throw py::error_already_set();
  }
  if (!arrow_->append_text(v)) throw_arrow_append_error(like_);
}

void TextOut::missing(Py_ssize_t i, PyObject* marker) {
  if (arrow_) {
    if (i != arrow_->size()) out_of_order();
    arrow_->null();
    return;
  }
  // Nullable columns use pd.NA whatever marker the caller passed. The array needs its own
  // reference, because the marker is only borrowed.
  PyObject* m = like_.nullable ? like_.na : marker;
  Py_INCREF(m);
  Py_SETREF(data_[i], m);
}

py::object TextOut::finish(bool texts) {
  // Texts made from a Series of some other dtype, such as category, become pandas 3's `str`. Such
  // columns are not Arrow-backed, so the constructor made the object array and data_ can be read
  // here.
  if (texts && !like_.nullable && !like_.str_type && like_.series && !is_object_dtype(like_.dtype) &&
      !is_text_dtype(like_.dtype) && pandas_major() >= 3) {
    // Whatever is not a text, whichever marker it is, becomes None so that pandas reads it as
    // missing.
    for (Py_ssize_t i = 0; i < like_.n; ++i)
      if (!PyUnicode_Check(data_[i])) {
        Py_INCREF(Py_None);
        Py_SETREF(data_[i], Py_None);
      }
    py::object values;
    try {
      values = pd().attr("array")(arr_, py::arg("dtype") = "str");
    } catch (py::error_already_set& e) {
      if (!e.matches(PyExc_UnicodeEncodeError)) throw;
      // The copy carries dtype "str" so that the message names the dtype being built, not the
      // input's. restore() makes the error pending again, as throw_arrow_append_error expects.
      Column as_text = like_;
      as_text.dtype = py::str("str");
      e.restore();
      throw_arrow_append_error(as_text);
    }
    return wrap_like(like_, values);
  }
  if (arrow_) {
    py::object chunked = arrow_->finish();
    return wrap_like(like_, wrap_arrow(chunked, like_.storage, like_.dtype));
  }
  if (like_.str_type) return wrap_like(like_, pd().attr("array")(arr_, py::arg("dtype") = like_.dtype));
  if (!like_.nullable) return wrap_like(like_, arr_);
  // A nullable column need not be a string one; for an integer column, say, the texts take the
  // default StringDtype.
  py::object dt = is_string_dtype(like_.dtype) ? like_.dtype : pd().attr("StringDtype")();
  py::object values;
  py::object cls = pd().attr("arrays").attr("StringArray");
  if (py::str(dt.attr("storage")).cast<std::string>() == "python" && mvl::has_attr(cls, "_simple_new")) {
    // Every element is a str or pd.NA by construction: the array takes the
    // object array as it is, without a validating pass and a copy (pandas'
    // public constructors: 29 to 54 ms at 10^6).
    values = cls.attr("_simple_new")(arr_, dt);
  } else {
    values = pd().attr("array")(arr_, py::arg("dtype") = dt, py::arg("copy") = false);
  }
  return wrap_like(like_, values);
}

// --- IntOut ----------------------------------------------------------------------

IntOut::IntOut(const Column& like, bool whole) : like_(like), whole_(whole) {
  vals_arr_ = empty_array(like.n, "int64");
  mask_arr_ = np().attr("zeros")(like.n, py::arg("dtype") = "bool");
  vals_ = static_cast<int64_t*>(array_data(vals_arr_));
  mask_ = static_cast<uint8_t*>(array_data(mask_arr_));
}

py::object IntOut::finish() {
  // With a missing middle row, 1 and 3 give Int64 [1, NA, 3] if the column is nullable or `whole`
  // is set, and otherwise float64 [1.0, nan, 3.0]. The float form is exact only up to 2^53.
  // Without missing rows a column that isn't nullable stays int64.
  if (like_.nullable || (whole_ && any_missing_))
    return wrap_like(like_, pd().attr("arrays").attr("IntegerArray")(vals_arr_, mask_arr_));
  if (!any_missing_) return wrap_like(like_, vals_arr_);
  py::object f = vals_arr_.attr("astype")("float64");
  f.attr("__setitem__")(mask_arr_, np().attr("nan"));
  return wrap_like(like_, f);
}

// --- BoolOut -----------------------------------------------------------------------

BoolOut::BoolOut(const Column& like) : like_(like) {
  vals_arr_ = np().attr("zeros")(like.n, py::arg("dtype") = "bool");
  mask_arr_ = np().attr("zeros")(like.n, py::arg("dtype") = "bool");
  vals_ = static_cast<uint8_t*>(array_data(vals_arr_));
  mask_ = static_cast<uint8_t*>(array_data(mask_arr_));
}

void BoolOut::missing(Py_ssize_t i, PyObject* marker) {
  mask_[i] = 1;
  vals_[i] = 0;
  // The marker is stored without taking a reference, so it has to stay alive until finish(), which
  // takes one for the result array.
  markers_.emplace_back(i, marker);
}

py::object BoolOut::finish() {
  // The nullable result needs only the mask; the markers matter for object results alone.
  if (like_.nullable) return wrap_like(like_, pd().attr("arrays").attr("BooleanArray")(vals_arr_, mask_arr_));
  if (markers_.empty()) return wrap_like(like_, vals_arr_);
  // Missing elements keep their own marker, as pandas does for object
  // columns; pandas 3's `str` texts mark theirs with NaN (str_truths).
  py::object obj = vals_arr_.attr("astype")("O");
  PyObject** d = static_cast<PyObject**>(array_data(obj));
  for (auto& [i, m] : markers_) {
    Py_INCREF(m);
    Py_SETREF(d[i], m);
  }
  return wrap_like(like_, obj);
}

// --- operands ----------------------------------------------------------------------

Operands operands_of(const std::vector<py::handle>& values, Need need, const char* method) {
  Operands o;
  // Sized once, before the loop, so the address of an operand does not change afterwards; `like`
  // relies on this.
  o.ops.resize(values.size());
  for (size_t k = 0; k < values.size(); ++k) {
    Operand& op = o.ops[k];
    if (is_column(values[k])) {
      op.col = column_of(values[k], need);
      op.is_col = true;
      // A negative n means no column has been met yet. The first column sets the length and the
      // later ones must match it; scalars have no length to check.
      if (o.n < 0) {
        o.n = op.col.n;
      } else if (op.col.n != o.n) {
        std::string msg = std::string(method) + "(): columns of different lengths (" + std::to_string(o.n) +
                          " and " + std::to_string(op.col.n) + ")";
        mvl::value_error(msg);
      }
      if (op.col.nullable) o.any_nullable = true;
    } else {
      op.scalar = py::reinterpret_borrow<py::object>(values[k]);
    }
  }
  // Results keep the index of the first Series, else follow the first array.
  for (auto& op : o.ops)
    if (op.is_col && op.col.series) {
      // Points into o.ops. Moving the Operands keeps that storage, but a copy would still point
      // into the original's.
      o.like = &op.col;
      break;
    }
  if (!o.like)
    for (auto& op : o.ops)
      if (op.is_col) {
        o.like = &op.col;
        break;
      }
  return o;
}

bool operand_missing(const Operands& o, PyObject* x) {
  if (o.like) return o.like->missing(x);
  return is_missing_scalar(x);
}

// --- Memo ----------------------------------------------------------------------

Memo::Memo(Py_ssize_t n) {
  if (n <= 0) {
    on_ = false;
    return;
  }
  // The table gets at least two slots per entry, so it is never more than half full. For n = 5
  // `want` is 10, which gives 16 slots, mask 15 and shift 60: shifting a 64-bit value by 60 leaves
  // 4 bits, always a valid slot.
  size_t want = (size_t)std::min<Py_ssize_t>(n, kMaxEntries) * 2, cap = 8;
  int bits = 3;
  while (cap < want) cap <<= 1, ++bits;
  slots_.assign(cap, Slot{nullptr, nullptr});
  mask_ = cap - 1;
  shift_ = 64 - bits;
  dict_ = PyDict_New();
  if (!dict_) throw py::error_already_set();
}

Memo::~Memo() { off(); }

void Memo::off() {
  for (Slot& s : slots_) Py_XDECREF(s.val);
  // Swapping with an empty vector returns the memory, which clear() would keep. A second call,
  // such as the destructor's, finds nothing left to drop.
  std::vector<Slot>().swap(slots_);
  Py_CLEAR(dict_);
  on_ = false;
}

void Memo::keep(PyObject* s, PyObject* r, size_t k) {
  // An entry is never replaced, and nothing is added once the limit is reached. The key is stored
  // without a reference, so `s` must stay alive while the table is in use; the value gets its own.
  // `k` must index the live table, so this can't follow off().
  if (used_ >= kMaxEntries || slots_[k].key) return;
  Py_INCREF(r);
  slots_[k] = Slot{s, r};
  ++used_;
}

// Tabulates the uppercase of each one-byte character. The sharp s (0xDF) maps to "SS", so its
// length is 2 and its max 0x53, while 0xFF maps to U+0178, which no longer fits in one byte. A
// length of 0 means the case map has no entry to use and clears all_mapped.
UpperLatin1::UpperLatin1() {
  CaseMap& upper = CaseMap::of(CaseKind::Upper);
  for (int c = 0; c < 256; ++c) {
    const CaseEntry& e = upper.at((Py_UCS4)c);
    // Every one-byte character maps to at most three; were one longer, its
    // texts would take the host's str.upper.
    len[c] = e.len;
    max[c] = 0;
    for (int j = 0; j < len[c]; ++j) {
      to[c][j] = e.to[j];
      max[c] = to[c][j] > max[c] ? to[c][j] : max[c];
    }
    if (!len[c]) all_mapped = false;
  }
}

namespace {
PyObject* upper_latin1(PyObject* s, const UpperLatin1& t) {
  Py_ssize_t n = PyUnicode_GET_LENGTH(s);
  const Py_UCS1* p = PyUnicode_1BYTE_DATA(s);
  Py_ssize_t len = 0;
  Py_UCS4 maxc = 0;
  // PyUnicode_New needs the final length and the largest character up front, hence a counting pass
  // before the writing one. For the bytes E9 DF the result is C9 53 53: length 3, largest 0xC9.
  for (Py_ssize_t i = 0; i < n; ++i) {
    len += t.len[p[i]];
    maxc = t.max[p[i]] > maxc ? t.max[p[i]] : maxc;
  }
  PyObject* r = PyUnicode_New(len, maxc);
  if (!r) return nullptr;
  int rkind = PyUnicode_KIND(r);
  void* rdata = PyUnicode_DATA(r);
  Py_ssize_t at = 0;
  for (Py_ssize_t i = 0; i < n; ++i)
    for (int j = 0; j < t.len[p[i]]; ++j) PyUnicode_WRITE(rkind, rdata, at++, t.to[p[i]][j]);
  return r;
}
}  // namespace

// Returns a new reference, or null with a Python error set.
PyObject* upper_text(PyObject* s, const UpperLatin1* latin1) {
  Py_ssize_t n = PyUnicode_GET_LENGTH(s);
  if (PyUnicode_IS_ASCII(s)) {
    const unsigned char* p = PyUnicode_1BYTE_DATA(s);
    PyObject* r = PyUnicode_New(n, 127);
    if (!r) return nullptr;
    unsigned char* q = PyUnicode_1BYTE_DATA(r);
    // Lower and upper case ASCII letters differ only in bit 0x20, so 'a' (0x61) becomes 'A'
    // (0x41). The length can't change, so the result is written directly.
    for (Py_ssize_t i = 0; i < n; ++i)
      q[i] = (p[i] >= 'a' && p[i] <= 'z') ? (unsigned char)(p[i] ^ 0x20) : p[i];
    return r;
  }
  // The same per-character full mapping str.upper applies (no context rules).
  int kind = PyUnicode_KIND(s);
  if (latin1 && latin1->all_mapped && kind == PyUnicode_1BYTE_KIND) return upper_latin1(s, *latin1);
  const void* data = PyUnicode_DATA(s);
  Py_UCS4 small[256];
  std::vector<Py_UCS4> big;
  Py_UCS4* buf = small;
  // Leaves room for three characters per input character. Up to 85 characters (255 slots) fit the
  // stack buffer, and longer texts use the heap.
  if (n * 3 > 256) {
    big.resize((size_t)n * 3);
    buf = big.data();
  }
  Py_ssize_t len = 0;
  Py_UCS4 maxc = 0;
  CaseMap& upper = CaseMap::of(CaseKind::Upper);
  for (Py_ssize_t i = 0; i < n; ++i) {
    const CaseEntry& e = upper.at(PyUnicode_READ(kind, data, i));
    // One character without a stored mapping sends the whole text to Python's own upper(), and
    // what was gathered so far is dropped.
    if (!e.len) return PyObject_CallMethod(s, "upper", nullptr);
    for (int j = 0; j < e.len; ++j) {
      buf[len + j] = e.to[j];
      maxc = e.to[j] > maxc ? e.to[j] : maxc;
    }
    len += e.len;
  }
  PyObject* r = PyUnicode_New(len, maxc);
  if (!r) return nullptr;
  int rkind = PyUnicode_KIND(r);
  void* rdata = PyUnicode_DATA(r);
  for (Py_ssize_t i = 0; i < len; ++i) PyUnicode_WRITE(rkind, rdata, i, buf[i]);
  return r;
}

// The count is a double so that a caller can multiply lengths without integer overflow. A result
// of exactly kMaxTextChars is still allowed.
void check_text_size(double chars, const char* what) {
  if (chars > (double)kMaxTextChars) {
    std::string msg = std::string(what) + ": the result would hold more than " +
                      std::to_string(kMaxTextChars) + " characters";
    mvl::value_error(msg);
  }
}

}  // namespace mvl::wrangle2
