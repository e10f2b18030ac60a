// The docstrings of the file transfer handlers: what help() and an editor's hover show, and
// what the stubs carry.
#include "xfer_handler_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::xfer_handler {

void add_xfer_handler_docs(py::module_& m) {
  document(m.attr("FileStatusLoader"),
           {{"", "Lists one side of a transfer as FileStatus records: the abstract base of the loaders."},
            {"load",
             "A FileStatus of each file under the paths of path_list (folders walked), or None when the\n"
             "listing fails."}});
  document(m.attr("DiskFileStatusLoader"),
           {{"",
             "Lists files on this machine: DiskFileStatusLoader().\n"
             "Example:\n"
             "    statuses = DiskFileStatusLoader().load([\"data\"])\n"
             "    [(s.file_path, s.file_size > 0) for s in statuses]  # [('data/customers.csv', True)]"},
            {"load", "A FileStatus of each file under path_list on this machine."}});
  document(m.attr("NodeFileStatusLoader"),
           {{"", "Lists a Worker Node's files through its worker: NodeFileStatusLoader(sock_client)."},
            {"load",
             "A FileStatus of each file under path_list on the node, or None when the request fails."}});
  document(m.attr("CloudFileStatusLoader"),
           {{"",
             "Lists an S3 location through a Worker Node: CloudFileStatusLoader(sock_client, conn_conf)."},
            {"load",
             "A FileStatus of each object under path_list in conn_conf's bucket, or None when the "
             "listing\n"
             "fails."}});
  document(m.attr("XferHandler"),
           {{"",
             "Moves files from one side to another (this machine, a Worker Node, S3): the abstract base "
             "of the\n"
             "handlers, made by FileTransferManager for a FileTransferDef's direction. A transfer lists "
             "both sides\n"
             "and skips the files already whole at the target.\n"
             "Example:\n"
             "    os.makedirs(\"copy\")\n"
             "    here = os.path.abspath(\".\")\n"
             "    handler = LocalToLocalXferHandler([here + \"/data\"], here + \"/copy\", "
             "source_path_to_cut=here)\n"
             "    handler.load_source_file_status()\n"
             "    handler.load_target_file_status()\n"
             "    handler.transfer()\n"
             "    os.listdir(\"copy/data\")  # ['customers.csv']"},
            {"convert_source_paths_to_target_paths",
             "The target path of each source file, in order: the target folder joined with the source "
             "path\n"
             "less source_path_to_cut."},
            {"load_source_file_status", "Lists the source files (their FileStatus). Returns None."},
            {"load_target_file_status",
             "Lists the files already at the target, to skip those whole there (same size and time). "
             "Returns\n"
             "None."},
            {"transfer",
             "Transfers the source files that are not whole at the target, calling "
             "on_file_package_transferred\n"
             "after each package. Returns None."}});
  document(m.attr("UploadXferHandler"),
           {{"",
             "Sends files of this machine to a Worker Node's worker in chunks: the base of the upload\n"
             "handlers."},
            {"create_api_request", "The request that opens the upload stream."},
            {"convert_source_paths_to_target_paths",
             "The target path of each source file, in order: the target folder joined with the source "
             "path\n"
             "less source_path_to_cut."},
            {"load_source_file_status", "Lists the source files (their FileStatus). Returns None."},
            {"transfer",
             "Transfers the source files that are not whole at the target, calling "
             "on_file_package_transferred\n"
             "after each package. Returns None."}});
  document(m.attr("NodeToLocalXferHandler"),
           {{"",
             "Transfers a Worker Node's files to this machine, through a download stream the node sends, "
             "each file written as its parts arrive."},
            {"convert_source_paths_to_target_paths",
             "The target path of each source file, in order: the target folder joined with the source "
             "path\n"
             "less source_path_to_cut."},
            {"load_source_file_status", "Lists the source files (their FileStatus). Returns None."},
            {"load_target_file_status",
             "Lists the files already at the target, to skip those whole there (same size and time). "
             "Returns\n"
             "None."},
            {"transfer",
             "Transfers the source files that are not whole at the target, calling "
             "on_file_package_transferred\n"
             "after each package. Returns None."}});
  document(m.attr("LocalToLocalXferHandler"),
           {{"",
             "Transfers files on this machine to another folder of it, by a copy that keeps each file's "
             "time."},
            {"convert_source_paths_to_target_paths",
             "The target path of each source file, in order: the target folder joined with the source "
             "path\n"
             "less source_path_to_cut."},
            {"load_source_file_status", "Lists the source files (their FileStatus). Returns None."},
            {"load_target_file_status",
             "Lists the files already at the target, to skip those whole there (same size and time). "
             "Returns\n"
             "None."},
            {"transfer",
             "Transfers the source files that are not whole at the target, calling "
             "on_file_package_transferred\n"
             "after each package. Returns None."}});
  document(m.attr("LocalToNodeXferHandler"),
           {{"", "Transfers files of this machine to a Worker Node, through an upload stream, in chunks."},
            {"load_target_file_status",
             "Lists the files already at the target, to skip those whole there (same size and time). "
             "Returns\n"
             "None."},
            {"create_api_request", "The request that opens the upload stream."}});
  document(m.attr("LocalToCloudXferHandler"),
           {{"",
             "Transfers files of this machine to an S3 location, through an upload stream a Worker Node "
             "puts into the bucket."},
            {"load_target_file_status",
             "Lists the files already at the target, to skip those whole there (same size and time). "
             "Returns\n"
             "None."},
            {"create_api_request", "The request that opens the upload stream."}});
  document(m.attr("CloudToCloudXferHandler"),
           {{"", "Transfers objects of one S3 location to another, by S3 copies."},
            {"convert_source_paths_to_target_paths",
             "The target path of each source file, in order: the target folder joined with the source "
             "path\n"
             "less source_path_to_cut."},
            {"load_source_file_status", "Lists the source files (their FileStatus). Returns None."},
            {"load_target_file_status",
             "Lists the files already at the target, to skip those whole there (same size and time). "
             "Returns\n"
             "None."},
            {"transfer",
             "Transfers the source files that are not whole at the target, calling "
             "on_file_package_transferred\n"
             "after each package. Returns None."}});
  document(m.attr("CloudToLocalXferHandler"),
           {{"", "Transfers objects of an S3 location to this machine, by S3 downloads."},
            {"convert_source_paths_to_target_paths",
             "The target path of each source file, in order: the target folder joined with the source "
             "path\n"
             "less source_path_to_cut."},
            {"load_source_file_status", "Lists the source files (their FileStatus). Returns None."},
            {"load_target_file_status",
             "Lists the files already at the target, to skip those whole there (same size and time). "
             "Returns\n"
             "None."},
            {"transfer",
             "Transfers the source files that are not whole at the target, calling "
             "on_file_package_transferred\n"
             "after each package. Returns None."}});
  document(m.attr("NodeToSameNodeXferHandler"),
           {{"",
             "Transfers a Worker Node's files to another folder of the node, by one copy request the "
             "node carries out."},
            {"convert_source_paths_to_target_paths",
             "The target path of each source file, in order: the target folder joined with the source "
             "path\n"
             "less source_path_to_cut."},
            {"load_source_file_status", "Lists the source files (their FileStatus). Returns None."},
            {"load_target_file_status",
             "Lists the files already at the target, to skip those whole there (same size and time). "
             "Returns\n"
             "None."},
            {"transfer",
             "Transfers the source files that are not whole at the target, calling "
             "on_file_package_transferred\n"
             "after each package. Returns None."}});
  document(m.attr("NodeToCloudXferHandler"),
           {{"",
             "Transfers a Worker Node's files to an S3 location, by one upload request the node carries "
             "out."},
            {"convert_source_paths_to_target_paths",
             "The target path of each source file, in order: the target folder joined with the source "
             "path\n"
             "less source_path_to_cut."},
            {"load_source_file_status", "Lists the source files (their FileStatus). Returns None."},
            {"load_target_file_status",
             "Lists the files already at the target, to skip those whole there (same size and time). "
             "Returns\n"
             "None."},
            {"transfer",
             "Transfers the source files that are not whole at the target, calling "
             "on_file_package_transferred\n"
             "after each package. Returns None."}});
}

}  // namespace mvl::xfer_handler
