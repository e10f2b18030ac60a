#include "runtime_funcs.hpp"

namespace py = pybind11;
using mvl::Args;

namespace {

// Calls fn() and returns "caught" when it raised an error the site handles.
py::object swallow_value_error(Args& a) {
  try {
    a[0]();
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, PyExc_ValueError);
    return py::str("caught");
  }
  return py::str("returned");
}

py::object swallow_any(Args& a) {
  return mvl::try_host([&] { return py::object(a[0]()); },
                       [](py::error_already_set&) { return py::object(py::str("caught")); });
}

// The C API form of the same.
py::object clear_any(Args& a) {
  PyObject* r = PyObject_CallNoArgs(a[0].ptr());
  if (!r) {
    mvl::clear_only();
    return py::str("caught");
  }
  return mvl::steal(r);
}

py::object truthy_of(Args& a) { return py::bool_(mvl::truthy(a[0])); }

py::object first(Args& a) { return a.obj(0); }

py::object has_attr_of(Args& a) { return py::bool_(mvl::has_attr(a[0], mvl::utf8(a[1]).c_str())); }
py::object attr_or_of(Args& a) { return mvl::attr_or(a[0], mvl::utf8(a[1]).c_str(), a.obj(2)); }
py::object as_double_of(Args& a) { return py::float_(mvl::as_double(a[0])); }
py::object as_index_of(Args& a) { return py::int_(mvl::as_index(a[0])); }
py::object utf8_len(Args& a) { return py::int_(mvl::utf8(a[0]).size()); }
// A name of the given module's namespace, read at call time.
py::object global_of(Args& a) {
  py::module_ m = py::reinterpret_borrow<py::module_>(a[0]);
  mvl::Globals g(m);
  return g(mvl::utf8(a[1]).c_str());
}

// A module's member as the toolkit looks it up (mvl::attr), and a module as
// mvl::loaded takes it.
py::object module_attr(Args& a) { return mvl::attr(mvl::utf8(a[0]).c_str(), mvl::utf8(a[1]).c_str()); }
py::object loaded_module(Args& a) { return mvl::loaded(mvl::utf8(a[0]).c_str()); }

}  // namespace

void add_runtime_funcs(py::module_& m) {
  const std::string M = "_mvl_probe";
  mvl::add_func(m, {.name = "one_po", .module = M, .params = {mvl::Param("n").posonly()}, .body = first});
  // Positional-only parameters worded the general way (a hint, a result, a
  // default, two of them): keywords are still refused as such.
  mvl::add_func(m, {.name = "po_hinted",
                    .module = M,
                    .params = {mvl::Param("d").dict().posonly()},
                    .style = mvl::Style::General,
                    .body = first});
  mvl::add_func(m, {.name = "po_result",
                    .module = M,
                    .params = {mvl::Param("n").posonly()},
                    .return_annotation = mvl::str_type(),
                    .style = mvl::Style::General,
                    .body = first});
  mvl::add_func(m, {.name = "po_default",
                    .module = M,
                    .params = {mvl::Param("n").def(py::int_(0)).posonly()},
                    .body = first});
  mvl::add_func(m, {.name = "po_pair",
                    .module = M,
                    .params = {mvl::Param("a").posonly(), mvl::Param("b").posonly()},
                    .body = [](Args& a) -> py::object { return py::make_tuple(a[0], a[1]); }});
  mvl::add_func(m,
                {.name = "swallow_value_error", .module = M, .params = {"fn"}, .body = swallow_value_error});
  mvl::add_func(m, {.name = "swallow_any", .module = M, .params = {"fn"}, .body = swallow_any});
  mvl::add_func(m, {.name = "clear_any", .module = M, .params = {"fn"}, .body = clear_any});
  mvl::add_func(m, {.name = "truthy", .module = M, .params = {"o"}, .body = truthy_of});
  mvl::add_func(m, {.name = "has_attr", .module = M, .params = {"o", "name"}, .body = has_attr_of});
  mvl::add_func(m, {.name = "attr_or", .module = M, .params = {"o", "name", "fallback"}, .body = attr_or_of});
  mvl::add_func(m, {.name = "as_double", .module = M, .params = {"o"}, .body = as_double_of});
  mvl::add_func(m, {.name = "as_index", .module = M, .params = {"o"}, .body = as_index_of});
  mvl::add_func(m, {.name = "utf8_len", .module = M, .params = {"s"}, .body = utf8_len});
  mvl::add_func(m, {.name = "global_of", .module = M, .params = {"module", "name"}, .body = global_of});
  mvl::add_func(m, {.name = "module_attr", .module = M, .params = {"module", "name"}, .body = module_attr});
  mvl::add_func(m, {.name = "loaded_module", .module = M, .params = {"module"}, .body = loaded_module});
  // A function whose default is a fresh list: the collector must see it.
  mvl::add_func(
      m, {.name = "with_default", .module = M, .params = {mvl::Param("d").def(py::list())}, .body = first});
  m.attr("Holder") = mvl::ClassBuilder("Holder", M)
                         .method("get", {"self"}, [](Args& a) -> py::object { return a.obj(0); })
                         .build();
  // Builds a function whose default refers to itself (a cycle only the
  // collector can free).
  mvl::add_func(
      m, {.name = "make_cycle", .module = M, .params = {}, .body = [](Args&) -> py::object {
            py::list box;
            py::object f = mvl::make_func(
                {.name = "cyc", .module = "_mvl_probe", .params = {mvl::Param("x").def(box)}, .body = first});
            box.append(f);
            return f;
          }});
}
