/*
 * Maps places in a rewritten text back to the written one and words such a place for a message.
 * Pieces are appended in output order without gaps, which is what lets the lookup use a binary
 * search. The add method leaves written_len alone, so it has to be set separately before a place
 * past the end is looked up.
 */
#include "written_places.hpp"

#include <algorithm>

namespace mvl::wrangle {

void WrittenMap::add(size_t len, size_t written_from, bool exact) {
  if (len == 0) return;
  segs.push_back({out_len, len, written_from, exact});
  out_len += len;
}

size_t WrittenMap::written_at(size_t out) const {
  // Pieces are in order: the last one starting at or before `out`.
  auto it =
      std::upper_bound(segs.begin(), segs.end(), out, [](size_t o, const Seg& g) { return o < g.out_from; });
  if (it == segs.begin() || out >= out_len) return written_len;
  const Seg& g = *(it - 1);
  // After add(3, 0, true) and add(5, 3, false), place 2 gives 2, while places 3 to 7 all give 3,
  // the start of the inexact piece.
  return g.exact ? g.written_from + (out - g.out_from) : g.written_from;
}

std::string place_in_written(const std::string& written, long at, const std::string& what) {
  // A Python str counts and slices in code points, so a multi-byte UTF-8 character is neither
  // miscounted nor cut in half.
  py::str text(written);
  long n = (long)py::len(text);
  at = std::max(0L, std::min(at, n));
  py::object slice = mvl::attr("builtins", "slice");
  std::string near =
      mvl::str(py::repr(text[slice(py::int_(std::max(0L, at - 12)), py::int_(std::min(n, at + 12)))]));
  if (at >= n) return "at the end of " + what + ", after " + near;
  return "at character " + std::to_string(at + 1) + ", near " + near;
}

}  // namespace mvl::wrangle
