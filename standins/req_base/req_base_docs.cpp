// The docstrings of req_base's public names: what help() and an editor's hover
// show, and what the stubs carry.
#include "req_base_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::req_base {

// Must run after add_conn_confs, add_eng_confs and add_messages, because each m.attr below raises
// AttributeError if its class is not in the module yet. The texts are plain strings that nothing
// here checks against the code, so a change to a field, an error or an output format has to be
// repeated in them by hand.
void add_req_base_docs(py::module_& m) {
  // to_plain is a function of the module, so the module itself is the object documented and the
  // function's name is the key. The cases listed in the text are the branches of to_plain, and a
  // new branch there belongs in this list.
  document(m, {{"to_plain",
                "The value as JSON can hold it: an enumeration member as its value, a date as ISO text, "
                "a\n"
                "configuration, record or Step as its dict, lists and dicts item by item, a data frame "
                "as None.\n"
                "Raises TypeError for bytes or any other value."}});
  // The methods named here are defined once on ConnConf and inherited by its kinds, which is why
  // the entries for the kinds below hold only a class text. In the examples "Local Files" comes
  // from MVLConnNames in base_def and the rest from the kind's _desc pieces and the sampling
  // fields: "TOP" and 100 give " (sampling TOP, 100 rows)".
  document(m.attr("ConnConf"),
           {{"",
             "Where data is read from or written to: the base of the connection configurations, its kind "
             "in\n"
             "conn_type (an MVLConn). ConnConfFactory.create_or_get makes one from its dict or JSON form.\n"
             "Example:\n"
             "    conf = ConnConfFactory.create_or_get({\"conn_type\": \"DISK_FILE\", \"file_path\": "
             "\"data/customers.csv\"})\n"
             "    type(conf), conf.friendly_desc  # (DiskFileConnConf, 'Local Files data/customers.csv')"},
            {"friendly_desc",
             "The kind's display name and where it points, as the App shows it (\"Local Files ...\")."},
            {"friendly_long_desc",
             "friendly_desc, with the sampling method and size when a sampling method is set.\n"
             "Example:\n"
             "    conf = DiskFileConnConf(file_path=\"data/customers.csv\", sampling_method=\"TOP\", "
             "sample_size=100)\n"
             "    conf.friendly_long_desc  # 'Local Files data/customers.csv (sampling TOP, 100 rows)'"},
            {"to_dict",
             "The configuration as a dict: conn_type's text, then each field (a data frame as None). "
             "Secrets\n"
             "are kept: this is the form a request carries to a Worker Node.\n"
             "Example:\n"
             "    DiskFileConnConf(file_path=\"data/customers.csv\").to_dict()[\"conn_type\"]  # "
             "'DISK_FILE'"},
            {"copy_secure",
             "A copy of the same class with the credentials (the AWS key id and secret key) set to None; "
             "the\n"
             "configuration itself is unchanged.\n"
             "Example:\n"
             "    s3 = S3ConnConf(s3_bucket=\"sales\", aws_access_key_id=\"AKIA1\", "
             "aws_secret_access_key=\"secret\")\n"
             "    safe = s3.copy_secure()\n"
             "    safe.s3_bucket, safe.aws_secret_access_key, s3.aws_secret_access_key  # ('sales', None, "
             "'secret')"}});
  // DiskFileConnConf and NodeFileConnConf have the same fields and the same description pieces;
  // only conn_type, and with it the display name, sets them apart.
  document(m.attr("DiskFileConnConf"),
           {{"",
             "A file (or folder) on this machine: DiskFileConnConf(file_path=..., sampling_method=...,\n"
             "sample_size=...); sampling_method \"TOP\", \"BOTTOM\", \"RANDOM\" or \"ALL\" with "
             "sample_size\n"
             "rows reads a sample.\n"
             "Example:\n"
             "    WorksheetManager().load(DiskFileConnConf(file_path=\"data/customers.csv\"))"}});
  // The last example shows text, not an enumeration member, because to_dict passes conn_type
  // through to_plain.
  document(m.attr("NodeFileConnConf"),
           {{"",
             "A file (or folder) on the Worker Node: NodeFileConnConf(file_path=..., "
             "sampling_method=...,\n"
             "sample_size=...), read there by the worksheet's worker.\n"
             "Example:\n"
             "    conf = NodeFileConnConf(file_path=\"/data/customers.csv\", sampling_method=\"TOP\", "
             "sample_size=1000)\n"
             "    conf.friendly_long_desc  # 'Worker Node Files /data/customers.csv (sampling TOP, 1000 "
             "rows)'\n"
             "    conf.to_dict()[\"conn_type\"]  # 'NODE_FILE'"}});
  document(m.attr("S3ConnConf"),
           {{"",
             "An S3 object or prefix: S3ConnConf(aws_region, aws_access_key_id, aws_secret_access_key,\n"
             "s3_bucket, s3_key, sampling_method, sample_size), all keywords. repr() masks the secrets;\n"
             "to_dict keeps them.\n"
             "Example:\n"
             "    conf = S3ConnConf(\"us-east-1\", \"AKIAEXAMPLE\", \"secret\", \"my-bucket\", "
             "\"data/customers.csv\")\n"
             "    conf.friendly_desc  # 'Amazon S3 s3://my-bucket/data/customers.csv'\n"
             "    conf.copy_secure().aws_secret_access_key, conf.aws_secret_access_key  # (None, "
             "'secret')\n"
             "    ConnConfFactory.create_or_get(conf.to_dict()).s3_key  # 'data/customers.csv'"}});
  // The frame does not survive to_dict, which writes df as None, so a configuration rebuilt from
  // that dict starts without one. A result written into df reaches the caller only through the
  // same object, which create_or_get preserves by returning an existing ConnConf as it is.
  document(m.attr("InMemoryConnConf"),
           {{"",
             "A data frame held in memory: InMemoryConnConf(df=frame). A JOIN step reads its right-hand\n"
             "frame from it; a SAVE step writes its result into df.\n"
             "Example:\n"
             "    orders = pd.DataFrame({\"customer_id\": [1, 2], \"total\": [10, 20]})\n"
             "    join = Step(StepType.JOIN, {\"CONN_CONF\": InMemoryConnConf(df=orders), "
             "\"JOIN_TECHNIQUE\": \"inner\",\n"
             "                                \"LEFT_KEY_COLUMN_NAME\": \"customer_id\", "
             "\"RIGHT_KEY_COLUMN_NAME\": \"customer_id\",\n"
             "                                \"JOIN_SUFFIX_FOR_OVERLAP\": \"_order\", "
             "\"JOIN_SUMMARY_COLUMN\": False})\n"
             "    joined = WrangleC().run_step(pd.read_csv(\"data/customers.csv\"), join)\n"
             "    joined[[\"name\", \"total\"]].values.tolist()  # [['Chloe Tanaka', 10], ['Priya "
             "Fischer', 20]]"}});
  // The ValueError for bad JSON needs no code in the factory: json.loads raises JSONDecodeError, a
  // subclass of ValueError. In the example the fields that the text leaves out, such as s3_key,
  // are None on the new object.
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
  // The lower-case names in the examples work because create upper-cases text before the lookup,
  // and to_dict then shows the value of the member, not the text that was passed in.
  document(m.attr("EngConf"),
           {{"",
             "The engine a Worker Node runs a worksheet on: the base of the engine configurations, its "
             "engine\n"
             "in engine (an MVLEng). EngConfFactory.create makes one.\n"
             "Example:\n"
             "    conf = EngConfFactory.create(\"pandas\")\n"
             "    type(conf), conf.engine, isinstance(conf, EngConf)  # (PandasEngConf, MVLEng.PANDAS, "
             "True)"},
            {"to_dict", "The configuration as a dict: {\"engine\": the engine's text}.\n"
                        "Example:\n"
                        "    SparkEngConf().to_dict(), EngConfFactory.create({\"engine\": "
                        "\"dask\"}).to_dict()  # ({'engine': 'SPARK'}, {'engine': 'DASK'})"}});
  // These pairs repeat kKinds in eng_conf.cpp and must be kept in step with it: a class added only
  // there gets no text of its own here, and a name listed only here makes m.attr raise while the
  // module loads.
  const char* const kinds[][2] = {{"AutoEngConf", "AUTO"},   {"PandasEngConf", "PANDAS"},
                                  {"DaskEngConf", "DASK"},   {"RapidsEngConf", "RAPIDS"},
                                  {"RapidsDaskEngConf", "RAPIDS_DASK"}, {"SparkEngConf", "SPARK"}};
  // The texts differ only in the class and member names, so they are put together here. For
  // {"DaskEngConf", "DASK"} the example line reads "DaskEngConf().engine, DaskEngConf().to_dict()
  // # (MVLEng.DASK, {'engine': 'DASK'})". The sum has to start with a std::string, as two C
  // strings cannot be added.
  for (const auto& k : kinds)
    py::setattr(m.attr(k[0]), "__doc__",
                py::str(std::string("The engine configuration of MVLEng.") + k[1] + ": " + k[0] + "() takes "
                        "no arguments.\nExample:\n    " + k[0] + "().engine, " + k[0] +
                        "().to_dict()  # (MVLEng." + k[1] + ", {'engine': '" + k[1] + "'})"));
  // The "is conf" example holds because create returns an EngConf unchanged instead of copying it,
  // so later changes to the result also show in the object passed in.
  document(m.attr("EngConfFactory"),
           {{"",
             "Makes engine configurations.\n"
             "Example:\n"
             "    type(EngConfFactory.create(\"DASK\"))  # DaskEngConf\n"
             "    EngConfFactory.create(MVLEng.SPARK).engine  # MVLEng.SPARK"},
            {"create",
             "An engine configuration from value: an EngConf as it is; an MVLEng member, its text (any "
             "case) or\n"
             "a dict {\"engine\": ...} gives the matching class; None gives AutoEngConf(). Raises "
             "ValueError\n"
             "\"... is not a valid EngConf\" for an unknown engine.\n"
             "Example:\n"
             "    EngConfFactory.create(\"rapids_dask\").engine, "
             "type(EngConfFactory.create(None)).__name__  # (MVLEng.RAPIDS_DASK, 'AutoEngConf')\n"
             "    conf = PandasEngConf()\n"
             "    EngConfFactory.create(conf) is conf, EngConfFactory.create({\"engine\": "
             "\"SPARK\"}).engine  # (True, MVLEng.SPARK)"}});
  // Both bases get these members from the same helper, common() in message.cpp, so one loop gives
  // them the same member texts and only the class text differs.
  for (const char* k : {"MVLRequest", "MVLResponse"}) {
    // The string_view compares characters; comparing k with the literal directly would compare two
    // addresses.
    bool request = std::string_view(k) == "MVLRequest";
    // "ASCII only" holds because json.dumps escapes other characters by default, and "meta" comes
    // first because message_to_dict inserts it first and dicts keep that order.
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
  // Only the class text is set, as the methods come from MVLResponse. With no fields to read,
  // from_dict on this class ignores all that the envelope holds, and op_result has to be set
  // separately.
  document(m.attr("EmptyResponse"),
           {{"",
             "A response without fields (EmptyResponse(op_result=None)): the answer to an empty reply "
             "and to a\n"
             "failed exchange, its op_result telling which."}});
}

}  // namespace mvl::req_base
