// Places in a rewritten text (a formula's translation, a filter's query)
// traced back to the text the user wrote, and said in the user's terms.
#pragma once

#include <mvl/mvl.hpp>
#include <string>
#include <vector>

namespace mvl::wrangle {

// Where each piece of a rewritten text came from in the written one, in
// characters (code points), pieces in order.
struct WrittenMap {
  struct Seg {
    size_t out_from, out_len, written_from;
    bool exact;  // the piece is the written text itself, character for character
  };
  std::vector<Seg> segs;
  size_t out_len = 0;      // the rewritten text's length
  size_t written_len = 0;  // the written text's length

  // Adds the next piece: `len` characters standing for the written text at
  // `written_from` (each its own character when `exact`).
  void add(size_t len, size_t written_from, bool exact);
  // The written character of the rewritten one at `out` (from 0); the
  // written length for a place past the end.
  size_t written_at(size_t out) const;
};

// "at character 19, near 'nd] *, 2)'", or "at the end of the formula, after
// '...'" for a place at or past the end; `at` counts characters from 0 and
// `what` names the text ("the formula").
std::string place_in_written(const std::string& written, long at, const std::string& what);

}  // namespace mvl::wrangle
