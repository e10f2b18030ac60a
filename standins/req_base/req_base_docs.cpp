// The docstrings of req_base's public names: what help() and an editor's hover
// show, and what the stubs carry.
#include "req_base_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::req_base {

void add_req_base_docs(py::module_& m) {
  document(m, {{"to_plain",
                "The value as JSON can hold it: an enumeration member as its value, a date as ISO text, "
                "a\n"
                "configuration, record or Step as its dict, lists and dicts item by item, a data frame "
                "as None.\n"
                "Raises TypeError for bytes or any other value."}});
  document(m.attr("ConnConf"),
           {{"",
             "Where data is read from or written to: the base of the connection configurations, its kind "
             "in\n"
             "conn_type (an MVLConn). ConnConfFactory.create_or_get makes one from its dict or JSON form."},
            {"friendly_desc",
             "The kind's display name and where it points, as the App shows it (\"Local Files ...\")."},
            {"friendly_long_desc",
             "friendly_desc, with the sampling method and size when a sampling method is set."},
            {"to_dict",
             "The configuration as a dict: conn_type's text, then each field (a data frame as None). "
             "Secrets\n"
             "are kept: this is the form a request carries to a Worker Node."},
            {"copy_secure",
             "A copy of the same class with the credentials (the AWS key id and secret key) set to None; "
             "the\n"
             "configuration itself is unchanged."}});
  document(m.attr("DiskFileConnConf"),
           {{"",
             "A file (or folder) on this machine: DiskFileConnConf(file_path=..., sampling_method=...,\n"
             "sample_size=...); sampling_method \"TOP\", \"BOTTOM\", \"RANDOM\" or \"ALL\" with "
             "sample_size\n"
             "rows reads a sample.\n"
             "Example:\n"
             "    WorksheetManager().load(DiskFileConnConf(file_path=\"data/customers.csv\"))"}});
  document(m.attr("NodeFileConnConf"),
           {{"",
             "A file (or folder) on the Worker Node: NodeFileConnConf(file_path=..., "
             "sampling_method=...,\n"
             "sample_size=...), read there by the worksheet's worker."}});
  document(m.attr("S3ConnConf"),
           {{"",
             "An S3 object or prefix: S3ConnConf(aws_region, aws_access_key_id, aws_secret_access_key,\n"
             "s3_bucket, s3_key, sampling_method, sample_size), all keywords. repr() masks the secrets;\n"
             "to_dict keeps them."}});
  document(m.attr("InMemoryConnConf"),
           {{"",
             "A data frame held in memory: InMemoryConnConf(df=frame). A JOIN step reads its right-hand\n"
             "frame from it; a SAVE step writes its result into df."}});
  document(m.attr("ConnConfFactory"),
           {{"", "Makes connection configurations from their stored forms."},
            {"create_or_get",
             "A connection configuration from value: a ConnConf comes back as the same object; a dict "
             "with\n"
             "conn_type, or the JSON text of one (a .conn file's), gives a new one of its kind; None or "
             "a blank\n"
             "text gives None. Raises ValueError for a dict without conn_type, a kind without a class or "
             "bad\n"
             "JSON, TypeError for another type.\n"
             "Example:\n"
             "    ConnConfFactory.create_or_get('{\"conn_type\": \"S3\", \"s3_bucket\": "
             "\"b\"}').s3_bucket  # 'b'"}});
  document(m.attr("EngConf"),
           {{"",
             "The engine a Worker Node runs a worksheet on: the base of the engine configurations, its "
             "engine\n"
             "in engine (an MVLEng). EngConfFactory.create makes one."},
            {"to_dict", "The configuration as a dict: {\"engine\": the engine's text}."}});
  const char* const kinds[][2] = {{"AutoEngConf", "AUTO"},   {"PandasEngConf", "PANDAS"},
                                  {"DaskEngConf", "DASK"},   {"RapidsEngConf", "RAPIDS"},
                                  {"RapidsDaskEngConf", "RAPIDS_DASK"}, {"SparkEngConf", "SPARK"}};
  for (const auto& k : kinds)
    py::setattr(m.attr(k[0]), "__doc__",
                py::str(std::string("The engine configuration of MVLEng.") + k[1] + ": " + k[0] + "() takes "
                                    "no arguments."));
  document(m.attr("EngConfFactory"),
           {{"", "Makes engine configurations."},
            {"create",
             "An engine configuration from value: an EngConf as it is; an MVLEng member, its text (any "
             "case) or\n"
             "a dict {\"engine\": ...} gives the matching class; None gives AutoEngConf(). Raises "
             "ValueError\n"
             "\"... is not a valid EngConf\" for an unknown engine."}});
  for (const char* k : {"MVLRequest", "MVLResponse"}) {
    bool request = std::string_view(k) == "MVLRequest";
    document(m.attr(k),
             {{"", request ? "The base of the requests sent to a Worker Node's worker: the class's fields "
               "as keywords;\n"
                             "to_json writes the message envelope (\"meta\" and the fields)."
                           : "The base of a Worker Node's responses: op_result (set from the reply's "
                             "footer) and the\n"
                             "class's fields as keywords; from_dict reads the message envelope."},
              {"name", "The class's name (\"GetFileStatusRequest\"), as failures name the message."},
              {"to_dict",
               "The message's fields as a dict, each value as to_plain gives it (\"meta\" first)."},
              {"to_json",
               "The message envelope as JSON text: \"meta\" first, then the fields (ASCII only)."},
              {"from_dict",
               "A new message of this class from its envelope's dict d; \"meta\", \"op_result\" and "
               "unknown keys\n"
               "are ignored, missing fields keep their defaults."}});
  }
  document(m.attr("EmptyResponse"),
           {{"",
             "A response without fields (EmptyResponse(op_result=None)): the answer to an empty reply "
             "and to a\n"
             "failed exchange, its op_result telling which."}});
}

}  // namespace mvl::req_base
