#include "section_lists.hpp"

#include "conf_base.hpp"
#include "data_records.hpp"
#include "module_ref.hpp"

namespace mvl::base_conf {

namespace {

const char* const kSkyPrefix = "sky_config_";
const char* const kK8sPrefix = "k8s_config_";

bool starts_with(py::handle name, py::handle prefix) {
  return py::bool_(name.attr("startswith")(prefix));
}

py::object default_index(py::handle self) {
  return typed_get(self, py::str("cloud"), py::str("default_config"), mvl::int_type());
}

py::str default_section_name(py::handle self) {
  return py::str(py::str(kSkyPrefix) + py::str(default_index(self)));
}

// Sets one key of the default cloud configuration when its section exists.
void set_in_default_section(py::handle self, const char* key, py::handle value) {
  py::str name = default_section_name(self);
  if (!py::bool_(self.attr("config").attr("has_section")(name))) return;
  set_value(self, name, py::str(key), value, false);
  save(self);
}

}  // namespace

void add_prop(mvl::ClassBuilder& cb, const std::string& name, mvl::Body getter, mvl::Param setter_param,
              mvl::Body setter) {
  py::object g = mvl::make_func(cb.def(name, {"self"}, std::move(getter)));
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
  for (py::handle name : cfg.attr("sections")())
    if (starts_with(name, prefix)) out.append(read_section(cfg, name));
  return out;
}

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
    py::str name(py::str(prefix) + py::str(py::int_(i++)));
    if (element.is_none() || !py::isinstance(element, mapping))
      mvl::type_error("section " + mvl::str(name) + " must be given as a dict, not " + mvl::type_name(element));
    scratch.attr("add_section")(name);
    for (auto kv : py::reinterpret_borrow<py::dict>(py::dict(py::reinterpret_borrow<py::object>(element)))) {
      py::object key = scratch.attr("optionxform")(mvl::host_str(kv.first));
      py::object v = kv.second.is_none() ? py::object(py::none()) : py::object(mvl::host_str(kv.second));
      if (py::bool_(scratch.attr("has_option")(name, key))) {
        // Two keys that differ only in case, refused as the store's reader does.
        py::object err_t = configparser.attr("DuplicateOptionError");
        PyErr_SetObject(err_t.ptr(), err_t(name, key, "<dict>").ptr());
        throw py::error_already_set();
      }
      check_storable(name, key, v);
      try {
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
  for (py::handle name : py::list(cfg.attr("sections")()))
    if (starts_with(name, prefix)) cfg.attr("remove_section")(name);
  for (const py::str& name : names) {
    cfg.attr("add_section")(name);
    for (py::handle key : scratch.attr("options")(name))
      cfg.attr("set")(name, key, scratch.attr("get")(name, key, py::arg("raw") = true));
  }
  save(self);
}

void add_default_index_members(mvl::ClassBuilder& cb) {
  add_prop(
      cb, "cloud__default_config_index", [](Args& a) -> py::object { return default_index(a[0]); }, {},
      [](Args& a) -> py::object {
        py::handle self = a[0];
        set_value(self, py::str("cloud"), py::str("default_config"), mvl::host_str(a[1]), false);
        self.attr("validation_error") = py::str("");
        // Read back: a text that is no integer is repaired from the default.
        default_index(self);
        save(self);
        return py::none();
      });
}

void add_list_members(mvl::ClassBuilder& cb) {
  add_prop(
      cb, "sky_config_list", [](Args& a) -> py::object { return get_section_list(a[0], py::str(kSkyPrefix)); }, {},
      [](Args& a) -> py::object {
        save_section_list(a[0], py::str(kSkyPrefix), a[1]);
        return py::none();
      });
  add_prop(
      cb, "k8s_config_list",
      [](Args& a) -> py::object {
        return data_class_list_from_dict_list(get_section_list(a[0], py::str(kK8sPrefix)),
                                              module().attr("K8sConfig"));
      },
      mvl::Param("k8s_config_list"),
      [](Args& a) -> py::object {
        save_section_list(a[0], py::str(kK8sPrefix), data_class_list_to_dict_list(a[1]));
        return py::none();
      });
  cb.method("append_k8s_config", {"self", mvl::Param("k8s_config").hint("K8sConfig")}, [](Args& a) -> py::object {
    py::list l = a[0].attr("k8s_config_list");
    l.append(a[1]);
    a[0].attr("k8s_config_list") = l;
    return py::none();
  });
  add_prop(
      cb, "sky_config_region",
      [](Args& a) -> py::object {
        py::str name = default_section_name(a[0]);
        try {
          return typed_get(a[0], name, py::str("cloud_region"), mvl::str_type());
        } catch (py::error_already_set& e) {
          mvl::catch_only(e);
          return py::none();
        }
      },
      mvl::Param("region_name").str(),
      [](Args& a) -> py::object {
        set_in_default_section(a[0], "cloud_region", a[1]);
        return py::none();
      });
  cb.method("set_default_sky_config_instance_profile_name", {"self", mvl::Param("instance_profile_name").str()},
            [](Args& a) -> py::object {
              set_in_default_section(a[0], "instance_profile_name", a[1]);
              return py::none();
            });
  add_prop(cb, "cloud_default_config", [](Args& a) -> py::object {
    py::object idx = default_index(a[0]);
    py::str name(py::str(kSkyPrefix) + py::str(idx));
    py::object cfg = a[0].attr("config");
    if (py::bool_(cfg.attr("has_section")(name)) && py::bool_(idx >= py::int_(0))) return read_section(cfg, name);
    return py::none();
  });
  cb.method("add_sky_config", {"self", mvl::Param("sky_conf_dict").dict()}, [](Args& a) -> py::object {
    py::list l = a[0].attr("sky_config_list");
    l.append(a[1]);
    a[0].attr("sky_config_list") = l;
    return py::none();
  });
  cb.method("add_sky_config_as_default", {"self", mvl::Param("sky_conf_dict").dict()}, [](Args& a) -> py::object {
    a[0].attr("add_sky_config")(a[1]);
    py::list l = a[0].attr("sky_config_list");
    a[0].attr("cloud__default_config_index") = py::int_(py::len(l) - 1);
    return py::none();
  });
}

void add_node_number_members(mvl::ClassBuilder& cb) {
  auto write = [](py::handle self, py::handle value) {
    mvl::host_assert(PyLong_Check(value.ptr()));
    set_value(self, py::str("cloud"), py::str("latest_node_number"), mvl::host_str(value), false);
    save(self);
  };
  add_prop(
      cb, "cloud_latest_node_number",
      [write](Args& a) -> py::object {
        try {
          return typed_get(a[0], py::str("cloud"), py::str("latest_node_number"), mvl::int_type());
        } catch (py::error_already_set& e) {
          mvl::catch_only(e);
        }
        write(a[0], py::int_(0));
        return py::int_(0);
      },
      {},
      [write](Args& a) -> py::object {
        write(a[0], a[1]);
        return py::none();
      });
  cb.method("increment_cloud_latest_node_number", {"self"}, [](Args& a) -> py::object {
    py::object n = a[0].attr("cloud_latest_node_number");
    a[0].attr("cloud_latest_node_number") = n + py::int_(1);
    return py::none();
  });
}

}  // namespace mvl::base_conf
