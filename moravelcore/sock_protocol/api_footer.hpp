// APIFooter: the footer keys and the framing of one message as body + footer.
#pragma once

#include <mvl/mvl.hpp>

#include <string>

namespace mvl::sock_protocol {

py::object build_api_footer(const std::string& module);

}  // namespace mvl::sock_protocol
