/*
 * Finds the choices closest to a mistyped name and words them as help. Names are compared as
 * case-folded code points by an edit distance, cut short at a limit that grows with the length of
 * the given name, and ranked by it. The overloads for Python objects turn them into UTF-8 first
 * and keep objects and texts in the same order, so that one position serves both.
 */
#include "mvl/suggest.hpp"

#include <algorithm>
#include <cstdint>

#include "mvl/host.hpp"

namespace py = pybind11;

namespace mvl {

namespace {

// Code points of a UTF-8 text, ASCII letters folded to lower case; a byte that
// starts no valid sequence stands for itself (the texts come from the host, so
// that does not happen, but a stray byte must not stop the comparison).
std::u32string folded(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = (unsigned char)s[i];
    // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A
    // continuation byte met here gives 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    // The shifted mask keeps the lead byte's own bits: for C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) |
    // 0x29 is 0xE9.
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | ((unsigned char)s[i + k] & 0x3F);
    if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
    out.push_back(cp);
    i += len;
  }
  return out;
}

// Optimal string alignment distance, stopping once every cell of a row is past
// `limit`.
std::size_t osa(const std::u32string& a, const std::u32string& b, std::size_t limit) {
  std::size_t n = a.size(), m = b.size();
  // The distance is at least the difference in length; limit + 1 stands for whatever lies past the
  // limit.
  if ((n > m ? n - m : m - n) > limit) return limit + 1;
  std::vector<std::size_t> prev2(m + 1), prev(m + 1), cur(m + 1);
  for (std::size_t j = 0; j <= m; ++j) prev[j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    cur[0] = i;
    std::size_t row_min = cur[0];
    for (std::size_t j = 1; j <= m; ++j) {
      std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      std::size_t v = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
      // Two neighbours swapped cost one edit: "naem" to "name" is 1, not 2. This is what the third
      // row is kept for.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) v = std::min(v, prev2[j - 2] + 1);
      cur[j] = v;
      row_min = std::min(row_min, v);
    }
    // A swap reaches back two rows, but it adds one and the row between is at most one higher, so
    // no later row comes back within the limit.
    if (row_min > limit) return limit + 1;
    std::swap(prev2, prev);
    std::swap(prev, cur);
  }
  return std::min(prev[m], limit + 1);
}

std::string text_of(py::handle o) {
  py::str s = py::isinstance<py::str>(o) ? py::reinterpret_borrow<py::str>(o) : py::str(o);
  Py_ssize_t len = 0;
  const char* p = PyUnicode_AsUTF8AndSize(s.ptr(), &len);
  if (p) return std::string(p, (std::size_t)len);
  // A lone surrogate (a name read with errors="surrogateescape"): its code
  // points all the same, which folded() reads back.
  clear_only(PyExc_UnicodeEncodeError);
  py::object bytes = steal(PyUnicode_AsEncodedString(s.ptr(), "utf-8", "surrogatepass"));
  return std::string(PyBytes_AS_STRING(bytes.ptr()), (std::size_t)PyBytes_GET_SIZE(bytes.ptr()));
}

}  // namespace

std::size_t name_distance(std::string_view a, std::string_view b, std::size_t limit) {
  return osa(folded(a), folded(b), limit);
}

std::size_t near_limit(std::string_view given) {
  std::size_t len = folded(given).size();
  if (len <= 1) return 0;
  // Lengths 2 to 4 allow one edit, 5 to 7 two, 8 to 10 three.
  return std::max<std::size_t>(1, (len + 1) / 3);
}

std::vector<std::size_t> near_names(std::string_view given, const std::vector<std::string>& choices,
                                    std::size_t n) {
  std::u32string g = folded(given);
  std::size_t limit = near_limit(given);
  // (rank, position): rank 0 for a difference of case alone, else distance + 1.
  std::vector<std::pair<std::size_t, std::size_t>> found;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (choices[i] == given) continue;
    std::u32string c = folded(choices[i]);
    if (c == g) {
      found.emplace_back(0, i);
      continue;
    }
    // A single character allows no edit, yet "a" has still found "A" above.
    if (limit == 0) continue;
    std::size_t d = osa(g, c, limit);
    if (d <= limit) found.emplace_back(d + 1, i);
  }
  // Stable, so that equal ranks keep the order of the choices.
  std::stable_sort(found.begin(), found.end(), [](auto& x, auto& y) { return x.first < y.first; });
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k < found.size() && out.size() < n; ++k) out.push_back(found[k].second);
  return out;
}

std::optional<std::string> did_you_mean(std::string_view given, const std::vector<std::string>& choices) {
  auto near = near_names(given, choices, 1);
  if (near.empty()) return std::nullopt;
  return choices[near[0]];
}

py::object did_you_mean(py::handle given, py::handle choices) {
  std::vector<py::object> objs;
  std::vector<std::string> texts;
  for (py::handle c : choices) {
    // Owned references: an iterator's items might otherwise be gone before one is returned.
    objs.push_back(py::reinterpret_borrow<py::object>(c));
    texts.push_back(text_of(c));
  }
  auto near = near_names(text_of(given), texts, 1);
  if (near.empty()) return py::none();
  return objs[near[0]];
}

std::string name_list(py::handle names, std::size_t max_shown) {
  std::string out;
  std::size_t count = 0;
  for (py::handle c : names) {
    if (count < max_shown) {
      if (count) out += ", ";
      out += text_of(py::repr(c));
    }
    // Counted past max_shown too, for the total: three names with two shown end in " ... (3 in
    // all)".
    ++count;
  }
  if (count > max_shown) out += " ... (" + std::to_string(count) + " in all)";
  return out;
}

std::string name_help(py::handle given, py::handle choices, std::string_view what, std::size_t max_shown) {
  std::string out;
  // The choices are walked here and again by name_list, so they must be iterable more than once.
  py::object near = did_you_mean(given, choices);
  if (!near.is_none()) out += "did you mean " + text_of(py::repr(near)) + "? ";
  std::string list = name_list(choices, max_shown);
  if (list.empty())
    out += "there are no " + std::string(what);
  else
    out += "the " + std::string(what) + " are " + list;
  return out;
}

}  // namespace mvl
