#include "mvl/saved_dates.hpp"

#include <string>

#include "mvl/host.hpp"

namespace mvl {

namespace {

constexpr const char* kText = "saved_date";
constexpr const char* kType = "date_type";
constexpr const char* kUnit = "unit";
constexpr const char* kZone = "zone";
constexpr const char* kSpan = "saved_duration";
constexpr const char* kSpanType = "duration_type";
constexpr const char* kTuple = "saved_tuple";
constexpr const char* kItems = "saved_mapping";
constexpr const char* kItemsType = "mapping_type";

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

// A duration as a whole count of its own unit, which reads back exactly over
// its whole range (an ISO 8601 duration of pandas' does not for the
// shortest Timedelta).
py::object saved_duration(py::handle v, py::handle pd, py::handle np) {
  py::dict out;
  if (!pd.is_none() && is_instance(v, pd.attr("Timedelta"))) {
    py::object unit = v.attr("unit");
    py::object count = v.attr("to_timedelta64")().attr("astype")("int64").attr("item")();
    out[kSpan] = host_str(count);
    out[kSpanType] = py::str("pandas.Timedelta");
    out[kUnit] = unit;
  } else if (is_instance(v, attr("datetime", "timedelta"))) {
    py::object micro = attr("datetime", "timedelta")(py::arg("microseconds") = 1);
    out[kSpan] = host_str(steal(PyNumber_FloorDivide(v.ptr(), micro.ptr())));
    out[kSpanType] = py::str("datetime.timedelta");
    out[kUnit] = py::str("us");
  } else if (!np.is_none() && is_instance(v, np.attr("timedelta64"))) {
    const bool nat = truthy(np.attr("isnat")(v));
    out[kSpan] = nat ? py::str("NaT") : host_str(v.attr("astype")("int64").attr("item")());
    out[kSpanType] = py::str("numpy.timedelta64");
    out[kUnit] = py::str(numpy_unit(np, v));
  } else {
    return {};
  }
  return out;
}

py::object saved_form(py::handle v) {
  py::object pd = if_loaded("pandas"), np = if_loaded("numpy");
  if (py::object span = saved_duration(v, pd, np)) return span;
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

py::object saved_value(py::handle v);

// A key as the file holds it: a tuple as the list of its parts, a date or a
// duration in its saved form, a number of numpy's as the host's own. Null
// for a key of any other type (a frozenset, a record), which the JSON writer
// refuses as it always has.
py::object saved_key(py::handle k, py::handle np) {
  if (k.is_none() || PyUnicode_Check(k.ptr()) || PyLong_Check(k.ptr()) || PyFloat_Check(k.ptr()))
    return py::reinterpret_borrow<py::object>(k);
  if (PyTuple_Check(k.ptr())) {
    Depth guard;
    py::list parts;
    for (py::handle e : k) {
      py::object part = saved_key(e, np);
      if (!part) return {};
      parts.append(part);
    }
    return parts;
  }
  if (py::object form = saved_form(k)) return form;
  if (!np.is_none() && (is_instance(k, np.attr("number")) || is_instance(k, np.attr("bool_"))))
    return k.attr("item")();
  return {};
}

// A mapping with a key that is no text (a tuple of two-level columns, a date,
// a number): the JSON writer refuses the first two and writes a number as
// its text, which names another column when read. Its pairs are kept in
// order instead, each key as saved_key gives it. Null for a mapping whose
// keys are all texts, which keeps the plain form files have always held.
py::object saved_mapping(py::handle v) {
  py::dict d = py::reinterpret_borrow<py::dict>(v);
  bool texts = true;
  for (auto kv : d) texts = texts && PyUnicode_Check(kv.first.ptr());
  if (texts) return {};
  py::object np = if_loaded("numpy");
  py::list items;
  for (auto kv : d) {
    py::object key = saved_key(kv.first, np);
    if (!key) return {};
    py::object value = saved_value(kv.second);
    py::list pair;
    pair.append(key);
    pair.append(value ? value : py::reinterpret_borrow<py::object>(kv.second));
    items.append(pair);
  }
  py::dict out;
  out[kItems] = items;
  out[kItemsType] = py::str("dict");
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
    // JSON has no tuple, and a list read in its place is no label of
    // two-level columns (a step reads a list as several labels).
    if (PyTuple_Check(v.ptr())) {
      py::dict form;
      form[kTuple] = out;
      return form;
    }
    return changed ? py::object(out) : py::object();
  }
  // A mapping's values (a fill by column); keys of text are the JSON's own.
  if (PyDict_Check(v.ptr())) {
    Depth guard;
    if (py::object items = saved_mapping(v)) return items;
    py::dict out;
    bool changed = false;
    for (auto kv : py::reinterpret_borrow<py::dict>(v)) {
      py::object ne = saved_value(kv.second);
      changed = changed || ne;
      out[kv.first] = ne ? ne : py::reinterpret_borrow<py::object>(kv.second);
    }
    return changed ? py::object(out) : py::object();
  }
  return saved_form(v);
}

// The text of a saved form's field, or a null object when it is missing.
py::object field(py::handle form, const char* key) {
  PyObject* v = PyDict_GetItemString(form.ptr(), key);
  return v ? py::reinterpret_borrow<py::object>(v) : py::object();
}

// The two tagged forms: a date, and a duration (no zone: its text is a count).
struct Tags {
  const char* text;
  const char* type;
  const char* noun;
  bool zoned;
};
constexpr Tags kDate{kText, kType, "date", true};
constexpr Tags kDuration{kSpan, kSpanType, "duration", false};

// The form a dict of a file holds, or null for any other dict (a value of
// the user's that only looks like one, with further keys).
const Tags* saved_tags(py::handle v) {
  if (!PyDict_Check(v.ptr())) return nullptr;
  for (const Tags* t : {&kDate, &kDuration}) {
    if (!field(v, t->text) || !field(v, t->type)) continue;
    for (auto kv : py::reinterpret_borrow<py::dict>(v)) {
      if (!PyUnicode_Check(kv.first.ptr())) return nullptr;
      const std::string k = str(kv.first);
      if (k != t->text && k != t->type && k != kUnit && !(t->zoned && k == kZone)) return nullptr;
    }
    return t;
  }
  return nullptr;
}

// `where` names the value: "Step parameter COLUMN_LIST".
[[noreturn]] void unreadable(const std::string& where, const Tags& t, const std::string& why) {
  value_error(where + " holds a saved " + t.noun + " that cannot be read back: " + why);
}

py::object text_field(const std::string& key, const Tags& t, py::handle form, const char* name, bool needed) {
  py::object v = field(form, name);
  if (!v || v.is_none()) {
    if (needed) unreadable(key, t, std::string("it has no \"") + name + "\"");
    return py::none();
  }
  if (!PyUnicode_Check(v.ptr()))
    unreadable(key, t, std::string("its \"") + name + "\" is " + type_name(v) + ", not text");
  return v;
}

// A count too large for its type is an OverflowError of numpy or datetime.
[[noreturn]] void unreadable_as(const std::string& key, const Tags& t, py::handle text,
                                const std::string& type, py::error_already_set& e) {
  catch_only(e, {PyExc_ValueError, PyExc_TypeError, PyExc_KeyError, PyExc_OverflowError});
  Handling h(e);
  unreadable(key, t,
             mvl::repr(text) + " as " + type + " (" + type_name(h.value()) + ": " + str(h.value()) + ")");
}

py::object read_duration(const std::string& key, py::handle form) {
  const Tags& t = kDuration;
  const py::object text = text_field(key, t, form, t.text, true);
  const std::string type = str(text_field(key, t, form, t.type, true));
  const py::object unit = text_field(key, t, form, kUnit, type != "datetime.timedelta");
  if (type == "datetime.timedelta" && !unit.is_none() && str(unit) != "us")
    unreadable(key, t, "its count is of " + mvl::repr(unit) + ", not of microseconds (\"us\")");
  try {
    if (type == "datetime.timedelta")
      return attr("datetime", "timedelta")(py::arg("microseconds") = imp("builtins").attr("int")(text));
    if (type == "numpy.timedelta64") {
      if (str(text) == "NaT") return attr("numpy", "timedelta64")(text, unit);
      return attr("numpy", "timedelta64")(imp("builtins").attr("int")(text), unit);
    }
    if (type == "pandas.Timedelta") {
      py::object span = attr("numpy", "timedelta64")(imp("builtins").attr("int")(text), unit);
      return attr("pandas", "Timedelta")(span).attr("as_unit")(unit);
    }
  } catch (py::error_already_set& e) {
    unreadable_as(key, t, text, type, e);
  }
  unreadable(key, t, "no duration type is named " + mvl::repr(py::str(type)));
}

py::object read_form(const std::string& key, py::handle form, const Tags& tags) {
  if (&tags == &kDuration) return read_duration(key, form);
  const Tags& t = kDate;
  const py::object text = text_field(key, t, form, kText, true);
  const std::string type = str(text_field(key, t, form, kType, true));
  const py::object unit = text_field(key, t, form, kUnit, false);
  const py::object zone = text_field(key, t, form, kZone, false);
  if (type == "numpy.datetime64" && unit.is_none()) unreadable(key, t, "it has no \"unit\"");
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
    unreadable_as(key, t, text, type, e);
  }
  unreadable(key, t, "no date type is named " + mvl::repr(py::str(type)));
}

py::object read_value(const std::string& key, py::handle v);

// A saved mapping's form: exactly its two fields.
bool saved_mapping_form(py::handle v) {
  if (!PyDict_Check(v.ptr()) || PyDict_Size(v.ptr()) != 2) return false;
  return field(v, kItems) && field(v, kItemsType);
}

[[noreturn]] void unreadable_mapping(const std::string& where, const std::string& why) {
  value_error(where + " holds a saved mapping that cannot be read back: " + why);
}

// A key or a label as the file holds it: a list is a tuple (no key is a
// list), a saved date or duration its value. Null for any other value; a
// mapping is refused where `refuse_mappings` (no key is a mapping either).
py::object read_label(const std::string& where, py::handle k, bool refuse_mappings) {
  if (PyList_Check(k.ptr())) {
    Depth guard;
    py::list parts;
    for (py::handle e : k) {
      py::object part = read_label(where, e, refuse_mappings);
      parts.append(part ? part : py::reinterpret_borrow<py::object>(e));
    }
    return py::tuple(parts);
  }
  if (const Tags* tags = saved_tags(k)) return read_form(where, k, *tags);
  if (refuse_mappings && PyDict_Check(k.ptr())) unreadable_mapping(where, "a key is a mapping " + mvl::repr(k));
  return {};
}

py::object read_key(const std::string& where, py::handle k) {
  py::object key = read_label(where, k, true);
  return key ? key : py::reinterpret_borrow<py::object>(k);
}

py::object read_mapping(const std::string& where, py::handle form) {
  Depth guard;
  py::object type = field(form, kItemsType);
  if (!PyUnicode_Check(type.ptr()) || str(type) != "dict")
    unreadable_mapping(where, "no mapping type is named " + mvl::repr(type));
  py::object items = field(form, kItems);
  if (!PyList_Check(items.ptr()))
    unreadable_mapping(where, std::string("its \"") + kItems + "\" is " + type_name(items) + ", not a list");
  py::dict out;
  for (py::handle pair : items) {
    if (!PyList_Check(pair.ptr()) || PyList_GET_SIZE(pair.ptr()) != 2)
      unreadable_mapping(where, "an item " + mvl::repr(pair) + " is no pair of a key and its value");
    py::object k = read_key(where, PyList_GET_ITEM(pair.ptr(), 0));
    py::handle v = PyList_GET_ITEM(pair.ptr(), 1);
    py::object value = read_value(where, v);
    out[k] = value ? value : py::reinterpret_borrow<py::object>(v);
  }
  return out;
}

py::object read_value(const std::string& key, py::handle v) {
  if (const Tags* tags = saved_tags(v)) return read_form(key, v, *tags);
  if (saved_mapping_form(v)) return read_mapping(key, v);
  py::handle parts = v;
  PyObject* tuple =
      PyDict_Check(v.ptr()) && PyDict_Size(v.ptr()) == 1 ? PyDict_GetItemString(v.ptr(), kTuple) : nullptr;
  if (tuple && PyList_Check(tuple)) parts = tuple;
  if (PyList_Check(parts.ptr())) {
    Depth guard;
    py::list out;
    bool changed = false;
    for (py::handle e : parts) {
      py::object ne = read_value(key, e);
      changed = changed || ne;
      out.append(ne ? ne : py::reinterpret_borrow<py::object>(e));
    }
    if (parts.ptr() != v.ptr()) return py::tuple(out);
    return changed ? py::object(out) : py::object();
  }
  if (PyDict_Check(v.ptr())) {
    Depth guard;
    py::dict out;
    bool changed = false;
    for (auto kv : py::reinterpret_borrow<py::dict>(v)) {
      py::object ne = read_value(key, kv.second);
      changed = changed || ne;
      out[kv.first] = ne ? ne : py::reinterpret_borrow<py::object>(kv.second);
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
  return map_values(params,
                    [](py::handle key, py::handle v) { return read_value("Step parameter " + str(key), v); });
}

py::object saved_date(py::handle v) { return saved_form(v); }

py::object read_saved_label(py::handle v, const std::string& where) { return read_label(where, v, false); }

}  // namespace mvl
