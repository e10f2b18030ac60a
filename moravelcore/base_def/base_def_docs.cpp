// The docstrings of base_def's public classes and their members: what help()
// and an editor's hover show, and what the stubs carry.
#include "base_def_docs.hpp"

#include <mvl/docs.hpp>

#include <string>

namespace mvl::base_def {

namespace {

// The example both of MvlDeserializer's log calls show.
constexpr const char* kReportExample =
    "    import logging\n"
    "    seen = []\n"
    "    class Keep(logging.Handler):\n"
    "        def emit(self, record):\n"
    "            seen.append((record.levelname, record.getMessage()))\n"
    "    keep = Keep()\n"
    "    logging.getLogger(\"moravel\").addHandler(keep)\n"
    "    MvlDeserializer.report_warning(\"An unknown field was skipped\")\n"
    "    MvlDeserializer.report_error(\"A column could not be read\")\n"
    "    logging.getLogger(\"moravel\").removeHandler(keep)\n"
    "    seen  # [('WARNING', 'An unknown field was skipped'), ('ERROR', 'A column could not be read')]";

}  // namespace

// Attaches the texts class by class. An entry pairs a member name with its text, and an empty name
// stands for the class itself. m.attr raises AttributeError for a name the module lacks, so the
// classes must be in m before this runs, and a renamed class must be renamed here too.
// Neighbouring literals join without a break, so only a written \n ends a docstring line, while
// \\n leaves a backslash and an n for the Python code of an example. The comment behind an example
// line gives the expected result, which has to follow any change of behaviour.
void add_base_def_docs(py::module_& m) {
  // The quoted results repeat literals from make_base_def: the integer 3, the float 1.0 and the
  // text ".moravel". Changing one there makes this example wrong. The promise about patching holds
  // only while code reads a wait constant from the class when it needs it; a copy taken at import
  // time would break it.
  document(m.attr("BaseDef"),
           {{"",
             "The package's constants: folders, file kinds, message limits, time limits and wait "
             "intervals,\n"
             "read as class attributes (BaseDef.API_DEFAULT_TIMEOUT_SEC). Tests may patch a wait "
             "constant:\n"
             "every module reads it at the moment of use.\n"
             "Example:\n"
             "    BaseDef.RETRY_AFTER_CONNECTION_REFUSED, BaseDef.RETRY_SEC_AFTER_CONNECTION_REFUSED  # "
             "(3, 1.0)\n"
             "    BaseDef.CONFIG_DIR  # '.moravel'"}});
  // In the example error=True gives the status "error", so success is False. The second result is
  // True because a member compares equal to its own name as text. Callers may therefore test
  // error_code against either form, and a member whose text differed from its name would break
  // that.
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
  // The flags are views of the one status field, so switching a flag off has to choose another
  // status: success falls to "error", while warning and error fall to "success". still_working
  // offers no setter. The JSON pair depends on shared names: from_json passes each member as the
  // keyword of that name, so a field renamed on one side only would make from_json raise
  // TypeError. For msgs, "Could not load" and "no such file" are joined by a line break and
  // "Details: ".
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
             "True when status is \"success\". Setting True makes it \"success\", False \"error\".\n"
             "Example:\n"
             "    r = OPResult(success=True)\n"
             "    r.success = False\n"
             "    r.status, r.success, r.error  # ('error', False, True)"},
            {"warning",
             "True when status is \"warning\". Setting True makes it \"warning\", False \"success\".\n"
             "Example:\n"
             "    r = OPResult(warning=True, msg=\"2 rows skipped\")\n"
             "    r.warning, r.success  # (True, False)\n"
             "    r.warning = False\n"
             "    r.status  # 'success'"},
            {"error", "True when status is \"error\". Setting True makes it \"error\", False \"success\".\n"
                      "Example:\n"
                      "    r = OPResult(error=True, msg=\"Could not load\")\n"
                      "    r.error = False\n"
                      "    r.status, r.success  # ('success', True)"},
            {"still_working", "True when status is \"still_working\" (read-only).\n"
                              "Example:\n"
                              "    OPResult(status=\"still_working\").still_working, "
                              "OPResult(success=True).still_working  # (True, False)"},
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
             "object or a member that is no keyword, AssertionError for an unknown status.\n"
             "Example:\n"
             "    r = OPResult.from_json('{\"status\": \"error\", \"msg\": \"No such file\", "
             "\"error_code\": \"ACCESS_DENIED\"}')\n"
             "    r.error, r.msg, r.error_code  # (True, 'No such file', 'ACCESS_DENIED')"}});
  // The trace comes from the exception being handled, not from the argument, so these calls belong
  // inside the except block. That is why get_ex_details(None) starts with a line break: there is
  // no type line, only the break and the trace text. In the print_err result two blanks follow the
  // colon, one ending the prefix and one separating it from the message. The examples capture
  // output with redirect_stderr, which swaps sys.stderr, so they work only while the writer looks
  // sys.stderr up at the time of the call.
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
             "error details. \" and its text.\n"
             "Example:\n"
             "    try:\n"
             "        int(\"x\")\n"
             "    except ValueError:\n"
             "        trace = Err.get_err_traceback()\n"
             "    trace.splitlines()[0], trace.splitlines()[-1]  # ('Traceback (most recent call last):', "
             "\"ValueError: invalid literal for int() with base 10: 'x'\")"},
            {"get_ex_details",
             "The type name of ex, \": \" and its text (nothing when ex is None), then a line break and "
             "the\n"
             "trace text of the exception being handled. Never raises, as get_err_traceback.\n"
             "Example:\n"
             "    Err.get_ex_details(None).startswith(\"\\n\")  # True\n"
             "    try:\n"
             "        {}[\"region\"]\n"
             "    except KeyError as e:\n"
             "        details = Err.get_ex_details(e)\n"
             "    details.splitlines()[0]  # \"KeyError: 'region'\""},
            {"print_err",
             "Writes \"Error: \" and the message m to standard error, a blank between them (so two stand "
             "after the\n"
             "colon); with e given, \"Error: \", m and a line break, then the trace text of the exception "
             "being\n"
             "handled and an empty line. Falls back to standard output when standard error fails.\n"
             "Example:\n"
             "    import contextlib, io\n"
             "    printed = io.StringIO()\n"
             "    with contextlib.redirect_stderr(printed):\n"
             "        Err.print_err(\"Could not save\")\n"
             "    printed.getvalue()  # 'Error:  Could not save\\n'"},
            {"print_warning", "Writes the message m and a line break to standard error, with no prefix.\n"
                              "Example:\n"
                              "    import contextlib, io\n"
                              "    printed = io.StringIO()\n"
                              "    with contextlib.redirect_stderr(printed):\n"
                              "        Err.print_warning(\"Disk almost full\")\n"
                              "    printed.getvalue()  # 'Disk almost full\\n'"}});
  // The module part of the name matters because several of these libraries call their class
  // DataFrame; the class name alone could not tell pandas from cudf. It is also why the text gives
  // two spellings for pandas: the module a class reports can change between major versions, and a
  // lookup by that name has to know both. The example passes a plain list to get_eng to show the
  // failure, and prints just the first line of the message without stating a result.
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
  // The example tests from_value with "is", which is stricter than equality: the text "S3" must
  // yield the enum member itself, not an equal string. The first line shows the kind arriving from
  // a configuration object, whose conn_type is a member as well.
  document(m.attr("MVLConn"),
           {{"",
             "The kinds of data source and target a connection configuration names (DISK_FILE, "
             "NODE_FILE, S3,\n"
             "IN_MEMORY and the databases). A member compares equal to its text; from_value finds it by "
             "text.\n"
             "Example:\n"
             "    DiskFileConnConf(file_path=\"data/customers.csv\").conn_type  # MVLConn.DISK_FILE\n"
             "    MVLConn.from_value(\"S3\") is MVLConn.S3  # True"}});
  // dict(MVLConnNames.name_list) works only while name_list holds pairs of kind and display name,
  // so the shape of the list is part of what users see. get_name separates two failures: "FTP" is
  // a text but no known kind and gives ValueError, while None or an empty text counts as a
  // caller's mistake and gives AssertionError.
  document(m.attr("MVLConnNames"),
           {{"", "The display names of the connection kinds.\n"
                 "Example:\n"
                 "    dict(MVLConnNames.name_list)[MVLConn.NODE_FILE]  # 'Worker Node Files'"},
            {"get_name",
             "The display name of conn_type (an MVLConn member or its text). Raises ValueError \"... is "
             "not a\n"
             "valid connection type\" for another value, AssertionError for None or an empty text.\n"
             "Example:\n"
             "    MVLConnNames.get_name(MVLConn.S3), MVLConnNames.get_name(\"DISK_FILE\")  # ('Amazon S3', "
             "'Local Files')\n"
             "    try:\n"
             "        MVLConnNames.get_name(\"FTP\")\n"
             "    except ValueError as e:\n"
             "        print(e)  # FTP is not a valid connection type"}});
  // Follows the same contract as MVLConnNames, with the same two exceptions, so the two texts
  // should be changed together. A new connection kind needs an entry in both tables, or one of the
  // lookups refuses it. The leading ":/" is the form of a Qt resource path, not a path on disk, so
  // such a result cannot be opened as an ordinary file.
  document(m.attr("MVLConnIcons"),
           {{"", "The icon resource paths of the connection kinds.\n"
                 "Example:\n"
                 "    dict(MVLConnIcons.icon_path)[MVLConn.DISK_FILE]  # "
                 "':/rc/img/explorer_types/laptop.png'"},
            {"get_icon_path",
             "The icon resource path of conn_type (an MVLConn member or its text). Raises ValueError "
             "\"... is\n"
             "not a valid connection type\" for another value, AssertionError for None or an empty text.\n"
             "Example:\n"
             "    MVLConnIcons.get_icon_path(MVLConn.S3)  # ':/rc/img/explorer_types/amazon_s3.png'\n"
             "    MVLConnIcons.get_icon_path(\"S3\") == MVLConnIcons.get_icon_path(MVLConn.S3)  # True"}});
  // The examples cover the edges of the match. "out/part-0001.part" is PART because of its ending,
  // not because the name begins with "part". "DATA.CSV" gives None since case counts, and
  // "notes.txt" gives None since its ending is unknown. Neither raises, so a caller has to test
  // for None before using the result.
  document(m.attr("MVLFileType"),
           {{"", "The kinds of data file a load reads by its name: CSV, PART and PARQUET.\n"
                 "Example:\n"
                 "    MVLFileType.PARQUET, MVLFileType.PARQUET.value  # (MVLFileType.PARQUET, 'PARQUET')"},
            {"from_path",
             "The kind of the file path by its ending (\".csv\", \".part\", \".parquet\"; case matters), "
             "or None.\n"
             "Example:\n"
             "    MVLFileType.from_path(\"data/customers.csv\"), "
             "MVLFileType.from_path(\"out/part-0001.part\")  # (MVLFileType.CSV, MVLFileType.PART)\n"
             "    MVLFileType.from_path(\"DATA.CSV\") is None, MVLFileType.from_path(\"notes.txt\") is "
             "None  # (True, True)"}});
  // The argument is the name of a type as text, "str" and not the type str, since it comes from a
  // function's signature. "datetime" has an entry of its own, while "list" has none and falls back
  // to "Any". An unknown name therefore passes without an error, and a missing entry shows up only
  // as "Any" in the result.
  document(m.attr("MVLCoreType"),
           {{"", "The formula catalogue's type names of Python types.\n"
                 "Example:\n"
                 "    [MVLCoreType.python_to_mvl_type(t) for t in (\"str\", \"int\", \"float\", \"bool\")] "
                 " # ['Text', 'Integer', 'Decimal', 'Boolean']"},
            {"python_to_mvl_type",
             "The catalogue's type name (\"Text\", \"Integer\", \"Decimal\", ...) of the Python type name "
             "in a\n"
             "function's signature (\"str\", \"int\", \"float\", ...); \"Any\" for a name it does not "
             "know.\n"
             "Example:\n"
             "    MVLCoreType.python_to_mvl_type(\"datetime\"), MVLCoreType.python_to_mvl_type(\"list\")  "
             "# ('DateTime', 'Any')"}});
  // The fields are read by position, so the order given here is the order of the catalogue entry:
  // category comes first, name second and return_type last, eight in all. Inserting a position in
  // the middle would shift the fields behind it. The example expects 'ABS' from
  // WrangleC2.arr_fn[0], so it also depends on which function the catalogue lists first.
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
  // Put together at run time because kReportExample is a pointer, and the compiler joins only
  // neighbouring literals. The example logs a warning first and an error second, so its list holds
  // the WARNING pair before the ERROR pair.
  const std::string report_error =
      std::string("Logs msg at error level, with the exception being handled when exc_info is true.\n"
                  "Example:\n") +
      kReportExample;
  // Differs from the error text only in the level named; both end in the same example, so an edit
  // of kReportExample changes both docstrings. As a named local, like report_error, it keeps its
  // c_str() pointer valid until this function returns.
  const std::string report_warning =
      std::string("Logs msg at warning level, with the exception being handled when exc_info is true.\n"
                  "Example:\n") +
      kReportExample;
  // Two kinds of failure are kept apart. Bad or missing data is logged and leaves the attribute as
  // it was, so one damaged field does not stop the loading of the others; a property_name that is
  // not text is an error in the calling code and raises TypeError. In the first example "sales" is
  // stored as it is, while "DASK" passes through enum_class.from_value and ends as MVLEng.DASK. In
  // the second the dict is empty, so title keeps "untitled" from the constructor, which must
  // therefore set a usable default beforehand.
  document(m.attr("MvlDeserializer"),
           {{"",
             "Rebuilds a saved object one attribute at a time; never raises for bad or missing data (it "
             "logs\n"
             "and leaves the attribute as the constructor set it).\n"
             "Example:\n"
             "    class Saved:\n"
             "        def __init__(self):\n"
             "            self.name, self.engine = \"untitled\", MVLEng.PANDAS\n"
             "    saved = Saved()\n"
             "    MvlDeserializer.deserialize(saved, {\"name\": \"sales\", \"engine\": \"DASK\"}, "
             "\"name\")\n"
             "    MvlDeserializer.deserialize(saved, {\"name\": \"sales\", \"engine\": \"DASK\"}, "
             "\"engine\", enum_class=MVLEng)\n"
             "    saved.name, saved.engine  # ('sales', MVLEng.DASK)"},
            {"deserialize",
             "Sets new_instance's attribute property_name from serialized_dict[property_name]: as is, "
             "built by\n"
             "child_class.create_from_dict (each item when is_list), enum_class.from_value, or parsed as "
             "a date\n"
             "(is_date). A missing key or a value that cannot be read is logged and skipped. Raises "
             "TypeError\n"
             "when property_name is not text.\n"
             "Example:\n"
             "    class Saved:\n"
             "        def __init__(self):\n"
             "            self.title = \"untitled\"\n"
             "    saved = Saved()\n"
             "    MvlDeserializer.deserialize(saved, {}, \"title\")  # a missing key is logged, not "
             "raised\n"
             "    saved.title  # 'untitled'"},
            {"report_error", report_error.c_str()},
            {"report_warning", report_warning.c_str()}});
  // The example shows how prefix relates to the key: "exports/2024/customers.csv" gives
  // "exports/2024/", the part up to and including the last slash. The text from str() is quoted
  // exactly, with a colon after cloud and bucket but an equals sign after key, so a change of that
  // format has to be repeated here.
  document(m.attr("ResourceAddress"),
           {{"",
             "One object in a cloud object store: ResourceAddress(cloud, bucket, key), with the prefix "
             "of the\n"
             "key beside them as fields; str() gives the address on one line.\n"
             "Example:\n"
             "    address = ResourceAddress(\"AWS\", \"my-bucket\", \"exports/2024/customers.csv\")\n"
             "    address.prefix, str(address)  # ('exports/2024/', 'ResourceAddress - cloud: AWS bucket: "
             "my-bucket key = exports/2024/customers.csv')"}});
  // The constructor takes two arguments where the base class takes three, since the cloud is
  // fixed. The bucket therefore comes first here but second in ResourceAddress, which matters when
  // one class is exchanged for the other in code that passes arguments by position.
  document(m.attr("AWSResourceAddress"),
           {{"",
             "An S3 object's address: AWSResourceAddress(bucket, key), a ResourceAddress of cloud "
             "\"AWS\".\n"
             "Example:\n"
             "    address = AWSResourceAddress(\"my-bucket\", \"exports/2024/customers.csv\")\n"
             "    address.cloud, address.bucket, address.key  # ('AWS', 'my-bucket', "
             "'exports/2024/customers.csv')"}});
  // The example checks both ends of the chain: SSOException is caught by a handler for
  // MVLException, and MVLException by a handler for Exception. A caller can thus catch the
  // package's own errors as a group without catching unrelated ones.
  document(m.attr("MVLException"),
           {{"",
             "The base of the package's own exceptions.\n"
             "Example:\n"
             "    issubclass(SSOException, MVLException), issubclass(MVLException, Exception)  # (True, "
             "True)"}});
  // The library's error travels as args[0], so a handler that needs the precise cause must look
  // there and not at the type of the SSOException. The example prints the type's name,
  // SSOTokenLoadError, for a token that cannot be loaded; it needs an AWS profile of that name to
  // run, unlike the examples that use only values made on the spot.
  document(m.attr("SSOException"),
           {{"",
             "Raised when the single sign-on credentials of a named AWS profile cannot be used (the "
             "token\n"
             "cannot be loaded or is not authorised); its one argument is the AWS library's error.\n"
             "Example:\n"
             "    try:\n"
             "        AWSCloudAuth(aws_profile=\"ann-sso\").get_ready()\n"
             "    except SSOException as e:\n"
             "        print(type(e.args[0]).__name__)  # SSOTokenLoadError"}});
  // Only a subclass that implements yes_no_question can be created. The Ask example traces both
  // ways to an answer: the empty text stands for a bare confirmation and returns default_yes, here
  // False, while "yes" is lower-cased, begins with "y" and gives True whatever the default is. An
  // implementation has to honour default_yes, because the caller uses it to choose the answer for
  // a user who only confirms.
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
             "False for no.\n"
             "Example:\n"
             "    class Ask(SdkInteraction):\n"
             "        def __init__(self, answer):\n"
             "            self.answer = answer\n"
             "        def yes_no_question(self, msg, default_yes=True):\n"
             "            return default_yes if self.answer == \"\" else "
             "self.answer.lower().startswith(\"y\")\n"
             "    Ask(\"\").yes_no_question(\"Terminate the node?\", default_yes=False), "
             "Ask(\"yes\").yes_no_question(\"Terminate?\")  # (False, True)"}});
}

}  // namespace mvl::base_def
