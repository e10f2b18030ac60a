// The docstrings of GatewayManager's public members.
#include "gateway_docs.hpp"

namespace mvl::gateway_manager {

namespace {

// Supplies the help text of the GatewayManager class and its public methods and attaches it while
// the class is being built. A constant table pairs each Python method name with its docstring, and
// a macro holds the paragraph that four request calls have in common. build_gateway_manager
// registers the methods on a ClassBuilder, then passes that builder to add_gateway_manager_docs,
// which sets the class text and walks the table once, handing over one pair at a time. The texts
// restate defaults, results and errors of the methods, so a change to one of those needs its entry
// changed as well.
struct GatewayDoc {
  // The Python name exactly as the class table spells it in b.method or b.static_method. This
  // string is the only link between a text and its method, and the compiler checks neither its
  // spelling nor whether it occurs twice. Renaming a method in the class table therefore means
  // renaming it here too.
  const char* name;
  // The whole docstring as one literal. Adjacent pieces are joined by the compiler with nothing
  // between them, so a line of help ends only where \n is written: the pieces ending in "up/cu"
  // and starting with "stomers.csv" read as one path, customers.csv. The literal lives as long as
  // the program, so a plain pointer is enough and nobody frees it. It also keeps the struct simple
  // enough for a constexpr table.
  const char* doc;
};

// The request calls choose their client the same way: sock_client when given,
// else a new client for (node, worker_id), which both must then name.
#define MVL_CHANNEL                                                                                        \
  "The worker is sock_client, or else worker worker_id of node (a client for this call alone); without\n" \
  "sock_client, node and worker_id must both be given (AssertionError otherwise). With auto_shutdown the\n" \
  "connection is closed after the reply. A failed exchange comes back as an error result, not raised."

// Rows follow the order of the class table, one for each public method; the constructor and the
// names with a leading underscore have none. get_str, get_response, get_df and get_op_result paste
// in MVL_CHANNEL, which ends without a line break, so each adds its own \n before "Example:".
// start_multipart_node_to_app chooses its client in the same way but does not paste it, since it
// takes no auto_shutdown, which that paragraph describes. In the examples, the comment after an
// expression shows the value to expect.
constexpr GatewayDoc kGatewayDocs[] = {
    {"api_get_sock_client",
     "A new WebSocketClient for worker worker_id (0 when None) of node, with client_timeout_sec or the\n"
     "default time-out. It connects on its first request.\n"
     "Example:\n"
     "    client = GatewayManager.api_get_sock_client(node, 2)\n"
     "    client.worker_id, client.webs  # (2, None)"},
    {"get_str",
     "Sends request to one worker and returns (the reply's text or None, its OPResult).\n" MVL_CHANNEL
     "\n"
     "Example:\n"
     "    text, r = GatewayManager().get_str(GetSystemStatRequest(), node, 0)\n"
     "    r.success, \"system_stat\" in text  # (True, True)"},
    {"get_response",
     "Sends request to one worker and returns its typed response (an MVLResponse whose op_result holds the\n"
     "reply's result; an EmptyResponse when the reply has no body or the exchange failed).\n" MVL_CHANNEL
     "\n"
     "Example:\n"
     "    reply = GatewayManager().get_response(GetSystemStatRequest(), node, 0)\n"
     "    type(reply).__name__, reply.op_result.success  # ('GetSystemStatResponse', True)"},
    {"ping",
     "Pings one worker (node and worker_id, or sock_client). Returns (seconds from request to reply,\n"
     "OPResult), or (None, the failed OPResult).\n"
     "Example:\n"
     "    seconds, r = GatewayManager().ping(node, 0)\n"
     "    r.success, seconds >= 0  # (True, True)"},
    {"view_logs",
     "Fetches the end of the node's logs, up to log_size_mb each: the main log and the audit log as asked.\n"
     "Returns (main log text or None, audit log text or None, OPResult).\n"
     "Example:\n"
     "    main, audit, r = GatewayManager().view_logs(log_size_mb=1, node=node, worker_id=0)\n"
     "    r.success, type(main), type(audit)  # (True, str, str)"},
    {"is_webs_error",
     "True when op_result failed and its details mention the websocket (in any case).\n"
     "Example:\n"
     "    lost = OPResult(error=True, msg=\"Request failed\", details=\"WebSocket connection is closed\")\n"
     "    GatewayManager.is_webs_error(lost), GatewayManager.is_webs_error(OPResult(success=True))  # "
     "(True, False)"},
    {"get_df",
     "Sends request to one worker and returns (the reply's table as a pandas DataFrame or None, its\n"
     "OPResult): GetDFRequest() reads a worksheet's data from its worker.\n" MVL_CHANNEL
     "\n"
     "Example:\n"
     "    df, r = GatewayManager().get_df(GetDFRequest(), node, 0)\n"
     "    r.success, df.columns.tolist(), len(df)  # (True, ['a', 'b'], 3)"},
    {"get_op_result",
     "Sends request to one worker and returns the reply's OPResult.\n" MVL_CHANNEL
     "\n"
     "Example:\n"
     "    gateway = GatewayManager()\n"
     "    gateway.get_op_result(PingRequest(), node, 0).success  # True"},
    {"start_multipart_node_to_app",
     "Opens a stream of messages from the node for request; node_to_app_receive_handler(body, op_result,\n"
     "footer_dict) gets each one. Returns the OPResult once the node ends the stream. Raises AssertionError\n"
     "without a handler.\n"
     "Example:\n"
     "    gateway = GatewayManager()\n"
     "    gateway.upload_files([\"data/customers.csv\"], \"/home/ubuntu/up\", \"data/\", node=node)\n"
     "    parts = []\n"
     "    r = gateway.start_multipart_node_to_app(DownloadFilesRequest(node_path_list=[\"/home/ubuntu/up/cu"
     "stomers.csv\"]), lambda body, op_result, footer: parts.append(footer.get(\"NODE_PATH\")), node, 0)\n"
     "    r.success, parts  # (True, ['/home/ubuntu/up/customers.csv'])"},
    {"upload_files",
     "Copies local files and folders (recursive: with their contents) to node_path on the node, through a\n"
     "worker made for the transfer and ended after it; each target path drops client_path_to_cut, and files\n"
     "whose node copy has the same size and time are skipped with skip_unmodified_files. The node is node,\n"
     "or sock_client's. Raises RuntimeError when no worker can be made.\n"
     "Example:\n"
     "    gateway = GatewayManager()\n"
     "    gateway.upload_files([\"data/customers.csv\"], \"/home/ubuntu/up\", \"data/\", node=node)\n"
     "    gateway.download_files([\"/home/ubuntu/up/customers.csv\"], \"back\", \"/home/ubuntu/up/\", "
     "node=node)\n"
     "    os.listdir(\"back\")  # ['customers.csv']"},
    {"download_files",
     "Copies node files and folders to client_dir_path on this machine, through a worker made for the\n"
     "transfer and ended after it; each local path drops node_path_to_cut, unchanged files are skipped with\n"
     "skip_unmodified_files. Raises RuntimeError when no worker can be made.\n"
     "Example:\n"
     "    gateway = GatewayManager()\n"
     "    gateway.upload_files([\"data\"], \"/home/ubuntu\", recursive=True, node=node)\n"
     "    gateway.download_files([\"/home/ubuntu/data\"], \"copy\", \"/home/ubuntu/\", recursive=True, "
     "node=node)\n"
     "    os.listdir(os.path.join(\"copy\", \"data\"))  # ['customers.csv']"},
    {"clone_logs",
     "Asks the worker (sock_client, or worker_id of node) to make a copy of its logs on the node. Returns\n"
     "None on success, else the failure's message.\n"
     "Example:\n"
     "    GatewayManager.clone_logs(node=node, worker_id=0)  # None"},
    {"launch_node",
     "Launches a Worker Node (EC2, or the local container for the local region) of instance_type_def with\n"
     "instance_config, the default image of its kind when the configuration names none. With\n"
     "wait_until_ready, waits until it answers a ping. Returns (the SkyNode or None, OPResult).\n"
     "Example:\n"
     "    image = InstanceTemplate(\"ami-12c6146b\", \"MORAVEL_AI_CPU_v_1.0.0\", "
     "InstanceTemplatePayType.DEV, None, None)\n"
     "    config = CloudInstanceConfig(40, instance_template=image, name=\"etl\")\n"
     "    node, r = GatewayManager().launch_node(region, CloudInstances.find(\"AWS\", \"t3.micro\"), "
     "config, auth, \"ann\")\n"
     "    r.success, node.state  # (True, NodeState.STARTING)"},
    {"try_launch_node",
     "Checks with the cloud that such a node could be launched (a dry run), choosing the default image when\n"
     "the configuration names none. Returns the OPResult.\n"
     "Example:\n"
     "    image = InstanceTemplate(\"ami-12c6146b\", \"MORAVEL_AI_CPU_v_1.0.0\", "
     "InstanceTemplatePayType.DEV, None, None)\n"
     "    GatewayManager().try_launch_node(region, auth, CloudInstances.find(\"AWS\", \"t3.micro\"), "
     "CloudInstanceConfig(40, instance_template=image, name=\"etl\")).success  # True"},
    {"wait_until_node_to_be_ready",
     "Waits until the node of instance_id runs and answers a ping; True then. Raises TimeoutError when it\n"
     "has not come up within the launch time limit.\n"
     "Example:\n"
     "    gateway = GatewayManager()\n"
     "    gateway.wait_until_node_to_be_ready(region, instance_id, auth, \"ann\", initial_wait_secs=0)  # "
     "True\n"
     "    gateway.cloud_manager.find_node_by_instance_id(instance_id).ready  # True"},
    {"start_node", "Starts the stopped node of instance_id (reboots it with reboot). Raises the cloud's refusal.\n"
                   "Example:\n"
                   "    gateway = GatewayManager()\n"
                   "    gateway.stop_node(region, auth, instance_id)\n"
                   "    gateway.start_node(region, auth, instance_id)\n"
                   "    gateway.cloud_manager.list_instances(region, auth, \"ann\")[0].state  # "
                   "NodeState.RUNNING"},
    {"stop_node", "Stops the node of instance_id. Raises the cloud's refusal.\n"
                  "Example:\n"
                  "    gateway = GatewayManager()\n"
                  "    gateway.stop_node(region, auth, instance_id)\n"
                  "    gateway.cloud_manager.list_instances(region, auth, \"ann\")[0].state  # "
                  "NodeState.STOPPED"},
    {"terminate_node",
     "Terminates the node of instance_id and deletes its instance folder (its certificates) when the node\n"
     "list holds it. Raises the cloud's refusal.\n"
     "Example:\n"
     "    gateway = GatewayManager()\n"
     "    gateway.terminate_node(region, auth, instance_id)\n"
     "    gateway.cloud_manager.list_instances(region, auth, \"ann\")[0].state  # NodeState.TERMINATED"},
    {"create_worker",
     "A new worker on node for one worksheet: a spare one from the pool when pool is true and one waits (a\n"
     "new spare is then made in the background), else made now; auto_ping waits until it answers.\n"
     "Returns (its WebSocketClient, its worker id, OPResult); the first two are None on failure.\n"
     "Example:\n"
     "    gateway = GatewayManager()\n"
     "    client, worker_id, r = gateway.create_worker(node, auto_ping=True, pool=False)\n"
     "    r.success, client.worker_id == worker_id  # (True, True)\n"
     "    gateway.kill_worker(node, worker_id, kill_async=False).success  # True"},
    {"kill_worker",
     "Ends worker worker_id of node, which frees the table it holds. With kill_async (the default) it works\n"
     "in the background and returns success at once; otherwise it returns the node's OPResult.\n"
     "Example:\n"
     "    gateway = GatewayManager()\n"
     "    client, worker_id, r = gateway.create_worker(node, pool=False)\n"
     "    gateway.kill_worker(node, worker_id).success  # True"},
    {"kill_workers",
     "Ends the workers of worker_id_list on node, through its main worker; in the background with\n"
     "kill_async, else returning the node's OPResult.\n"
     "Example:\n"
     "    gateway = GatewayManager()\n"
     "    ids = [gateway.create_worker(node, pool=False)[1] for _ in range(2)]\n"
     "    gateway.kill_workers(node, ids, kill_async=False).success  # True"},
    {"restart_node_svc",
     "Restarts the Worker Node's service, logging restart_reason_to_log there. Returns the OPResult (the\n"
     "worker creation's failure when no worker could be made).\n"
     "Example:\n"
     "    GatewayManager().restart_node_svc(node, \"settings changed\").success  # True"},
    {"replicate_node",
     "Asks target_node to copy source_node's data, with the source's key pair. Returns the OPResult; an\n"
     "error when this machine holds no key pair of the source.\n"
     "Example:\n"
     "    source = node  # a node whose key pair this machine holds\n"
     "    GatewayManager().replicate_node(source, node).success  # True"},
};

#undef MVL_CHANNEL

}  // namespace

// Works on the caller's own builder, taken by reference, and returns nothing: the texts become
// part of whatever class that builder goes on to build. build_gateway_manager calls it after the
// last method is registered and before b.build(). Keep it between those two steps, so that the
// names in the table are already known to the builder and the class is not yet finished.
void add_gateway_manager_docs(mvl::ClassBuilder& b) {
  // The class text goes in through doc, which takes no name, apart from the rows for the methods.
  // With no row for the constructor, this is also where the cloud_manager default is explained.
  // The arguments in the example matter: pool=False has the worker made now instead of taking a
  // waiting spare, and kill_async=False makes the last success the node's own answer, where the
  // default would report success at once while the work still runs in the background.
  b.doc(
      "The App's door to Worker Nodes: sends requests to a node's workers, makes and ends workers, moves\n"
      "files to and from nodes, and launches, starts, stops and terminates nodes through its CloudManager\n"
      "(a new one when none is given).\n"
      "Example:\n"
      "    gateway = GatewayManager()\n"
      "    seconds, r = gateway.ping(node, 0)\n"
      "    r.success  # True\n"
      "    client, worker_id, r = gateway.create_worker(node, pool=False)\n"
      "    r.success, worker_id  # (True, 1)\n"
      "    gateway.kill_worker(node, worker_id, kill_async=False).success  # True");
  // The loop takes its length from the array, so a new row is picked up without a count to update.
  // Rows are read by reference and passed on as two pointers, from api_get_sock_client first to
  // replicate_node last. Both pointers refer to literals that outlive the builder and the class,
  // so it makes no difference here whether the builder copies the text or keeps the pointer.
  for (const GatewayDoc& d : kGatewayDocs) b.member_doc(d.name, d.doc);
}

}  // namespace mvl::gateway_manager
