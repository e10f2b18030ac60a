#include "err.hpp"

namespace mvl::base_def {

namespace {

const char* const kNoDetails = "Could not receive error details. ";

// Fetches the error a failed call left behind, as its text.
std::string failure_text(py::error_already_set& e) {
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

py::object get_ex_details(Args& a) {
  try {
    std::string text;
    if (!a[0].is_none()) text = type_name(a[0]) + ": " + mvl::str(a[0]);
    text += "\n" + format_exc();
    return py::str(text);
  } catch (py::error_already_set& e) {
    catch_only(e);
    return py::str(kNoDetails + failure_text(e));
  }
}

py::object print_err(Args& a) {
  py::handle m = a[0], e = a[1];
  try {
    if (!e.is_none())
      write_stderr("Error: " + mvl::str(m) + "\n" + err_traceback() + "\n");
    else
      // The two items of a print() call: "Error: ", a blank, the message.
      write_stderr("Error:  " + mvl::str(m) + "\n");
  } catch (py::error_already_set& failed) {
    catch_only(failed);
    write_stdout(mvl::str(m) + " " + mvl::str(e) + "\n");
  }
  return py::none();
}

}  // namespace

py::object make_err() {
  return ClassBuilder("Err", mod("base_def"))
      .static_method("get_err_traceback", {}, [](Args&) -> py::object { return py::str(err_traceback()); })
      .static_method("get_ex_details", {"ex"}, get_ex_details)
      .static_method("print_err", {"m", Param("e").none()}, print_err)
      .static_method("print_warning", {"m"},
                     [](Args& a) -> py::object {
                       write_stderr(mvl::str(a[0]) + "\n");
                       return py::none();
                     })
      .build();
}

}  // namespace mvl::base_def
