/*
 * Builds the SkyNode class from the free functions below and binds it in the module globals. The
 * constructor stores plain attributes and leaves system_stat as None, so the figures drawn from it
 * read None until something fills it with a dictionary. Those getters reach the dictionary through
 * stat_raw, one SysCmd key at a time, while the sizing getters ask the record's instance type.
 * Derived figures read their inputs as attributes of the Python object, so a subclass that
 * overrides one property changes the figures built on it.
 */
#include "sky_node.hpp"

namespace mvl::sky_def {

namespace {

// Takes ownership of the new reference a C API call returns. Null means a Python error is already
// set, and it travels on as a C++ exception. Pass only calls that return a new reference: a
// borrowed one would be released once too often.
py::object num(PyObject* r) {
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}
py::object mul(py::handle a, py::handle b) { return num(PyNumber_Multiply(a.ptr(), b.ptr())); }
// True division, so two ints give a float: 1 by 2 is 0.5, not 0.
py::object div(py::handle a, py::handle b) { return num(PyNumber_TrueDivide(a.ptr(), b.ptr())); }

// int(v) as the host converts: an int passes unchanged, a float is cut
// toward zero, a text is parsed.
py::object to_int(py::handle v) {
  // The check is exact, so a bool or another int subclass takes the conversion below and comes out
  // as a plain int: True becomes 1.
  if (PyLong_CheckExact(v.ptr())) return py::reinterpret_borrow<py::object>(v);
  return num(PyNumber_Long(v.ptr()));
}

bool has_key(py::handle d, py::handle key) {
  int r = PySequence_Contains(d.ptr(), key.ptr());
  // -1 means the lookup itself failed, for example on an unhashable key, and an error is pending.
  // It must not be read as "absent", or that error would surface later in unrelated code.
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

// The statistics dictionary when it holds anything, else None.
py::object stats_of(py::handle self) {
  // An empty dictionary is folded into None here, so callers need a single test.
  py::object s = self.attr("system_stat");
  if (s.is_none() || !truthy(s)) return py::none();
  return s;
}

// The raw value under one statistics key; None when absent.
py::object stat_raw(py::handle self, const char* key_attr) {
  py::object s = stats_of(self);
  if (s.is_none()) return s;
  // key_attr is the name of an attribute of SysCmd; the dictionary key is that attribute's value.
  // A key that is present with the value None looks the same to callers as an absent one.
  py::object key = this_module()("SysCmd").attr(key_attr);
  if (!has_key(s, key)) return py::none();
  return s[key];
}

py::object workers_count(py::handle self) {
  py::object v = stat_raw(self, "WORKER_MEMORY_LIST");
  if (v.is_none()) return v;
  // A node that reports no workers has none: 0, not unknown.
  return py::int_(py::len(v));
}

// Gives (process_id, used_memory) of the first entry with this worker_id. Without statistics, with
// an empty list or with no match it gives (None, None), so the caller can unpack two values in
// each of these cases.
py::object worker_stat(py::handle self, py::handle worker_id) {
  py::object none_pair = py::make_tuple(py::none(), py::none());
  py::object list = stat_raw(self, "WORKER_MEMORY_LIST");
  if (list.is_none() || !truthy(list)) return none_pair;
  py::str wid("worker_id"), pid("process_id"), used("used_memory");
  for (py::handle entry : list) {
    // An entry without a worker_id is skipped instead of raising a KeyError. The ids are compared
    // as stored, without the integer conversion the two figures get.
    if (!has_key(entry, wid) || !eq(entry[wid], worker_id)) continue;
    // The two halves are filled independently: an entry with process_id "41" and no used_memory
    // gives (41, None).
    py::object p = has_key(entry, pid) ? to_int(entry[pid]) : py::object(py::none());
    py::object u = has_key(entry, used) ? to_int(entry[used]) : py::object(py::none());
    return py::make_tuple(p, u);
  }
  return none_pair;
}

// A figure of the instance type; None without one.
py::object type_figure(py::handle self, const char* field) {
  py::object t = self.attr("instance_type_def");
  return t.is_none() ? t : t.attr(field);
}

// part * 100 / whole; None when either is missing or the whole is zero.
py::object percent(py::handle part, py::handle whole) {
  // The truth test on the whole is what keeps a total of 0 from raising a division error.
  if (part.is_none() || whole.is_none() || !truthy(whole)) return py::none();
  return div(mul(part, py::int_(100)), whole);
}

// The keys written here are the ones SkyNodeFactory.from_dict reads back, so rename them in both
// places. The instance type is reduced to its cloud and name, from which the factory finds the
// definition again. Statistics, port, version and readiness are not carried over.
py::object sky_node_to_dict(py::handle self) {
  py::dict d;
  // Needs no None check after construction, because node_init replaces a missing type with a
  // placeholder.
  py::object t = self.attr("instance_type_def");
  d["region"] = self.attr("region").attr("to_dict")();
  d["instance_id"] = self.attr("instance_id");
  d["instance_type_cloud"] = t.attr("cloud");
  d["instance_type_name"] = t.attr("instance_type");
  d["uuid"] = self.attr("uuid");
  d["name"] = self.attr("name");
  d["dns_address"] = self.attr("dns_address");
  d["state"] = host_str(self.attr("state"));
  d["key_pair_name"] = self.attr("key_pair_name");
  return d;
}

py::object sky_node_printed(py::handle self) {
  std::string s = "SkyNode : instance_id : " + str(self.attr("instance_id"));
  s += ", region : " + str(self.attr("region"));
  s += ", instance_type_def: " + str(self.attr("instance_type_def"));
  s += ", state: " + str(self.attr("state"));
  return py::str(s);
}

// Setter behind the ready property. The lock is a Python object taken by hand, so both the normal
// and the throwing path must release it; otherwise the next setter would block forever.
void set_ready(py::handle self, py::handle value) {
  py::object lock = self.attr("_ready_lock");
  lock.attr("acquire")();
  try {
    self.attr("_ready") = value;
  } catch (...) {
    lock.attr("release")();
    throw;
  }
  lock.attr("release")();
}

// instance_type_def is read for truth after the first fields are set.
void node_init(py::handle self, py::handle region, py::handle instance_id, py::object instance_type_def,
               py::handle uuid, py::handle name, py::handle dns_address, py::handle state,
               py::handle instance_profile_name, py::handle key_pair_name) {
  const Globals& g = this_module();
  self.attr("uuid") = uuid;
  self.attr("instance_id") = instance_id;
  self.attr("name") = name;
  self.attr("region") = region;
  // Each record gets its own placeholder type.
  self.attr("instance_type_def") =
      truthy(instance_type_def) ? instance_type_def : g("CloudInstanceTypeDef").attr("get_empty")();
  self.attr("dns_address") = dns_address;
  self.attr("state") = state;
  self.attr("instance_profile_name") = instance_profile_name;
  self.attr("key_pair_name") = key_pair_name;
  self.attr("port") = py::int_(443);
  // Stored directly and not through the ready property, whose setter needs the _ready_lock made on
  // the next line.
  self.attr("_ready") = py::bool_(false);
  self.attr("_ready_lock") = g("threading").attr("Lock")();
  self.attr("system_stat") = py::none();
  self.attr("version") = py::none();
  self.attr("worker_id_list") = py::list();
}

// Reads without taking the lock, which only serialises the setters.
py::object ready(py::handle self) { return self.attr("_ready"); }

// The base class has no answer and raises; a concrete node class has to override this property and
// worker_count.
py::object free_tier_unknown(py::handle /*self*/) {
  not_implemented("Child node class must implement free tier logic");
}
// Distinct from workers_count, which counts the entries of the reported worker list.
py::object worker_count_unknown(py::handle /*self*/) {
  not_implemented("Child node class must implement worker count");
}

py::object get_ready_description(py::handle self) {
  // Asks the ready property and not _ready, so a subclass with its own readiness test is
  // respected.
  return py::str(truthy(self.attr("ready")) ? "Ready" : "Not Ready");
}

py::object short_desc(py::handle self) {
  return py::str(str(self.attr("region").attr("short_name")) + " " + str(self.attr("name")) + " (" +
                 str(self.attr("instance_id")) + ")");
}

py::object free_mem_bytes(py::handle self) { return stat_int(self, "FREE_MEMORY"); }
py::object free_mem_gb(py::handle self) { return gib(self.attr("free_mem_bytes")); }
py::object sky_node_total_mem_gb(py::handle self) { return type_figure(self, "memory_gb"); }
py::object sky_node_cpu_cores(py::handle self) { return type_figure(self, "cpu_cores"); }
py::object gpu_cores(py::handle self) { return type_figure(self, "gpu_cores"); }

py::object free_mem_percentage(py::handle self) {
  // Read through the record, so a node that measures its memory is asked.
  py::object total = self.attr("total_mem_gb"), free = self.attr("free_mem_gb");
  // With 2 free of 16 the percentage is 12.5, which the host's round turns into 12, since ties go
  // to the even number. The free figure was already rounded to two decimals by gib.
  py::object p = percent(free, total);
  return p.is_none() ? p : attr("builtins", "round")(p);
}

py::object disk_total(py::handle self) { return stat_int(self, "DISK_TOTAL"); }
py::object disk_free(py::handle self) { return stat_int(self, "DISK_FREE"); }
// Left unrounded, unlike the memory percentage: 30 free of 80 gives 37.5.
py::object disk_free_percentage(py::handle self) {
  return percent(self.attr("disk_free"), self.attr("disk_total"));
}

py::object node_eq(py::handle self, py::handle other) {
  // Anything that is not a SkyNode compares as unequal instead of raising on a missing
  // instance_id.
  if (!is_instance(other, this_module()("SkyNode"))) return py::bool_(false);
  // Identity is the instance_id alone, so two records of one node taken at different times are
  // equal even when state or statistics differ.
  return py::bool_(eq(self.attr("instance_id"), other.attr("instance_id")));
}

}  // namespace

py::object stat_int(py::handle self, const char* key_attr) {
  py::object v = stat_raw(self, key_attr);
  if (v.is_none()) return v;
  // A number is a figure even when it is zero (a full disk has 0 free);
  // only an empty text or container counts as missing.
  if (!PyNumber_Check(v.ptr()) && !truthy(v)) return py::none();
  // A text "512" becomes 512 and 7.9 becomes 7; a text that is no number raises to the caller.
  return to_int(v);
}

py::object gib(py::handle bytes) {
  if (bytes.is_none()) return py::none();
  // The divisor is 2 to the power 30, so 1610612736 bytes give 1.5.
  return attr("builtins", "round")(div(bytes, py::int_(1073741824)), 2);
}

// The base class and the types in the annotations are looked up while this runs, so ABC,
// NodeState, CloudRegionDef and CloudInstanceTypeDef must be in the globals beforehand. SysCmd and
// threading are looked up only when a record is used.
void add_sky_node(const Globals& g) {
  py::object str_t = str_type(), int_t = int_type(),
             bool_t = bool_type();
  py::object opt_int = optional_of(int_t);
  py::object opt_str = optional_of(str_t);
  py::object states = g("NodeState");

  ClassBuilder b("SkyNode", g.module_name());
  b.base(g("ABC"));
  b.method("__init__",
           {"self", Param("region").hint(g("CloudRegionDef")), Param("instance_id").str(),
            Param("instance_type_def").hint(optional_of(g("CloudInstanceTypeDef"))), Param("uuid").str(),
            Param("name").str(), Param("dns_address").str(),
            Param("state").def(states.attr("UNKNOWN")).hint(states),
            Param("instance_profile_name").none().hint(opt_str), Param("key_pair_name").none().hint(opt_str)},
           impl<&node_init>);
  b.method("to_dict", {"self"}, impl<&sky_node_to_dict>, dict_type());
  {
    // Getter and setter are built as two functions of the same name and joined into one property
    // by hand, because the prop calls below pass a getter alone.
    FuncDef get = b.def("ready", {"self"}, impl<&ready>);
    get.return_annotation = bool_t;
    FuncDef set = b.def("ready", {"self", Param("ready").hint(bool_t)}, impl<&set_ready>);
    b.func("ready", property(make_func(std::move(get)), make_func(std::move(set))));
  }
  b.prop("is_free_tier", impl<&free_tier_unknown>);
  b.prop("worker_count", impl<&worker_count_unknown>);
  b.method("__str__", {"self"}, impl<&sky_node_printed>, str_t);
  b.method("get_ready_description", {"self"}, impl<&get_ready_description>, str_t);
  b.prop("workers_count", impl<&workers_count>);
  b.prop("short_desc", impl<&short_desc>);
  b.method("get_worker_stat", {"self", Param("worker_id").hint(int_t)}, impl<&worker_stat>,
           g("Tuple")[py::make_tuple(opt_int, opt_int)]);
  b.prop("free_mem_bytes", impl<&free_mem_bytes>);
  b.prop("free_mem_gb", impl<&free_mem_gb>);
  b.prop("total_mem_gb", impl<&sky_node_total_mem_gb>);
  b.prop("cpu_cores", impl<&sky_node_cpu_cores>);
  b.prop("gpu_cores", impl<&gpu_cores>);
  b.prop("free_mem_percentage", impl<&free_mem_percentage>);
  b.prop("disk_total", impl<&disk_total>);
  b.prop("disk_free", impl<&disk_free>);
  b.prop("disk_free_percentage", impl<&disk_free_percentage>);
  b.method("__eq__", {"self", "other"}, impl<&node_eq>, bool_t);
  g.bind("SkyNode", b.build());
}

}  // namespace mvl::sky_def
