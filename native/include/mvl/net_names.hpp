// Node addresses and account names that go into ssh command lines and
// connect scripts: only plain forms are let through, so a value from a node
// record can never be read as an option or by a shell (ssh hands the host
// to a proxy command through the shell).
#pragma once

#include <pybind11/pybind11.h>

#include <string_view>

namespace mvl {
namespace py = pybind11;

// A host name (letters, digits and hyphens in dot-separated labels of at most
// 63 characters, no label starting or ending with a hyphen, 253 characters in
// all, one final dot allowed) or an IPv4 or IPv6 address as the host's
// ipaddress module reads it (an IPv6 zone made of letters, digits, '_', '-'
// and '.' only).
bool is_node_address(std::string_view s);
// A plain account name: 1 to 32 letters, digits, '_', '-' and '.', not
// starting with '-' or '.'.
bool is_account_name(std::string_view s);

// Raise ValueError for a text value that fails the tests above:
// "Invalid node address <repr>: expected a host name or an IP address" and
// "Invalid user name <repr>: expected a plain account name". A value that
// is not text raises the TypeError of reading it as text.
void check_node_address(py::handle address);
void check_account_name(py::handle user);
// Both, for the destination user@address of an ssh command line.
inline void check_ssh_destination(py::handle user, py::handle address) {
  check_account_name(user);
  check_node_address(address);
}

}  // namespace mvl
