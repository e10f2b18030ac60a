/*
 * Judges by form alone whether a text can name a node or an account; nothing is resolved or looked
 * up. The check functions turn a Python object into text, ask the matching predicate and report a
 * refusal through value_error, quoting the object's repr.
 */
#include "mvl/net_names.hpp"

#include "mvl/host.hpp"

namespace mvl {

namespace {

bool alnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool host_name(std::string_view h) {
  // Only one dot is dropped: "a." is tested as "a", while "." becomes empty and "a.." keeps an
  // empty last label, so both are refused.
  if (!h.empty() && h.back() == '.') h.remove_suffix(1);  // a fully qualified name
  if (h.empty() || h.size() > 253) return false;
  size_t start = 0;
  for (;;) {
    size_t dot = h.find('.', start);
    size_t end = dot == std::string_view::npos ? h.size() : dot;
    if (end == start || end - start > 63 || h[start] == '-' || h[end - 1] == '-') return false;
    for (size_t i = start; i < end; ++i)
      if (!alnum(h[i]) && h[i] != '-') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

bool ip_address(std::string_view s) {
  // The host accepts any text after "%" as an IPv6 zone.
  size_t zone = s.find('%');
  if (zone != std::string_view::npos) {
    if (zone + 1 == s.size()) return false;
    for (size_t i = zone + 1; i < s.size(); ++i)
      if (!alnum(s[i]) && s[i] != '_' && s[i] != '-' && s[i] != '.') return false;
  }
  try {
    py::module_::import("ipaddress").attr("ip_address")(py::str(s.data(), s.size()));
    return true;
  } catch (py::error_already_set& e) {
    // ValueError means the text is no address; any other exception, such as an interrupt, is
    // thrown on to the caller.
    catch_only(e, PyExc_ValueError);
    return false;
  }
}

}  // namespace

bool is_node_address(std::string_view s) {
  if (s.find('\0') != std::string_view::npos) return false;
  // A dotted IPv4 address already passes as a host name, its labels being digits, so Python's
  // ipaddress is asked only about what fails there, such as "::1".
  return host_name(s) || ip_address(s);
}

bool is_account_name(std::string_view s) {
  if (s.empty() || s.size() > 32 || s[0] == '-' || s[0] == '.') return false;
  for (unsigned char c : s)
    if (!alnum(c) && c != '_' && c != '-' && c != '.') return false;
  return true;
}

void check_node_address(py::handle address) {
  if (!is_node_address(utf8(address)))
    value_error("Invalid node address " + mvl::repr(address) + ": expected a host name or an IP address");
}

void check_account_name(py::handle user) {
  if (!is_account_name(utf8(user)))
    value_error("Invalid user name " + mvl::repr(user) + ": expected a plain account name");
}

}  // namespace mvl
