/*
 * Builds the record classes from lists of field names and defaults. record() stores the names on
 * the class as _fields, and the shared to_dict, from_dict and repr read them back from there, so
 * one set of functions serves the different records. ObjectStorageMeta adds two attributes outside
 * its constructor, children and children_loaded, and replaces from_dict with a version that
 * rebuilds the tree recursively. FileStatus adds equality by value.
 */
#include "records.hpp"

namespace mvl::req_def {

namespace {

const char* const kRecordsMod = "moravelcore.req_def";

struct Field {
  // Unlike the message table's Field, the default is a function, so the Python object is made when
  // record() runs.
  const char* name;
  py::object (*def)();
};

py::object d_none() { return py::none(); }
py::object d_false() { return py::bool_(false); }
py::object d_zero() { return py::int_(0); }

py::object to_plain(py::handle v) { return pkg("req_base").attr("to_plain")(v); }

py::tuple names(const std::vector<Field>& fields) {
  py::tuple t(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) t[i] = py::str(fields[i].name);
  return t;
}

py::object record_to_dict(py::handle self) {
  py::handle cls = py::type::handle_of(self);
  py::dict d;
  // _extra_fields come after the constructor's fields; to_plain then turns nested records and enum
  // members into plain values.
  for (const char* group : {"_fields", "_extra_fields"})
    for (py::handle f : cls.attr(group)) d[f] = self.attr(f);
  return to_plain(d);
}

py::object record_from_dict(py::handle cls, py::handle d) {
  if (!PyDict_Check(d.ptr())) type_error("from_dict expects a dict, got " + type_name(d));
  py::dict src = py::reinterpret_borrow<py::dict>(d);
  py::dict kw;
  // Keys outside _fields are dropped, and missing ones are left to the constructor's defaults; a
  // key present with None is passed on as None.
  for (py::handle f : cls.attr("_fields"))
    if (src.contains(f)) kw[f] = src[f];
  return cls(**kw);
}

py::object record_repr(py::handle self) {
  std::string out = type_name(self) + "(";
  bool first = true;
  // Extra fields are left out, so printing a folder does not print its whole subtree.
  for (py::handle f : py::type::handle_of(self).attr("_fields")) {
    out += (first ? "" : ", ") + str(f) + "=" + mvl::repr(self.attr(f));
    first = false;
  }
  return py::str(out + ")");
}

// A keyword record: fields set in constructor order, to_dict over `_fields`
// (plus `_extra_fields`), from_dict over `_fields`, and a repr.
ClassBuilder record(const char* name, const std::vector<Field>& fields, Body after_init = {}) {
  std::vector<Param> params{"self"};
  // The default is made once per class and shared by its instances, so it must be immutable, as
  // None, False and 0 are.
  for (const Field& f : fields) params.push_back(Param(f.name).def(f.def()));
  py::tuple fnames = names(fields);
  ClassBuilder b(name, kRecordsMod);
  b.attr("_fields", fnames);
  b.attr("_extra_fields", py::tuple());
  b.method("__init__", params, [fnames, after_init](Args& a) -> py::object {
    // a[0] is self, so field i is argument i + 1: file_path is a[1].
    for (size_t i = 0; i < fnames.size(); ++i) py::setattr(a[0], fnames[i], a[i + 1]);
    if (after_init) after_init(a);
    return py::none();
  });
  b.method("to_dict", {"self"}, impl<&record_to_dict>);
  b.class_method("from_dict", {"cls", "d"}, impl<&record_from_dict>);
  b.method("__repr__", {"self"}, impl<&record_repr>);
  return b;
}

// ISO 8601 text as messages carry it; a number is a POSIX time in UTC.
py::object parse_datetime(py::handle v) {
  if (v.is_none() || is_instance(v, attr("datetime", "datetime")))
    return py::reinterpret_borrow<py::object>(v);
  // bool is a subclass of int in Python, so True is excluded here and ends in the type error; 0
  // gives 1970-01-01 00:00 UTC.
  if ((PyLong_Check(v.ptr()) && !PyBool_Check(v.ptr())) || PyFloat_Check(v.ptr()))
    return attr("datetime", "datetime").attr("fromtimestamp")(v, attr("datetime", "timezone").attr("utc"));
  if (PyUnicode_Check(v.ptr())) return imp("dateutil.parser").attr("isoparse")(v);
  type_error("Cannot read a date and time from " + type_name(v));
}

struct Depth {
  Depth() {
    // On failure the constructor throws, so the destructor does not run and no unmatched leave is
    // made.
    if (Py_EnterRecursiveCall(" while reading a storage tree")) throw py::error_already_set();
  }
  ~Depth() { Py_LeaveRecursiveCall(); }
};

py::object meta_from_dict(py::handle cls, py::handle d) {
  // Held across the recursion below, so a very deep tree raises RecursionError instead of
  // overflowing the C stack.
  Depth guard;
  if (!PyDict_Check(d.ptr())) type_error("from_dict expects a dict, got " + type_name(d));
  py::dict src = py::reinterpret_borrow<py::dict>(d);
  py::dict kw;
  for (py::handle f : cls.attr("_fields"))
    if (src.contains(f)) kw[f] = src[f];
  if (kw.contains("last_modified")) kw["last_modified"] = parse_datetime(kw["last_modified"]);
  // The constructor leaves an empty children list and NOT_LOADED; the two steps below replace them
  // when the dict has non-null values. A dict with children but no children_loaded therefore stays
  // NOT_LOADED.
  py::object meta = cls(**kw);
  if (src.contains("children") && !src["children"].is_none()) {
    py::list children;
    for (py::handle c : src["children"]) children.append(cls.attr("from_dict")(c));
    meta.attr("children") = children;
  }
  if (src.contains("children_loaded") && !src["children_loaded"].is_none())
    meta.attr("children_loaded") =
        this_module()("StorageMetaChildrenLoadStatus").attr("from_value")(src["children_loaded"]);
  return meta;
}

// Run by the record's __init__ after the fields.
void meta_after_init(py::handle self) {
  // A fresh list for each entry; a shared default would mix the children of different folders.
  self.attr("children") = py::list();
  self.attr("children_loaded") = this_module()("StorageMetaChildrenLoadStatus").attr("NOT_LOADED");
}

py::object file_status_eq(py::handle self, py::handle other) {
  if (!is_instance(other, this_module()("FileStatus")))
    return py::reinterpret_borrow<py::object>(Py_NotImplemented);
  for (const char* f : {"file_path", "file_size", "file_epoch"})
    if (!eq(self.attr(f), other.attr(f))) return py::bool_(false);
  return py::bool_(true);
}

}  // namespace

void add_records(py::module_& m) {
  m.attr("StorageMetaChildrenLoadStatus") = make_str_enum({.name = "StorageMetaChildrenLoadStatus",
                                                           .module = kRecordsMod,
                                                           .members = named_members({"NOT_LOADED", "LOADED"}),
                                                           .text = EnumText::Value,
                                                           .kind_word = "StorageMetaChildrenLoadStatus"});

  ClassBuilder fs =
      record("FileStatus", {{"file_path", d_none}, {"file_size", d_none}, {"file_epoch", d_none}});
  fs.method("__eq__", {"self", "other"}, impl<&file_status_eq>);
  // Makes instances unhashable, as Python does for a class that defines __eq__ alone; the compared
  // fields can change.
  fs.attr("__hash__", py::none());
  m.attr("FileStatus") = fs.build();

  ClassBuilder osm = record("ObjectStorageMeta",
                            {{"key", d_none},
                             {"name", d_none},
                             {"prefix", d_none},
                             {"is_folder", d_false},
                             {"level", d_zero},
                             {"size", d_none},
                             {"last_modified", d_none}},
                            impl<&meta_after_init>);
  // Replaces the empty tuple set by record(), so to_dict includes both attributes while the
  // constructor does not accept them.
  osm.attr("_extra_fields", py::make_tuple("children", "children_loaded"));
  osm.class_method("from_dict", {"cls", "d"}, impl<&meta_from_dict>);
  m.attr("ObjectStorageMeta") = osm.build();

  m.attr("ModelSearchResults") = record("ModelSearchResults", {{"model_list", d_none}}).build();
}

}  // namespace mvl::req_def
