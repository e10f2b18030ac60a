/*
 * Returns what mvl::impl passed to typed C++ functions, mostly as tuples, so that a caller can see
 * how each argument arrived. The functions hold no state, and add_impl_funcs pairs each with its
 * parameter list, whose order must match the C++ one.
 */
#include "impl_funcs.hpp"

namespace py = pybind11;
using mvl::impl;
using mvl::Param;

namespace {

py::object typed(py::handle h, py::object o, bool b, double d, double f, Py_ssize_t i, long long j) {
  return py::make_tuple(h, o, b, d, f, i, j);
}

// Named parameters before *args / **kwargs, and given() read from Args.
py::object with_args(py::handle first, py::handle opt, mvl::Args& a) {
  // Slot 1 is opt, so given(1) separates an opt that was passed as None from one that was left
  // out.
  return py::make_tuple(first, opt, a.given(1), a.varargs(), a.varkw());
}

// Has no return value, so the wrapper has to supply the Python result.
void returns_nothing(py::handle) {}

// Sized sets size to 3 on the class, so Sized().scale(1.5) gives (3, 1.5).
py::object scale(py::handle self, double factor) { return py::make_tuple(self.attr("size"), factor); }

}  // namespace

void add_impl_funcs(py::module_& m) {
  const std::string M = "_mvl_probe";
  mvl::add_func(m, {.name = "impl_typed",
                    .module = M,
                    .params = {"h", "o", "b", "d", Param("f").flt(), "i", Param("j").def(py::int_(7))},
                    .body = impl<&typed>});
  mvl::add_func(m, {.name = "impl_args",
                    .module = M,
                    .params = {"first", Param("opt").none(), mvl::varargs(), mvl::varkw()},
                    .body = impl<&with_args>});
  mvl::add_func(m, {.name = "impl_void", .module = M, .params = {"x"}, .body = impl<&returns_nothing>});
  m.attr("Sized") = mvl::ClassBuilder("Sized", M)
                        .attr("size", py::int_(3))
                        .method("scale", {"self", Param("factor").flt()}, impl<&scale>)
                        .build();
}
