// The docstrings of req_def's records and messages: what help() and an
// editor's hover show, and what the stubs carry.
#include "req_def_docs.hpp"

#include <mvl/docs.hpp>

#include <string>

namespace mvl::req_def {

namespace {

// What each request asks of a Worker Node's worker (its response answers it).
struct MessageDoc {
  // The common stem of the two class names, without a suffix: "KillWorker" stands for
  // KillWorkerRequest and KillWorkerResponse. It has to equal the name of a row in messages(),
  // because the loop at the end of add_req_def_docs looks both classes up on the module, and a
  // stem with no class makes that lookup throw.
  const char* meta;
  // A phrase set in the middle of a sentence, between "Asks a Worker Node's worker for" and "; its
  // fields are keywords", so it starts in lower case and has no full stop. For Ping the docstring
  // opens "Asks a Worker Node's worker for whether the node answers; its fields are keywords."
  // Field names appear in it as they are spelled in Python, as in "the end of the worker
  // worker_id".
  const char* asks;
  // Begins with its own four-space indent and ends without a newline, since the loop supplies the
  // "Example:" heading and puts nothing after it. A request with no fields shows its to_json()
  // text, as there is no field to read back; the others go through parse_message and show one
  // field. The reply_kind shown has to agree with the row's reply in messages(), for instance
  // 'csv' for Load, so a change there needs a change here.
  const char* request_example;   // the request built and read back as a node reads it
  // Messages whose reply is "typed" parse a literal JSON text, so that the example can show a
  // filled field; the others send an empty response through to_json and back. In the latter
  // op_result reads None, because parse_message sees the body and not the footer that carries the
  // result. JSON values arrive as Python ones: "busy": false is read back as False, and a null as
  // None.
  const char* response_example;  // the response read from a node's message
};

// Has one entry for each row of messages(), in the same order. The order is for the reader, as
// classes are found by name, but the coverage matters: a message added to the other table without
// an entry here gets no docstring from the loop. Adjacent literals are joined by the compiler, so
// a break between two pieces of source adds nothing to the text; a line of the docstring ends
// where \n is written. The text after # in an example is the value its expression gives, so it
// must follow changes to defaults, conversions or field names.
constexpr MessageDoc kMessages[] = {
    {"Ping", "whether the node answers",
     "    PingRequest().to_json()  # '{\"meta\": {\"meta_type\": \"Request\", \"meta_name\": \"Ping\"}}'\n"
     "    PingRequest.reply_kind  # 'result'",
     "    reply = parse_message(PingResponse().to_json())\n"
     "    type(reply).__name__, reply.op_result  # ('PingResponse', None)"},
    {"GetSystemStat", "the node's system statistics and version",
     "    GetSystemStatRequest().to_json()  # '{\"meta\": {\"meta_type\": \"Request\", \"meta_name\": "
     "\"GetSystemStat\"}}'\n"
     "    GetSystemStatRequest.reply_kind  # 'typed'",
     "    reply = parse_message('{\"meta\": {\"meta_type\": \"Response\", \"meta_name\": "
     "\"GetSystemStat\"}, \"system_stat\": {\"CPU_CORES\": 2, \"FREE_MEMORY\": 4}, \"node_version\": "
     "\"1.2.3\"}')\n"
     "    type(reply).__name__, reply.node_version  # ('GetSystemStatResponse', '1.2.3')"},
    {"CreateWorker", "a new worker process (asked of worker 0)",
     "    CreateWorkerRequest().to_json()  # '{\"meta\": {\"meta_type\": \"Request\", \"meta_name\": "
     "\"CreateWorker\"}}'\n"
     "    CreateWorkerRequest.reply_kind  # 'typed'",
     "    reply = parse_message('{\"meta\": {\"meta_type\": \"Response\", \"meta_name\": "
     "\"CreateWorker\"}, \"worker_id\": 3}')\n"
     "    type(reply).__name__, reply.worker_id  # ('CreateWorkerResponse', 3)"},
    {"KillWorker", "the end of the worker worker_id",
     "    request = KillWorkerRequest(worker_id=3, worker_uuid=\"w-3\")\n"
     "    parse_message(request.to_json()).worker_id, KillWorkerRequest.reply_kind  # (3, 'result')",
     "    reply = parse_message(KillWorkerResponse().to_json())\n"
     "    type(reply).__name__, reply.op_result  # ('KillWorkerResponse', None)"},
    {"KillWorkers", "the end of the workers of worker_id_list (asked of worker 0)",
     "    request = KillWorkersRequest(worker_id_list=[2, 3])\n"
     "    parse_message(request.to_json()).worker_id_list, KillWorkersRequest.reply_kind  # ([2, 3], "
     "'result')",
     "    reply = parse_message(KillWorkersResponse().to_json())\n"
     "    type(reply).__name__, reply.op_result  # ('KillWorkersResponse', None)"},
    {"ViewLogs", "the node's logs (base64 texts), up to log_size_mb megabytes",
     "    request = ViewLogsRequest(log_size_mb=1, view_moravel_audit_log=False)\n"
     "    parse_message(request.to_json()).log_size_mb, ViewLogsRequest.reply_kind  # (1, 'typed')",
     "    reply = parse_message('{\"meta\": {\"meta_type\": \"Response\", \"meta_name\": \"ViewLogs\"}, "
     "\"moravel_log\": \"bG9n\", \"moravel_audit_log\": null}')\n"
     "    type(reply).__name__, reply.moravel_log  # ('ViewLogsResponse', 'bG9n')"},
    {"CloneLogs", "a clone of the node's logs",
     "    CloneLogsRequest().to_json()  # '{\"meta\": {\"meta_type\": \"Request\", \"meta_name\": "
     "\"CloneLogs\"}}'\n"
     "    CloneLogsRequest.reply_kind  # 'result'",
     "    reply = parse_message(CloneLogsResponse().to_json())\n"
     "    type(reply).__name__, reply.op_result  # ('CloneLogsResponse', None)"},
    {"RestartNodeSvc", "a restart of the node's service, logging restart_reason_to_log",
     "    request = RestartNodeSvcRequest(restart_reason_to_log=\"new settings\")\n"
     "    parse_message(request.to_json()).restart_reason_to_log, RestartNodeSvcRequest.reply_kind  # "
     "('new settings', 'result')",
     "    reply = parse_message(RestartNodeSvcResponse().to_json())\n"
     "    type(reply).__name__, reply.op_result  # ('RestartNodeSvcResponse', None)"},
    {"ReplicateNode", "the replication of the node source_node_name (at source_node_dns)",
     "    request = ReplicateNodeRequest(source_node_name=\"etl\", source_node_dns=\"etl.example.com\")\n"
     "    parse_message(request.to_json()).source_node_dns, ReplicateNodeRequest.reply_kind  # "
     "('etl.example.com', 'result')",
     "    reply = parse_message(ReplicateNodeResponse().to_json())\n"
     "    type(reply).__name__, reply.op_result  # ('ReplicateNodeResponse', None)"},
    {"Load", "the load of conn_conf's data into the worker's worksheet, on the engine of eng_conf",
     "    request = LoadRequest(conn_conf=DiskFileConnConf(file_path=\"data/customers.csv\"), "
     "eng_conf=PandasEngConf())\n"
     "    parse_message(request.to_json()).conn_conf.file_path, LoadRequest.reply_kind  # "
     "('data/customers.csv', 'csv')",
     "    reply = parse_message(LoadResponse().to_json())\n"
     "    type(reply).__name__, reply.op_result  # ('LoadResponse', None)"},
    {"RunSteps", "the run of the steps of step_dict_list on the worker's worksheet",
     "    request = RunStepsRequest(step_dict_list=[{\"step_type\": \"DROP_COLUMN\", \"col_name\": "
     "\"b\"}], reset_steps=True)\n"
     "    parse_message(request.to_json()).reset_steps, RunStepsRequest.reply_kind  # (True, 'result')",
     "    reply = parse_message(RunStepsResponse().to_json())\n"
     "    type(reply).__name__, reply.op_result  # ('RunStepsResponse', None)"},
    {"ProfileWBK", "a profile of the worker's worksheet titled title",
     "    request = ProfileWBKRequest(profile_uuid=\"p-1\", title=\"customers\")\n"
     "    parse_message(request.to_json()).title, ProfileWBKRequest.reply_kind  # ('customers', 'result')",
     "    reply = parse_message(ProfileWBKResponse().to_json())\n"
     "    type(reply).__name__, reply.op_result  # ('ProfileWBKResponse', None)"},
    {"GetWBKState", "whether the worker's worksheet is busy, and its steps",
     "    request = GetWBKStateRequest(wait_for_free_sec=30)\n"
     "    parse_message(request.to_json()).wait_for_free_sec, GetWBKStateRequest.reply_kind  # (30, "
     "'typed')",
     "    reply = parse_message('{\"meta\": {\"meta_type\": \"Response\", \"meta_name\": \"GetWBKState\"}, "
     "\"busy\": false, \"step_dict_list\": []}')\n"
     "    type(reply).__name__, reply.busy  # ('GetWBKStateResponse', False)"},
    {"GetDF", "the worker's present data as CSV",
     "    GetDFRequest().to_json()  # '{\"meta\": {\"meta_type\": \"Request\", \"meta_name\": "
     "\"GetDF\"}}'\n"
     "    GetDFRequest.reply_kind  # 'csv'",
     "    reply = parse_message(GetDFResponse().to_json())\n"
     "    type(reply).__name__, reply.op_result  # ('GetDFResponse', None)"},
    {"ExportData", "the export of the worker's data to conn_conf",
     "    request = ExportDataRequest(conn_conf=S3ConnConf(s3_bucket=\"sales\", "
     "s3_key=\"out/customers.csv\"))\n"
     "    parse_message(request.to_json()).conn_conf.s3_key, ExportDataRequest.reply_kind  # "
     "('out/customers.csv', 'result')",
     "    reply = parse_message(ExportDataResponse().to_json())\n"
     "    type(reply).__name__, reply.op_result  # ('ExportDataResponse', None)"},
    {"StartExtSvc", "the start of the service svc_name on the node, and its port",
     "    request = StartExtSvcRequest(svc_name=\"mlflow\", port=5000)\n"
     "    parse_message(request.to_json()).svc_name, StartExtSvcRequest.reply_kind  # ('mlflow', 'typed')",
     "    reply = parse_message('{\"meta\": {\"meta_type\": \"Response\", \"meta_name\": \"StartExtSvc\"}, "
     "\"port\": 5000}')\n"
     "    type(reply).__name__, reply.port  # ('StartExtSvcResponse', 5000)"},
    {"XLImport", "the translation of the Excel workbook file_name into steps",
     "    request = XLImportRequest(file_name=\"model.xlsx\")\n"
     "    parse_message(request.to_json()).file_name, XLImportRequest.reply_kind  # ('model.xlsx', 'typed')",
     "    reply = parse_message('{\"meta\": {\"meta_type\": \"Response\", \"meta_name\": \"XLImport\"}, "
     "\"dp_content\": \"Drop_Column(col[b])\", \"dp_err_warning\": null}')\n"
     "    type(reply).__name__, reply.dp_content  # ('XLImportResponse', 'Drop_Column(col[b])')"},
    {"XLModel", "an Excel model of the model configuration model_conf_path",
     "    request = XLModelRequest(model_conf_path=\"/home/ubuntu/model_cache/churn.json\", "
     "xl_name=\"churn\", num_rows=100)\n"
     "    parse_message(request.to_json()).xl_name, XLModelRequest.reply_kind  # ('churn', 'typed')",
     "    reply = parse_message('{\"meta\": {\"meta_type\": \"Response\", \"meta_name\": \"XLModel\"}, "
     "\"xl_path\": \"/home/ubuntu/models/churn.xlsx\"}')\n"
     "    type(reply).__name__, reply.xl_path  # ('XLModelResponse', '/home/ubuntu/models/churn.xlsx')"},
    {"CreateModel", "the build of the model model_config describes",
     "    request = CreateModelRequest(model_config=ModelConfig(model_name=\"churn\"))\n"
     "    parse_message(request.to_json()).model_config.model_name, CreateModelRequest.reply_kind  # "
     "('churn', 'typed')",
     "    reply = parse_message('{\"meta\": {\"meta_type\": \"Response\", \"meta_name\": \"CreateModel\"}, "
     "\"model_config\": {\"model_name\": \"churn\", \"state\": \"DONE\"}}')\n"
     "    type(reply).__name__, reply.model_config.state  # ('CreateModelResponse', 'DONE')"},
    {"RegisterModel", "the registration of the model in model_dir",
     "    request = RegisterModelRequest(model_dir=\"/home/ubuntu/models/churn\")\n"
     "    parse_message(request.to_json()).model_dir, RegisterModelRequest.reply_kind  # "
     "('/home/ubuntu/models/churn', 'result')",
     "    reply = parse_message(RegisterModelResponse().to_json())\n"
     "    type(reply).__name__, reply.op_result  # ('RegisterModelResponse', None)"},
    {"SearchModels", "the registered models a filter matches",
     "    request = SearchModelsRequest(mlflow_tracking_uri=\"http://localhost:5000\", max_results=10)\n"
     "    parse_message(request.to_json()).max_results, SearchModelsRequest.reply_kind  # (10, 'typed')",
     "    reply = parse_message('{\"meta\": {\"meta_type\": \"Response\", \"meta_name\": "
     "\"SearchModels\"}, \"model_search_results\": {\"model_list\": [{\"name\": \"churn\"}]}}')\n"
     "    type(reply).__name__, reply.model_search_results.model_list  # ('SearchModelsResponse', "
     "[{'name': 'churn'}])"},
    {"GetFileStatus", "the FileStatus of the node's files under node_path_list",
     "    request = GetFileStatusRequest(node_path_list=[\"/home/ubuntu/up\"], recursive=True)\n"
     "    parse_message(request.to_json()).node_path_list, GetFileStatusRequest.reply_kind  # "
     "(['/home/ubuntu/up'], 'typed')",
     "    reply = parse_message('{\"meta\": {\"meta_type\": \"Response\", \"meta_name\": "
     "\"GetFileStatus\"}, \"file_status_list\": [{\"file_path\": \"/home/ubuntu/up/a.csv\", \"file_size\": "
     "10, \"file_epoch\": 1.5}]}')\n"
     "    type(reply).__name__, reply.file_status_list[0].file_size  # ('GetFileStatusResponse', 10)"},
    {"GetObjectStorageMeta", "the object store listing under prefix of conn_conf",
     "    request = GetObjectStorageMetaRequest(conn_conf=S3ConnConf(s3_bucket=\"sales\"), "
     "prefix=\"2024/\")\n"
     "    parse_message(request.to_json()).prefix, GetObjectStorageMetaRequest.reply_kind  # ('2024/', "
     "'typed')",
     "    reply = parse_message('{\"meta\": {\"meta_type\": \"Response\", \"meta_name\": "
     "\"GetObjectStorageMeta\"}, \"meta_list\": [{\"key\": \"2024/a.csv\", \"name\": \"a.csv\", "
     "\"prefix\": \"2024/\", \"is_folder\": false, \"level\": 0}]}')\n"
     "    type(reply).__name__, reply.meta_list[0].name  # ('GetObjectStorageMetaResponse', 'a.csv')"},
    {"UploadFiles", "the start of a stream of files to the node",
     "    UploadFilesRequest().to_json()  # '{\"meta\": {\"meta_type\": \"Request\", \"meta_name\": "
     "\"UploadFiles\"}}'\n"
     "    UploadFilesRequest.reply_kind  # 'stream_to_node'",
     "    reply = parse_message(UploadFilesResponse().to_json())\n"
     "    type(reply).__name__, reply.op_result  # ('UploadFilesResponse', None)"},
    {"UploadFilesToCloud", "the start of a stream of files the node puts into conn_conf's bucket",
     "    request = UploadFilesToCloudRequest(conn_conf=S3ConnConf(s3_bucket=\"sales\"))\n"
     "    parse_message(request.to_json()).conn_conf.s3_bucket, UploadFilesToCloudRequest.reply_kind  # "
     "('sales', 'stream_to_node')",
     "    reply = parse_message(UploadFilesToCloudResponse().to_json())\n"
     "    type(reply).__name__, reply.op_result  # ('UploadFilesToCloudResponse', None)"},
    {"DownloadFiles", "the start of a stream of the node's files under node_path_list",
     "    request = DownloadFilesRequest(node_path_list=[\"/home/ubuntu/up\"], recursive=True)\n"
     "    parse_message(request.to_json()).recursive, DownloadFilesRequest.reply_kind  # (True, "
     "'stream_to_app')",
     "    reply = parse_message(DownloadFilesResponse().to_json())\n"
     "    type(reply).__name__, reply.op_result  # ('DownloadFilesResponse', None)"},
    {"CopyFiles", "a copy of the node's files into another folder of the node",
     "    request = CopyFilesRequest(source_path_list=[\"/home/ubuntu/up/a.csv\"], "
     "target_dir_path=\"/home/ubuntu/copy\")\n"
     "    parse_message(request.to_json()).target_dir_path, CopyFilesRequest.reply_kind  # "
     "('/home/ubuntu/copy', 'result')",
     "    reply = parse_message(CopyFilesResponse().to_json())\n"
     "    type(reply).__name__, reply.op_result  # ('CopyFilesResponse', None)"},
    {"UploadNodeFilesToCloud", "the upload of the node's files into conn_conf's bucket",
     "    request = UploadNodeFilesToCloudRequest(conn_conf=S3ConnConf(s3_bucket=\"sales\"), "
     "source_path_list=[\"/home/ubuntu/up/a.csv\"], target_dir_path=\"2025/\")\n"
     "    parse_message(request.to_json()).target_dir_path, UploadNodeFilesToCloudRequest.reply_kind  # "
     "('2025/', 'result')",
     "    reply = parse_message(UploadNodeFilesToCloudResponse().to_json())\n"
     "    type(reply).__name__, reply.op_result  # ('UploadNodeFilesToCloudResponse', None)"},
};

}  // namespace

// Attaches the docstrings in two ways. parse_message and the record classes have fixed texts
// passed to document(), while the request and response classes get texts put together from
// kMessages and set on __doc__ directly. Everything documented must already be an attribute of m,
// so this runs after the records, the model configuration and the messages were added; a name that
// is absent throws at its lookup.
void add_req_def_docs(py::module_& m) {
  // The owner passed here is the module, since parse_message is a module function; in the calls
  // below the owner is a class, an empty name marks the text of the class itself and other names
  // mark its members. The two parts of "meta" together select the class: meta_name "Ping" with
  // meta_type "Request" gives PingRequest, and with "Response" gives PingResponse.
  document(m, {{"parse_message",
                "The request or response a message names in its \"meta\" (obj: its JSON text or decoded "
                "dict).\n"
                "Raises ValueError for a missing or unknown meta.\n"
                "Example:\n"
                "    message = PingRequest().to_json()\n"
                "    type(parse_message(message))  # PingRequest"}});
  // The status belongs to one entry and says nothing of the levels beneath it, which is why the
  // example shows a LOADED folder whose first child is NOT_LOADED: an entry starts as NOT_LOADED
  // when constructed and changes when something sets it. In a dict the status is its text,
  // 'LOADED', which ObjectStorageMeta.from_dict turns back into the enum member through
  // from_value.
  document(m.attr("StorageMetaChildrenLoadStatus"),
           {{"",
             "Whether an ObjectStorageMeta folder's children are loaded: NOT_LOADED or LOADED.\n"
             "Example:\n"
             "    folder = DiskMetaIndex().get_tree(\".\")[0]\n"
             "    folder.children_loaded, folder.children[0].children_loaded  # "
             "(StorageMetaChildrenLoadStatus.LOADED, StorageMetaChildrenLoadStatus.NOT_LOADED)\n"
             "    folder.to_dict()[\"children_loaded\"]  # 'LOADED'"}});
  // Shared by FileStatus and ModelSearchResults, whose to_dict and from_dict are the generic ones
  // that record() installs; a change in those functions has to be reflected here once. The first
  // index picks the method, 0 for to_dict and 1 for from_dict, and the second picks its name or
  // its text. In the from_dict example the dict holds file_path alone, so the constructor receives
  // one keyword and file_size and file_epoch keep their default None.
  const char* const record_members[][2] = {
      {"to_dict",
       "The record as a dict of its fields.\n"
       "Example:\n"
       "    FileStatus(\"a.csv\", 10, 1.5).to_dict()  # {'file_path': 'a.csv', 'file_size': 10, "
       "'file_epoch': 1.5}"},
      {"from_dict",
       "A new record of this class from its dict d; missing keys keep their defaults.\n"
       "Example:\n"
       "    FileStatus.from_dict({\"file_path\": \"a.csv\"})  # FileStatus(file_path='a.csv', "
       "file_size=None, file_epoch=None)"}};
  // The order in the signature is the order of the field list given to record(), which lets
  // FileStatus("a.csv", 10, 1.5) be called by position. The last example holds because to_dict
  // writes the same three names that from_dict reads, and equality compares those three values and
  // not identity. The [status] on the left unpacks a list that must hold exactly one entry.
  document(m.attr("FileStatus"),
           {{"",
             "One file's status: FileStatus(file_path, file_size (bytes), file_epoch (its time, seconds "
             "since\n"
             "the epoch)); equal when the three are.\n"
             "Example:\n"
             "    [status] = DiskFile().get_file_status(\"data/customers.csv\")\n"
             "    status.file_path, status.file_size == os.path.getsize(\"data/customers.csv\")  # "
             "('data/customers.csv', True)\n"
             "    FileStatus.from_dict(status.to_dict()) == status  # True"},
            {record_members[0][0], record_members[0][1]},
            {record_members[1][0], record_members[1][1]}});
  // Has its own member texts instead of record_members, because children take part in both
  // conversions. They are not constructor arguments, so the to_dict example assigns
  // folder.children after building the folder; the attribute is still written out, as it is listed
  // in _extra_fields. In the from_dict example the inner dict goes through the same from_dict as
  // the outer one, so the child becomes an ObjectStorageMeta with name 'a.csv', is_folder False
  // and level 0 from the defaults, and an empty children list of its own.
  document(m.attr("ObjectStorageMeta"),
           {{"",
             "One entry of an object store or file tree listing: ObjectStorageMeta(key, name, prefix,\n"
             "is_folder, level, size, last_modified), with its children and children_loaded.\n"
             "Example:\n"
             "    folder = DiskMetaIndex().get_tree(\".\")[0]\n"
             "    folder.name, folder.is_folder, [c.name for c in folder.children]  # ('data', True, "
             "['customers.csv'])\n"
             "    ObjectStorageMeta.from_dict(folder.to_dict()).children[0].name  # 'customers.csv'"},
            {"to_dict",
             "The entry as a dict, its children included.\n"
             "Example:\n"
             "    folder = ObjectStorageMeta(key=\"2024/\", name=\"2024\", prefix=\"\", is_folder=True, "
             "level=0)\n"
             "    folder.children = [ObjectStorageMeta(key=\"2024/a.csv\", name=\"a.csv\", prefix=\"2024/\", "
             "level=1, size=10)]\n"
             "    folder.to_dict()[\"children\"][0][\"size\"]  # 10"},
            {"from_dict",
             "A new entry from its dict d, its children included.\n"
             "Example:\n"
             "    entry = ObjectStorageMeta.from_dict({\"key\": \"2024/\", \"name\": \"2024\", "
             "\"is_folder\": True,\n"
             "                                          \"children\": [{\"key\": \"2024/a.csv\", \"name\": "
             "\"a.csv\"}]})\n"
             "    entry.is_folder, entry.children[0].name  # (True, 'a.csv')"}});
  // The entries of model_list stay plain dicts in both directions: from_dict passes the list to
  // the constructor without building a class for its items, so {'name': 'churn', 'version': 2}
  // comes back with its keys unchanged and is read by key, not by attribute. Without an argument
  // model_list is None, not an empty list, so code that loops over it has to allow for that. The
  // member texts are the shared ones, whose examples speak of FileStatus.
  document(m.attr("ModelSearchResults"),
           {{"",
             "The models a search found: ModelSearchResults(model_list), a list of dicts as the node "
             "sends them.\n"
             "Example:\n"
             "    results = ModelSearchResults([{\"name\": \"churn\", \"version\": 2}])\n"
             "    ModelSearchResults.from_dict(results.to_dict()).model_list  # [{'name': 'churn', "
             "'version': 2}]"},
            {record_members[0][0], record_members[0][1]},
            {record_members[1][0], record_members[1][1]}});
  // Cannot use record_members, because the behaviour differs: FileStatus.from_dict drops a key it
  // does not know, while ModelConfig.from_dict keeps it as an attribute. In the example owner is
  // not among the known names, so it arrives through the extra keywords and is set after the seven
  // known fields. saved["state"] can be read without a KeyError although state was not given,
  // because the constructor sets the known attributes even when they are None.
  document(m.attr("ModelConfig"),
           {{"",
             "A model configuration: an open record, every keyword an attribute (model_name, state, "
             "errors,\n"
             "excel_errors, score, excel_score, model_dir, and any other).\n"
             "Example:\n"
             "    conf = ModelConfig(model_name=\"churn\", owner=\"ann\")\n"
             "    conf.owner, conf.state  # ('ann', None)"},
            {"to_dict",
             "The configuration as a dict of all its attributes.\n"
             "Example:\n"
             "    saved = ModelConfig(model_name=\"churn\", score=0.91, owner=\"ann\").to_dict()\n"
             "    saved[\"score\"], saved[\"owner\"], saved[\"state\"]  # (0.91, 'ann', None)"},
            {"from_dict",
             "A new configuration from its dict d, every key an attribute.\n"
             "Example:\n"
             "    conf = ModelConfig.from_dict({\"model_name\": \"churn\", \"owner\": \"ann\"})\n"
             "    conf.model_name, conf.owner  # ('churn', 'ann')"}});
  // The blank example works because the text is stripped before its length is tested: "  " becomes
  // empty and gives None without reaching the JSON parser. Callers must therefore be ready for
  // None as well as for a ModelConfig. Identity is kept for a ModelConfig alone; a dict or a JSON
  // text gives a new object, so changing that object leaves the source dict's own keys as they
  // were. JSON that is not an object, such as "[1]", and values of other types raise instead of
  // giving None.
  document(m.attr("ModelConfFactory"),
           {{"",
             "Makes model configurations from their stored forms.\n"
             "Example:\n"
             "    conf = ModelConfFactory.create_or_get('{\"model_name\": \"churn\", \"score\": 0.91}')\n"
             "    conf.model_name, conf.score  # ('churn', 0.91)\n"
             "    ModelConfFactory.create_or_get(\"  \") is None  # True"},
            {"create_or_get",
             "A ModelConfig from value: a ModelConfig as the same object, a dict or its JSON text as a "
             "new one;\n"
             "None or a blank text gives None.\n"
             "Example:\n"
             "    conf = ModelConfig(model_name=\"churn\")\n"
             "    ModelConfFactory.create_or_get(conf) is conf  # True\n"
             "    ModelConfFactory.create_or_get({\"model_name\": \"churn\"}).model_name  # 'churn'"}});
  // The 28 entries give 56 docstrings. The texts are composed here so that their shared sentences
  // are written once, and a change of wording reaches the whole set of messages. The composed
  // strings live for one pass of the loop, which is enough because py::str copies the characters
  // into a Python object that the class then holds.
  for (const MessageDoc& d : kMessages) {
    // Both names are made before either docstring, since the text of each class mentions the
    // other: KillWorkerRequest says that KillWorkerResponse answers it, and the reverse.
    std::string request = std::string(d.meta) + "Request", response = std::string(d.meta) + "Response";
    // Wrapping the pointers in std::string is what makes + join text, because two C strings cannot
    // be added. For KillWorker the result starts "Asks a Worker Node's worker for the end of the
    // worker worker_id; its fields are keywords. The", and the next line starts with
    // "KillWorkerResponse answers it". The break is written after "The" because the response name
    // that follows varies in length.
    py::setattr(m.attr(request.c_str()), "__doc__",
                py::str("Asks a Worker Node's worker for " + std::string(d.asks) + "; its fields are "
                        "keywords. The\n" +
                        response + " answers it; reply_kind names the form of that answer.\nExample:\n" +
                        d.request_example));
    // The text explains op_result because the examples print it as None, which would otherwise
    // look like a failed operation: the value comes from the reply's footer, and parse_message is
    // given the body alone. For a message with an empty response list in the table, such as
    // KillWorker, there are no further fields, so op_result is what the docstring's example shows.
    py::setattr(m.attr(response.c_str()), "__doc__",
                py::str("The answer to " + request + ": op_result (from the reply's footer, which the\n"
                        "client reads; parse_message reads the body alone) and its fields.\nExample:\n" +
                        d.response_example));
  }
}

}  // namespace mvl::req_def
