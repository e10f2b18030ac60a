#include "mvl_deserializer.hpp"

namespace mvl::base_def {

namespace {

// The package log lives in base_conf, which imports this module while it
// loads: it is looked up only when a report is made. Without it the message
// alone goes to stderr.
void report(const char* level, py::handle msg, py::handle exc_info) {
  try {
    py::object logger = pkg("base_conf").attr("log_manager_glbl").attr("get_logger")();
    logger.attr(level)(msg, py::arg("exc_info") = exc_info);
  } catch (py::error_already_set& e) {
    catch_only(e);
    write_stderr(mvl::str(msg) + "\n");
  } catch (std::exception&) {
    write_stderr(mvl::str(msg) + "\n");
  }
}

// Reports go through the class's own members, looked up at the moment of use.
void warn(const std::string& msg) {
  this_module()("MvlDeserializer").attr("report_warning")(msg, py::arg("exc_info") = false);
}
void error(const std::string& msg, bool exc_info) {
  this_module()("MvlDeserializer").attr("report_error")(msg, py::arg("exc_info") = exc_info);
}

// A class whose name cannot be read, for any ordinary reason, is reported
// as "Unknown".
std::string class_name(py::handle cls) {
  py::object n = try_host([&] { return mvl::attr_or(cls, "__name__", py::none()); },
                          [](py::error_already_set&) -> py::object { return py::none(); });
  return n.is_none() ? std::string("Unknown") : mvl::str(n);
}

// Whether a class offers the factory the deserializer calls; one whose
// lookup fails for any ordinary reason offers none and is reported.
bool offers(py::handle cls, const char* factory) {
  return try_host([&] { return mvl::has_attr(cls, factory); }, [](py::error_already_set&) { return false; });
}

// is_list and is_date are read as the host reads truth where they decide, so
// an error of theirs is reported as a failed deserialization.
void load(py::handle obj, py::handle d, py::handle prop, py::handle child, py::handle is_list, py::handle enm,
          py::handle is_date, const std::string& name) {
  if (d.is_none()) return warn("Potential deserialization issue: serialized_dict is none");
  if (PySequence_Contains(d.ptr(), prop.ptr()) != 1) {
    if (PyErr_Occurred()) throw py::error_already_set();
    return warn("Potential deserialization issue: " + name +
                " is not in serialized_dict\nAre you using a newer version of the App to load .mvl file?");
  }
  py::object stored = d[prop];
  if (stored.is_none()) return;
  PyObject* current = PyObject_GetAttr(obj.ptr(), prop.ptr());
  if (!current) {
    clear_only();
    return warn("Potential deserialization issue: Cannot find " + name + " in " + type_name(obj) +
                "\nAre you using an older App version to load a newer .mvl file?");
  }
  Py_DECREF(current);
  const bool has_child = !child.is_none(), has_enum = !enm.is_none();
  if (has_child) {
    host_assert(!has_enum, "Cannot use both child_class and enum_class");
    if (!offers(child, "create_from_dict"))
      return error("Deserialization failed for " + class_name(child) + " since it did not implement create_from_dict",
                   false);
  } else if (has_enum) {
    if (mvl::truthy(is_list)) return error("Enum lists are not implemented", false);
    if (!offers(enm, "from_value"))
      return error("Deserialization failed for " + class_name(enm) + " enum since it did not implement from_value",
                   false);
  }
  py::object value;
  if (mvl::truthy(is_list)) {
    // Built whole before it is set: a failing element leaves the old value.
    py::list items;
    for (py::handle el : stored) items.append(has_child ? child.attr("create_from_dict")(el) : py::reinterpret_borrow<py::object>(el));
    value = items;
  } else if (has_child) {
    value = child.attr("create_from_dict")(stored);
  } else if (has_enum) {
    value = enm.attr("from_value")(stored);
  } else if (mvl::truthy(is_date)) {
    value = pkg("util").attr("DateUtil").attr("parse")(stored);
    if (value.is_none()) return error("Couldn't convert date value : " + mvl::str(stored), false);
  } else {
    value = stored;
  }
  if (PyObject_SetAttr(obj.ptr(), prop.ptr(), value.ptr()) < 0) throw py::error_already_set();
}

void deserialize(py::handle new_instance, py::handle serialized_dict, py::handle property_name,
                 py::handle child_class, py::handle is_list, py::handle enum_class, py::handle is_date) {
  const std::string name = mvl::str(property_name);
  try {
    load(new_instance, serialized_dict, property_name, child_class, is_list, enum_class, is_date, name);
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    error("Could deserialize " + name, true);
  } catch (py::builtin_exception& e) {
    e.set_error();
    py::error_already_set err;
    Handling h(err);
    error("Could deserialize " + name, true);
  }
}

void report_error(py::handle msg, py::handle exc_info) { report("error", msg, exc_info); }
void report_warning(py::handle msg, py::handle exc_info) { report("warning", msg, exc_info); }

}  // namespace

py::object make_mvl_deserializer() {
  return ClassBuilder("MvlDeserializer", mod("base_def"))
      .static_method("deserialize",
                     {"new_instance", "serialized_dict", Param("property_name").str(), Param("child_class").none(),
                      Param("is_list").def(py::bool_(false)), Param("enum_class").none(),
                      Param("is_date").def(py::bool_(false)), varargs(), varkw()},
                     impl<&deserialize>)
      .static_method("report_error", {Param("msg").str(), Param("exc_info").def(py::bool_(true))},
                     impl<&report_error>)
      .static_method("report_warning", {Param("msg").str(), Param("exc_info").def(py::bool_(false))},
                     impl<&report_warning>)
      .build();
}

}  // namespace mvl::base_def
