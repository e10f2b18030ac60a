#include "mvl/saved_dates.hpp"

#include <string>

#include "mvl/host.hpp"

namespace mvl {

namespace {

constexpr const char* kText = "saved_date";
constexpr const char* kType = "date_type";
constexpr const char* kUnit = "unit";
constexpr const char* kZone = "zone";

struct Depth {
  Depth() {
    if (Py_EnterRecursiveCall(" while converting dates of step parameters")) throw py::error_already_set();
  }
  ~Depth() { Py_LeaveRecursiveCall(); }
};

// pandas and numpy only when loaded: otherwise no value can be one of theirs.
py::object if_loaded(const char* module) { return imp("sys").attr("modules").attr("get")(module); }

// A zone that has a name reads back by it; a fixed offset is in the ISO text.
py::object zone_name(py::handle tz) {
  if (tz.is_none()) return py::none();
  for (const char* field : {"key", "zone"}) {  // zoneinfo, pytz
    py::object name = attr_or_null(tz, field);
    if (name && PyUnicode_Check(name.ptr())) return name;
  }
  return py::none();
}

std::string numpy_unit(py::handle np, py::handle v) {
  py::tuple data = np.attr("datetime_data")(v.attr("dtype"));
  const long long count = as_index(data[1]);
  return (count == 1 ? std::string() : std::to_string(count)) + str(data[0]);
}

py::object saved_form(py::handle v) {
  py::object pd = if_loaded("pandas"), np = if_loaded("numpy");
  py::dict out;
  py::object zone = py::none();
  if (!pd.is_none() && v.is(pd.attr("NaT"))) {
    out[kText] = py::str("NaT");
    out[kType] = py::str("pandas.NaT");
    return out;
  }
  if (!pd.is_none() && is_instance(v, pd.attr("Timestamp"))) {
    out[kText] = v.attr("isoformat")();
    out[kType] = py::str("pandas.Timestamp");
    out[kUnit] = v.attr("unit");
    zone = zone_name(v.attr("tz"));
  } else if (is_instance(v, attr("datetime", "datetime"))) {
    out[kText] = v.attr("isoformat")();
    out[kType] = py::str("datetime.datetime");
    zone = zone_name(v.attr("tzinfo"));
  } else if (is_instance(v, attr("datetime", "date"))) {
    out[kText] = v.attr("isoformat")();
    out[kType] = py::str("datetime.date");
  } else if (!np.is_none() && is_instance(v, np.attr("datetime64"))) {
    out[kText] = host_str(v);
    out[kType] = py::str("numpy.datetime64");
    out[kUnit] = py::str(numpy_unit(np, v));
  } else {
    return {};
  }
  if (!zone.is_none()) out[kZone] = zone;
  return out;
}

py::object saved_value(py::handle v) {
  if (PyList_Check(v.ptr()) || PyTuple_Check(v.ptr())) {
    Depth guard;
    py::list out;
    bool changed = false;
    for (py::handle e : v) {
      py::object ne = saved_value(e);
      changed = changed || ne;
      out.append(ne ? ne : py::reinterpret_borrow<py::object>(e));
    }
    if (!changed) return {};
    return PyTuple_Check(v.ptr()) ? py::object(py::tuple(out)) : py::object(out);
  }
  return saved_form(v);
}

// The text of a saved form's field, or a null object when it is missing.
py::object field(py::handle form, const char* key) {
  PyObject* v = PyDict_GetItemString(form.ptr(), key);
  return v ? py::reinterpret_borrow<py::object>(v) : py::object();
}

bool is_saved_form(py::handle v) {
  if (!PyDict_Check(v.ptr())) return false;
  py::object text = field(v, kText), type = field(v, kType);
  if (!text || !type) return false;
  for (auto kv : py::reinterpret_borrow<py::dict>(v)) {
    if (!PyUnicode_Check(kv.first.ptr())) return false;
    const std::string k = str(kv.first);
    if (k != kText && k != kType && k != kUnit && k != kZone) return false;
  }
  return true;
}

[[noreturn]] void unreadable(py::handle key, const std::string& why) {
  value_error("Step parameter " + str(key) + " holds a saved date that cannot be read back: " + why);
}

py::object text_field(py::handle key, py::handle form, const char* name, bool needed) {
  py::object v = field(form, name);
  if (!v || v.is_none()) {
    if (needed) unreadable(key, std::string("it has no \"") + name + "\"");
    return py::none();
  }
  if (!PyUnicode_Check(v.ptr()))
    unreadable(key, std::string("its \"") + name + "\" is " + type_name(v) + ", not text");
  return v;
}

py::object read_form(py::handle key, py::handle form) {
  const py::object text = text_field(key, form, kText, true);
  const std::string type = str(text_field(key, form, kType, true));
  const py::object unit = text_field(key, form, kUnit, false), zone = text_field(key, form, kZone, false);
  if (type == "numpy.datetime64" && unit.is_none()) unreadable(key, "it has no \"unit\"");
  try {
    if (type == "pandas.NaT") return imp("pandas").attr("NaT");
    if (type == "pandas.Timestamp") {
      py::object ts = attr("pandas", "Timestamp")(text);
      if (!unit.is_none()) ts = ts.attr("as_unit")(unit);
      if (!zone.is_none()) ts = ts.attr("tz_convert")(zone);
      return ts;
    }
    if (type == "datetime.datetime") {
      py::object d = attr("datetime", "datetime").attr("fromisoformat")(text);
      if (!zone.is_none()) d = d.attr("astimezone")(attr("zoneinfo", "ZoneInfo")(zone));
      return d;
    }
    if (type == "datetime.date") return attr("datetime", "date").attr("fromisoformat")(text);
    if (type == "numpy.datetime64") return attr("numpy", "datetime64")(text, unit);
  } catch (py::error_already_set& e) {
    // A zone unknown here is a KeyError of zoneinfo or pytz.
    catch_only(e, {PyExc_ValueError, PyExc_TypeError, PyExc_KeyError});
    Handling h(e);
    unreadable(key,
               mvl::repr(text) + " as " + type + " (" + type_name(h.value()) + ": " + str(h.value()) + ")");
  }
  unreadable(key, "no date type is named " + mvl::repr(py::str(type)));
}

py::object read_value(py::handle key, py::handle v) {
  if (is_saved_form(v)) return read_form(key, v);
  if (PyList_Check(v.ptr())) {
    Depth guard;
    py::list out;
    bool changed = false;
    for (py::handle e : v) {
      py::object ne = read_value(key, e);
      changed = changed || ne;
      out.append(ne ? ne : py::reinterpret_borrow<py::object>(e));
    }
    return changed ? py::object(out) : py::object();
  }
  return {};
}

template <class F>
py::object map_values(py::handle params, F&& convert) {
  if (!PyDict_Check(params.ptr())) return {};
  py::dict out;
  bool changed = false;
  for (auto kv : py::reinterpret_borrow<py::dict>(params)) {
    py::object nv = convert(kv.first, kv.second);
    changed = changed || nv;
    out[kv.first] = nv ? nv : py::reinterpret_borrow<py::object>(kv.second);
  }
  return changed ? py::object(out) : py::object();
}

}  // namespace

py::object params_with_saved_dates(py::handle params) {
  return map_values(params, [](py::handle, py::handle v) { return saved_value(v); });
}

py::object params_with_read_dates(py::handle params) {
  return map_values(params, [](py::handle key, py::handle v) { return read_value(key, v); });
}

}  // namespace mvl
