// The host's per-character case mappings (str.upper, str.lower,
// str.casefold and str.title of a one-character text; title is the mapping
// capitalize gives a text's first character) as a table, so native loops map
// characters without a host call each and stay exact on whatever Unicode
// version the running interpreter carries. The table is filled from the
// host's own str methods, one page of 256 code points at a time on first
// use, and kept for the life of the process.
#pragma once

#include <atomic>
#include <cstdint>
#include <pybind11/pybind11.h>

namespace mvl {

enum class CaseKind : unsigned char { Upper, Lower, Fold, Title };

// One character's mapping: `len` code points (1 to 3). len 0 marks a mapping
// longer than the table holds; the caller leaves that text to the host.
struct CaseEntry {
  unsigned char len;
  Py_UCS4 to[3];
};

class CaseMap {
 public:
  static constexpr Py_UCS4 kCodePoints = 0x110000;
  static constexpr int kPageBits = 8;
  static constexpr Py_UCS4 kPages = kCodePoints >> kPageBits;

  struct Page {
    CaseEntry e[1 << kPageBits];
    Py_UCS4 max;  // the largest code point any entry of the page maps to
  };

  // The process's map for one kind.
  static CaseMap& of(CaseKind kind);

  // With the GIL held: the mapping of `cp` (below kCodePoints); a host error
  // while filling its page is raised as py::error_already_set.
  const CaseEntry& at(Py_UCS4 cp) { return page(cp)->e[cp & ((1 << kPageBits) - 1)]; }
  const Page* page(Py_UCS4 cp) {
    const Page* p = pages_[cp >> kPageBits].load(std::memory_order_acquire);
    return p ? p : fill(cp >> kPageBits);
  }

  // With or without the GIL (byte loops that let it go): nullptr for a code
  // point beyond Unicode or when its page cannot be filled; the caller then
  // hands the text to the host, which raises what went wrong itself; unless
  // take_host_error() then says true: the fill met KeyboardInterrupt,
  // SystemExit, GeneratorExit or MemoryError, which is left set on this
  // thread for the caller to raise once it holds the GIL again.
  const CaseEntry* find(Py_UCS4 cp) {
    if (cp >= kCodePoints) return nullptr;
    const Page* p = pages_[cp >> kPageBits].load(std::memory_order_acquire);
    if (!p) p = fill_any_thread(cp >> kPageBits);
    return p ? &p->e[cp & ((1 << kPageBits) - 1)] : nullptr;
  }
  // True once after a find() on this thread left such an error set.
  static bool take_host_error();

 private:
  explicit CaseMap(const char* method) : method_(method) {}
  const Page* fill(Py_UCS4 page);
  const Page* fill_any_thread(Py_UCS4 page);

  const char* method_;
  std::atomic<const Page*> pages_[kPages] = {};
};

}  // namespace mvl
