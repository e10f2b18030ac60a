// The docstrings of req_def's records and messages: what help() and an
// editor's hover show, and what the stubs carry.
#include "req_def_docs.hpp"

#include <mvl/docs.hpp>

#include <string>

namespace mvl::req_def {

namespace {

// What each request asks of a Worker Node's worker (its response answers it).
struct MessageDoc {
  const char* meta;
  const char* asks;
};

constexpr MessageDoc kMessages[] = {
    {"Ping", "whether the node answers"},
    {"GetSystemStat", "the node's system statistics and version"},
    {"CreateWorker", "a new worker process (asked of worker 0)"},
    {"KillWorker", "the end of the worker worker_id"},
    {"KillWorkers", "the end of the workers of worker_id_list (asked of worker 0)"},
    {"ViewLogs", "the node's logs (base64 texts), up to log_size_mb megabytes"},
    {"CloneLogs", "a clone of the node's logs"},
    {"RestartNodeSvc", "a restart of the node's service, logging restart_reason_to_log"},
    {"ReplicateNode", "the replication of the node source_node_name (at source_node_dns)"},
    {"Load", "the load of conn_conf's data into the worker's worksheet, on the engine of eng_conf"},
    {"RunSteps", "the run of the steps of step_dict_list on the worker's worksheet"},
    {"ProfileWBK", "a profile of the worker's worksheet titled title"},
    {"GetWBKState", "whether the worker's worksheet is busy, and its steps"},
    {"GetDF", "the worker's present data as CSV"},
    {"ExportData", "the export of the worker's data to conn_conf"},
    {"StartExtSvc", "the start of the service svc_name on the node, and its port"},
    {"XLImport", "the translation of the Excel workbook file_name into steps"},
    {"XLModel", "an Excel model of the model configuration model_conf_path"},
    {"CreateModel", "the build of the model model_config describes"},
    {"RegisterModel", "the registration of the model in model_dir"},
    {"SearchModels", "the registered models a filter matches"},
    {"GetFileStatus", "the FileStatus of the node's files under node_path_list"},
    {"GetObjectStorageMeta", "the object store listing under prefix of conn_conf"},
    {"UploadFiles", "the start of a stream of files to the node"},
    {"UploadFilesToCloud", "the start of a stream of files the node puts into conn_conf's bucket"},
    {"DownloadFiles", "the start of a stream of the node's files under node_path_list"},
    {"CopyFiles", "a copy of the node's files into another folder of the node"},
    {"UploadNodeFilesToCloud", "the upload of the node's files into conn_conf's bucket"},
};

}  // namespace

void add_req_def_docs(py::module_& m) {
  document(m, {{"parse_message",
                "The request or response a message names in its \"meta\" (obj: its JSON text or decoded "
                "dict).\n"
                "Raises ValueError for a missing or unknown meta.\n"
                "Example:\n"
                "    message = PingRequest().to_json()\n"
                "    type(parse_message(message))  # PingRequest"}});
  document(m.attr("StorageMetaChildrenLoadStatus"),
           {{"", "Whether an ObjectStorageMeta folder's children are loaded: NOT_LOADED or LOADED."}});
  const char* const record_members[][2] = {
      {"to_dict", "The record as a dict of its fields."},
      {"from_dict", "A new record of this class from its dict d; missing keys keep their defaults."}};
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
  document(m.attr("ObjectStorageMeta"),
           {{"",
             "One entry of an object store or file tree listing: ObjectStorageMeta(key, name, prefix,\n"
             "is_folder, level, size, last_modified), with its children and children_loaded.\n"
             "Example:\n"
             "    folder = DiskMetaIndex().get_tree(\".\")[0]\n"
             "    folder.name, folder.is_folder, [c.name for c in folder.children]  # ('data', True, "
             "['customers.csv'])\n"
             "    ObjectStorageMeta.from_dict(folder.to_dict()).children[0].name  # 'customers.csv'"},
            {"to_dict", "The entry as a dict, its children included."},
            {"from_dict", "A new entry from its dict d, its children included."}});
  document(m.attr("ModelSearchResults"),
           {{"",
             "The models a search found: ModelSearchResults(model_list), a list of dicts as the node "
             "sends them."},
            {record_members[0][0], record_members[0][1]},
            {record_members[1][0], record_members[1][1]}});
  document(m.attr("ModelConfig"),
           {{"",
             "A model configuration: an open record, every keyword an attribute (model_name, state, "
             "errors,\n"
             "excel_errors, score, excel_score, model_dir, and any other)."},
            {"to_dict", "The configuration as a dict of all its attributes."},
            {"from_dict", "A new configuration from its dict d, every key an attribute."}});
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
             "None or a blank text gives None."}});
  for (const MessageDoc& d : kMessages) {
    std::string request = std::string(d.meta) + "Request", response = std::string(d.meta) + "Response";
    py::setattr(m.attr(request.c_str()), "__doc__",
                py::str("Asks a Worker Node's worker for " + std::string(d.asks) + "; its fields are "
                        "keywords. The\n" +
                        response + " answers it."));
    py::setattr(m.attr(response.c_str()), "__doc__",
                py::str("The answer to " + request + ": op_result (from the reply's footer) and its "
                        "fields."));
  }
}

}  // namespace mvl::req_def
