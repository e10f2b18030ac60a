// The docstrings of base_def's public classes and their members: what help()
// and an editor's hover show, and what the stubs carry.
#include "base_def_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::base_def {

void add_base_def_docs(py::module_& m) {
  document(m.attr("BaseDef"),
           {{"",
             "The package's constants: folders, file kinds, message limits, time limits and wait "
             "intervals,\n"
             "read as class attributes (BaseDef.API_DEFAULT_TIMEOUT_SEC). Tests may patch a wait "
             "constant:\n"
             "every module reads it at the moment of use."}});
  document(m.attr("OPResultErrorCode"),
           {{"",
             "The machine-readable cause an OPResult may carry in error_code, where a caller must react "
             "to it\n"
             "(OPT_IN_REQUIRED, DRY_RUN_OPERATION, UNAUTHORIZED_OPERATION, ACCESS_DENIED, SSO_ERROR).\n"
             "A member is its own name as text and compares equal to it.\n"
             "Example:\n"
             "    r = OPResult(error=True, msg=\"Not allowed\", "
             "error_code=OPResultErrorCode.ACCESS_DENIED)\n"
             "    r.success, r.error_code == \"ACCESS_DENIED\"  # (False, True)"}});
  document(m.attr("OPResult"),
           {{"",
             "How an operation ended, returned instead of raising for an expected failure: status "
             "(\"success\",\n"
             "\"warning\", \"error\", \"still_working\" or \"unknown\"), msg for the user, details (the "
             "trace text),\n"
             "error_code and worker_uuid. Built with keywords: success=True, error=True, ...; "
             "exc_info=True in\n"
             "an except block makes an error from the exception being handled. Raises AssertionError for "
             "two\n"
             "true flags or an unknown status.\n"
             "Example:\n"
             "    r = OPResult(success=True, msg=\"Loaded 7 rows\")\n"
             "    r.success, r.status, r.msgs  # (True, 'success', 'Loaded 7 rows')"},
            {"success",
             "True when status is \"success\". Setting True makes it \"success\", False \"error\"."},
            {"warning",
             "True when status is \"warning\". Setting True makes it \"warning\", False \"success\"."},
            {"error", "True when status is \"error\". Setting True makes it \"error\", False \"success\"."},
            {"still_working", "True when status is \"still_working\" (read-only)."},
            {"msgs",
             "msg, followed by \"\\n"
             "Details: \" and details when details is not empty (an absent msg reads\n"
             "\"None\" there); msg alone otherwise (None when there is none). Read-only.\n"
             "Example:\n"
             "    failed = OPResult(error=True, msg=\"Could not load\", details=\"no such file\")\n"
             "    failed.msgs  # 'Could not load\\nDetails: no such file'"},
            {"to_json",
             "The record as one line of JSON (worker_uuid, status, msg, details, error_code, in this "
             "order;\n"
             "ASCII only). OPResult.from_json reads it back.\n"
             "Example:\n"
             "    r = OPResult(success=True, msg=\"Loaded 4000 rows\")\n"
             "    back = OPResult.from_json(r.to_json())\n"
             "    back.success, back.msg  # (True, 'Loaded 4000 rows')"},
            {"from_json",
             "A new OPResult from the JSON text to_json writes (json_str), each member passed as the "
             "keyword\n"
             "of its name. Raises json.JSONDecodeError for bad JSON, TypeError for a top level that is "
             "not an\n"
             "object or a member that is no keyword, AssertionError for an unknown status."}});
  document(m.attr("Err"),
           {{"",
             "Texts of the exception being handled, and error and warning lines on standard error.\n"
             "Example:\n"
             "    try:\n"
             "        1 / 0\n"
             "    except ZeroDivisionError as e:\n"
             "        details = Err.get_ex_details(e)\n"
             "    details.splitlines()[0]  # 'ZeroDivisionError: division by zero'"},
            {"get_err_traceback",
             "The trace text of the exception being handled. Never raises: a failure gives \"Could not "
             "receive\n"
             "error details. \" and its text."},
            {"get_ex_details",
             "The type name of ex, \": \" and its text (nothing when ex is None), then a line break and "
             "the\n"
             "trace text of the exception being handled. Never raises, as get_err_traceback."},
            {"print_err",
             "Writes \"Error: \" and the message m to standard error, with the trace text of the "
             "exception\n"
             "being handled when e is given. Falls back to standard output when standard error fails."},
            {"print_warning", "Writes the message m and a line break to standard error, with no prefix."}});
  document(m.attr("MVLEng"),
           {{"",
             "The data engines a step runs on: AUTO, PANDAS, DASK, RAPIDS (cudf), RAPIDS_DASK "
             "(dask_cudf) and\n"
             "SPARK (pyspark.pandas). A member compares equal to its text; str() gives it in upper "
             "case.\n"
             "Example:\n"
             "    MVLEng.get_eng(pd.DataFrame())  # MVLEng.PANDAS\n"
             "    MVLEng.from_value(\"DASK\") is MVLEng.DASK  # True"},
            {"full_class_name",
             "The module-qualified name of the class of o, as the class's __module__ gives it (a pandas\n"
             "DataFrame: \"pandas.core.frame.DataFrame\" on pandas 2, \"pandas.DataFrame\" on pandas 3); the\n"
             "class name alone for a built-in type.\n"
             "Example:\n"
             "    from fractions import Fraction\n"
             "    MVLEng.full_class_name(Fraction(1, 2)), MVLEng.full_class_name(3)  # ('fractions.Fraction', "
             "'int')"},
            {"get_eng",
             "The engine of the data frame df, from its class's module and name. Raises AttributeError\n"
             "\"DataFrame type ... unknown.\" for an object of no engine.\n"
             "Example:\n"
             "    MVLEng.get_eng(pd.DataFrame({\"a\": [1]}))  # MVLEng.PANDAS\n"
             "    try:\n"
             "        MVLEng.get_eng([1, 2])\n"
             "    except AttributeError as e:\n"
             "        print(str(e).splitlines()[0])"}});
  document(m.attr("MVLConn"),
           {{"",
             "The kinds of data source and target a connection configuration names (DISK_FILE, "
             "NODE_FILE, S3,\n"
             "IN_MEMORY and the databases). A member compares equal to its text; from_value finds it by "
             "text.\n"
             "Example:\n"
             "    DiskFileConnConf(file_path=\"data/customers.csv\").conn_type  # MVLConn.DISK_FILE\n"
             "    MVLConn.from_value(\"S3\") is MVLConn.S3  # True"}});
  document(m.attr("MVLConnNames"),
           {{"", "The display names of the connection kinds."},
            {"get_name",
             "The display name of conn_type (an MVLConn member or its text). Raises ValueError \"... is "
             "not a\n"
             "valid connection type\" for another value, AssertionError for None or an empty text."}});
  document(m.attr("MVLConnIcons"),
           {{"", "The icon resource paths of the connection kinds."},
            {"get_icon_path",
             "The icon resource path of conn_type (an MVLConn member or its text). Raises ValueError "
             "\"... is\n"
             "not a valid connection type\" for another value, AssertionError for None or an empty text."}});
  document(m.attr("MVLFileType"),
           {{"", "The kinds of data file a load reads by its name: CSV, PART and PARQUET."},
            {"from_path",
             "The kind of the file path by its ending (\".csv\", \".part\", \".parquet\"; case matters), "
             "or None."}});
  document(m.attr("MVLCoreType"),
           {{"", "The formula catalogue's type names of Python types."},
            {"python_to_mvl_type",
             "The catalogue's type name (\"Text\", \"Integer\", \"Decimal\", ...) of the Python type "
             "name in a\n"
             "function's signature (\"str\", \"int\", \"float\", ...)."}});
  document(m.attr("MVLFunction"),
           {{"",
             "What the App shows of one formula function: MVLFunction(function_def) from a catalogue "
             "entry of\n"
             "eight positions, read as fields: category, name, description, example, help_url, "
             "keywords,\n"
             "arr_param (the parameters: name, types, description each) and return_type. Raises "
             "NameError\n"
             "when two parameters share a name.\n"
             "Example:\n"
             "    f = MVLFunction(WrangleC2.arr_fn[0])\n"
             "    f.name, f.category, f.return_type  # ('ABS', 'MATH', 'Integer, Decimal')"}});
  document(m.attr("MvlDeserializer"),
           {{"",
             "Rebuilds a saved object one attribute at a time; never raises for bad or missing data (it "
             "logs\n"
             "and leaves the attribute as the constructor set it)."},
            {"deserialize",
             "Sets new_instance's attribute property_name from serialized_dict[property_name]: as is, "
             "built by\n"
             "child_class.create_from_dict (each item when is_list), enum_class.from_value, or parsed as "
             "a date\n"
             "(is_date). A missing key or a value that cannot be read is logged and skipped. Raises "
             "TypeError\n"
             "when property_name is not text."},
            {"report_error",
             "Logs msg at error level, with the exception being handled when exc_info is true."},
            {"report_warning",
             "Logs msg at warning level, with the exception being handled when exc_info is true."}});
  document(m.attr("ResourceAddress"),
           {{"",
             "One object in a cloud object store: ResourceAddress(cloud, bucket, key), with the prefix "
             "of the\n"
             "key beside them as fields; str() gives the address on one line."}});
  document(m.attr("AWSResourceAddress"),
           {{"",
             "An S3 object's address: AWSResourceAddress(bucket, key), a ResourceAddress of cloud "
             "\"AWS\".\n"
             "Example:\n"
             "    address = AWSResourceAddress(\"my-bucket\", \"exports/2024/customers.csv\")\n"
             "    address.cloud, address.bucket, address.key  # ('AWS', 'my-bucket', "
             "'exports/2024/customers.csv')"}});
  document(m.attr("MVLException"), {{"", "The base of the package's own exceptions."}});
  document(m.attr("SSOException"),
           {{"",
             "Raised when the single sign-on credentials of a named AWS profile cannot be used (the "
             "token\n"
             "cannot be loaded or is not authorised); its one argument is the AWS library's error."}});
  document(m.attr("SdkInteraction"),
           {{"",
             "The yes-or-no question a host program puts to its user: subclass it and implement\n"
             "yes_no_question; the class itself cannot be created.\n"
             "Example:\n"
             "    class AlwaysYes(SdkInteraction):\n"
             "        def yes_no_question(self, msg, default_yes=True):\n"
             "            return True\n"
             "    AlwaysYes().yes_no_question(\"Launch a node?\")  # True"},
            {"yes_no_question",
             "Asks the user msg; default_yes is the answer a bare confirmation gives. Returns True for "
             "yes,\n"
             "False for no."}});
}

}  // namespace mvl::base_def
