// UDF registration code, the code-registered UDF list, UDF metadata and the
// UDF library listing.
#include "udf_library.hpp"

#include <string>

#include "step_access.hpp"

namespace mvl::wrangle {

// Turns user-written Python functions into two things: a block of text that defines them for
// formulas, and catalogue entries that list them. Listing goes from populate_arr_udf_related
// through a scan of the UDF folder to the metadata of each file, where the source is read,
// validated and named, then executed so that its signature and docstring can be taken apart. A
// rejected file is reported on stdout and yields a pair of None, which the scan skips. Functions
// registered from code take a separate path and are kept as source text in _arr_non_gui_udf_code.
py::str udf_registration_code(py::handle udf_codes) {
  py::object get_name = mvl::pkg("steps").attr("Step").attr("get_method_name_in_code");
  std::string code, dictionary;
  for (py::handle src : udf_codes) {
    if (!PyUnicode_Check(src.ptr())) mvl::type_error("UDF sources must be text, not " + mvl::type_name(src));
    // The two line breaks start the next def on a line of its own, even when a source lacks a
    // final line break.
    code += py::cast<std::string>(src) + "\n\n";
    std::string name = mvl::str(get_name(src));
    // These lines are kept apart and joined after all the definitions, because each evaluates a
    // function's name: udf_half gives "__udf_dict['udf_half'] = udf_half". An empty list gives an
    // empty text, a case run_step tests for.
    dictionary += "__udf_dict['" + name + "'] = " + name + "\n";
  }
  size_t at = code.find("datetime");
  if (at != std::string::npos && at > 0) code = "from datetime import datetime\n" + code;
  return py::str(code + dictionary);
}

namespace {

// Positions are Python's, counted in characters, with -1 for not found; cut takes positions of the
// same kind.
long find(py::handle s, const char* sub) { return py::cast<long>(s.attr("find")(sub)); }
long find_from(py::handle s, const char* sub, long from) { return py::cast<long>(s.attr("find")(sub, from)); }
py::object cut(py::handle s, long from, py::object to) {
  return py::reinterpret_borrow<py::object>(s)[mvl::attr("builtins", "slice")(from, to)];
}
py::object strip(py::handle s) { return s.attr("strip")(); }
py::object mvl_type(py::handle text) {
  return mvl::pkg("base_def").attr("MVLCoreType").attr("python_to_mvl_type")(text);
}

// Steps 4 to 11 of the description: the function entry of one UDF source.
py::object describe(py::handle source, py::handle func_name) {
  // A fresh namespace per file (a copy of the module's names, which UDF
  // annotations may use): one file cannot rebind what others or the module see.
  py::dict ns = this_module().dict().attr("copy")();
  // Running the def evaluates its default values, so a default that fails raises here, and
  // udf_metadata reports the file.
  mvl::attr("builtins", "exec")(source, ns);
  py::object fn = ns[func_name];
  py::str sig(mvl::attr("inspect", "signature")(fn));
  // A function without a docstring gives the text "None", which holds no colon, so the searches
  // below find nothing and "No description" stands.
  py::str doc(fn.attr("__doc__"));

  // For "(x: int, y=2) -> float" the return type is read from " float", and the items become "x:
  // int" and " y=2".
  long arrow = find(sig, "->");
  py::object return_type = arrow > 0 ? mvl_type(cut(sig, arrow + 2, py::none())) : py::str("Any");
  py::object items = arrow > 0 ? cut(sig, 0, py::int_(arrow)) : py::object(sig);
  items = strip(items.attr("replace")("(", "").attr("replace")(")", "")).attr("split")(",");

  py::list params;
  for (py::handle it : items) {
    py::object item = py::reinterpret_borrow<py::object>(it);
    py::object def_text = py::str("");
    // The default is cut off before the colon is looked for, so a colon inside a default is not
    // taken for the start of a type. " y=2" gives the default "2" and the name "y".
    long eq = find(item, "=");
    if (eq > 0) {
      def_text = strip(cut(item, eq + 1, py::none()));
      item = cut(item, 0, py::int_(eq));
    }
    py::object name, type;
    long colon = find(item, ":");
    if (colon > 0) {
      name = strip(cut(item, 0, py::int_(colon)));
      type = mvl_type(strip(cut(item, colon + 1, py::none())));
    } else {
      name = strip(item);
      type = py::str("Any");
    }
    // The docstring holds the bare name, so the key is built before a "!" may be put in front of
    // it below.
    std::string key = ":param " + mvl::str(name) + ":";
    std::string desc = "No description";
    long kp = find(doc, key.c_str());
    if (kp > 0) {
      long nl = find_from(doc, "\n", kp);
      // A last line without a line break runs to the end of the docstring.
      py::object end = nl >= 0 ? py::object(py::int_(nl)) : py::object(py::none());
      // The key is measured as Python text because find counts characters, while the std::string's
      // size counts bytes.
      desc = mvl::str(strip(cut(doc, kp + static_cast<long>(py::len(py::str(key))), end)));
    }
    // With no docstring text, y=2 is described as "(Default=2) No description"; a parameter
    // without a default is marked in its name instead, x becoming "!x".
    if (py::len(def_text) > 0)
      desc = "(Default=" + mvl::str(def_text) + ") " + desc;
    else
      name = py::str("!" + mvl::str(name));
    // Parameter entries are lists, like the catalogue's.
    py::list p;
    p.append(name);
    p.append(type);
    p.append(py::str(desc));
    params.append(p);
  }

  std::string description = "No description";
  // The summary is what precedes the first colon: "Halves x. :param x: a number" gives "Halves x.
  // " before stripping.
  long first_colon = find(doc, ":");
  if (py::len(doc) > 0 && first_colon > 0) description = mvl::str(strip(cut(doc, 0, py::int_(first_colon))));
  long ret = find(doc, ":return:");
  if (ret >= 0) {
    long nl = find_from(doc, "\n", ret + 8);
    if (nl >= 0) description += "\nReturns: " + mvl::str(strip(cut(doc, ret + 8, py::int_(nl))));
  }
  py::list entry;
  // The order of the items matters: populate_arr_udf_related sorts by item 1, the upper-case name.
  entry.append(py::str("UDF"));
  entry.append(func_name.attr("upper")());
  entry.append(py::str(description));
  entry.append(py::str(""));
  entry.append(py::str(""));
  entry.append(py::str(""));
  entry.append(params);
  entry.append(return_type);
  return entry;
}

py::object udf_metadata(py::handle path) {
  py::tuple nothing = py::make_tuple(py::none(), py::none());
  py::object source, func_name;
  try {
    py::object f = mvl::attr("builtins", "open")(path, "r");
    {
      // The inner block destroys closing right after the read, before the source is validated.
      HostContext closing(f);
      source = f.attr("read")();
    }
    py::object err = validate_udf(source);
    if (py::len(err) > 0) {
      mvl::write_stdout("UDF not valid " + mvl::str(path) + "\n" + mvl::str(err) + "\n");
      return nothing;
    }
    func_name = mvl::pkg("steps").attr("Step").attr("get_method_name_in_code")(source);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    mvl::write_stdout(mvl::str(e.value()) + "\n");
    return nothing;
  }
  try {
    return py::make_tuple(describe(source, func_name), source);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    mvl::write_stdout("UDF not valid " + mvl::str(path) + "\n" + mvl::str(e.value()) + "\n");
    return nothing;
  }
}

py::object udf_lists() {
  py::list entries, sources;
  py::object base = mvl::pkg("base_def").attr("BaseDef");
  py::object join = mvl::attr("os.path", "join");
  py::object folder =
      join(mvl::attr("os.path", "expanduser")("~"), base.attr("WORKING_DIR"), base.attr("UDF_PATH"));
  if (!truthy(mvl::attr("os.path", "exists")(folder))) return py::make_tuple(entries, sources);
  py::object names;
  try {
    names = mvl::attr("os", "listdir")(folder);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, PyExc_OSError);
    return py::make_tuple(entries, sources);
  }
  py::object match = mvl::attr("fnmatch", "fnmatch");
  // Looked up on the class, so a replacement set there is used instead of udf_metadata.
  py::object describe_file = this_module()("WrangleC").attr("_get_udf_function_metadata");
  for (py::handle n : names) {
    if (!truthy(match(n, "*.py"))) continue;
    py::tuple r = describe_file(join(folder, n));
    py::object entry = r[0], source = r[1];
    // Both lists grow together or not at all, so entries[i] describes sources[i].
    if (entry.is_none() || source.is_none() || !truthy(entry)) continue;
    entries.append(entry);
    sources.append(source);
  }
  return py::make_tuple(entries, sources);
}

void populate_arr_udf_related(py::handle self) {
  py::tuple lists = self.attr("_get_udf_lists")();
  self.attr("arr_udf_code") = lists[1];
  py::list arr_udf = self.attr("arr_udf");
  // Emptied in place, so whoever holds the list sees the new listing, and before the early return,
  // so an empty folder leaves no old records.
  arr_udf.attr("clear")();
  py::object entries = lists[0];
  if (!truthy(entries)) return;
  py::object key = mvl::attr("operator", "itemgetter")(1);
  // Only the entries are sorted; arr_udf_code keeps the folder's order, so the two must not be
  // paired by index.
  py::object sorted = mvl::attr("builtins", "sorted")(entries, py::arg("key") = key);
  py::object make = mvl::pkg("base_def").attr("MVLFunction");
  for (py::handle e : sorted) arr_udf.append(make(e));
}

void register_udf_code(py::handle self, py::handle udf) {
  if (!PyCallable_Check(udf.ptr())) mvl::attribute_error("The passed parameter is not a function");
  py::object code = mvl::attr("inspect", "getsource")(udf);
  // This refers to the executor's own list, so the append is seen there. A function registered
  // twice is kept twice.
  py::list registered = self.attr("_arr_non_gui_udf_code");
  registered.append(code);
}

py::object get_registered_udf_code_list(py::handle self) { return self.attr("_arr_non_gui_udf_code"); }

void reset_registered_udf_code_list(py::handle self) { self.attr("_arr_non_gui_udf_code") = py::list(); }

}  // namespace

void add_udf_listing(mvl::ClassBuilder& cb) {
  cb.method("populate_arr_udf_related", {"self"}, impl<&populate_arr_udf_related>);
}

void add_udf_registration_code(mvl::ClassBuilder& cb) {
  cb.static_method("_get_udf_registration_code", {mvl::Param("arr_udf_code").posonly()},
                   impl<&udf_registration_code>);
}

void add_udf_code_registry(mvl::ClassBuilder& cb) {
  cb.method("register_udf_code", {"self", "udf"}, impl<&register_udf_code>);
  cb.method("get_registered_udf_code_list", {"self"}, impl<&get_registered_udf_code_list>);
  cb.method("reset_registered_udf_code_list", {"self"}, impl<&reset_registered_udf_code_list>);
}

// udf_lists and populate_arr_udf_related call these by their registered names, so a rename must
// reach those lookups too.
void add_udf_metadata(mvl::ClassBuilder& cb) {
  cb.static_method("_get_udf_function_metadata", {mvl::Param("udf_file_path").str().posonly()},
                   impl<&udf_metadata>);
  cb.static_method("_get_udf_lists", {}, impl<&udf_lists>);
}

}  // namespace mvl::wrangle
