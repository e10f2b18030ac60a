/*
 * Builds the Python classes that hold connection settings, and the factory that restores them from
 * a dict or JSON text. The table in kinds() describes the classes: make_kind turns a row into a
 * subclass of ConnConf whose _fields, _secret_fields and _desc tuples carry the row's data. The
 * methods on the base read those tuples from the class of self, so a kind adds only its own
 * __init__. build_from_dict uses the same table the other way round, going from a conn_type to a
 * class and then filling in its fields.
 */
#include "conn_conf.hpp"

#include "to_plain.hpp"

namespace mvl::req_base {

namespace {

const char* const M = "moravelcore.req_base";

struct DescPiece {
  const char* text;
  const char* field;  // nullptr: the text alone
};

// A name in secrets must also be in fields, because repr walks the fields and masks those it also
// finds among the secrets.
struct ConnKind {
  const char* cls;
  const char* conn;  // the MVLConn member
  // The order matters to callers: it sets the positional arguments of __init__ and the order of
  // the keys in to_dict and repr.
  std::vector<const char*> fields;
  std::vector<const char*> secrets;  // blanked by copy_secure, masked by repr
  std::vector<DescPiece> desc;       // after the kind's display name
};

// Built on the first call and kept until the process ends, so references to its rows stay valid.
const std::vector<ConnKind>& kinds() {
  static const std::vector<ConnKind> t = {
      {"DiskFileConnConf",
       "DISK_FILE",
       {"file_path", "sampling_method", "sample_size"},
       {},
       {{" ", "file_path"}}},
      {"NodeFileConnConf",
       "NODE_FILE",
       {"file_path", "sampling_method", "sample_size"},
       {},
       {{" ", "file_path"}}},
      {"S3ConnConf",
       "S3",
       {"aws_region", "aws_access_key_id", "aws_secret_access_key", "s3_bucket", "s3_key", "sampling_method",
        "sample_size"},
       {"aws_access_key_id", "aws_secret_access_key"},
       {{" s3://", "s3_bucket"}, {"/", "s3_key"}}},
      {"InMemoryConnConf", "IN_MEMORY", {"df"}, {}, {{" data frame", nullptr}}},
  };
  return t;
}

py::tuple names(const std::vector<const char*>& v) {
  py::tuple t(v.size());
  for (size_t i = 0; i < v.size(); ++i) t[i] = py::str(v[i]);
  return t;
}

// Reads from the type, so an attribute set on one instance cannot shadow the tuple of its class.
py::object cls_attr(py::handle self, const char* name) { return py::type::handle_of(self).attr(name); }

// getattr(self, name, None): only a missing attribute reads as None.
py::object field_or_none(py::handle self, py::handle name) {
  PyObject* v = PyObject_GetAttr(self.ptr(), name.ptr());
  if (!v && clear_only(PyExc_AttributeError)) return py::none();
  return steal(v);
}

// The display name of the kind; the kind's own text when it has none.
py::str display_name(py::handle self) {
  py::object conn_type = field_or_none(self, py::str("conn_type"));
  try {
    return py::str(pkg("base_def").attr("MVLConnNames").attr("get_name")(conn_type));
  } catch (py::error_already_set& e) {
    catch_only(e);
    return py::str(conn_type);
  }
}

py::object friendly_desc(py::handle self) {
  py::list parts;
  parts.append(display_name(self));
  for (py::handle piece : cls_attr(self, "_desc")) {
    py::tuple p = py::reinterpret_borrow<py::tuple>(piece);
    parts.append(p[0]);
    if (!p[1].is_none()) parts.append(py::str(field_or_none(self, p[1])));
  }
  return py::str("").attr("join")(parts);
}

py::object friendly_long_desc(py::handle self) {
  py::str desc(self.attr("friendly_desc"));
  py::object method = field_or_none(self, py::str("sampling_method"));
  // An empty sampling method counts as unset, just like None.
  if (method.is_none() || !py::bool_(method)) return desc;
  py::object size = field_or_none(self, py::str("sample_size"));
  py::list parts;
  parts.append(desc);
  parts.append(py::str(" (sampling "));
  parts.append(py::str(method));
  parts.append(py::str(", "));
  parts.append(py::str(size));
  parts.append(py::str(" rows)"));
  return py::str("").attr("join")(parts);
}

py::object to_dict(py::handle self) {
  py::dict d;
  // to_plain reduces the MVLConn member to its value, the form that build_from_dict hands to
  // from_value.
  d["conn_type"] = to_plain(field_or_none(self, py::str("conn_type")));
  for (py::handle f : cls_attr(self, "_fields")) {
    // A data frame stays in memory: it never travels.
    if (str(f) == "df")
      d[f] = py::none();
    else
      d[f] = to_plain(field_or_none(self, f));
  }
  return d;
}

py::object copy_secure(py::handle self) {
  // copy.copy is shallow: the copy has its own attributes but shares their values, so a data frame
  // is not duplicated, and the None set below replaces the secret on the copy alone.
  py::object c = attr("copy", "copy")(self);
  for (py::handle f : cls_attr(self, "_secret_fields")) py::setattr(c, f, py::none());
  return c;
}

py::object repr(py::handle self) {
  py::tuple secrets = cls_attr(self, "_secret_fields");
  std::string out = type_name(self) + "(conn_type=" + str(field_or_none(self, py::str("conn_type")));
  for (py::handle f : cls_attr(self, "_fields")) {
    py::object v = field_or_none(self, f);
    // An unset secret prints as None, so the output still tells a missing credential from a masked
    // one.
    bool secret = secrets.contains(f) && !v.is_none();
    // The mvl:: qualifier is needed: a plain repr would name this very function.
    out += ", " + str(f) + "=" + (secret ? std::string("'***'") : mvl::repr(v));
  }
  return py::str(out + ")");
}

void init_base(py::handle self, py::handle conn_type) { self.attr("conn_type") = conn_type; }

// The empty tuples let the shared methods run on a plain ConnConf: its to_dict then holds
// conn_type alone, and its friendly_desc is just the display name.
py::object make_base() {
  return ClassBuilder("ConnConf", M)
      .attr("_fields", py::tuple())
      .attr("_secret_fields", py::tuple())
      .attr("_desc", py::tuple())
      .method("__init__", {"self", Param("conn_type").none()}, impl<&init_base>)
      .prop("friendly_desc", impl<&friendly_desc>)
      .prop("friendly_long_desc", impl<&friendly_long_desc>)
      .method("to_dict", {"self"}, impl<&to_dict>)
      .method("copy_secure", {"self"}, impl<&copy_secure>)
      .method("__repr__", {"self"}, impl<&repr>)
      .build();
}

py::object make_kind(const ConnKind& k, py::handle base) {
  std::vector<Param> params{"self"};
  // Every field is optional; build_from_dict relies on this when it calls the class without
  // arguments.
  for (const char* f : k.fields) params.push_back(Param(f).none());
  py::tuple desc(k.desc.size());
  for (size_t i = 0; i < k.desc.size(); ++i)
    desc[i] = py::make_tuple(py::str(k.desc[i].text),
                             k.desc[i].field ? py::object(py::str(k.desc[i].field)) : py::object(py::none()));
  std::string conn = k.conn;
  py::tuple fields = names(k.fields);
  return ClassBuilder(k.cls, M)
      .base(base)
      .attr("_fields", fields)
      .attr("_secret_fields", names(k.secrets))
      .attr("_desc", desc)
      .method("__init__", params,
              [conn, fields](Args& a) -> py::object {
                py::handle self = a[0];
                self.attr("conn_type") = pkg("base_def").attr("MVLConn").attr(conn.c_str());
                // Slot 0 is self, so field i is in slot i + 1: for DiskFileConnConf, file_path is
                // 1, sampling_method 2 and sample_size 3.
                for (size_t i = 0; i < fields.size(); ++i) py::setattr(self, fields[i], a[i + 1]);
                return py::none();
              })
      .build();
}

py::object build_from_dict(py::dict d) {
  if (!d.contains("conn_type")) value_error("Connection configuration has no conn_type");
  py::object kind = pkg("base_def").attr("MVLConn").attr("from_value")(d["conn_type"]);
  std::string name = py::cast<std::string>(kind.attr("name"));
  for (const ConnKind& k : kinds()) {
    if (name != k.conn) continue;
    py::object conf = this_module()(k.cls)();
    for (const char* f : k.fields) {
      // An absent key keeps the None that the constructor set, and keys that are not fields of
      // this kind are never read.
      if (!d.contains(f)) continue;
      py::object v = d[f];
      // An empty text in place of a data frame is taken as no frame; other values are stored as
      // given.
      if (std::string_view(f) == "df" && (v.is_none() || (PyUnicode_Check(v.ptr()) && py::len(v) == 0)))
        v = py::none();
      py::setattr(conf, f, v);
    }
    return conf;
  }
  // Reached when from_value accepts the conn_type but no row of kinds() has that member's name.
  value_error("Unsupported connection kind: " + str(kind));
}

py::object create_or_get(py::handle v) {
  // The same object: callers keep it and see what is written into it.
  if (is_instance(v, this_module()("ConnConf"))) return py::reinterpret_borrow<py::object>(v);
  if (v.is_none()) return py::none();
  if (PyDict_Check(v.ptr())) return build_from_dict(py::reinterpret_borrow<py::dict>(v));
  if (PyUnicode_Check(v.ptr())) {
    // Blank text means no connection; without this check json.loads would raise on it.
    if (py::len(v.attr("strip")()) == 0) return py::none();
    py::object parsed = attr("json", "loads")(v);
    // Text such as [1] or 5 is valid JSON but has no keys to read, so it is refused before
    // build_from_dict.
    if (!PyDict_Check(parsed.ptr()))
      value_error("Connection configuration JSON must be an object, got " + type_name(parsed));
    return build_from_dict(parsed);
  }
  type_error("Cannot make a connection configuration from " + type_name(v));
}

}  // namespace

// The base has to exist before the kinds that derive from it. The factory functions look the
// classes up in the module by these names when they run.
void add_conn_confs(py::module_& m) {
  py::object base = make_base();
  m.attr("ConnConf") = base;
  for (const ConnKind& k : kinds()) m.attr(k.cls) = make_kind(k, base);
  m.attr("ConnConfFactory") = ClassBuilder("ConnConfFactory", M)
                                  .static_method("create_or_get", {"value"}, impl<&create_or_get>)
                                  .build();
}

}  // namespace mvl::req_base
