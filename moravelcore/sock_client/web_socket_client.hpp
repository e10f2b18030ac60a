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
void reset_multi_part_state(py::handle self);
void connect(py::handle self);
void disconnect(py::handle self);

// Message exchange (message_exchange.cpp).
void send_message(py::handle self, py::handle message, py::handle footer_dict, bool compress);
// The exchange's core (_api_primitive); returns (body, result).
py::object primitive(py::handle self, py::handle request, bool reconnect, py::handle compress, bool start_a2n,
                     bool start_n2a, bool retry_connecting);

// Typed request operations (requests.cpp).
py::object create_response_obj(py::handle mvl_response_name, py::handle mvl_response_dict);
py::object api_get_response(py::handle self, py::handle request, py::handle reconnect, bool auto_shutdown,
                            py::handle compress);
py::object api_get_op_result(py::handle self, py::handle request, py::handle reconnect, bool auto_shutdown,
                             py::handle compress);
py::object api_get_str(py::handle self, py::handle request, py::handle reconnect, bool auto_shutdown,
                       py::handle compress);
py::object api_get_df(py::handle self, py::handle request, py::handle reconnect, bool auto_shutdown,
                      py::handle compress);
py::object refresh_system_stat(py::handle self);

// Streams and path mapping (streams.cpp).
py::object api_start_multipart_app_to_node(py::handle self, py::handle request, py::handle reconnect,
                                           py::handle compress);
py::object api_start_multipart_node_to_app(py::handle self, py::handle request, py::handle reconnect,
                                           py::handle compress);
void api_send_multipart_app_to_node(py::handle self, py::handle message, py::handle footer_dict,
                                    py::handle compress);
void api_stop_multipart_app_to_node(py::handle self);
// _generate_path_for_node and _generate_path_for_local.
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
void api_upload_files(py::handle self, py::handle client_path_list, py::handle node_dir_path,
                      py::handle client_path_to_cut, py::handle recursive, py::handle skip_unmodified_files);
void send_file_in_chunks(py::handle self, py::handle client_path, py::handle node_path,
                         py::handle modified_epoch);
void download_files_request_handler(py::handle self, py::handle file_data, py::handle /*_*/,
                                    py::handle footer_dict);
void api_download_files(py::handle self, py::handle node_path_list, py::handle client_dir_path,
                        py::handle node_path_to_cut, py::handle recursive, py::handle skip_unmodified_files);

}  // namespace mvl::sock_client
