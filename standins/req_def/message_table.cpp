/*
 * Describes the messages exchanged with a node as plain data: a row gives the stem of two class
 * names, the kind of reply, and the request and response fields with their defaults and
 * conversions. The rows hold no Python objects, so they can be built without touching the
 * interpreter. The short constants keep the rows readable, and messages() hands the finished table
 * out by reference. The names are also looked up when docstrings are attached, so renaming a row
 * means renaming its documentation entry too.
 */
#include "message_table.hpp"

namespace mvl::req_def {

namespace {

constexpr Default T{Default::True}, F{Default::False};
// num(600) gives {Int, 600}, so a wait_for_free_sec left out of GetWBKState stands for 600; value
// stays 0 for the other kinds.
constexpr Default num(long v) { return {Default::Int, v}; }
// Spelled out where a row sets a conversion, because conv comes after def in Field: {"conn_conf",
// N, Conv::Conn}. A bare {"prefix"} gets the same None default and Conv::Plain.
constexpr Default N{};

}  // namespace

const std::vector<Message>& messages() {
  // Built once, on the first call, and kept until the program ends, so references into it stay
  // valid.
  static const std::vector<Message> t = {
      {"Ping", "result", {}, {}},
      {"GetSystemStat", "typed", {}, {{"system_stat"}, {"node_version"}}},
      {"CreateWorker", "typed", {}, {{"worker_id"}}},
      {"KillWorker", "result", {{"worker_id"}, {"worker_uuid"}}, {}},
      {"KillWorkers", "result", {{"worker_id_list"}}, {}},
      {"ViewLogs",
       "typed",
       {{"view_moravel_log", T}, {"view_moravel_audit_log", T}, {"log_size_mb", num(10)}},
       {{"moravel_log"}, {"moravel_audit_log"}}},
      {"CloneLogs", "result", {}, {}},
      {"RestartNodeSvc", "result", {{"restart_reason_to_log"}}, {}},
      {"ReplicateNode", "result", {{"source_node_name"}, {"source_node_dns"}, {"source_node_pem_data"}}, {}},
      {"Load", "csv", {{"conn_conf", N, Conv::Conn}, {"eng_conf", N, Conv::Eng}, {"wbk_uuid"}}, {}},
      {"RunSteps", "result", {{"step_dict_list"}, {"reset_steps", F}}, {}},
      {"ProfileWBK", "result", {{"profile_uuid"}, {"title"}, {"compare_to_original", F}}, {}},
      {"GetWBKState", "typed", {{"wait_for_free_sec", num(600)}}, {{"busy"}, {"step_dict_list"}}},
      {"GetDF", "csv", {}, {}},
      {"ExportData",
       "result",
       {{"source_conn_conf", N, Conv::Conn}, {"conn_conf", N, Conv::Conn}, {"eng_conf", N, Conv::Eng},
        {"step_dict_list"}},
       {}},
      {"StartExtSvc",
       "typed",
       {{"svc_name"},
        {"port"},
        {"dark_mode", T},
        {"auto_start_after_failure", F},
        {"singleton_service_per_node", T},
        {"additional_start_args"}},
       {{"port"}}},
      {"XLImport", "typed", {{"file_name"}}, {{"dp_content"}, {"dp_err_warning"}}},
      {"XLModel", "typed", {{"model_conf_path"}, {"xl_name"}, {"num_rows"}}, {{"xl_path"}}},
      {"CreateModel",
       "typed",
       {{"model_config", N, Conv::Model}, {"status_check", F}},
       {{"model_config", N, Conv::Model}}},
      {"RegisterModel", "result", {{"model_dir"}}, {}},
      {"SearchModels",
       "typed",
       {{"mlflow_tracking_uri"}, {"filter_string_b64"}, {"max_results", num(100)}},
       {{"model_search_results", N, Conv::ModelSearch}}},
      {"GetFileStatus",
       "typed",
       {{"node_path_list"}, {"recursive", F}},
       {{"file_status_list", N, Conv::FileStatusList}}},
      {"GetObjectStorageMeta", "typed", {{"conn_conf", N, Conv::Conn}, {"prefix"}}, {{"meta_list", N, Conv::MetaList}}},
      {"UploadFiles", "stream_to_node", {}, {}},
      {"UploadFilesToCloud", "stream_to_node", {{"conn_conf", N, Conv::Conn}}, {}},
      {"DownloadFiles", "stream_to_app", {{"node_path_list"}, {"recursive", F}}, {}},
      {"CopyFiles", "result", {{"source_path_list"}, {"target_dir_path"}, {"source_path_to_cut"}}, {}},
      {"UploadNodeFilesToCloud",
       "result",
       {{"conn_conf", N, Conv::Conn}, {"source_path_list"}, {"target_dir_path"}, {"source_path_to_cut"}},
       {}},
  };
  return t;
}

}  // namespace mvl::req_def
