/*
 * Moves text columns between Arrow and C++ through the Arrow C stream interface. Reading drains a
 * column's stream into chunks whose pointers borrow from the arrays that the ArrowText keeps and
 * releases when destroyed. Building collects rows in three growing buffers, seals them into heap
 * chunks, and finish() hands those chunks to a stream in a capsule that pyarrow reads. Each chunk
 * has one owner at a time: the builder, then the stream state, then the exported array whose
 * release callback deletes it.
 */
#include "mvl/arrow_text.hpp"

#include <climits>
#include <string>

#include "mvl/func.hpp"
#include "mvl/host.hpp"

namespace mvl {

// --- reading --------------------------------------------------------------------

namespace {

struct StreamError {
  [[noreturn]] static void raise(ArrowArrayStream* s, const char* what) {
    // The callback may be absent or return null; the message then ends after `what`.
    const char* e = s->get_last_error ? s->get_last_error(s) : nullptr;
    value_error(std::string("reading an Arrow text column: ") + what + (e ? std::string(": ") + e : ""));
  }
};

}  // namespace

// The chunks point into these arrays' buffers, so no chunk pointer may be used after this object
// is gone.
ArrowText::~ArrowText() {
  for (auto& a : arrays_)
    if (a->release) a->release(a.get());
}

void ArrowText::scan_ascii() {
  for (ArrowChunk& c : chunks)
    if (c.length > 0) {
      // Offsets count from the start of the data buffer, so a sliced array's text begins at the
      // offset of its first row, not at 0.
      int64_t lo = c.off64 ? c.off64[c.offset] : c.off32[c.offset];
      int64_t hi = c.off64 ? c.off64[c.offset + c.length] : c.off32[c.offset + c.length];
      c.ascii = ascii_bytes(c.data + lo, (Py_ssize_t)(hi - lo));
    }
  scanned = true;
}

std::shared_ptr<ArrowText> ArrowText::read(py::handle array, bool scan) {
  py::object chunked = array.attr("__arrow_array__")();
  py::object cap = chunked.attr("__arrow_c_stream__")();
  // The stream stays the capsule's property: `cap` must live until the last get_next call.
  auto* s = static_cast<ArrowArrayStream*>(PyCapsule_GetPointer(cap.ptr(), "arrow_array_stream"));
  if (!s) throw py::error_already_set();
  ArrowSchema schema;
  if (s->get_schema(s, &schema) != 0) StreamError::raise(s, "no schema");
  // Copied before the schema is released, since the release may free the string it points to.
  std::string format = schema.format ? schema.format : "";
  if (schema.release) schema.release(&schema);
  // "u" is a string type with 32-bit offsets and "U" one with 64-bit offsets. Another type gives a
  // null pointer instead of an error, so the caller must test the result.
  if (format != "u" && format != "U") return nullptr;
  auto t = std::make_shared<ArrowText>();
  t->large = format == "U";
  for (;;) {
    auto a = std::make_unique<ArrowArray>();
    if (s->get_next(s, a.get()) != 0) StreamError::raise(s, "no next chunk");
    // Success with a null release callback is how an Arrow stream marks its end.
    if (!a->release) break;
    if (a->n_buffers != 3) {
      // This array is not in arrays_ yet, so it is released by hand; the earlier ones go with `t`.
      a->release(a.get());
      return nullptr;
    }
    ArrowChunk c;
    // A null count of -1 means unknown, so the bitmap is dropped only when the count is exactly 0.
    c.valid = a->null_count == 0 ? nullptr : static_cast<const uint8_t*>(a->buffers[0]);
    if (t->large)
      c.off64 = static_cast<const int64_t*>(a->buffers[1]);
    else
      c.off32 = static_cast<const int32_t*>(a->buffers[1]);
    c.data = static_cast<const char*>(a->buffers[2]);
    c.offset = a->offset;
    c.length = a->length;
    // An empty array may come without usable offsets, so they are read only when there are rows.
    // With offsets 0, 3, 5, 9, an offset of 1 and a length of 2, lo is 3, hi is 9 and 6 bytes are
    // counted.
    if (c.length > 0) {
      int64_t lo = c.off64 ? c.off64[c.offset] : c.off32[c.offset];
      int64_t hi = c.off64 ? c.off64[c.offset + c.length] : c.off32[c.offset + c.length];
      t->bytes += hi - lo;
      c.data_end = c.data + hi;
    }
    t->n += c.length;
    t->chunks.push_back(c);
    t->arrays_.push_back(std::move(a));
  }
  if (scan) t->scan_ascii();
  return t;
}

// --- building -------------------------------------------------------------------

struct ArrowTextBuilder::Chunk {
  Buf data, offsets, valid;
  int64_t length = 0, nulls = 0;
  const void* buffers[3] = {nullptr, nullptr, nullptr};
};

ArrowTextBuilder::ArrowTextBuilder(bool large, int64_t n_hint, int64_t bytes_hint) : large_(large) {
  size_t w = large ? 8 : 4;
  offsets_.reserve((size_t)(n_hint + 1) * w);
  // A chunk with 32-bit offsets cannot address more than this, so a larger reservation would be
  // wasted.
  if (!large && bytes_hint > INT32_MAX) bytes_hint = INT32_MAX;
  data_.reserve((size_t)std::max<int64_t>(bytes_hint, 1));
  // Arrow needs one more offset than rows; the leading one is 0.
  std::memset(offsets_.grow(w), 0, w);
}

ArrowTextBuilder::~ArrowTextBuilder() {
  for (Chunk* c : chunks_) delete c;
}

void ArrowTextBuilder::next_chunk(size_t n) {
  // Tested before sealing: even an empty chunk could not hold such a text, as its end offset must
  // fit in 32 bits.
  if (n > (size_t)INT32_MAX) value_error("a text of more than 2 GB cannot be stored in an Arrow string");
  seal();
}

void ArrowTextBuilder::null() {
  if (!valid_.size()) {
    // The first missing element: every element so far was valid.
    size_t bytes = (size_t)((rows_ + 7) >> 3);
    // The bitmap exists only once a row is missing. If row 10 is the first, (10 + 7) >> 3 gives 2
    // bytes of ones, and then bit 2 of byte 1 is cleared.
    if (bytes) std::memset(valid_.grow(bytes), 0xFF, bytes);
  }
  ++nulls_;
  // A row number divisible by 8 opens a new bitmap byte.
  if ((rows_ & 7) == 0) *valid_.grow(1) = 0;
  valid_.data()[rows_ >> 3] &= (char)~(1 << (rows_ & 7));
  ++rows_;
  // A missing row needs its offset too, or the later rows would shift.
  push_offset();
}

bool ArrowTextBuilder::append_text(PyObject* s) {
  // An ASCII str already stores its own UTF-8 bytes, so no encoding is needed.
  if (PyUnicode_IS_ASCII(s)) {
    append(reinterpret_cast<const char*>(PyUnicode_1BYTE_DATA(s)), (size_t)PyUnicode_GET_LENGTH(s));
    return true;
  }
  Py_ssize_t n = 0;
  const char* p = PyUnicode_AsUTF8AndSize(s, &n);
  // Encoding fails on lone surrogates, for example; the Python error stays set for the caller and
  // no row is added.
  if (!p) return false;
  append(p, (size_t)n);
  return true;
}

void ArrowTextBuilder::seal() {
  auto* c = new Chunk;
  c->length = rows_;
  c->nulls = nulls_;
  c->data = std::move(data_);
  c->offsets = std::move(offsets_);
  c->valid = std::move(valid_);
  // Room for one byte even when all the texts are empty, made before the addresses below are taken
  // because growing may move the buffer.
  c->data.reserve(1);
  // Arrow allows a null bitmap when nothing is missing.
  c->buffers[0] = nulls_ ? c->valid.data() : nullptr;
  c->buffers[1] = c->offsets.data();
  c->buffers[2] = c->data.data();
  chunks_.push_back(c);
  done_ += rows_;
  rows_ = nulls_ = 0;
  data_ = Buf();
  offsets_ = Buf();
  valid_ = Buf();
  size_t w = large_ ? 8 : 4;
  // Offsets restart at 0 in each chunk, as they count within that chunk's own data.
  std::memset(offsets_.grow(w), 0, w);
}

void ArrowTextBuilder::adopt(Buf&& data, Buf&& offsets, Buf&& valid, int64_t length, int64_t nulls) {
  // Pending rows are sealed first so that the adopted ones follow them in order. The buffers are
  // taken unchecked: they must hold length + 1 offsets of this builder's width, and a bitmap if
  // `nulls` is not 0.
  if (rows_) seal();
  auto* c = new Chunk;
  c->length = length;
  c->nulls = nulls;
  c->data = std::move(data);
  c->offsets = std::move(offsets);
  c->valid = std::move(valid);
  c->data.reserve(1);
  c->buffers[0] = nulls ? c->valid.data() : nullptr;
  c->buffers[1] = c->offsets.data();
  c->buffers[2] = c->data.data();
  chunks_.push_back(c);
  done_ += length;
}

namespace {

struct StreamState {
  // Held as void pointers so that the stream functions need not know the chunk type; `drop` knows
  // how to delete one.
  std::vector<void*> chunks;
  size_t next = 0;
  bool large = true;
  void (*drop)(void*) = nullptr;
};

// Format and name are string literals, so there is nothing to free; a null callback marks the
// schema as released.
void release_schema(ArrowSchema* s) { s->release = nullptr; }

int stream_schema(ArrowArrayStream* s, ArrowSchema* out) {
  auto* st = static_cast<StreamState*>(s->private_data);
  *out = ArrowSchema{};
  out->format = st->large ? "U" : "u";
  out->name = "";
  out->flags = 2;  // nullable
  out->release = release_schema;
  return 0;
}

const char* stream_error(ArrowArrayStream*) { return nullptr; }

void stream_release(ArrowArrayStream* s) {
  auto* st = static_cast<StreamState*>(s->private_data);
  if (st) {
    // Chunks before `next` already belong to exported arrays; only the rest are deleted here.
    for (size_t k = st->next; k < st->chunks.size(); ++k)
      if (st->chunks[k]) st->drop(st->chunks[k]);
    delete st;
  }
  s->private_data = nullptr;
  s->release = nullptr;
}

void capsule_free(PyObject* cap) {
  auto* s = static_cast<ArrowArrayStream*>(PyCapsule_GetPointer(cap, "arrow_array_stream"));
  if (!s) {
    // A destructor cannot raise: a capsule of another name is not ours to free.
    PyErr_Clear();
    return;
  }
  // A consumer that moved the stream out has set this to null, and then only the struct itself is
  // left to free.
  if (s->release) s->release(s);
  delete s;
}

}  // namespace

namespace {
// Exported chunks: the array owns its builder chunk until pyarrow releases it.
template <class C>
struct Export {
  static void drop(void* c) { delete static_cast<C*>(c); }
  static void release(ArrowArray* a) {
    delete static_cast<C*>(a->private_data);
    a->release = nullptr;
  }
  static int next(ArrowArrayStream* s, ArrowArray* out) {
    auto* st = static_cast<StreamState*>(s->private_data);
    *out = ArrowArray{};
    if (st->next >= st->chunks.size()) return 0;  // release null: the end
    auto* c = static_cast<C*>(st->chunks[st->next]);
    // Cleared as ownership passes to the array, so the stream will not delete the chunk as well.
    st->chunks[st->next++] = nullptr;
    out->length = c->length;
    out->null_count = c->nulls;
    out->n_buffers = 3;
    out->buffers = c->buffers;
    out->private_data = c;
    out->release = release;
    return 0;
  }
};
}  // namespace

py::object ArrowTextBuilder::finish() {
  // A builder without rows still exports one chunk, of length 0.
  if (rows_ || chunks_.empty()) seal();
  auto* st = new StreamState;
  st->large = large_;
  st->drop = Export<ArrowTextBuilder::Chunk>::drop;
  st->chunks.assign(chunks_.begin(), chunks_.end());
  // The stream state owns the chunks now; left here, the destructor would delete them a second
  // time.
  chunks_.clear();
  auto* s = new ArrowArrayStream{};
  s->get_schema = stream_schema;
  s->get_next = Export<ArrowTextBuilder::Chunk>::next;
  s->get_last_error = stream_error;
  s->release = stream_release;
  s->private_data = st;
  PyObject* cap = PyCapsule_New(s, "arrow_array_stream", capsule_free);
  if (!cap) {
    // Without a capsule no destructor will run, so the stream and its chunks are freed by hand.
    stream_release(s);
    delete s;
    throw py::error_already_set();
  }
  py::object capsule = py::reinterpret_steal<py::object>(cap);
  // pyarrow takes any object with __arrow_c_stream__.
  FuncDef d;
  d.name = "__arrow_c_stream__";
  d.module = "moravelcore";
  d.params = {Param("requested_schema").none()};
  // The lambda keeps the capsule alive and returns the same one at each call. The requested schema
  // is ignored, and the stream can be read through only once.
  d.body = [capsule](Args&) { return capsule; };
  py::object producer =
      attr("types", "SimpleNamespace")(py::arg("__arrow_c_stream__") = make_func(d));
  return attr("pyarrow", "chunked_array")(producer);
}

}  // namespace mvl
