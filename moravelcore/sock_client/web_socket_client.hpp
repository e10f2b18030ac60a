// WebSocketClient: the App's end of one websocket connection to one worker
// of one Worker Node. The members live in one file per family; this header
// ties them to the class built in web_socket_client.cpp.
#pragma once

#include <mvl/mvl.hpp>
#include <string>
#include <string_view>

namespace mvl::sock_client {

py::object build_web_socket_client(const std::string& module);

// Shared helpers of the member families.
py::object base_def(const char* name);  // BaseDef.<name>, looked up at call time
void debug(py::handle self, const std::string& text);
py::object op_result(py::handle kwargs_dict);
py::object success_result();
std::string text_of(py::handle o);  // str(o) as UTF-8
// d.get(key) of a dict; a null object when absent. An error raised while
// comparing keys reaches the caller.
py::object dict_get(py::handle d, const char* key);
// The body is None or has no length.
bool empty_body(py::handle body);

// Connection and state (web_socket_client.cpp).
py::object reset_multi_part_state(Args& a);
py::object connect(Args& a);
py::object disconnect(Args& a);

// Message exchange (message_exchange.cpp).
py::object send_message(Args& a);
py::object api_primitive(Args& a);
// The exchange's core with C++ arguments; returns (body, result).
py::object primitive(py::handle self, py::handle request, bool reconnect, py::handle compress, bool start_a2n,
                     bool start_n2a, bool retry_connecting);

// Typed request operations (requests.cpp).
py::object create_response_obj(Args& a);
py::object api_get_response(Args& a);
py::object api_get_op_result(Args& a);
py::object api_get_str(Args& a);
py::object api_get_df(Args& a);
py::object refresh_system_stat(Args& a);

// Streams and path mapping (streams.cpp).
py::object api_start_multipart_app_to_node(Args& a);
py::object api_start_multipart_node_to_app(Args& a);
py::object api_send_multipart_app_to_node(Args& a);
py::object api_stop_multipart_app_to_node(Args& a);
py::object generate_path_for_node(Args& a);
py::object generate_path_for_local(Args& a);
py::object path_for_node(py::handle node_path, py::handle client_path, py::handle cut);
// The same mapping on UTF-8 text, for loops over many files; the argument
// checks name the arguments as the static methods do.
std::string node_path_text(const std::string& node_dir, py::handle client_path, const std::string& cut);
void node_path_into(std::string& out, std::string_view node_dir, py::handle client_path,
                    std::string_view cut);
std::string text_arg(py::handle v, const char* name);
std::string cut_text(py::handle v, const char* name);
py::object path_for_local(py::handle node_path, py::handle client_path, py::handle cut);

// File upload and download (transfers.cpp).
py::object api_upload_files(Args& a);
py::object send_file_in_chunks(Args& a);
py::object download_files_request_handler(Args& a);
py::object api_download_files(Args& a);

}  // namespace mvl::sock_client
