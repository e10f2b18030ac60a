/*
 * Turns the exception being handled into text and writes error and warning lines, as static
 * methods of one class. Both text getters rest on format_exc and, when formatting itself raises,
 * return a fixed sentence plus whatever failure_text can read from the new error. print_err takes
 * its traceback from err_traceback, so it gets that fallback too.
 */
#include "err.hpp"

namespace mvl::base_def {

namespace {

const char* const kNoDetails = "Could not receive error details. ";

// Fetches the error a failed call left behind, as its text.
std::string failure_text(py::error_already_set& e) {
  // Converting an exception to text can run its own __str__, which may raise in turn; a fixed text
  // then stands in.
  try {
    return mvl::str(e.value());
  } catch (py::error_already_set& unprintable) {
    catch_only(unprintable);
    return "unprintable error";
  } catch (const std::exception&) {  // a text the host cannot encode
    return "unprintable error";
  }
}

std::string err_traceback() {
  try {
    return format_exc();
  } catch (py::error_already_set& e) {
    catch_only(e);
    return kNoDetails + failure_text(e);
  }
}

py::object get_err_traceback() { return py::str(err_traceback()); }

py::object get_ex_details(py::handle ex) {
  try {
    std::string text;
    // None skips the type and message, so the text then starts with the newline.
    if (!ex.is_none()) text = type_name(ex) + ": " + mvl::str(ex);
    text += "\n" + format_exc();
    return py::str(text);
  } catch (py::error_already_set& e) {
    catch_only(e);
    return py::str(kNoDetails + failure_text(e));
  }
}

void print_err(py::handle m, py::handle e) {
  try {
    if (!e.is_none())
      write_stderr("Error: " + mvl::str(m) + "\n" + err_traceback() + "\n");
    else
      // The two items of a print() call: "Error: ", a blank, the message.
      write_stderr("Error:  " + mvl::str(m) + "\n");
  } catch (py::error_already_set& failed) {
    catch_only(failed);
    // The fallback line carries the exception's own text but no traceback.
    write_stdout(mvl::str(m) + " " + mvl::str(e) + "\n");
  }
}

void print_warning(py::handle m) { write_stderr(mvl::str(m) + "\n"); }

}  // namespace

py::object make_err() {
  return ClassBuilder("Err", mod("base_def"))
      .static_method("get_err_traceback", {}, impl<&get_err_traceback>)
      .static_method("get_ex_details", {"ex"}, impl<&get_ex_details>)
      .static_method("print_err", {"m", Param("e").none()}, impl<&print_err>)
      .static_method("print_warning", {"m"}, impl<&print_warning>)
      .build();
}

}  // namespace mvl::base_def
