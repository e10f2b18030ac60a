#include "text_arrow.hpp"

#include <string>

#include "column_helpers.hpp"

namespace mvl::wrangle2 {

Storage storage_of(py::handle dtype, bool* large) {
  if (large) *large = true;
  py::module_ p = pd();
  if (py::isinstance(dtype, p.attr("StringDtype"))) {
    std::string st = py::str(dtype.attr("storage")).cast<std::string>();
    if (st == "pyarrow") return Storage::PyArrow;
    if (st == "pyarrow_numpy") return Storage::PyArrowNumpy;
    return Storage::Python;
  }
  if (py::isinstance(dtype, p.attr("ArrowDtype"))) {
    std::string t = py::str(dtype.attr("pyarrow_dtype")).cast<std::string>();
    if (t == "string" || t == "large_string") {
      if (large) *large = t == "large_string";
      return Storage::ArrowDtype;
    }
  }
  return Storage::Object;
}

// --- reading --------------------------------------------------------------------

namespace {

struct StreamError {
  [[noreturn]] static void raise(ArrowArrayStream* s, const char* what) {
    const char* e = s->get_last_error ? s->get_last_error(s) : nullptr;
    mvl::value_error(std::string("reading an Arrow text column: ") + what + (e ? std::string(": ") + e : ""));
  }
};

}  // namespace

ArrowText::~ArrowText() {
  for (auto& a : arrays_)
    if (a->release) a->release(a.get());
}

std::shared_ptr<ArrowText> ArrowText::read(py::handle array) {
  py::object chunked = array.attr("__arrow_array__")();
  py::object cap = chunked.attr("__arrow_c_stream__")();
  auto* s = static_cast<ArrowArrayStream*>(PyCapsule_GetPointer(cap.ptr(), "arrow_array_stream"));
  if (!s) throw py::error_already_set();
  ArrowSchema schema;
  if (s->get_schema(s, &schema) != 0) StreamError::raise(s, "no schema");
  std::string format = schema.format ? schema.format : "";
  if (schema.release) schema.release(&schema);
  if (format != "u" && format != "U") return nullptr;
  auto t = std::make_shared<ArrowText>();
  t->large = format == "U";
  for (;;) {
    auto a = std::make_unique<ArrowArray>();
    if (s->get_next(s, a.get()) != 0) StreamError::raise(s, "no next chunk");
    if (!a->release) break;
    if (a->n_buffers != 3) {
      a->release(a.get());
      return nullptr;
    }
    ArrowChunk c;
    c.valid = a->null_count == 0 ? nullptr : static_cast<const uint8_t*>(a->buffers[0]);
    if (t->large)
      c.off64 = static_cast<const int64_t*>(a->buffers[1]);
    else
      c.off32 = static_cast<const int32_t*>(a->buffers[1]);
    c.data = static_cast<const char*>(a->buffers[2]);
    c.offset = a->offset;
    c.length = a->length;
    if (c.length > 0) {
      int64_t lo = c.off64 ? c.off64[c.offset] : c.off32[c.offset];
      int64_t hi = c.off64 ? c.off64[c.offset + c.length] : c.off32[c.offset + c.length];
      c.ascii = ascii_bytes(c.data + lo, (Py_ssize_t)(hi - lo));
      t->bytes += hi - lo;
      c.data_end = c.data + hi;
    }
    t->n += c.length;
    t->chunks.push_back(c);
    t->arrays_.push_back(std::move(a));
  }
  return t;
}

py::object wrap_arrow(py::handle chunked, Storage storage, py::handle dtype) {
  if (storage == Storage::ArrowDtype) return pd().attr("arrays").attr("ArrowExtensionArray")(chunked);
  py::object cls = dtype.attr("construct_array_type")();
  py::object r = cls(chunked);
  // pandas 3 keeps one array class for both missing values and takes the
  // one meant from the dtype; without it, the class's default (pd.NA).
  py::object got = r.attr("dtype");
  if (!got.equal(dtype)) r = cls(chunked, py::arg("dtype") = dtype);
  return r;
}

namespace {
// Rows a kernel takes between two looks at the signals: some milliseconds of
// the slowest text kernels.
constexpr Py_ssize_t kArrowSlice = Py_ssize_t(1) << 18;
}  // namespace

py::object arrow_sliced(const char* fn, const py::list& args, const py::dict& kwargs) {
  py::object kernel = mvl::attr("pyarrow.compute", fn);
  py::object chunked_type = mvl::attr("pyarrow", "ChunkedArray");
  Py_ssize_t n = -1;
  for (py::handle a : args)
    if (py::isinstance(a, chunked_type)) {
      n = py::len(a);
      break;
    }
  if (n <= kArrowSlice) return kernel(*args, **kwargs);
  py::list chunks;
  py::object type;
  for (Py_ssize_t at = 0; at < n; at += kArrowSlice) {
    py::list part;
    for (py::handle a : args)
      part.append(py::isinstance(a, chunked_type) ? a.attr("slice")(at, kArrowSlice)
                                                  : py::reinterpret_borrow<py::object>(a));
    py::object r = kernel(*part, **kwargs);
    if (!type) type = r.attr("type");
    if (py::isinstance(r, chunked_type)) {
      for (py::handle c : r.attr("chunks")) chunks.append(c);
    } else {
      chunks.append(r);
    }
    SignalCheck::check();
  }
  return mvl::attr("pyarrow", "chunked_array")(chunks, py::arg("type") = type);
}

}  // namespace mvl::wrangle2
