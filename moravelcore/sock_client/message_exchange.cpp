/*
 * Carries a request and its reply over the client's websocket. primitive connects when needed,
 * sends the request's JSON through _send_message, then reads messages until one ends the exchange;
 * read_reply splits each message into body, result and footer. The footer is JSON between two tags
 * at the end of a message and carries the result, the compression marks and the start and stop of
 * multi-part streams. The stream state lives in attributes of the client object, set before
 * sending and read again after each message to choose between the receive handler and the caller.
 */
#include <cmath>
#include <mvl/footer_tag.hpp>

#include "traffic_log.hpp"
#include "web_socket_client.hpp"
#include "ws_frames.hpp"

namespace mvl::sock_client {

namespace {

constexpr const char* kNoBody = ")NO_BODY(";

// The view borrows the memory and copies nothing, so the buffer behind p must stay alive and
// unchanged for as long as the view is used.
py::object read_only_view(const char* p, Py_ssize_t n) {
  PyObject* v = PyMemoryView_FromMemory(const_cast<char*>(p), n, PyBUF_READ);
  if (!v) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(v);
}

double traffic_kb(py::handle self) { return as_double(self.attr("log_websocket_traffic_kb")); }

// Turns the configured kilobytes into a slice length: 0.5 gives 512. A slice longer than the
// message is harmless, since Python cuts it at the end.
Py_ssize_t head_len(double kb) { return (Py_ssize_t)std::floor(kb * 1024); }

std::string kb_text(double kb) { return str(py::float_(kb)); }

// Code points of UTF-8 data: every byte that does not continue a sequence.
Py_ssize_t utf8_length(const unsigned char* d, Py_ssize_t n) {
  // Counts in blocks of 1 MiB with a tick after each, so that a very large message does not run
  // from end to end without a signal check.
  constexpr Py_ssize_t kBlock = 1 << 20;
  SignalCheck interrupts;
  Py_ssize_t c = 0;
  for (Py_ssize_t at = 0; at < n; at += kBlock) {
    const Py_ssize_t end = n - at < kBlock ? n : at + kBlock;
    // Continuation bytes have the top bits 10. For the two bytes C3 A9 of an e with an acute
    // accent, C3 & C0 is C0 and counts, A9 & C0 is 80 and does not: one code point.
    for (Py_ssize_t i = at; i < end; ++i) c += (d[i] & 0xC0) != 0x80;
    interrupts.tick();
  }
  return c;
}

// Decodes strictly: with no error handler given, malformed UTF-8 raises UnicodeDecodeError rather
// than being replaced.
py::object decode_utf8(const char* p, Py_ssize_t n) {
  PyObject* s = PyUnicode_DecodeUTF8(p, n, nullptr);
  if (!s) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(s);
}

// The node's footer. A footer longer than the bounded search of
// APIFooter.locate (a node error with a long traceback) is found by searching
// the whole message, without copying it.
py::object locate_footer(py::handle data) {
  try {
    return loaded("moravelcore.sock_protocol").attr("APIFooter").attr("locate")(data);
  } catch (py::error_already_set& e) {
    catch_only(e, PyExc_SystemError);
    Buffer v(data);
    const unsigned char* d = v.data();
    const Py_ssize_t n = v.size();
    // The bound leaves room for both tags after the hit. With tags of t bytes, p is at most n -
    // 2t, so the length of the JSON text, n - p - 2t, cannot fall below zero.
    const Py_ssize_t p = rfind_footer_tag(d, n, 0, n - 2 * kFooterTagLen);
    // Without a tag anywhere the first error from locate goes on to the caller unchanged.
    if (p < 0) throw;
    py::object text = py::bytes((const char*)d + p + kFooterTagLen, (size_t)(n - p - 2 * kFooterTagLen));
    py::object footer = loaded("json").attr("loads")(text);
    if (!PyDict_Check(footer.ptr()))
      value_error("The message footer is not a JSON object but " +
                  std::string(Py_TYPE(footer.ptr())->tp_name));
    // The same pair as locate returns: the footer and the byte offset where it starts, which is
    // also where the body ends.
    return py::make_tuple(footer, py::int_(p));
  }
}

const char* const kStatuses[] = {"success", "warning", "error", "still_working", "unknown"};

py::object result_from_footer(py::handle footer, py::handle status) {
  py::object msg = dict_get(footer, "OP_RESULT_MSG");
  py::object details = dict_get(footer, "OP_RESULT_DETAILS");
  if (!msg) msg = py::none();
  if (!details) details = py::none();
  bool known = false;
  // A status that is not a str matches nothing and takes the unknown branch. There, status 'busy'
  // with the message "disk full" becomes an error reading: The Worker Node sent an unknown result
  // status 'busy': disk full.
  if (is_str(status))
    for (const char* s : kStatuses)
      if (PyUnicode_CompareWithASCIIString(status.ptr(), s) == 0) known = true;
  py::dict kw;
  if (known) {
    kw["status"] = status;
    kw["msg"] = msg;
    kw["details"] = details;
    return op_result(kw);
  }
  // The core definitions leave an unknown status to the client: it is no
  // success, and the node's own words are kept.
  std::string text = "The Worker Node sent an unknown result status " + mvl::repr(status);
  if (!msg.is_none()) text += ": " + str(msg);
  kw["error"] = true;
  kw["msg"] = py::str(text);
  kw["details"] = details;
  return op_result(kw);
}

// The decompressor allocates the size a frame header declares at once, so
// the node's claim is judged before anything is allocated: no LZ4 frame
// expands its bytes more than 255-fold, and no body may exceed what one
// message can hold.
void check_declared_size(const char* d, Py_ssize_t n) {
  py::object info = attr("lz4.frame", "get_frame_info")(read_only_view(d, n));
  py::object declared = info["content_size"];
  // A body of 1000 bytes may declare up to 255000; a header claiming 300000 is refused. The
  // comparison is made on Python integers, so a huge declared number cannot wrap around and slip
  // under the limit.
  const unsigned long long most = (unsigned long long)n * 255u;
  py::int_ limit(most > (unsigned long long)PY_SSIZE_T_MAX ? (unsigned long long)PY_SSIZE_T_MAX : most);
  int over = PyObject_RichCompareBool(declared.ptr(), limit.ptr(), Py_GT);
  if (over < 0) throw py::error_already_set();
  if (over)
    value_error("The compressed body of " + std::to_string(n) + " bytes declares " + str(declared) +
                " bytes, more than it can hold");
}

struct Reply {
  py::object body;    // str, bytes or None
  py::object result;  // OPResult or None
  py::object footer;  // dict or None
};

// Takes one received message apart. The order matters: the footer is found first, as it says where
// the body ends and whether it is compressed, and the stop mark is handled before returning,
// because primitive reads the stream flag next.
Reply read_reply(py::handle self, Received& r) {
  Buffer v(r.data);
  const char* d = (const char*)v.data();
  const Py_ssize_t n = v.size();
  // Text is measured in code points, the unit send_message logs for a str, so the sizes in the log
  // compare on both sides.
  const Py_ssize_t shown = r.text ? utf8_length((const unsigned char*)d, n) : n;
  debug(self, "Received message. Size: " + std::to_string(shown));
  // The footer is ASCII JSON, so it is found and cut in the UTF-8 bytes of a
  // text message before the body is decoded once.
  py::tuple loc = locate_footer(r.data);
  Reply out;
  out.result = py::none();
  out.footer = loc[0];
  Py_ssize_t body_end = n;
  // None and an empty dict both count as no footer: the whole message is then the body and the
  // result stays None.
  bool have_footer = !out.footer.is_none() && PyDict_Size(out.footer.ptr()) > 0;
  if (have_footer) {
    body_end = (Py_ssize_t)as_index(loc[1]);
    py::object comp = dict_get(out.footer, "COMPRESSION");
    if (comp) {
      // lz4 is the one accepted method; another name raises before the body is touched.
      if (!eq(comp, py::str("lz4"))) assertion_error();
      check_declared_size(d, body_end);
      py::object raw = attr("lz4.frame", "decompress")(read_only_view(d, body_end));
      // The frame type cannot tell here, since send_message puts compressed text in a binary
      // frame; this mark says whether the bytes were a str and must be decoded.
      py::object is_str_flag = dict_get(out.footer, "IS_STR_BEFORE_COMPRESSION");
      if (is_str_flag && truthy(is_str_flag)) {
        Buffer rv(raw);
        out.body = decode_utf8((const char*)rv.data(), rv.size());
        debug(self, "Decompressed to " + std::to_string(PyUnicode_GET_LENGTH(out.body.ptr())));
      } else {
        out.body = raw;
        debug(self, "Decompressed to " + std::to_string(PyBytes_GET_SIZE(raw.ptr())));
      }
    } else if (r.text) {
      out.body = decode_utf8(d, body_end);
    } else {
      // When the footer takes nothing off the end, the received object itself is passed on and no
      // copy is made.
      out.body = body_end == n ? r.data : py::bytes(d, (size_t)body_end);
    }
    py::object status = dict_get(out.footer, "OP_RESULT");
    if (status) out.result = result_from_footer(out.footer, status);
    // Resets the stream state while this message is still being read, so primitive can see the
    // change and hand this message's body to the caller instead of the handler.
    py::object stop = dict_get(out.footer, "STOP_MULTI_PART_NODE_TO_APP");
    if (stop && truthy(stop)) self.attr("reset_multi_part_state")();
  } else {
    out.body = r.text ? decode_utf8(d, n) : r.data;
  }
  // Checked after decompression and decoding, so the marker is recognised in a compressed text
  // too. A bytes body holding the same characters is left as it is.
  if (is_str(out.body) && PyUnicode_CompareWithASCIIString(out.body.ptr(), kNoBody) == 0)
    out.body = py::none();
  return out;
}

// Logging must not spoil an exchange that went well: a bytes body that is not valid UTF-8 raises
// in decode, and that ends as an error line in the log while the caller still gets the reply.
void traffic_log(py::handle self, py::handle body) {
  const double kb = traffic_kb(self);
  if (empty_body(body) || !(kb > 0)) return;
  try {
    py::object text = is_str(body) ? py::reinterpret_borrow<py::object>(body) : body.attr("decode")("utf-8");
    py::object head = shown_in_log(text)[py::slice(0, head_len(kb), 1)];
    debug(self, "Top " + kb_text(kb) + "Kb of message:\n" + utf8(head));
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    py::dict kw;
    kw["exc_info"] = true;
    PyObject* r = PyObject_Call(self.attr("logger").attr("error").ptr(),
                                py::make_tuple("Could not log traffic").ptr(), kw.ptr());
    if (!r) throw py::error_already_set();
    Py_DECREF(r);
  }
}

}  // namespace

// Sends a str or bytes-like message with an optional footer as one frame of one or two parts. The
// body is pointed at where it lies, so owner, view or the caller's message must keep that memory
// alive until send_frame returns.
void send_message(py::handle self, py::handle message, py::handle footer_dict, bool compress) {
  py::object webs = self.attr("webs");
  if (webs.is_none()) assertion_error();
  const bool text = is_str(message);
  if (!text && !PyObject_CheckBuffer(message.ptr()))
    type_error("message must be str or bytes, not " + std::string(Py_TYPE(message.ptr())->tp_name));
  const Py_ssize_t length = PyObject_Length(message.ptr());
  if (length < 0) throw py::error_already_set();

  const double kb = traffic_kb(self);
  if (kb > 0) {
    py::object head = shown_in_log(message)[py::slice(0, head_len(kb), 1)];
    std::string shown = text ? utf8(head) : mvl::repr(py::bytes(head));
    debug(self, "Sending message. Size: " + std::to_string(length) + ". Top " + kb_text(kb) + "k:\n" + shown);
  } else {
    debug(self, "Sending message. Size: " + std::to_string(length));
  }

  // None and an empty dict are replaced by a fresh dict. A filled one is used directly, so the
  // compression marks added below also appear in the caller's dict.
  py::object footer = py::reinterpret_borrow<py::object>(footer_dict);
  if (footer.is_none() || !truthy(footer)) footer = py::dict();
  if (!PyDict_Check(footer.ptr()))
    type_error("footer_dict must be a dict, not " + std::string(Py_TYPE(footer.ptr())->tp_name));

  // The bytes that go out: a text's UTF-8 form (ASCII text is used in place),
  // a bytes-like message's own buffer, or the compressed frame.
  py::object owner;
  std::unique_ptr<Buffer> view;
  const char* body = nullptr;
  Py_ssize_t body_len = 0;
  if (text) {
    if (PyUnicode_READY(message.ptr()) < 0) throw py::error_already_set();
    if (PyUnicode_IS_ASCII(message.ptr())) {
      body = (const char*)PyUnicode_DATA(message.ptr());
      body_len = PyUnicode_GET_LENGTH(message.ptr());
    } else {
      owner = py::reinterpret_steal<py::object>(PyUnicode_AsUTF8String(message.ptr()));
      if (!owner) throw py::error_already_set();
      body = PyBytes_AS_STRING(owner.ptr());
      body_len = PyBytes_GET_SIZE(owner.ptr());
    }
  } else {
    view = std::make_unique<Buffer>(message);
    body = (const char*)view->data();
    body_len = view->size();
  }

  bool compressed = false;
  // The threshold is compared with the message's own length, which for a str is code points and
  // not UTF-8 bytes.
  if (compress && length >= (Py_ssize_t)as_index(base_def("API_AUTO_COMPRESS_SIZE"))) {
    if (text) footer["IS_STR_BEFORE_COMPRESSION"] = true;
    py::object packed = attr("lz4.frame", "compress")(read_only_view(body, body_len));
    footer["COMPRESSION"] = "lz4";
    debug(self, "Compressed to " + std::to_string(PyBytes_GET_SIZE(packed.ptr())) + " bytes");
    // Released only now: until compress has returned, body points into this buffer. From here on
    // the packed frame owns the bytes that are sent.
    view.reset();
    owner = packed;
    body = PyBytes_AS_STRING(packed.ptr());
    body_len = PyBytes_GET_SIZE(packed.ptr());
    compressed = true;
  }

  std::vector<Part> parts{Part{body, body_len}};
  py::object footer_bytes;
  // Built after compression because the marks set there belong in the footer. The footer itself is
  // never compressed, so the reader can find it first.
  if (PyDict_Size(footer.ptr()) > 0) {
    py::object footer_text = loaded("moravelcore.sock_protocol").attr("APIFooter").attr("generate")(footer);
    debug(self, "Appending footer: " + utf8(footer_text));
    footer_bytes = py::reinterpret_steal<py::object>(PyUnicode_AsUTF8String(footer_text.ptr()));
    if (!footer_bytes) throw py::error_already_set();
    parts.push_back(Part{PyBytes_AS_STRING(footer_bytes.ptr()), PyBytes_GET_SIZE(footer_bytes.ptr())});
  }
  // An LZ4 frame is not valid UTF-8, which a text frame must be, so a compressed str goes out as
  // binary.
  send_frame(webs, compressed || !text ? kOpBinary : kOpText, parts);
}

namespace {

void connect_with_retry(py::handle self, bool retry_connecting) {
  long retries = 0;
  for (;;) {
    try {
      self.attr("connect")();
      return;
    } catch (py::error_already_set& e) {
      catch_only(e, PyExc_ConnectionRefusedError);
      // Only a refused connection is tried again. With a limit of 3, the first three refusals each
      // lead to a sleep and the fourth is thrown: four attempts in all.
      if (!retry_connecting || retries >= (Py_ssize_t)as_index(base_def("RETRY_AFTER_CONNECTION_REFUSED")))
        throw;
    }
    debug(self, "Could not connect to Worker Node, will retry..");
    attr("time", "sleep")(base_def("RETRY_SEC_AFTER_CONNECTION_REFUSED"));
    ++retries;
  }
}

}  // namespace

// Runs one exchange and returns the pair of body and result; a reply without a result counts as
// success. In a stream that brings A, then B, then C with the stop mark, A and B go to the handler
// and C is returned.
py::object primitive(py::handle self, py::handle request, bool reconnect, py::handle compress, bool start_a2n,
                     bool start_n2a, bool retry_connecting) {
  if (start_a2n && start_n2a)
    assertion_error("Cannot start a multi-part send and receive in the same communication");
  py::object webs = self.attr("webs");
  if (reconnect || webs.is_none() || !truthy(webs.attr("connected")))
    connect_with_retry(self, retry_connecting);
  py::dict footer;
  if (start_a2n) {
    self.attr("multi_part_app_to_node") = true;
    footer["START_MULTI_PART_APP_TO_NODE"] = true;
    debug(self, "Starting multi-part app to node");
  }
  if (start_n2a) {
    self.attr("multi_part_node_to_app") = true;
    footer["START_MULTI_PART_NODE_TO_APP"] = true;
    debug(self, "Starting multi-part Worker Node to app");
  }
  self.attr("_send_message")(request.attr("to_json")(), footer, compress);
  for (;;) {
    // Kept for this turn, so a failure drops the connection the message came from even if the
    // handler has replaced self.webs.
    py::object webs_now = self.attr("webs");
    Received r = recv_message(webs_now);
    // Taken before the message is read, because reading may reset the flag: an error in the last
    // message of a stream must still drop the connection.
    const bool streaming = truthy(self.attr("multi_part_node_to_app"));
    Reply reply;
    try {
      reply = read_reply(self, r);
      if (streaming && truthy(self.attr("multi_part_node_to_app")) && !empty_body(reply.body)) {
        py::object handler = self.attr("multi_part_node_to_app_receive_handler");
        if (handler.is_none())
          assertion_error("Started multi_part_receive but not provided handler in init()");
        handler(reply.body, reply.result, reply.footer);
        continue;
      }
    } catch (...) {
      // The rest of the stream is still on its way: it must not become the
      // reply of the next exchange.
      if (streaming) drop_connection(webs_now);
      throw;
    }
    // With the flag still on, the body was empty: that ends the loop even without a stop mark, and
    // nothing is written to the traffic log.
    if (truthy(self.attr("multi_part_node_to_app"))) {
      return py::make_tuple(reply.body, reply.result.is_none() ? success_result() : reply.result);
    }
    traffic_log(self, reply.body);
    return py::make_tuple(reply.body, reply.result.is_none() ? success_result() : reply.result);
  }
}

}  // namespace mvl::sock_client
