// Websocket frames (RFC 6455) over the socket of an open websocket-client
// connection: the library does the handshake, TLS and proxy; the frames of
// large messages are masked and read here, in blocks, without whole copies.
#pragma once

#include <mvl/mvl.hpp>
#include <vector>

namespace mvl::sock_client {

struct Part {
  const char* data;
  Py_ssize_t len;
};

constexpr int kOpText = 0x1;
constexpr int kOpBinary = 0x2;

// Sends one frame whose payload is the parts in order. A send that fails
// part way drops the connection.
void send_frame(py::handle webs, int opcode, const std::vector<Part>& parts);

struct Received {
  bool text = false;  // a text message: data holds its UTF-8 bytes
  py::object data;    // bytes
};

// Lets the connection go (webs.connected becomes false) after an exchange
// broke off with messages, or parts of one, unread.
void drop_connection(py::handle webs);

// Receives the next whole data message, answering pings on the way. A close
// from the peer or a lost connection marks the connection closed and raises
// the library's connection-closed error; any failure drops the connection.
Received recv_message(py::handle webs);

}  // namespace mvl::sock_client
