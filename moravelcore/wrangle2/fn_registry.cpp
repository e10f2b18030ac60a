/*
 * Keeps the one table that maps a method name to its C++ body. Source files fill it through
 * register_bodies during static initialisation; afterwards find_body reads it, and check_pairing
 * compares it with the catalogue's names in both directions. Nothing here locks the table.
 */
#include "fn_registry.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace mvl::wrangle2 {

namespace {
// Function-local so registration order across files does not matter.
std::unordered_map<std::string, mvl::Body>& registry() {
  static std::unordered_map<std::string, mvl::Body> r;
  return r;
}
}  // namespace

bool register_bodies(std::vector<Entry> entries) {
  auto& r = registry();
  // A name registered twice keeps the body that came last.
  for (auto& [name, body] : entries) r[name] = std::move(body);
  return true;
}

const mvl::Body* find_body(const std::string& method) {
  auto& r = registry();
  auto it = r.find(method);
  // An unknown name gives nullptr, so callers must test the pointer. Adding further entries leaves
  // it valid, because a rehash does not move an unordered_map's elements.
  return it == r.end() ? nullptr : &it->second;
}

void check_pairing(const std::vector<std::string>& row_methods) {
  auto& r = registry();
  std::unordered_set<std::string> rows(row_methods.begin(), row_methods.end());
  std::string without_body, without_row;
  auto add = [](std::string& list, const std::string& name) { list += (list.empty() ? "" : ", ") + name; };
  for (const std::string& m : row_methods) {
    auto it = r.find(m);
    if (it == r.end() || !it->second) add(without_body, m);
  }
  std::vector<std::string> extra;
  for (const auto& [name, body] : r)
    if (body && !rows.count(name)) extra.push_back(name);
  // The map's iteration order is unspecified; sorting keeps the message the same from run to run.
  std::sort(extra.begin(), extra.end());
  for (const std::string& m : extra) add(without_row, m);
  if (without_body.empty() && without_row.empty()) return;
  std::string msg = "moravelcore.wrangle2: the formula catalogue and its bodies do not match";
  if (!without_body.empty()) msg += "; catalogue rows without a body: " + without_body;
  if (!without_row.empty()) msg += "; bodies without a catalogue row: " + without_row;
  mvl::raise(PyExc_ImportError, msg);
}

}  // namespace mvl::wrangle2
