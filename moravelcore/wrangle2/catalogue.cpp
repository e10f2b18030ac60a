/*
 * Gathers the category tables into one list and expands a row's short link code into a full help
 * address.
 */
#include "catalogue.hpp"

#include <cstring>

namespace mvl::wrangle2 {

// Each Category holds a reference to its rows, so the row functions must return vectors that
// outlive this list.
std::vector<Category> categories() {
  return {{"MATH", math_rows()},
          {"TEXT", text_rows()},
          {"LOGIC", logic_rows()},
          {"DATETIME", datetime_rows()},
          {"STATISTICS", stats_rows()}};
}

namespace {
std::string url_escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ')
      out += "%20";
    else
      out += c;
  }
  return out;
}
}  // namespace

std::string help_link(const char* code, const char* name) {
  if (!code || !*code) return "";
  std::string c(code);
  if (c == "x" || c.rfind("x:", 0) == 0) {
    std::string fn = c == "x" ? std::string(name) : c.substr(2);
    // The code "x:MODE.SNGL" searches for "MODE.SNGL function", and "x:IS" for "IS functions",
    // because one page covers that whole group.
    std::string query = fn == "IS" ? "IS functions" : fn + " function";
    return "https://support.microsoft.com/en-us/search?query=" + url_escape(query);
  }
  if (c.rfind("np:", 0) == 0)
    return "https://numpy.org/doc/stable/reference/generated/numpy." + c.substr(3) + ".html";
  if (c.rfind("pd:", 0) == 0)
    return "https://pandas.pydata.org/docs/reference/api/pandas." + c.substr(3) + ".html";
  // A code without a known prefix comes back unchanged, so a row can also carry a complete
  // address.
  return c;
}

}  // namespace mvl::wrangle2
