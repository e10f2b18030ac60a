// XferHandler: the abstract base of the eight transfer handlers.
#pragma once

#include "xfer_common.hpp"

namespace mvl::xfer_handler {

void add_xfer_handler(const Globals& ns);

// The five parameters that end every handler constructor.
std::vector<Param> base_five();
// Runs XferHandler.__init__ with the five values bound at `first`.
void init_base(const Globals& ns, Args& a, size_t first);

// Method bodies several handlers share.
// __init__(self, sock_client, <the five>).
py::object init_with_sock_client(Args& a);
// Each source path mapped below the local target folder (local_path).
py::object node_paths_to_local(Args& a);
// The listings of the local disk, of the handler's node and of its S3
// target (target_conn_conf, through the node).
py::object load_source_from_disk(Args& a);
py::object load_target_from_disk(Args& a);
py::object load_source_from_node(Args& a);
py::object load_target_from_node(Args& a);
py::object load_target_from_cloud(Args& a);

// One progress report: the check and call of _send_file_transfer_info.
void report(py::handle self, py::handle file_path, py::handle length);

}  // namespace mvl::xfer_handler
