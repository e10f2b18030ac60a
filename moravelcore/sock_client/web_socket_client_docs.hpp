// The docstrings of WebSocketClient (web_socket_client_docs.cpp).
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::sock_client {

void add_web_socket_client_docs(mvl::ClassBuilder& b);

}  // namespace mvl::sock_client
