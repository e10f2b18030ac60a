/*
 * Sends and receives websocket messages directly on the socket held by a websocket-client object.
 * send_frame writes header, mask key and masked payload into one buffer of at most 256 KiB,
 * refilled until the parts are used up. recv_message reads frame after frame through Reader,
 * unmasks them, handles control frames in passing and joins fragments into one message. Both run
 * inside dropping_on_failure, so an error shuts the connection down before it reaches the caller.
 * The connection must already be open.
 */
#include "ws_frames.hpp"

#include <cstdint>
#include <cstring>
#include <random>

#include "web_socket_client.hpp"

namespace mvl::sock_client {

namespace {

// 262144 bytes: the largest send buffer, and the stretch unmasked between two signal checks.
constexpr Py_ssize_t kBlock = 1 << 18;

[[noreturn]] void connection_closed(py::handle webs, const char* msg) {
  // As the library does on a lost connection: the object reports not connected.
  try {
    webs.attr("shutdown")();
  } catch (py::error_already_set& err) {
    mvl::catch_only(err);
  }
  raise(attr("websocket", "WebSocketConnectionClosedException"), msg);
}

// A frame sent or read in part leaves the stream between two frames'
// boundaries: the connection is let go, so the next exchange connects anew
// (or fails clearly) instead of reading the rest of this message.
}  // namespace

void drop_connection(py::handle webs) {
  try {
    // shutdown closes the socket at once; close() would first try a closing handshake on a stream
    // whose position is unknown.
    webs.attr("shutdown")();
  } catch (py::error_already_set& err) {
    catch_only(err);  // the error that broke the exchange is the one the caller sees
  }
}

namespace {

// Catches C++ exceptions as well as Python ones and rethrows the same one. Returning f() directly
// also works when f returns void, as in send_frame.
template <typename F>
auto dropping_on_failure(py::handle webs, F f) -> decltype(f()) {
  try {
    return f();
  } catch (...) {
    drop_connection(webs);
    throw;
  }
}

// As the library reports a socket time-out on its own connections.
template <typename F>
auto timed(F f) -> decltype(f()) {
  try {
    return f();
  } catch (py::error_already_set& e) {
    catch_only(e, PyExc_TimeoutError);
    raise(attr("websocket", "WebSocketTimeoutException"), "Connection timed out");
  }
}

// The library sets sock to None once a connection is closed, so this fails clearly before a byte
// is moved.
py::object socket_of(py::handle webs) {
  py::object sock = webs.attr("sock");
  if (sock.is_none())
    raise(attr("websocket", "WebSocketConnectionClosedException"), "socket is already closed.");
  return sock;
}

// XORs n bytes with the key, where k is the payload offset of in[0]. A payload cut into blocks
// thus keeps its key phase. out may equal in, since each group is read before it is written.
void mask_into(unsigned char* out, const unsigned char* in, Py_ssize_t n, const unsigned char key[4],
               uint64_t k) {
  unsigned char rot[8];
  // The four-byte key fills eight bytes twice, so the same word fits every eight-byte step.
  for (int i = 0; i < 8; ++i) rot[i] = key[(k + i) & 3];
  uint64_t m8;
  std::memcpy(&m8, rot, 8);
  Py_ssize_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, in + i, 8);
    v ^= m8;
    std::memcpy(out + i, &v, 8);
  }
  // i is a multiple of 8 on entry, so rot continues in phase for the last bytes.
  for (; i < n; ++i) out[i] = in[i] ^ rot[i & 7];
}

}  // namespace

namespace {

void send_frame_now(py::handle webs, int opcode, const std::vector<Part>& parts) {
  py::object sendall = socket_of(webs).attr("sendall");
  uint64_t len = 0;
  for (const Part& p : parts) len += (uint64_t)p.len;
  unsigned char head[14];
  size_t h = 0;
  // The FIN bit is set on each frame sent: a message is never split into fragments here.
  head[h++] = (unsigned char)(0x80 | opcode);
  if (len < 126) {
    // The high bit marks the payload as masked, which the protocol demands of a client. Lengths
    // below 126 fit in this byte; 200 is sent as 126 followed by 0x00 0xC8.
    head[h++] = (unsigned char)(0x80 | len);
  } else if (len < 65536) {
    head[h++] = 0x80 | 126;
    head[h++] = (unsigned char)(len >> 8);
    head[h++] = (unsigned char)(len & 0xff);
  } else {
    head[h++] = 0x80 | 127;
    for (int i = 7; i >= 0; --i) head[h++] = (unsigned char)((len >> (8 * i)) & 0xff);
  }
  // Each frame gets a fresh key; the device is kept per thread so that threads don't share it.
  static thread_local std::random_device rd;
  const uint32_t r = rd();
  unsigned char key[4];
  std::memcpy(key, &r, 4);

  const Py_ssize_t total = (Py_ssize_t)(h + 4 + len);
  // A 300000-byte payload has 14 bytes of header and key, 300014 in total. The first block carries
  // 262130 payload bytes and the second the other 37870, starting at key byte 262130 & 3 = 2.
  const Py_ssize_t cap = total < kBlock ? total : kBlock;
  py::object buf = py::reinterpret_steal<py::object>(PyByteArray_FromStringAndSize(nullptr, cap));
  if (!buf) throw py::error_already_set();
  auto* out = (unsigned char*)PyByteArray_AS_STRING(buf.ptr());
  std::memcpy(out, head, h);
  std::memcpy(out + h, key, 4);
  Py_ssize_t fill = (Py_ssize_t)h + 4;
  auto flush = [&]() {
    if (fill == cap) {
      timed([&] { return sendall(buf); });
    } else {
      // The last block may be shorter than the buffer, so a view limits what is sent to the filled
      // part.
      py::object view =
          py::reinterpret_steal<py::object>(PyMemoryView_FromMemory((char*)out, fill, PyBUF_READ));
      if (!view) throw py::error_already_set();
      timed([&] { return sendall(view); });
    }
    fill = 0;
  };
  uint64_t k = 0;
  SignalCheck interrupts;  // a plain socket's sendall answers Ctrl-C only when the kernel makes it wait
  for (const Part& p : parts) {
    const auto* in = (const unsigned char*)p.data;
    Py_ssize_t left = p.len;
    while (left > 0) {
      Py_ssize_t n = cap - fill < left ? cap - fill : left;
      mask_into(out + fill, in, n, key, k);
      in += n;
      left -= n;
      k += (uint64_t)n;
      fill += n;
      if (fill == cap) {
        interrupts.tick();
        flush();
      }
    }
  }
  // Sends the remainder, and also a frame with an empty payload, for which the loop never runs.
  if (fill > 0) flush();
}

// Reads exact byte counts for one message. It holds webs without owning a reference, so the caller
// must keep it alive.
class Reader {
 public:
  explicit Reader(py::handle webs) : webs_(webs), recv_into_(socket_of(webs).attr("recv_into")) {}

  void tick() { interrupts_.tick(); }
  void exact(char* dst, Py_ssize_t n) {
    Py_ssize_t pos = 0;
    // recv_into may deliver less than asked for, so the view moves on until n bytes are in; n = 0
    // reads nothing.
    while (pos < n) {
      py::object view =
          py::reinterpret_steal<py::object>(PyMemoryView_FromMemory(dst + pos, n - pos, PyBUF_WRITE));
      if (!view) throw py::error_already_set();
      interrupts_.tick();
      Py_ssize_t got = (Py_ssize_t)as_index(timed([&] { return recv_into_(view); }));
      if (got <= 0) connection_closed(webs_, "Connection to remote host was lost.");
      pos += got;
    }
  }

 private:
  py::handle webs_;
  py::object recv_into_;
  SignalCheck interrupts_;
};

Received recv_message_now(py::handle webs) {
  Reader rd(webs);
  std::vector<py::object> pieces;
  int first_op = -1;
  for (;;) {
    unsigned char hb[2];
    rd.exact((char*)hb, 2);
    const bool fin = hb[0] & 0x80;
    const int op = hb[0] & 0x0f;
    const bool masked = hb[1] & 0x80;
    uint64_t len = hb[1] & 0x7f;
    if (len == 126) {
      unsigned char e[2];
      rd.exact((char*)e, 2);
      len = ((uint64_t)e[0] << 8) | e[1];
    } else if (len == 127) {
      unsigned char e[8];
      rd.exact((char*)e, 8);
      len = 0;
      for (int i = 0; i < 8; ++i) len = (len << 8) | e[i];
    }
    unsigned char key[4] = {0, 0, 0, 0};
    if (masked) rd.exact((char*)key, 4);
    // Checked before the cast, which would otherwise turn such a length negative.
    if (len > (uint64_t)PY_SSIZE_T_MAX)
      raise(attr("websocket", "WebSocketProtocolException"), "frame too long");
    py::object payload =
        py::reinterpret_steal<py::object>(PyBytes_FromStringAndSize(nullptr, (Py_ssize_t)len));
    if (!payload) throw py::error_already_set();
    char* pd = PyBytes_AS_STRING(payload.ptr());
    rd.exact(pd, (Py_ssize_t)len);
    if (masked)
      for (uint64_t at = 0; at < len; at += kBlock) {
        const uint64_t n = len - at < (uint64_t)kBlock ? len - at : (uint64_t)kBlock;
        mask_into((unsigned char*)pd + at, (const unsigned char*)pd + at, (Py_ssize_t)n, key, at);
        rd.tick();
      }
    // Control frames may arrive between the fragments of a message, so this branch leaves pieces
    // and first_op untouched.
    if (op >= 0x8) {  // control frames
      if (op == 0x9) {
        send_frame_now(webs, 0xA, {Part{pd, (Py_ssize_t)len}});
      } else if (op == 0x8) {
        try {
          // Echoes just the two-byte status code, if there is one; a failure here must not hide
          // the closed-connection error raised next.
          send_frame_now(webs, 0x8, {Part{pd, len >= 2 ? (Py_ssize_t)2 : (Py_ssize_t)0}});
        } catch (py::error_already_set& err) {
          mvl::catch_only(err);
        }
        connection_closed(webs, "Connection to remote host was lost.");
      }
      continue;
    }
    if (op == 0x0) {
      if (first_op < 0) raise(attr("websocket", "WebSocketProtocolException"), "Illegal frame");
    } else {
      // A new data opcode is illegal while a fragmented message is still open.
      if (first_op >= 0) raise(attr("websocket", "WebSocketProtocolException"), "Illegal frame");
      first_op = op;
    }
    // A message in a single frame is returned as read, without the copy that joining makes.
    if (fin && pieces.empty()) return Received{first_op == kOpText, std::move(payload)};
    pieces.push_back(std::move(payload));
    if (fin) {
      py::list l;
      for (auto& p : pieces) l.append(p);
      return Received{first_op == kOpText, py::bytes("").attr("join")(l)};
    }
  }
}

}  // namespace

// Pong and close replies bypass this wrapper, since recv_message already drops the connection on
// failure.
void send_frame(py::handle webs, int opcode, const std::vector<Part>& parts) {
  dropping_on_failure(webs, [&] { send_frame_now(webs, opcode, parts); });
}

// Any failure once the request is out (a time-out, Ctrl-C, a broken frame)
// leaves its reply, or the rest of it, unread on the connection.
Received recv_message(py::handle webs) {
  return dropping_on_failure(webs, [&] { return recv_message_now(webs); });
}

}  // namespace mvl::sock_client
