#include "code_step.hpp"

#include <mvl/step_code.hpp>

#include "param_shapes.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

// The leading blanks and tabs of a line.
size_t indent_len(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return i;
}

bool starts_def(const std::string& line, size_t at) {
  auto word = [&](const char* w, size_t p) {
    size_t n = std::char_traits<char>::length(w);
    return line.compare(p, n, w) == 0 && p + n < line.size() && (line[p + n] == ' ' || line[p + n] == '\t');
  };
  if (word("def", at)) return true;
  if (word("async", at)) {
    size_t p = at + 5;
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    return word("def", p);
  }
  return false;
}

// The indentation of the first line that starts a function definition is
// removed where it prefixes a line; nothing inside a line is touched.
py::object remove_indents(py::handle code) {
  py::object lines = code.attr("splitlines")();
  std::vector<std::string> v;
  for (py::handle l : lines) v.push_back(py::cast<std::string>(l));
  std::string indent;
  for (const std::string& l : v) {
    size_t n = indent_len(l);
    if (starts_def(l, n)) {
      indent = l.substr(0, n);
      break;
    }
  }
  std::string out;
  for (const std::string& l : v) {
    if (!indent.empty() && l.compare(0, indent.size(), indent) == 0)
      out.append(l, indent.size(), std::string::npos);
    else
      out.append(l);
    out.push_back('\n');
  }
  return py::str(out);
}

py::object run_code(py::handle df, py::handle step) {
  // Only text: the review shows exactly this text (or what it decodes to).
  py::object text = mvl::step_code_text(step.attr("step_params"), "RUN_CODE", "CODE_BLOCK");
  py::object encoded = param(step, "CODE_BLOCK_IS_ENCODED");
  if (truthy(encoded)) {
    try {
      text = mvl::attr("base64", "b64decode")(text).attr("decode")("utf-8");
    } catch (py::error_already_set& e) {
      // binascii.Error and UnicodeDecodeError are both ValueErrors.
      mvl::catch_only(e, PyExc_ValueError);
      const std::string why = " (" + mvl::str(e.value()) + ")";
      // A text or another value read as true ("yes", "false") is named as
      // the flag it is not; one that decodes runs as it always has.
      if (!is_flag(encoded))
        mvl::type_error("RUN_CODE step parameter CODE_BLOCK_IS_ENCODED must be a flag, True when CODE_BLOCK is "
                        "the code's UTF-8 in base64 and False when it is the code itself; got " +
                        mvl::type_name(encoded) + " " + mvl::repr(encoded) +
                        ", and CODE_BLOCK is no base64 of a text" + why);
      mvl::value_error("RUN_CODE step parameter CODE_BLOCK_IS_ENCODED is True, but CODE_BLOCK is no base64 of a "
                       "text; give False for the code itself" + why);
    }
  }
  text = remove_indents(text);
  // Said explicitly: a public function wins over a leading "_helper".
  py::object name = mvl::pkg("steps").attr("Step").attr("get_method_name_in_code")(text, false);
  if (!truthy(name))
    mvl::attribute_error(
        "Could not locate a main function name not starting with underscore (_) e.g.\n def "
        "some_function(df): \n"
        "    return df");
  std::string fname = mvl::str(name);

  // A private copy of the module namespace: one step's code cannot rebind
  // names that later steps (or this module) see.
  py::dict ns = this_module().dict().attr("copy")();
  py::list registry;
  ns["__func_registry"] = registry;
  py::str source(mvl::str(text) + "\n\n__func_registry.append(" + fname + ")");

  // The user's code runs under the host's own pandas options: none is set
  // for it, as none could be for one thread without reaching every other.
  // The frames the steps hand on record no frame they came from, so the
  // code's own assignments into the frame it is given never warn.
  py::object compiled = mvl::attr("builtins", "compile")(source, "<custom code>", "exec");
  mvl::attr("builtins", "exec")(compiled, ns);
  if (py::len(registry) != 1) mvl::system_error("Could not register function " + fname + "(). Please try again");
  py::object result = registry[0](df);
  try {
    return result.attr("reset_index")(py::arg("drop") = true);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    mvl::write_stderr("Could not reset index. " + mvl::str(e.value()) + "\n");
    return result;
  }
}

py::object custom_function_code(py::handle f) {
  if (!PyCallable_Check(f.ptr())) return py::str("");
  try {
    return mvl::attr("inspect", "getsource")(f);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    mvl::write_stdout(
        "Could not capture code, and therefore cannot create a step. Code execution completed as usual. " +
        mvl::str(e.value()) + "\n");
    return py::str("");
  }
}

}  // namespace

void add_code_step(mvl::ClassBuilder& cb) {
  cb.static_method("remove_indents", {mvl::Param("code").str()}, impl<&remove_indents>);
  cb.static_method("_step_run_code", {"df", "step"}, impl<&run_code>);
  cb.static_method("_get_custom_function_code", {"custom_function"}, impl<&custom_function_code>);
}

}  // namespace mvl::wrangle
