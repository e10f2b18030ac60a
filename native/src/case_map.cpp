#include "mvl/case_map.hpp"

#include <memory>
#include <new>

#include "mvl/host.hpp"

namespace mvl {

CaseMap& CaseMap::of(CaseKind kind) {
  static CaseMap upper("upper"), lower("lower"), fold("casefold"), title("title");
  switch (kind) {
    case CaseKind::Upper:
      return upper;
    case CaseKind::Lower:
      return lower;
    case CaseKind::Fold:
      return fold;
    case CaseKind::Title:
      break;
  }
  return title;
}

// One host call per code point: each character's own mapping, with none of
// the context a longer text could bring (lower's final sigma is the caller's).
const CaseMap::Page* CaseMap::fill(Py_UCS4 page) {
  auto p = std::make_unique<Page>();
  py::object name = steal(PyUnicode_InternFromString(method_));
  Py_UCS4 max = 0;
  for (Py_UCS4 k = 0; k < (1u << kPageBits); ++k) {
    py::object c = steal(PyUnicode_FromOrdinal((int)((page << kPageBits) | k)));
    py::object r = steal(PyObject_CallMethodNoArgs(c.ptr(), name.ptr()));
    CaseEntry& e = p->e[k];
    Py_ssize_t n = PyUnicode_Check(r.ptr()) ? PyUnicode_GET_LENGTH(r.ptr()) : 0;
    e.len = n >= 1 && n <= 3 ? (unsigned char)n : 0;
    for (Py_ssize_t j = 0; j < e.len; ++j) {
      e.to[j] = PyUnicode_READ_CHAR(r.ptr(), j);
      if (e.to[j] > max) max = e.to[j];
    }
  }
  p->max = max;
  // A host call may let another thread fill the same page meanwhile.
  const Page* expected = nullptr;
  const Page* mine = p.get();
  if (pages_[page].compare_exchange_strong(expected, mine, std::memory_order_acq_rel)) return p.release();
  return expected;
}

namespace {
// Set on the thread whose fill met one of the errors that always pass
// through; the error itself is left set on that thread's own state.
thread_local bool host_error_left = false;
}  // namespace

bool CaseMap::take_host_error() {
  bool left = host_error_left;
  host_error_left = false;
  return left;
}

const CaseMap::Page* CaseMap::fill_any_thread(Py_UCS4 page) {
  PyGILState_STATE st = PyGILState_Ensure();
  const Page* p = nullptr;
  try {
    p = fill(page);
  } catch (py::error_already_set& e) {
    // Any other error is left for the host, which meets it again on the same
    // text; these four must reach the caller as they are.
    if (must_pass(e)) {
      e.restore();
      host_error_left = true;
    }
  } catch (std::bad_alloc&) {
    PyErr_NoMemory();
    host_error_left = true;
  }
  PyGILState_Release(st);
  return p;
}

}  // namespace mvl
