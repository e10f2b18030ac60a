#include "sky_node_common.hpp"

namespace mvl::sky_node {

py::object error_entry(py::handle client_error, const char* key) {
  py::object err = mvl::aws::error_record(client_error);
  if (err.is_none()) return err;
  return err.attr("get")(key);
}

bool custom_network(py::handle self, py::object* vpc, py::object* subnet) {
  py::object conf = self.attr("base_conf");
  py::object v = conf.attr("network__aws_custom_vpc");
  py::object s = conf.attr("network__aws_custom_subnet");
  if (!nonempty_text(v) || !nonempty_text(s)) return false;
  if (vpc) *vpc = v;
  if (subnet) *subnet = s;
  return true;
}

py::dict filter_of(const char* name, py::handle value) {
  py::dict f;
  f["Name"] = name;
  py::list values;
  values.append(value);
  f["Values"] = values;
  return f;
}

}  // namespace mvl::sky_node
