// The docstrings of the file transfer handlers: what help() and an editor's hover show, and
// what the stubs carry.
#include "xfer_handler_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::xfer_handler {

namespace {

// The members every direction shares, each shown once on a handler that runs on this machine alone.
constexpr const char* kConvert =
    "The target path of each entry of source_path_list, in order (the handler keeps them as\n"
    "target_path_list from its construction): the platform's join of target_dir_path and the path less "
    "every\n"
    "occurrence of source_path_to_cut.\n"
    "Example:\n"
    "    handler = LocalToLocalXferHandler([\"data/customers.csv\"], \"copy\", "
    "source_path_to_cut=\"data/\")\n"
    "    handler.convert_source_paths_to_target_paths(), handler.target_path_list  # "
    "(['copy/customers.csv'], ['copy/customers.csv'])";

// Only UploadXferHandler carries this text. Adjacent literals are joined with nothing between
// them, so a sentence split over two literals needs its own space at the split. The example
// traced: "data/my data.csv" less "data/" is "my data.csv", the space becomes "_", and
// "my_data.csv" goes straight after "/home/ubuntu/up/". Without that final "/" the result would
// read "/home/ubuntu/upmy_data.csv".
constexpr const char* kConvertUpload =
    "The target path of each entry of source_path_list, in order: target_dir_path and, after it as plain\n"
    "text (no separator is put between: end target_dir_path with \"/\"), the path less the first "
    "occurrence of\n"
    "source_path_to_cut, its \"\\\" and \":\" made \"/\"; then a doubled \"/\" is reduced once and every "
    "space becomes \"_\".\n"
    "Example:\n"
    "    up = LocalToNodeXferHandler(WebSocketClient(LocalTestSkyNode()), [\"data/my data.csv\"], "
    "\"/home/ubuntu/up/\",\n"
    "                                source_path_to_cut=\"data/\")\n"
    "    up.convert_source_paths_to_target_paths()  # ['/home/ubuntu/up/my_data.csv']";

// Shared by the two handlers that write to this machine, NodeToLocalXferHandler and
// CloudToLocalXferHandler. In the example "/home/ubuntu/up/customers.csv" less "/home/ubuntu/"
// leaves "up/customers.csv", which joins to "back/up/customers.csv". Dropping a leading "/"
// matters because a platform join given an absolute second part discards the first, and the file
// would land outside the target folder.
constexpr const char* kConvertToLocal =
    "The target path of each entry of source_path_list, in order: the platform's join of target_dir_path\n"
    "and the path less the first occurrence of source_path_to_cut, a leading \"/\" dropped.\n"
    "Example:\n"
    "    down = NodeToLocalXferHandler(WebSocketClient(LocalTestSkyNode()), "
    "[\"/home/ubuntu/up/customers.csv\"], \"back\",\n"
    "                                  source_path_to_cut=\"/home/ubuntu/\")\n"
    "    down.convert_source_paths_to_target_paths()  # ['back/up/customers.csv']";

// The result is stored on the handler and not returned, which is why the example reads
// source_file_status_list afterwards. Before the call that attribute is None, as the base
// constructor sets it.
constexpr const char* kLoadSource =
    "Lists the source files (their FileStatus, folders walked) into source_file_status_list. Returns "
    "None.\n"
    "Example:\n"
    "    handler = LocalToLocalXferHandler([\"data\"], \"copy\")\n"
    "    handler.load_source_file_status()\n"
    "    [s.file_path for s in handler.source_file_status_list]  # ['data/customers.csv']";

// The example lists twice to show both cases: first with no "copy" folder, which gives an empty
// list and no error, then with an empty file created there, which gives one record of size 0. The
// second call replaces the first listing.
constexpr const char* kLoadTarget =
    "Lists the files already at the target into target_file_status_list, to skip those whole there (same\n"
    "size and time). Returns None.\n"
    "Example:\n"
    "    handler = LocalToLocalXferHandler([\"data\"], \"copy\", source_path_to_cut=\"data/\")\n"
    "    handler.load_target_file_status()\n"
    "    handler.target_file_status_list  # []\n"
    "    os.makedirs(\"copy\")\n"
    "    open(\"copy/customers.csv\", \"w\").close()\n"
    "    handler.load_target_file_status()\n"
    "    [(s.file_path, s.file_size) for s in handler.target_file_status_list]  # [('copy/customers.csv', "
    "0)]";

// The order of the three calls is part of the contract, since both listings are None after
// construction. The callback receives the source path, so the example collects
// "data/customers.csv" while the file appears in "copy" as "customers.csv". Progress is counted in
// packages, so a caller must not take one call to mean one whole file.
constexpr const char* kTransfer =
    "Transfers the source files that are not whole at the target, calling\n"
    "on_file_package_transferred(path, size) after each package. It works from the listings: call\n"
    "load_source_file_status and load_target_file_status first (FileTransferManager.get_ready does).\n"
    "Returns None.\n"
    "Example:\n"
    "    sent = []\n"
    "    handler = LocalToLocalXferHandler([\"data\"], \"copy\", lambda path, size: sent.append(path), "
    "source_path_to_cut=\"data/\")\n"
    "    handler.load_source_file_status()\n"
    "    handler.load_target_file_status()\n"
    "    handler.transfer()\n"
    "    sent, os.listdir(\"copy\")  # (['data/customers.csv'], ['customers.csv'])";

// Used by UploadXferHandler and both of its subclasses, so the text and the example cover the two
// request types side by side. A change to either request has to be reflected here once, and it
// then shows on the three classes.
constexpr const char* kCreateRequest =
    "The request that opens the upload stream: an UploadFilesRequest to the node, an\n"
    "UploadFilesToCloudRequest carrying target_conn_conf to S3.\n"
    "Example:\n"
    "    client = WebSocketClient(LocalTestSkyNode())\n"
    "    to_node = LocalToNodeXferHandler(client, [\"data/customers.csv\"], \"/home/ubuntu/up/\")\n"
    "    to_s3 = LocalToCloudXferHandler(client, S3ConnConf(s3_bucket=\"sales\"), "
    "[\"data/customers.csv\"], \"2025/\")\n"
    "    type(to_node.create_api_request()).__name__  # 'UploadFilesRequest'\n"
    "    to_s3.create_api_request().conn_conf.s3_bucket  # 'sales'";

}  // namespace

// Each document call takes a class and a list of pairs: the first pair describes the class itself,
// the others name a member and give its text. The classes are fetched from m by name, so they must
// be bound before this runs; a name that is not there raises AttributeError.
void add_xfer_handler_docs(py::module_& m) {
  // The abstract loader states the contract callers rely on: a path that names nothing adds
  // nothing, while a failed node listing gives None for the whole call. Code that takes any loader
  // therefore has to handle None before it iterates. The example mixes a real folder with an
  // absent one, and only the real one contributes a record.
  document(m.attr("FileStatusLoader"),
           {{"",
             "Lists one side of a transfer as FileStatus records: the abstract base of "
             "DiskFileStatusLoader,\n"
             "NodeFileStatusLoader and CloudFileStatusLoader.\n"
             "Example:\n"
             "    isinstance(DiskFileStatusLoader(), FileStatusLoader)  # True"},
            {"load",
             "A FileStatus of each file under the paths of path_list (folders walked). A node's listing "
             "that fails\n"
             "gives None; a path that names nothing lists nothing.\n"
             "Example:\n"
             "    [s.file_path for s in DiskFileStatusLoader().load([\"data\", \"no such folder\"])]  # "
             "['data/customers.csv']"}});
  // The two examples show that a folder and a single file path are both accepted: "data" is walked
  // and "data/customers.csv" is taken as it is, and both give the same one record. Record paths
  // keep the form of the path that was passed in, here a relative one.
  document(m.attr("DiskFileStatusLoader"),
           {{"",
             "Lists files on this machine: DiskFileStatusLoader().\n"
             "Example:\n"
             "    statuses = DiskFileStatusLoader().load([\"data\"])\n"
             "    [(s.file_path, s.file_size > 0) for s in statuses]  # [('data/customers.csv', True)]"},
            {"load",
             "A FileStatus of each file under path_list on this machine (a path that names nothing lists\n"
             "nothing).\n"
             "Example:\n"
             "    [s.file_path for s in DiskFileStatusLoader().load([\"data/customers.csv\"])]  # "
             "['data/customers.csv']"}});
  // The load example shows the difference a caller must keep: a folder that is not on the node
  // gives an empty list, while a request that fails gives None. Treating the two alike would make
  // a lost connection look like an empty folder. The client is disconnected last because the
  // listing goes through it.
  document(m.attr("NodeFileStatusLoader"),
           {{"",
             "Lists a Worker Node's files through its worker: NodeFileStatusLoader(sock_client).\n"
             "Example:\n"
             "    client = WebSocketClient(node)\n"
             "    GatewayManager().upload_files([\"data/customers.csv\"], \"/home/ubuntu/up\", \"data/\", "
             "node=node)\n"
             "    [s.file_path for s in NodeFileStatusLoader(client).load([\"/home/ubuntu/up\"])]  # "
             "['/home/ubuntu/up/customers.csv']\n"
             "    client.disconnect()"},
            {"load",
             "A FileStatus of each file under path_list on the node (folders walked), or None when the "
             "request\n"
             "fails.\n"
             "Example:\n"
             "    client = WebSocketClient(node)\n"
             "    NodeFileStatusLoader(client).load([\"/home/ubuntu/none\"])  # []\n"
             "    client.disconnect()"}});
  // Unlike the node loader, a failure here stays within its own prefix and the result is a list in
  // either case. With "2024/" and "1999/" the example gets one record from the first prefix and
  // none from the second. The caller cannot tell from the result whether a prefix was empty or its
  // listing failed.
  document(m.attr("CloudFileStatusLoader"),
           {{"",
             "Lists an S3 location through a Worker Node: CloudFileStatusLoader(sock_client, conn_conf).\n"
             "Example:\n"
             "    client = WebSocketClient(node)\n"
             "    statuses = CloudFileStatusLoader(client, bucket).load([\"2024/\"])\n"
             "    [(s.file_path, s.file_size > 0) for s in statuses]  # [('2024/customers.csv', True)]\n"
             "    client.disconnect()"},
            {"load",
             "A FileStatus of each object under each prefix of path_list in conn_conf's bucket, in order; "
             "a prefix\n"
             "whose listing fails lists nothing (never None).\n"
             "Example:\n"
             "    client = WebSocketClient(node)\n"
             "    [s.file_path for s in CloudFileStatusLoader(client, bucket).load([\"2024/\", "
             "\"1999/\"])]  # ['2024/customers.csv']\n"
             "    client.disconnect()"}});
  // The class is abstract, so the example has to run a concrete handler. It cuts the current
  // folder's path without a trailing "/", which leaves "/data" of the source path, so the "data"
  // folder is kept and the file ends up under "copy/data". Cutting "data/" as well would put it
  // directly in "copy".
  document(m.attr("XferHandler"),
           {{"",
             "Moves files from one side to another (this machine, a Worker Node, S3): the abstract base of "
             "the\n"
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
            {"convert_source_paths_to_target_paths", kConvert},
            {"load_source_file_status", kLoadSource},
            {"load_target_file_status", kLoadTarget},
            {"transfer", kTransfer}});
  // load_target_file_status has no entry here because the two subclasses document it themselves,
  // one with a node as its target and the other with S3. The remaining shared members are
  // described on this base and are not repeated on the subclasses, so a change to their texts
  // belongs here.
  document(m.attr("UploadXferHandler"),
           {{"",
             "Sends files of this machine to a Worker Node's worker in chunks: the base of the upload "
             "handlers,\n"
             "LocalToNodeXferHandler and LocalToCloudXferHandler.\n"
             "Example:\n"
             "    issubclass(LocalToNodeXferHandler, UploadXferHandler), "
             "issubclass(LocalToCloudXferHandler, UploadXferHandler)  # (True, True)"},
            {"create_api_request", kCreateRequest},
            {"convert_source_paths_to_target_paths", kConvertUpload},
            {"load_source_file_status", kLoadSource},
            {"transfer", kTransfer}});
  // The source must exist on the node first, hence the upload at the start of the example. Cutting
  // "/home/ubuntu/up/" from "/home/ubuntu/up/customers.csv" leaves "customers.csv", which joins to
  // "back/customers.csv". The size comparison at the end checks that the parts written add up to
  // the whole source file.
  document(m.attr("NodeToLocalXferHandler"),
           {{"",
             "Transfers a Worker Node's files to this machine, through a download stream the node sends, "
             "each file\n"
             "written as its parts arrive.\n"
             "Example:\n"
             "    GatewayManager().upload_files([\"data/customers.csv\"], \"/home/ubuntu/up\", \"data/\", "
             "node=node)\n"
             "    handler = NodeToLocalXferHandler(WebSocketClient(node), "
             "[\"/home/ubuntu/up/customers.csv\"], \"back\",\n"
             "                                     source_path_to_cut=\"/home/ubuntu/up/\")\n"
             "    handler.load_source_file_status()\n"
             "    handler.load_target_file_status()\n"
             "    handler.transfer()\n"
             "    os.listdir(\"back\"), os.path.getsize(\"back/customers.csv\") == "
             "os.path.getsize(\"data/customers.csv\")  # (['customers.csv'], True)"},
            {"convert_source_paths_to_target_paths", kConvertToLocal},
            {"load_source_file_status", kLoadSource},
            {"load_target_file_status", kLoadTarget},
            {"transfer", kTransfer}});
  // Keeping the file's time is what lets a later run skip it: the skip rule wants equal size and
  // modification times less than 0.0001 s apart. A copy stamped with the current time would fail
  // that test and be copied again on the next transfer.
  document(m.attr("LocalToLocalXferHandler"),
           {{"",
             "Transfers files on this machine to another folder of it, by a copy that keeps each file's "
             "time.\n"
             "Example:\n"
             "    handler = LocalToLocalXferHandler([\"data\"], \"copy\", source_path_to_cut=\"data/\")\n"
             "    handler.load_source_file_status()\n"
             "    handler.load_target_file_status()\n"
             "    handler.transfer()\n"
             "    os.path.getmtime(\"copy/customers.csv\") == os.path.getmtime(\"data/customers.csv\")  # "
             "True"},
            {"convert_source_paths_to_target_paths", kConvert},
            {"load_source_file_status", kLoadSource},
            {"load_target_file_status", kLoadTarget},
            {"transfer", kTransfer}});
  // The target "/home/ubuntu/up/" ends with "/" because the upload rule appends the cut path as
  // plain text. "customers.csv" then gives "/home/ubuntu/up/customers.csv", the path the listing
  // at the end reports. The members missing from this list are described on UploadXferHandler.
  document(m.attr("LocalToNodeXferHandler"),
           {{"",
             "Transfers files of this machine to a Worker Node, through an upload stream, in chunks.\n"
             "Example:\n"
             "    client = WebSocketClient(node)\n"
             "    handler = LocalToNodeXferHandler(client, [\"data/customers.csv\"], \"/home/ubuntu/up/\", "
             "source_path_to_cut=\"data/\")\n"
             "    handler.load_source_file_status()\n"
             "    handler.load_target_file_status()\n"
             "    handler.transfer()\n"
             "    [s.file_path for s in NodeFileStatusLoader(client).load([\"/home/ubuntu/up\"])]  # "
             "['/home/ubuntu/up/customers.csv']\n"
             "    client.disconnect()"},
            {"load_target_file_status", kLoadTarget},
            {"create_api_request", kCreateRequest}});
  // The constructor takes the connection of the bucket right after the client, before the paths.
  // The target is a key prefix and also needs its final "/": "2025/" and "customers.csv" give the
  // key "2025/customers.csv", where "2025" alone would give "2025customers.csv".
  document(m.attr("LocalToCloudXferHandler"),
           {{"",
             "Transfers files of this machine to an S3 location, through an upload stream a Worker Node "
             "puts into\n"
             "the bucket.\n"
             "Example:\n"
             "    client = WebSocketClient(node)\n"
             "    handler = LocalToCloudXferHandler(client, bucket, [\"data/customers.csv\"], \"2025/\", "
             "source_path_to_cut=\"data/\")\n"
             "    handler.load_source_file_status()\n"
             "    handler.load_target_file_status()\n"
             "    handler.transfer()\n"
             "    [s.file_path for s in CloudFileStatusLoader(client, bucket).load([\"2025/\"])]  # "
             "['2025/customers.csv']\n"
             "    client.disconnect()"},
            {"load_target_file_status", kLoadTarget},
            {"create_api_request", kCreateRequest}});
  // Two connections are passed, source first and target second; the example uses the same bucket
  // for both. "2024/customers.csv" less "2024/" joins to "2025/customers.csv". The final listing
  // names both keys, which shows that the source object stays: this is a copy and not a move.
  document(m.attr("CloudToCloudXferHandler"),
           {{"",
             "Transfers objects of one S3 location to another, by S3 copies.\n"
             "Example:\n"
             "    client = WebSocketClient(node)\n"
             "    handler = CloudToCloudXferHandler(client, bucket, bucket, [\"2024/customers.csv\"], "
             "\"2025/\", source_path_to_cut=\"2024/\")\n"
             "    handler.load_source_file_status()\n"
             "    handler.load_target_file_status()\n"
             "    handler.transfer()\n"
             "    [s.file_path for s in CloudFileStatusLoader(client, bucket).load([\"2024/\", "
             "\"2025/\"])]  # ['2024/customers.csv', '2025/customers.csv']\n"
             "    client.disconnect()"},
            {"convert_source_paths_to_target_paths", kConvert},
            {"load_source_file_status", kLoadSource},
            {"load_target_file_status", kLoadTarget},
            {"transfer", kTransfer}});
  // The constructor takes the S3 connection first and the connection of the local disk second,
  // matching the direction of the transfer. The path rule is the one for local targets, so
  // "2024/customers.csv" less "2024/" joins to "back/customers.csv" with the platform's separator.
  document(m.attr("CloudToLocalXferHandler"),
           {{"",
             "Transfers objects of an S3 location to this machine, by S3 downloads.\n"
             "Example:\n"
             "    handler = CloudToLocalXferHandler(WebSocketClient(node), bucket, DiskFileConnConf(), "
             "[\"2024/customers.csv\"], \"back\",\n"
             "                                      source_path_to_cut=\"2024/\")\n"
             "    handler.load_source_file_status()\n"
             "    handler.load_target_file_status()\n"
             "    handler.transfer()\n"
             "    os.listdir(\"back\")  # ['customers.csv']"},
            {"convert_source_paths_to_target_paths", kConvertToLocal},
            {"load_source_file_status", kLoadSource},
            {"load_target_file_status", kLoadTarget},
            {"transfer", kTransfer}});
  // One client and one connection are enough because both sides are on the same node. The target
  // folder is given without a final "/" here, unlike in the upload handlers, because the path is
  // joined and not appended as plain text: "customers.csv" becomes
  // "/home/ubuntu/copy/customers.csv".
  document(m.attr("NodeToSameNodeXferHandler"),
           {{"",
             "Transfers a Worker Node's files to another folder of the node, by one copy request the node "
             "carries\n"
             "out.\n"
             "Example:\n"
             "    client = WebSocketClient(node)\n"
             "    GatewayManager().upload_files([\"data/customers.csv\"], \"/home/ubuntu/up\", \"data/\", "
             "node=node)\n"
             "    handler = NodeToSameNodeXferHandler(client, NodeFileConnConf(), "
             "[\"/home/ubuntu/up/customers.csv\"], \"/home/ubuntu/copy\",\n"
             "                                        source_path_to_cut=\"/home/ubuntu/up/\")\n"
             "    handler.load_source_file_status()\n"
             "    handler.load_target_file_status()\n"
             "    handler.transfer()\n"
             "    [s.file_path for s in NodeFileStatusLoader(client).load([\"/home/ubuntu/copy\"])]  # "
             "['/home/ubuntu/copy/customers.csv']\n"
             "    client.disconnect()"},
            {"convert_source_paths_to_target_paths", kConvert},
            {"load_source_file_status", kLoadSource},
            {"load_target_file_status", kLoadTarget},
            {"transfer", kTransfer}});
  // The listing is kept in uploaded so that the client can be disconnected before the last line,
  // whose value is the result shown. The comparison covers the key and the size together:
  // "/home/ubuntu/up/customers.csv" less "/home/ubuntu/up/" joins to "2025/customers.csv", and its
  // size must equal that of the local file first sent to the node.
  document(m.attr("NodeToCloudXferHandler"),
           {{"",
             "Transfers a Worker Node's files to an S3 location, by one upload request the node carries "
             "out.\n"
             "Example:\n"
             "    client = WebSocketClient(node)\n"
             "    GatewayManager().upload_files([\"data/customers.csv\"], \"/home/ubuntu/up\", \"data/\", "
             "node=node)\n"
             "    handler = NodeToCloudXferHandler(client, bucket, [\"/home/ubuntu/up/customers.csv\"], "
             "\"2025/\",\n"
             "                                     source_path_to_cut=\"/home/ubuntu/up/\")\n"
             "    handler.load_source_file_status()\n"
             "    handler.load_target_file_status()\n"
             "    handler.transfer()\n"
             "    uploaded = CloudFileStatusLoader(client, bucket).load([\"2025/\"])\n"
             "    client.disconnect()\n"
             "    [(s.file_path, s.file_size) for s in uploaded] == [(\"2025/customers.csv\", "
             "os.path.getsize(\"data/customers.csv\"))]  # True"},
            {"convert_source_paths_to_target_paths", kConvert},
            {"load_source_file_status", kLoadSource},
            {"load_target_file_status", kLoadTarget},
            {"transfer", kTransfer}});
}

}  // namespace mvl::xfer_handler
