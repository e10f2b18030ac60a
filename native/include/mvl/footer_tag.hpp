// The backward search for the message footer's tag "<)(>", shared by the
// footer reader of sock_protocol and the socket client.
#pragma once

#include <pybind11/pybind11.h>

namespace mvl {
namespace py = pybind11;

inline constexpr char kFooterTag[] = "<)(>";
inline constexpr Py_ssize_t kFooterTagLen = 4;

// Start index of the last tag that begins in [lo, hi] of `message` (str of any
// kind, or a bytes-like object), or -1. Walks backwards from hi, so the cost is
// bounded by hi - lo whatever the message's size. lo is clipped to 0 and hi to
// the last position where a whole tag fits.
Py_ssize_t rfind_footer_tag(py::handle message, Py_ssize_t lo, Py_ssize_t hi);

// The same over raw one-byte data.
Py_ssize_t rfind_footer_tag(const unsigned char* d, Py_ssize_t n, Py_ssize_t lo, Py_ssize_t hi);

}  // namespace mvl
