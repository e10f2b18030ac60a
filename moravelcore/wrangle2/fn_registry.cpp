#include "fn_registry.hpp"

#include <unordered_map>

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
  for (auto& [name, body] : entries) r[name] = std::move(body);
  return true;
}

const mvl::Body* find_body(const std::string& method) {
  auto& r = registry();
  auto it = r.find(method);
  return it == r.end() ? nullptr : &it->second;
}

}  // namespace mvl::wrangle2
