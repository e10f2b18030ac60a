/*
 * Backs the BaseConf members that keep numbered sections in the settings store, plus the default
 * cloud index and the node counter under "cloud". A getter collects the sections sharing a prefix
 * into a new list, and the matching setter checks the whole list, then replaces those sections and
 * numbers them again from 0. The default index picks the "sky_config_<i>" section that the region,
 * instance profile and default configuration members work on. State lives in self's "config"
 * store, and writers end with save(self).
 */
#include "section_lists.hpp"

#include "conf_base.hpp"
#include "data_records.hpp"

namespace mvl::base_conf {

namespace {

// Sections are matched by this prefix alone, with no check for a number behind it, so a section
// named "sky_config_old" would be listed and replaced with the rest.
const char* const kSkyPrefix = "sky_config_";
const char* const kK8sPrefix = "k8s_config_";

bool starts_with(py::handle name, py::handle prefix) {
  return py::bool_(name.attr("startswith")(prefix));
}

py::object default_index(py::handle self) {
  return typed_get(self, py::str("cloud"), py::str("default_config"), mvl::int_type());
}

// With a default index of 2 this gives "sky_config_2"; nothing here checks that the section
// exists.
py::str default_section_name(py::handle self) {
  return py::str(py::str(kSkyPrefix) + py::str(default_index(self)));
}

// Sets one key of the default cloud configuration when its section exists.
void set_in_default_section(py::handle self, const char* key, py::handle value) {
  py::str name = default_section_name(self);
  // Without a default section the value is dropped silently and nothing is saved.
  if (!py::bool_(self.attr("config").attr("has_section")(name))) return;
  set_value(self, name, py::str(key), value, false);
  save(self);
}

void set_default_index(py::handle self, py::handle value) {
  set_value(self, py::str("cloud"), py::str("default_config"), mvl::host_str(value), false);
  // Cleared before the read back, so a message left from an earlier value does not outlast this
  // assignment.
  self.attr("validation_error") = py::str("");
  // Read back: a text that is no integer is repaired from the default.
  default_index(self);
  // Saved after the read back, so a repair made there is part of what is saved.
  save(self);
}

py::object sky_config_list(py::handle self) { return get_section_list(self, py::str(kSkyPrefix)); }
void set_sky_config_list(py::handle self, py::handle value) {
  save_section_list(self, py::str(kSkyPrefix), value);
}

py::object k8s_config_list(py::handle self) {
  return data_class_list_from_dict_list(get_section_list(self, py::str(kK8sPrefix)),
                                        this_module()("K8sConfig"));
}
void set_k8s_config_list(py::handle self, py::handle k8s_config_list) {
  save_section_list(self, py::str(kK8sPrefix), data_class_list_to_dict_list(k8s_config_list));
}

void append_k8s_config(py::handle self, py::handle k8s_config) {
  // The getter builds a new list on each read, so appending alone stores nothing; the assignment
  // at the end runs the setter, which rewrites and saves the sections.
  py::list l = self.attr("k8s_config_list");
  l.append(k8s_config);
  self.attr("k8s_config_list") = l;
}

py::object sky_config_region(py::handle self) {
  py::str name = default_section_name(self);
  try {
    return typed_get(self, name, py::str("cloud_region"), mvl::str_type());
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    return py::none();
  }
}
void set_sky_config_region(py::handle self, py::handle region_name) {
  set_in_default_section(self, "cloud_region", region_name);
}

void set_default_instance_profile_name(py::handle self, py::handle instance_profile_name) {
  set_in_default_section(self, "instance_profile_name", instance_profile_name);
}

py::object cloud_default_config(py::handle self) {
  py::object idx = default_index(self);
  py::str name(py::str(kSkyPrefix) + py::str(idx));
  py::object cfg = self.attr("config");
  // An index past the last section finds no section and a negative one is refused, so both give
  // None.
  if (py::bool_(cfg.attr("has_section")(name)) && py::bool_(idx >= py::int_(0)))
    return read_section(cfg, name);
  return py::none();
}

void add_sky_config(py::handle self, py::handle sky_conf_dict) {
  py::list l = self.attr("sky_config_list");
  l.append(sky_conf_dict);
  self.attr("sky_config_list") = l;
}

void add_sky_config_as_default(py::handle self, py::handle sky_conf_dict) {
  self.attr("add_sky_config")(sky_conf_dict);
  // Read again after the append: with three entries now stored the default becomes 2. A refused
  // dict raises in the call above, before the default moves.
  py::list l = self.attr("sky_config_list");
  self.attr("cloud__default_config_index") = py::int_(py::len(l) - 1);
}

void write_node_number(py::handle self, py::handle value) {
  // Text such as "5" is refused, not converted.
  mvl::host_assert(PyLong_Check(value.ptr()));
  set_value(self, py::str("cloud"), py::str("latest_node_number"), mvl::host_str(value), false);
  save(self);
}

py::object latest_node_number(py::handle self) {
  try {
    return typed_get(self, py::str("cloud"), py::str("latest_node_number"), mvl::int_type());
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
  }
  // A counter that cannot be read is stored as 0, so a mere read may write the settings.
  write_node_number(self, py::int_(0));
  return py::int_(0);
}

void increment_node_number(py::handle self) {
  py::object n = self.attr("cloud_latest_node_number");
  self.attr("cloud_latest_node_number") = n + py::int_(1);
}

}  // namespace

void add_prop(mvl::ClassBuilder& cb, const std::string& name, mvl::Body getter, mvl::Param setter_param,
              mvl::Body setter) {
  py::object g = mvl::make_func(cb.def(name, {"self"}, std::move(getter)));
  // Without a setter this stays None, which makes the property read-only; cloud_default_config is
  // bound that way.
  py::object s = py::none();
  if (setter) {
    if (setter_param.name.empty()) setter_param.name = "value";
    s = mvl::make_func(cb.def(name, {"self", std::move(setter_param)}, std::move(setter)));
  }
  cb.func(name, mvl::property(g, s));
}

py::list get_section_list(py::handle self, py::handle prefix) {
  py::object cfg = self.attr("config");
  py::list out;
  // List positions follow the store's section order, not the numbers in the names.
  for (py::handle name : cfg.attr("sections")())
    if (starts_with(name, prefix)) out.append(read_section(cfg, name));
  return out;
}

// Replaces the sections under prefix in two phases: the first fills only the scratch store and may
// raise, the second changes self's store. An empty list removes them all.
void save_section_list(py::handle self, py::handle prefix, py::handle value) {
  mvl::host_assert(PyList_Check(value.ptr()));
  // An absent prefix fails as the host's prefix test does.
  if (!mvl::is_str(prefix)) py::str("").attr("startswith")(prefix);
  py::module_ configparser = mvl::imp("configparser");

  // Every element is converted and checked by a scratch store of the same
  // kind before anything is removed: a refused element loses nothing.
  py::object scratch = configparser.attr("ConfigParser")();
  py::object mapping = mvl::attr("collections.abc", "Mapping");
  std::vector<py::str> names;
  size_t i = 0;
  for (py::handle element : py::iter(value)) {
    // The number is the list position, so for the third element an error names prefix plus "2".
    py::str name(py::str(prefix) + py::str(py::int_(i++)));
    if (element.is_none() || !py::isinstance(element, mapping))
      mvl::type_error("section " + mvl::str(name) + " must be given as a dict, not " + mvl::type_name(element));
    scratch.attr("add_section")(name);
    for (auto kv : py::reinterpret_borrow<py::dict>(py::dict(py::reinterpret_borrow<py::object>(element)))) {
      // optionxform lower-cases keys by default, so "Region" and "region" collide in the test
      // below.
      py::object key = scratch.attr("optionxform")(mvl::host_str(kv.first));
      // None is kept apart, as host_str would be given it like any other value.
      py::object v = kv.second.is_none() ? py::object(py::none()) : py::object(mvl::host_str(kv.second));
      if (py::bool_(scratch.attr("has_option")(name, key))) {
        // Two keys that differ only in case, refused as the store's reader does.
        py::object err_t = configparser.attr("DuplicateOptionError");
        PyErr_SetObject(err_t.ptr(), err_t(name, key, "<dict>").ptr());
        throw py::error_already_set();
      }
      check_storable(name, key, v);
      try {
        // ConfigParser checks percent signs here: "50%" is refused, "50%%" is accepted.
        scratch.attr("set")(name, key, v);
      } catch (py::error_already_set& e) {
        // The store's refusal would quote the value, which may be a secret.
        mvl::catch_only(e, PyExc_ValueError);
        mvl::value_error("invalid interpolation syntax in the value of [" + mvl::str(name) + "] " + mvl::str(key) +
                         " (not shown): write a percent sign as '%%'");
      }
    }
    names.push_back(name);
  }

  py::object cfg = self.attr("config");
  // Loops over a copy of the names, since sections are removed meanwhile. With three stored and
  // two given, number 2 disappears here.
  for (py::handle name : py::list(cfg.attr("sections")()))
    if (starts_with(name, prefix)) cfg.attr("remove_section")(name);
  for (const py::str& name : names) {
    cfg.attr("add_section")(name);
    // Copied raw, so "50%%" stays as written; an interpolated read would return "50%", which a
    // ConfigParser refuses to set.
    for (py::handle key : scratch.attr("options")(name))
      cfg.attr("set")(name, key, scratch.attr("get")(name, key, py::arg("raw") = true));
  }
  save(self);
}

void add_default_index_members(mvl::ClassBuilder& cb) {
  add_prop(cb, "cloud__default_config_index", impl<&default_index>, {}, impl<&set_default_index>);
}

void add_list_members(mvl::ClassBuilder& cb) {
  add_prop(cb, "sky_config_list", impl<&sky_config_list>, {}, impl<&set_sky_config_list>);
  add_prop(cb, "k8s_config_list", impl<&k8s_config_list>, mvl::Param("k8s_config_list"),
           impl<&set_k8s_config_list>);
  cb.method("append_k8s_config", {"self", mvl::Param("k8s_config").hint("K8sConfig")},
            impl<&append_k8s_config>);
  add_prop(cb, "sky_config_region", impl<&sky_config_region>, mvl::Param("region_name").str(),
           impl<&set_sky_config_region>);
  cb.method("set_default_sky_config_instance_profile_name",
            {"self", mvl::Param("instance_profile_name").str()}, impl<&set_default_instance_profile_name>);
  add_prop(cb, "cloud_default_config", impl<&cloud_default_config>);
  cb.method("add_sky_config", {"self", mvl::Param("sky_conf_dict").dict()}, impl<&add_sky_config>);
  cb.method("add_sky_config_as_default", {"self", mvl::Param("sky_conf_dict").dict()},
            impl<&add_sky_config_as_default>);
}

void add_node_number_members(mvl::ClassBuilder& cb) {
  add_prop(cb, "cloud_latest_node_number", impl<&latest_node_number>, {}, impl<&write_node_number>);
  cb.method("increment_cloud_latest_node_number", {"self"}, impl<&increment_node_number>);
}

}  // namespace mvl::base_conf
