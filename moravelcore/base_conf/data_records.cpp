/*
 * Converts dataclass records to dicts and back, and builds two small host classes. On the way out,
 * dataclasses.asdict walks a record and drop_none builds the dict for it and for each record
 * nested in it. On the way back, each mapping becomes the keyword arguments of a class call, so a
 * field left out earlier returns only through a default of that class. K8sConfig gives every field
 * the default None and so survives the round trip. The conversions keep no state between calls.
 */
#include "data_records.hpp"

namespace mvl::base_conf {

namespace {

const char* const kDataRecordsMod = "moravelcore.base_conf";

// dict_factory for dataclasses.asdict: only the pairs of record fields pass
// through it, so None is dropped from records at every depth while lists and
// plain mappings keep their None elements.
py::object drop_none(py::handle items) {
  // asdict converts the values before it calls this, so a nested record arrives as a dict already
  // stripped; one with nothing but None fields stays as an empty dict. The test is for None alone,
  // not for emptiness: the pairs ("username", "ann"), ("password", None), ("access_token", "")
  // give {"username": "ann", "access_token": ""}.
  py::dict d;
  for (py::handle item : py::iter(items)) {
    py::tuple kv = py::reinterpret_borrow<py::tuple>(item);
    if (!kv[1].is_none()) d[kv[0]] = kv[1];
  }
  return d;
}

// asdict calls its dict_factory as a host callable with one argument, the list of (name, value)
// pairs, so the C++ function has to be wrapped.
py::object drop_none_factory() {
  return mvl::make_func(
      {.name = "_drop_none", .module = kDataRecordsMod, .params = {"items"}, .body = impl<&drop_none>});
}

void init_cloud_instance_settings(py::handle self, py::handle instance_profile_name) {
  self.attr("instance_profile_name") = instance_profile_name;
}

}  // namespace

// Leaving a field out of repr() has no effect here: the password and tokens of a K8sConfig appear
// in the result as plain values, so treat the dict as secret.
py::object data_class_to_dict(py::handle data) {
  py::module_ dc = mvl::imp("dataclasses");
  // asdict refuses non-records (None included) with its own TypeError.
  return dc.attr("asdict")(data, py::arg("dict_factory") = drop_none_factory());
}

// Takes any iterable, and an empty one gives an empty list. The factory and asdict are fetched
// once and reused for all records. An element that is not a record makes asdict raise, and the
// caller then gets no partial list.
py::list data_class_list_to_dict_list(py::handle data_list) {
  py::list out;
  py::object factory = drop_none_factory();
  py::object asdict = mvl::attr("dataclasses", "asdict");
  for (py::handle rec : py::iter(data_list)) out.append(asdict(rec, py::arg("dict_factory") = factory));
  return out;
}

// The reverse of data_class_list_to_dict_list, for any callable that accepts the entries as
// keywords. The first bad element ends the whole call with an exception, and the records built
// before it are released with the list.
py::list data_class_list_from_dict_list(py::handle dict_list, py::handle class_to_convert) {
  py::list out;
  py::object mapping = mvl::attr("collections.abc", "Mapping");
  for (py::handle d : py::iter(dict_list)) {
    if (d.is_none() || !py::isinstance(d, mapping))
      mvl::type_error("data_class_list_from_dict_list() expects mappings, got " + mvl::type_name(d));
    // The element is not changed: the call gets a fresh dict of its entries.
    py::dict kwargs = py::dict(py::reinterpret_borrow<py::object>(d));
    // Called with no positional arguments, so entries are matched to fields by name and their
    // order does not matter. {"username": "ann"} with K8sConfig leaves the other three fields at
    // None, while a key that is no field raises TypeError.
    PyObject* r = PyObject_Call(class_to_convert.ptr(), py::tuple().ptr(), kwargs.ptr());
    if (!r) throw py::error_already_set();
    // PyObject_Call returns a new reference, so it is stolen here; borrowing it would leak one
    // reference per record.
    out.append(py::reinterpret_steal<py::object>(r));
  }
  return out;
}

// The class to build is an argument, so these functions can be bound before K8sConfig exists on
// the module.
void add_record_functions(py::module_& m) {
  mvl::add_func(m, {.name = "data_class_to_dict",
                    .module = kDataRecordsMod,
                    .doc = "The record's fields as a dict, fields holding None left out (at every depth).\n"
                           "Example:\n"
                           "    conf = K8sConfig(username=\"ann\")\n"
                           "    data_class_to_dict(conf)  # {'username': 'ann'}",
                    .params = {"data"},
                    .return_annotation = py::str("dict"),
                    .body = impl<&data_class_to_dict>});
  mvl::add_func(m, {.name = "data_class_list_to_dict_list",
                    .module = kDataRecordsMod,
                    .doc = "data_class_to_dict of each record, in order.\n"
                           "Example:\n"
                           "    records = [K8sConfig(username=\"ann\"), K8sConfig(username=\"bob\", "
                           "password=\"pw\")]\n"
                           "    data_class_list_to_dict_list(records)  # [{'username': 'ann'}, {'username': "
                           "'bob', 'password': 'pw'}]",
                    .params = {"data_list"},
                    .return_annotation = py::str("list"),
                    .body = impl<&data_class_list_to_dict_list>});
  mvl::add_func(m, {.name = "data_class_list_from_dict_list",
                    .module = kDataRecordsMod,
                    .doc = "One new record of class_to_convert per mapping, built from its entries.\n"
                           "Example:\n"
                           "    logins = data_class_list_from_dict_list([{\"username\": \"ann\"}, "
                           "{\"username\": \"bob\"}], K8sConfig)\n"
                           "    logins  # [K8sConfig(username='ann'), K8sConfig(username='bob')]",
                    .params = {"dict_list", "class_to_convert"},
                    .return_annotation = py::str("list"),
                    .body = impl<&data_class_list_from_dict_list>});
}

constexpr const char* kK8sConfigDoc =
    "A saved Kubernetes login: K8sConfig(username=None, password=None, refresh_token=None,\n"
    "access_token=None), each text or None; repr() and str() show the user name alone.\n"
    "Example:\n"
    "    login = K8sConfig(username=\"ann\", password=\"secret\")\n"
    "    login, login.password, login.access_token  # (K8sConfig(username='ann'), 'secret', None)";

py::object make_k8s_config() {
  py::object field = mvl::attr("dataclasses", "field");
  // The password and the tokens stay out of repr() and str().
  auto secret = [&] { return field(py::arg("default") = py::none(), py::arg("repr") = false); };
  // The order of the entries is the order of the constructor's positional arguments, so a new
  // field belongs at the end. secret() runs once per field because dataclasses writes the field's
  // name into the Field object, and one object cannot serve three fields.
  return mvl::make_dataclass("K8sConfig", kDataRecordsMod,
                             {{"username", py::str("Optional[str]"), py::none()},
                              {"password", py::str("Optional[str]"), secret()},
                              {"refresh_token", py::str("Optional[str]"), secret()},
                              {"access_token", py::str("Optional[str]"), secret()}},
                             {{"__doc__", py::str(kK8sConfigDoc)}});
}

// instance_profile_name has no default, so a caller without a profile passes None explicitly.
py::object make_cloud_instance_settings() {
  return mvl::ClassBuilder("CloudInstanceSettings", kDataRecordsMod)
      .doc("The settings a new cloud instance is launched with: CloudInstanceSettings(instance_profile_name),\n"
           "the IAM instance profile it runs as (None for none).\n"
           "Example:\n"
           "    CloudInstanceSettings(\"moravel-ann-profile\").instance_profile_name  # "
           "'moravel-ann-profile'\n"
           "    CloudInstanceSettings(None).instance_profile_name is None  # True")
      .method("__init__", {"self", mvl::Param("instance_profile_name").str().none()},
              impl<&init_cloud_instance_settings>)
      .build();
}

}  // namespace mvl::base_conf
