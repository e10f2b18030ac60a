// The docstrings of WebSocketClient's public members.
#include "web_socket_client_docs.hpp"

namespace mvl::sock_client {

namespace {

// One row of the table below. Both pointers refer to string literals, which live as long as the
// program, so a row owns nothing and the whole table can be constexpr.
struct ClientDoc {
  // The key handed to member_doc, so renaming a member of the class means changing its row as
  // well.
  const char* name;
  // The full docstring. Adjacent literals join with nothing between them, so each line break has
  // to be written as \n.
  const char* doc;
};

// The paragraph shared by the request operations. It is a macro because only literal tokens are
// joined at compile time; a constexpr pointer could not stand between two literals. It ends
// without a line break: text before it must end in \n, and a row that goes on after it, such as
// api_get_response, must start with \n.
#define MVL_EXCHANGE                                                                                      \
  "Connects when not connected (reconnect: also after a close), sends request (compressed when large and\n" \
  "compress is true) and reads the reply; with auto_shutdown the connection is closed afterwards, also\n"   \
  "after a failure. A failed exchange is never raised: it comes back as an error OPResult."

// One row per documented member, without the class's own text. The rows promise behaviour that is
// implemented elsewhere, such as which errors are raised and which come back as an OPResult, so a
// change there has to be carried over here by hand. The examples rely on defaults too:
// api_get_response is called without auto_shutdown and is then shown as disconnected.
constexpr ClientDoc kClientDocs[] = {
    {"reset_multi_part_state", "Ends the client's part in a multipart stream: clears both stream flags and the handler."},
    {"connect",
     "Opens a new connection to the client's worker (TLS with the node's client certificate, or plain to\n"
     "the local container; through the proxy when one is set and the node is not local) and keeps it in\n"
     "webs. Raises the connection's error.\n"
     "Example:\n"
     "    client = WebSocketClient(node)\n"
     "    client.connect()\n"
     "    client.webs.connected  # True\n"
     "    client.disconnect()\n"
     "    client.webs.connected  # False"},
    {"disconnect",
     "Closes the client's connection, when it has one; the next request connects anew.\n"
     "Example:\n"
     "    client = WebSocketClient(node)\n"
     "    client.api_get_op_result(PingRequest(), auto_shutdown=False).success  # True\n"
     "    client.disconnect()\n"
     "    client.webs.connected  # False"},
    {"api_get_response",
     "Sends request and returns the typed response (<meta name>Response, its op_result the reply's\n"
     "OPResult), or an EmptyResponse carrying the result when the reply has no body.\n" MVL_EXCHANGE
     "\n"
     "Example:\n"
     "    client = WebSocketClient(node)\n"
     "    reply = client.api_get_response(GetSystemStatRequest())\n"
     "    type(reply).__name__, reply.op_result.success  # ('GetSystemStatResponse', True)\n"
     "    client.webs.connected  # False"},
    {"api_get_op_result", "Sends request and returns the reply's OPResult.\n" MVL_EXCHANGE},
    {"api_get_str",
     "Sends request and returns (the reply's text or None, its OPResult).\n" MVL_EXCHANGE
     "\n"
     "Example:\n"
     "    client = WebSocketClient(node)\n"
     "    text, r = client.api_get_str(GetSystemStatRequest(), auto_shutdown=False)\n"
     "    r.success, client.webs.connected  # (True, True)\n"
     "    client.disconnect()"},
    {"api_get_df",
     "Sends request and returns (a pandas DataFrame read from the reply or None, its OPResult).\n" MVL_EXCHANGE},
    {"api_start_multipart_app_to_node",
     "Sends request as the start of a stream of messages to the node and returns the reply's OPResult; the\n"
     "messages follow with api_send_multipart_app_to_node and the end with api_stop_multipart_app_to_node."},
    {"api_start_multipart_node_to_app",
     "Sends request as the start of a stream from the node: each message goes to\n"
     "multi_part_node_to_app_receive_handler(body, op_result, footer_dict) until the node ends the stream;\n"
     "returns the last reply's OPResult. Raises AssertionError without a handler, and the exchange's errors."},
    {"api_send_multipart_app_to_node",
     "Sends one message (bytes or text) of an open stream to the node, with footer_dict in its footer.\n"
     "Raises the send's error."},
    {"api_stop_multipart_app_to_node",
     "Ends the open stream to the node and closes the connection. Raises the send's error."},
    {"api_upload_files",
     "Sends local files, and folders with recursive, to node_dir_path on the node, each target path without\n"
     "client_path_to_cut; with skip_unmodified_files, files whose node copy has the same size and time stay.\n"
     "Raises TypeError when node_dir_path is not text, and the transfer's errors.\n"
     "Example:\n"
     "    client = WebSocketClient(node)\n"
     "    client.api_upload_files([\"data/customers.csv\"], \"/home/ubuntu/up\", \"data/\")\n"
     "    client.api_download_files([\"/home/ubuntu/up/customers.csv\"], \"back\", \"/home/ubuntu/up/\")\n"
     "    os.listdir(\"back\")  # ['customers.csv']"},
    {"api_download_files",
     "Fetches node files, and folders with recursive, into client_dir_path, each local path without\n"
     "node_path_to_cut and a leading /; with skip_unmodified_files, unchanged local copies stay. Each file is\n"
     "written as its chunks arrive. Raises TypeError when client_dir_path is not text, SystemError when the\n"
     "node refuses the stream."},
    {"refresh_system_stat",
     "Asks the worker for the node's system statistics and stores them, with the node's version, in the\n"
     "node record (node.system_stat is None when that fails). Raises nothing of its own."},
};

#undef MVL_EXCHANGE

}  // namespace

// Adds text only: the builder is taken by reference and is not built here, so the caller still has
// to finish the class.
void add_web_socket_client_docs(mvl::ClassBuilder& b) {
  // The class docstring is set apart from the table because it belongs to no member. It tells
  // users that constructing a client opens no connection, which is why its example goes straight
  // to a request without calling connect.
  b.doc(
      "The App's connection to one worker of a Worker Node (worker 0, the node's main worker, by default),\n"
      "with one request in flight at a time. WebSocketClient(node, worker_id, client_timeout_sec) opens no\n"
      "connection: the first request connects.\n"
      "Example:\n"
      "    client = WebSocketClient(node)\n"
      "    client.api_get_op_result(PingRequest()).success  # True\n"
      "    client.disconnect()");
  // The loop takes its length from the table, so a new row needs no other change here.
  for (const ClientDoc& d : kClientDocs) b.member_doc(d.name, d.doc);
}

}  // namespace mvl::sock_client
