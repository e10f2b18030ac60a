#include "bench_funcs.hpp"

namespace py = pybind11;

// def f(a, b, c=None): return a  -- the shape of a row-wise formula function.
void add_bench_funcs(py::module_& m) {
  mvl::add_func(m, {.name = "bench_func",
                    .module = "_mvl_probe",
                    .params = {"a", "b", mvl::Param("c").none()},
                    .body = [](mvl::Args& a) -> py::object { return a.obj(0); }});
  m.def(
      "bench_cpp_function", [](py::object a, py::object, py::object) { return a; }, py::arg("a"), py::arg("b"),
      py::arg("c") = py::none());
  // A Func that calls back into a callable: the exception-in-hand probe.
  mvl::add_func(m, {.name = "handling_call",
                    .module = "_mvl_probe",
                    .doc = "Calls fn(); if it raises, calls then() with that exception in hand.",
                    .params = {"fn", "then"},
                    .body = [](mvl::Args& a) -> py::object {
                      try {
                        return a[0]();
                      } catch (py::error_already_set& e) {
                        mvl::Handling h(e);
                        return a[1]();
                      }
                    }});
}
