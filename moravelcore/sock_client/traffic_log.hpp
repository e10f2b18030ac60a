// What the websocket traffic log shows of a message.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::sock_client {

// `message` (text or bytes) as the traffic log may show it: a JSON message
// with the values of its private-key and secret fields (also inside JSON texts
// it carries) replaced by "***"; anything else as it is.
py::object shown_in_log(py::handle message);

}  // namespace mvl::sock_client
