/*
 * Finds the last "<)(>" whose first character lies between lo and hi, both included, or returns
 * -1. Bytes and one-byte strings are searched with memrchr, wider strings one character at a time;
 * clip bounds the range before either search starts.
 */
#include "mvl/footer_tag.hpp"

#include <cstring>
#include <string>

#include "mvl/host.hpp"

namespace mvl {

namespace {

template <typename T>
bool tag_at(const T* d, Py_ssize_t p) {
  return d[p] == (T)'<' && d[p + 1] == (T)')' && d[p + 2] == (T)'(' && d[p + 3] == (T)'>';
}

// A search over a whole message of a gigabyte or more answers Ctrl-C on the way.
constexpr Py_ssize_t kBlock = 1 << 16;

template <typename T>
Py_ssize_t scan_back(const T* d, Py_ssize_t lo, Py_ssize_t hi) {
  SignalCheck interrupts;
  for (Py_ssize_t p = hi; p >= lo; --p) {
    if (tag_at(d, p)) return p;
    if ((p & (kBlock - 1)) == 0) interrupts.tick();
  }
  return -1;
}

// Lowers hi so that tag_at, which reads three places past p, stays inside the data. A message
// shorter than the tag leaves hi below lo, and the search is skipped.
bool clip(Py_ssize_t n, Py_ssize_t& lo, Py_ssize_t& hi) {
  if (lo < 0) lo = 0;
  if (hi > n - kFooterTagLen) hi = n - kFooterTagLen;
  return hi >= lo;
}

}  // namespace

Py_ssize_t rfind_footer_tag(const unsigned char* d, Py_ssize_t n, Py_ssize_t lo, Py_ssize_t hi) {
  if (!clip(n, lo, hi)) return -1;
  // memrchr jumps between '<' bytes, a block at a time.
  SignalCheck interrupts;
  while (hi >= lo) {
    // With lo 0 and hi 100000 the first block is 34465 to 100000, the next 0 to 34464. A tag
    // across the edge is still found, since only its '<' must lie in the block.
    const Py_ssize_t from = hi - lo + 1 > kBlock ? hi - kBlock + 1 : lo;
    const void* hit = memrchr(d + from, '<', (size_t)(hi - from + 1));
    interrupts.tick();
    if (!hit) {
      hi = from - 1;
      continue;
    }
    Py_ssize_t p = (const unsigned char*)hit - d;
    if (tag_at(d, p)) return p;
    hi = p - 1;
  }
  return -1;
}

Py_ssize_t rfind_footer_tag(py::handle message, Py_ssize_t lo, Py_ssize_t hi) {
  PyObject* s = message.ptr();
  if (PyUnicode_Check(s)) {
    if (PyUnicode_READY(s) < 0) throw py::error_already_set();
    const Py_ssize_t n = PyUnicode_GET_LENGTH(s);
    const void* data = PyUnicode_DATA(s);
    switch (PyUnicode_KIND(s)) {
      case PyUnicode_1BYTE_KIND:
        return rfind_footer_tag((const unsigned char*)data, n, lo, hi);
      case PyUnicode_2BYTE_KIND:
        return clip(n, lo, hi) ? scan_back((const Py_UCS2*)data, lo, hi) : -1;
      default:
        return clip(n, lo, hi) ? scan_back((const Py_UCS4*)data, lo, hi) : -1;
    }
  }
  if (!PyObject_CheckBuffer(s))
    type_error("message must be str or a bytes-like object, not " + std::string(Py_TYPE(s)->tp_name));
  Buffer b(message);
  return rfind_footer_tag(b.data(), b.size(), lo, hi);
}

}  // namespace mvl
