// XferHandler: the abstract base of the eight transfer handlers.
#pragma once

#include "xfer_common.hpp"

namespace mvl::xfer_handler {

void add_xfer_handler(const Globals& ns);

// The five parameters that end every handler constructor.
std::vector<Param> base_five();
// Runs XferHandler.__init__ (as the module binds it at the call) with the five.
void init_base(py::handle self, py::handle source_path_list, py::handle target_dir_path,
               py::handle on_file_package_transferred, py::handle source_path_to_cut,
               py::handle skip_unmodified_files);

// Method bodies several handlers share.
// __init__(self, sock_client, <the five>).
void init_with_sock_client(py::handle self, py::handle sock_client, py::handle source_path_list,
                           py::handle target_dir_path, py::handle on_file_package_transferred,
                           py::handle source_path_to_cut, py::handle skip_unmodified_files);
// Each source path mapped below the local target folder (local_path).
py::object node_paths_to_local(py::handle self);
// Each source path cut and joined below the target with "/" (node paths and
// S3 keys).
py::object remote_targets(py::handle self);
// The listings of the local disk, of the handler's node and of its S3
// target (target_conn_conf, through the node).
void load_source_from_disk(py::handle self);
void load_target_from_disk(py::handle self);
void load_source_from_node(py::handle self);
void load_target_from_node(py::handle self);
void load_target_from_cloud(py::handle self);

// One progress report: the check and call of _send_file_transfer_info.
void report(py::handle self, py::handle file_path, py::handle length);

}  // namespace mvl::xfer_handler
