// The steps of a worksheet file that this version cannot read (a kind or a key
// of a newer version, or a step that does not pass its check): kept as they
// were read, never replayed, and written back in their places when the
// worksheet is saved, so opening and saving a file loses none of its steps.
#include "unread_steps.hpp"

namespace mvl::wbk {

namespace {

bool is_member_text(const char* enum_name, py::handle value) {
  if (!PyUnicode_Check(value.ptr())) return false;
  py::object members = mvl::pkg("steps").attr(enum_name).attr("__members__");
  int r = PySequence_Contains(members.ptr(), value.ptr());
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

std::string shown(py::handle v) { return PyUnicode_Check(v.ptr()) ? mvl::str(v) : mvl::str(py::repr(v)); }

}  // namespace

std::string unknown_keys(py::handle step_dict) {
  if (!PyDict_Check(step_dict.ptr())) return "";
  PyObject* params = PyDict_GetItemString(step_dict.ptr(), "step_params");
  if (!params || !PyDict_Check(params)) return "";
  std::vector<std::string> keys;
  for (auto kv : py::reinterpret_borrow<py::dict>(params))
    if (!is_member_text("StepParam", kv.first)) keys.push_back(shown(kv.first));
  if (keys.empty()) return "";
  std::string out = keys.size() == 1 ? "unknown key " : "unknown keys ";
  for (size_t i = 0; i < keys.size(); ++i)
    out += (i == 0 ? "" : i + 1 == keys.size() ? " and " : ", ") + keys[i];
  return out;
}

std::string keep_other_fields(py::handle step, py::handle step_dict) {
  if (!PyDict_Check(step_dict.ptr())) return "";
  for (auto kv : py::reinterpret_borrow<py::dict>(step_dict)) {
    if (!PyUnicode_Check(kv.first.ptr())) return "unknown field " + shown(kv.first);
    const std::string name = mvl::str(kv.first);
    if (name == "step_type" || name == "step_params" || name == "run_on_node") continue;
    if (mvl::has_attr(step, name.c_str())) return "unknown field " + name;
    py::setattr(step, kv.first, kv.second);
  }
  return "";
}

void keep_unread_fields(py::handle rec, py::handle rec_dict) {
  if (!PyDict_Check(rec_dict.ptr())) return;
  for (auto kv : py::reinterpret_borrow<py::dict>(rec_dict))
    if (PyUnicode_Check(kv.first.ptr()) && !mvl::has_attr(rec, mvl::str(kv.first).c_str()))
      py::setattr(rec, kv.first, kv.second);
}

std::string unread_reason(py::handle step_dict, const std::string& error) {
  if (!PyDict_Check(step_dict.ptr())) return "not a step dictionary (" + mvl::type_name(step_dict) + ")";
  PyObject* kind = PyDict_GetItemString(step_dict.ptr(), "step_type");
  if (!kind || kind == Py_None) return "no kind";
  if (!is_member_text("StepType", kind)) return "unknown kind";
  std::string keys = unknown_keys(step_dict);
  if (!keys.empty()) return keys;
  PyObject* params = PyDict_GetItemString(step_dict.ptr(), "step_params");
  if (params && !PyDict_Check(params))
    return "its step_params is " + mvl::type_name(params) + ", not a mapping of parameters";
  return error.empty() ? std::string("it could not be read (the log says why)") : error;
}

std::string unread_kind(py::handle step_dict) {
  if (!PyDict_Check(step_dict.ptr())) return "";
  PyObject* kind = PyDict_GetItemString(step_dict.ptr(), "step_type");
  if (!kind || kind == Py_None) return "";
  return shown(kind);
}

py::dict unread_record(py::object where, py::handle step_dict, const std::string& reason) {
  py::dict r;
  r["position"] = std::move(where);
  r["step_dict"] = step_dict;
  r["reason"] = py::str(reason);
  return r;
}

py::object unread_steps_of(py::handle wbk) {
  PyObject* held = PyObject_GetAttrString(wbk.ptr(), kUnreadField);
  if (!held) {
    mvl::clear_only();
    return py::none();
  }
  py::object list = py::reinterpret_steal<py::object>(held);
  if (!PyList_Check(list.ptr()) || PyList_GET_SIZE(list.ptr()) == 0) return py::none();
  return list;
}

py::object with_unread_steps(py::handle held, py::handle steps) {
  if (held.is_none() || !PyList_Check(steps.ptr())) return py::reinterpret_borrow<py::object>(steps);
  py::list out;
  for (py::handle s : steps) out.append(s);
  bool added = false;
  // Records are kept in file order, so each goes back where it stood among
  // the steps before it; a list that has since grown shorter takes the rest
  // at its end.
  for (py::handle r : held) {
    py::object where = r["position"];
    if (!PyLong_Check(where.ptr())) continue;
    Py_ssize_t at = PyLong_AsSsize_t(where.ptr()) - 1;
    if (at < 0) at = 0;
    if (at > PyList_GET_SIZE(out.ptr())) at = PyList_GET_SIZE(out.ptr());
    if (PyList_Insert(out.ptr(), at, r["step_dict"].ptr()) < 0) throw py::error_already_set();
    added = true;
  }
  return added ? py::object(out) : py::reinterpret_borrow<py::object>(steps);
}

py::object unread_single_step(py::handle held, const char* field) {
  if (held.is_none()) return py::none();
  for (py::handle r : held)
    if (mvl::eq(r["position"], py::str(field))) return r["step_dict"];
  return py::none();
}

}  // namespace mvl::wbk
