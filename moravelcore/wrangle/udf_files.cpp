// UDF files in the UDF folder, their validation and name parsing.
#include <mvl/files.hpp>
#include <string>

#include "formula_translate.hpp"
#include "step_access.hpp"
#include "udf_library.hpp"

namespace mvl::wrangle {

namespace {

py::object path_join(std::initializer_list<py::object> parts) {
  py::tuple t(parts.size());
  size_t i = 0;
  for (const py::object& p : parts) t[i++] = p;
  return mvl::attr("os.path", "join")(*t);
}

// home, BaseDef.WORKING_DIR, BaseDef.UDF_PATH (WORKING_DIR is absolute, so
// the join lands in its "udf" folder).
py::object udf_folder() {
  py::object base = mvl::pkg("base_def").attr("BaseDef");
  py::object home = mvl::attr("os.path", "expanduser")("~");
  return path_join({home, base.attr("WORKING_DIR"), base.attr("UDF_PATH")});
}

// A UDF name is one file-name component of the UDF folder. The same rule
// (lower-cased, ".py" appended) serves save, get and delete, so a saved UDF
// is found and deleted under the name it was saved with.
py::object udf_file(py::handle name) {
  py::object lowered = name.attr("lower")();  // None fails here with the host's error
  std::string n = py::cast<std::string>(lowered);
  py::object os = mvl::imp("os");
  std::string sep = mvl::str(os.attr("sep"));
  py::object alt = os.attr("altsep");
  bool bad = n.empty() || n == "." || n == ".." || n.find('\0') != std::string::npos ||
             n.find('/') != std::string::npos || n.find(sep) != std::string::npos ||
             (!alt.is_none() && n.find(mvl::str(alt)) != std::string::npos) ||
             truthy(mvl::attr("os.path", "isabs")(lowered)) ||
             truthy(mvl::attr("os.path", "splitdrive")(lowered)[py::int_(0)]);
  if (bad)
    mvl::value_error("Invalid UDF name " + mvl::repr(name) +
                     ": a UDF name must be a single file name inside the UDF folder");
  return path_join({udf_folder(), py::str(n + ".py")});
}

bool exists(py::handle path) { return truthy(mvl::attr("os.path", "exists")(path)); }

py::object read_text(py::handle path) { return mvl::read_file(path, "r"); }

py::object get_udf_code(py::handle name) {
  py::object path = udf_file(name);
  if (!exists(path)) return py::str("");
  return read_text(path);
}

py::object delete_udf(py::handle name) {
  py::object path = udf_file(name);
  if (!exists(path)) return py::bool_(false);
  mvl::attr("os", "remove")(path);
  return py::bool_(true);
}

// Written through a temporary file in the same folder and renamed over the
// old one, so a failed write leaves the former content in place.
py::object save_udf(py::handle name, py::handle code) {
  if (py::handle(name).is_none()) mvl::type_error("UDF name must be text, not None");
  if (py::handle(code).is_none()) mvl::type_error("UDF code must be text, not None");
  py::object target = udf_file(name);
  py::object folder = udf_folder();
  // A fresh home holds neither the working folder nor the UDF folder; two
  // processes may save the first UDF at once.
  if (!exists(folder)) mvl::attr("os", "makedirs")(folder, py::arg("exist_ok") = true);
  mvl::write_private(target, code);
  return py::none();
}

py::object get_udf_name(py::handle code) {
  if (!PyUnicode_Check(code.ptr())) mvl::type_error("UDF code must be text, not " + mvl::type_name(code));
  U32 s = to_u32(code);
  size_t p = s.find(U'(');
  // The host's slice [4:p], with p = -1 standing for the last character.
  size_t end = p == U32::npos ? (s.empty() ? 0 : s.size() - 1) : p;
  U32 name = end > 4 ? s.substr(4, end - 4) : U32();
  if (name.empty()) mvl::attribute_error("Could not parse UDF code:\n" + py::cast<std::string>(code));
  return from_u32(name);
}

}  // namespace

py::str validate_udf(py::handle code) {
  py::object lines = code.attr("splitlines")();
  long defs = 0;
  bool outside = false;
  for (py::handle l : lines) {
    std::string line = py::cast<std::string>(l);
    bool is_def = line.rfind("def ", 0) == 0;
    if (is_def) ++defs;
    if (!line.empty() && !is_def && line[0] != ' ' && line[0] != '\t' &&
        py::len(l.attr("lstrip")()) == py::len(l))
      outside = true;
  }
  std::string name = mvl::str(mvl::pkg("steps").attr("Step").attr("get_method_name_in_code")(code));
  std::string err;
  if (defs != 1) err += "UDFs can should have one function defined. " + std::to_string(defs) + " was found\n";
  if (outside) err += "UDFs cannot have code or comments outside of function definition\n";
  if (name.rfind("udf_", 0) != 0) err += "UDFs need to start with the name udf_\n";
  return py::str(err);
}

void add_validate_udf(mvl::ClassBuilder& cb) {
  cb.static_method("validate_udf", {mvl::Param("code").str().posonly()}, impl<&validate_udf>);
}

void add_udf_name(mvl::ClassBuilder& cb) {
  cb.static_method("_get_udf_name", {mvl::Param("udf_code").str().posonly()}, impl<&get_udf_name>);
}

void add_udf_files(mvl::ClassBuilder& cb) {
  cb.static_method("get_udf_code", {mvl::Param("udf_name").str().posonly()}, impl<&get_udf_code>);
  cb.static_method("delete_udf", {mvl::Param("udf_name").str().posonly()}, impl<&delete_udf>);
  cb.static_method("save_udf", {mvl::Param("udf_name").str(), mvl::Param("udf_code").str()}, impl<&save_udf>);
}

}  // namespace mvl::wrangle
